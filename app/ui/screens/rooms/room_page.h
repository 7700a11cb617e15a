#pragma once
// The room page: the view of RoomPageState (app/state). The room's state
// with its switches and the guest on the left, the room's latest
// conversations, requests, orders and reviews beside them (below them in
// narrow windows). Every way out closes the page with whether the server
// took a change; a conversation or request row closes it and hands the item
// to the shell's open routing, an order row opens the order over it.
#include "models/work.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>

class AppState;
class QBoxLayout;
class QVBoxLayout;
class RoomPageState;
class SectionPage;
class TitledCard;
struct PushOpen;
namespace ui {
class Switch;
}

namespace room_page {

// Pushes the page of room on context's navigator; true when the page closed
// after the server took a change of the room, false otherwise (also when
// no navigator holds context).
QCoro::Task<bool> openRoom(QWidget* context, AppState& app, models::Room room);

// From this width of the page's content on, two columns.
inline constexpr int kTwoColumnsFrom = 900;

} // namespace room_page

class RoomPage final : public ui::Page {
    Q_OBJECT
public:
    RoomPage(AppState& app, models::Room room, QWidget* parent = nullptr);

    RoomPageState* state() const { return m_state; }
    SectionPage* section() const { return m_page; }
    ui::Switch* occupiedSwitch() const { return m_occupied; }
    // nullptr for a housemaid.
    ui::Switch* blockedSwitch() const;
    bool twoColumns() const;
    // The list cards on show, in order, by their list's name ("chats",
    // "requests", "orders", "reviews"), and the texts of their rows.
    QStringList listCards() const;
    QStringList rowTexts(const QString& list) const;
    // The texts of the guest card's rows.
    QStringList guestRows() const;
    // The tappable rows of a list card.
    QList<QWidget*> rows(const QString& list) const;
    // The empty text in place of the list column when no list is granted.
    bool showsNoLists() const;

    // The switches' actions: blocking asks the user first.
    QCoro::Task<> toggleOccupied(bool on);
    QCoro::Task<> toggleBlocked(bool on);
    // Closes the page with its changed value, then hands the open on.
    void openThere(const PushOpen& open);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();
    void renderStateCard();
    void renderGuestCard();
    void renderLists();
    void relayout();

    AppState& m_app;
    RoomPageState* m_state;
    SectionPage* m_page = nullptr;
    QWidget* m_body = nullptr;
    QBoxLayout* m_columns = nullptr;
    QWidget* m_left = nullptr;
    QVBoxLayout* m_leftLayout = nullptr;
    QWidget* m_listColumn = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    TitledCard* m_stateCard = nullptr;
    QWidget* m_pills = nullptr;
    QWidget* m_occupiedRow = nullptr;
    ui::Switch* m_occupied = nullptr;
    QWidget* m_blockedRow = nullptr;
    ui::Switch* m_blocked = nullptr;
    TitledCard* m_guestCard = nullptr;
    QList<QPair<QString, TitledCard*>> m_listCards;
    QWidget* m_noLists = nullptr;
};
