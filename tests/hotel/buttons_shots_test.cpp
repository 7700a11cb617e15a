// `buttons_tests --gtest_filter='Looks/*'` writes the guest page's buttons to
// PNGs under <shots>/buttons/ for review: the rows of one, two and three
// buttons with standard and hidden ones, the button's, the row's and the add
// sheets, the layout dialog, and the editor for a pop-up, a form and the menu
// link; narrow and wide, light and dark, in English, Arabic and Hebrew.
#include "buttons_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/hotel/buttons_screen_state.h"
#include "ui/media/images.h"
#include "ui/screens/hotel/button_edit_page.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/theme.h"
#include "ui/widgets/image_source.h"


namespace buttonstest {
namespace {


using shelltest::Look;

class ButtonsLooks : public ButtonsTest, public ::testing::WithParamInterface<Look> {
protected:
    ui::Navigator* nav = nullptr;

    void SetUp() override
    {
        setLook(GetParam().lang, GetParam().brightness);
        // A long own label, to show the two lines and the ellipsis.
        sample::ButtonRow* pool = sampleButton(2);
        pool->label = QStringLiteral("Pool, spa and sauna on the roof terrace, open until ten");
        images::appImages().setApi(&state->api());
        ui::setImageSource(&images::appImageSource());
        nav = navigatorWindow({GetParam().width, 860});
    }
    void TearDown() override
    {
        ui::setImageSource(nullptr);
        images::appImages().setApi(nullptr);
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }

    QString shot(const char* what) const
    {
        return QStringLiteral("buttons/%1_%2.png").arg(QLatin1String(what), QString::fromStdString(GetParam().name));
    }
    void grabFrame(const char* what)
    {
        test::spin(400);
        EXPECT_TRUE(test::grabToPng(window.get(), shot(what)));
        openFrame()->dismiss();
        ASSERT_TRUE(waitNoFrame());
    }
};

TEST_P(ButtonsLooks, TheRowsTheSheetsAndTheEditor)
{
    auto* screen = new ButtonsScreen(*state, nav);
    nav->open(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
    test::spin(300);
    EXPECT_TRUE(test::grabToPng(window.get(), shot("rows")));

    async::spawn(screen->actions(2), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    grabFrame("button_sheet");
    async::spawn(screen->actions(104), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    grabFrame("standard_sheet");
    async::spawn(screen->rowActions(7), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
    grabFrame("row_sheet");
    async::spawn(screen->addTo(3), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("addSheet")));
    grabFrame("add_sheet");
    async::spawn([](ButtonsScreen* s) -> QCoro::Task<> { co_await s->askLayout(false, 3); }(screen),
                 QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("layoutDialog")));
    grabFrame("layout_dialog");
    async::spawn(screen->moveToRow(1), QStringLiteral("shot"));
    ASSERT_TRUE(waitFrame(QStringLiteral("moveRowDialog")));
    grabFrame("move_dialog");

    for (const qint64 id : {2, 1, 103}) {
        const std::optional<models::RoomButton> b = screen->state()->button(id);
        ASSERT_TRUE(b);
        auto* page = new ButtonEditPage(*state, *b, 0, 2, false, nav);
        nav->open(page);
        test::spin(300);
        EXPECT_TRUE(test::grabToPng(window.get(), shot(id == 2 ? "editor_popup" : id == 1 ? "editor_form" : "editor_link")));
        page->finish();
        test::spin(30);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, ButtonsLooks,
                         ::testing::ValuesIn(shelltest::pageLooks()), shelltest::lookName);

} // namespace
} // namespace buttonstest
