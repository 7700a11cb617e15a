// The support tickets against the sample hotel: the list and its labels, a
// new ticket, one ticket's polling while the user looks at the window,
// replies, the rating and a closed ticket.
#include "pages_fixture.h"

#include "base/api_exception.h"
#include "core/cabinet.h"
#include "state/pages/support_state.h"
#include "ui/screens/pages/support_screen.h"
#include "ui/theme.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace pagestest {
namespace {

// Exercises the support pages from the click or the clock tick down to the request the fake server
// receives and back to what the page shows. openList() and openTicket() sign in, push the page and
// wait for its first load, so rows of the sample hotel that the first answer must contain are
// changed before them. Later changes to the rows reach the page through a poll, a retry or the
// reload after an action. Time is virtual: polls come only when a test calls advance(), and
// quiet() is awaited before a test claims that nothing more happened.
class SupportTest : public PagesTest {
protected:
    // As the user picks an entry of the drop-down list.
    static void choose(ChoiceField* field, int index)
    {
        field->combo()->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user; setCurrentIndex alone does not,
        // so it is emitted by hand.
        emit field->combo()->activated(index);
    }
    SupportScreen* openList()
    {
        open();
        auto* screen = push(new SupportScreen(*state));
        // Waits for the end of the load and not for its success, so a test may script a failing
        // first answer.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        return screen;
    }
    TicketPage* openTicket(qint64 id)
    {
        open();
        auto* page = push(new TicketPage(*state, id));
        // Waits for the ticket itself, so this helper does not suit a first load that fails; such
        // a test pushes the page on its own.
        EXPECT_TRUE(test::waitUntil([&] { return page->state()->ticket().has_value(); }));
        return page;
    }
    // Counts loads of a single ticket only; the list is loaded by the separate "support" action.
    std::vector<test::Request> ticketLoads() const { return server.requestsFor(QStringLiteral("support_ticket")); }
    sample::SupportTicketRow& row(int id)
    {
        // The reference points into the hotel's own rows, so writing to it changes the next
        // answer. Adding a ticket may move the rows and leave the reference dangling.
        for (sample::SupportTicketRow& r : hotel.supportTickets())
            if (r.id == id)
                return r;
        // The test is marked failed, but a reference must still be returned: the first row, which
        // requires the list not to be empty.
        ADD_FAILURE() << "no ticket " << id;
        return hotel.supportTickets().front();
    }
    ui::ModalFrame* dialog() const
    {
        // The last frame is the one opened last. A dialog that was closed can still be listed
        // while it fades, so callers also look at isFinished().
        const auto frames = ui::ModalFrame::openOn(window.get());
        return frames.empty() ? nullptr : frames.back();
    }
};

TEST_F(SupportTest, TheListShowsEachTicketWithItsLabelsAndUnknownValuesFallBack)
{
    // Neither "teleport" nor "escalated" is a known value, the 3 becomes the badge's count, and
    // the far date puts the ticket at the top.
    hotel.supportTickets().push_back({310, 12, "Odd one", "teleport", "escalated", 0, 3, "2099-01-01T00:00:00.000Z"});
    auto* screen = openList();
    const QList<QWidget*> cards = screen->ticketCards();
    ASSERT_EQ(cards.size(), 3);
    // Newest change first, as the service answers.
    EXPECT_EQ(cards[0]->objectName(), QStringLiteral("ticket_310"));
    const auto title = [](QWidget* card) { return card->findChild<QLabel*>(QStringLiteral("ticketTitle"))->text(); };
    const auto meta = [](QWidget* card) { return card->findChild<QLabel*>(QStringLiteral("ticketMeta"))->text(); };
    const auto pill = [](QWidget* card) { return card->findChild<Pill*>(QStringLiteral("ticketStatus")); };
    EXPECT_EQ(title(cards[0]), QStringLiteral("#310 \u00B7 Odd one"));
    EXPECT_TRUE(meta(cards[0]).startsWith(text("sup_general") + QStringLiteral(" \u00B7 ")));
    EXPECT_EQ(pill(cards[0])->text(), text("sup_st_open"));
    // An unknown status borrows the text of "open" but not its colour: "open" itself has the role
    // "positive", checked at the end.
    EXPECT_EQ(pill(cards[0])->color(), ThemeX::cc().textMuted);
    ASSERT_NE(cards[0]->findChild<CountBadge*>(), nullptr);
    EXPECT_EQ(cards[0]->findChild<CountBadge*>()->count(), 3);

    struct Case {
        int index;
        const char* type;
        const char* status;
        QColor colour;
        bool badge;
    };
    // The two sample tickets, which follow the odd one at index 0: 301 has a badge, 302 none.
    const Case cases[] = {
        {1, "sup_design", "sup_st_progress", ThemeX::cc().warning, true},
        {2, "sup_translation", "sup_st_resolved", ThemeX::cs().primary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(meta(cards[c.index]).startsWith(text(c.type)));
        EXPECT_EQ(pill(cards[c.index])->text(), text(c.status));
        EXPECT_EQ(pill(cards[c.index])->color(), c.colour);
        // A ticket with nothing to count has no badge at all, not one that shows 0.
        EXPECT_EQ(cards[c.index]->findChild<CountBadge*>() != nullptr, c.badge);
    }
    // No ticket in this list is open or closed, so these two roles are asked for directly.
    EXPECT_EQ(support::statusRole(QStringLiteral("open")), QStringLiteral("positive"));
    EXPECT_EQ(support::statusRole(QStringLiteral("closed")), QStringLiteral("textMuted"));
}

// A ticket's card opens the ticket from every door: the pointer, Enter,
// Space and a screen reader's Press. To assistive technology it is one
// button named by its subject and its status.
TEST_F(SupportTest, ATicketOpensFromEveryDoorAndIsNamedByItsSubjectAndStatus)
{
    auto* screen = openList();
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        // Each ticket closed loads the list again: its cards are new ones.
        const qsizetype loads = server.requestsFor(QStringLiteral("support")).size();
        ASSERT_EQ(screen->ticketCards().size(), 2);
        QWidget* card = screen->ticketCards()[1];
        ASSERT_EQ(card->objectName(), QStringLiteral("ticket_302"));
        const QString subject = card->findChild<QLabel*>(QStringLiteral("ticketTitle"))->text();
        EXPECT_EQ(subject, QStringLiteral("#302 \u00B7 How do I add a second language?"));
        EXPECT_TRUE(test::readsAsButton(card, subject + QStringLiteral(", ") + text("sup_st_resolved")));
        door.take(card);
        TicketPage* ticket = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (ticket = qobject_cast<TicketPage*>(nav->top())) != nullptr; }));
        EXPECT_EQ(ticket->state()->ticketId(), 302);
        ticket->requestBack();
        // All three conditions are needed. Right after the ticket closes the reload may not have
        // started, so "not loading" alone could pass too early, and the next door would then use a
        // card about to be replaced.
        ASSERT_TRUE(test::waitUntil([&] {
            return nav->top() == screen && server.requestsFor(QStringLiteral("support")).size() > loads &&
                   !screen->state()->loading();
        }));
    }
}

TEST_F(SupportTest, AnEmptyListAndAFailedLoadWithItsRetry)
{
    hotel.supportTickets().clear();
    // The scripted failure is used up by the first load; the retry gets the hotel's real answer,
    // which is now an empty list.
    server.script(QStringLiteral("support"), Answer::error(500, QStringLiteral("server_error")));
    auto* screen = openList();
    EXPECT_EQ(screen->sectionPage()->state(), SectionPage::State::Failed);
    ASSERT_NE(screen->sectionPage()->failureView(), nullptr);
    auto* retry = screen->sectionPage()->failureView()->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // An empty list counts as content, so the failure view gives way to the empty state inside it.
    ASSERT_TRUE(test::waitUntil([&] { return screen->sectionPage()->state() == SectionPage::State::Content; }));
    auto* empty = screen->findChild<EmptyState*>(QStringLiteral("supportEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), text("sup_empty"));
    EXPECT_EQ(empty->body(), text("sup_empty_hint"));
    EXPECT_TRUE(screen->ticketCards().isEmpty());
}

TEST_F(SupportTest, ANewTicketNeedsAMessageReloadsTheListThenOpens)
{
    auto* screen = openList();
    // Forgets the list's first load, so the order checked further down starts with the reload
    // after the creation.
    server.clearRequests();
    screen->newButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<NewTicketPage*>(nav->top()) != nullptr; }));
    auto* form = qobject_cast<NewTicketPage*>(nav->top());
    EXPECT_EQ(form->typeField()->combo()->count(), 16);
    EXPECT_EQ(form->typeField()->combo()->itemText(0), text("sup_general"));
    // The same limit the sample hotel enforces: the last test sends 256 characters and is refused.
    EXPECT_EQ(form->subjectField()->maxLength(), 255);

    // Blanks only: nothing is sent.
    form->messageField()->setText(QStringLiteral("  \n "));
    form->sendButton()->click();
    // Only once everything has settled does the missing request below prove that none was sent.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(snack(), text("sup_message_required"));
    EXPECT_TRUE(snackIsError());
    EXPECT_TRUE(cabinetOps(QStringLiteral("create-support-ticket")).empty());

    choose(form->typeField(), 2); // "feature"
    form->messageField()->setText(QStringLiteral("  Could guests book the spa?  "));
    form->sendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<TicketPage*>(nav->top()) != nullptr; }));
    const std::vector<Json> sent = cabinetOps(QStringLiteral("create-support-ticket"));
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared: an empty subject is sent as "" and not left out, the type goes
    // as its value and not its label, and the blanks around the message are gone.
    EXPECT_EQ(sent[0].dump(),
              Json({{"op", "create-support-ticket"}, {"subject", ""}, {"type", "feature"},
                    {"message", "Could guests book the spa?"}})
                  .dump());
    auto* ticket = qobject_cast<TicketPage*>(nav->top());
    EXPECT_EQ(ticket->state()->ticketId(), 300);
    ASSERT_TRUE(test::waitUntil([&] { return ticket->state()->ticket().has_value(); }));
    // The list was loaded again before the new ticket opened.
    std::vector<QString> order;
    // Other requests may lie between the two, so only the list and ticket loads are kept, in the
    // order they were sent.
    for (const test::Request& r : server.requests())
        if (r.action == QLatin1String("support") || r.action == QLatin1String("support_ticket"))
            order.push_back(r.action);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], QStringLiteral("support"));
    EXPECT_EQ(order[1], QStringLiteral("support_ticket"));
    // With an empty subject the title keeps the number and the separator.
    EXPECT_EQ(ticket->appBar()->title(), QStringLiteral("#300 \u00B7 "));

    // Closing the ticket loads the list once more, with the new ticket in it.
    ticket->requestBack();
    // Two sample tickets and the new one make three.
    ASSERT_TRUE(test::waitUntil([&] { return screen->ticketCards().size() == 3; }));
    EXPECT_EQ(screen->ticketCards()[0]->objectName(), QStringLiteral("ticket_300"));
}

TEST_F(SupportTest, ACreationWithoutTicketIdOnlyReloadsAndARefusalKeepsTheForm)
{
    auto* screen = openList();
    screen->newButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<NewTicketPage*>(nav->top()) != nullptr; }));
    auto* form = qobject_cast<NewTicketPage*>(nav->top());
    form->subjectField()->setText(QStringLiteral("Invoices"));
    form->messageField()->setText(QStringLiteral("Where are they?"));

    // The refusal comes as a normal answer whose status is "error", not as a failed HTTP request.
    server.script(QStringLiteral("cabinet"), Answer::json({{"status", "error"}, {"message", "Try later"}}));
    form->sendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("Try later"))) << snack().toStdString();
    EXPECT_EQ(nav->top(), form);
    EXPECT_EQ(form->messageField()->text(), QStringLiteral("Where are they?"));
    EXPECT_TRUE(form->sendButton()->isEnabled());
    // The text was not accepted, so the form still counts as edited and would ask before it is
    // left.
    EXPECT_FALSE(form->discardGuard()->isClean());

    server.clearRequests();
    // Accepted, but without a ticket id there is nothing to open: the form closes and the list
    // loads again.
    server.script(QStringLiteral("cabinet"), Answer::json({{"status", "ok"}}));
    form->sendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    ASSERT_TRUE(test::waitUntil([&] { return !server.requestsFor(QStringLiteral("support")).empty(); }));
    // A ticket opened late would show up only now, so the checks that none was loaded wait for
    // quiet.
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(ticketLoads().empty());
    EXPECT_EQ(nav->top(), screen);
}

TEST_F(SupportTest, AnEditedFormAsksBeforeItIsLeft)
{
    open();
    auto* form = push(new NewTicketPage(*state));
    EXPECT_TRUE(form->discardGuard()->isClean());
    choose(form->typeField(), 1);
    EXPECT_FALSE(form->discardGuard()->isClean());
    // Back to the first type the form is clean again: the guard compares the values and does not
    // remember that something was touched.
    choose(form->typeField(), 0);
    EXPECT_TRUE(form->discardGuard()->isClean());
    form->subjectField()->setText(QStringLiteral("Hello"));
    // The call has an effect: refusing to leave also puts the question on screen, which the next
    // line relies on.
    EXPECT_FALSE(form->canLeave());
    EXPECT_TRUE(form->discardGuard()->isAsking());
}

TEST_F(SupportTest, ATicketPollsOnlyWhileTheUserLooksAtTheWindow)
{
    // Set before the page opens, so that only the first load, which does not depend on focus, is
    // sent.
    state->setWindowFocused(false);
    // A guarded pointer, because the test goes on after the page is deleted and has to notice when
    // that happens.
    QPointer<TicketPage> page = openTicket(301);
    // A poll starts its load at once, so "nothing sent" is read right after
    // the clock moved; what was sent is waited for until it is answered.
    const auto answered = [&](size_t loads) {
        // The count must match exactly and the answer must be in, so one poll too many fails as
        // well as one too few.
        return test::waitUntil([&] { return ticketLoads().size() == loads && !page->state()->loadRunning(); });
    };
    ASSERT_TRUE(answered(1));
    // Long enough for three ticks of the 6-second timer, at 6, 12 and 18 s, which all pass without
    // a request.
    advance(20'000);
    EXPECT_FALSE(page->state()->loadRunning());
    EXPECT_EQ(ticketLoads().size(), 1u);

    // Focusing sends nothing at once; the next tick of the timer does.
    state->setWindowFocused(true);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(ticketLoads().size(), 1u);
    // The timer kept ticking while unfocused: 20 s have passed and the next tick is due at 24 s,
    // so 4 s are enough. The one after it comes at 30 s.
    advance(4'000);
    EXPECT_TRUE(answered(2));
    advance(6'000);
    EXPECT_TRUE(answered(3));

    state->setWindowFocused(true, true); // minimised
    // Two more ticks pass; a minimised window does not poll even though it is reported as focused.
    advance(12'000);
    EXPECT_FALSE(page->state()->loadRunning());
    EXPECT_EQ(ticketLoads().size(), 3u);

    // The timer goes with the page.
    state->setWindowFocused(true);
    page->finish();
    ASSERT_TRUE(test::waitUntil([&] { return page.isNull(); }));
    advance(12'000);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(ticketLoads().size(), 3u);
}

TEST_F(SupportTest, APollBringingANewMessageJumpsToTheEndAndOneWithoutKeepsThePlace)
{
    // Enough messages to make the list taller than its view; without a scroll range there would be
    // no place to keep.
    for (int i = 0; i < 30; ++i)
        hotel.supportMessages().push_back({301, i % 2 ? "hotel" : "support", QStringLiteral("Line %1").arg(i),
                                           "2026-12-15T08:00:00.000Z"});
    state->setWindowFocused(true);
    auto* page = openTicket(301);
    QScrollBar* bar = page->messageList()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    // Away from the end, where the first load had put it, so that a jump would be noticed.
    bar->setValue(0);

    // The same number of messages, one text changed: the place stays.
    hotel.supportMessages()[4].text = QStringLiteral("Edited"); // the ticket's third message
    advance(6'000);
    // value(2) gives a null pointer when there is no third text, so a redraw in progress does not
    // break the wait.
    ASSERT_TRUE(test::waitUntil([&] { return page->messageTexts().value(2) &&
                                             page->messageTexts()[2]->text() == QStringLiteral("Edited"); }));
    // A jump to the end is queued behind the redraw.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(bar->value(), 0);

    hotel.supportMessages().push_back({301, "support", "One more thing", "2026-12-15T09:00:00.000Z"});
    advance(6'000);
    // A range above zero and a value at its end: the view followed the added message down from the
    // top.
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > 0 && bar->value() == bar->maximum(); }));
    EXPECT_EQ(page->messageTexts().last()->text(), QStringLiteral("One more thing"));
    // The texts can be selected.
    EXPECT_TRUE(page->messageTexts().last()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(SupportTest, AReplyIsSentClearedAndShownAndAnOlderPollCannotEraseIt)
{
    state->setWindowFocused(true);
    auto* page = openTicket(301);
    ASSERT_EQ(page->messageTexts().size(), 2);

    // A poll whose answer (the two old messages) is slow to come back.
    server.script(QStringLiteral("support_ticket"),
                  Answer::json({{"ticket", {{"id", 301}, {"status", "in_progress"}, {"subject", "Logo"}}},
                                {"messages", Json::array({Json::object(), Json::object()})}})
                      .after(8'000));
    // The timeline from here, in seconds since the page opened: at 6 the first poll takes the slow
    // answer, due at 14; at 12 the second poll gets a normal one; the reply and its reload happen
    // at 12 too; at 14 the slow answer arrives last although it was asked for first.
    advance(6'000);
    EXPECT_TRUE(page->state()->loadRunning());
    ASSERT_TRUE(test::waitUntil([&] { return ticketLoads().size() == 2; }));
    // While it runs, the next tick polls all the same: a load that hangs
    // does not stop the refreshes.
    advance(6'000);
    ASSERT_TRUE(test::waitUntil([&] { return ticketLoads().size() == 3; }));
    // Still true because of the slow first poll; the second one alone would be over soon.
    EXPECT_TRUE(page->state()->loadRunning());

    page->replyField()->setText(QStringLiteral("  Still the old logo here.  "));
    EXPECT_FALSE(page->discardGuard()->isClean());
    page->sendButton()->click();
    // The third message comes from the reload that follows the reply, not from a poll, as the
    // clock has not moved.
    ASSERT_TRUE(test::waitUntil([&] { return page->messageTexts().size() == 3; }));
    EXPECT_TRUE(page->replyField()->text().isEmpty());
    EXPECT_TRUE(page->discardGuard()->isClean());
    EXPECT_EQ(page->messageTexts().last()->text(), QStringLiteral("Still the old logo here."));
    const std::vector<Json> sent = cabinetOps(QStringLiteral("reply-support-ticket"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("message", ""), "Still the old logo here.");
    EXPECT_EQ(sent[0].value("ticket_id", 0), 301);

    // The late answer carries two messages and the subject "Logo". Taking it would drop the reply
    // and rename the ticket, so the two checks below show that it was discarded as older than the
    // reload.
    advance(2'000); // the old answer arrives
    ASSERT_TRUE(test::waitUntil([&] { return !page->state()->loadRunning(); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(page->messageTexts().size(), 3);
    EXPECT_EQ(page->state()->subject(), QStringLiteral("The QR page shows the old logo"));
    EXPECT_EQ(ticketLoads().size(), 4u); // the reply's reload besides the two polls

    // A refused reply keeps the text and says why.
    server.script(QStringLiteral("cabinet"), Answer::json({{"status", "error"}, {"message", "Slow down"}}));
    page->replyField()->setText(QStringLiteral("Again"));
    page->sendButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("Slow down")));
    // The field is cleared only after the service has accepted the reply, so the user can send the
    // same text again.
    EXPECT_EQ(page->replyField()->text(), QStringLiteral("Again"));
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

TEST_F(SupportTest, AFailingPollIsSilentAndTheNextOneBringsTheNews)
{
    state->setWindowFocused(true);
    auto* page = openTicket(301);
    ASSERT_EQ(page->messageTexts().size(), 2);
    server.script(QStringLiteral("support_ticket"), Answer::error(500, QStringLiteral("server_error")));
    advance(6'000);
    // Waits for the failed answer to come in, not just for the request to go out; otherwise the
    // checks would run before the failure.
    ASSERT_TRUE(test::waitUntil([&] { return ticketLoads().size() == 2 && !page->state()->loadRunning(); }));
    ASSERT_TRUE(quiet());
    // Only a first load that fails is shown as an error. Here a ticket is already on show, so the
    // failure leaves no trace in the state, the view or the snack bar.
    EXPECT_EQ(page->state()->error(), nullptr);
    EXPECT_EQ(page->messageTexts().size(), 2) << "the ticket stays on show";
    EXPECT_FALSE(page->failureView()->isVisibleTo(page));
    EXPECT_TRUE(page->replyRow()->isVisibleTo(page));
    EXPECT_EQ(snack(), QString());

    hotel.supportMessages().push_back({301, "support", "Fixed now", "2026-12-15T09:00:00.000Z"});
    // The scripted error is used up, so this tick gets the hotel's real messages, now three.
    advance(6'000);
    ASSERT_TRUE(test::waitUntil([&] { return page->messageTexts().size() == 3; }));
    EXPECT_EQ(page->messageTexts().last()->text(), QStringLiteral("Fixed now"));
}

TEST_F(SupportTest, ARefusedRatingIsToldAndTheTicketStaysUnrated)
{
    auto* page = openTicket(302);
    ASSERT_TRUE(page->rateButton()->isVisibleTo(page));
    // Taken before the rating, to tell a reload after it from the loads that opened the page.
    const size_t loads = ticketLoads().size();
    server.script(QStringLiteral("cabinet"), Answer::json({{"status", "error"}, {"message", "Rating is closed"}}));
    page->rateButton()->click();
    // Asks for a frame that is not finished, because one that is closing can still be found.
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr && !dialog()->isFinished(); }));
    dialog()->findChild<QToolButton*>(QStringLiteral("star_3"))->click();
    dialog()->findChild<QPushButton*>(QStringLiteral("ratingOk"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Rating is closed"));
    EXPECT_TRUE(snackIsError());
    const std::vector<Json> sent = cabinetOps(QStringLiteral("rate-support-ticket"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("rating", 0), 3);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(ticketLoads().size(), loads) << "nothing to reload after a refusal";
    EXPECT_FALSE(page->state()->rating().has_value());
    EXPECT_TRUE(page->rateButton()->isVisibleTo(page)) << "the user can rate again";
    EXPECT_FALSE(page->ratingStars()->isVisibleTo(page));
    // In the hotel's row 0 means not rated, while the page's state has no value at all.
    EXPECT_EQ(row(302).rating, 0);
}

TEST_F(SupportTest, ARatingIsCancelledOrSentAndThenShownAsStars)
{
    auto* page = openTicket(302);
    EXPECT_TRUE(page->rateButton()->isVisibleTo(page));
    EXPECT_FALSE(page->ratingStars()->isVisibleTo(page));

    // Cancelled after a star was chosen: nothing is sent.
    page->rateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    auto* ok = dialog()->findChild<QPushButton*>(QStringLiteral("ratingOk"));
    ASSERT_NE(ok, nullptr);
    // OK stays disabled until a star is chosen, so a rating of 0 cannot be sent from here.
    EXPECT_FALSE(ok->isEnabled());
    dialog()->findChild<QToolButton*>(QStringLiteral("star_2"))->click();
    EXPECT_TRUE(ok->isEnabled());
    dialog()->findChild<QPushButton*>(QStringLiteral("ratingCancel"))->click();
    // Either form of closed will do here; the frame itself may disappear a little later.
    ASSERT_TRUE(test::waitUntil([&] { return dialog() == nullptr || dialog()->isFinished(); }));
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(cabinetOps(QStringLiteral("rate-support-ticket")).empty());

    // The old frame has to be gone before the next one opens, so that dialog() finds the new one.
    ASSERT_TRUE(test::waitUntil([&] { return dialog() == nullptr; })) << "the closing dialog's fade ends";
    page->rateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr && !dialog()->isFinished(); }));
    dialog()->findChild<QToolButton*>(QStringLiteral("star_4"))->click();
    dialog()->findChild<QPushButton*>(QStringLiteral("ratingOk"))->click();
    // An optional without a value does not equal 4, so this waits until the ticket has come back
    // with its rating.
    ASSERT_TRUE(test::waitUntil([&] { return page->state()->rating() == 4; }));
    const std::vector<Json> sent = cabinetOps(QStringLiteral("rate-support-ticket"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), Json({{"op", "rate-support-ticket"}, {"ticket_id", 302}, {"rating", 4}}).dump());
    EXPECT_FALSE(page->rateButton()->isVisibleTo(page));
    EXPECT_TRUE(page->ratingStars()->isVisibleTo(page));
    EXPECT_EQ(row(302).rating, 4);
    // The stars shown are a picture of the rating, named by it.
    QAccessibleInterface* stars = QAccessible::queryAccessibleInterface(page->ratingStars());
    // Unlike the stars in the dialog, these cannot be pressed: they read as one picture and offer
    // no actions.
    EXPECT_EQ(stars->role(), QAccessible::Graphic);
    EXPECT_EQ(stars->text(QAccessible::Name), QStringLiteral("Stars: 4 of 5"));
    EXPECT_EQ(test::accessibleActions(page->ratingStars()), QStringList());
}

// The rating chosen is drawn as that many filled stars: a screen reader
// reads its star, and only that one, as selected, from the pointer's choice
// and from its own Press.
TEST_F(SupportTest, TheRatingChosenReadsSelectedOnItsStar)
{
    auto* page = openTicket(302);
    page->rateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr && !dialog()->isFinished(); }));
    const auto readsRated = [&](int rating) {
        // Each star is checked, not only the chosen one, so a star still read as selected from an
        // earlier choice fails too. With a rating of 0 none may be selected.
        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE(n);
            auto* star = dialog()->findChild<QToolButton*>(QStringLiteral("star_") + QString::number(n));
            ASSERT_NE(star, nullptr);
            EXPECT_TRUE(test::readsAsChoice(star, QStringLiteral("Stars: %1 of 5").arg(n), n == rating));
        }
    };
    readsRated(0);
    const struct {
        const char* door;
        int star;
    } choices[] = {{"click", 2}, {"Press", 4}, {"Press", 4}, {"click", 4}, {"Press", 1}};
    // The order matters: 4 is chosen three times in a row, by both doors, to show that a repeated
    // choice stays and does not switch off; the final 1 shows that a rating can be lowered.
    for (const auto& c : choices) {
        SCOPED_TRACE(c.door);
        QWidget* star = dialog()->findChild<QToolButton*>(QStringLiteral("star_") + QString::number(c.star));
        // Looks up the way of pressing by its name, so the pointer and the screen reader act on
        // the same star.
        for (const test::Door& door : test::everyDoor())
            if (QLatin1String(door.name) == QLatin1String(c.door))
                door.take(star);
        readsRated(c.star);
    }
    dialog()->findChild<QPushButton*>(QStringLiteral("ratingOk"))->click();
    // The last star chosen is the one saved.
    ASSERT_TRUE(test::waitUntil([&] { return page->state()->rating() == 1; }));
}

TEST_F(SupportTest, AClosedTicketTakesNoReplyAndAFailedFirstLoadOffersRetry)
{
    // Changed before the page opens, so its first load already brings the closed status.
    row(302).status = QStringLiteral("closed");
    auto* page = openTicket(302);
    EXPECT_TRUE(page->closedNote()->isVisibleTo(page));
    EXPECT_EQ(page->closedNote()->text(), text("sup_closed"));
    EXPECT_FALSE(page->replyRow()->isVisibleTo(page));
    // Closed outweighs unrated: the same ticket offers the button while it is resolved.
    EXPECT_FALSE(page->rateButton()->isVisibleTo(page));
    EXPECT_EQ(page->statusPill()->text(), text("sup_st_closed"));
    page->finish();

    server.script(QStringLiteral("support_ticket"), Answer::error(500, QStringLiteral("server_error")));
    // Pushed directly, because openTicket() would wait for a ticket that this first load does not
    // bring.
    auto* failing = push(new TicketPage(*state, 301));
    ASSERT_TRUE(test::waitUntil([&] { return failing->state()->error() != nullptr; }));
    EXPECT_TRUE(failing->failureView()->isVisibleTo(failing));
    EXPECT_EQ(failing->failureView()->title(), text("load_failed"));
    // The subject comes with the ticket, so until a load succeeds the title has only the number.
    EXPECT_EQ(failing->appBar()->title(), QStringLiteral("#301"));
    // The script held one failure, so the retry is answered from the sample hotel with its two
    // messages.
    failing->failureView()->findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return failing->state()->ticket().has_value(); }));
    EXPECT_EQ(failing->messageTexts().size(), 2);
}

TEST_F(SupportTest, TheSampleHotelKeepsTicketsToTheirHotelAndChecksWhatItIsSent)
{
    open();
    // Sends the operations without a form in between, so what is tested is the sample hotel's own
    // checks, on which the other tests rest.
    Cabinet cabinet(state->api());
    struct Case {
        const char* op;
        Json params;
    };
    // Each case breaks one rule and is otherwise in order: an unknown type, a blank message, a
    // subject of 256 characters where 255 fit, a ticket that does not exist, a rating for a ticket
    // not yet resolved, and a 6 where 5 is the highest.
    const Case refused[] = {
        {"create-support-ticket", {{"subject", "x"}, {"type", "teleport"}, {"message", "m"}}},
        {"create-support-ticket", {{"subject", "x"}, {"type", "bug"}, {"message", "  "}}},
        {"create-support-ticket", {{"subject", std::string(256, 'a')}, {"type", "bug"}, {"message", "m"}}},
        {"reply-support-ticket", {{"ticket_id", 9999}, {"message", "m"}}},
        {"rate-support-ticket", {{"ticket_id", 301}, {"rating", 5}}}, // not resolved
        {"rate-support-ticket", {{"ticket_id", 302}, {"rating", 6}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.params.dump());
        EXPECT_THROW(test::await(cabinet.run(QString::fromLatin1(c.op), c.params)), ApiException);
    }
    // The second value is the hotel's number, 99 here against 12 for the signed-in one. The ticket
    // must be missing from the list, which stays at two, and be refused when asked for by its id.
    hotel.supportTickets().push_back({400, 99, "Another hotel's", "bug", "open", 0, 0, "2026-12-15T08:00:00.000Z"});
    const Json list = test::await(state->api().act(QStringLiteral("support")));
    EXPECT_EQ(list["tickets"].size(), 2u);
    EXPECT_THROW(test::await(state->api().act(QStringLiteral("support_ticket"), std::nullopt, Json{{"id", 400}})),
                 ApiException);
}

} // namespace
} // namespace pagestest
