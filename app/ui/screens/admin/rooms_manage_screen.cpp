/*
 * Shows the rooms administration as one lazy list and saves files for other code through a dialog.
 * The state holds the rooms, the groups and the search; redraw() turns them into a flat vector of
 * entries, and the list asks build() for a widget by index and rebind() to fill it. Entries carry
 * indices into the state's lists, so entries and state have to match whenever a widget is filled.
 * Clicks start coroutines that wait for sheets, dialogs and pages, and these check that the screen
 * still exists before they go on using it.
 */
#include "ui/screens/admin/rooms_manage_screen.h"

#include "base/async.h"
#include "core/staged_file.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/rooms_manage_state.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/qr_cards_page.h"
#include "ui/screens/admin/room_edit_page.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/row_parts.h"
#include "ui/widgets/search_field.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

using models::ManagedRoom;

namespace {

// The link to the QR cards page, drawn as a card above the search.
class QrCardsLink final : public QAbstractButton {
public:
    explicit QrCardsLink(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("qrCardsLink"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Hover repaints the button when the pointer enters or leaves, which paintEvent needs
        // because it picks its fill by underMouse().
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        // 12 px below the card belong to it.
        row->setContentsMargins(16, 14, 12, 14 + 12);
        row->setSpacing(14);
        row->addWidget(new IconView(QStringLiteral("qr_code_2"), 28, QStringLiteral("primary"), this));
        const ui::RowTexts texts =
            ui::addRowTexts(row, this, {.titleFont = theme::font(15, 600), .textFont = theme::font(12.5)});
        m_title = texts.title;
        m_hint = texts.text;
        m_chevron = new IconView(QStringLiteral("chevron_right"), 22, QStringLiteral("textMuted"), this);
        row->addWidget(m_chevron);
    }
    void setTexts(const QString& title, const QString& hint)
    {
        m_title->setText(title);
        m_hint->setText(hint);
        // paintEvent draws no button text; the visible words are the two child views, so this sets
        // the text the button itself reports.
        setText(title);
        // The bar's printer button opens the same page under the same name:
        // the card is told by all it shows.
        ui::nameWhich(this, title, hint);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        // The half pixels keep the 1 px outline sharp and inside the widget; the bottom also
        // leaves out the 12 px gap. In a widget 80 px high the outline runs from 0.5 to 67.5,
        // while the gap still takes clicks.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -12.5);
        p.setPen(QPen(cc.hairline, 1));
        p.setBrush(underMouse() || hasFocus() ? cc.subtleFill : cc.cardBg);
        p.drawRoundedRect(card, 12, 12);
    }

private:
    TextView* m_title;
    TextView* m_hint;
    IconView* m_chevron;
};

// The search field as a list entry. The field is public because build() connects it, rebind()
// fills it and searchField() hands it out.
class SearchEntry final : public QWidget {
public:
    explicit SearchEntry(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("roomSearch"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 4);
        edit = ui::searchField(this);
        edit->setObjectName(QStringLiteral("roomSearchField"));
        edit->setMinimumHeight(44);
        col->addWidget(edit);
    }
    QLineEdit* edit;
};

// A building's caption with its number of rooms at the end.
class GroupTitle final : public QWidget {
public:
    explicit GroupTitle(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("roomGroup"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        // Made before the title, which takes the label as a constructor argument and shows it at
        // its end.
        count = new QLabel(this);
        count->setObjectName(QStringLiteral("roomGroupCount"));
        count->setTextFormat(Qt::PlainText);
        count->setFont(theme::font(12));
        theme::setColorRole(count, "textMuted");
        title = new SectionTitle(QString(), count, this);
        col->addWidget(title);
    }
    SectionTitle* title;
    QLabel* count;
};

// The row of one room inside its card slice.
class RoomRow final : public QAbstractButton {
public:
    explicit RoomRow(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("roomRow"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 9, 10, 9);
        row->setSpacing(14);
        m_icon = new IconView(QStringLiteral("meeting_room"), 22, QStringLiteral("textMuted"), this);
        row->addWidget(m_icon);
        const ui::RowTexts texts = ui::addRowTexts(
            row, this, {.titleFont = theme::font(15, 500), .textFont = theme::font(12.5), .textLines = 1, .spacing = 1});
        m_title = texts.title;
        m_subtitle = texts.text;
        row->addWidget(new IconView(QStringLiteral("more_vert"), 20, QStringLiteral("textMuted"), this));
        setMinimumHeight(58);
        // The list rebinds rows in place: a screen reader's Press opens the
        // room shown when it pressed.
        ui::pressesThroughClicks(this);
    }
    // Fills the row for one room. The number is a position in the state's rooms, not the room's
    // id, and is stored for the click handler to read; this-> is needed because the parameter
    // hides the field.
    void bind(int room, bool demo, const QString& title, const QString& subtitle)
    {
        this->room = room;
        m_icon->setIcon(demo ? QStringLiteral("science") : QStringLiteral("meeting_room"));
        m_title->setText(title);
        m_subtitle->setText(subtitle);
        // A room with nothing to tell gets a row with the title alone instead of an empty second
        // line.
        m_subtitle->setVisible(!subtitle.isEmpty());
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
    }
    QString titleText() const { return m_title->text(); }
    // isVisibleTo(this) asks whether the line would show if the row did, so the answer is right
    // even while the row itself is not on screen.
    QString subtitleText() const { return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString(); }
    // Stays -1 until the first bind(); actions() turns such an index away.
    int room = -1;

protected:
    void paintEvent(QPaintEvent*) override { ui::paintRowHighlight(*this, QRectF(rect()).adjusted(4, 3, -4, -3), 10); }

private:
    IconView* m_icon;
    TextView* m_title;
    TextView* m_subtitle;
};

RoomRow* rowOf(QWidget* slice) { return slice->findChild<RoomRow*>(); }

} // namespace

// The order matters: the widgets must exist before wire() connects to them, and the connections
// must stand before the load starts, so that no change it reports is missed. The load is spawned
// because a constructor cannot wait. The state is a child of the screen and goes with it.
RoomsManageScreen::RoomsManageScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new RoomsManageState(app, this))
{
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("rooms load"));
}

void RoomsManageScreen::buildUi()
{
    setObjectName(QStringLiteral("roomsManageScreen"));
    const L10n texts = L10n::of(this);
    m_page = SectionPage::fill(this, texts.t(QStringLiteral("web_rooms")));
    auto* print = new IconButton(QStringLiteral("print"), texts.t(QStringLiteral("qr_cards")));
    print->setObjectName(QStringLiteral("qrCardsAction"));
    connect(print, &QAbstractButton::clicked, this, &RoomsManageScreen::openQrCards);
    m_page->setActions({print});
    auto* add = new FloatingButton(QStringLiteral("add"), texts.t(QStringLiteral("room_add")));
    add->setObjectName(QStringLiteral("roomAddButton"));
    // edit() returns a task, so the click spawns it instead of naming it as a slot. No room means
    // add mode.
    connect(add, &QAbstractButton::clicked, this,
            [this] { async::spawn(edit(std::nullopt), QStringLiteral("room editor")); });
    m_page->setFloatingButton(add);
    m_list = new ui::LazyList();
    m_list->setObjectName(QStringLiteral("roomsList"));
    m_page->setList(m_list);
    m_page->setLoading(true);
}

void RoomsManageScreen::wire()
{
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
    connect(m_state, &RoomsManageState::changed, this, &RoomsManageScreen::redraw);
    common::snackFailures(this, m_state);
    // The rebinder answers false when the widget is of another kind than the entry now at that
    // index, or when the index is past the end.
    m_list->setRebinder([this](QWidget* w, int index) { return rebind(w, index); });
}

QLineEdit* RoomsManageScreen::searchField() const
{
    // Entry 1 is the search in whatever entriesNow() returns. The vector is empty until the first
    // redraw that gets past loading, hence the size check.
    if (m_entries.size() < 2)
        return nullptr;
    auto* entry = static_cast<SearchEntry*>(m_list->builtWidget(1));
    return entry ? entry->edit : nullptr;
}

// Joins the parts that apply with a middle dot. A room that is no demo, with check-in 14:00, no
// check-out and a first network "Lobby" gives "14:00–— · Wi-Fi: Lobby".
QString RoomsManageScreen::subtitle(const L10n& texts, const ManagedRoom& room)
{
    QStringList parts;
    if (room.demo)
        parts << texts.t(QStringLiteral("demo_room"));
    // One known time is enough to show the pair; a dash stands in for the other, so a reader can
    // tell which of the two is set.
    if (!room.checkin.isEmpty() || !room.checkout.isEmpty()) {
        const QString none = QString::fromUtf8("\u2014");
        parts << (room.checkin.isEmpty() ? none : room.checkin) + QString::fromUtf8("\u2013")
                     + (room.checkout.isEmpty() ? none : room.checkout);
    }
    if (!room.wifi.isEmpty())
        parts << QStringLiteral("Wi-Fi: ") + room.wifi.first().ssid;
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

// Flattens the groups into list order. With three rooms shown, groups holding rooms {0, 2} and {1}
// give seven entries: the link, the search, group 0, room 0 (first), room 2 (last), group 1, and
// room 1, which is both first and last.
std::vector<RoomsManageScreen::Entry> RoomsManageScreen::entriesNow() const
{
    using Kind = Entry::Kind;
    std::vector<Entry> out{{Kind::QrCards}, {Kind::Search}};
    const auto& groups = m_state->groups();
    // Holds both for a hotel without rooms and for a search that matches none; rebind() tells the
    // two apart. The search entry stays, so the user can change the text.
    if (groups.isEmpty()) {
        out.push_back({Kind::Empty});
        return out;
    }
    out.reserve(std::size_t(m_state->shownCount() + groups.size() + 2));
    for (int g = 0; g < groups.size(); ++g) {
        out.push_back({Kind::Group, g});
        const QList<int>& rooms = groups[g].rooms;
        for (int i = 0; i < rooms.size(); ++i)
            out.push_back({Kind::Room, g, rooms[i], i == 0, i == rooms.size() - 1});
    }
    return out;
}

void RoomsManageScreen::redraw()
{
    const RoomsManageState& s = *m_state;
    // While the page shows loading or an error the entries are left as they were.
    if (!m_page->showLoad(s.loading(), s.error()))
        return;
    std::vector<Entry> next = entriesNow();
    // Entries compare by kind, indices and edge flags, not by what a room is called. A renamed
    // room in the same place therefore compares equal and is just rebound, while a room added to a
    // group changes the shape and sets the list anew.
    if (next.size() != m_entries.size() || next != m_entries || m_list->count() != int(next.size())) {
        // Replaced before setEntries(), since build() and rebind() look up their index in
        // m_entries.
        m_entries = std::move(next);
        m_list->setEntries(int(m_entries.size()), [this](int index) { return build(index); });
    } else {
        // The same shape with other rooms in it (a reload): rebound in place.
        m_list->rebuildVisible();
    }
}

// Makes the widget for an entry's kind and connects it, then leaves the texts to rebind(), so new
// and reused widgets are filled by the same code. Nothing tied to one index may be fixed here,
// because the widget can later serve another entry of its kind.
QWidget* RoomsManageScreen::build(int index)
{
    using Kind = Entry::Kind;
    QWidget* w = nullptr;
    switch (m_entries[std::size_t(index)].kind) {
    case Kind::QrCards: {
        auto* link = new QrCardsLink();
        connect(link, &QAbstractButton::clicked, this, &RoomsManageScreen::openQrCards);
        w = link;
        break;
    }
    case Kind::Search: {
        auto* search = new SearchEntry();
        // Typing goes to the state alone; the list follows when the state reports a change and
        // redraw() runs.
        connect(search->edit, &QLineEdit::textChanged, m_state, [this](const QString& text) { m_state->setSearch(text); });
        w = search;
        break;
    }
    case Kind::Group:
        w = new GroupTitle();
        break;
    case Kind::Room: {
        auto* row = new RoomRow();
        // Reads row->room at the time of the click. Capturing the index instead would open the
        // wrong room once the row has been rebound.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            async::spawn(actions(row->room), QStringLiteral("room actions"));
        });
        // The edges are placeholders; rebind() sets the real ones from the entry.
        auto* slice = new CardSlice(false, false, row);
        // rebind() recognises the widget by this name, so it must be set before the call at the
        // end and must match the name checked there.
        slice->setObjectName(QStringLiteral("roomSlice"));
        w = slice;
        break;
    }
    case Kind::Empty: {
        auto* empty = new EmptyState(QStringLiteral("meeting_room"), QString());
        empty->setObjectName(QStringLiteral("roomsEmpty"));
        empty->setMinimumHeight(320);
        w = empty;
        break;
    }
    }
    rebind(w, index);
    return w;
}

// Fills a widget with the entry at index and returns false if it cannot serve it. The object name
// stands for the widget's type: it is checked before each static_cast, which itself checks
// nothing, so a renamed widget has to be renamed here too.
bool RoomsManageScreen::rebind(QWidget* w, int index)
{
    using Kind = Entry::Kind;
    // A widget may still carry an index from a longer list.
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    const Entry& e = m_entries[std::size_t(index)];
    const RoomsManageState& s = *m_state;
    const format::Context fc = format::contextOf(this);
    const QString name = w->objectName();
    switch (e.kind) {
    case Kind::QrCards:
        if (name != QLatin1String("qrCardsLink"))
            return false;
        static_cast<QrCardsLink*>(w)->setTexts(fc.t(QStringLiteral("qr_cards")), fc.t(QStringLiteral("qr_cards_hint")));
        return true;
    case Kind::Search: {
        if (name != QLatin1String("roomSearch"))
            return false;
        // The comparison below ignores case and outer spaces: with "Ab " in the field and "ab" as
        // the search, the text, its trailing space and the cursor stay as the user left them.
        QLineEdit* edit = static_cast<SearchEntry*>(w)->edit;
        edit->setPlaceholderText(fc.t(QStringLiteral("search_room")));
        edit->setAccessibleName(fc.t(QStringLiteral("search_room")));
        // A field built again (scrolled away and back) shows what is searched;
        // the one being typed in is left alone.
        if (edit->text().trimmed().toLower() != s.search()) {
            // Without the blocker setText() would emit textChanged and send the search back to the
            // state in the middle of a redraw.
            const QSignalBlocker block(edit);
            edit->setText(s.search());
        }
        return true;
    }
    case Kind::Group: {
        if (name != QLatin1String("roomGroup"))
            return false;
        auto* title = static_cast<GroupTitle*>(w);
        const RoomsManageState::Group& g = s.groups()[e.group];
        // Rooms with no building are gathered under the main building's caption.
        title->title->setText(g.building.isEmpty() ? fc.t(QStringLiteral("main_building")) : g.building);
        // Matches the rows below the caption, as entriesNow() writes one entry for each room of
        // the group.
        title->count->setText(QString::number(g.rooms.size()));
        return true;
    }
    case Kind::Room: {
        if (name != QLatin1String("roomSlice"))
            return false;
        auto* slice = static_cast<CardSlice*>(w);
        // Set on each rebind, because a reused slice may move from the middle of a card to its
        // first or last row.
        slice->setEdges(e.first, e.last);
        const ManagedRoom& room = s.rooms()[e.room];
        rowOf(slice)->bind(e.room, room.demo, format::roomOf(fc, room.title), subtitle(fc.texts, room));
        return true;
    }
    case Kind::Empty: {
        if (name != QLatin1String("roomsEmpty"))
            return false;
        auto* empty = static_cast<EmptyState*>(w);
        // Looks at all rooms, not at the groups: with 40 rooms and a search that matches none, the
        // text is "nothing_found" and the hint about adding rooms is left out.
        const bool none = s.rooms().isEmpty();
        empty->setTitle(fc.t(none ? QStringLiteral("rooms_empty") : QStringLiteral("nothing_found")));
        empty->setBody(none ? std::optional<QString>(fc.t(QStringLiteral("rooms_add_hint"))) : std::nullopt);
        return true;
    }
    }
    return false;
}

namespace {

// Plain functions around the waits: GCC 12 cannot keep an initializer list
// alive across a co_await.
QList<ui::SheetAction> roomActions(const format::Context& fc, bool mayDelete)
{
    // The first text of each action is the code that actions() compares with the sheet's answer;
    // change both together.
    QList<ui::SheetAction> actions = {
        {QStringLiteral("qr"), fc.t(QStringLiteral("room_qr")), QStringLiteral("qr_code_2")},
        {QStringLiteral("edit"), fc.t(QStringLiteral("edit")), QStringLiteral("edit")},
    };
    if (mayDelete)
        actions.append({QStringLiteral("del"), fc.t(QStringLiteral("delete")), QStringLiteral("delete"), true});
    return actions;
}

QString deleteBody(const format::Context& fc, const ManagedRoom& room)
{
    return fc.t(QStringLiteral("room_delete_body"), {{QStringLiteral("room"), room.title}});
}

} // namespace

// Runs the sheet and then the chosen action. The index is checked because it comes from a row or
// an outside caller and may not fit the rooms as they are now.
QCoro::Task<> RoomsManageScreen::actions(int index)
{
    if (index < 0 || index >= m_state->rooms().size())
        co_return;
    QPointer<RoomsManageScreen> self(this);
    // A copy, not a reference: a reload during the waits below may replace the list, and the same
    // index could then mean another room.
    const ManagedRoom room = m_state->rooms()[index];
    const format::Context fc = format::contextOf(this);
    const QList<ui::SheetAction> actions = roomActions(fc, m_state->mayDelete(room));
    const ui::SheetHeader header{format::roomOf(fc, room.title), m_state->guestLink(room)};
    const QString code = co_await ui::showActionSheet(this, actions, header, 520);
    // The screen may have been destroyed while the sheet was open, so self is tested before any
    // member is used. An empty code means nothing was chosen.
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("qr")) {
        co_await qr_cards_page::showRoomQr(this, m_app, room);
    } else if (code == QLatin1String("edit")) {
        const std::optional<ManagedRoom> editing = room;
        co_await edit(editing);
    } else if (code == QLatin1String("del")) {
        // The texts are named locals so that they live in the coroutine's frame until the question
        // is answered.
        const QString label = fc.t(QStringLiteral("delete"));
        const QString question = fc.t(QStringLiteral("room_delete_q"));
        const std::optional<QString> body = deleteBody(fc, room);
        const bool sure = co_await common::confirm(this, label, question, body, true);
        // Tested again, since the confirmation was another wait in which the screen could go away.
        if (!self || !sure)
            co_return;
        // Deletes by id, which still names the confirmed room if the list has changed meanwhile.
        co_await m_state->remove(room.id);
    }
}

// Takes the room by value, so the coroutine owns it however long it runs. Without a navigator
// around the screen it does nothing.
QCoro::Task<> RoomsManageScreen::edit(std::optional<ManagedRoom> room)
{
    QPointer<RoomsManageScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // Built inside the navigator: the page takes its texts from the language
    // of the window it is built in.
    auto* page = new RoomEditPage(m_app, std::move(room), nav);
    // Resumes when the page is left. The result counts as a save if it is a bool and true; the
    // type is tested first because toBool() would also accept a non-zero number, for one.
    const QVariant result = co_await nav->push(page);
    // Only a save reloads the list; leaving the editor any other way does not.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await m_state->load();
}

void RoomsManageScreen::openQrCards()
{
    if (ui::Navigator* nav = ui::Navigator::of(this))
        nav->open(new QrCardsPage(m_app, nav));
}

namespace rooms_manage_screen {

namespace {

// Where the user saves fileName; nothing when the dialog is cancelled or
// fails (the failure is told).
QCoro::Task<std::optional<QString>> askSavePath(QWidget* context, QString fileName)
{
    // Guards the message below: the dialog may outlast the widget it was opened for, and then the
    // failure goes untold.
    QPointer<QWidget> view(context);
    try {
        std::optional<QString> path = co_await forms::pickSavePath(context, fileName);
        co_return path;
    } catch (...) {
        if (view)
            common::showSnack(view, common::errorText(view, std::current_exception()), true);
    }
    // Reached after a failure. Callers see the same empty result as for a cancelled dialog and
    // simply stop, so the user is not told twice.
    co_return std::nullopt;
}

// Needs a living view; both callers test theirs after the last wait.
void tellSaved(QWidget* view, bool saved)
{
    const L10n texts = L10n::of(view);
    if (saved)
        common::showSnack(view, texts.t(QStringLiteral("file_saved")));
    else
        common::showSnack(view, texts.t(QStringLiteral("err_file_save")), true);
}

} // namespace

// The name and the bytes are taken by value because the dialog can stay open long after the
// caller's own copies are gone.
QCoro::Task<> saveBytes(QWidget* context, QString fileName, QByteArray bytes)
{
    QPointer<QWidget> view(context);
    const std::optional<QString> path = co_await askSavePath(context, fileName);
    if (!path)
        co_return;
    // Whole or not at all: a full disk or a folder that refuses the file
    // leaves nothing behind and is told as a failure.
    QSaveFile file(*path);
    // The steps run in order and stop at the first that fails. If 600 of 1000 bytes are written,
    // commit() is not reached and the target keeps its old content. The write goes ahead even when
    // the view is gone; just the message is dropped.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (view)
        tellSaved(view, saved);
}

// Differs from saveBytes() in that the content is already on disk and is moved instead of written.
// On a cancelled or failed dialog this returns before the move, so the file stays at filePath.
QCoro::Task<> saveFile(QWidget* context, QString fileName, QString filePath)
{
    QPointer<QWidget> view(context);
    const std::optional<QString> path = co_await askSavePath(context, fileName);
    if (!path)
        co_return;
    const bool saved = co_await StagedFile::moveIntoPlace(filePath, *path);
    if (view)
        tellSaved(view, saved);
}

} // namespace rooms_manage_screen
