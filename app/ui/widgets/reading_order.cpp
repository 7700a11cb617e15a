#include "ui/widgets/reading_order.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// Which of the positions make up a longest increasing run of them: those
// are in order already and stay where they are.
std::vector<char> longestIncreasing(const std::vector<qsizetype>& pos)
{
    const int n = int(pos.size());
    std::vector<int> tails; // tails[l]: the entry ending the lowest run of l + 1 found so far
    std::vector<int> before(std::size_t(n), -1);
    for (int k = 0; k < n; ++k) {
        const auto it = std::lower_bound(tails.begin(), tails.end(), pos[std::size_t(k)],
                                         [&pos](int t, qsizetype p) { return pos[std::size_t(t)] < p; });
        if (it != tails.begin())
            before[std::size_t(k)] = *(it - 1);
        if (it == tails.end())
            tails.push_back(k);
        else
            *it = k;
    }
    std::vector<char> in(std::size_t(n), 0);
    for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = before[std::size_t(k)])
        in[std::size_t(k)] = 1;
    return in;
}

// Moves w right behind `after` among their parent's children.
void placeAfter(QWidget* w, QWidget* after)
{
    const QObjectList& children = after->parentWidget()->children();
    for (qsizetype i = children.indexOf(after) + 1; i < children.size(); ++i) {
        if (children[i] == w)
            return;
        // Objects that are not widgets (a layout) are no place to stack under.
        if (auto* next = qobject_cast<QWidget*>(children[i])) {
            w->stackUnder(next);
            return;
        }
    }
    w->raise();
}

// Puts the widgets in the order drawn among their parent's children.
void putInReadingOrder(std::span<QWidget* const> drawn)
{
    const QObjectList& children = drawn.front()->parentWidget()->children();
    std::vector<qsizetype> pos;
    pos.reserve(drawn.size());
    for (QWidget* w : drawn)
        pos.push_back(children.indexOf(w));
    const std::vector<char> stays = longestIncreasing(pos);
    const int n = int(drawn.size());
    const int first = int(std::find(stays.begin(), stays.end(), char(1)) - stays.begin());
    // Those in front of the first that stays go under their successor, the
    // last of them first; the others right behind their predecessor, which
    // is in its place by then.
    for (int k = first - 1; k >= 0; --k)
        drawn[std::size_t(k)]->stackUnder(drawn[std::size_t(k) + 1]);
    for (int k = first + 1; k < n; ++k)
        if (!stays[std::size_t(k)])
            placeAfter(drawn[std::size_t(k)], drawn[std::size_t(k) - 1]);
}

// w and the widgets inside it that can take the focus, in the order read
// (depth first, each one's children in their order); a window of its own
// inside (a menu) has a focus chain of its own.
void collectStops(QWidget* w, std::vector<QWidget*>& out)
{
    if (w->focusPolicy() != Qt::NoFocus)
        out.push_back(w);
    for (QObject* child : w->children())
        if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow())
            collectStops(inner, out);
}

// The widget after w in the focus chain that can take the focus, as Qt's
// own moves in the chain count them; w's window where the chain comes round.
QWidget* nextStop(QWidget* w)
{
    const QWidget* window = w->window();
    QWidget* next = w->nextInFocusChain();
    while (next != w && next != window && next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    return next;
}

QWidget* previousStop(QWidget* w)
{
    const QWidget* window = w->window();
    QWidget* previous = w->previousInFocusChain();
    while (previous != w && previous != window && previous->focusPolicy() == Qt::NoFocus)
        previous = previous->previousInFocusChain();
    return previous;
}

// The stop a parent's widgets come after in the focus chain, as found the
// last time they were put in order: kept as a child of the parent, so that
// a list reused as it scrolls finds its place without walking the window's
// whole chain each time.
class TabAnchor final : public QObject {
public:
    static QString name() { return QStringLiteral("_tavio_tab_anchor"); }

    static TabAnchor* of(QWidget* parent)
    {
        auto* anchor = parent->findChild<TabAnchor*>(name(), Qt::FindDirectChildrenOnly);
        if (!anchor) {
            anchor = new TabAnchor(parent);
            anchor->setObjectName(name());
        }
        return anchor;
    }

    QPointer<QWidget> before;

private:
    using QObject::QObject;
};

// Puts the stops one after the other in the focus chain, the first where
// the first of them in the chain stood, so that the list keeps its place
// among the rest of the window (a header before it, a floating button after
// it). Only what is out of place moves.
void keepTabOrder(std::span<QWidget* const> drawn)
{
    std::vector<QWidget*> stops;
    for (QWidget* w : drawn)
        collectStops(w, stops);
    const std::size_t n = stops.size();
    std::size_t first = 1;
    while (first < n && nextStop(stops[first - 1]) == stops[first])
        ++first;
    if (first >= n)
        return;
    QWidget* window = stops.front()->window();
    std::vector<QWidget*> sorted = stops;
    std::sort(sorted.begin(), sorted.end());
    const auto isStop = [&sorted](QWidget* w) { return std::binary_search(sorted.begin(), sorted.end(), w); };
    // The earliest of them in the chain: the one after where they stood
    // last, when that still holds one of them (widgets made since come at
    // the end of the chain, after it); else found by walking the chain.
    QWidget* parent = drawn.front()->parentWidget();
    TabAnchor* anchor = parent ? TabAnchor::of(parent) : nullptr;
    QWidget* earliest = nullptr;
    if (anchor && anchor->before && anchor->before->window() == window)
        if (QWidget* next = nextStop(anchor->before); isStop(next))
            earliest = next;
    for (QWidget* w = window->nextInFocusChain(); w != window && !earliest; w = w->nextInFocusChain())
        if (isStop(w))
            earliest = w;
    if (earliest && earliest != stops.front()) {
        // Qt only moves a widget behind another: behind the one before the
        // earliest, when the window has one that takes the focus.
        if (QWidget* before = previousStop(earliest); before != window && before != earliest)
            QWidget::setTabOrder(before, stops.front());
        first = 1;
    }
    for (std::size_t k = first; k < n; ++k)
        if (nextStop(stops[k - 1]) != stops[k])
            QWidget::setTabOrder(stops[k - 1], stops[k]);
    if (QWidget* before = previousStop(stops.front()); anchor && before != window && !isStop(before))
        anchor->before = before;
}

} // namespace

bool inReadingOrder(std::span<QWidget* const> drawn)
{
    if (drawn.size() < 2)
        return true;
    const QWidget* parent = drawn.front()->parentWidget();
    if (!parent)
        return true;
    std::size_t next = 0;
    for (const QObject* child : parent->children())
        if (child == drawn[next] && ++next == drawn.size())
            return true;
    return false;
}

void keepReadingOrder(std::span<QWidget* const> drawn)
{
    if (!inReadingOrder(drawn))
        putInReadingOrder(drawn);
    keepTabOrder(drawn);
}

} // namespace ui
