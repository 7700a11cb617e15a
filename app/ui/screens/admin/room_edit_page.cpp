/*
 * Builds the form for a room, or for several new rooms at once, and keeps it in step with a
 * RoomEditState that holds the values being edited. Typed text, picked times and network rows go
 * from the widgets to the state; the state's change signal leads back to redraw, which refreshes
 * the times, the network rows, the help under the number and the saving display. Text fields are
 * filled only when they are made, so a refresh does not overwrite what is being typed. Saving runs
 * as a coroutine on the state, and its outcome comes back as signals that show a message or finish
 * the page.
 */
#include "ui/screens/admin/room_edit_page.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/admin/room_edit_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/time_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The length limit given to the type, building and network fields. The number field does not get
// it: in add mode its text can name several rooms.
constexpr int kMaxText = 100;
constexpr int kFormWidth = 640;

// Two fields side by side, each taking half the row.
QWidget* pair(QWidget* start, QWidget* end)
{
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Equal stretch gives each field half of the row, and the top alignment keeps the two level
    // when one is taller than the other.
    line->addWidget(start, 1, Qt::AlignTop);
    line->addWidget(end, 1, Qt::AlignTop);
    return row;
}

} // namespace

RoomEditPage::RoomEditPage(AppState& app, std::optional<models::ManagedRoom> room, QWidget* parent)
    : EditPage(parent), m_state(new RoomEditState(app, std::move(room), this))
{
    // The order matters: wire connects widgets that buildUi makes, and redraw writes to them. The
    // state exists before all three, as each reads it.
    buildUi();
    wire();
    redraw();
    // The edits as they stand now are the clean state: a new room's empty
    // network row is not an edit.
    guardEdits(m_state);
}

void RoomEditPage::buildUi()
{
    setObjectName(QStringLiteral("roomEditPage"));
    setAutoFillBackground(true);
    const L10n t = L10n::of(this);
    const RoomEditState& s = *m_state;
    const bool add = s.addMode();

    FormColumn* form = buildFrame(t.t(add ? QStringLiteral("room_add") : QStringLiteral("room_edit")),
                                  t.t(add ? QStringLiteral("add") : QStringLiteral("save")), QStringLiteral("room"),
                                  QMargins(0, 0, 0, 24), kFormWidth);

    TextField::Options numberOptions;
    if (add)
        numberOptions.placeholder = t.t(QStringLiteral("room_numbers_hint"));
    // In add mode the field asks for room numbers in the plural, with a hint on how to write them;
    // in edit mode it holds the one room's number.
    ui_.number = new TextField(t.t(add ? QStringLiteral("room_numbers") : QStringLiteral("room_number")), s.number(),
                               numberOptions);
    ui_.number->setObjectName(QStringLiteral("roomNumber"));
    form->addRow(ui_.number);
    ui_.label = new TextField(t.t(QStringLiteral("room_type")), s.label(),
                              {QString::fromUtf8("VIP, Standard, Deluxe\u2026"), kMaxText, true});
    ui_.label->setObjectName(QStringLiteral("roomType"));
    form->addRow(ui_.label);
    ui_.building = new TextField(t.t(QStringLiteral("room_building")), s.building(),
                                 {QString::fromUtf8("A, B, Lounge, 2\u2026"), kMaxText, true});
    ui_.building->setObjectName(QStringLiteral("roomBuilding"));
    form->addRow(ui_.building);

    // The time fields take plain callbacks, not connections, so nothing detaches these when the
    // state is deleted. The guarded pointer turns null then, and a late call does nothing.
    QPointer<RoomEditState> state(m_state);
    ui_.checkin = new TimeField(t.t(QStringLiteral("check_in_time")), s.checkin(), [state](QString v) {
        if (state)
            state->setCheckin(v);
    });
    ui_.checkout = new TimeField(t.t(QStringLiteral("check_out_time")), s.checkout(), [state](QString v) {
        if (state)
            state->setCheckout(v);
    });
    form->addRow(pair(ui_.checkin, ui_.checkout));
    // Each meal is one row of start and end. The state keeps them as pairs, [meal][0] and
    // [meal][1], and setMeal tells them apart by its flag: false for the start, true for the end.
    for (int meal = 0; meal < 3; ++meal) {
        const QString name = t.t(QString::fromLatin1(models::ManagedRoom::kMealKeys[std::size_t(meal)]));
        auto* from = new TimeField(t.t(QStringLiteral("from"), {{QStringLiteral("meal"), name}}), s.meals()[std::size_t(meal)][0],
                                   [state, meal](QString v) {
                                       if (state)
                                           state->setMeal(meal, false, v);
                                   });
        auto* to = new TimeField(t.t(QStringLiteral("to")), s.meals()[std::size_t(meal)][1], [state, meal](QString v) {
            if (state)
                state->setMeal(meal, true, v);
        });
        // The end shows "to" beside its meal's start; to a screen reader,
        // which reads it alone, it names its meal as the start does
        // ("Breakfast · from", "Breakfast · to").
        to->setName(name + QStringLiteral(" \u00B7 ") + t.t(QStringLiteral("to")));
        // The page keeps the same fields in a flat array, start before end: meal 1 has its start
        // at 2 and its end at 3. redraw counts on this layout.
        ui_.meals[meal * 2] = from;
        ui_.meals[meal * 2 + 1] = to;
        form->addRow(pair(from, to));
    }

    // A fixed text in every language, as routers and guests write it.
    auto* wifiTitle = new QLabel(QStringLiteral("Wi-Fi"));
    wifiTitle->setTextFormat(Qt::PlainText);
    theme::setTextStyle(wifiTitle, ThemeX::tt().titleSmall);
    theme::setColorRole(wifiTitle, "textStrong");
    // A Latin text sets itself to the left even in a right-to-left page.
    wifiTitle->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute
                            | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    form->addRow(wifiTitle);
    // The networks have a column of their own, so a row's index in it is its index in the state's
    // list, whatever other rows the form has.
    auto* wifiHost = new QWidget();
    ui_.wifiColumn = new QVBoxLayout(wifiHost);
    ui_.wifiColumn->setContentsMargins(0, 0, 0, 0);
    ui_.wifiColumn->setSpacing(10);
    form->addRow(wifiHost);
    ui_.wifiAdd = new QPushButton(icons::icon(QStringLiteral("add"), ThemeX::cs().primary, 20),
                                  t.t(QStringLiteral("wifi_add")));
    ui_.wifiAdd->setObjectName(QStringLiteral("wifiAdd"));
    theme::setKind(ui_.wifiAdd, "text");
    auto* addRow = new QWidget();
    auto* addLine = new QHBoxLayout(addRow);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->addWidget(ui_.wifiAdd);
    addLine->addStretch(1);
    form->addRow(addRow);
    auto* hint = new QLabel(t.t(QStringLiteral("wifi_room_hint")));
    hint->setObjectName(QStringLiteral("wifiHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(theme::font(12.5));
    theme::setColorRole(hint, "textMuted");
    form->addRow(hint);
    // These views enter the map without a place in the column; syncWifiRows then puts them there
    // in the state's order.
    for (const RoomEditState::WifiRow& row : s.wifi())
        m_wifiViews.insert(row.key, makeWifiRow(row.key, row.name, row.pass));
    syncWifiRows();
}

// Makes the widgets of one network and ties them to the state by the row's key, not its position,
// so they still reach the right network after others are removed. The caller stores the view and
// places its row in the column, which gives it a parent.
RoomEditPage::WifiRowView RoomEditPage::makeWifiRow(int key, const QString& name, const QString& pass)
{
    const L10n t = L10n::of(this);
    WifiRowView v;
    v.row = new QWidget();
    v.row->setObjectName(QStringLiteral("wifiRow"));
    auto* line = new QHBoxLayout(v.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    v.name = new TextField(t.t(QStringLiteral("wifi_name")), name, {std::nullopt, kMaxText, false});
    // Guests read the password on their room's page anyway: shown as typed.
    v.pass = new TextField(t.t(QStringLiteral("wifi_password")), pass, {std::nullopt, kMaxText, false});
    auto* remove = new IconButton(QStringLiteral("close"), t.t(QStringLiteral("delete")));
    remove->setObjectName(QStringLiteral("wifiRemove"));
    v.remove = remove;
    line->addWidget(v.name, 1, Qt::AlignBottom);
    line->addWidget(v.pass, 1, Qt::AlignBottom);
    line->addWidget(remove, 0, Qt::AlignBottom);
    QPointer<RoomEditState> state(m_state);
    // The state is the context object of these three connections, so they end with it; that is why
    // the pointer is used without the check the time callbacks need.
    connect(v.name, &TextField::textChanged, m_state, [state, key](const QString& text) { state->setWifiName(key, text); });
    connect(v.pass, &TextField::textChanged, m_state, [state, key](const QString& text) { state->setWifiPass(key, text); });
    connect(remove, &QAbstractButton::clicked, m_state, [state, key] { state->removeWifi(key); });
    // Every network has these: named by the network, as typed.
    auto nameByNetwork = [pass = v.pass, remove, deleteText = t.t(QStringLiteral("delete"))](const QString& network) {
        ui::nameWhich(pass->edit(), pass->label(), network);
        remove->setTip(deleteText, network);
    };
    // textChanged reports only later edits, so the name the row starts with is applied by hand
    // once.
    nameByNetwork(name);
    connect(v.name, &TextField::textChanged, remove, nameByNetwork);
    return v;
}

// Brings the row widgets in line with the state's list in two passes: first the views whose key is
// gone are dropped, then the rest are created or moved to their index. The text of a kept row is
// not set from the state.
void RoomEditPage::syncWifiRows()
{
    // Rows keep their widgets (and the text being typed) while others come and go.
    QSet<int> keys;
    for (const RoomEditState::WifiRow& row : m_state->wifi())
        keys.insert(row.key);
    for (auto it = m_wifiViews.begin(); it != m_wifiViews.end();) {
        if (!keys.contains(it.key())) {
            // Deletion is deferred because this can run while the click of the row's own remove
            // button is still being handled.
            it->row->deleteLater();
            it = m_wifiViews.erase(it);
        } else {
            ++it;
        }
    }
    int index = 0;
    for (const RoomEditState::WifiRow& row : m_state->wifi()) {
        auto found = m_wifiViews.find(row.key);
        if (found == m_wifiViews.end())
            found = m_wifiViews.insert(row.key, makeWifiRow(row.key, row.name, row.pass));
        // A dropped row stays in the layout until it is really deleted, so indexes can be off for
        // a while. With rows 1, 2, 3 and 2 dropped, row 3 is still found at 2 instead of 1; it is
        // taken out and inserted at 1, ahead of the dying row. Rows already in place are not
        // touched.
        if (ui_.wifiColumn->indexOf(found->row) != index) {
            ui_.wifiColumn->removeWidget(found->row);
            ui_.wifiColumn->insertWidget(index, found->row);
        }
        ++index;
    }
}

// Follows the state's order rather than the map's, and leaves out a row that has no view yet.
QList<RoomEditPage::WifiRowView> RoomEditPage::wifiRows() const
{
    QList<WifiRowView> out;
    for (const RoomEditState::WifiRow& row : m_state->wifi())
        if (m_wifiViews.contains(row.key))
            out.append(m_wifiViews.value(row.key));
    return out;
}

// The time fields and the network rows are not connected here: they got their callbacks or
// connections when they were made.
void RoomEditPage::wire()
{
    connect(m_state, &RoomEditState::changed, this, &RoomEditPage::redraw);
    connect(ui_.number, &TextField::textChanged, m_state, &RoomEditState::setNumber);
    connect(ui_.label, &TextField::textChanged, m_state, &RoomEditState::setLabel);
    connect(ui_.building, &TextField::textChanged, m_state, &RoomEditState::setBuilding);
    connect(ui_.wifiAdd, &QAbstractButton::clicked, m_state, [this] {
        const int key = m_state->addWifi();
        // The new row has a view only if the state's change signal has already run redraw from
        // within addWifi; otherwise the focus stays where it was.
        if (m_wifiViews.contains(key))
            m_wifiViews.value(key).name->edit()->setFocus(Qt::OtherFocusReason);
    });
    connect(saveButton(), &QAbstractButton::clicked, this,
            [this] { async::spawn(save(), QStringLiteral("room save")); });
    // The state names the message by its translation key, and the item fills the message's "range"
    // placeholder. The page is not finished, so the entries can be corrected.
    connect(m_state, &RoomEditState::refused, this, [this](const QString& key, const QString& item) {
        common::showSnack(this, L10n::of(this).t(key, {{QStringLiteral("range"), item}}), true);
    });
    connect(m_state, &RoomEditState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    // Rooms that were skipped do not stop the page from finishing: their numbers are joined into
    // one message, such as "101, 102", and finish(true) is called either way.
    connect(m_state, &RoomEditState::saved, this, [this](const QStringList& skipped) {
        if (!skipped.isEmpty())
            common::showSnack(this, L10n::of(this).t(QStringLiteral("rooms_skipped"),
                                                     {{QStringLiteral("rooms"), skipped.join(QStringLiteral(", "))}}));
        finish(true);
    });
}

// Runs once from the constructor and then on each change of the state, so it must be fit to repeat
// at any time.
void RoomEditPage::redraw()
{
    const RoomEditState& s = *m_state;
    const L10n t = L10n::of(this);
    const int n = s.count();
    // The count is told only when adding more than one room: 3 gives the help text, while 1, or
    // any count in edit mode, clears it.
    ui_.number->setHelp(s.addMode() && n > 1 ? t.t(QStringLiteral("rooms_will_add"), {{QStringLiteral("n"), n}})
                                             : QString());
    ui_.checkin->setValue(s.checkin());
    ui_.checkout->setValue(s.checkout());
    for (int meal = 0; meal < 3; ++meal) {
        ui_.meals[meal * 2]->setValue(s.meals()[std::size_t(meal)][0]);
        ui_.meals[meal * 2 + 1]->setValue(s.meals()[std::size_t(meal)][1]);
    }
    syncWifiRows();
    showSaving(s.saving());
}

// Returns nothing about the outcome, which arrives through the signals connected in wire.
QCoro::Task<> RoomEditPage::save() { co_await m_state->save(); }
