#include "ui/widgets/card_layouts.h"

#include "ui/theme.h"
#include "ui/widgets/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------

SectionTitle::SectionTitle(const QString& text, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 18, 4, 8);
    row->setSpacing(8);
    m_label = new QLabel(text.toUpper(), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme::font(11.5, 700, 0.7));
    theme::setColorRole(m_label, "textMuted");
    row->addWidget(m_label, 1);
    if (trailing)
        row->addWidget(trailing);
}

QString SectionTitle::text() const { return m_label->text(); }

// ---------------------------------------------------------------------------

TitledCard::TitledCard(const QString& title, std::optional<QString> subtitle, const QString& icon, QList<QWidget*> rows,
                       QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    // 12 px below the card belong to it; the card itself is painted above them.
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(0);
    auto* inner = new QVBoxLayout();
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
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(8);
    inner->addLayout(m_rows);
    outer->addLayout(inner);
    for (QWidget* r : rows)
        addRow(r);
    setAccessibleName(title);
}

void TitledCard::addRow(QWidget* row) { m_rows->addWidget(row); }

void TitledCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -12.5);
    p.setPen(QPen(cc.hairline, 1));
    p.setBrush(cc.cardBg);
    p.drawRoundedRect(card, 12, 12);
}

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
    m_outline = new Outline(this);
    m_outline->raise();
}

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

QWidget* makeCardRow(const QList<QWidget*>& cells, int columns, int spacing, int bottom)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, bottom);
    layout->setSpacing(spacing);
    for (int i = 0; i < columns; ++i) {
        QWidget* cell = i < cells.size() ? cells[i] : nullptr;
        if (!cell) {
            cell = new QWidget(row); // an empty cell keeps the others at their width
            cell->setObjectName(QStringLiteral("emptyCell"));
        }
        cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
        layout->addWidget(cell, 1);
    }
    return row;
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

int CardRows::rowCount(int itemCount, int columns)
{
    columns = std::max(1, columns);
    return (std::max(0, itemCount) + columns - 1) / columns;
}

int CardRows::entryCount() const { return m_list->count(); }

void CardRows::setItems(int itemCount, int columns, ItemBuilder builder, FooterBuilder footer)
{
    columns = std::max(1, columns);
    const int rows = rowCount(itemCount, columns);
    const int entries = rows + (footer ? 1 : 0);
    m_list->setEntries(entries, [=](int r) -> QWidget* {
        if (r >= rows)
            return footer ? footer() : nullptr;
        QList<QWidget*> cells;
        for (int i = 0; i < columns; ++i) {
            const int index = r * columns + i;
            cells.append(index < itemCount ? builder(index) : nullptr);
        }
        return makeCardRow(cells, columns, 10, 10);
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
        for (int i = 0; i < m_sections[s].count; i += m_columns)
            m_refs.push_back({s, false, i, std::min(m_columns, m_sections[s].count - i)});
    }
    const int columns = m_columns;
    m_list->setEntries(int(m_refs.size()), [this, columns](int e) -> QWidget* {
        const EntryRef ref = m_refs[e];
        if (ref.header)
            return m_sections[ref.section].header();
        if (columns == 1) {
            auto* box = new QWidget();
            auto* l = new QVBoxLayout(box);
            l->setContentsMargins(0, 0, 0, 8);
            l->addWidget(m_builder(ref.section, ref.first));
            return box;
        }
        QList<QWidget*> cells;
        for (int i = 0; i < ref.size; ++i)
            cells.append(m_builder(ref.section, ref.first + i));
        return makeCardRow(cells, columns, 8, 8);
    });
}
