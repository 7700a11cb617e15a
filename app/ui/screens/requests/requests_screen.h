#pragma once
// The requests section: the view of RequestsScreenState (app/state), which
// holds what is listed and does the work. This file builds the widgets,
// redraws them from the state on its changed(), turns its failures into
// snack bars, tells it whether the section is on show, and lays the cards
// out in one to three columns. The shell's routing of an opened notification
// highlights a request through state(); the request revealed takes the
// keyboard focus, where the user goes on from.
#include "ui/screens/section_frame.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppState;
class RequestCard;
class RequestsScreenState;
namespace ui {
class LazyList;
}

namespace requests_screen {
// The types of the filter menu for a role (housemaids get their own).
QList<qint64> filterTypes(std::optional<qint64> roleId);
} // namespace requests_screen

class RequestsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit RequestsScreen(AppState& app, QWidget* parent = nullptr);

    RequestsScreenState* state() const { return m_state; }
    // The card on show for a request, nullptr when it is not built.
    RequestCard* cardOf(qint64 id) const;
    // The list while requests are listed, else nullptr.
    ui::LazyList* list() const { return m_list; }
    ScreenHeader* header() const { return m_frame.header(); }
    // The cards side by side at the screen's width.
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void wire();
    void redraw();
    void renderHeader();
    void renderList();
    void bindRow(QWidget* row, int index);
    void reveal(qint64 id, int index);
    // The revealed request's card takes the focus once it is built.
    void focusRevealed();

    AppState& m_app;
    RequestsScreenState* m_state;
    SectionFrame m_frame;
    int m_columns = 1;

    QWidget* m_lockedNote = nullptr;
    ui::LazyList* m_list = nullptr;
    int m_listedColumns = 0;
    // A request revealed whose card is not built yet.
    std::optional<qint64> m_focusPending;
};
