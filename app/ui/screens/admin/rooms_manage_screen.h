#pragma once
// The rooms administration: the view of RoomsManageState (app/state). The
// hotel's rooms grouped by building under a link to the QR cards and a
// search, in one lazy list (a hotel can have a thousand rooms); a room's
// actions (its QR code, the editor, deleting it) from a sheet; the editor
// for new rooms from the floating button.
#include "models/managed_room.h"
#include "ui/widgets/navigator.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

class AppState;
class L10n;
class QLineEdit;
class RoomsManageState;
class SectionPage;
namespace ui {
class LazyList;
}

class RoomsManageScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit RoomsManageScreen(AppState& app, QWidget* parent = nullptr);

    RoomsManageState* state() const { return m_state; }
    SectionPage* page() const { return m_page; }
    ui::LazyList* list() const { return m_list; }
    // The search field while its entry is built, else nullptr.
    QLineEdit* searchField() const;

    // One entry of the list, in order.
    struct Entry {
        enum class Kind { QrCards, Search, Group, Room, Empty };
        Kind kind;
        int group = -1; // index into the state's groups
        int room = -1;  // index into the state's rooms
        bool first = false;
        bool last = false;

        bool operator==(const Entry&) const = default;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

    // The room's actions sheet and what is chosen in it.
    QCoro::Task<> actions(int room);
    // The editor for a room, or for new rooms; a save reloads the list.
    QCoro::Task<> edit(std::optional<models::ManagedRoom> room);
    void openQrCards();

    // The line under a room's title: "demo", the check-in and check-out
    // times, the first network; the empty text when none applies.
    static QString subtitle(const L10n& texts, const models::ManagedRoom& room);

private:
    void buildUi();
    void wire();
    void redraw();
    std::vector<Entry> entriesNow() const;
    QWidget* build(int index);
    bool rebind(QWidget* widget, int index);

    AppState& m_app;
    RoomsManageState* m_state;
    SectionPage* m_page = nullptr;
    ui::LazyList* m_list = nullptr;
    std::vector<Entry> m_entries;
};

namespace rooms_manage_screen {

// Offers bytes for saving under a proposed name (made a safe bare name) in
// the system's save dialog, writes them whole or not at all, and tells the
// outcome in a snack while context is still there: "file_saved" once the
// file is in place, an error otherwise; nothing when the user cancels.
QCoro::Task<> saveBytes(QWidget* context, QString fileName, QByteArray bytes);
// The same for a file already on disk (a download staged in a folder of our
// own): once the user chose a place, the file is moved there.
QCoro::Task<> saveFile(QWidget* context, QString fileName, QString filePath);

} // namespace rooms_manage_screen
