/*
 * Turns the conversation state's entries into rows of a lazily built list, and keeps rows and
 * selection in step as the entries change. redraw() picks the body; with messages present,
 * renderList() looks for the smallest update that fits the change, and the list calls back into
 * build() or the rebinder, which both go through bind(). Row 0 belongs to the older messages'
 * spinner, so entry n sits at list index n + 1. The selection is two points kept here, not in the
 * rows: mouse events on the viewport move it, bind() and applySelection() show it, and
 * selectedText() reads it back from the entries.
 */
#include "ui/screens/chats/chat_message_list.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/chats/chat_controller.h"
#include "state/chats/conversation_state.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/link_text.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/spinner.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace chat_view {

// Sets up only the layout and the copy shortcut; there is no body until the first redraw().
MessageList::MessageList(ConversationState& state, Api& api, QWidget* parent)
    : QWidget(parent), m_state(state), m_api(api)
{
    setObjectName(QStringLiteral("messageList"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    // The shortcut works while the focus is on this widget or inside it, so a copy in another
    // field of the window is left to that field.
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &MessageList::copySelection);
}

// Maps a list index to its entry: index 1 is entries[0], and with 10 entries index 10 is the last.
// Row 0 and anything out of range give nullptr, which callers must check.
const ChatEntry* MessageList::entryAt(int index) const
{
    const QList<ChatEntry>& entries = m_state.entries();
    return index >= 1 && index <= entries.size() ? &entries[index - 1] : nullptr;
}

int MessageList::maxBubbleWidth() const
{
    // The list area's own width, the free room at its sides included.
    return chat_entries::bubbleMaxWidth(width());
}

// Built anew for each bind, so that a rebound row picks up the present width limit and the
// original/translated choice.
BubbleContext MessageList::context() const
{
    BubbleContext c;
    c.api = &m_api;
    c.chat = m_state.controller()->chat();
    c.maxWidth = maxBubbleWidth();
    c.showOriginal = m_state.showOriginal();
    // The callbacks are handed to the rows, so they hold a guarded pointer: once the controller is
    // gone, a press does nothing.
    QPointer<ChatController> controller = m_state.controller();
    c.retry = [controller](const models::ChatMessage& m) {
        if (controller)
            controller->retry(m);
    };
    c.discard = [controller](const models::ChatMessage& m) {
        if (controller)
            controller->discard(m);
    };
    return c;
}

// Messages win over the other states: while some are listed, a reload in progress or an error does
// not replace the list.
void MessageList::redraw()
{
    ChatController* c = m_state.controller();
    if (!c->messages().isEmpty()) {
        renderList();
        // A stop of Tab of its own, where the keys scroll the messages and
        // copy the text selected in them.
        m_list->setAccessibleName(L10n::of(this).t(QStringLiteral("chat_messages")));
        return;
    }
    // The list is itself the body, so m_list has to be reset with it. The remembered first message
    // and the selection refer to indexes of that list and go too; the next renderList() then
    // starts from nothing.
    common::retire(m_body);
    m_body = nullptr;
    m_list = nullptr;
    m_firstKey.clear();
    m_firstIndex = -1;
    m_selecting = false;
    m_anchor = m_head = Point{};
    const L10nContext l(this);
    if (c->loading()) {
        m_body = new QWidget();
        auto* col = new QVBoxLayout(m_body);
        col->addWidget(new Spinner(28, 2.5), 0, Qt::AlignCenter);
    } else if (c->error()) {
        // The retry may be pressed after the controller has gone, hence the guarded pointer here
        // as well.
        QPointer<ChatController> controller = c;
        m_body = new EmptyState(loadFailedIcon(), l.t(QStringLiteral("err_network")), std::nullopt,
                                EmptyState::retryButton(this, [controller] {
                                    if (controller)
                                        async::spawn(controller->reload(), QStringLiteral("conversation reload"));
                                }));
    } else {
        m_body = new EmptyState(QStringLiteral("chat_bubble"), l.t(QStringLiteral("chat_empty")),
                                l.t(QStringLiteral("chat_empty_hint")));
    }
    m_body->setObjectName(QStringLiteral("messagesState"));
    m_layout->addWidget(m_body);
    emit partsChanged();
}

namespace {

// The first message's item (days' items come before it): its index, or -1.
qsizetype firstMessage(const QList<ChatEntry>& entries)
{
    // The result counts in the entries, not in list rows: with a day first and a message after it
    // this is 1, while that message's row is 2.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].kind == ChatEntry::Kind::Message)
            return i;
    return -1;
}

} // namespace

// Tries the narrow updates first (a flag, a page put in front), then finds the old first message
// by its key, and only if that fails fills the list afresh. The narrow ones also compare the row
// counts, so a change that does not add up falls through to the general way.
void MessageList::renderList()
{
    const QList<ChatEntry>& entries = m_state.entries();
    const int count = int(entries.size()) + 1;
    // With serial 7 drawn last, an update numbered 8 is next. A redraw that still finds 7 is not,
    // which keeps the same page from being put in front twice; nor is 9, as change 8 was never
    // drawn here.
    const ConversationState::Update& update = m_state.lastUpdate();
    // This redraw follows the state's next change (not a theme or a language change, nor one missed).
    const bool next = update.serial == m_seenSerial + 1;
    m_seenSerial = update.serial;
    // Must run after the old key and index have been used to work out the shift, since it
    // overwrites both.
    const auto remember = [&] {
        const qsizetype first = firstMessage(entries);
        m_firstKey = first >= 0 ? entries[first].key : QString();
        m_firstIndex = int(first);
    };
    if (!m_list) {
        common::retire(m_body);
        m_list = new ui::LazyList();
        m_list->setObjectName(QStringLiteral("messages"));
        m_list->setAnchorBottom(true);
        m_list->setMargins(QMargins(14, 12, 14, 12));
        // Offers an already made widget for another index. It is bound only if its type suits that
        // item; on false it has not been touched.
        m_list->setRebinder([this](QWidget* widget, int index) {
            const ChatEntry* e = entryAt(index);
            const bool fits = index == 0 ? bool(qobject_cast<OlderRow*>(widget))
                : e && e->kind == ChatEntry::Kind::Day ? bool(qobject_cast<DayRow*>(widget))
                                                        : bool(qobject_cast<BubbleRow*>(widget));
            if (fits)
                bind(widget, index);
            return fits;
        });
        // Mouse and context menu events arrive at the viewport, not at this widget, so
        // eventFilter() watches it there.
        m_list->viewport()->installEventFilter(this);
        m_list->viewport()->setMouseTracking(false);
        QScrollBar* bar = m_list->verticalScrollBar();
        // Runs on every scroll step within the top 300 pixels, so loadOlder() can be called many
        // times over for one page.
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (value < kOlderAheadPx)
                async::spawn(m_state.controller()->loadOlder(), QStringLiteral("older messages"));
        });
        // Queued, so a load starts only after the list's layout pass has returned, not in the
        // middle of it.
        connect(m_list, &ui::LazyList::laidOut, this, &MessageList::askOlderIfRoom, Qt::QueuedConnection);
        // The flag is cleared before the signal goes out, so rows bound by a listener count for
        // the next layout. Layouts that bound no row stay silent.
        connect(m_list, &ui::LazyList::laidOut, this, [this] {
            if (std::exchange(m_rowsBound, false))
                emit partsChanged();
        });
        m_body = m_list;
        m_layout->addWidget(m_list);
        // The first message and the width are noted, and the signals connected, before
        // setEntries() asks for the first rows.
        remember();
        m_listWidth = width();
        m_list->setEntries(count, [this](int index) { return build(index); });
        return;
    }
    using Kind = ConversationState::Update::Kind;
    // The entries are unchanged in number, so the remembered first message and the selection stay
    // as they are.
    if (next && update.kind == Kind::Flags && count == m_list->count()) {
        // Of the rows, only the one above the oldest message shows a flag
        // (an older page on its way).
        m_list->rebuild(0);
        return;
    }
    if (next && update.kind == Kind::Prepended && count == m_list->count() + update.inserted) {
        // The new items go in behind the first day, which shows the new
        // oldest day from now on; the oldest message listed before (the
        // seam: it may now be inside a group) keeps its place on the screen
        // while the rows of the new page are made above it.
        const int seam = 2 + update.inserted;
        // Rows 0 and 1, the spinner and the first day, stay in front. With 20 new items the
        // message that was row 2 becomes row 22, which is the seam.
        m_list->prepend(update.inserted, 2);
        // Points at row 2 or below move with their messages; those on the spinner or the day keep
        // their index, as these rows did not move.
        if (m_anchor.item >= 2)
            m_anchor.item += update.inserted;
        if (m_head.item >= 2)
            m_head.item += update.inserted;
        // Only the seam and the two rows above the new ones are drawn anew,
        // each time with the row below the seam held still, so that the
        // bubble on show does not move.
        m_list->rebuild(seam, 1, seam + 1);
        m_list->rebuild(0, 2, seam + 1);
        remember();
        return;
    }
    // Where the first message listed before is now tells how many items came
    // in front (an older page); anything else (a reload) starts over.
    int shift = 0;
    bool kept = false;
    // If the first message was at entry 1 and its key is now found at entry 31, 30 items came in
    // front. A key that is gone, or has moved nearer the front, leaves kept false.
    if (m_firstIndex >= 0) {
        for (qsizetype j = 0; j < entries.size(); ++j) {
            if (entries[j].key == m_firstKey) {
                shift = int(j) - m_firstIndex;
                kept = shift >= 0;
                break;
            }
        }
    }
    remember();
    // The old indexes mean nothing for the new entries, so the selection is dropped before the
    // list is filled again.
    if (!kept) {
        clearSelection();
        m_list->setEntries(count, [this](int index) { return build(index); });
        return;
    }
    if (shift > 0) {
        // Behind the first row (the spinner above the oldest message), which stays first.
        m_list->prepend(shift, 1);
        if (m_anchor.item > 0)
            m_anchor.item += shift;
        if (m_head.item > 0)
            m_head.item += shift;
    }
    // What is left of the difference after the shift is at the end, such as new messages; the rows
    // on show are then bound again, as their contents may have changed too.
    if (count != m_list->count())
        m_list->setCount(count);
    m_list->rebuildVisible();
}

// Makes the widget for an index and passes it through bind(), so a new row gets its selection the
// same way as a reused one. An index without an entry gives an empty widget, never nullptr.
QWidget* MessageList::build(int index)
{
    if (index == 0) {
        auto* row = new OlderRow();
        bind(row, index);
        return row;
    }
    const ChatEntry* e = entryAt(index);
    if (!e)
        return new QWidget();
    QWidget* w = nullptr;
    if (e->kind == ChatEntry::Kind::Day)
        w = new DayRow(e->at);
    else
        w = new BubbleRow(*e, context());
    bind(w, index);
    return w;
}

// The one place where a row receives its contents, whether new or reused. The widget's type must
// already suit the index: build() and the rebinder see to that.
void MessageList::bind(QWidget* widget, int index)
{
    m_rowsBound = true;
    if (auto* older = qobject_cast<OlderRow*>(widget)) {
        older->setLoading(m_state.controller()->loadingOlder());
        return;
    }
    const ChatEntry* e = entryAt(index);
    if (!e)
        return;
    if (auto* day = qobject_cast<DayRow*>(widget)) {
        day->bind(e->at);
    } else if (auto* row = qobject_cast<BubbleRow*>(widget)) {
        row->bind(*e, context());
        // A reused row still carries the selection of the message it showed before, so it is set
        // or cleared on each bind.
        selectIn(row, index);
    }
}

// Searches only the rows built at present, so a message scrolled far away gives nullptr although
// it is listed.
BubbleRow* MessageList::rowOf(const QString& key) const
{
    if (!m_list)
        return nullptr;
    for (int i : m_list->builtIndexes()) {
        auto* row = qobject_cast<BubbleRow*>(m_list->builtWidget(i));
        if (row && row->entry().key == key)
            return row;
    }
    return nullptr;
}

void MessageList::askOlderIfRoom()
{
    // A first page that does not fill the view cannot be scrolled towards
    // older messages: they are asked for while there are more.
    ChatController* c = m_state.controller();
    if (m_list && c->more() && !c->loadingOlder() && m_list->verticalScrollBar()->maximum() == 0 && isVisible())
        async::spawn(c->loadOlder(), QStringLiteral("older messages"));
}

// The rebuild is queued until the resize is over. Several resizes in a row may queue several
// calls, but the first to run stores the width and the rest find nothing to do; m_list is looked
// at again because the body may have changed by then.
void MessageList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_list)
        return;
    // Bubbles take their width limit from the list area's.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_list && width() != m_listWidth) {
                m_listWidth = width();
                m_list->rebuildVisible();
            }
        },
        Qt::QueuedConnection);
}

// --- Selection across bubbles ------------------------------------------------------

MessageList::Point MessageList::hit(const QPoint& at) const
{
    Point out;
    if (!m_list)
        return out;
    const std::vector<int> built = m_list->builtIndexes();
    if (built.empty())
        return out;
    int found = -1;
    for (int i : built) {
        const QRect g = m_list->builtWidget(i)->geometry();
        if (at.y() < g.top()) {
            // Between rows: the start of the next one.
            if (found < 0) {
                out.item = i;
                out.pos = 0;
                return out;
            }
            break;
        }
        if (at.y() <= g.bottom()) {
            found = i;
            break;
        }
        found = i; // below it so far
    }
    out.item = found;
    auto* row = qobject_cast<BubbleRow*>(m_list->builtWidget(found));
    LinkText* text = row ? row->mainText() : nullptr;
    if (!text) {
        // A row without text, such as a day, counts as wholly before or wholly after the point, by
        // its middle. The large number stands for "past the end" and is cut to the text's length
        // in selectedText().
        out.pos = at.y() > m_list->builtWidget(found)->geometry().center().y() ? INT_MAX / 2 : 0;
        return out;
    }
    out.pos = text->positionAt(text->mapFrom(m_list->viewport(), at));
    return out;
}

void MessageList::select(int fromItem, int fromPos, int toItem, int toPos)
{
    m_anchor = {fromItem, fromPos};
    m_head = {toItem, toPos};
    applySelection();
}

void MessageList::clearSelection()
{
    m_anchor = m_head = Point{};
    applySelection();
}

// Shows the part of the selection that falls in one row. For a selection from (3, 4) to (5, 2),
// row 3 is marked from character 4 on, row 4 whole, row 5 for its first 2 characters, and other
// rows are cleared.
void MessageList::selectIn(BubbleRow* row, int index) const
{
    LinkText* text = row->mainText();
    if (!text)
        return;
    // The anchor is where the drag began and may lie below the head; s and t put the two in
    // reading order.
    const bool forward = m_anchor.item < m_head.item || (m_anchor.item == m_head.item && m_anchor.pos <= m_head.pos);
    const Point s = forward ? m_anchor : m_head;
    const Point t = forward ? m_head : m_anchor;
    if (s.item < 0 || index < s.item || index > t.item)
        text->clearSelection();
    else
        text->setSelection(index == s.item ? s.pos : 0, index == t.item ? t.pos : int(text->text().size()));
}

void MessageList::applySelection()
{
    if (!m_list)
        return;
    for (int i : m_list->builtIndexes())
        if (auto* row = qobject_cast<BubbleRow*>(m_list->builtWidget(i)))
            selectIn(row, i);
}

// Reads the entries rather than the widgets, so messages scrolled out of the list's built rows are
// copied too. Days are skipped, and so are messages with nothing selected in them.
QString MessageList::selectedText() const
{
    if (m_anchor.item < 0 || m_head.item < 0)
        return {};
    const bool forward = m_anchor.item < m_head.item || (m_anchor.item == m_head.item && m_anchor.pos <= m_head.pos);
    const Point s = forward ? m_anchor : m_head;
    const Point t = forward ? m_head : m_anchor;
    QStringList parts;
    for (int i = s.item; i <= t.item; ++i) {
        const ChatEntry* e = entryAt(i);
        if (!e || e->kind != ChatEntry::Kind::Message)
            continue;
        const QString text = chat_entries::bubbleTexts(e->message, m_state.showOriginal()).main;
        // Positions may lie past the end of the text; they are cut to it, and the end never falls
        // before the start, so mid() gets a valid range.
        const int from = std::clamp(i == s.item ? s.pos : 0, 0, int(text.size()));
        const int to = std::clamp(i == t.item ? t.pos : int(text.size()), from, int(text.size()));
        if (to > from)
            parts << text.mid(from, to - from);
    }
    return parts.join(QLatin1Char('\n'));
}

void MessageList::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool MessageList::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_list || watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Other buttons leave the selection alone, so a right click can still open the menu for
        // it.
        if (me->button() != Qt::LeftButton)
            break;
        // Both ends start at the same point: a plain click leaves an empty selection and so clears
        // the earlier one.
        m_anchor = m_head = hit(me->position().toPoint());
        m_selecting = true;
        applySelection();
        // The copy shortcut needs the focus in here, which the press would not bring by itself
        // because the event stops at this filter.
        m_list->setFocus(Qt::MouseFocusReason);
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!m_selecting || !(me->buttons() & Qt::LeftButton))
            break;
        const QPoint at = me->position().toPoint();
        // Past the edges the list follows the drag.
        QScrollBar* bar = m_list->verticalScrollBar();
        // The further outside the pointer is, the bigger the step: 15 pixels above the top scrolls
        // up by 15. The head is looked up after the scroll, so it lands on the row now under the
        // pointer.
        if (at.y() < 0)
            bar->setValue(bar->value() + at.y());
        else if (at.y() > m_list->viewport()->height())
            bar->setValue(bar->value() + at.y() - m_list->viewport()->height());
        m_head = hit(at);
        applySelection();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_selecting) {
            m_selecting = false;
            return true;
        }
        break;
    case QEvent::ContextMenu: {
        // Without selected text the event goes on its normal way and no menu is made.
        if (selectedText().isEmpty())
            break;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setAccessibleName(L10n::of(this).t(QStringLiteral("selected_text")));
        menu->addAction(L10n::of(this).t(QStringLiteral("copy")), this, &MessageList::copySelection);
        ui::opensPopup(this, menu);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace chat_view
