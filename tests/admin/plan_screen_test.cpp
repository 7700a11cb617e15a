// The plan page against the sample hotel on the virtual clock: its blocks
// from the answers, its money texts, and each action with what it sends.
#include "plan_fixture.h"

#include "ui/screens/admin/subscription_parts.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace plantest {
namespace {

// An answer of "plan" with everything a page can show; cases change parts.
Json fullAnswer()
{
    // The base answer describes a healthy paid plan: plan 3 is also in the list, 12 rooms of 40
    // are used and renewal is on. It has no "next", "grace", "ai", "storage", "discount" or
    // "exclusive", so a case that wants one of those blocks has to add its key. The three-month
    // period is consistent in itself: 3 x 49 = 147 in full, less 10 percent is 132.3.
    return Json{
        {"plan",
         {{"id", 3},
          {"name", "Business"},
          {"name_ru", "Бизнес"},
          {"until", "2027-03-01T00:00:00Z"},
          {"expired", false},
          {"trial", false},
          {"price", 49},
          {"rooms", 12},
          {"room_limit", 40},
          {"renewal", {{"on", true}, {"until", "2027-03-01T00:00:00Z"}}}}},
        {"plans",
         {{{"id", 1}, {"name", "Start"}, {"price", 19}, {"rooms", 10}},
          {{"id", 3}, {"name", "Business"}, {"price", 49}, {"rooms", 40}},
          {{"id", 7}, {"name", "Flex"}, {"flex", true}, {"per_room", 2.5}}}},
        {"periods",
         {{{"months", 1}, {"amount", 49}, {"full", 49}},
          {{"months", 3}, {"off", 10}, {"amount", 132.3}, {"full", 147}}}},
        {"objects", 2},
    };
}

QString valueOf(const QWidget* row)
{
    const auto* v = row ? row->findChild<TextView*>(QStringLiteral("value")) : nullptr;
    return v ? v->text() : QStringLiteral("<none>");
}

class PlanScreenTest : public PlanTest {
protected:
    // Expected texts come from a translator made here for English, with the parameters filled in,
    // so a check compares whole sentences and not keys.
    QString t(const char* key, const L10n::Params& params = {}) const
    {
        return L10n(QStringLiteral("en")).t(QString::fromLatin1(key), params);
    }
    // Cards are told apart by the plan's id in their object name. The result is null when the page
    // has no such card, which the individual plan case relies on.
    subscription_ui::PlanCard* optionCard(PlanScreen* page, int id) const
    {
        return page->findChild<subscription_ui::PlanCard*>(QStringLiteral("planOption_%1").arg(id));
    }
};

TEST_F(PlanScreenTest, BlocksFollowTheAnswer)
{
    // Each row edits a fresh copy of the full answer and then looks at the page built from it. An
    // ASSERT inside a check leaves that lambda alone, so the loop still closes the page and goes
    // on with the next row.
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        std::function<void(PlanScreen*)> check;
    } cases[] = {
        {"no periods",
         [](Json& a) { a.erase("periods"); },
         [&](PlanScreen* p) {
             // With nothing to choose from there is no amount to pay: the button stays on the page
             // but is disabled and shows a price of zero.
             auto* pay = find<QPushButton>(p, QStringLiteral("payButton"));
             ASSERT_NE(pay, nullptr);
             EXPECT_FALSE(pay->isEnabled());
             EXPECT_EQ(pay->text(), t("pay_amount", {{QStringLiteral("price"), QStringLiteral("0 $")}}));
             EXPECT_EQ(find(p, QStringLiteral("period_3")), nullptr);
         }},
        {"periods of 1, 6 and 12",
         [](Json& a) {
             // The three periods differ in what they carry: the first has an amount alone, the
             // second also has a discount and a full price. None lasts three months, the period
             // that the checkout test sends without choosing one.
             a["periods"] = {{{"months", 1}, {"amount", 49}},
                             {{"months", 6}, {"off", 15}, {"full", 120}, {"amount", 102}},
                             {{"months", 12}, {"amount", 500}}};
         },
         [&](PlanScreen* p) {
             // The selection falls on one month here, and both the radio button and the pay button
             // have to agree with it.
             EXPECT_EQ(p->state()->months(), 1);
             auto* first = find(p, QStringLiteral("period_1"));
             ASSERT_NE(first, nullptr);
             EXPECT_TRUE(find<QRadioButton>(first, QStringLiteral("radio"))->isChecked());
             // Without a full price there is nothing to compare with, so the line is the bare
             // amount, with no arrow and no saving.
             EXPECT_EQ(find<QLabel>(first, QStringLiteral("subtitle"))->text(), QStringLiteral("49 $"));
             auto* six = find(p, QStringLiteral("period_6"));
             // The discount stands between the Unicode marks U+2066 and U+2069, which isolate it
             // as left-to-right text. Without them the minus and the percent sign could change
             // places in an Arabic or Hebrew line. The minus is U+2212, not a hyphen.
             EXPECT_EQ(find<QRadioButton>(six, QStringLiteral("radio"))->text(),
                       t("months_n", {{QStringLiteral("n"), 6}}) + QString::fromUtf8("  \u2066\u221215%\u2069"));
             // The saving is worked out from the two prices, 120 - 102 = 18, and not from the 15
             // percent.
             EXPECT_EQ(find<QLabel>(six, QStringLiteral("subtitle"))->text(),
                       QString::fromUtf8("120 $ \u2192 102 $ \u00B7 ")
                           + t("you_save", {{QStringLiteral("price"), QStringLiteral("18 $")}}));
             EXPECT_EQ(find<QPushButton>(p, QStringLiteral("payButton"))->text(),
                       t("pay_amount", {{QStringLiteral("price"), QStringLiteral("49 $")}}));
         }},
        {"12 rooms without a limit",
         [](Json& a) { a["plan"].erase("room_limit"); },
         [&](PlanScreen* p) {
             // A missing limit means no limit and is shown as an infinity sign, not as zero.
             EXPECT_EQ(valueOf(find(p, QStringLiteral("roomsRow"))), QString::fromUtf8("12 / \u221E"));
         }},
        {"12 rooms of 20",
         [](Json& a) { a["plan"]["room_limit"] = 20; },
         [&](PlanScreen* p) { EXPECT_EQ(valueOf(find(p, QStringLiteral("roomsRow"))), QStringLiteral("12 / 20")); }},
        {"a next plan that is not listed",
         [](Json& a) { a["plan"]["next"] = 99; },
         [&](PlanScreen* p) {
             // A next plan that the list does not have cannot be named, so the row falls back to
             // its id after a number sign.
             EXPECT_EQ(valueOf(find(p, QStringLiteral("nextRow"))), QStringLiteral("#99"));
             // Once another plan is due next, the current plan's card can be tapped again, and it
             // shows its monthly price in place of the pill that marks the current plan.
             subscription_ui::PlanCard* current = optionCard(p, 3);
             ASSERT_NE(current, nullptr);
             EXPECT_TRUE(current->isTappable());
             auto* trailing = find<QLabel>(current, QStringLiteral("trailing"));
             ASSERT_NE(trailing, nullptr);
             EXPECT_EQ(trailing->text(), t("per_month", {{QStringLiteral("price"), QStringLiteral("49 $")}}));
         }},
        {"a listed next plan",
         [](Json& a) { a["plan"]["next"] = 1; },
         [&](PlanScreen* p) {
             // When the next plan is in the list, the row takes its name from there, and that
             // plan's own card carries the pill.
             EXPECT_EQ(valueOf(find(p, QStringLiteral("nextRow"))), QStringLiteral("Start"));
             auto* pill = find<Pill>(optionCard(p, 1), QStringLiteral("trailing"));
             ASSERT_NE(pill, nullptr);
             EXPECT_EQ(pill->text(), t("plan_next_short"));
         }},
        {"the current plan and a flexible one",
         [](Json&) {},
         [&](PlanScreen* p) {
             // This row leaves the answer as it is and so sets the baseline: which blocks the full
             // answer brings, and which stay away because their keys are absent.
             auto* pill = find<Pill>(optionCard(p, 3), QStringLiteral("trailing"));
             ASSERT_NE(pill, nullptr);
             EXPECT_EQ(pill->text(), t("plan_current"));
             EXPECT_FALSE(optionCard(p, 3)->isTappable());
             EXPECT_TRUE(optionCard(p, 1)->isTappable());
             // The flexible plan has a price per room and no monthly price, so its card has
             // nothing to show at the trailing edge.
             EXPECT_EQ(find(optionCard(p, 7), QStringLiteral("trailing")), nullptr);
             EXPECT_NE(find(p, QStringLiteral("renewSwitch")), nullptr);
             // The group payment row depends on the account having several hotels. The answer says
             // two, and the row "one hotel" further down takes that key away.
             EXPECT_NE(find(p, QStringLiteral("groupPayRow")), nullptr);
             EXPECT_NE(find(p, QStringLiteral("exclusiveRow")), nullptr);
             EXPECT_EQ(find(p, QStringLiteral("aiTitle")), nullptr);
             EXPECT_EQ(find(p, QStringLiteral("storageCard")), nullptr);
             EXPECT_EQ(find(p, QStringLiteral("expiredCard")), nullptr);
             EXPECT_EQ(find<Pill>(p, QStringLiteral("planState"))->text(), t("plan_state_active"));
         }},
        {"no renewal",
         [](Json& a) { a["plan"]["renewal"] = Json::object(); },
         [&](PlanScreen* p) {
             // An empty renewal object is not the same as renewal switched off: there is no switch
             // at all, just a line saying that there is no renewal.
             EXPECT_EQ(find(p, QStringLiteral("renewSwitch")), nullptr);
             EXPECT_EQ(find<QLabel>(p, QStringLiteral("renewSubtitle"))->text(), t("renew_none"));
         }},
        {"an individual plan",
         [](Json& a) { a["plan"]["exclusive"] = true; },
         [&](PlanScreen* p) {
             // An individual plan hides its listed name behind a general title, and the offers go
             // with it: neither the request row nor the card of plan 1 is shown.
             EXPECT_EQ(find<TextView>(p, QStringLiteral("planTitle"))->text(), t("plan_exclusive"));
             EXPECT_EQ(find(p, QStringLiteral("exclusiveRow")), nullptr);
             EXPECT_EQ(optionCard(p, 1), nullptr);
         }},
        {"one hotel",
         [](Json& a) { a.erase("objects"); },
         [&](PlanScreen* p) { EXPECT_EQ(find(p, QStringLiteral("groupPayRow")), nullptr); }},
        {"expired on trial, grace available",
         [](Json& a) {
             // Both flags are set on purpose. The pill below has to say expired, so the end of the
             // plan wins over the trial.
             a["plan"]["expired"] = true;
             a["plan"]["trial"] = true;
             a["plan"]["grace"] = {{"available", true}};
         },
         [&](PlanScreen* p) {
             EXPECT_NE(find(p, QStringLiteral("expiredCard")), nullptr);
             EXPECT_NE(find(p, QStringLiteral("graceButton")), nullptr);
             EXPECT_EQ(find<Pill>(p, QStringLiteral("planState"))->text(), t("plan_state_expired"));
             // An expired plan counts no days, even though the answer still carries an end date.
             EXPECT_EQ(find(p, QStringLiteral("daysRow")), nullptr);
         }},
        {"an assistant with nothing left",
         [](Json& a) { a["ai"] = {{"on", true}, {"balance", 0}, {"packs", {0, 5, "10", -3}}}; },
         [&](PlanScreen* p) {
             // The balance of zero brings both the warning and the empty box.
             EXPECT_NE(find(p, QStringLiteral("aiWarning")), nullptr);
             EXPECT_NE(find(p, QStringLiteral("aiEmptyBox")), nullptr);
             EXPECT_EQ(find<QLabel>(p, QStringLiteral("aiBalance"))->text(), QStringLiteral("$0.00"));
             // Of the packs 0, 5, "10" and -3 two become buttons: a number written as text is
             // accepted, while zero and the negative one are dropped. The buttons are named by
             // amount, so the count of two below also rules out a button for a rejected pack.
             EXPECT_NE(find(p, QStringLiteral("aiTopup_5")), nullptr);
             EXPECT_NE(find(p, QStringLiteral("aiTopup_10")), nullptr);
             EXPECT_EQ(p->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^aiTopup_"))).size(), 2);
         }},
        {"an assistant outside the plan",
         [](Json& a) { a["ai"] = {{"on", false}}; },
         [&](PlanScreen* p) {
             // Switched off is different from empty: the card remains, but without a balance, and
             // it warns of nothing.
             EXPECT_EQ(find(p, QStringLiteral("aiWarning")), nullptr);
             EXPECT_NE(find(p, QStringLiteral("aiCard")), nullptr);
             EXPECT_EQ(find(p, QStringLiteral("aiBalance")), nullptr);
         }},
        {"unlimited storage",
         [](Json& a) { a["storage"] = {{"unlimited", true}, {"packs", {{{"mb", 1000}, {"price", 3}}}}}; },
         [&](PlanScreen* p) { EXPECT_EQ(find(p, QStringLiteral("storageCard")), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is built anew for each row, so a key erased by one row is back for the next.
        Json answer = fullAnswer();
        c.change(answer);
        // The answer has to be in place before the page opens, because the details are expected to
        // be there as soon as openPlan returns.
        planAnswer(answer);
        PlanScreen* page = openPlan();
        ASSERT_TRUE(page->state()->details().has_value());
        c.check(page);
        // The page is closed and the posted events are run before the next row, so that lookups by
        // name meet the new page's widgets and not those of the old one.
        page->finish();
        test::drainPosted();
    }
}

TEST_F(PlanScreenTest, MoneyTexts)
{
    // "plan" is merged into the plan object and "extra" into the top level. The rows pin the
    // rounding: 49 stays whole, 12.5 becomes 12.50, 2000 MB is 2 GB, 2500 MB rounds up to 3 GB,
    // and 812.44 MB is cut to one decimal. The assistant's balance has its dollar sign in front,
    // the plan's price has it behind.
    const struct {
        const char* name;
        Json plan;
        Json extra;
        const char* object;
        const char* text;
    } cases[] = {
        {"whole price", {{"price", 49}}, Json::object(), "planPrice", "49 $ / month"},
        {"price with cents", {{"price", 12.5}}, Json::object(), "planPrice", "12.50 $ / month"},
        {"own currency", {{"price", 12.5}, {"currency", "EUR"}}, Json::object(), "planPrice", "12.50 EUR / month"},
        {"assistant", Json::object(), {{"ai", {{"on", true}, {"balance", 3}}}}, "aiBalance", "$3.00"},
        {"storage 2000 MB", Json::object(), {{"storage", {{"used_mb", 5}, {"max_mb", 10}, {"packs", {{{"mb", 2000}, {"price", 3}}}}}}},
         "storagePack_0", "+2 GB \u00B7 3 $"},
        {"storage 2500 MB", Json::object(), {{"storage", {{"used_mb", 5}, {"max_mb", 10}, {"packs", {{{"mb", 2500}, {"price", 4}}}}}}},
         "storagePack_0", "+3 GB \u00B7 4 $"},
        {"storage used", Json::object(), {{"storage", {{"used_mb", 812.44}, {"max_mb", 1000}}}}, "storageUsed",
         "Used 812.4 MB of 1000 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json answer = fullAnswer();
        // Merging key by key replaces what the row names and keeps the rest of the plan. An empty
        // object makes the loop do nothing.
        for (auto it = c.plan.begin(); it != c.plan.end(); ++it)
            answer["plan"][it.key()] = it.value();
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            answer[it.key()] = it.value();
        planAnswer(answer);
        PlanScreen* page = openPlan();
        QWidget* w = find(page, QString::fromLatin1(c.object));
        ASSERT_NE(w, nullptr);
        // The text may sit on a label or on a button. A widget of another type gives an empty
        // string, which matches none of the expected texts.
        const QString shown = qobject_cast<QLabel*>(w)         ? qobject_cast<QLabel*>(w)->text()
                              : qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text()
                                                              : QString();
        EXPECT_EQ(shown, QString::fromUtf8(c.text));
        page->finish();
        test::drainPosted();
    }
    // The discount is checked apart from the table because its text is in the row's "value" child,
    // which the cast above would not reach.
    Json answer = fullAnswer();
    answer["plan"]["discount"] = 7.5;
    planAnswer(answer);
    PlanScreen* page = openPlan();
    EXPECT_EQ(valueOf(find(page, QStringLiteral("discountRow"))), QStringLiteral("7.5%"));
}

TEST_F(PlanScreenTest, APaidCheckoutReloadsNowAndFiveSecondsLaterWhileThePageIsShown)
{
    // The same payment runs twice. The second round closes the page between the two reloads, to
    // show that the late one belongs to the page and ends with it.
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "page closed before the late reload" : "page shown");
        // Without this the second round would find the browser of the first and not wait for its
        // own checkout to open.
        engine.open.clear();
        PlanScreen* page = openPlan();
        // The page can be gone before the round is over. The guarded pointer turns null then, and
        // the clean-up at the end of the loop depends on that.
        QPointer<PlanScreen> guard(page);
        find<QPushButton>(page, QStringLiteral("payButton"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return !engine.open.empty(); }));
        EXPECT_TRUE(page->state()->paying());
        // The hotel keeps its checkouts across the rounds, hence one in the first round and two in
        // the second.
        ASSERT_EQ(hotel.checkouts().size(), closeFirst ? 2u : 1u);
        EXPECT_EQ(hotel.checkouts().back().kind, QStringLiteral("plan"));
        // No period was tapped, so three months is what the page selects by itself from the sample
        // hotel's answer.
        EXPECT_EQ(hotel.checkouts().back().params.at("period"), 3);
        // The count is taken before the payment, so that the reloads can be told from the load
        // that opened the page.
        const int before = server.countFor(QStringLiteral("plan"));
        ASSERT_TRUE(payOnCheckout());
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("plan"), before + 1));
        ASSERT_TRUE(test::quiet(state->api()));
        // The page is free again after the first reload and does not stay blocked until the late
        // one.
        ASSERT_TRUE(guard && !guard->state()->paying());
        if (closeFirst) {
            page->finish();
            test::drainPosted();
        }
        // The clock stops one millisecond short of the late reload and then moves that last
        // millisecond. This pins the delay exactly: a reload that came early would already show in
        // the count here.
        advance(PlanScreenState::kLateReloadMs - 1);
        ASSERT_TRUE(quiet());
        EXPECT_EQ(server.countFor(QStringLiteral("plan")), before + 1);
        advance(1);
        // With the page shown, the request needs a moment to arrive and has to be waited for. With
        // the page closed there is nothing to wait for, and the quiet check below shows that none
        // came.
        if (!closeFirst) {
            EXPECT_TRUE(test::waitForRequests(server, QStringLiteral("plan"), before + 2));
        }
        ASSERT_TRUE(quiet());
        // The totals are one reload for the closed page and two for the shown one.
        EXPECT_EQ(server.countFor(QStringLiteral("plan")), before + (closeFirst ? 1 : 2));
        if (guard)
            guard->finish();
        test::drainPosted();
    }
}

TEST_F(PlanScreenTest, RenewalOffIsAskedFirstAndOnIsSentAtOnce)
{
    PlanScreen* page = openPlan();
    auto* toggle = find<ui::Switch>(page, QStringLiteral("renewSwitch"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isChecked());
    // Switching off is the direction that costs the user something, so the click opens a question
    // and sends nothing yet.
    toggle->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    // The switch is looked up again at each step, so the checks do not depend on a pointer taken
    // before the page changed. It has to keep showing the plan's real value until the answer is
    // known.
    EXPECT_TRUE(find<ui::Switch>(page, QStringLiteral("renewSwitch"))->isOn()) << "on while the question is open";
    // Declining leaves everything as it was: no request, and the switch still on.
    ASSERT_TRUE(answerConfirm(false));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(server.countFor(QStringLiteral("plan_renew")), 0);
    EXPECT_TRUE(find<ui::Switch>(page, QStringLiteral("renewSwitch"))->isChecked());

    find<ui::Switch>(page, QStringLiteral("renewSwitch"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == text("renew_off_done"); }));
    // One request in total also shows that the declined round above sent none.
    ASSERT_EQ(server.requestsFor(QStringLiteral("plan_renew")).size(), 1u);
    EXPECT_EQ(server.requestsFor(QStringLiteral("plan_renew"))[0].body, R"({"on":false})");
    EXPECT_FALSE(find<ui::Switch>(page, QStringLiteral("renewSwitch"))->isChecked());

    // Switching on takes the short way: the request goes out with no dialog in between.
    find<ui::Switch>(page, QStringLiteral("renewSwitch"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack() == text("renew_on_done"); }));
    EXPECT_EQ(openFrame(), nullptr);
    EXPECT_EQ(server.requestsFor(QStringLiteral("plan_renew")).back().body, R"({"on":true})");
    EXPECT_FALSE(page->state()->renewing());
}

TEST_F(PlanScreenTest, ACancelledCheckoutFreesThePageAndReloadsNothing)
{
    PlanScreen* page = openPlan();
    // Counted after the page has opened, so a reload of any kind after the cancellation would show
    // as a difference.
    const int loads = server.countFor(QStringLiteral("plan"));
    find<QPushButton>(page, QStringLiteral("payButton"))->click();
    test::FakeBrowser* browser = checkoutBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(page->state()->paying());
    // The pay button is blocked while a checkout is open, so a second one cannot be started beside
    // it.
    EXPECT_FALSE(find<QPushButton>(page, QStringLiteral("payButton"))->isEnabled());
    // The cancel address is recognised and not loaded: navigate answers false, and the page then
    // stops paying.
    EXPECT_FALSE(browser->navigate(QUrl(server.origin() + QStringLiteral("/payment-cancel?session=1"))));
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->paying(); }));
    EXPECT_EQ(snack(), text("payment_cancelled"));
    // Backing out is the user's own choice, so the message is a plain one and not an error.
    EXPECT_FALSE(snackIsError());
    EXPECT_TRUE(find<QPushButton>(page, QStringLiteral("payButton"))->isEnabled());
    // Moving the clock by the whole delay rules out a late reload as well as an immediate one.
    advance(PlanScreenState::kLateReloadMs);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(server.countFor(QStringLiteral("plan")), loads);
}

TEST_F(PlanScreenTest, AFailedRenewalIsToldAndTheSwitchShowsThePlansValue)
{
    Json answer = fullAnswer();
    // Renewal starts switched off, so the click takes the path without a question and goes
    // straight to the failing request.
    answer["plan"]["renewal"]["on"] = false;
    planAnswer(answer);
    PlanScreen* page = openPlan();
    const int loads = server.countFor(QStringLiteral("plan"));
    server.script(QStringLiteral("plan_renew"), Answer::empty(503));
    find<ui::Switch>(page, QStringLiteral("renewSwitch"))->click();
    // Both conditions are needed: the message shows that the failure was handled, and the flag
    // shows that the page is free again.
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->renewing() && !snack().isEmpty(); }));
    EXPECT_EQ(openFrame(), nullptr) << "switching on asks nothing";
    EXPECT_EQ(server.requestsFor(QStringLiteral("plan_renew")).back().body, R"({"on":true})");
    EXPECT_EQ(snack(), text("err_http_503"));
    EXPECT_TRUE(snackIsError());
    ASSERT_TRUE(quiet());
    // The click must not leave the switch on: it goes back to the plan's value and can be tried
    // again.
    auto* toggle = find<ui::Switch>(page, QStringLiteral("renewSwitch"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    // The expected start is the part of the text before its date mark, so the check holds whatever
    // way the date is written.
    const QString offUntil = t("renew_off_until").section(QStringLiteral("{date}"), 0, 0);
    EXPECT_TRUE(find<QLabel>(page, QStringLiteral("renewSubtitle"))->text().startsWith(offUntil));
    // A failed change alters nothing on the server, so the plan is not loaded again.
    EXPECT_EQ(server.countFor(QStringLiteral("plan")), loads);
}

TEST_F(PlanScreenTest, TooFewRoomsForAPlanIsToldAndTheCardStaysTappable)
{
    PlanScreen* page = openPlan();
    optionCard(page, 1)->click(); // Start: 5 rooms, the hotel has 10
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    // changing() holds the id of the plan being changed to, and zero when no change is under way.
    // The waits below use it as a flag.
    EXPECT_EQ(page->state()->changing(), 1);
    // The price of the change is asked for before the question opens, so by now exactly one
    // calculation has gone out.
    ASSERT_EQ(cabinetOps(QStringLiteral("calcProrate")).size(), 1u);
    EXPECT_EQ(cabinetOps(QStringLiteral("calcProrate"))[0], (Json{{"op", "calcProrate"}, {"plan", 1}}));
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->changing(); }));
    EXPECT_EQ(snack(), text("plan_min_rooms").replace(QStringLiteral("{n}"), QStringLiteral("10")));
    EXPECT_TRUE(snackIsError());
    // The change was sent and the service refused it: the limit is not checked on the page
    // beforehand. The number in the message, 10, is the hotel's count of rooms.
    EXPECT_EQ(cabinetOps(QStringLiteral("changePlan")).size(), 1u);
    EXPECT_TRUE(optionCard(page, 1)->isTappable());
    EXPECT_EQ(hotel.plan().id, 3);

    // A plan that fits: changed, and the page and the user's record follow.
    const int mes = server.countFor(QStringLiteral("me"));
    optionCard(page, 5)->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == QStringLiteral("Your plan is now Premium."); }));
    EXPECT_EQ(hotel.plan().id, 5);
    // A successful change also fetches the user's record again, and the page's own details show
    // the new plan.
    EXPECT_GT(server.countFor(QStringLiteral("me")), mes);
    EXPECT_EQ(page->state()->details()->plan.id, 5);
}

// A plan to change to is one button to a screen reader, named by the plan,
// and its Press asks as a click does. The current plan's card leads
// nowhere: it offers no Press, and one sent anyway asks nothing.
TEST_F(PlanScreenTest, APlansPressAsksAsItsClickAndTheCurrentPlanAsksNothing)
{
    const QString press = QAccessibleActionInterface::pressAction();
    PlanScreen* page = openPlan();
    subscription_ui::PlanCard* current = optionCard(page, 3);
    ASSERT_NE(current, nullptr);
    ASSERT_FALSE(current->isTappable());
    EXPECT_FALSE(test::accessibleActions(current).contains(press));
    EXPECT_NE(QAccessible::queryAccessibleInterface(current)->role(), QAccessible::Button);
    // The press goes straight to the interface, because the card does not offer it. It must be
    // ignored there too, not just left out of the list of actions.
    QAccessible::queryAccessibleInterface(current)->actionInterface()->doAction(press);
    // A change asks at once: by now it would be under way.
    EXPECT_FALSE(page->state()->changing());
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(cabinetOps(QStringLiteral("calcProrate")).empty());

    subscription_ui::PlanCard* start = optionCard(page, 1);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(test::readsAsButton(start, QStringLiteral("Start")));
    ASSERT_TRUE(test::takeAccessibleAction(start, press));
    // The change is marked at once, before the calculation is answered, and this is what makes the
    // check on the current plan above meaningful.
    EXPECT_EQ(page->state()->changing(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    EXPECT_EQ(cabinetOps(QStringLiteral("calcProrate")).size(), 1u);
    // Declining the question clears the mark and sends no change.
    ASSERT_TRUE(answerConfirm(false));
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->changing(); }));
    EXPECT_TRUE(cabinetOps(QStringLiteral("changePlan")).empty());
}

TEST_F(PlanScreenTest, AProrationWithoutAPriceOrRefusedAsksNothing)
{
    // Four ways to end up without a price to ask about. An "ok" without a price and an empty price
    // text count as failures just like a refusal. A message from the service is shown word for
    // word.
    const struct {
        const char* name;
        Answer answer;
        const char* snack; // nullptr: the generic error
    } cases[] = {
        {"refused", Answer::json({{"status", "error"}, {"message", "Plans cannot be changed today."}}),
         "Plans cannot be changed today."},
        {"no price", Answer::json({{"status", "ok"}}), nullptr},
        {"empty price text", Answer::json({{"new_price_fmt", ""}}), nullptr},
        {"server error", Answer::error(500, QStringLiteral("server_error")), nullptr},
    };
    PlanScreen* page = openPlan();
    // One page serves all the rows, so each row also shows that the failure before it left the
    // page usable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted answer takes the place of the calculation's answer and has to be set before
        // the click that sends it.
        server.script(QStringLiteral("cabinet"), c.answer);
        optionCard(page, 1)->click();
        ASSERT_TRUE(test::waitUntil([&] { return !page->state()->changing(); }));
        ASSERT_TRUE(quiet());
        EXPECT_EQ(openFrame(), nullptr);
        EXPECT_TRUE(snackIsError());
        if (c.snack) {
            EXPECT_EQ(snack(), QString::fromUtf8(c.snack));
        }
        EXPECT_TRUE(optionCard(page, 1)->isTappable());
    }
    // Checked after the loop, so it covers all four rows: without a price no change is sent.
    EXPECT_TRUE(cabinetOps(QStringLiteral("changePlan")).empty());
}

TEST_F(PlanScreenTest, APromoCodeShowsItsSuccessEvenWhenTheRecordDoesNotFollow)
{
    PlanScreen* page = openPlan();
    // The first round types blanks and confirms, which must send nothing. The second types a real
    // code in small letters.
    for (const char* typed : {"   ", "welcome10"}) {
        SCOPED_TRACE(typed);
        // The failure of the user's record is scripted for the real code alone, so that it is
        // still waiting when the applied code makes the page fetch the record. Wrapping the text
        // in a QByteArray compares the characters, not the pointers.
        if (QByteArray(typed) != "   ")
            server.script(QStringLiteral("me"), Answer::error(500, QStringLiteral("server_error")));
        find<QAbstractButton>(page, QStringLiteral("promoRow"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        auto* edit = openFrame()->findChild<QLineEdit*>(QStringLiteral("promoCode"));
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QString::fromLatin1(typed));
        if (QByteArray(typed) != "   ") {
            EXPECT_EQ(edit->text(), QStringLiteral("WELCOME10"));
        }
        ASSERT_TRUE(clickInDialog(QStringLiteral("promoDialogOk")));
        ASSERT_TRUE(quiet());
    }
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    // The code was accepted even though the record could not be fetched, so the user is told of
    // the success and not of the failed refresh.
    EXPECT_EQ(snack(), QStringLiteral("Promo code applied. 10% off every payment of the plan"));
    EXPECT_FALSE(snackIsError());
    // One request over both rounds: the blanks were not sent.
    ASSERT_EQ(cabinetOps(QStringLiteral("applyPromocode")).size(), 1u);
    EXPECT_EQ(cabinetOps(QStringLiteral("applyPromocode"))[0],
              (Json{{"op", "applyPromocode"}, {"applyPromocode", "WELCOME10"}}));
    EXPECT_DOUBLE_EQ(page->state()->extras().discount, 10);
}

// A code a screen reader puts in is shown and sent in capitals, as a typed one.
TEST_F(PlanScreenTest, APromoCodeSetByAScreenReaderGoesInCapitals)
{
    PlanScreen* page = openPlan();
    find<QAbstractButton>(page, QStringLiteral("promoRow"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    auto* edit = openFrame()->findChild<QLineEdit*>(QStringLiteral("promoCode"));
    ASSERT_NE(edit, nullptr);
    // The text is set in one go through the accessibility interface, with no key events, so
    // capitals made by key handling alone would fail here.
    ASSERT_TRUE(test::setTextAccessibly(edit, QStringLiteral("welcome10")));
    EXPECT_EQ(edit->text(), QStringLiteral("WELCOME10"));
    ASSERT_TRUE(clickInDialog(QStringLiteral("promoDialogOk")));
    ASSERT_TRUE(quiet());
    ASSERT_EQ(cabinetOps(QStringLiteral("applyPromocode")).size(), 1u);
    EXPECT_EQ(cabinetOps(QStringLiteral("applyPromocode"))[0],
              (Json{{"op", "applyPromocode"}, {"applyPromocode", "WELCOME10"}}));
}

TEST_F(PlanScreenTest, TheIndividualPlanFormNeedsAHotelAnEmailAndATelephone)
{
    PlanScreen* page = openPlan();
    // Opens the form, fills it and confirms it. The form is opened anew on each call, so the
    // hotel's name has to be filled in by the page both times.
    const auto fill = [&](const QString& phone, const QString& rooms) {
        find<QAbstractButton>(page, QStringLiteral("exclusiveRow"))->click();
        EXPECT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        ui::ModalFrame* f = openFrame();
        EXPECT_EQ(f->findChild<QLineEdit*>(QStringLiteral("exclusiveHotel"))->text(), QStringLiteral("Seaside Inn"));
        // The blanks around the address are there on purpose: the request at the end has to carry
        // it without them.
        f->findChild<QLineEdit*>(QStringLiteral("exclusiveEmail"))->setText(QStringLiteral(" gm@seaside.example "));
        f->findChild<QLineEdit*>(QStringLiteral("exclusivePhone"))->setText(phone);
        f->findChild<QLineEdit*>(QStringLiteral("exclusiveRooms"))->setText(rooms);
        // The wishes field holds two lines at first and grows to five.
        auto* wishes = f->findChild<GrowingTextEdit*>(QStringLiteral("exclusiveWishes"));
        EXPECT_EQ(wishes->shownLines(), 2);
        // Six lines go into a field that grows to five. The number of shown lines is read after
        // the posted events have run.
        wishes->setText(QStringLiteral("Three hotels\nSea view\nSpa\nParking\nLate checkout\nBreakfast"));
        test::drainPosted();
        EXPECT_EQ(wishes->shownLines(), 5);
        EXPECT_TRUE(clickInDialog(QStringLiteral("exclusiveDialogOk")));
        EXPECT_TRUE(quiet());
    };
    // A telephone of blanks counts as empty: the form asks for all the fields and sends nothing.
    fill(QStringLiteral("   "), QStringLiteral("40"));
    EXPECT_EQ(snack(), text("fill_all_fields"));
    EXPECT_TRUE(cabinetOps(QStringLiteral("submit-sales-request")).empty());

    // The number of rooms is not required. A text that is not a number goes out as 0 and does not
    // stop the request.
    fill(QStringLiteral("+351 21 000 0000"), QStringLiteral("forty"));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == text("exclusive_sent"); }));
    ASSERT_EQ(hotel.subscription().salesRequests.size(), 1u);
    const auto sent = server.requestsFor(QStringLiteral("cabinet"));
    // The whole body is compared, so the order of its keys counts too, and the sixth line of the
    // wishes has to be there although the field showed five.
    EXPECT_EQ(sent.back().body, R"({"op":"submit-sales-request","company_name":"Seaside Inn","email":"gm@seaside.example",)"
                                R"("phone":"+351 21 000 0000","rooms":0,)"
                                R"("message":"Three hotels\nSea view\nSpa\nParking\nLate checkout\nBreakfast"})");
}

TEST_F(PlanScreenTest, TheGracePeriodOnceAfterTheEnd)
{
    // Set on the hotel before the page opens, so that the first answer already brings the expired
    // card.
    hotel.plan().expired = true;
    PlanScreen* page = openPlan();
    ASSERT_NE(find(page, QStringLiteral("graceButton")), nullptr);
    find<QPushButton>(page, QStringLiteral("graceButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == text("grace_done"); }));
    // The page shows the service's new answer by itself: the plan is running again and the card
    // with the button has gone.
    EXPECT_FALSE(page->state()->details()->plan.expired);
    EXPECT_EQ(find(page, QStringLiteral("expiredCard")), nullptr);

    // Asked again (an old page): the service says it was used.
    test::await(page->state()->takeGrace());
    // The button is no longer there, so the state was called directly. A second request ends in an
    // error of its own and not in the general one.
    EXPECT_EQ(snack(), text("grace_used"));
    EXPECT_TRUE(snackIsError());
}

TEST_F(PlanScreenTest, TheWarningsTopUpScrollsToTheAssistant)
{
    Json answer = fullAnswer();
    // A balance of zero with the assistant on brings up the warning, and with it the button that
    // is tested here.
    answer["ai"] = {{"on", true}, {"balance", 0}, {"packs", {5}}};
    planAnswer(answer);
    PlanScreen* page = openPlan();
    QScrollBar* bar = page->sectionPage()->scrollArea()->verticalScrollBar();
    // The page has to be longer than its window and start at the top, or the scroll below would
    // show nothing.
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    find<QPushButton>(page, QStringLiteral("aiWarningTopup"))->click();
    // The scrolling runs on the virtual clock, so the time is moved on before the position is
    // read.
    advance(350);
    EXPECT_GT(bar->value(), 0);
    QWidget* title = find(page, QStringLiteral("aiTitle"));
    // The title's position is measured in the scrolled content, which is the measure the bar uses.
    // The bar cannot pass its maximum: with a title at 900 and a maximum of 700 it would stop at
    // 700.
    const int top = title->mapTo(page->sectionPage()->scrollArea()->widget(), QPoint(0, 0)).y();
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), top));
}

TEST_F(PlanScreenTest, AFailedLoadShowsTheErrorOnlyBeforeTheFirstAnswer)
{
    // The scripted failure is used up by the load that opens the page. The next load gets the
    // sample hotel's answer.
    server.script(QStringLiteral("plan"), Answer::error(500, QStringLiteral("server_error")));
    PlanScreen* page = openPlan();
    EXPECT_EQ(page->sectionPage()->state(), SectionPage::State::Failed);
    test::await(page->state()->load());
    EXPECT_EQ(page->sectionPage()->state(), SectionPage::State::Content);
    server.script(QStringLiteral("plan"), Answer::error(500, QStringLiteral("server_error")));
    // This failure comes after an answer was shown, so the old content stays and is not replaced
    // by the error.
    test::await(page->state()->load());
    EXPECT_EQ(page->sectionPage()->state(), SectionPage::State::Content);
    EXPECT_NE(find(page, QStringLiteral("planCard")), nullptr);
}

} // namespace
} // namespace plantest
