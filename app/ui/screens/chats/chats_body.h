#pragma once
// The chats section's body. In the wide layout the chat list stands beside
// the conversation pane (a hairline between them), which shows the chosen
// conversation or, before one is chosen, the "select a chat" state; in the
// narrow one the list fills the section and conversations open as pages
// over the shell (the shell decides which, and when).
#include "models/work.h"
#include "state/chats/chats_controller.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppState;
class ChatView;
class ChatsPane;
class EmptyState;

namespace shell {

class ChatsBody final : public QWidget {
    Q_OBJECT
public:
    explicit ChatsBody(AppState& state, QWidget* parent = nullptr);

    // wide: list and pane side by side, the list listWidth wide.
    void setLayoutMode(bool wide, int listWidth);
    bool isWide() const { return m_wide; }

    // The conversation in the pane: a new view for another chat, the
    // "select a chat" state for none. The list highlights its row.
    void showChat(const std::optional<models::Chat>& chat);
    // The conversation on show in the pane, nullptr for none.
    ChatView* chatView() const;

    QWidget* listPlace() const;
    ChatsPane* chatsPane() const { return m_list; }
    QWidget* divider() const { return m_divider; }
    QWidget* pane() const { return m_pane; }
    EmptyState* selectChat() const { return m_select; }

private:
    void retranslate();

    AppState& m_state;
    bool m_wide = true;
    ChatsPane* m_list;
    QWidget* m_divider;
    QWidget* m_pane;
    EmptyState* m_select;
    QPointer<ChatView> m_view;
    std::optional<ChatKey> m_shown;
};

} // namespace shell
