#pragma once
// The rooms section: the view of RoomsScreenState (app/state). A grid of
// small room cards grouped by building, narrowed by a search field and four
// filter tabs with counts; a tap on a card opens the room page, and the
// grid reloads once it closes.
#include "models/work.h"
#include "ui/screens/section_frame.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppState;
class CountBadge;
class FlowLayout;
class Pill;
class QLineEdit;
class RoomsScreenState;
namespace ui {
class LazyList;
class RefreshArea;
}

// One room of the grid; the whole card is the tap target.
class RoomCard final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 170;
    static constexpr int kHeight = 112;

    explicit RoomCard(QWidget* parent = nullptr);
    void bind(const models::Room& room, std::function<void()> onTap);
    const models::Room& room() const { return m_room; }

    // What the card shows (tests).
    QString titleText() const;
    QString stateText() const;
    QColor stateColor() const;
    bool showsDemo() const;
    // The do-not-disturb pill, nullptr without one.
    QWidget* dndPill() const;
    // Where the title is painted, in the card's coordinates.
    QRect titleRect() const { return m_titleRect; }
    int badgeCount() const;

    QSize sizeHint() const override { return {kMaxWidth, kHeight}; }
    // Its height is fixed: a row of cards is measured without laying out
    // each card's texts for a width.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    // Puts the badge and the pills in their places for the card's size and
    // content: by hand, as a layout per card costs more than the card's
    // whole painting at every keystroke of the search.
    void place();

    models::Room m_room;
    bool m_bound = false;
    std::function<void()> m_onTap;
    // The title and the demo line are painted, not child widgets.
    QString m_title;
    QString m_demo;
    QRect m_titleRect;
    // Two, or one when a second line would run into the pills.
    int m_titleLines = 2;
    QRect m_demoRect;
    CountBadge* m_badge = nullptr;
    Pill* m_state;
    class FittedPill* m_dnd = nullptr;
};

class RoomsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit RoomsScreen(AppState& app, QWidget* parent = nullptr);
    ~RoomsScreen() override;

    RoomsScreenState* state() const { return m_state; }
    ScreenHeader* header() const { return m_frame.header(); }
    QLineEdit* searchField() const { return m_search; }
    // The grid while rooms are visible, else nullptr.
    ui::LazyList* list() const { return m_gridShown ? m_list : nullptr; }
    QWidget* body() const { return m_frame.body(); }
    int columns() const { return m_columns; }
    // The card on show for a room, nullptr when it is not built.
    RoomCard* cardOf(qint64 roomId) const;
    // Columns of tiles at most 170 px wide, 10 px apart, in a width.
    static int columnsFor(int width);

    // Opens the room page; once it is closed the rooms load again.
    QCoro::Task<> openRoom(models::Room room);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void wire();
    void redraw();
    void renderHeader();
    void renderGrid();
    void bindEntry(QWidget* widget, int index);
    void dropGrid();
    // Deletes the body, unless it is the grid, which is only hidden.
    void dropBody();
    // Puts the grid (made on first use) in the body's place.
    void showGrid();
    // Takes the grid out of sight for another body, keeping its rows.
    void hideGrid();
    int gridWidth() const;

    AppState& m_app;
    RoomsScreenState* m_state;
    SectionFrame m_frame;
    QLineEdit* m_search = nullptr;
    QPointer<QWidget> m_refresh; // the header's reload button
    // Kept while an empty state or a spinner shows instead: a search that
    // found nothing and the next keystroke that finds rooms again then
    // rebind the rows on show instead of building a grid anew.
    ui::LazyList* m_list = nullptr;
    QWidget* m_gridArea = nullptr; // the list in its pull-to-refresh area
    bool m_gridShown = false;
    QPointer<QWidget> m_viewport; // the grid's, while it is watched
    int m_columns = 1;
    int m_listedColumns = 0; // the columns of the rows built so far

    // What each entry of the grid shows: a building's caption, or a row of
    // cards of a group starting at an index.
    struct Entry {
        int group;
        bool caption;
        int first;
    };
    std::vector<Entry> m_entries;
    struct Shown {
        QString building;
        QList<models::Room> rooms;
    };
    std::vector<Shown> m_groups;
};
