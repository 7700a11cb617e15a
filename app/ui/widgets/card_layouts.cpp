/*
 * Lays cards out as titled blocks, joined slices and lazily built rows. CardRows and CardGrid both
 * give a LazyList a number of entries and a function that turns an entry's index into a chunk of
 * items, which makeCardRow sets in equal cells. A rebinder adds a second path: a row offered again
 * goes through rebindCardRow, which refreshes or replaces its cards in place, or answers false for
 * a widget it cannot use. The functions given to the list read their owner's members when called,
 * so items, columns and builders are stored before setEntries runs.
 */
#include "ui/widgets/card_layouts.h"

#include "ui/theme.h"
#include "ui/widgets/capitals.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/reading_order.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

// ---------------------------------------------------------------------------

SectionTitle::SectionTitle(const QString& text, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 18, 4, 8);
    row->setSpacing(8);
    m_label = new QLabel(ui::capitals(text), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme::font(11.5, 700, 0.7));
    theme::setColorRole(m_label, "textMuted");
    row->addWidget(m_label, 1);
    if (trailing)
        row->addWidget(trailing);
}

// Gives back the capitals on show; the text as it was passed in is not kept.
QString SectionTitle::text() const { return m_label->text(); }

void SectionTitle::setText(const QString& text) { m_label->setText(ui::capitals(text)); }

// ---------------------------------------------------------------------------

TitledCard::TitledCard(const QString& title, std::optional<QString> subtitle, const QString& icon, QList<QWidget*> rows,
                       QWidget* parent)
    // 12 px below the card belong to it; the card itself is painted above them.
    : ui::Card(12, 12, parent)
{
    QVBoxLayout* inner = column();
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(new IconView(icon, 20, QStringLiteral("primary"), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* t = new QLabel(title, this);
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    t->setFont(ThemeX::tt().titleMedium.withSize(16).font());
    theme::setColorRole(t, "textStrong");
    texts->addWidget(t);
    // An absent subtitle makes no label at all, while an empty string still adds one with its
    // spacing.
    if (subtitle) {
        auto* s = new QLabel(*subtitle, this);
        s->setTextFormat(Qt::PlainText);
        s->setWordWrap(true);
        s->setFont(theme::font(12.5));
        theme::setColorRole(s, "textMuted");
        texts->addWidget(s);
    }
    header->addLayout(texts, 1);
    inner->addLayout(header);
    // Rows get a column of their own to stand 8 px apart, while the header keeps 10 px from the
    // first. It joins the card's column before the loop, so addWidget makes each row a child of
    // the card.
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(8);
    inner->addLayout(m_rows);
    for (QWidget* r : rows)
        addRow(r);
    setAccessibleName(title);
}

void TitledCard::addRow(QWidget* row) { m_rows->addWidget(row); }

// ---------------------------------------------------------------------------

// The outline over the slice's content, drawn after it and deaf to the pointer.
class CardSlice::Outline final : public QWidget {
public:
    explicit Outline(CardSlice* slice) : QWidget(slice), m_slice(slice)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A rounded outline reaching 12 px past the slice where it joins a
        // neighbour: the widget's own edge cuts it there, so only the first
        // slice shows the top edge and only the last the bottom one. (No
        // path clip: it costs more than the rest of a card's painting.)
        const QRectF r = QRectF(rect()).adjusted(0.5, m_slice->m_first ? 0.5 : -12.5, -0.5,
                                                 m_slice->m_last ? -0.5 : 12.5);
        // In a middle slice 50 px high r runs from -12.5 to 62.5: the upper corners end at -0.5
        // and the lower ones begin at 50.5, so only the straight sides fall inside the widget.
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 12, 12);
    }

private:
    CardSlice* m_slice;
};

CardSlice::CardSlice(bool first, bool last, QWidget* child, QWidget* parent)
    : QWidget(parent), m_first(first), m_last(last)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // Kept out of the layout, which would give it room below the child instead of laying it over;
    // resizeEvent sizes it by hand.
    m_outline = new Outline(this);
    m_outline->raise();
}

void CardSlice::setEdges(bool first, bool last)
{
    if (first == m_first && last == m_last)
        return;
    m_first = first;
    m_last = last;
    // The slice paints the ground and the outline widget the line, both from these two flags, so
    // both need repainting.
    update();
    m_outline->update();
}

// Runs clockwise from the top left; negative sweeps turn Qt's counter-clockwise angles round, and
// a radius of 0 leaves a square corner. A first but not last slice of 300 x 50 goes from (12, 0)
// to (288, 0), curves to (300, 12), runs down to (300, 50), across to (0, 50), up to (0, 12) and
// curves back to the start.
QPainterPath CardSlice::clipPath() const
{
    const QRectF r = QRectF(rect());
    const double top = m_first ? 12 : 0;
    const double bottom = m_last ? 12 : 0;
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    if (top > 0)
        path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottom);
    if (bottom > 0)
        path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(r.left() + bottom, r.bottom());
    if (bottom > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.lineTo(r.left(), r.top() + top);
    if (top > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    path.closeSubpath();
    return path;
}

void CardSlice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bg = ThemeX::cc().cardBg;
    // A lone slice has all four corners round, which a plain rounded rectangle draws; the others
    // mix round and square corners and need the path.
    if (m_first && m_last) {
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        return;
    }
    p.fillPath(clipPath(), bg);
}

void CardSlice::resizeEvent(QResizeEvent* event)
{
    m_outline->setGeometry(rect());
    m_outline->raise();
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------

namespace {

// The row makeCardRow makes: per cell a card, or an empty placeholder that
// keeps the other cells at their width. A cell that had a card and now has
// none hides the card and shows its placeholder (a hidden widget takes no
// space in the layout, so exactly one of the two counts).
class CardRow final : public QWidget {
public:
    CardRow(int columns, int spacing, int bottom, QWidget* parent)
        : QWidget(parent), m_spacing(spacing), m_bottom(bottom), m_cells(columns)
    {
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, bottom);
        m_layout->setSpacing(spacing);
    }

    // Columns and gaps are fixed when the row is made, so a row of another shape cannot be adapted
    // and has to be refused.
    bool isLike(int columns, int spacing, int bottom) const
    {
        return int(m_cells.size()) == columns && m_spacing == spacing && m_bottom == bottom;
    }

    // Appends the next cell while the row is made.
    void addCell(QWidget* card)
    {
        Cell& c = m_cells[m_added++];
        if (card) {
            place(card, m_layout->count());
            c.card = card;
        } else {
            c.empty = makeEmpty(m_layout->count());
        }
    }

    // Leaves each cell below size with a card, or with its placeholder if build gives none, and
    // blanks the cells from size on. A blanked cell keeps its card hidden, so a later, longer
    // chunk can offer it to rebind again. With 3 columns and size 1, cell 0 shows a card and cells
    // 1 and 2 their placeholders.
    void fill(int size, const std::function<bool(QWidget*, int)>& rebind, const std::function<QWidget*(int)>& build)
    {
        for (int i = 0; i < int(m_cells.size()); ++i) {
            Cell& c = m_cells[i];
            // A card that rebind accepts stays as it is; a cell without a card, a missing rebind
            // or a refusal all lead to a new one.
            if (i < size && !(c.card && rebind && rebind(c.card, i))) {
                QWidget* fresh = build ? build(i) : nullptr;
                // The position is read while the old widget is still in the layout; once it is
                // removed, indexOf would no longer find it.
                const int at = m_layout->indexOf(c.card ? c.card.data() : c.empty);
                if (QWidget* old = c.card) {
                    m_layout->removeWidget(old);
                    // deleteLater leaves the old card a child of the row until the event loop
                    // runs, so it is hidden now or it would still be painted.
                    old->hide();
                    old->deleteLater();
                }
                c.card = fresh;
                if (fresh)
                    place(fresh, at);
            }
            const bool card = i < size && c.card;
            // isHidden tells the widget's own state even while the row itself is not on screen,
            // where isVisible would be false for every cell. The call is made only when that state
            // differs from the one wanted.
            if (c.card && c.card->isHidden() == card)
                c.card->setVisible(card);
            if (!card && !c.empty)
                c.empty = makeEmpty(m_layout->indexOf(c.card));
            if (c.empty && c.empty->isHidden() != card)
                c.empty->setVisible(!card);
        }
        // A card built anew here, or an empty cell made now, came last among
        // the row's children: a screen reader would read it after the cells
        // that follow it.
        QVarLengthArray<QWidget*, 4> shown;
        for (const Cell& c : m_cells)
            if (QWidget* w = c.card && !c.card->isHidden() ? c.card.data() : c.empty)
                shown.append(w);
        ui::keepReadingOrder(std::span<QWidget* const>(shown.data(), std::size_t(shown.size())));
    }

private:
    struct Cell {
        // Turns null by itself when the card is destroyed, so fill() does not touch a dead widget.
        QPointer<QWidget> card;
        // Made the first time the cell has no card, then kept and only hidden or shown.
        QWidget* empty = nullptr;
    };

    void place(QWidget* card, int at)
    {
        // With the width hint ignored and the same stretch for each cell, a wide card cannot take
        // room from its neighbours; the height policy stays the card's own.
        card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
        m_layout->insertWidget(at, card, 1);
    }

    QWidget* makeEmpty(int at)
    {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("emptyCell"));
        empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_layout->insertWidget(std::max(0, at), empty, 1);
        return empty;
    }

    QHBoxLayout* m_layout;
    int m_spacing;
    int m_bottom;
    std::vector<Cell> m_cells;
    int m_added = 0;
};

// The item entries of CardRows and CardGrid: a chunk of `size` cards from the
// item at `first`, built or rebound through the same row.
// Made in the list's viewport at once: a row made apart and moved in there
// after its cards has the style of each of its widgets worked out twice.
QWidget* buildChunk(int first, int size, int columns, int spacing, int bottom,
                    const std::function<QWidget*(int)>& build, QWidget* viewport)
{
    QList<QWidget*> cells;
    for (int i = 0; i < size; ++i)
        cells.append(build(first + i));
    return makeCardRow(cells, columns, spacing, bottom, viewport);
}

bool rebindChunk(QWidget* row, int first, int size, int columns, int spacing, int bottom,
                 const std::function<bool(QWidget*, int)>& rebind, const std::function<QWidget*(int)>& build)
{
    // Cells count from 0 within the chunk, the callbacks from the start of the items: with first
    // 6, cell 1 is item 7.
    return rebindCardRow(
        row, size, columns, spacing, bottom, [&](QWidget* card, int i) { return rebind(card, first + i); },
        [&](int i) { return build(first + i); });
}

} // namespace

QWidget* makeCardRow(const QList<QWidget*>& cells, int columns, int spacing, int bottom, QWidget* parent)
{
    auto* row = new CardRow(columns, spacing, bottom, parent);
    for (int i = 0; i < columns; ++i)
        row->addCell(i < cells.size() ? cells[i] : nullptr);
    return row;
}

bool rebindCardRow(QWidget* row, int size, int columns, int spacing, int bottom,
                   const std::function<bool(QWidget*, int)>& rebind, const std::function<QWidget*(int)>& build)
{
    // The list may offer a widget that is no card row, such as a header, so the type is checked
    // before the shape.
    auto* r = dynamic_cast<CardRow*>(row);
    if (!r || !r->isLike(columns, spacing, bottom))
        return false;
    r->fill(size, rebind, build);
    return true;
}

// ---------------------------------------------------------------------------

CardRows::CardRows(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new ui::LazyList(this);
    m_list->setMargins(QMargins(12, 10, 12, 24));
    layout->addWidget(m_list);
}

// Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and no items give none. Fewer than
// one column counts as one, which also avoids dividing by zero.
int CardRows::rowCount(int itemCount, int columns)
{
    columns = std::max(1, columns);
    return (std::max(0, itemCount) + columns - 1) / columns;
}

int CardRows::entryCount() const { return m_list->count(); }

void CardRows::setItems(int itemCount, int columns, ItemBuilder builder, FooterBuilder footer)
{
    m_columns = std::max(1, columns);
    m_itemCount = std::max(0, itemCount);
    m_rows = rowCount(m_itemCount, m_columns);
    m_builder = std::move(builder);
    m_footer = std::move(footer);
    m_list->setEntries(m_rows + (m_footer ? 1 : 0), [this](int r) -> QWidget* {
        if (r >= m_rows)
            return m_footer ? m_footer() : nullptr;
        // The last row may be short: with 7 items in 3 columns, row 2 starts at item 6 and holds
        // min(3, 1) = 1 card.
        const int first = r * m_columns;
        return buildChunk(first, std::min(m_columns, m_itemCount - first), m_columns, 10, 10, m_builder,
                          m_list->viewport());
    });
}

void CardRows::setRebinder(ItemRebinder rebinder)
{
    m_rebinder = std::move(rebinder);
    if (!m_rebinder) {
        m_list->setRebinder({});
        return;
    }
    m_list->setRebinder([this](QWidget* w, int r) {
        if (r < 0 || r >= m_rows) // the footer is not a row
            return false;
        const int first = r * m_columns;
        // Spacing and bottom must equal those setItems builds with, or isLike() refuses each row
        // and nothing is reused.
        return rebindChunk(w, first, std::min(m_columns, m_itemCount - first), m_columns, 10, 10, m_rebinder,
                           m_builder);
    });
}

// ---------------------------------------------------------------------------

CardGrid::CardGrid(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new ui::LazyList();
    m_list->setMaxContentWidth(kMaxWidth);
    m_list->viewport()->installEventFilter(this);
    m_area = new ui::RefreshArea(m_list, this);
    layout->addWidget(m_area);
}

int CardGrid::columnsFor(int width)
{
    if (width >= 1180)
        return 3;
    if (width >= 720)
        return 2;
    return 1;
}

void CardGrid::setPadding(const QMargins& padding) { m_list->setMargins(padding); }

void CardGrid::setSections(std::vector<CardSection> sections, ItemBuilder builder)
{
    m_sections = std::move(sections);
    m_builder = std::move(builder);
    m_columns = 0; // forces the entries to be laid out afresh
    rebuild();
}

bool CardGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The columns follow the list's own width, known once it is laid out.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize
        && columnsFor(std::min(m_list->viewport()->width(), kMaxWidth)) != m_columns)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

void CardGrid::rebuild()
{
    const int width = std::min(m_list->viewport()->width(), kMaxWidth);
    m_columns = columnsFor(width);
    m_refs.clear();
    for (int s = 0; s < int(m_sections.size()); ++s) {
        if (m_sections[s].header)
            m_refs.push_back({s, true, 0, 0});
        // Chunks do not cross sections, so each section starts a new row. A section with a header
        // and 5 items in 2 columns gives the header, then chunks of 2, 2 and 1 starting at items
        // 0, 2 and 4.
        for (int i = 0; i < m_sections[s].count; i += m_columns)
            m_refs.push_back({s, false, i, std::min(m_columns, m_sections[s].count - i)});
    }
    m_list->setEntries(int(m_refs.size()), [this](int e) -> QWidget* {
        const EntryRef ref = m_refs[e];
        if (ref.header)
            return m_sections[ref.section].header();
        return buildChunk(
            ref.first, ref.size, m_columns, 8, 8, [this, s = ref.section](int i) { return m_builder(s, i); },
            m_list->viewport());
    });
}

void CardGrid::setRebinder(ItemRebinder rebinder)
{
    m_rebinder = std::move(rebinder);
    if (!m_rebinder) {
        m_list->setRebinder({});
        return;
    }
    m_list->setRebinder([this](QWidget* w, int e) {
        // The range is tested first, since m_refs is refilled by each rebuild and may have become
        // shorter.
        if (e < 0 || e >= int(m_refs.size()) || m_refs[e].header) // headers are built by their sections
            return false;
        const EntryRef ref = m_refs[e];
        return rebindChunk(
            w, ref.first, ref.size, m_columns, 8, 8,
            [this, s = ref.section](QWidget* card, int i) { return m_rebinder(card, s, i); },
            [this, s = ref.section](int i) { return m_builder(s, i); });
    });
}

// ---------------------------------------------------------------------------

void ui::relayoutRows(LazyList* list, int itemCount, int fromColumns, int columns, LazyList::Builder buildRow)
{
    columns = std::max(1, columns);
    // The first item at least partly in sight, and how far its row's top is
    // above the view, so that it stays put.
    std::optional<int> topItem;
    int shift = 0;
    QScrollBar* bar = list->verticalScrollBar();
    const int value = bar->value();
    const int topRow = list->entryAt(value);
    // No position is kept when there is no entry at the top, when there were no columns before, or
    // when that row starts past the items, as a footer does.
    if (topRow >= 0 && fromColumns > 0 && topRow * fromColumns < itemCount) {
        topItem = topRow * fromColumns;
        // Zero or negative: a row whose top is at 1000 with the view at 1030 gives -30, and
        // subtracting it below scrolls 30 px into the new row. Going from 2 to 3 columns, old row
        // 4 starts with item 8, which is now in row 8 / 3 = 2.
        shift = int(list->entryOffset(topRow) - value);
    }
    list->setEntries((std::max(0, itemCount) + columns - 1) / columns, std::move(buildRow));
    if (!topItem || *topItem == 0)
        return;
    list->scrollToEntry(*topItem / columns, 0.0);
    {
        // With its signals blocked the bar moves without telling its listeners, so the list is
        // laid out explicitly afterwards.
        const QSignalBlocker block(bar);
        bar->setValue(std::clamp(bar->value() - shift, 0, bar->maximum()));
    }
    list->layoutNow();
}
