// A dish's switch on the live menu and in the menu editor, against the
// sample hotel: the change goes for the dish tapped though its card shows
// another by the time it is sent, and a screen reader's "Toggle" sends it as
// a tap does.
#include "menu_fixture.h"

#include "state/menu/menu_editor_state.h"
#include "state/menu/menu_screen_state.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/menu/menu_screen.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QTest>

namespace menutest {
namespace {

// The live menu or the editor on its dishes.
struct Screen {
    const char* name;
    bool editor;
};
void PrintTo(const Screen& screen, std::ostream* os) { *os << screen.name; }

class MenuSwitchTest : public MenuTest, public ::testing::WithParamInterface<Screen> {
protected:
    QWidget* screen = nullptr;
    std::function<void(const QString&)> search;

    // The screen of the case, opened for the owner.
    void open()
    {
        signInAs(kOwner);
        if (GetParam().editor) {
            ui::Navigator* nav = navigatorWindow();
            auto* page = new MenuEditorScreen(*state, false, nav);
            nav->open(page);
            screen = page;
            search = [page](const QString& text) { page->state()->setSearch(text); };
        } else {
            auto* page = new MenuScreen(*state);
            show(page, {1000, 800});
            screen = page;
            search = [page](const QString& text) { page->state()->setSearch(text); };
        }
        ASSERT_TRUE(quiet());
        test::drainPosted();
    }
    // The switch of the card on show that bears a dish's name.
    ui::Switch* switchOf(const QString& dish) const
    {
        for (const TextView* t : screen->findChildren<TextView*>()) {
            if (t->text() != dish || !t->isVisibleTo(screen))
                continue;
            for (QWidget* w = t->parentWidget(); w && w != screen; w = w->parentWidget())
                if (auto* sw = w->findChild<ui::Switch*>())
                    return sw;
        }
        return nullptr;
    }
    // What the switch changes sent, as the server read them.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("menu_toggle")))
            out.push_back(r.body.toStdString());
        return out;
    }
    // The session quiet after the calls a tap queued.
    ::testing::AssertionResult settled()
    {
        test::drainPosted();
        const ::testing::AssertionResult done = test::sessionQuiet(*state);
        test::drainPosted();
        return done;
    }
};

TEST_P(MenuSwitchTest, ARebindBetweenTheTapAndTheSendStillSwitchesTheTappedDish)
{
    open();
    search(QStringLiteral("croissant"));
    ui::Switch* sw = switchOf(QStringLiteral("Croissant"));
    ASSERT_TRUE(sw);
    ASSERT_TRUE(sw->isOn());
    QTest::mouseClick(sw, Qt::LeftButton);
    // A keystroke before the send leaves one card, rebound in place to
    // another dish.
    search(QStringLiteral("tiramisu"));
    ASSERT_EQ(switchOf(QStringLiteral("Tiramisu")), sw);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), std::vector<std::string>{R"({"kind":"menu","id":102,"on":false})"});
    EXPECT_FALSE(row("menu", 102)->on);
    EXPECT_TRUE(row("menu", 106)->on);
    EXPECT_TRUE(sw->isOn()) << "the card shows the dish it holds now";
    search(QStringLiteral("croissant"));
    ASSERT_TRUE(switchOf(QStringLiteral("Croissant")));
    EXPECT_FALSE(switchOf(QStringLiteral("Croissant"))->isOn());
}

TEST_P(MenuSwitchTest, AScreenReadersToggleSendsTheChangeAsATapDoes)
{
    open();
    ui::Switch* sw = switchOf(QStringLiteral("Eggs Benedict"));
    ASSERT_TRUE(sw);
    ASSERT_TRUE(sw->isOn());
    EXPECT_TRUE(test::readsAsSwitch(sw, shelltest::englishText("available") + QStringLiteral(", Eggs Benedict"), true));
    ASSERT_TRUE(test::takeAccessibleAction(sw, QAccessibleActionInterface::toggleAction()));
    EXPECT_TRUE(sw->isOn()) << "nothing moves before the screen's state takes the change";
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent(), std::vector<std::string>{R"({"kind":"menu","id":101,"on":false})"});
    EXPECT_FALSE(row("menu", 101)->on);
    ASSERT_TRUE(switchOf(QStringLiteral("Eggs Benedict")));
    EXPECT_FALSE(switchOf(QStringLiteral("Eggs Benedict"))->isOn());
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuSwitchTest,
                         ::testing::Values(Screen{"the live menu", false}, Screen{"the editor", true}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.editor ? "Editor" : "LiveMenu");
                         });

} // namespace
} // namespace menutest
