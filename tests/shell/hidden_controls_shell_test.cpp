// Controls that are not on show, in the home shell over the sample hotel:
// a dish the menu's search hides, a request card the list put away to
// reuse, the settings under a page pushed over them, a section not on show.
// They stay in the accessible tree, but read as hidden and unavailable and
// take no action from a screen reader, the kit's buttons and Qt's own alike.
#include "shell_fixture.h"

#include "state/menu/menu_editor_state.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/switch.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

namespace shelltest {
namespace {

// What a screen reader finds of a control that is not on show: hidden, no
// Press or Toggle offered, and neither taken: not pressed nor clicked
// there and then (Qt's own face of a push button would have pressed it at
// once and clicked it 100 ms later).
::testing::AssertionResult takesNoAction(QAbstractButton* b)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
    if (!face || !face->actionInterface())
        return ::testing::AssertionFailure() << "no accessible actions";
    const QAccessible::State state = face->state();
    if (!state.invisible && !state.offscreen)
        return ::testing::AssertionFailure() << "reads as on show";
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QStringList offered = face->actionInterface()->actionNames();
    for (const QString& action : {press, toggle, QAccessibleActionInterface::showMenuAction()})
        if (offered.contains(action))
            return ::testing::AssertionFailure() << "offers " << offered.join(u',').toStdString();
    QSignalSpy pressed(b, &QAbstractButton::pressed);
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    face->actionInterface()->doAction(press);
    face->actionInterface()->doAction(toggle);
    if (pressed.count() || clicked.count())
        return ::testing::AssertionFailure() << "took the action";
    return ::testing::AssertionSuccess();
}

class HiddenControlsShellTest : public ShellTest {
public:
    HomeShell* shell = nullptr;

    void build()
    {
        signInAs(kOwner);
        shell = new HomeShell(*state);
        show(shell, {1200, 800});
    }
    QWidget* section(const char* key)
    {
        shell->scope()->selectSection(QString::fromLatin1(key));
        test::drainPosted();
        return shell->sectionScreen(QString::fromLatin1(key));
    }
    // The buttons of a kind under w that are not on show.
    template <class B>
    static QList<B*> unshown(QWidget* w, const QString& name = {})
    {
        QList<B*> out;
        for (B* b : w->findChildren<B*>(name))
            if (!b->isVisible())
                out << b;
        return out;
    }
    template <class B>
    static QList<QAbstractButton*> buttons(const QList<B*>& list)
    {
        return QList<QAbstractButton*>(list.begin(), list.end());
    }

    // --- the places ---------------------------------------------------------------------

    // The menu editor with its search on one dish: the others' rows and
    // switches put away.
    QList<QAbstractButton*> editorDishesHidden()
    {
        section("menu");
        QAbstractButton* editorButton = nullptr;
        if (!test::waitUntil([&] {
                editorButton = shell->findChild<QAbstractButton*>(QStringLiteral("menuEditorButton"));
                return editorButton && editorButton->isVisible();
            }))
            return {};
        editorButton->click();
        MenuEditorScreen* page = nullptr;
        if (!test::waitUntil([&] {
                page = qobject_cast<MenuEditorScreen*>(shell->navigator()->top());
                return page && page->state()->data() && page->isVisible();
            }))
            return {};
        test::drainPosted();
        const int before = int(unshown<ui::Switch>(page).size());
        page->searchField()->setText(QStringLiteral("Eggs Benedict"));
        if (!test::waitUntil([&] { return int(unshown<ui::Switch>(page).size()) > before; }))
            return {};
        QList<QAbstractButton*> out = buttons(unshown<ui::Switch>(page));
        for (QAbstractButton* sw : unshown<ui::Switch>(page))
            if (auto* row = qobject_cast<QAbstractButton*>(sw->parentWidget()))
                out << row;
        return out;
    }
    // The live menu with its search on one dish.
    QList<QAbstractButton*> liveDishesHidden()
    {
        shell->navigator()->popToRoot();
        QWidget* menu = section("menu");
        if (!menu || !test::waitUntil([&] { return !menu->findChildren<ui::Switch*>(QStringLiteral("menuItemSwitch")).isEmpty(); }))
            return {};
        test::drainPosted();
        const int before = int(unshown<ui::Switch>(menu, QStringLiteral("menuItemSwitch")).size());
        auto* search = menu->findChild<QLineEdit*>(QStringLiteral("menuSearch"));
        if (!search)
            return {};
        search->setText(QStringLiteral("Eggs Benedict"));
        if (!test::waitUntil(
                [&] { return int(unshown<ui::Switch>(menu, QStringLiteral("menuItemSwitch")).size()) > before; }))
            return {};
        return buttons(unshown<ui::Switch>(menu, QStringLiteral("menuItemSwitch")))
            + unshown<QAbstractButton>(menu, QStringLiteral("menuPrice"));
    }
    // The requests of one type: the other cards put away, with their status
    // buttons (the kit's) and their menu button (Qt's).
    QList<QAbstractButton*> requestCardsPutAway()
    {
        auto* screen = qobject_cast<RequestsScreen*>(section("requests"));
        if (!screen || !test::waitUntil([&] { return !screen->state()->loading() && screen->cardOf(203); }))
            return {};
        test::drainPosted();
        screen->state()->setTypeFilter(9);
        if (!test::waitUntil([&] {
                return !screen->state()->loading() && screen->list() && screen->list()->isVisible()
                    && !unshown<RequestCard>(screen->list()).isEmpty();
            }))
            return {};
        QList<QAbstractButton*> out;
        for (RequestCard* card : unshown<RequestCard>(screen->list())) {
            out << card->findChildren<QAbstractButton*>();
        }
        return out;
    }
    // The settings under the staff page pushed over them.
    QList<QAbstractButton*> settingsUnderAPage()
    {
        auto* settings = qobject_cast<SettingsScreen*>(section("settings"));
        if (!settings)
            return {};
        settings->openPage(QStringLiteral("web_staff"));
        if (!test::waitUntil([&] { return !settings->isVisible(); }))
            return {};
        return buttons(unshown<QPushButton>(settings)) + buttons(unshown<QToolButton>(settings));
    }
    // The requests' header while the chats are on show.
    QList<QAbstractButton*> sectionNotOnShow()
    {
        shell->navigator()->popToRoot();
        QWidget* requests = section("requests");
        section("chats");
        if (!requests || requests->isVisible())
            return {};
        return {requests->findChild<QAbstractButton*>(QStringLiteral("typeFilter"))};
    }
};

TEST_F(HiddenControlsShellTest, AControlThatIsNotOnShowTakesNoActionFromAScreenReader)
{
    const struct {
        const char* name;
        QList<QAbstractButton*> (HiddenControlsShellTest::*find)();
    } places[] = {
        {"dishes the editor's search hides", &HiddenControlsShellTest::editorDishesHidden},
        {"dishes the live menu's search hides", &HiddenControlsShellTest::liveDishesHidden},
        {"request cards the list put away", &HiddenControlsShellTest::requestCardsPutAway},
        {"the settings under a page", &HiddenControlsShellTest::settingsUnderAPage},
        {"a section not on show", &HiddenControlsShellTest::sectionNotOnShow},
    };
    build();
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        const QList<QAbstractButton*> controls = (this->*place.find)();
        ASSERT_FALSE(controls.isEmpty());
        for (QAbstractButton* b : controls) {
            ASSERT_NE(b, nullptr);
            SCOPED_TRACE(b->metaObject()->className() + std::string(" ") + b->objectName().toStdString());
            EXPECT_FALSE(b->isVisible());
            EXPECT_TRUE(takesNoAction(b));
        }
    }
}

} // namespace
} // namespace shelltest
