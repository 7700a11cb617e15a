// Every menu a button opens, as a screen reader works it, against the
// sample hotel: the button's Press and ShowMenu open it at once and
// return; the menu is the button's part, named, with its items named and
// the current one checked; an item's Press does what its click does.
#include "shell_fixture.h"

#include "l10n/l10n.h"
#include "state/orders/order_view_state.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace shelltest {
namespace {

class MenusTest : public SectionTest {
protected:
    MenusTest() { signInAs(kOwner); }
    ~MenusTest() override
    {
        delete place;
        test::drainPosted();
    }

    // What a row shows, deleted before the next row is shown.
    QPointer<QWidget> place;
    std::unique_ptr<QCoro::Task<>> opening;

    void showPlace(QWidget* w, QSize size = {1000, 800})
    {
        place = w;
        show(w, size);
    }
    // The sample hotel's open order, in its dialog over the window.
    OrderView* openOrder()
    {
        ui::Navigator* nav = navigatorWindow({1000, 900});
        place = nav;
        opening = std::make_unique<QCoro::Task<>>(order_page::openOrder(nav->root(), *state, QStringLiteral("7000")));
        OrderView* view = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            view = window->findChild<OrderView*>();
            return view && view->state()->order();
        }));
        return view;
    }
    qint64 orderLine(int status)
    {
        for (const sample::OrderLineRow& l : hotel.order(QStringLiteral("7000"))->lines)
            if (l.status == status)
                return l.id;
        return 0;
    }
    int statusOfLine(qint64 id)
    {
        for (const sample::OrderLineRow& l : hotel.order(QStringLiteral("7000"))->lines)
            if (l.id == id)
                return l.status;
        return 0;
    }
    // The confirmation the program asks first, with its question; it is
    // answered No.
    ::testing::AssertionResult asks(const QString& confirmation)
    {
        auto open = [&] { return openFrame() && openFrame()->findChild<QWidget*>(QStringLiteral("confirmDialog")); };
        if (!test::waitUntil(open))
            return ::testing::AssertionFailure() << "no confirmation";
        QStringList texts = visibleTexts(openFrame());
        openFrame()->findChild<QAbstractButton*>(QStringLiteral("confirmCancel"))->click();
        if (!texts.contains(confirmation))
            return ::testing::AssertionFailure() << "it asks \"" << texts.join(QStringLiteral(" | ")).toStdString()
                                                 << "\"";
        return ::testing::AssertionSuccess();
    }
    // Every dialog on the window closed, and the row's place gone.
    void clear()
    {
        for (ui::ModalFrame* f : ui::ModalFrame::openOn(window.get()))
            f->dismiss();
        EXPECT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
        delete place;
        test::drainPosted();
    }
};

TEST_F(MenusTest, EveryMenuOpensFromItsButtonsActionAndItsItemsPickFromAScreenReader)
{
    bool settingsShown = false;
    HomeShell* shell = nullptr;
    qint64 line = 0;
    struct Place {
        const char* name;
        // Shows the place; the button that opens the menu.
        std::function<QAbstractButton*()> show;
        QStringList items;
        QString checked;
        QString press;
        // What the program shows or sends after the item's Press.
        std::function<::testing::AssertionResult()> done;
    };
    const Place places[] = {
        {"the guest page buttons' header",
         [&]() -> QAbstractButton* {
             ui::Navigator* nav = navigatorWindow();
             place = nav;
             auto* screen = new ButtonsScreen(*state, nav);
             nav->open(screen);
             EXPECT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
             return screen->findChild<QAbstractButton*>(QStringLiteral("buttonsMenuButton"));
         },
         {QStringLiteral("Add row"), QStringLiteral("Reset to default")},
         {},
         QStringLiteral("Reset to default"),
         [&] { return asks(QStringLiteral("Reset the buttons?")); }},
        {"an order line's status",
         [&]() -> QAbstractButton* {
             OrderView* view = openOrder();
             line = orderLine(1);
             return view ? view->lineMenu(line) : nullptr;
         },
         {QStringLiteral("New"), QStringLiteral("In progress"), QStringLiteral("Done"), QStringLiteral("Refund"),
          QStringLiteral("Cancelled")},
         QStringLiteral("New"),
         QStringLiteral("In progress"),
         [&] { return test::waitUntil([&] { return statusOfLine(line) == 2; }); }},
        {"the order's footer",
         [&]() -> QAbstractButton* {
             OrderView* view = openOrder();
             return view ? view->moreButton() : nullptr;
         },
         {QStringLiteral("Cancel order")},
         {},
         QStringLiteral("Cancel order"),
         [&] { return asks(QStringLiteral("Cancel the whole order?")); }},
        {"the requests' filter",
         [&]() -> QAbstractButton* {
             auto* screen = new RequestsScreen(*state);
             showPlace(screen, {600, 800});
             EXPECT_TRUE(test::waitUntil([&] { return !screen->state()->loading() && screen->list(); }));
             return screen->findChild<QAbstractButton*>(QStringLiteral("typeFilter"));
         },
         {QStringLiteral("All types"), QString(), QStringLiteral("Message"), QStringLiteral("Rating"),
          QStringLiteral("Wake-up call"), QStringLiteral("Repair"), QStringLiteral("Taxi"), QStringLiteral("Cleaning"),
          QStringLiteral("Do not disturb"), QStringLiteral("Guest page button"), QStringLiteral("Call")},
         QStringLiteral("All types"),
         QStringLiteral("Cleaning"),
         [&] {
             // The list asks for the type, and the filter shows it.
             return test::waitUntil([&] {
                 auto* box = place ? place->findChild<QAbstractButton*>(QStringLiteral("typeFilter")) : nullptr;
                 bool asked = false;
                 for (const test::Request& r : server.requestsFor(QStringLiteral("requests")))
                     asked = asked || r.queryValue(u"type") == QLatin1String("9");
                 return asked && box && box->accessibleName() == QLatin1String("Cleaning");
             });
         }},
        {"a request card",
         [&]() -> QAbstractButton* {
             auto* screen = new RequestsScreen(*state);
             showPlace(screen, {600, 800});
             EXPECT_TRUE(test::waitUntil([&] { return screen->cardOf(202) != nullptr; }));
             RequestCard* card = screen->cardOf(202);
             return card ? card->menuButton() : nullptr;
         },
         {QStringLiteral("Back to new"), QStringLiteral("Cancel request")},
         {},
         QStringLiteral("Back to new"),
         [&] {
             return test::waitUntil([&] {
                 for (const sample::GuestRequestRow& r : hotel.guestRequests())
                     if (r.id == 202)
                         return r.status == 1;
                 return false;
             });
         }},
        {"the account",
         [&]() -> QAbstractButton* {
             shell = new HomeShell(*state);
             showPlace(shell, {1200, 800});
             return qobject_cast<QAbstractButton*>(shell->rail()->accountButton());
         },
         {QStringLiteral("Olivia Owner, Owner \u00B7 Seaside Inn"), QString(), QStringLiteral("Settings"),
          QStringLiteral("Switch hotel"), QStringLiteral("Subscription"), QStringLiteral("Sign out")},
         {},
         QStringLiteral("Settings"),
         [&] {
             settingsShown = test::waitUntil([&] { return shell && shell->section() == QLatin1String("settings"); });
             return ::testing::AssertionResult(settingsShown) << "the settings are not shown";
         }},
        {"the sign-in screen's language",
         [&]() -> QAbstractButton* {
             auto* login = new LoginScreen(*state);
             showPlace(login);
             return login->languageButton();
         },
         {},
         {},
         L10n::nameOf(QStringLiteral("de")),
         [&] { return test::waitUntil([&] { return state->settings().language() == QLatin1String("de"); }); }},
    };

    // One place, its failures its own: the next is shown afresh.
    auto check = [&](const Place& p) {
        QAbstractButton* button = p.show();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return button->isVisible(); }));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->state().hasPopup);
        const QString name = face->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << "the button has a name";

        // Either action opens it at once; Escape closes it.
        for (const QString& action :
             {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()}) {
            SCOPED_TRACE(action.toStdString());
            ASSERT_TRUE(test::opensPopupAtOnce(button, action));
            // A menu made for each opening deletes itself once closed.
            const QPointer<QWidget> open = test::popupOf(button);
            if (action == QAccessibleActionInterface::pressAction())
                break;
            QTest::keyClick(open->windowHandle(), Qt::Key_Escape);
            EXPECT_TRUE(test::waitUntil([&] { return !open || !open->isVisible(); }));
        }
        auto* menu = qobject_cast<QMenu*>(test::popupOf(button));
        ASSERT_NE(menu, nullptr);
        QStringList items = p.items;
        QString checked = p.checked;
        if (items.isEmpty()) {
            // The languages: the system's, then each in its own name; the
            // one chosen is checked.
            const QString chosen = state->settings().language();
            items << englishText(QStringLiteral("system_default"));
            for (const QString& code : L10n::codes())
                items << L10n::nameOf(code);
            checked = chosen.isEmpty() ? items.front() : L10n::nameOf(chosen);
            EXPECT_NE(chosen, QLatin1String("de"));
        }
        EXPECT_TRUE(test::readsAsMenu(menu, button, name, items, checked));

        const QPointer<QMenu> shown = menu;
        ASSERT_TRUE(test::pressMenuItem(menu, p.press));
        EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "the item's Press closes the menu";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(p.done());
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        check(p);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        clear();
    }
    EXPECT_TRUE(settingsShown);
}

} // namespace
} // namespace shelltest
