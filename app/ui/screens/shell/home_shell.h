#pragma once
// The signed-in shell: the sections the user's record grants (statistics,
// chats, requests, orders, menu, rooms) and settings always, last; the rail
// on the leading side of windows 680 pixels wide or more and the bottom bar
// below that; each section's screen built on its first visit and kept alive
// while hidden. The root view builds one shell per hotel and session and
// throws it away when either changes, so a shell never carries one hotel's
// screens into another.
//
// While the user's record is still being fetched only settings shows; the
// shell rebuilds whenever the session notifies, and the sections then follow
// the record.
#include "models/account.h"
#include "models/work.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/screens/shell/shell_scope.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

struct PushOpen;

class AppState;
class ChatPage;
class ChatsController;
class L10n;
class QStackedWidget;
class QVBoxLayout;

namespace ui {
class Navigator;
}
namespace shell {
class BannerStrip;
class NavRail;
class BottomNav;
class ChatsBody;
}

class HomeShell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 840;
    static constexpr int kRailWidth = 680;

    explicit HomeShell(AppState& state, QWidget* parent = nullptr);

    AppState& state() const { return m_state; }

    // The sections a record grants, in navigation order, settings last, with
    // their labels in a language. No record grants nothing but settings.
    static QList<shell::NavItem> items(const L10n& texts, const std::optional<models::Me>& me);
    // The first granted of the six sections, else "settings".
    static QString startSection(const std::optional<models::Me>& me);
    // The width of the chat list beside an open conversation.
    static int chatListWidthFor(int width) { return width >= 1200 ? 380 : 320; }

    QString section() const { return m_section; }
    QList<shell::NavItem> items() const { return m_items; }
    QSet<QString> visited() const { return m_visited; }
    bool isWide() const { return m_wide; }
    bool showsRail() const;
    int chatListWidth() const { return m_chatListWidth; }

    shell::NavRail* rail() const { return m_rail; }
    shell::BottomNav* bottomNav() const { return m_bottom; }
    ShellScope* scope() const { return m_scope; }
    ui::Navigator* navigator() const { return m_navigator; }
    // The strip of banners above the sections.
    shell::BannerStrip* bannerStrip() const { return m_banners; }
    // The body of a section: its screen once visited, else an empty box;
    // nullptr for a section not on show.
    QWidget* sectionBody(const QString& key) const;
    // The screen of a section, nullptr until its first visit.
    QWidget* sectionScreen(const QString& key) const;
    // Routes an opened notification to its section. By value: the open the
    // session hands over is its pending one, which taking it clears.
    void routeOpen(PushOpen open);

    // Opens a conversation: in the pane beside the list when wide, on a page
    // of its own over the shell when narrow; the chats section comes first.
    void openChat(const models::Chat& chat);
    // The conversation in the pane of the wide layout.
    const std::optional<models::Chat>& selectedChat() const { return m_selectedChat; }
    // The conversation page the shell pushed while it is open, else nullptr.
    ChatPage* chatRoute() const;
    bool chatRouteOpen() const { return m_chatRouteOpen; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void selectSection(const QString& key);
    void rebuild();
    void layoutPass(int width);
    void syncSections();
    void publishSectionLater();
    QWidget* buildScreen(const QString& key, QWidget* host);
    void onSearchShortcut();
    QWidget* makeAccountButton();
    // After the first frame: the question about notifications, then the open
    // still pending.
    QCoro::Task<> startUp();
    void pushChat(models::Chat chat);
    // Moves the conversation between the pane and a page of its own when the
    // layout and what shows allow it.
    void moveChat();
    void removeChatRoute();
    void showSelectedChat();
    // The reply field of the conversation on show takes the keyboard.
    void focusReply();
    // Runs fn after the current frame, only while this shell still stands.
    void afterFrame(std::function<void()> fn);
    // The chat an open names: by monitored room and guest for a guest's own
    // chat, the room's shared chat otherwise.
    static std::optional<models::Chat> chatOf(const ChatsController& chats, const PushOpen& open);

    AppState& m_state;
    QString m_section;
    QSet<QString> m_visited;
    QList<shell::NavItem> m_items;
    bool m_wide = false;
    int m_chatListWidth = 320;
    bool m_shownOnce = false;

    ui::Navigator* m_navigator;
    QWidget* m_body;
    ShellScope* m_scope;
    shell::NavRail* m_rail;
    shell::BottomNav* m_bottom;
    shell::BannerStrip* m_banners;
    QStackedWidget* m_stack;
    // One box per section on show, keyed by section; a box gets its screen
    // on the section's first visit.
    QHash<QString, QWidget*> m_boxes;
    QHash<QString, QPointer<QWidget>> m_screens;
    QPointer<shell::ChatsBody> m_chats;

    // The conversations: the one in the pane (wide), and the page pushed for
    // one (narrow). A page whose generation is no longer current leaves the
    // open chat alone when it closes.
    std::optional<models::Chat> m_selectedChat;
    bool m_chatRouteOpen = false;
    int m_chatGeneration = 0;
    QPointer<ChatPage> m_chatRoute;
    // The question a move of the conversation waits for.
    QPointer<QWidget> m_awaitedQuestion;
};
