#pragma once
// The chats section against the sample hotel on the fake server (real HTTP
// and web sockets on 127.0.0.1), on the virtual clock, with the shell's
// fixture underneath: a conversation shown on its own, or the whole shell.
#include "shell_fixture.h"

#include "state/chats/chat_controller.h"
#include "state/chats/chats_controller.h"
#include "state/chats/conversation_state.h"
#include "ui/screens/chats/chat_bubble.h"
#include "ui/screens/chats/chat_composer.h"
#include "ui/screens/chats/chat_message_list.h"
#include "ui/screens/chats/chat_view.h"

#include <QKeyEvent>

#include <algorithm>
#include <optional>
#include <vector>

namespace chatstest {

using chat_view::BubbleRow;
using models::Json;
using shelltest::kOwner;
using shelltest::kReception;

class ChatsTest : public shelltest::ShellTest {
protected:
    ChatsTest() { server.setClock(&clock.clock); }

    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    // The listed chat of a room and guest, once the list has it.
    models::Chat listed(int roomId, const QString& guestId = QString())
    {
        std::optional<models::Chat> found;
        EXPECT_TRUE(test::waitUntil([&] {
            if (!state->chats())
                return false;
            for (const models::Chat& c : state->chats()->chats()) {
                if (c.roomId == roomId && c.guestId == guestId)
                    found = c;
            }
            return found.has_value();
        }));
        return found.value_or(models::Chat{});
    }
    // A conversation view of a listed chat, shown in the window; waits for its messages.
    ChatView* openView(int roomId, const QString& guestId = QString(), QSize size = {700, 800})
    {
        const std::vector<int> before = hotel.linksOf(12, QStringLiteral("hotel"));
        auto* view = new ChatView(*state, listed(roomId, guestId), false);
        show(view, size);
        EXPECT_TRUE(test::waitUntil([&] {
            return !view->state()->controller()->loading() && !view->state()->controller()->messages().isEmpty();
        }));
        EXPECT_TRUE(test::waitUntil([&] { return view->state()->controller()->linkStatus() == RtStatus::online; }));
        // Online on the client's side may come before the server took the
        // link's sign-in: conversationLink() finds it only after.
        EXPECT_TRUE(test::waitUntil([&] {
            const std::vector<int> now = hotel.linksOf(12, QStringLiteral("hotel"));
            return std::any_of(now.begin(), now.end(),
                               [&](int id) { return std::find(before.begin(), before.end(), id) == before.end(); });
        })) << "the server took the conversation link's sign-in";
        return view;
    }
    // The conversation link of the hotel's side most recently opened.
    int conversationLink() const
    {
        const std::vector<int> ids = hotel.linksOf(12, QStringLiteral("hotel"));
        return ids.empty() ? -1 : ids.back();
    }
    static void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false,
                      const QString& text = QString())
    {
        QKeyEvent down(QEvent::KeyPress, key, mods, text, repeat);
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text, repeat);
        QCoreApplication::sendEvent(w, &up);
    }
    static const models::ChatMessage& last(const ChatView* view)
    {
        return view->state()->controller()->messages().back();
    }
};

} // namespace chatstest
