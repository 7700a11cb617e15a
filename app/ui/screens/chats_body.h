#pragma once
// The chats section's body. In the wide layout the chat list stands beside
// the conversation pane (a hairline between them), in the narrow one the
// list fills the section and conversations open as pages over the shell.
// The chat list and the conversation view are not part of this version yet:
// the list's place holds the section's placeholder and the pane shows the
// "select a chat" state that greets the user before any chat is chosen.
#include <QWidget>

class AppState;
class EmptyState;

namespace shell {

class SectionPlaceholder;

class ChatsBody final : public QWidget {
    Q_OBJECT
public:
    explicit ChatsBody(AppState& state, QWidget* parent = nullptr);

    // wide: list and pane side by side, the list listWidth wide.
    void setLayoutMode(bool wide, int listWidth);
    bool isWide() const { return m_wide; }

    QWidget* listPlace() const;
    QWidget* divider() const { return m_divider; }
    QWidget* pane() const { return m_pane; }
    EmptyState* selectChat() const { return m_select; }

private:
    void retranslate();

    bool m_wide = true;
    SectionPlaceholder* m_list;
    QWidget* m_divider;
    QWidget* m_pane;
    EmptyState* m_select;
};

} // namespace shell
