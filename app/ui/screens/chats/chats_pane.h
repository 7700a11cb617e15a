#pragma once
// The list side of the chats section: the view of ChatsPaneState (app/state)
// over the session's chat list. A header with the title, the hotel's name
// (a way to the hotel switcher when the account has several) and the search
// field; then the chats, newest activity first, paged in by scrolling and
// refreshed by pulling; a tap opens a chat through the shell.
//
// The shell keeps one pane for the section, so the search text and the
// place in the list survive a change between the wide and narrow layouts.
#include "state/chats/chats_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class ChatTile;
class ChatsPaneState;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class TextView;
namespace ui {
class LazyList;
class RefreshArea;
class TappableRow;
}

class ChatsPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMoreAheadPx = 400;

    explicit ChatsPane(AppState& app, QWidget* parent = nullptr);

    ChatsPaneState* state() const { return m_state; }
    // The conversation open beside the list; its row is highlighted.
    void setSelected(std::optional<ChatKey> chat);
    std::optional<ChatKey> selected() const { return m_selected; }
    // What a tap on a row does (the shell's opener).
    void setOnOpen(std::function<void(const models::Chat&)> open) { m_onOpen = std::move(open); }
    // The shell's hotel switcher: the hotel line calls it when the account
    // has more than one hotel.
    void setObjectSwitcher(std::function<void()> show) { m_objectSwitcher = std::move(show); }
    // What a tap on the hotel line does.
    void openObjectSwitcher();
    bool hotelLineTappable() const;

    QLineEdit* searchField() const { return m_search; }
    // The list while chats are listed, else nullptr.
    ui::LazyList* list() const { return m_list; }
    ui::RefreshArea* refreshArea() const { return m_refresh; }
    QWidget* body() const { return m_body; }
    // The row on show for a chat, nullptr when it is not built.
    ChatTile* tileOf(const ChatKey& chat) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();
    void renderHeader();
    void renderList();
    void bindEntry(QWidget* widget, int index);
    QWidget* buildEntry(int index);
    void retranslate();

    AppState& m_app;
    ChatsPaneState* m_state;
    std::optional<ChatKey> m_selected;
    std::function<void(const models::Chat&)> m_onOpen;
    std::function<void()> m_objectSwitcher;

    // The title and the hotel's name: a way to the switcher with several
    // hotels, a plain heading with one.
    ui::TappableRow* m_titleBlock = nullptr;
    TextView* m_title = nullptr;
    TextView* m_hotel = nullptr;
    QWidget* m_expand = nullptr;
    QWidget* m_translateChip = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_keyHint = nullptr;
    QToolButton* m_clear = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
    ui::LazyList* m_list = nullptr;
    ui::RefreshArea* m_refresh = nullptr;
    bool m_attached = false;
};
