// What a screen reader and the keys meet in the program: a control of
// several alike says which one it is, a control Qt or the kit leaves
// without a name has one, and the Tab key walks every screen through stops
// that each have a name, in the order they are drawn where a screen's
// order was wrong. The program runs on the fake server with the sample
// hotel, as the owner.
#include "root_view_fixture.h"

#include "app.h"
#include "l10n/format.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace shelltest {
namespace {

QString nameOf(QWidget* w)
{
    QAccessibleInterface* face = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// "QPushButton#forgotButton": where a stop is, for a failure's message.
QString whereIs(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return w->objectName().isEmpty() ? cls : cls + QLatin1Char('#') + w->objectName();
}

class WhichNamesTest : public RootViewTest {
protected:
    // A page of the settings' links, opened as the user opens it.
    QWidget* link(const char* key)
    {
        auto* settings = qobject_cast<SettingsScreen*>(section("settings"));
        settings->openPage(QString::fromLatin1(key));
        settle();
        return shell->navigator()->top();
    }
    void back()
    {
        for (ui::ModalFrame* frame : ui::ModalFrame::openOn(app.get()))
            frame->finish();
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(app.get()).empty(); }));
        shell->navigator()->popToRoot();
        settle();
    }
    // The first order of the orders section, opened by a click: a dialog
    // in a wide window.
    ui::ModalFrame* openOrder()
    {
        for (QAbstractButton* b : section("orders")->findChildren<QAbstractButton*>())
            if (b->inherits("OrderTile") && b->isVisible()) {
                b->click();
                settle();
                return openFrame();
            }
        return nullptr;
    }
    // A request of the hotel's like the first one, for another time.
    void addRequestLikeTheFirst(qint64 id, int minutesEarlier)
    {
        sample::GuestRequestRow row = hotel.guestRequests().front();
        row.id = id;
        row.type = 9;
        row.status = 1;
        row.room = row.title = QStringLiteral("305");
        row.at = QDateTime::fromString(row.at, Qt::ISODateWithMs)
                     .addSecs(-60LL * minutesEarlier)
                     .toString(Qt::ISODateWithMs);
        hotel.guestRequests().push_back(row);
    }
};

// Where a control stands once for each of several rows, or two doors to one
// place share a screen, each is named by what it does, then which one.
TEST_F(WhichNamesTest, AControlOfSeveralAlikeSaysWhichOne)
{
    // Two hotels to open besides the one signed in; two lines of the open
    // order in the same status; three cleanings of one room.
    hotel.companies().push_back({16, "Hilltop House", "hilltop-house", "en", "Europe/Lisbon", "EUR"});
    sample::OrderRow* order = hotel.order(QStringLiteral("7000"));
    ASSERT_NE(order, nullptr);
    ASSERT_GE(order->lines.size(), 2u);
    order->lines[0].status = order->lines[1].status = 2;
    addRequestLikeTheFirst(300, 50);
    addRequestLikeTheFirst(312, 30);
    addRequestLikeTheFirst(324, 10);
    start(true);

    struct Place {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Place> places = {
        {"hotels: each Open names its hotel",
         [&] {
             QWidget* page = link("web_objects");
             ASSERT_TRUE(test::waitUntil([&] { return page->findChildren<QPushButton*>(QStringLiteral("openObject")).size() == 2; }));
             for (QPushButton* open : page->findChildren<QPushButton*>(QStringLiteral("openObject"))) {
                 const QString hotelName = open->parentWidget()->findChild<TextView*>(QStringLiteral("name"))->text();
                 EXPECT_FALSE(hotelName.isEmpty());
                 EXPECT_EQ(nameOf(open), englishText(QStringLiteral("object_open")) + QStringLiteral(", ") + hotelName);
             }
             EXPECT_EQ(test::repeatedNames(page), QStringList());
         }},
        {"rooms administration: the QR cards card and the bar's button",
         [&] {
             QWidget* page = link("web_rooms");
             QWidget* card = nullptr;
             ASSERT_TRUE(test::waitUntil([&] { return (card = page->findChild<QWidget*>(QStringLiteral("qrCardsLink"))) != nullptr; }));
             EXPECT_EQ(nameOf(card), englishText(QStringLiteral("qr_cards")) + QStringLiteral(", ") +
                                         englishText(QStringLiteral("qr_cards_hint")));
             EXPECT_EQ(nameOf(page->findChild<QWidget*>(QStringLiteral("qrCardsAction"))),
                       englishText(QStringLiteral("qr_cards")));
             EXPECT_EQ(test::repeatedNames(page), QStringList());
         }},
        {"the rail: the logo and the first section's button",
         [&] {
             QAbstractButton* logo = shell->rail()->logoButton();
             EXPECT_EQ(nameOf(logo), englishText(QStringLiteral("nav_stats")) + QStringLiteral(", ") +
                                         englishText(QStringLiteral("company_logo")));
             EXPECT_EQ(nameOf(shell->rail()->button(QStringLiteral("stats"))), englishText(QStringLiteral("nav_stats")));
             EXPECT_EQ(test::repeatedNames(shell->rail()), QStringList());
             // It still goes where its name says.
             section("chats");
             ASSERT_TRUE(test::takeAccessibleAction(logo, QAccessibleActionInterface::pressAction()));
             EXPECT_TRUE(test::waitUntil([&] { return shell->section() == QLatin1String("stats"); }));
         }},
        {"an order: each line's status names its item",
         [&] {
             ui::ModalFrame* frame = openOrder();
             ASSERT_NE(frame, nullptr);
             int lines = 0;
             for (QWidget* line : frame->findChildren<QWidget*>(QStringLiteral("orderLine"))) {
                 auto* status = line->findChild<QToolButton*>(QStringLiteral("lineStatus"));
                 const QString shown = line->findChild<TextView*>(QStringLiteral("lineName"))->text();
                 const QString item = shown.section(QStringLiteral(" \u00D7 "), 1);
                 ++lines;
                 EXPECT_TRUE(nameOf(status).startsWith(englishText(QStringLiteral("status")) + QStringLiteral(": ")))
                     << nameOf(status).toStdString();
                 EXPECT_TRUE(nameOf(status).contains(QStringLiteral(", ") + item)) << nameOf(status).toStdString();
             }
             EXPECT_GE(lines, 2);
             EXPECT_EQ(test::repeatedNames(frame), QStringList());
         }},
        {"requests: three cleanings of one room",
         [&] {
             auto* screen = qobject_cast<RequestsScreen*>(section("requests"));
             ASSERT_NE(screen, nullptr);
             QStringList names;
             for (qint64 id : {300, 312, 324}) {
                 RequestCard* card = nullptr;
                 ASSERT_TRUE(test::waitUntil([&] { return (card = screen->cardOf(id)) != nullptr; })) << id;
                 ASSERT_TRUE(card->isVisible()) << id;
                 const QString done = nameOf(card->button(QStringLiteral("done")));
                 const format::Context ctx = format::contextOf(card);
                 EXPECT_EQ(done, QStringLiteral("Done, Cleaning, Room 305, ") + format::fullDate(ctx, card->request().at));
                 names << done;
             }
             names.removeDuplicates();
             EXPECT_EQ(names.size(), 3);
             EXPECT_EQ(test::repeatedNames(screen), QStringList());
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.check();
        back();
    }
}

// Controls that had no name: the month arrows and the days of the
// statistics' calendar, and the row a menu draws for a coloured item.
TEST_F(WhichNamesTest, WhatHadNoNameIsNamed)
{
    start(true);
    {
        SCOPED_TRACE("statistics: the calendar of the first day");
        QWidget* screen = section("stats");
        auto* from = screen->findChild<QPushButton*>(QStringLiteral("statFrom"));
        ASSERT_NE(from, nullptr);
        from->click();
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        auto* calendar = openFrame()->findChild<QCalendarWidget*>(QStringLiteral("statCalendar"));
        ASSERT_NE(calendar, nullptr);
        auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
        auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        auto* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_TRUE(previous && next && days);
        EXPECT_EQ(nameOf(previous), englishText(QStringLiteral("prev_month")));
        EXPECT_EQ(nameOf(next), englishText(QStringLiteral("next_month")));
        EXPECT_EQ(nameOf(days), englishText(QStringLiteral("stat_from")));
        EXPECT_EQ(test::unnamedControls(openFrame()), QStringList());
        // Named for what they do: Press goes to the month before.
        const int month = calendar->monthShown();
        if (previous->isEnabled()) {
            ASSERT_TRUE(test::takeAccessibleAction(previous, QAccessibleActionInterface::pressAction()));
            EXPECT_EQ(calendar->monthShown(), month == 1 ? 12 : month - 1);
        }
        back();
    }
    {
        SCOPED_TRACE("requests: a menu's item in the danger colour");
        auto* screen = qobject_cast<RequestsScreen*>(section("requests"));
        RequestCard* card = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (card = screen->cardOf(201)) != nullptr; }));
        QToolButton* more = card->menuButton();
        ASSERT_NE(more, nullptr);
        ASSERT_TRUE(test::opensPopupAtOnce(more, QAccessibleActionInterface::pressAction()));
        QMenu* menu = more->menu();
        auto* danger = menu->findChild<QWidget*>(QStringLiteral("menuItem_danger"));
        ASSERT_NE(danger, nullptr);
        // The row is a widget of the menu's: a screen reader that meets it
        // hears the item it draws.
        EXPECT_EQ(nameOf(danger), englishText(QStringLiteral("cancel_request")));
        menu->close();
    }
}

// The Tab key walks round each screen: the sign-in screen, and in the
// shell the start section, the chats, the requests, the orders and an order
// open over them. Every stop has a name; where a screen's order was wrong,
// it walks its stops as they are drawn.
TEST_F(WhichNamesTest, TabWalksEveryScreenThroughNamedStops)
{
    start(false);
    struct Screen {
        const char* name;
        // What it shows, ready for the walk; the walk starts at the focus.
        std::function<void()> open;
        // Stops by object name, each drawn before the next.
        QStringList drawnOrder;
    };
    const auto walkRound = [&](const Screen& screen) {
        SCOPED_TRACE(screen.name);
        screen.open();
        QApplication::setActiveWindow(app.get());
        ASSERT_TRUE(test::waitUntil([] { return QApplication::focusWidget() != nullptr; }));
        QList<QWidget*> walked;
        QWidget* first = nullptr;
        for (int press = 0; press < 400; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr) << "after " << whereIs(walked.value(walked.size() - 1)).toStdString();
            if (at == first)
                break;
            if (!first)
                first = at;
            ASSERT_FALSE(walked.contains(at)) << whereIs(at).toStdString() << " comes twice before the round ends";
            walked << at;
        }
        ASSERT_GT(walked.size(), 2);
        QStringList unnamed;
        QStringList names;
        for (QWidget* stop : walked) {
            names << whereIs(stop);
            if (nameOf(stop).trimmed().isEmpty())
                unnamed << whereIs(stop);
        }
        EXPECT_EQ(unnamed, QStringList()) << names.join(QStringLiteral(" | ")).toStdString();
        // A round has no start: it is read from the first stop named.
        for (int i = 0; !screen.drawnOrder.isEmpty() && i < walked.size(); ++i)
            if (walked[i]->objectName() == screen.drawnOrder.front()) {
                std::rotate(walked.begin(), walked.begin() + i, walked.end());
                break;
            }
        names.clear();
        for (QWidget* stop : walked)
            names << whereIs(stop);
        int before = -1;
        for (const QString& objectName : screen.drawnOrder) {
            int at = -1;
            for (int i = 0; i < walked.size(); ++i)
                if (walked[i]->objectName() == objectName)
                    at = i;
            ASSERT_GE(at, 0) << objectName.toStdString() << " is no stop";
            EXPECT_GT(at, before) << objectName.toStdString() << " comes before a stop drawn above it: "
                                  << names.join(QStringLiteral(" | ")).toStdString();
            before = at;
        }
    };

    walkRound({"sign-in",
               [&] {
                   auto* login = qobject_cast<LoginScreen*>(app->page());
                   ASSERT_NE(login, nullptr);
                   login->emailField()->edit()->setFocus(Qt::TabFocusReason);
               },
               {"emailEdit", "passwordEdit", "forgotButton", "signInButton"}});
    // Signed in from the screen, as the owner does.
    {
        auto* login = qobject_cast<LoginScreen*>(app->page());
        login->emailField()->edit()->setText(QStringLiteral("owner@seaside.example"));
        login->passwordField()->edit()->setText(QStringLiteral("sample"));
        login->emailField()->edit()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        waitForShell();
        settle();
    }
    const QStringList rail = {"railLogo", "railButton_stats", "railButton_settings", "meButton"};
    const std::vector<Screen> screens = {
        {"statistics, shown first", [] {}, rail},
        {"chats", [&] { section("chats"); }, rail},
        {"requests", [&] { section("requests"); }, rail},
        {"orders", [&] { section("orders"); }, rail},
        {"an order",
         [&] {
             ASSERT_NE(openOrder(), nullptr);
             ASSERT_TRUE(test::waitUntil([&] { return openFrame()->isAncestorOf(QApplication::focusWidget()); }));
         },
         {}},
    };
    for (const Screen& screen : screens)
        walkRound(screen);
}

} // namespace
} // namespace shelltest
