// What a screen reader is told the controls of the program's screens are
// called: every one has a name, a name says which one where several alike
// stand on one screen, a drop-down is named by its label with its choice as
// its value, and what sits inside a text field is told for what it is. The
// program runs as the owner of the sample hotel signed in, on the fake server.
#include "root_view_fixture.h"

#include "app.h"
#include "l10n/format.h"
#include "state/admin/rooms_manage_state.h"
#include "state/admin/services_screen_state.h"
#include "state/hotel/buttons_screen_state.h"
#include "state/menu/menu_editor_state.h"
#include "state/menu/menu_item_edit_state.h"
#include "ui/screens/admin/qr_cards_page.h"
#include "ui/screens/admin/room_edit_page.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/screens/admin/service_edit_page.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/screens/hotel/button_edit_page.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/screens/hotel/hotel_settings_screen.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/menu/menu_item_edit_page.h"
#include "ui/screens/pages/support_screen.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/screens/signin/auth_field.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace shelltest {
namespace {

// The interface belongs to Qt's own cache, so nothing here deletes it. For a null widget Qt
// answers with null, which the two helpers below turn into an empty name and NoRole. A findChild
// that found nothing therefore fails a comparison instead of crashing the run.
QAccessibleInterface* faceOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }
QString nameOf(QWidget* w) { return faceOf(w) ? faceOf(w)->text(QAccessible::Name) : QString(); }
QAccessible::Role roleOf(QWidget* w) { return faceOf(w) ? faceOf(w)->role() : QAccessible::NoRole; }

// The buttons Qt puts inside a text field (its clear button, the glyphs and
// buttons a screen adds), in the order they were added.
QList<QToolButton*> fieldButtons(QLineEdit* field)
{
    // The class of these buttons is private to Qt and can't be named in a cast, so inherits()
    // compares it by its class name. Only direct children are taken, which leaves out whatever
    // sits deeper. The callers index the list, so its order matters: in the password field 0 is
    // the lock and 1 the eye.
    QList<QToolButton*> out;
    for (QToolButton* b : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->inherits("QLineEditIconButton"))
            out << b;
    return out;
}

// Opens pages over the running shell and puts them away again. start() has to run before any of
// these helpers, as they reach through the shell and the app. A test that visits several places
// calls back() between them, so that each place begins from the sections with no page or dialog on
// top.
class ScreenNamesTest : public RootViewTest {
protected:
    ui::Navigator* nav() const { return shell->navigator(); }
    SettingsScreen* settings() { return qobject_cast<SettingsScreen*>(section("settings")); }
    // A page of the settings' links, opened as the user opens it.
    template <typename Page>
    Page* link(const char* key)
    {
        // settle() has to come before the cast, as the page on top is read once the opening has
        // come to rest. A page of another class comes back as null. With QWidget as the class the
        // cast accepts whatever page is on top, so such entries don't check which page it was.
        settings()->openPage(QString::fromLatin1(key));
        settle();
        return qobject_cast<Page*>(nav()->top());
    }
    template <typename Page>
    Page* open(Page* page)
    {
        // Settling before the return lets a caller read the page's loaded state at once, as the
        // menu editor's users do when they take its data straight after this call.
        nav()->open(page);
        settle();
        return page;
    }
    void back()
    {
        // Dialogs go before pages, so none is left standing over a page that is being popped. A
        // failed wait in closeFrames() leaves only that function: the pages are still popped here.
        closeFrames();
        nav()->popToRoot();
        settle();
    }
    // The first shown button of a class on a section's screen, clicked.
    void openFirst(const char* sectionKey, const char* buttonClass)
    {
        // First means first in the order of the child objects, which need not be the order on
        // screen. Hidden buttons are passed over. When none fits, the failure is recorded but the
        // calling test goes on, so a caller that returns openFrame() may then hand on a null
        // frame.
        QWidget* screen = section(sectionKey);
        for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
            if (b->inherits(buttonClass) && b->isVisible()) {
                b->click();
                settle();
                return;
            }
        ADD_FAILURE() << "no " << buttonClass << " on " << sectionKey;
    }
    void closeFrames()
    {
        // Finishing a frame doesn't have to take it off the list at once, so the wait below goes
        // on until the list is empty. Without it the next check could find the dialog of the
        // previous one.
        for (ui::ModalFrame* frame : ui::ModalFrame::openOn(app.get()))
            frame->finish();
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(app.get()).empty(); }));
    }
};

// Every main screen, and the pages the owner opens from them: each shown
// control has a name, and no two carry the same one, but for two doors to
// one place (the rail's logo and the first section; the rooms' QR cards in
// the bar and at the head of the list).
TEST_F(ScreenNamesTest, EveryControlOfEveryScreenIsNamedAndSaysWhichOne)
{
    start(true);
    // One place to examine. The name goes into the trace of a failure, since the checks themselves
    // are the same for all entries.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
        // The names that may stand twice on this screen. It is a function because it is asked
        // after the screen has been opened; by default no repeat is allowed.
        std::function<QStringList()> sameDoors = [] { return QStringList(); };
    };
    // The lambdas run in the loop below and not while the table is built, so a page is opened only
    // after the one before it has been put away.
    const std::vector<Screen> screens = {
        {"navigation rail", [&] { return static_cast<QWidget*>(shell->rail()); },
         [&] { return QStringList{shell->items().first().label}; }},
        {"statistics", [&] { return section("stats"); }},
        {"chats", [&] { return section("chats"); }},
        {"requests", [&] { return section("requests"); }},
        {"orders", [&] { return section("orders"); }},
        {"menu", [&] { return section("menu"); }},
        {"rooms", [&] { return section("rooms"); }},
        {"settings", [&] { return section("settings"); }},
        {"an order (a dialog in a wide window)", [&] { openFirst("orders", "OrderTile"); return static_cast<QWidget*>(openFrame()); }},
        {"a room", [&] { openFirst("rooms", "RoomCard"); return static_cast<QWidget*>(nav()->top()); }},
        {"hotel settings", [&] { return static_cast<QWidget*>(link<HotelSettingsScreen>("web_settings")); }},
        {"guest page buttons", [&] { return static_cast<QWidget*>(link<ButtonsScreen>("web_buttons")); }},
        {"rooms administration", [&] { return static_cast<QWidget*>(link<RoomsManageScreen>("web_rooms")); },
         [&] { return QStringList{englishText(QStringLiteral("qr_cards"))}; }},
        {"services", [&] { return static_cast<QWidget*>(link<ServicesScreen>("web_services")); }},
        {"staff", [&] { return static_cast<QWidget*>(link<QWidget>("web_staff")); }},
        {"hotels", [&] { return static_cast<QWidget*>(link<QWidget>("web_objects")); }},
        {"support", [&] { return static_cast<QWidget*>(link<SupportScreen>("web_support")); }},
        {"plan", [&] { return static_cast<QWidget*>(link<QWidget>("plan")); }},
        {"reviews", [&] { return static_cast<QWidget*>(link<QWidget>("reviews")); }},
        {"a service's editor",
         [&] {
             // The services page stays under the editor, and its state is what the editor's
             // arguments are read from. link() has settled by then, so the list is expected to be
             // loaded and to have a first entry.
             auto* services = link<ServicesScreen>("web_services");
             const ServicesScreenState& s = *services->state();
             return static_cast<QWidget*>(open(new ServiceEditPage(*state, s.services()[0], s.rooms(), s.currency(), nav())));
         }},
        {"a service's translations",
         [&] {
             return static_cast<QWidget*>(
                 open(new TranslationsPage(*state, QStringLiteral("service"), 1, QStringLiteral("Airport transfer"), true, nav())));
         }},
        {"a room's editor",
         [&] {
             // Index 4 is the fifth room of the sample, which has at least two networks, as the
             // test of the rows asserts. With fewer, two password fields of the same name could
             // not show up here.
             auto* rooms = link<RoomsManageScreen>("web_rooms");
             return static_cast<QWidget*>(open(new RoomEditPage(*state, rooms->state()->rooms()[4], nav())));
         }},
        {"QR cards", [&] { return static_cast<QWidget*>(open(new QrCardsPage(*state, nav()))); }},
        {"a support ticket", [&] { return static_cast<QWidget*>(open(new TicketPage(*state, 301, nav()))); }},
        {"menu editor", [&] { return static_cast<QWidget*>(open(new MenuEditorScreen(*state, false, nav()))); }},
        {"a dish's editor",
         [&] {
             // The editor is opened first because its state holds the data the dish's page is made
             // from. The data is dereferenced without a check, so it must have arrived by the time
             // open() returns.
             auto* editor = open(new MenuEditorScreen(*state, false, nav()));
             const models::MenuEditorData& data = *editor->state()->data();
             return static_cast<QWidget*>(open(new MenuItemEditPage(*state, data.items[0], false, data, nav())));
         }},
        {"a button's editor",
         [&] {
             auto* buttons = link<ButtonsScreen>("web_buttons");
             return static_cast<QWidget*>(open(new ButtonEditPage(*state, *buttons->state()->button(1), 0, 2, false, nav())));
         }},
    };
    // A fatal assertion here leaves the whole test, so the screens after it go unchecked. The two
    // name checks are not fatal and let the loop go on.
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        QWidget* shown = screen.open();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        // Comparing with an empty list, and not asking whether the list is empty, makes a failure
        // print the names of the offending controls.
        EXPECT_EQ(test::unnamedControls(shown), QStringList());
        EXPECT_EQ(test::repeatedNames(shown, screen.sameDoors()), QStringList());
        back();
    }
}

// A control each of several rows has is named by what it does and which row
// it does it to, and does it there.
TEST_F(ScreenNamesTest, AControlEveryRowHasNamesItsRow)
{
    start(true);
    struct Place {
        const char* name;
        // A fatal assertion inside a check returns from that lambda alone. The loop then still
        // calls back() and goes on to the next place, so one broken screen doesn't hide the
        // others.
        std::function<void()> check;
    };
    const std::vector<Place> places = {
        {"devices: End sessions",
         [&] {
             SettingsScreen* s = settings();
             // The list of devices comes from the server after the screen is up. More than two
             // rows are waited for because the row at index 2 is pressed further down.
             ASSERT_TRUE(test::waitUntil([&] { return s->deviceRows().size() > 2; }));
             for (int i = 0; i < s->deviceRows().size(); ++i) {
                 QAbstractButton* end = s->endButton(i);
                 if (!end)
                     continue; // this device
                 // The expected name is built from the title the row itself shows, so the check
                 // holds whatever devices the sample has.
                 const QString device = s->deviceRows()[i]->findChild<TextView*>(QStringLiteral("deviceTitle"))->text();
                 EXPECT_EQ(roleOf(end), QAccessible::Button);
                 EXPECT_EQ(nameOf(end), QStringLiteral("End sessions, ") + device);
                 // The tooltip stays without the device: whoever sees it also sees the row it
                 // belongs to. Only the spoken name has to carry both.
                 EXPECT_EQ(end->toolTip(), QStringLiteral("End sessions"));
             }
             // Its Press asks about the device it names.
             const QString second = s->deviceRows()[2]->findChild<TextView*>(QStringLiteral("deviceTitle"))->text();
             ASSERT_TRUE(test::takeAccessibleAction(s->endButton(2), QAccessibleActionInterface::pressAction()));
             ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
             // A button could bear the right name and still be wired to another row. The dialog
             // has to mention the title read from the same row, which ties the name to the effect.
             EXPECT_TRUE(visibleTexts(openFrame()).contains(second)) << visibleTexts(openFrame()).join(u'|').toStdString();
             closeFrames();
         }},
        {"requests: a card's More and status buttons",
         [&] {
             QWidget* screen = section("requests");
             const QList<RequestCard*> cards = screen->findChildren<RequestCard*>();
             // Counts the cards that were really checked. Without it a screen with no cards, or
             // with all of them hidden, would pass with an empty loop.
             int seen = 0;
             for (RequestCard* card : cards) {
                 if (!card->isVisible() || !card->menuButton())
                     continue;
                 ++seen;
                 // The context is taken from the card, so the room and the date are formatted here
                 // under the same settings as the card's own texts. The three parts, title, room
                 // and date, are joined by a comma and a space, because cards may share a title or
                 // even a room.
                 const format::Context ctx = format::contextOf(card);
                 const QString which = card->titleText() + QStringLiteral(", ") +
                                       format::roomOf(ctx, card->request().title) + QStringLiteral(", ") +
                                       format::fullDate(ctx, card->request().at);
                 // This button is announced as one that opens a menu, while the More of a guest
                 // page row further down is announced as a plain button. The two roles are checked
                 // apart on purpose of their different classes and should not be merged into one
                 // helper.
                 EXPECT_EQ(roleOf(card->menuButton()), QAccessible::ButtonMenu);
                 EXPECT_EQ(nameOf(card->menuButton()), QStringLiteral("More, ") + which);
                 // A card needn't have all three buttons; button() is expected to give null for
                 // one it lacks, and that key is skipped. The spoken name begins with the text on
                 // the button.
                 for (const char* key : {"accept", "done", "reopen"}) {
                     if (QPushButton* b = card->button(QString::fromLatin1(key))) {
                         EXPECT_EQ(nameOf(b), b->text() + QStringLiteral(", ") + which);
                     }
                 }
             }
             // Two cards are the least with which a name can be seen to tell one from the other.
             EXPECT_GE(seen, 2);
         }},
        {"guest page buttons: a row's More",
         [&] {
             auto* screen = link<ButtonsScreen>("web_buttons");
             const QList<IconButton*> mores = screen->findChildren<IconButton*>(QStringLiteral("buttonRowMore"));
             // Fatal, because the second row's button is pressed below by its index.
             ASSERT_GE(mores.size(), 2);
             for (int i = 0; i < mores.size(); ++i) {
                 EXPECT_EQ(roleOf(mores[i]), QAccessible::Button);
                 // Rows are counted from one in the name: the button at index 0 must be "More, Row
                 // 1" and the one at index 1 "More, Row 2". This relies on the buttons being found
                 // in the order of their rows.
                 EXPECT_EQ(nameOf(mores[i]), QStringLiteral("More, Row %1").arg(i + 1));
             }
             // Its Press opens the actions of the row it names.
             ASSERT_TRUE(test::takeAccessibleAction(mores[1], QAccessibleActionInterface::pressAction()));
             ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
             // The button at index 1 was pressed, so the dialog must speak of "Row 2". A name
             // counted from zero or a press sent to a neighbour would fail here.
             EXPECT_TRUE(visibleTexts(openFrame()).contains(QStringLiteral("Row 2")))
                 << visibleTexts(openFrame()).join(u'|').toStdString();
             closeFrames();
         }},
        {"menu: a dish's and a category's switch",
         [&] {
             QWidget* screen = section("menu");
             int dishes = 0;
             for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("menuItemCard"))) {
                 if (!card->isVisible())
                     continue;
                 ++dishes;
                 auto* toggle = card->findChild<QAbstractButton*>(QStringLiteral("menuItemSwitch"));
                 // The name tells the state as well as the dish, so the expected beginning follows
                 // the switch. A name that was set once and not renewed would disagree with
                 // isChecked() for one of the two states.
                 const QString what = toggle->isChecked() ? QStringLiteral("Available to guests, ")
                                                          : QStringLiteral("Not available to guests, ");
                 EXPECT_EQ(roleOf(toggle), QAccessible::CheckBox);
                 // Fatal, since the rest of the name is cut off below by the length of this
                 // beginning and would be meaningless if the beginning were another.
                 ASSERT_TRUE(nameOf(toggle).startsWith(what)) << nameOf(toggle).toStdString();
                 // The dish is the card's first line.
                 QStringList lines;
                 for (TextView* line : card->findChildren<TextView*>())
                     lines << line->text();
                 // What remains after the beginning is the dish alone. It must equal a whole line
                 // of the card, not merely be part of one.
                 EXPECT_TRUE(lines.contains(nameOf(toggle).mid(what.size()))) << nameOf(toggle).toStdString();
             }
             EXPECT_GE(dishes, 2);
             int categories = 0;
             for (QAbstractButton* toggle : screen->findChildren<QAbstractButton*>(QStringLiteral("menuCategorySwitch")))
                 if (toggle->isVisible()) {
                     ++categories;
                     // For categories either wording is accepted. The switch's state is not
                     // compared with it, and neither is the category that follows.
                     EXPECT_TRUE(nameOf(toggle).startsWith(QStringLiteral("Category shown to guests, ")) ||
                                 nameOf(toggle).startsWith(QStringLiteral("Category hidden from guests, ")))
                         << nameOf(toggle).toStdString();
                 }
             EXPECT_GE(categories, 2);
         }},
        {"services: a service's switch",
         [&] {
             auto* screen = link<ServicesScreen>("web_services");
             int rows = 0;
             for (QAbstractButton* row : screen->findChildren<QAbstractButton*>(QStringLiteral("serviceRow"))) {
                 if (!row->isVisible())
                     continue;
                 ++rows;
                 // The switch lies inside a row that is a button too. The row is named by the
                 // service alone and the switch by its state and the service, so the two are never
                 // announced alike.
                 auto* toggle = row->findChild<QAbstractButton*>(QStringLiteral("serviceSwitch"));
                 const QString service = row->findChild<TextView*>(QStringLiteral("serviceName"))->text();
                 EXPECT_EQ(nameOf(row), service);
                 // For a service called X the switch reads "Available to guests, X" while it is on
                 // and "Not available to guests, X" while it is off.
                 EXPECT_EQ(nameOf(toggle),
                           (toggle->isChecked() ? QStringLiteral("Available to guests, ") : QStringLiteral("Not available to guests, ")) + service);
             }
             EXPECT_GE(rows, 2);
         }},
        {"translations: a language's description",
         [&] {
             auto* page = open(new TranslationsPage(*state, QStringLiteral("service"), 1, QStringLiteral("Airport transfer"), true, nav()));
             auto* french = page->findChild<GrowingTextEdit*>(QStringLiteral("description_fr"));
             auto* german = page->findChild<GrowingTextEdit*>(QStringLiteral("description_de"));
             // Both are checked before either is used, since a language without a field would give
             // a null pointer.
             ASSERT_TRUE(french && german);
             // Kept from before the writing, to show afterwards that the text went into the French
             // field and left its neighbour alone.
             const QString germanText = german->text();
             EXPECT_EQ(roleOf(french), QAccessible::EditableText);
             // The language's name is taken from L10n and not spelled out, so the check follows
             // the names the program itself uses.
             EXPECT_EQ(nameOf(french), QStringLiteral("Description, ") + L10n::nameOf(QStringLiteral("fr")));
             EXPECT_EQ(nameOf(german), QStringLiteral("Description, ") + L10n::nameOf(QStringLiteral("de")));
             // What a screen reader writes into the one it names goes there.
             ASSERT_TRUE(test::setTextAccessibly(french, QStringLiteral("Navette")));
             EXPECT_EQ(french->text(), QStringLiteral("Navette"));
             EXPECT_EQ(german->text(), germanText);
         }},
        {"a room's networks: password and delete",
         [&] {
             auto* rooms = link<RoomsManageScreen>("web_rooms");
             auto* page = open(new RoomEditPage(*state, rooms->state()->rooms()[4], nav()));
             // This is a copy of the list, made before anything is renamed or deleted. It keeps
             // its old length when the page loses a row, which the count below depends on.
             const QList<RoomEditPage::WifiRowView> rows = page->wifiRows();
             ASSERT_GE(rows.size(), 2);
             for (const RoomEditPage::WifiRowView& row : rows) {
                 const QString network = row.name->text();
                 // The name belongs to the inner edit, since that is what takes the focus and what
                 // a screen reader meets, and not to the field around it.
                 EXPECT_EQ(nameOf(row.pass->edit()), QStringLiteral("Password, ") + network);
                 EXPECT_EQ(nameOf(row.remove), QStringLiteral("Delete, ") + network);
             }
             // A network renamed by a screen reader names its row anew.
             ASSERT_TRUE(test::setTextAccessibly(rows[1].name->edit(), QStringLiteral("Lobby")));
             // The names must follow the text as it changes. Had they been set when the row was
             // built, they would still carry the old network's name here.
             EXPECT_EQ(nameOf(rows[1].pass->edit()), QStringLiteral("Password, Lobby"));
             EXPECT_EQ(nameOf(rows[1].remove), QStringLiteral("Delete, Lobby"));
             // Its Delete takes away the row it names.
             ASSERT_TRUE(test::takeAccessibleAction(rows[1].remove, QAccessibleActionInterface::pressAction()));
             // Runs what the press has put off to the event queue, so that the rows are counted
             // after the removal.
             test::drainPosted();
             // Exactly one row fewer. From here on only the length of the old list is read: its
             // pointers for the deleted row may no longer be valid.
             ASSERT_EQ(page->wifiRows().size(), rows.size() - 1);
             for (const RoomEditPage::WifiRowView& row : page->wifiRows())
                 EXPECT_NE(row.name->text(), QStringLiteral("Lobby"));
         }},
        {"a dish's options: a group's and a choice's controls",
         [&] {
             auto* editor = open(new MenuEditorScreen(*state, false, nav()));
             const models::MenuEditorData& data = *editor->state()->data();
             auto* page = open(new MenuItemEditPage(*state, data.items[0], false, data, nav()));
             // The first group of the values is paired with the first box found under the name
             // "optionGroup" below. The check holds only while the page lays its groups out in the
             // order of the values.
             const models::OptionGroup& group = page->state()->values().options.at(0);
             QWidget* box = page->findChild<QWidget*>(QStringLiteral("optionGroup"));
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(nameOf(box->findChild<QAbstractButton*>(QStringLiteral("optionGroupDelete"))),
                       QStringLiteral("Delete, ") + group.name);
             EXPECT_EQ(nameOf(box->findChild<QAbstractButton*>(QStringLiteral("optionSingle"))),
                       QStringLiteral("One choice, ") + group.name);
             const QList<QLineEdit*> surcharges = box->findChildren<QLineEdit*>(QStringLiteral("optionSurcharge"));
             const QList<QAbstractButton*> deletes = box->findChildren<QAbstractButton*>(QStringLiteral("optionChoiceDelete"));
             // The counts are compared first and fatally, because the loop reads both lists by the
             // index of the choice. A missing control would otherwise be read past the end.
             ASSERT_EQ(surcharges.size(), group.items.size());
             ASSERT_EQ(deletes.size(), group.items.size());
             for (int i = 0; i < group.items.size(); ++i) {
                 // A surcharge field is named by its own choice and not by the group, as one group
                 // holds several of them.
                 EXPECT_EQ(nameOf(surcharges[i]), QStringLiteral("Surcharge, ") + group.items[i].name);
                 EXPECT_EQ(nameOf(deletes[i]), QStringLiteral("Delete, ") + group.items[i].name);
             }
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.check();
        back();
    }
}

// A drop-down is named by its label, its choice its value, and its action
// opens its list; Qt named it by its choice.
TEST_F(ScreenNamesTest, ADropDownIsNamedByItsLabelWithItsChoiceAsItsValue)
{
    start(true);
    struct Place {
        const char* name;
        // Gives the drop-down itself, or null when the page has none, which the loop reports under
        // the place's name.
        std::function<QComboBox*()> open;
        QString label;
    };
    const std::vector<Place> places = {
        {"settings: the language", [&] { return settings()->languageBox(); }, QStringLiteral("Language")},
        {"QR cards: the cards' language",
         [&] {
             auto* page = open(new QrCardsPage(*state, nav()));
             // The field appears only some time after the page has opened. EXPECT is used because
             // a fatal assertion can't stand in a lambda that returns a value; the null returned
             // below ends the test instead.
             EXPECT_TRUE(test::waitUntil([&] { return page->languageField() != nullptr; }));
             return page->languageField() ? page->languageField()->combo() : nullptr;
         },
         QStringLiteral("Card language")},
        {"hotel settings: the hotel's language",
         [&] {
             auto* page = link<HotelSettingsScreen>("web_settings");
             // The field is looked up by its label, as the page holds several of this class. The
             // first one that matches is taken.
             for (ChoiceField* field : page->findChildren<ChoiceField*>())
                 if (field->label() == QStringLiteral("Hotel language"))
                     return field->combo();
             // The cast is needed: all returns of a lambda without a stated type must agree, and a
             // bare nullptr would not match the combo's pointer.
             return static_cast<QComboBox*>(nullptr);
         },
         QStringLiteral("Hotel language")},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        QComboBox* combo = place.open();
        ASSERT_NE(combo, nullptr);
        // With no choice made, an empty value would equal an empty text and the comparison below
        // would prove nothing.
        ASSERT_FALSE(combo->currentText().isEmpty());
        QAccessibleInterface* face = faceOf(combo);
        EXPECT_EQ(face->role(), QAccessible::ComboBox);
        EXPECT_EQ(face->text(QAccessible::Name), place.label);
        EXPECT_EQ(face->text(QAccessible::Value), combo->currentText());
        // A closed list must say that it can be opened and that it isn't open yet. The same state
        // is read again after the press to see it change.
        EXPECT_TRUE(face->state().expandable);
        EXPECT_FALSE(face->state().expanded);
        ASSERT_TRUE(face->actionInterface());
        // The lists are compared in order: showing the menu comes first, then the press, then the
        // focus.
        EXPECT_EQ(face->actionInterface()->actionNames(),
                  QStringList({QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction(),
                               QAccessibleActionInterface::setFocusAction()}));
        // Its list is inside it, as Qt has it; its Press opens it.
        ASSERT_EQ(face->childCount(), 1);
        EXPECT_EQ(face->child(0)->object(), combo->view());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(combo->view()->isVisible());
        EXPECT_TRUE(face->state().expanded);
        // The list is put away by hand, since back() closes dialogs and pages but knows nothing of
        // this popup.
        combo->hidePopup();
        back();
    }
}

// The buttons inside a field: the search fields' clear button is a button
// named "Clear" whose Press clears, the eye of the password a button named
// as it shows; the magnifier, envelope and lock only decorate their fields,
// pictures and not nameless buttons.
TEST_F(ScreenNamesTest, WhatSitsInsideAFieldIsToldForWhatItIs)
{
    struct Place {
        const char* name;
        std::function<QLineEdit*()> open;
        // Whether the field has a clear button. The chats' search has none, so only its magnifier
        // is expected inside.
        bool clears;
    };
    start(true);
    const std::vector<Place> searches = {
        {"rooms", [&] { return section("rooms")->findChild<QLineEdit*>(QStringLiteral("roomsSearchField")); }, true},
        {"menu", [&] { return section("menu")->findChild<QLineEdit*>(QStringLiteral("menuSearch")); }, true},
        {"chats", [&] { return section("chats")->findChild<QLineEdit*>(QStringLiteral("chatSearch")); }, false},
        {"rooms administration",
         [&] { return link<RoomsManageScreen>("web_rooms")->findChild<QLineEdit*>(QStringLiteral("roomSearchField")); }, true},
        {"menu editor",
         [&] { return open(new MenuEditorScreen(*state, false, nav()))->findChild<QLineEdit*>(QStringLiteral("menuEditorSearch")); },
         true},
    };
    for (const Place& place : searches) {
        SCOPED_TRACE(place.name);
        QLineEdit* field = place.open();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // The character is typed as keys and not set as text, so that the clear button meets a
        // field filled as a user fills it and has something to remove.
        QTest::keyClicks(field, QStringLiteral("2"));
        test::drainPosted();
        const QList<QToolButton*> inside = fieldButtons(field);
        // Two buttons where the field can be cleared, the magnifier and the clear button, and one
        // for the chats. An extra nameless button would be caught here too.
        ASSERT_EQ(inside.size(), place.clears ? 2 : 1);
        for (QToolButton* b : inside) {
            // Qt gives the action behind its clear button this internal object name. Telling the
            // button by it, and not by its place in the list, keeps the check free of the order in
            // which Qt and the screen added theirs.
            if (b->defaultAction() && b->defaultAction()->objectName() == QStringLiteral("_q_qlineeditclearaction")) {
                EXPECT_EQ(roleOf(b), QAccessible::Button);
                EXPECT_EQ(nameOf(b), QStringLiteral("Clear"));
                ASSERT_TRUE(test::takeAccessibleAction(b, QAccessibleActionInterface::pressAction()));
                EXPECT_EQ(field->text(), QString());
            } else {
                EXPECT_EQ(roleOf(b), QAccessible::Graphic);
                // A picture must offer nothing to do. An action left on it would invite a press
                // that has no meaning.
                EXPECT_EQ(test::accessibleActions(b), QStringList());
            }
        }
        EXPECT_EQ(test::unnamedControls(field), QStringList());
        // The chats' field isn't emptied by a button above, so its search text is removed here,
        // before the next place is opened.
        field->clear();
        back();
    }
}

TEST_F(ScreenNamesTest, TheSignInFieldsGlyphsArePicturesAndTheEyeIsAButton)
{
    // Not signed in, so the page of the app is the sign-in screen; the cast below fails if it is
    // any other.
    start(false);
    auto* login = qobject_cast<LoginScreen*>(app->page());
    ASSERT_NE(login, nullptr);
    const QList<QToolButton*> email = fieldButtons(login->emailField()->edit());
    const QList<QToolButton*> password = fieldButtons(login->passwordField()->edit());
    // Both sizes are fatal, as the buttons are taken by index right after them.
    ASSERT_EQ(email.size(), 1);
    ASSERT_EQ(password.size(), 2);
    for (QToolButton* glyph : {email[0], password[0]}) {
        EXPECT_EQ(roleOf(glyph), QAccessible::Graphic);
        EXPECT_EQ(test::accessibleActions(glyph), QStringList());
    }
    QToolButton* eye = password[1];
    EXPECT_EQ(roleOf(eye), QAccessible::Button);
    EXPECT_EQ(nameOf(eye), englishText(QStringLiteral("show_password")));
    // One press has to change two things together: the password is shown as plain text, and the
    // name turns from showing to hiding. An eye whose name stayed the same would offer to show
    // what is already shown.
    ASSERT_TRUE(test::takeAccessibleAction(eye, QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(login->passwordField()->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(nameOf(eye), englishText(QStringLiteral("hide_password")));
    EXPECT_EQ(test::unnamedControls(app.get()), QStringList());
}

// The fields and buttons that had no name at all.
TEST_F(ScreenNamesTest, AFieldOrButtonWithoutALabelIsNamedByItsHintOrTooltip)
{
    start(true);
    {
        SCOPED_TRACE("a ticket's reply");
        auto* ticket = open(new TicketPage(*state, 301, nav()));
        GrowingTextEdit* reply = ticket->replyField();
        EXPECT_EQ(roleOf(reply), QAccessible::EditableText);
        // With no label beside the field, its hint is what names it.
        EXPECT_EQ(nameOf(reply), englishText(QStringLiteral("sup_reply_hint")));
        ASSERT_TRUE(test::setTextAccessibly(reply, QStringLiteral("Thank you")));
        ASSERT_TRUE(test::takeAccessibleAction(ticket->sendButton(), QAccessibleActionInterface::pressAction()));
        // The request goes out after the press returns, so it is waited for. Both pieces must be
        // in the same body: the operation alone would not prove that the text written through
        // accessibility was the one sent.
        ASSERT_TRUE(test::waitUntil([&] {
            for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet")))
                if (r.body.contains("reply-support-ticket") && r.body.contains("Thank you"))
                    return true;
            return false;
        }));
        back();
    }
    {
        SCOPED_TRACE("requests: Mark all as seen");
        QWidget* screen = section("requests");
        auto* all = screen->findChild<QToolButton*>(QStringLiteral("markAllSeen"));
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(roleOf(all), QAccessible::Button);
        // The button is looked up by its object name, so that a wrong or missing spoken name fails
        // here and not in the search.
        EXPECT_EQ(nameOf(all), englishText(QStringLiteral("mark_all_seen")));
        ASSERT_TRUE(test::takeAccessibleAction(all, QAccessibleActionInterface::pressAction()));
        // The name is right only if the press does what it says, so one request to mark all as
        // seen must reach the server.
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 1));
    }
}

// A photo of a record is a picture named by its place among them, not by
// the server's path to it.
TEST_F(ScreenNamesTest, APhotoIsNamedByItsPlaceAmongThePhotos)
{
    start(true);
    auto* services = link<ServicesScreen>("web_services");
    const ServicesScreenState& s = *services->state();
    // The names expected at the end count to two, so a change of the sample data is reported here
    // first.
    ASSERT_EQ(s.services()[0].images.size(), 2);
    auto* page = open(new ServiceEditPage(*state, s.services()[0], s.rooms(), s.currency(), nav()));
    QStringList names;
    QAccessibleInterface* field = faceOf(page->photosField());
    // A std::function and not a plain lambda, because it has to call itself. It goes depth first
    // in the order of the children, which gives the pictures' names in the order a reader meets
    // them, however deep they lie.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* child = face->child(i);
            if (child->role() == QAccessible::Graphic)
                names << child->text(QAccessible::Name);
            walk(child);
        }
    };
    walk(field);
    // Comparing the whole list checks the order as well, and shows that no further picture stands
    // in the field.
    EXPECT_EQ(names, QStringList({QStringLiteral("Photo 1 of 2"), QStringLiteral("Photo 2 of 2")}));
    // The names alone are not enough: a path could still be read out from a description or another
    // child, so everything told of the field is searched.
    for (const QString& path : s.services()[0].images)
        EXPECT_FALSE(test::readOut(page->photosField()).contains(path)) << path.toStdString();
}

} // namespace
} // namespace shelltest
