// `services_tests --gtest_filter='Looks/*'` writes the paid services to PNGs
// under <shots>/services/ for review: the list (with a photo, the quiet box
// of a service without one or whose photo cannot be had, a service that is
// off), its sheet, and the editor for a new service and for one with a
// limit; narrow and wide, light and dark, in English and in Arabic and
// Hebrew (right to left).
#include "services_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/admin/services_screen_state.h"
#include "ui/media/images.h"
#include "ui/screens/admin/service_edit_page.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/theme.h"
#include "ui/widgets/image_source.h"

#include <QLineEdit>

namespace servicestest {
namespace {

using shelltest::Look;

class ServicesLooks : public ServicesTest, public ::testing::WithParamInterface<Look> {
protected:
    ui::Navigator* nav = nullptr;

    void SetUp() override
    {
        setLook(GetParam().lang, GetParam().brightness);
        // A long name that needs its second line, and a photo that cannot be had.
        sample::ServiceRow wide{30, 12, "Private dinner on the roof terrace with a view over the old harbour at sunset",
                                "", 180.0, true, true, 1, {}, {}, {"/storage/services/12/missing.png"}};
        hotel.services().push_back(wide);
        images::appImages().setApi(&state->api());
        ui::setImageSource(&images::appImageSource());
        nav = navigatorWindow({GetParam().width, 820});
    }
    void TearDown() override
    {
        ui::setImageSource(nullptr);
        images::appImages().setApi(nullptr);
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }

    QString shot(const char* what) const
    {
        return QStringLiteral("services/%1_%2.png").arg(QLatin1String(what), QString::fromStdString(GetParam().name));
    }
};

TEST_P(ServicesLooks, TheListTheSheetAndTheEditor)
{
    auto* screen = new ServicesScreen(*state, nav);
    nav->open(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
    ASSERT_TRUE(settled());
    ASSERT_EQ(screen->state()->services().size(), 5);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto thumbs = screen->findChildren<menu_parts::Thumb*>();
        return std::count_if(thumbs.begin(), thumbs.end(), [](auto* t) { return t->showsImage(); }) == 2;
    }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("list")));

    async::spawn(screen->actions(1), QStringLiteral("shot"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("sheet")));
    openFrame()->finish(QString());
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));

    auto* add = new ServiceEditPage(*state, std::nullopt, screen->state()->rooms(), screen->state()->currency(), nav);
    nav->open(add);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_add")));
    add->finish();
    ASSERT_TRUE(settled());

    auto* edit =
        new ServiceEditPage(*state, screen->state()->services()[0], screen->state()->rooms(), screen->state()->currency(), nav);
    nav->open(edit);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::grabToPng(window.get(), shot("editor_edit")));
    edit->finish();
    ASSERT_TRUE(settled());
}

INSTANTIATE_TEST_SUITE_P(Looks, ServicesLooks,
                         ::testing::ValuesIn(shelltest::pageLooks()), shelltest::lookName);

} // namespace
} // namespace servicestest
