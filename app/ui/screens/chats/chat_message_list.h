#pragma once
// The messages of an open conversation: a spinner while the first page
// loads, the failure with a retry, the empty conversation, or the list that
// grows from the bottom (newest at the bottom, a spinner above the oldest
// while older ones load). Older pages come when the top is near and are put
// in front without moving what is on show.
//
// Text can be selected across bubbles by dragging over the list; Ctrl+C (or
// the context menu) copies the selected texts in order, one per line.
#include "state/chats/chat_entries.h"
#include "ui/screens/chats/chat_bubble.h"

#include <QStringList>
#include <QWidget>

class ConversationState;
class QVBoxLayout;
namespace ui {
class LazyList;
}

namespace chat_view {

class MessageList final : public QWidget {
    Q_OBJECT
public:
    // Older messages are asked for this close to the top.
    static constexpr int kOlderAheadPx = 300;

    MessageList(ConversationState& state, Api& api, QWidget* parent = nullptr);

    // Draws the state as it is now.
    void redraw();

    // The list while messages are listed, else nullptr.
    ui::LazyList* list() const { return m_list; }
    QWidget* body() const { return m_body; }
    // The row on show of the item with this key (the first), nullptr when not built.
    BubbleRow* rowOf(const QString& key) const;
    int maxBubbleWidth() const;

    // A selection from one text position to another, each as (item, character).
    void select(int fromItem, int fromPos, int toItem, int toPos);
    void clearSelection();
    QString selectedText() const;
    void copySelection() const;

signals:
    // What it shows was made or bound anew (rows, a retry, a picture, the
    // state of an empty conversation), after the list has placed it: the
    // controls in it may be new.
    void partsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Point {
        int item = -1; // index in the list (0 is the row above the oldest message)
        int pos = 0;
    };
    void renderList();
    QWidget* build(int index);
    void bind(QWidget* widget, int index);
    BubbleContext context() const;
    const ChatEntry* entryAt(int index) const;
    Point hit(const QPoint& viewportPos) const;
    void applySelection();
    void selectIn(BubbleRow* row, int index) const;
    void askOlderIfRoom();

    ConversationState& m_state;
    Api& m_api;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    ui::LazyList* m_list = nullptr;
    // The first message listed: its key and its index in the entries.
    QString m_firstKey;
    int m_firstIndex = -1;
    // The serial of the state's change the list was last drawn for.
    quint64 m_seenSerial = 0;
    int m_listWidth = -1;
    Point m_anchor;
    Point m_head;
    bool m_selecting = false;
    // A row was built or bound since the list was last laid out.
    bool m_rowsBound = false;
};

} // namespace chat_view
