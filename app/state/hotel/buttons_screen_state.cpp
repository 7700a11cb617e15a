/*
 * Holds the guest page's buttons as one flat list and carries out the edits made to it. Moves
 * change the list here first, redraw it and send the whole order through saveOrder() and
 * sendOrders(). The other edits go through run() and show only when load() brings the list back.
 * Rows are grouped from the flat list when needed, so the list has to stay sorted by position. The
 * tables of standard buttons and icons come first, with the lookups that use them.
 */
#include "state/hotel/buttons_screen_state.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "models/saturating.h"
#include "state/app_state.h"

#include <QPointer>

#include <algorithm>

using models::Json;
using models::RoomButton;
using models::utf8;

namespace buttons_screen {

// The Russian text is data: standardParams() sends it as the label, while the user is shown the
// title found under the last column's key. The placeholders in the menu link are sent as they
// stand.
const std::array<StandardButton, 11> kStandardButtons = {{
    {"chat", "Чат с ресепшеном", "popup", "2", true, "btn_std_chat"},
    {"room_service", "Обслуживание", "popup", "9", false, "btn_std_room_service"},
    {"services", "Услуги", "popup", "12", false, "btn_std_services"},
    {"menu", "Меню", "href", "/get-menu/{slug}/{room}", false, "btn_std_menu"},
    {"reception", "Ресепшен", "popup", "1", false, "btn_std_reception"},
    {"problem", "Сообщить о неполадке", "popup", "3", false, "btn_std_problem"},
    {"wifi", "Wi-Fi", "popup", "8", false, "btn_std_wifi"},
    {"review", "Оставить отзыв", "popup", "5", true, "btn_std_review"},
    {"dnd", "Не беспокоить", "popup", "10", false, "btn_std_dnd"},
    {"alarm", "Разбудить", "popup", "6", false, "btn_std_alarm"},
    {"taxi", "Вызвать такси", "popup", "4", false, "btn_std_taxi"},
}};

const std::array<IconKey, 10> kIconKeys = {{
    {"", "block"},
    {"plus", "add_circle"},
    {"star", "star"},
    {"heart", "favorite"},
    {"bell", "notifications"},
    {"gift", "redeem"},
    {"coffee", "local_cafe"},
    {"car", "directions_car"},
    {"key", "key"},
    {"tool", "build"},
}};

// The result points into a constant table and stays valid across a wait. An unknown key, the empty
// one included, gives nullptr.
const StandardButton* standardButton(const QString& key)
{
    for (const StandardButton& s : kStandardButtons)
        if (key == QLatin1String(s.key))
            return &s;
    return nullptr;
}

bool isIconKey(const QString& key)
{
    return std::any_of(kIconKeys.begin(), kIconKeys.end(),
                       [&](const IconKey& k) { return key == QLatin1String(k.key); });
}

QString iconGlyph(const QString& key)
{
    // The empty key would match the table's first row and give "block"; a button without an icon
    // gets the general glyph instead, as an unknown key does.
    if (!key.isEmpty())
        for (const IconKey& k : kIconKeys)
            if (key == QLatin1String(k.key))
                return QString::fromLatin1(k.glyph);
    return QStringLiteral("smart_button");
}

QString buttonTitle(const L10n& texts, const RoomButton& button)
{
    // The match is by label text and not by key: a standard button the user renamed shows its own
    // label, and an own button with exactly a standard text shows the translated title.
    for (const StandardButton& s : kStandardButtons)
        if (button.label == s.labelText())
            return texts.t(QString::fromLatin1(s.titleKey));
    return button.label;
}

} // namespace buttons_screen

namespace {

Json idParams(qint64 id)
{
    Json p = Json::object();
    p["id"] = id;
    return p;
}

} // namespace

ButtonsScreenState::ButtonsScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      // The buttons held stay on a failure; the view shows the failure instead.
      m_load(this,
             {.request = [&app]() -> QCoro::Task<QList<RoomButton>> {
                  // The capture lives in the lambda object, not in the coroutine's frame, so app
                  // is read before the first wait; later the screen and its lambda may be gone.
                  Cabinet cabinet(app.api());
                  const QString op = QStringLiteral("getButtons");
                  QList<RoomButton> buttons = models::recordList<RoomButton>(co_await cabinet.list(op));
                  sortByPosition(buttons);
                  co_return buttons;
              },
              .apply = [this](QList<RoomButton>&& buttons) { m_buttons = std::move(buttons); },
              .changed = [this] { emit changed(); }})
{
}

Cabinet& ButtonsScreenState::cabinet()
{
    if (!m_cabinet)
        m_cabinet.emplace(m_app.api());
    return *m_cabinet;
}

void ButtonsScreenState::sortByPosition(QList<RoomButton>& buttons)
{
    // Equal positions keep the server's order.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const RoomButton& a, const RoomButton& b) { return a.position < b.position; });
}

QMap<qint64, ButtonsScreenState::Row> ButtonsScreenState::rowsOf(const QList<RoomButton>& buttons)
{
    // QMap keeps the row numbers ascending, which lastKey() and the flat order in saveOrder() rely
    // on. Within a row the buttons keep the order of the list given.
    QMap<qint64, Row> rows;
    for (const RoomButton& b : buttons)
        rows[b.row].append(b);
    return rows;
}

int ButtonsScreenState::cols(const Row& row)
{
    // An empty row counts as two columns, the default addPlan() uses too. Otherwise the first
    // button speaks for its row: its full width wins over the number, and a stored 0 or 7 is taken
    // as 1 or 3.
    if (row.isEmpty())
        return 2;
    const RoomButton& first = row.first();
    if (first.fullWidth)
        return 1;
    return int(std::clamp<qint64>(first.columns, 1, 3));
}

QString ButtonsScreenState::layoutLabel(const L10n& texts, const Row& row)
{
    const int c = cols(row);
    if (c == 1)
        return texts.t(QStringLiteral("btn_full_width"));
    return texts.t(QStringLiteral("btn_cols_n"), {{QStringLiteral("n"), c}});
}

qint64 ButtonsScreenState::lastRowNumber() const
{
    const QMap<qint64, Row> all = rows();
    // 0 means either no rows at all or a last row numbered 0.
    return all.isEmpty() ? 0 : all.lastKey();
}

qint64 ButtonsScreenState::newRowNumber() const
{
    // Gaps are not filled: after rows 0, 2 and 5 the new one is 6. An empty list starts at 0.
    const QMap<qint64, Row> all = rows();
    // A row number at the top of the range has no next: the new row is that one.
    return all.isEmpty() ? 0 : models::saturatingAdd(all.lastKey(), 1);
}

std::optional<RoomButton> ButtonsScreenState::button(qint64 id) const
{
    for (const RoomButton& b : m_buttons)
        if (b.id == id)
            return b;
    return std::nullopt;
}

QCoro::Task<> ButtonsScreenState::load() { return m_load.load(); }

bool ButtonsScreenState::move(qint64 id, int delta)
{
    const std::optional<RoomButton> b = button(id);
    if (!b)
        return false;
    // The target is looked up inside the button's own row. With A, B and C in a row, moving C by
    // +1 is refused, and moving A by +1 makes it change places with B.
    const Row row = rows().value(b->row);
    qsizetype index = -1;
    for (qsizetype k = 0; k < row.size(); ++k)
        if (row[k].id == id)
            index = k;
    const qsizetype target = index + delta;
    if (index < 0 || target < 0 || target >= row.size())
        return false;
    const qint64 otherId = row[target].id;
    const qint64 mine = b->position;
    const qint64 theirs = row[target].position;
    // The two trade positions: A at 4 and B at 7 become 7 and 4, and the sort below puts B first.
    for (RoomButton& x : m_buttons) {
        if (x.id == id)
            x.position = theirs;
        else if (x.id == otherId)
            x.position = mine;
    }
    // With equal positions the exchange alone would change nothing: the two
    // change places in the list too.
    qsizetype a = -1;
    qsizetype c = -1;
    for (qsizetype k = 0; k < m_buttons.size(); ++k) {
        if (m_buttons[k].id == id)
            a = k;
        else if (m_buttons[k].id == otherId)
            c = k;
    }
    // The sort that follows is stable and keeps this exchange: A and B, both at 0, come out as B,
    // A.
    if (mine == theirs && a >= 0 && c >= 0)
        m_buttons.swapItemsAt(a, c);
    sortByPosition(m_buttons);
    saveOrder();
    return true;
}

bool ButtonsScreenState::moveToRow(qint64 id, qint64 row)
{
    const std::optional<RoomButton> b = button(id);
    if (!b || b->row == row)
        return false;
    for (RoomButton& x : m_buttons) {
        if (x.id == id) {
            x.row = row;
            // Serves only to sort the button behind the others; saveOrder() replaces it with a
            // real index before anything is sent.
            x.position = kEndPosition;
        }
    }
    sortByPosition(m_buttons);
    saveOrder();
    return true;
}

QString ButtonsScreenState::itemsText(const QList<RoomButton>& buttons)
{
    // Made into text because sendOrders() passes the items as one string field, not as a nested
    // array.
    Json items = Json::array();
    for (const RoomButton& b : buttons) {
        Json item = Json::object();
        item["id"] = b.id;
        item["position"] = b.position;
        item["column_group"] = b.row;
        items.push_back(std::move(item));
    }
    return QString::fromStdString(items.dump());
}

void ButtonsScreenState::saveOrder()
{
    QList<RoomButton> flat;
    flat.reserve(m_buttons.size());
    const QMap<qint64, Row> all = rows();
    for (const Row& row : all)
        flat.append(row);
    // Positions run on through all rows: two buttons in row 0 and one in row 3 get 0, 1 and 2.
    // This removes equal positions and the end position set by moveToRow(), and leaves the list
    // sorted by both row and position.
    for (qsizetype i = 0; i < flat.size(); ++i)
        flat[i].position = i;
    m_buttons = std::move(flat);
    // A load that began before this order would draw the old one again.
    m_load.supersede();
    // Replaces an order still waiting, which loses nothing, as each text holds the whole list. If
    // sendOrders() is already running, its loop picks this one up.
    m_nextOrder = itemsText(m_buttons);
    emit changed();
    if (!m_orderBusy)
        async::spawn(sendOrders(), QStringLiteral("buttons order"));
}

QCoro::Task<> ButtonsScreenState::sendOrders()
{
    QPointer<ButtonsScreenState> self(this);
    m_orderBusy = true;
    // Tells of the last request only: a refused order followed by an accepted newer one still ends
    // in a load.
    bool accepted = false;
    // Two saves out at once could land in either order; the newest order
    // waits for the one out and goes last.
    while (m_nextOrder) {
        Json params = Json::object();
        params["items"] = utf8(*m_nextOrder);
        // Emptied before the wait, so that an order stored during the request keeps the loop
        // going.
        m_nextOrder.reset();
        const QString op = QStringLiteral("reorderButtons");
        accepted = co_await run(op, std::move(params));
        if (!self)
            co_return;
    }
    // Lowered before the load, so a move made while the list is loading starts a new round of
    // sending.
    m_orderBusy = false;
    // A refused order stays drawn until the next load.
    if (accepted)
        co_await load();
}

// The arguments are taken by value and so live in the coroutine's frame through the wait. An
// exception ends here as failed() and a false result. Callers still check their own pointer,
// because the screen may be gone by the time this returns.
QCoro::Task<bool> ButtonsScreenState::run(QString op, Json params)
{
    QPointer<ButtonsScreenState> self(this);
    try {
        co_await cabinet().run(op, std::move(params));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> ButtonsScreenState::toggle(qint64 id)
{
    QPointer<ButtonsScreenState> self(this);
    const QString op = QStringLiteral("toggleButton");
    Json params = idParams(id);
    // The new state is not worked out here; the button changes on screen when the load brings it.
    // After a refusal the list stays as it was.
    const bool ok = co_await run(op, std::move(params));
    if (self && ok)
        co_await load();
}

QCoro::Task<> ButtonsScreenState::remove(qint64 id)
{
    QPointer<ButtonsScreenState> self(this);
    const QString op = QStringLiteral("deleteButton");
    Json params = idParams(id);
    const bool ok = co_await run(op, std::move(params));
    if (self && ok)
        co_await load();
}

QCoro::Task<> ButtonsScreenState::removeRow(qint64 row)
{
    QPointer<ButtonsScreenState> self(this);
    // Collected before the first wait, since a load finishing between two requests may replace
    // m_buttons.
    QList<qint64> ids;
    for (const RoomButton& b : rows().value(row))
        ids.append(b.id);
    const QString op = QStringLiteral("deleteButton");
    for (const qint64 id : ids) {
        Json params = idParams(id);
        const bool ok = co_await run(op, std::move(params));
        if (!self)
            co_return;
        // Stops at the first refusal: of 4, 5 and 6 with 5 refused, 4 is gone and 6 is not tried.
        // The load below runs even so, to show what is left.
        if (!ok)
            break;
    }
    co_await load();
}

QCoro::Task<> ButtonsScreenState::setRowLayout(qint64 row, Layout layout)
{
    QPointer<ButtonsScreenState> self(this);
    // The request names the row's buttons, not the row itself. The ids go as JSON text, such as
    // "[3,8]".
    Json ids = Json::array();
    for (const RoomButton& b : rows().value(row))
        ids.push_back(b.id);
    Json params = Json::object();
    params["ids"] = ids.dump();
    params["full_width"] = layout.full ? 1 : 0;
    params["row_cols"] = layout.cols;
    const QString op = QStringLiteral("updateRowLayout");
    const bool ok = co_await run(op, std::move(params));
    if (self && ok)
        co_await load();
}

QCoro::Task<> ButtonsScreenState::reset()
{
    QPointer<ButtonsScreenState> self(this);
    const QString op = QStringLiteral("resetButtons");
    const bool ok = co_await run(op);
    if (self && ok)
        co_await load();
}

ButtonsScreenState::AddPlan ButtonsScreenState::addPlan(qint64 row, std::optional<qint64> cols,
                                                        std::optional<bool> full) const
{
    AddPlan plan;
    plan.row = row;
    const Row buttons = rows().value(row);
    // Kept beside the resolved width because standardParams() must know whether a width was
    // chosen: without one it uses the standard button's own, not the row's.
    plan.givenFull = full;
    plan.full = full ? *full : (!buttons.isEmpty() && buttons.first().fullWidth);
    // The first button's value as stored, not held to 1..3.
    plan.cols = cols ? *cols : (buttons.isEmpty() ? 2 : buttons.first().columns);
    // Taken from all rows, so a standard button placed in another row counts as used too. Buttons
    // with an empty key are left out.
    for (const RoomButton& b : m_buttons)
        if (!b.key.isEmpty())
            plan.usedKeys.insert(b.key);
    return plan;
}

Json ButtonsScreenState::standardParams(const buttons_screen::StandardButton& standard, const AddPlan& plan)
{
    // With no width chosen, "chat" goes out with full_width 1 and "taxi" with 0; a chosen width
    // applies to both.
    Json p = Json::object();
    p["button_id"] = 0;
    p["label"] = standard.label;
    p["action_type"] = standard.actionType;
    p["action_value"] = standard.actionValue;
    p["column_group"] = plan.row;
    // A standard button keeps its own width in an existing row; a new row
    // takes the layout chosen for it.
    p["full_width"] = (plan.givenFull ? *plan.givenFull : standard.fullWidth) ? 1 : 0;
    p["row_cols"] = plan.cols;
    return p;
}

QCoro::Task<> ButtonsScreenState::addStandard(QString key, AddPlan plan)
{
    const buttons_screen::StandardButton* standard = buttons_screen::standardButton(key);
    // An unknown key sends nothing and reports nothing.
    if (!standard)
        co_return;
    QPointer<ButtonsScreenState> self(this);
    const QString op = QStringLiteral("saveButton");
    Json params = standardParams(*standard, plan);
    const bool ok = co_await run(op, std::move(params));
    if (self && ok)
        co_await load();
}

ButtonsScreenState::Layout ButtonsScreenState::layoutStart(bool full, qint64 cols)
{
    // The count is held at 2 or more even for full width, so that {true, 1} starts as {true, 2}
    // and has a usable count if full width is switched off.
    return Layout{full, std::max<qint64>(cols, 2)};
}

// Entry 1 means full width; from 2 up the entry is the column count itself.
qint64 ButtonsScreenState::layoutEntry(Layout layout) { return layout.full ? 1 : layout.cols; }

ButtonsScreenState::Layout ButtonsScreenState::layoutChosen(Layout layout, int entry)
{
    // Choosing full width leaves the count alone: {false, 3} with entry 1 becomes {true, 3}, and
    // entry 2 then gives {false, 2}.
    layout.full = entry == 1;
    if (entry > 1)
        layout.cols = entry;
    return layout;
}

ButtonsScreenState::Layout ButtonsScreenState::layoutSaved(Layout layout)
{
    // The count remembered during the choice is dropped for full width: {true, 3} is saved as
    // {true, 1}, {false, 3} as it is.
    return Layout{layout.full, layout.full ? 1 : layout.cols};
}
