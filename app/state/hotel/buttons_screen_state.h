#pragma once
// What the buttons screen shows and does, without a widget: the buttons of
// the hotel's guest page in their rows, and every change to them. The guest
// page shows its buttons in rows of one full-width button or two or three
// side by side; a row exists only through the buttons that carry its number.
//
// Everything lives on the server: after each accepted change the whole list
// is read again. Only the order is drawn before the server answers, and its
// saves go out one at a time, the newest order last. The view redraws on
// changed(); failures the user must hear of come as failed().
//
// Also here, for the screen and the button editor: the platform's standard
// buttons, the icon keys, and the title a button is shown under.
#include "core/cabinet.h"
#include "models/room_button.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <exception>
#include <optional>

class AppState;
class L10n;

namespace buttons_screen {

// One of the buttons the platform knows. The default label is stored on the
// server as it stands and is how a standard button keeps being recognised:
// it is compared byte for byte and never translated.
struct StandardButton {
    const char* key;
    const char* label; // UTF-8
    const char* actionType;
    const char* actionValue;
    bool fullWidth;
    const char* titleKey;

    QString labelText() const { return QString::fromUtf8(label); }
};

// In the order of the add sheet and of the title lookup.
extern const std::array<StandardButton, 11> kStandardButtons;
const StandardButton* standardButton(const QString& key);

// The icon keys in the order of the editor's chooser, with their glyphs;
// the empty key is "no icon".
struct IconKey {
    const char* key;
    const char* glyph;
};
extern const std::array<IconKey, 10> kIconKeys;
// The glyph of a key; the generic button glyph for an empty or unknown key.
QString iconGlyph(const QString& key);
bool isIconKey(const QString& key);

// The text a button is shown under: the catalogue title of the first
// standard button whose default label equals the label exactly (whatever
// the button's key), else the label itself.
QString buttonTitle(const L10n& texts, const models::RoomButton& button);

} // namespace buttons_screen

class ButtonsScreenState final : public QObject {
    Q_OBJECT
public:
    using Row = QList<models::RoomButton>;
    // Past every position the page can hold: a button moved into a row goes
    // to its end.
    static constexpr qint64 kEndPosition = 0x100000;

    // A row's layout: full width, or 2 or 3 side by side.
    struct Layout {
        bool full = false;
        qint64 cols = 2;

        bool operator==(const Layout&) const = default;
    };

    // What adding into a row starts from.
    struct AddPlan {
        qint64 row = 0;
        // For an own button: the layout given, else the row's first button's.
        bool full = false;
        qint64 cols = 2;
        // The full flag given (adding into a new row), which a standard
        // button takes instead of its own.
        std::optional<bool> givenFull;
        // Keys of every listed button, shown or hidden.
        QSet<QString> usedKeys;
    };

    explicit ButtonsScreenState(AppState& app, QObject* parent = nullptr);

    // Sorted by position.
    const QList<models::RoomButton>& buttons() const { return m_buttons; }
    bool loading() const { return m_load.loading(); }
    std::exception_ptr error() const { return m_load.error(); }

    // The rows by row number, ascending; each in the list's order.
    QMap<qint64, Row> rows() const { return rowsOf(m_buttons); }
    static QMap<qint64, Row> rowsOf(const QList<models::RoomButton>& buttons);
    // A row's column count, from its first button: 1 for full width, else
    // its columns held to 1..3; an empty row counts 2.
    static int cols(const Row& row);
    // "Full width" or "n columns".
    static QString layoutLabel(const L10n& texts, const Row& row);
    // The highest row number plus 1 (held at the top of the range), or 0
    // without buttons.
    qint64 newRowNumber() const;
    // Where the floating button adds: the highest row number, or 0.
    qint64 lastRowNumber() const;
    // A listed button by id, or none.
    std::optional<models::RoomButton> button(qint64 id) const;

    // Moves a button one place within its row (-1 or +1) and saves the
    // order without waiting; false when it cannot move that way.
    bool move(qint64 id, int delta);
    // Moves a button to the end of another or a new row and saves the
    // order; false (nothing sent) when it is already there.
    bool moveToRow(qint64 id, qint64 row);
    // Numbers the positions 0..n-1 over the whole page, row by row, shows
    // the result at once and stores it. Saves never overlap: while one is
    // out, only the newest order waits for it.
    void saveOrder();
    // The "items" text of an order: compact JSON of {id, position,
    // column_group} per button, in that key order.
    static QString itemsText(const QList<models::RoomButton>& buttons);
    // Whether an order save is out or waiting.
    bool savingOrder() const { return m_orderBusy; }

    // A configuration operation; true when accepted, else failed() and false.
    QCoro::Task<bool> run(QString op, models::Json params = models::Json::object());
    QCoro::Task<> load();
    // The server flips the shown state; the switch's value is not sent.
    QCoro::Task<> toggle(qint64 id);
    QCoro::Task<> remove(qint64 id);
    // Deletes the row's buttons one at a time, stopping at the first
    // refusal; reloads in any case.
    QCoro::Task<> removeRow(qint64 row);
    QCoro::Task<> setRowLayout(qint64 row, Layout layout);
    QCoro::Task<> reset();

    AddPlan addPlan(qint64 row, std::optional<qint64> cols = std::nullopt,
                    std::optional<bool> full = std::nullopt) const;
    // What adding a standard button sends after "op".
    static models::Json standardParams(const buttons_screen::StandardButton& standard, const AddPlan& plan);
    // Adds a standard button as the plan says; reloads when accepted.
    QCoro::Task<> addStandard(QString key, AddPlan plan);

    // The layout dialog's rules: where it starts (fewer than 2 columns
    // start as 2), the entry selected (1 full width, else the columns; none
    // of the three entries for more than 3), the layout after choosing an
    // entry (choosing full width keeps the columns for a later choice), and
    // what saving gives (1 column when full width).
    static Layout layoutStart(bool full, qint64 cols);
    static qint64 layoutEntry(Layout layout);
    static Layout layoutChosen(Layout layout, int entry);
    static Layout layoutSaved(Layout layout);

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    Cabinet& cabinet();
    QCoro::Task<> sendOrders();
    static void sortByPosition(QList<models::RoomButton>& buttons);

    AppState& m_app;
    std::optional<Cabinet> m_cabinet;
    QList<models::RoomButton> m_buttons;
    // Superseded by every local order too: an answer to an older load is
    // dropped.
    OneShotLoad<QList<models::RoomButton>> m_load;
    bool m_orderBusy = false;
    std::optional<QString> m_nextOrder;
};
