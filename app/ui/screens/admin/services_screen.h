#pragma once
// The hotel's paid guest services: the view of ServicesScreenState
// (app/state). One card per service with its first photo, name, price line
// and on/off switch, in a lazy list; a service's sheet edits, translates or
// deletes it; the floating button opens the editor for a new one. Opened by
// the settings section and the tips' links as a page without arguments.
#include "models/hotel_service.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

class AppState;
class L10n;
class SectionPage;
class ServicesScreenState;
namespace ui {
class LazyList;
}

class ServicesScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit ServicesScreen(AppState& app, QWidget* parent = nullptr);

    ServicesScreenState* state() const { return m_state; }
    SectionPage* page() const { return m_page; }
    ui::LazyList* list() const { return m_list; }

    // The service's actions sheet and what is chosen in it.
    QCoro::Task<> actions(qint64 id);
    // The editor for a service, or for a new one; a save reloads the list.
    QCoro::Task<> edit(std::optional<models::HotelService> service);

    // The line under a service's name: its price, then "with date" and the
    // limit when they apply, joined with " · ".
    static QString subtitle(const L10n& texts, const models::HotelService& service, const QString& currency);

private:
    void buildUi();
    void wire();
    void redraw();
    QWidget* build(int index);
    bool rebind(QWidget* widget, int index);

    AppState& m_app;
    ServicesScreenState* m_state;
    SectionPage* m_page = nullptr;
    ui::LazyList* m_list = nullptr;
    // The list shows the empty state (no services).
    bool m_empty = false;
    std::exception_ptr m_shownError;
};
