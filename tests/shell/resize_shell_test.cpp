// A narrower or wider window changes the layout and nothing else: the
// section, the page on top, an open question and the text typed under it
// stay as they were. The conversation chosen in the chats pane goes onto a
// page of its own only while the chats section shows.
#include "shell_fixture.h"

#include "state/chats/chat_controller.h"
#include "state/chats/chats_controller.h"
#include "state/chats/conversation_state.h"
#include "ui/screens/chats/chat_tile.h"
#include "ui/screens/chats/chat_view.h"
#include "ui/screens/chats/chats_body.h"
#include "ui/screens/chats/chats_pane.h"
#include "ui/screens/pages/support_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/item_row.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace shelltest {
namespace {

constexpr QSize kWide{1200, 800};
constexpr QSize kNarrow{700, 800};

class ResizeShellTest : public ShellTest {
protected:
    HomeShell* shell = nullptr;

    void build()
    {
        signInAs(kOwner);
        shell = new HomeShell(*state);
        show(shell, kWide);
        ASSERT_TRUE(test::waitUntil([&] { return state->chats() && !state->chats()->chats().isEmpty(); }));
    }
    shell::ChatsBody* chatsBody() const
    {
        return qobject_cast<shell::ChatsBody*>(shell->sectionScreen(QStringLiteral("chats")));
    }
    // Chooses the first listed chat in the chats pane of the wide layout by
    // a click on its row.
    models::Chat chooseAChat()
    {
        shell->scope()->selectSection(QStringLiteral("chats"));
        test::drainPosted();
        const models::Chat chat = state->chats()->chats().front();
        ChatTile* tile = nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return (tile = chatsBody()->chatsPane()->tileOf(ChatKey::of(chat))); }));
        if (tile)
            QTest::mouseClick(tile, Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return chatsBody()->chatView() != nullptr; }));
        return chat;
    }
    // Gives the window another width, and lets what that starts finish.
    void resizeTo(QSize size)
    {
        show(shell, size);
        test::drainPosted();
        EXPECT_TRUE(quiet());
    }
    ui::ModalFrame* question() const
    {
        const auto frames = ui::ModalFrame::openOn(window.get());
        return frames.empty() ? nullptr : frames.back();
    }
};

TEST_F(ResizeShellTest, NarrowingAndWideningKeepTheSectionThePageAndTheOpenQuestion)
{
    build();
    chooseAChat();

    // Settings, support, a new ticket with typed text, and its "Discard?"
    // question open.
    shell->scope()->selectSection(QStringLiteral("settings"));
    test::drainPosted();
    auto* supportRow = shell->findChild<ui::ItemRow*>(QStringLiteral("link_web_support"));
    ASSERT_NE(supportRow, nullptr);
    supportRow->click();
    SupportScreen* support = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (support = qobject_cast<SupportScreen*>(shell->navigator()->top())); }));
    support->findChild<QPushButton*>(QStringLiteral("newTicket"))->click();
    NewTicketPage* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (form = qobject_cast<NewTicketPage*>(shell->navigator()->top())); }));
    form->subjectField()->setText(QStringLiteral("The kettle in 12"));
    form->messageField()->setPlainText(QStringLiteral("It clicks off at once."));
    EXPECT_FALSE(shell->navigator()->back()) << "the form asks first";
    ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
    const QPointer<ui::ModalFrame> asked = question();

    for (const QSize size : {kNarrow, kWide, kNarrow}) {
        SCOPED_TRACE(size.width());
        resizeTo(size);
        EXPECT_EQ(shell->isWide(), size.width() >= HomeShell::kWideWidth);
        EXPECT_EQ(shell->section(), QStringLiteral("settings"));
        EXPECT_EQ(shell->navigator()->top(), form);
        EXPECT_EQ(shell->chatRoute(), nullptr);
        ASSERT_TRUE(asked) << "the question was closed";
        EXPECT_EQ(question(), asked.data());
        EXPECT_FALSE(asked->isFinished());
        EXPECT_TRUE(form->discardGuard()->isAsking());
        EXPECT_TRUE(asked->isAncestorOf(QApplication::focusWidget())) << "the question keeps the keyboard";
        EXPECT_EQ(form->subjectField()->text(), QStringLiteral("The kettle in 12"));
        EXPECT_EQ(form->messageField()->toPlainText(), QStringLiteral("It clicks off at once."));
    }
}

TEST_F(ResizeShellTest, TheChosenChatGoesOntoAPageOnlyWhenTheChatsSectionShowsNarrow)
{
    build();
    const models::Chat chat = chooseAChat();
    shell->scope()->selectSection(QStringLiteral("requests"));
    test::drainPosted();

    // Narrow on another section: nothing moves.
    resizeTo(kNarrow);
    EXPECT_EQ(shell->section(), QStringLiteral("requests"));
    EXPECT_EQ(shell->navigator()->top(), nullptr);
    EXPECT_EQ(shell->chatRoute(), nullptr);

    // The chats section shown narrow: the chosen chat on its own page.
    shell->scope()->selectSection(QStringLiteral("chats"));
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() != nullptr; }));
    EXPECT_EQ(shell->navigator()->top(), shell->chatRoute());
    EXPECT_EQ(ChatKey::of(shell->chatRoute()->chat()), ChatKey::of(chat));
    EXPECT_EQ(state->openChat(), ChatKey::of(chat));

    // Wide again: back into the pane, the chats section still on show.
    resizeTo(kWide);
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() == nullptr && chatsBody()->chatView(); }));
    EXPECT_EQ(shell->section(), QStringLiteral("chats"));
    EXPECT_EQ(shell->selectedChat().has_value() ? std::optional(ChatKey::of(*shell->selectedChat())) : std::nullopt,
              ChatKey::of(chat));
}

TEST_F(ResizeShellTest, AQuestionOpenOverTheChatsSectionIsAnsweredBeforeTheChatMoves)
{
    build();
    const models::Chat chat = chooseAChat();
    // The hotel switcher, opened from the list's hotel line.
    auto* line = chatsBody()->chatsPane()->findChild<QWidget*>(QStringLiteral("hotelLine"));
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
    const QPointer<ui::ModalFrame> asked = question();

    resizeTo(kNarrow);
    EXPECT_EQ(shell->navigator()->top(), nullptr);
    ASSERT_TRUE(asked && !asked->isFinished()) << "the question stays open";

    // Dismissed: the chat goes onto its page now.
    asked->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() != nullptr; }));
    EXPECT_EQ(ChatKey::of(shell->chatRoute()->chat()), ChatKey::of(chat));
    EXPECT_EQ(shell->section(), QStringLiteral("chats"));
}

TEST_F(ResizeShellTest, NarrowingAndWideningOnAnotherSectionKeepTheChosenChatInThePane)
{
    build();
    const models::Chat chat = chooseAChat();
    shell->scope()->selectSection(QStringLiteral("settings"));
    test::drainPosted();

    resizeTo(kNarrow);
    resizeTo(kWide);
    EXPECT_EQ(shell->section(), QStringLiteral("settings"));
    EXPECT_EQ(shell->chatRoute(), nullptr);
    EXPECT_FALSE(state->openChat().has_value()) << "a chat in the pane of a hidden section is not on screen";
    shell->scope()->selectSection(QStringLiteral("chats"));
    ASSERT_TRUE(test::waitUntil([&] { return chatsBody()->chatView() != nullptr; }));
    EXPECT_EQ(chatsBody()->chatView()->state()->controller()->key(), ChatKey::of(chat));
    EXPECT_EQ(state->openChat(), ChatKey::of(chat));
}

} // namespace
} // namespace shelltest
