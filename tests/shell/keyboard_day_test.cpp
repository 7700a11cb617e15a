// A front desk's day by keys alone, in the program's root view on the
// sample hotel: sign in, take a guest's request and finish it, change an
// item of a room-service order, open a picture in a chat and answer it with
// an emoji, and sign out. Every step is a key pressed where the keyboard is;
// nothing is clicked and no screen is called into. Whatever closes (a
// dialog, a menu, the picture viewer, the emoji picker) leaves the focus
// where the user goes on from, never on nothing.
#include "root_view_fixture.h"

#include "app.h"
#include "ui/media/attachments_view.h"
#include "ui/media/image_viewer.h"
#include "ui/media/images.h"
#include "ui/screens/chats/chat_tile.h"
#include "ui/screens/orders/order_tile.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/widgets/emoji_picker.h"
#include "ui/widgets/modal.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace shelltest::keyboard_day {
namespace {

QString nameOf(QWidget* w)
{
    QAccessibleInterface* face = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// A stop as a failure's message shows it: its name, then what it is.
std::string stopOf(QWidget* w)
{
    if (!w)
        return "(nothing)";
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    const QString what = w->objectName().isEmpty() ? cls : cls + QLatin1Char('#') + w->objectName();
    return (QLatin1Char('"') + nameOf(w) + QStringLiteral("\" ") + what).toStdString();
}

QWidget* focused() { return QApplication::focusWidget(); }

// Where a key goes: to the focus, or, while a pop-up is open (a menu, the
// emoji picker), to the pop-up, which holds the keyboard as the window
// system gives it to it.
QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return focused();
}

::testing::AssertionResult press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* at = keyTarget();
    if (!at)
        return ::testing::AssertionFailure() << "the focus is on nothing";
    QTest::keyClick(at, key, mods);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult type(const QString& text)
{
    QWidget* at = keyTarget();
    if (!at)
        return ::testing::AssertionFailure() << "the focus is on nothing";
    QTest::keyClicks(at, text);
    return ::testing::AssertionSuccess();
}

// Tab (Shift+Tab when back) until the focus is on a control that is(), at
// most `most` stops; a failure lists the stops walked.
::testing::AssertionResult tabTo(const std::function<bool(QWidget*)>& is, const std::string& what, int most,
                                 bool back = false)
{
    std::string walked;
    for (int stop = 0;; ++stop) {
        if (focused() && is(focused()))
            return ::testing::AssertionSuccess();
        if (stop == most)
            return ::testing::AssertionFailure() << what << " is not reached in " << most << " stops:" << walked;
        if (::testing::AssertionResult pressed = back ? press(Qt::Key_Backtab, Qt::ShiftModifier) : press(Qt::Key_Tab);
            !pressed)
            return pressed << " after" << walked;
        walked += " | " + stopOf(focused());
    }
}

::testing::AssertionResult tabTo(const QString& name, int most, bool back = false)
{
    return tabTo([&](QWidget* w) { return nameOf(w) == name; }, '"' + name.toStdString() + '"', most, back);
}

::testing::AssertionResult tabToNameStarting(const QString& start, int most)
{
    return tabTo([&](QWidget* w) { return nameOf(w).startsWith(start); }, '"' + start.toStdString() + "...\"", most);
}

// The focus is on something the keys go on from.
::testing::AssertionResult focusIsSomewhere(const char* after)
{
    if (focused())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the focus is on nothing after " << after;
}

// A pop-up menu's item, reached by the arrows.
::testing::AssertionResult arrowTo(QMenu* menu, const QString& text)
{
    std::string passed;
    for (int i = 0; i < 8; ++i) {
        if (menu->activeAction() && menu->activeAction()->text() == text)
            return ::testing::AssertionSuccess();
        if (::testing::AssertionResult pressed = press(Qt::Key_Down); !pressed)
            return pressed;
        passed += " | " + (menu->activeAction() ? menu->activeAction()->text().toStdString() : std::string("(none)"));
    }
    return ::testing::AssertionFailure() << '"' << text.toStdString() << "\" is not reached by Down:" << passed;
}

QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

class KeyboardDayTest : public RootViewTest {
protected:
    ~KeyboardDayTest() override
    {
        app.reset();
        images::appImages().setApi(nullptr);
    }

    // The program as it starts with nobody signed in, in a wide window.
    void start()
    {
        // Pictures come from the session's server, as the program's start sets them up.
        images::appImages().setApi(&state->api());
        RootViewTest::start(false);
    }
    // The offscreen platform leaves no window active once a pop-up has
    // closed (a desktop's window manager gives the window its activity
    // back), and an inactive window's focus is nobody's: the window's own
    // is what comes back. The platform tells of the closing a turn later.
    void windowActiveAgain()
    {
        test::drainPosted();
        QApplication::setActiveWindow(app.get());
    }

    HomeShell* home() const { return qobject_cast<HomeShell*>(app->page()); }

    // A section, reached by Tab on the rail and opened by Return.
    void goTo(const char* section)
    {
        SCOPED_TRACE(section);
        ASSERT_TRUE(tabTo(englishText(QStringLiteral("nav_") + QString::fromLatin1(section)), 60));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return home()->section() == QLatin1String(section); }));
        settle();
        ASSERT_TRUE(focusIsSomewhere(section));
    }

    int requestStatus(qint64 id)
    {
        for (const sample::GuestRequestRow& row : hotel.guestRequests())
            if (row.id == id)
                return row.status;
        return 0;
    }
    int lineStatus(const QString& orderId, const QString& item)
    {
        for (const sample::OrderLineRow& line : hotel.order(orderId)->lines)
            if (line.name == item)
                return line.status;
        return 0;
    }
    bool staffWrote(int roomId, const QString& text)
    {
        for (const sample::Message& m : hotel.messages())
            if (m.roomId == roomId && m.guestId.isEmpty() && m.from == QLatin1String("staff") && m.text == text)
                return true;
        return false;
    }
    // The picture viewer on show, nullptr for none.
    ImageViewer* viewer() const
    {
        for (ImageViewer* v : app->findChildren<ImageViewer*>())
            if (!v->isFinished())
                return v;
        return nullptr;
    }
};

TEST_F(KeyboardDayTest, AFrontDeskDayIsDoneByKeysAlone)
{
    const auto t = [](const char* key) { return englishText(QString::fromLatin1(key)); };
    const QString comma = QStringLiteral(", ");
    start();
    ASSERT_NE(qobject_cast<LoginScreen*>(app->page()), nullptr);
    ASSERT_TRUE(focusIsSomewhere("the start"));

    {
        SCOPED_TRACE("signing in: the e-mail, the password, and Return on \"Sign in\"");
        ASSERT_TRUE(tabTo(t("email"), 10));
        ASSERT_TRUE(type(QStringLiteral("desk@seaside.example")));
        ASSERT_TRUE(tabTo(t("password"), 10));
        ASSERT_TRUE(type(QStringLiteral("sample")));
        ASSERT_TRUE(tabTo(t("sign_in"), 10));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return home() && state->me(); })) << "Return on \"Sign in\" signed in";
        settle();
        ASSERT_EQ(state->me()->staffId, kReception);
        ASSERT_TRUE(focusIsSomewhere("signing in"));
    }

    {
        SCOPED_TRACE("a new request taken, then finished");
        goTo("requests");
        ASSERT_TRUE(tabToNameStarting(t("accept") + comma, 40));
        RequestCard* card = nullptr;
        for (QWidget* w = focused(); w && !card; w = w->parentWidget())
            card = qobject_cast<RequestCard*>(w);
        ASSERT_NE(card, nullptr);
        const qint64 request = card->request().id;
        const QString which = nameOf(card);
        ASSERT_EQ(requestStatus(request), 1);
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return requestStatus(request) == 2; }));
        settle();
        // Accept has gone; the keyboard stays with the request, on what
        // comes next for it.
        ASSERT_TRUE(test::waitUntil([&] { return nameOf(focused()) == t("done") + comma + which; }))
            << "after Accept the focus is on " << stopOf(focused());
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return requestStatus(request) == 4; }));
        settle();
        EXPECT_EQ(nameOf(focused()), which) << "after Done the focus is on " << stopOf(focused());
        // A moment later the finished request leaves the open ones.
        clock.clock.advance(1'000);
        settle();
        auto* screen = qobject_cast<RequestsScreen*>(home()->sectionScreen(QStringLiteral("requests")));
        ASSERT_TRUE(test::waitUntil([&] { return screen->cardOf(request) == nullptr; }));
        ASSERT_TRUE(focusIsSomewhere("the finished request left"));
    }

    {
        SCOPED_TRACE("an order opened, one item's status changed through its menu");
        goTo("orders");
        ASSERT_TRUE(tabTo(
            [](QWidget* w) {
                auto* tile = qobject_cast<OrderTile*>(w);
                return tile && tile->order().id == QLatin1String("7000");
            },
            "the open order", 60));
        QWidget* tile = focused();
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->isAncestorOf(focused()); }));
        settle();
        const QString newStatus = t("status") + QStringLiteral(": ") + t("st_new") + comma;
        ASSERT_TRUE(tabToNameStarting(newStatus, 30));
        QWidget* status = focused();
        const QString item = nameOf(status).mid(newStatus.size()).section(comma, 0, 0);
        ASSERT_EQ(lineStatus(QStringLiteral("7000"), item), 1) << item.toStdString();
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([] { return openMenu() != nullptr; }));
        const QString inProgress = englishText(request_vocabulary::statusKey(2));
        ASSERT_TRUE(arrowTo(openMenu(), inProgress));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return lineStatus(QStringLiteral("7000"), item) == 2; }));
        settle();
        windowActiveAgain();
        // Back on the status it was opened from, which tells the new one.
        EXPECT_TRUE(focused() == status) << "after the menu closed the focus is on " << stopOf(focused());
        EXPECT_TRUE(nameOf(focused()).startsWith(t("status") + QStringLiteral(": ") + inProgress + comma + item))
            << stopOf(focused());
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(app.get()).empty(); }));
        settle();
        EXPECT_TRUE(focused() == tile) << "after the order closed the focus is on " << stopOf(focused());
        ASSERT_TRUE(focusIsSomewhere("the order closed"));
    }

    {
        SCOPED_TRACE("a chat's picture opened and closed, then an answer with an emoji");
        goTo("chats");
        ASSERT_TRUE(tabTo(
            [](QWidget* w) {
                auto* tile = qobject_cast<ChatTile*>(w);
                return tile && tile->chat().roomId == 101 && tile->chat().guestId.isEmpty();
            },
            "room 101's chat", 60));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return nameOf(focused()) == t("type_reply"); }))
            << "the reply field takes the keyboard; it is on " << stopOf(focused());
        // The guest's picture, once it has come.
        ASSERT_TRUE(test::waitUntil([&] {
            for (ImageAttachment* picture : app->findChildren<ImageAttachment*>())
                if (nameOf(picture) == QLatin1String("pool.png") && picture->isLoaded())
                    return true;
            return false;
        }));
        settle();
        ASSERT_TRUE(tabTo(QStringLiteral("pool.png"), 20, true));
        QWidget* picture = focused();
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return viewer() != nullptr; })) << "Return opens the picture";
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(test::waitUntil([&] { return viewer() == nullptr; })) << "Escape closes the viewer";
        EXPECT_TRUE(focused() == picture) << "after the viewer closed the focus is on " << stopOf(focused());
        ASSERT_TRUE(focusIsSomewhere("the viewer closed"));

        ASSERT_TRUE(tabTo(t("emoji"), 20));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        // The picker has the keyboard on its first emoji; the next one is picked.
        ASSERT_TRUE(press(Qt::Key_Right));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        windowActiveAgain();
        // The emoji went into the reply, and the keyboard with it.
        EXPECT_EQ(nameOf(focused()), t("type_reply")) << "after the picker closed the focus is on " << stopOf(focused());
        ASSERT_TRUE(tabTo(t("type_reply"), 10, true));
        const QString words = QStringLiteral(" Yes, until ten.");
        ASSERT_TRUE(type(words));
        ASSERT_TRUE(press(Qt::Key_Return));
        const QString emoji = EmojiPicker::categories().front().at(1);
        ASSERT_TRUE(test::waitUntil([&] { return staffWrote(101, emoji + words); }))
            << "the server has no answer \"" << (emoji + words).toStdString() << '"';
        settle();
        ASSERT_TRUE(focusIsSomewhere("the answer went"));
    }

    {
        SCOPED_TRACE("signing out through the account menu");
        ASSERT_TRUE(tabTo(QStringLiteral("Ravi Reception"), 60));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([] { return openMenu() != nullptr; }));
        ASSERT_TRUE(arrowTo(openMenu(), t("logout")));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; })) << "the question is asked";
        settle();
        windowActiveAgain();
        ASSERT_TRUE(openFrame()->isAncestorOf(focused())) << stopOf(focused());
        // Signing out is not undone: the question opens on Cancel.
        EXPECT_EQ(nameOf(focused()), t("cancel"));
        ASSERT_TRUE(tabTo(t("logout"), 4));
        ASSERT_TRUE(press(Qt::Key_Return));
        ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<LoginScreen*>(app->page()) != nullptr; }));
        settle();
        EXPECT_FALSE(state->me().has_value());
        ASSERT_TRUE(focusIsSomewhere("signing out"));
    }
}

} // namespace
} // namespace shelltest::keyboard_day
