// The account's hotels and the group payment against the sample hotel on the
// virtual clock: the page from its answers, switching, adding, and paying
// several hotels through the checkout.
#include "plan_fixture.h"

#include "ui/widgets/pill.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>

namespace plantest {
namespace {

// Adds to PlanTest what these tests share: readers for texts and summary labels, and a sticky
// answer for the hotels request, which later loads get as well until another replaces it. A test
// that scripts nothing sees the sample hotel's own data.
class ObjectsScreenTest : public PlanTest {
protected:
    QString t(const char* key, const L10n::Params& params = {}) const
    {
        return L10n(QStringLiteral("en")).t(QString::fromLatin1(key), params);
    }
    // The columns are 0 hotels held and allowed, 1 rooms, 2 requests, 3 the monthly sum. A missing
    // label gives a text the tests never expect, so the comparison fails instead of the test
    // crashing.
    QString summary(ObjectsScreen* page, int column) const
    {
        auto* l = find<QLabel>(page, QStringLiteral("summaryValue_%1").arg(column));
        return l ? l->text() : QStringLiteral("<none>");
    }
    void objectsAnswer(const Json& answer) { server.scriptSticky(QStringLiteral("objects"), Answer::json(answer)); }
};

// Lays more over the three basic fields, so a key present in both takes the value from more.
// hotelEntry(2, 10, {{"expired", true}}) is hotel 2, named "Hotel 2", at 10 a month and expired.
Json hotelEntry(int id, double monthly, Json more = Json::object())
{
    Json h{{"id", id}, {"name", "Hotel " + std::to_string(id)}, {"monthly", monthly}};
    for (auto it = more.begin(); it != more.end(); ++it)
        h[it.key()] = it.value();
    return h;
}

TEST_F(ObjectsScreenTest, TheSampleAccountsHotels)
{
    ObjectsScreen* page = openObjects();
    ASSERT_EQ(page->state()->objects().size(), 2);
    EXPECT_EQ(summary(page, 0), QStringLiteral("2 / 5"));
    EXPECT_EQ(summary(page, 1), QStringLiteral("12"));
    // Hotel 14 costs 19 a month, as its plan line below says, which leaves 49 for hotel 12.
    EXPECT_EQ(summary(page, 3), QStringLiteral("68 $"));
    EXPECT_NE(find(page, QStringLiteral("groupPayRow")), nullptr);
    EXPECT_EQ(find(page, QStringLiteral("gateNote")), nullptr);
    EXPECT_EQ(find(page, QStringLiteral("expiredWarning")), nullptr);
    EXPECT_TRUE(find(page, QStringLiteral("objectAddButton"))->isVisible());

    QWidget* current = find(page, QStringLiteral("object_12"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(find<Pill>(current, QStringLiteral("currentPill"))->text(), t("object_current"));
    EXPECT_NE(find(current, QStringLiteral("mainPill")), nullptr);
    // The session is already in this hotel, so there is nothing to open; hotel 14 below does have
    // the button.
    EXPECT_EQ(find(current, QStringLiteral("openObject")), nullptr);
    EXPECT_TRUE(find<QLabel>(current, QStringLiteral("stats"))->text().endsWith(QString::fromUtf8(" \u00B7 \u2605 4.7")));
    QWidget* other = find(page, QStringLiteral("object_14"));
    EXPECT_FALSE(find<QLabel>(other, QStringLiteral("stats"))->text().contains(QString::fromUtf8("\u2605")));
    EXPECT_TRUE(find<TextView>(other, QStringLiteral("plan"))->text().startsWith(QString::fromUtf8("Start \u00B7 19 $ / ")));
    EXPECT_NE(find(other, QStringLiteral("openObject")), nullptr);
}

// Each case scripts one answer and opens a new page on it, so a case sees nothing of the one
// before. Fields that a case leaves out show the defaults.
TEST_F(ObjectsScreenTest, ThePageFromItsAnswer)
{
    const struct {
        const char* name;
        Json answer;
        std::function<void(ObjectsScreen*)> check;
    } cases[] = {
        {"defaults",
         {{"objects", {hotelEntry(1, 0), hotelEntry(2, 0), hotelEntry(3, 0)}}},
         [&](ObjectsScreen* p) {
             // No max was sent, so the limit falls back to 25.
             EXPECT_EQ(summary(p, 0), QStringLiteral("3 / 25"));
             EXPECT_EQ(summary(p, 3), QStringLiteral("0 $"));
             // The row needs more than one hotel or a price: three hotels at 0 have it, a single
             // one at 0 lacks it, and a single one at 9.5 has it again.
             EXPECT_NE(find(p, QStringLiteral("groupPayRow")), nullptr);
             // can_add was not sent and counts as false.
             EXPECT_FALSE(find(p, QStringLiteral("objectAddButton"))->isVisible());
         }},
        {"counts near the top of the range",
         {{"objects",
           {hotelEntry(1, 0, {{"rooms", std::numeric_limits<qint64>::max()}, {"requests", qint64(1) << 62}}),
            hotelEntry(2, 0, {{"rooms", 5}, {"requests", qint64(1) << 62}})}}},
         [&](ObjectsScreen* p) {
             // Both sums would pass the largest signed 64-bit value: the rooms by 5, the requests,
             // twice 2^62, by 1. They stop at that value instead of wrapping to a negative number.
             EXPECT_EQ(summary(p, 1), QStringLiteral("9223372036854775807"));
             EXPECT_EQ(summary(p, 2), QStringLiteral("9223372036854775807"));
         }},
        {"one hotel priced 0", {{"objects", {hotelEntry(1, 0)}}},
         [&](ObjectsScreen* p) { EXPECT_EQ(find(p, QStringLiteral("groupPayRow")), nullptr); }},
        {"one hotel with a price", {{"objects", {hotelEntry(1, 9.5)}}, {"currency", "EUR"}},
         [&](ObjectsScreen* p) {
             EXPECT_NE(find(p, QStringLiteral("groupPayRow")), nullptr);
             // A broken amount gets two decimals, while a whole one such as 0 $ above has none.
             EXPECT_EQ(summary(p, 3), QStringLiteral("9.50 EUR"));
         }},
        {"closed at the limit", {{"objects", {hotelEntry(1, 0)}}, {"gate", "limit"}, {"max", 4}},
         [&](ObjectsScreen* p) {
             auto* note = find<QLabel>(p, QStringLiteral("gateNote"));
             ASSERT_NE(note, nullptr);
             // The number in the note is the answer's own max.
             EXPECT_EQ(note->text(), t("object_gate_limit", {{QStringLiteral("n"), 4}}));
         }},
        {"an unknown gate", {{"objects", {hotelEntry(1, 0)}}, {"gate", "soon"}},
         [&](ObjectsScreen* p) { EXPECT_EQ(find(p, QStringLiteral("gateNote")), nullptr); }},
        {"open despite a gate", {{"objects", {hotelEntry(1, 0)}}, {"gate", "limit"}, {"can_add", true}},
         [&](ObjectsScreen* p) {
             // can_add outweighs the gate: with it true there is no note and the button shows.
             EXPECT_EQ(find(p, QStringLiteral("gateNote")), nullptr);
             EXPECT_TRUE(find(p, QStringLiteral("objectAddButton"))->isVisible());
         }},
        {"expired and individual hotels",
         {{"objects",
           {hotelEntry(1, 10, {{"expired", true}, {"plan", "Start"}}),
            hotelEntry(2, 10,
                       {{"expired", true}, {"plan", "exclusive"}, {"score", 4.66}, {"rooms", 5}, {"requests", 7},
                        {"done", 4}}),
            hotelEntry(3, 10)}}},
         [&](ObjectsScreen* p) {
             EXPECT_NE(find(p, QStringLiteral("expiredWarning")), nullptr);
             // Hotels 1 and 2 are expired, hotel 3 is not.
             EXPECT_EQ(p->state()->expiredCount(), 2);
             auto* plan = find<TextView>(find(p, QStringLiteral("object_2")), QStringLiteral("plan"));
             EXPECT_TRUE(plan->text().startsWith(t("plan_exclusive")));
             EXPECT_TRUE(plan->text().endsWith(t("plan_state_expired")));
             // The score of 4.66 is rounded to one decimal, 4.7.
             EXPECT_EQ(find<QLabel>(find(p, QStringLiteral("object_2")), QStringLiteral("stats"))->text(),
                       QString::fromUtf8("Rooms: 5 \u00B7 Requests: 7 \u00B7 Done: 4 \u00B7 \u2605 4.7"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        objectsAnswer(c.answer);
        ObjectsScreen* page = openObjects();
        // An ASSERT in a check leaves just that lambda, so the page is still finished and posted
        // work drained before the next case opens its own.
        c.check(page);
        page->finish();
        test::drainPosted();
    }
}

TEST_F(ObjectsScreenTest, EveryFieldIsTakenAfreshFromEachAnswer)
{
    // Each of these settings differs from its default, so a value left over from this answer would
    // show after the second one, which sends hotels alone.
    objectsAnswer({{"objects", {hotelEntry(1, 5)}}, {"max", 9}, {"setup_days", 7}, {"currency", "EUR"}, {"can_add", true}});
    ObjectsScreen* page = openObjects();
    EXPECT_EQ(page->state()->data().max, 9);
    objectsAnswer({{"objects", {hotelEntry(1, 5)}}});
    test::await(page->state()->load());
    EXPECT_EQ(page->state()->data().max, 25);
    EXPECT_EQ(page->state()->data().setupDays, 3);
    EXPECT_EQ(page->state()->data().currency, QStringLiteral("$"));
    EXPECT_FALSE(page->state()->data().canAdd);
    // A failed load keeps the last answer's hotels.
    server.script(QStringLiteral("objects"), Answer::error(500, QStringLiteral("server_error")));
    test::await(page->state()->load());
    EXPECT_TRUE(page->state()->error());
    EXPECT_EQ(page->state()->objects().size(), 1);
}

TEST_F(ObjectsScreenTest, OpeningAnotherHotelSwitchesTheSession)
{
    ObjectsScreen* page = openObjects();
    // The click only starts the switch, so the test waits until the session's company is hotel 14.
    find<QPushButton>(find(page, QStringLiteral("object_14")), QStringLiteral("openObject"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return state->company() && state->company()->id == 14; }));
}

TEST_F(ObjectsScreenTest, AddingAHotel)
{
    ObjectsScreen* page = openObjects();
    // Makes one whole pass through the dialog, until the requests have settled. E-mail and
    // password are typed with blanks around them, so the request shows which of them is trimmed.
    const auto add = [&](const QString& name) {
        find<QAbstractButton>(page, QStringLiteral("objectAddButton"))->click();
        EXPECT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        ui::ModalFrame* f = openFrame();
        auto* nameEdit = f->findChild<QLineEdit*>(QStringLiteral("objectName"));
        EXPECT_EQ(nameEdit->maxLength(), 30);
        nameEdit->setText(name);
        f->findChild<QLineEdit*>(QStringLiteral("objectEmail"))->setText(QStringLiteral(" harbour@ex.example "));
        auto* password = f->findChild<QLineEdit*>(QStringLiteral("objectPassword"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText(QStringLiteral(" pass word1 "));
        // Inheriting is ticked from the start and left so, hence object_inherit true in the
        // request.
        EXPECT_TRUE(f->findChild<QCheckBox*>(QStringLiteral("objectInherit"))->isChecked());
        EXPECT_TRUE(clickInDialog(QStringLiteral("addObjectDialogOk")));
        EXPECT_TRUE(quiet());
    };
    // A name of blanks counts as none: the message comes without a request to the service.
    add(QStringLiteral("   "));
    EXPECT_EQ(snack(), text("object_name_required"));
    EXPECT_TRUE(cabinetOps(QStringLiteral("add-object")).empty());

    const int mes = server.countFor(QStringLiteral("me"));
    add(QStringLiteral("  Bay Hostel  "));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == text("object_added"); }));
    ASSERT_EQ(cabinetOps(QStringLiteral("add-object")).size(), 1u);
    // Name and e-mail arrive trimmed, but the password keeps its blanks, since they may be part of
    // it.
    EXPECT_EQ(server.requestsFor(QStringLiteral("cabinet")).back().body,
              R"({"op":"add-object","object_name":"Bay Hostel","object_email":"harbour@ex.example",)"
              R"("object_password":" pass word1 ","object_inherit":true})");
    // The account is fetched again because its own list of hotels has grown; the page's list goes
    // from 2 to 3.
    EXPECT_GT(server.countFor(QStringLiteral("me")), mes);
    EXPECT_EQ(page->state()->objects().size(), 3);
}

// The e-mail's hint says to leave it empty to manage the new hotel from this
// account: the service takes it so, whether the form is filled in by keys
// and the pointer or by a screen reader, and the account lists the hotel.
TEST_F(ObjectsScreenTest, AHotelAddedWithoutAnEmailIsManagedFromThisAccount)
{
    // Both doors go through the same steps and must end alike: one sends mouse and key events, the
    // other uses the accessibility interface.
    const struct {
        const char* name;
        std::function<void(QLineEdit*, const QString&)> type;
        std::function<void(QAbstractButton*)> press;
    } doors[] = {
        {"keys and pointer",
         [](QLineEdit* field, const QString& text) {
             QTest::mouseClick(field, Qt::LeftButton);
             QTest::keyClicks(field, text);
         },
         [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"screen reader", [](QLineEdit* field, const QString& text) { EXPECT_TRUE(test::setTextAccessibly(field, text)); },
         [](QAbstractButton* b) {
             EXPECT_TRUE(test::takeAccessibleAction(b, QAccessibleActionInterface::pressAction()));
         }},
    };
    ObjectsScreen* page = openObjects();
    qsizetype hotels = page->state()->objects().size();
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        // The names come out as "Annex keys" and "Annex scre", so each round can tell its own
        // hotel from the other's.
        const QString name = QStringLiteral("Annex ") + QString::fromLatin1(door.name).left(4);
        door.press(find<QAbstractButton>(page, QStringLiteral("objectAddButton")));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        ui::ModalFrame* f = openFrame();
        auto* email = f->findChild<QLineEdit*>(QStringLiteral("objectEmail"));
        ASSERT_NE(email, nullptr);
        // This is what a screen reader learns of the field: the label as its name, the hint as its
        // description, and that it starts empty.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(email);
        EXPECT_EQ(face->role(), QAccessible::EditableText);
        EXPECT_EQ(face->text(QAccessible::Name), text("object_email"));
        EXPECT_EQ(face->text(QAccessible::Description), text("object_email_hint"));
        EXPECT_EQ(face->textInterface()->characterCount(), 0);
        // The e-mail field is not typed into, so its empty value is what goes to the service.
        door.type(f->findChild<QLineEdit*>(QStringLiteral("objectName")), name);
        door.press(f->findChild<QAbstractButton*>(QStringLiteral("addObjectDialogOk")));

        // Waits for any message and compares afterwards, so a refusal is reported with its text
        // and not as a timeout.
        ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
        ASSERT_EQ(snack(), text("object_added"));
        EXPECT_FALSE(snackIsError());
        const Json sent = cabinetOps(QStringLiteral("add-object")).back();
        EXPECT_EQ(sent.value("object_name", std::string()), name.toStdString());
        // The fallback is a question mark, so a request that lacks the field fails here: it must
        // be present and empty.
        EXPECT_EQ(sent.value("object_email", std::string("?")), "");
        // The new list may arrive after the message, so it is waited for. The count then moves on
        // for the second door.
        ASSERT_TRUE(test::waitUntil([&] { return page->state()->objects().size() == hotels + 1; }));
        ++hotels;
        EXPECT_EQ(page->state()->objects().back().name, name);
        ASSERT_TRUE(quiet());
        // The session's account must list the hotel too, not just the page. The wait for quiet
        // above lets its request finish first.
        const QList<models::ObjectRef>& mine = state->me()->objects;
        EXPECT_TRUE(std::any_of(mine.begin(), mine.end(), [&](const models::ObjectRef& o) { return o.name == name; }));
        // A message left standing would satisfy the next round's wait before that round's hotel
        // was added.
        ui::SnackHost::of(window.get())->dismiss();
    }
}

TEST_F(ObjectsScreenTest, RefusalsAreToldAndChangeNothing)
{
    // A hotel the account no longer holds still stands in the list.
    objectsAnswer({{"objects", {hotelEntry(12, 49, {{"current", true}}), hotelEntry(99, 19)}}, {"can_add", true}});
    ObjectsScreen* page = openObjects();
    // Both counts are taken after the page has opened, so a later rise means a reload.
    const int mes = server.countFor(QStringLiteral("me"));
    const int loads = server.countFor(QStringLiteral("objects"));

    find<QPushButton>(find(page, QStringLiteral("object_99")), QStringLiteral("openObject"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), text("err_generic"));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(server.requestsFor(QStringLiteral("switch")).back().body, R"({"company_id":99})");
    // The refused switch leaves the session and the page where they were.
    EXPECT_EQ(state->company()->id, 12);
    EXPECT_EQ(nav->top(), page);

    // The service refuses the new hotel: its own words, and nothing reloads.
    find<QAbstractButton>(page, QStringLiteral("objectAddButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    ui::ModalFrame* f = openFrame();
    f->findChild<QLineEdit*>(QStringLiteral("objectName"))->setText(QStringLiteral("Bay Hostel"));
    f->findChild<QLineEdit*>(QStringLiteral("objectEmail"))->setText(QStringLiteral("bay.example"));
    f->findChild<QLineEdit*>(QStringLiteral("objectPassword"))->setText(QStringLiteral("pass word1"));
    ASSERT_TRUE(clickInDialog(QStringLiteral("addObjectDialogOk")));
    // Waits for these exact words, because the message of the refused switch may still be up.
    ASSERT_TRUE(test::waitUntil([&] { return snack() == QStringLiteral("Please give a valid e-mail address."); }));
    EXPECT_TRUE(snackIsError());
    // The address has no @ sign, yet the form sends it: judging it is left to the service.
    EXPECT_EQ(cabinetOps(QStringLiteral("add-object")).size(), 1u);
    // Requests still under way must end first, or a late reload would slip past the counts below.
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(server.countFor(QStringLiteral("me")), mes);
    EXPECT_EQ(server.countFor(QStringLiteral("objects")), loads);
    EXPECT_EQ(page->state()->objects().size(), 2);
}

TEST_F(ObjectsScreenTest, ACancelledGroupCheckoutKeepsThePageOpen)
{
    objectsAnswer({{"objects", {hotelEntry(12, 49, {{"current", true}, {"amounts", {{"3", 132}}}}), hotelEntry(14, 19)}}});
    ObjectsScreen* page = openObjects();
    find<QAbstractButton>(page, QStringLiteral("groupPayRow"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<GroupPayPage*>(nav->top()) != nullptr; }));
    // Guarded, so a page that closed would read as null. The wait below ends in that case too, and
    // the assertion after it reports the closing instead of the test using a dangling pointer.
    QPointer<GroupPayPage> group = qobject_cast<GroupPayPage*>(nav->top());
    const int loads = server.countFor(QStringLiteral("objects"));
    group->payButton()->click();
    test::FakeBrowser* browser = checkoutBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(group->state()->busy());
    // navigate gives false for the cancel address, and the payment ends with it.
    EXPECT_FALSE(browser->navigate(QUrl(server.origin() + QStringLiteral("/payment-cancel?session=1"))));
    ASSERT_TRUE(test::waitUntil([&] { return !group || !group->state()->busy(); }));
    EXPECT_EQ(snack(), text("payment_cancelled"));
    EXPECT_FALSE(snackIsError());
    ASSERT_TRUE(quiet());
    ASSERT_TRUE(group) << "the page stays open";
    EXPECT_EQ(nav->top(), group);
    EXPECT_TRUE(group->payButton()->isEnabled());
    // Nothing was paid, so the hotels are not loaded again; the button above is ready for another
    // try.
    EXPECT_EQ(server.countFor(QStringLiteral("objects")), loads);
    EXPECT_EQ(server.requestsFor(QStringLiteral("checkout")).size(), 1u);
}

TEST_F(ObjectsScreenTest, TheGroupPaymentPaysTheSettledPeriodForTheChosenHotelsInTheirOrder)
{
    objectsAnswer({{"objects",
                    {hotelEntry(12, 49, {{"current", true}, {"amounts", {{"6", 250}, {"12", 441}}}}),
                     hotelEntry(14, 19, {{"amounts", {{"6", 97}}}}), hotelEntry(16, 0)}},
                   {"periods", {{{"months", 6}, {"off", 15}}, {{"months", 12}, {"off", 25}}}}});
    ObjectsScreen* page = openObjects();
    find<QAbstractButton>(page, QStringLiteral("groupPayRow"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<GroupPayPage*>(nav->top()) != nullptr; }));
    auto* group = qobject_cast<GroupPayPage*>(nav->top());
    test::drainPosted();
    // The answer offers 6 and 12 months. The default of 3 is not among them, so the page settles
    // on 6.
    EXPECT_EQ(group->state()->period(), 6);
    // For six months hotel 12 costs 250 and hotel 14 costs 97, together 347.
    EXPECT_EQ(group->payButton()->text(), QStringLiteral("Pay 347 $"));
    // A hotel priced 0 has nothing to pay and cannot be ticked.
    EXPECT_FALSE(find<QCheckBox>(find(group, QStringLiteral("pick_16")), QStringLiteral("tick"))->isEnabled());
    auto* six = find(group, QStringLiteral("period_6"));
    // Six times the monthly 49 + 19 is 408, the price before the reduction; 347 is the sum of the
    // six-month amounts.
    EXPECT_EQ(find<QLabel>(six, QStringLiteral("subtitle"))->text(), QString::fromUtf8("408 $ \u2192 347 $"));

    // Without hotel 12 the 97 of hotel 14 remains. Ticking it again puts it behind hotel 14, and
    // the request's cids keep that order: 14, then 12.
    find<QCheckBox>(find(group, QStringLiteral("pick_12")), QStringLiteral("tick"))->click();
    EXPECT_EQ(group->payButton()->text(), QStringLiteral("Pay 97 $"));
    find<QCheckBox>(find(group, QStringLiteral("pick_12")), QStringLiteral("tick"))->click();
    group->payButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !engine.open.empty(); }));
    EXPECT_TRUE(group->state()->busy());
    // The button is off while the checkout is open, so it cannot start a second payment.
    EXPECT_FALSE(group->payButton()->isEnabled());
    const auto sent = server.requestsFor(QStringLiteral("checkout"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"kind":"group","period":6,"cids":[14,12],"createCheckoutSession":1})");

    // Counted before paying: the return to the hotels page must bring one more load.
    const int loads = server.countFor(QStringLiteral("objects"));
    ASSERT_TRUE(payOnCheckout());
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ObjectsScreen*>(nav->top()) == page; }));
    EXPECT_TRUE(test::waitForRequests(server, QStringLiteral("objects"), loads + 1));
}

TEST_F(ObjectsScreenTest, NothingChosenNothingPaid)
{
    // Two hotels are enough for the group row, but at price 0 neither can be chosen.
    objectsAnswer({{"objects", {hotelEntry(1, 0), hotelEntry(2, 0)}}});
    ObjectsScreen* page = openObjects();
    find<QAbstractButton>(page, QStringLiteral("groupPayRow"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<GroupPayPage*>(nav->top()) != nullptr; }));
    auto* group = qobject_cast<GroupPayPage*>(nav->top());
    // The answer names no periods, so the default of 3 months stands.
    EXPECT_EQ(group->state()->period(), 3);
    EXPECT_FALSE(group->payButton()->isEnabled());
    // The button is off, so pay is called directly. The coroutine passed in would report success;
    // the false result and the missing request show that pay stops before the checkout.
    EXPECT_FALSE(test::await(group->state()->pay([](Json) -> QCoro::Task<bool> { co_return true; })));
    EXPECT_EQ(snack(), text("choose_objects"));
    EXPECT_EQ(server.countFor(QStringLiteral("checkout")), 0);
}

// A dialog answers once. While it fades out (about 120 ms) its buttons are
// out of reach: a second Return, a screen reader's Press or a click there
// would run the dialog's collecting again, whose captures belong to the
// coroutine that asked and has ended by then.
TEST_F(ObjectsScreenTest, AClosingDialogTakesNoKeyPressOrClick)
{
    // Turns animations on, since the dialog must stay visible for a while as it closes. The
    // destructor turns them off again even when an ASSERT leaves the test early.
    struct Animated {
        Animated() { theme::setAnimationsEnabled(true); }
        ~Animated() { theme::setAnimationsEnabled(false); }
    } animated;
    ObjectsScreen* page = openObjects();
    find<QAbstractButton>(page, QStringLiteral("objectAddButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    // The dialog and its button are destroyed while the test still runs; these guarded pointers
    // turn null then.
    const QPointer<ui::ModalFrame> frame = openFrame();
    // Without a name the asking ends as soon as the answer reaches it, with
    // the dialog still fading out.
    frame->findChild<QLineEdit*>(QStringLiteral("objectName"))->setText(QStringLiteral("  "));
    const QPointer<QAbstractButton> ok = frame->findChild<QAbstractButton*>(QStringLiteral("addObjectDialogOk"));
    ASSERT_TRUE(ok);
    // Counts the clicks that get through: the first Return makes one, and the tries after it must
    // add none.
    QSignalSpy clicks(ok.data(), &QAbstractButton::clicked);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    ASSERT_EQ(clicks.count(), 1);
    // Finished but still on screen is the state under test; without it the tries below would prove
    // nothing.
    ASSERT_TRUE(frame->isFinished());
    ASSERT_TRUE(frame->isVisible()) << "it fades out";
    // Tries Return, Space, a screen reader's Press, which must be refused, and the mouse.
    const auto tryAgain = [&] {
        QTest::keyClick(ok, Qt::Key_Return);
        QTest::keyClick(ok, Qt::Key_Space);
        EXPECT_FALSE(test::takeAccessibleAction(ok, QAccessibleActionInterface::pressAction()));
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    // At once, before the answer has reached the asking.
    tryAgain();
    // Once the asking has ended, while the dialog still fades out.
    test::drainPosted();
    // On a slow run the fade may be over and the button gone, so the second round is made only
    // while the dialog is up.
    if (ok && frame && frame->isVisible())
        tryAgain();
    EXPECT_EQ(clicks.count(), 1) << "the closing dialog's button took no key, Press or click";
    ASSERT_TRUE(test::waitUntil([&] { return frame.isNull(); }));
    EXPECT_TRUE(quiet());
    // The one answer that got through carried a blank name, so its message shows and no hotel was
    // requested.
    EXPECT_EQ(snack(), text("object_name_required"));
    EXPECT_TRUE(cabinetOps(QStringLiteral("add-object")).empty());
}

} // namespace
} // namespace plantest
