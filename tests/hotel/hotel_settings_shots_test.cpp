// `hotel_settings_tests --gtest_filter='Looks/*'` writes the hotel settings
// to PNGs under <shots>/hotel_settings/ for review: every card, the colour
// picker and the theme tiles; narrow (the bottom bar's width) and wide,
// light and dark, in English and in Arabic and Hebrew (right to left).
#include "hotel_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/hotel/hotel_settings_state.h"
#include "ui/screens/hotel/color_setting.h"
#include "ui/screens/hotel/guest_design_card.h"
#include "ui/screens/hotel/hotel_settings_screen.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/section_page.h"

#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

namespace hoteltest {
namespace {

using shelltest::Look;

// English light and dark, wide and narrow (the bottom bar's width); each
// other language light and wide, dark and narrow.
std::vector<Look> looks()
{
    std::vector<Look> out;
    for (const QString& lang : shelltest::everyScreenLanguages()) {
        const std::string code = lang.toStdString();
        if (lang == QLatin1String("en")) {
            out.push_back(Look{"dark-en-wide", theme::Brightness::Dark, 1000});
            out.push_back(Look{"light-en-narrow", theme::Brightness::Light, 420});
        }
        out.push_back(Look{"light-" + code + "-wide", theme::Brightness::Light, 1000, lang});
        out.push_back(Look{"dark-" + code + "-narrow", theme::Brightness::Dark, 420, lang});
    }
    return out;
}

class HotelSettingsLooks : public HotelTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        setLook(GetParam().lang, GetParam().brightness);
        // Rows that only some choices show: the logo, the colour, the assistant.
        auto& values = hotel.hotelSettings(12).values;
        values["trp_logo"] = 3;
        values["reviews_status"] = 1;
        hotel.hotelSettings(12).usedMb = 431.2;
    }
    void TearDown() override
    {
        theme::Manager::I().setBrightness(theme::Brightness::Light);
        shelltest::loadTexts();
    }
    QString dir() const { return QStringLiteral("hotel_settings/") + QString::fromStdString(GetParam().name); }
};

TEST_P(HotelSettingsLooks, EveryCard)
{
    auto* nav = new ui::Navigator(new QWidget());
    show(nav, {GetParam().width, 900});
    auto* screen = new HotelSettingsScreen(*state, nav);
    nav->open(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->designCard() != nullptr; }));
    test::drainPosted();
    // Each card alone, at the page's width.
    int i = 0;
    for (QWidget* block : screen->page()->children()) {
        if (!block->isVisibleTo(screen))
            continue;
        screen->page()->scrollArea()->ensureWidgetVisible(block, 0, 0);
        test::drainPosted();
        EXPECT_TRUE(test::grabToPng(block, QStringLiteral("%1/card-%2.png").arg(dir()).arg(++i, 2, 10, QChar(u'0'))));
    }
    screen->page()->scrollArea()->verticalScrollBar()->setValue(0);
    test::drainPosted();
    EXPECT_TRUE(test::grabToPng(window.get(), dir() + QStringLiteral("/page.png")));
}

TEST_P(HotelSettingsLooks, ThePicker)
{
    auto* host = new QWidget();
    show(host, {GetParam().width, 760});
    async::spawn([](QWidget* host) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> pick =
            hotel_settings_screen::pickColor(host, QStringLiteral("Accent"), QStringLiteral("#1e7755"));
        co_await std::move(pick);
    }(host), QStringLiteral("pick"));
    ui::ModalFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    test::drainPosted();
    EXPECT_TRUE(test::grabToPng(window.get(), dir() + QStringLiteral("/picker.png")));
    frame->dismiss();
    test::drainPosted();
}

INSTANTIATE_TEST_SUITE_P(Looks, HotelSettingsLooks,
                         ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace hoteltest
