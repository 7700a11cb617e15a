#pragma once
// One open conversation: the view of ConversationState (app/state), which
// owns the conversation's controller. A header (the room, the guest's
// language, a spinner while the conversation's link reconnects, refresh),
// the messages (chat_message_list.h) and the reply box (chat_composer.h).
// Each conversation gets a view of its own: the shell builds a new one for
// another chat instead of changing this one's.
//
// ChatPage is the same view on a page of its own, with a back button, for
// the narrow layout.
#include "models/work.h"
#include "ui/widgets/navigator.h"

#include <QWidget>

class AppState;
class ChatComposer;
class ConversationState;
class CountryFlag;
class IconButton;
class RoomAvatar;
class Spinner;
class TextView;
namespace chat_view {
class MessageList;
}

class ChatView final : public QWidget {
    Q_OBJECT
public:
    ChatView(AppState& app, models::Chat chat, bool page, QWidget* parent = nullptr);
    ~ChatView() override;

    ConversationState* state() const { return m_state; }
    chat_view::MessageList* messages() const { return m_messages; }
    ChatComposer* composer() const { return m_composer; }
    bool isPage() const { return m_page; }
    IconButton* backButton() const { return m_back; }
    IconButton* refreshButton() const { return m_refresh; }
    // The reconnecting spinner while the conversation's link is not online.
    bool showsReconnecting() const;
    QString titleText() const;
    QString subtitleText() const;

signals:
    // The back button of a page.
    void backRequested();

private:
    void buildUi();
    void wire();
    void redraw();
    void renderHeader();
    void keepTabOrder();

    AppState& m_app;
    bool m_page;
    ConversationState* m_state;
    QWidget* m_header = nullptr;
    IconButton* m_back = nullptr;
    RoomAvatar* m_avatar = nullptr;
    TextView* m_title = nullptr;
    CountryFlag* m_flag = nullptr;
    TextView* m_subtitle = nullptr;
    Spinner* m_reconnecting = nullptr;
    IconButton* m_refresh = nullptr;
    chat_view::MessageList* m_messages = nullptr;
    ChatComposer* m_composer = nullptr;
};

class ChatPage final : public ui::Page {
    Q_OBJECT
public:
    ChatPage(AppState& app, models::Chat chat, QWidget* parent = nullptr);
    ChatView* view() const { return m_view; }
    const models::Chat& chat() const { return m_chat; }

private:
    models::Chat m_chat;
    ChatView* m_view;
};
