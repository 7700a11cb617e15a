#include "ui/widgets/reading_order.h"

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
    if (inReadingOrder(drawn))
        return;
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

} // namespace ui
