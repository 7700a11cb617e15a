#pragma once
// The layouts in which screens place their cards: SectionTitle (a caption
// above a block), TitledCard (a card with a header), CardSlice (slices that
// read as one card), CardRows (a list of rows of equal cells) and CardGrid
// (a responsive grid in sections with pull-to-refresh).
//
// CardRows and CardGrid take an optional card rebinder: a row that scrolls
// off is then kept and shows a row coming into view, each of its cards
// rebound in place to its new record instead of built anew.
#include "ui/widgets/card.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/refresh_area.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

class SectionTitle final : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& text, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

private:
    QLabel* m_label;
};

class TitledCard final : public ui::Card {
    Q_OBJECT
public:
    TitledCard(const QString& title, std::optional<QString> subtitle, const QString& icon, QList<QWidget*> rows = {},
               QWidget* parent = nullptr);
    void addRow(QWidget* row);
    QVBoxLayout* rowsLayout() const { return m_rows; }

private:
    QVBoxLayout* m_rows;
};

class CardSlice final : public QWidget {
    Q_OBJECT
public:
    CardSlice(bool first, bool last, QWidget* child, QWidget* parent = nullptr);
    bool isFirst() const { return m_first; }
    bool isLast() const { return m_last; }
    // A slice rebound to another place in its list.
    void setEdges(bool first, bool last);
    // The outline of the slice's part of the joined card, in its coordinates.
    QPainterPath clipPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Outline;
    bool m_first;
    bool m_last;
    Outline* m_outline;
};

class CardRows final : public QWidget {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget*(int index)>;
    using FooterBuilder = std::function<QWidget*()>;
    // Makes a card built for some item show item `index` and returns true,
    // or returns false for a card of another kind (it is then built anew).
    using ItemRebinder = std::function<bool(QWidget* card, int index)>;

    explicit CardRows(QWidget* parent = nullptr);
    void setItems(int itemCount, int columns, ItemBuilder builder, FooterBuilder footer = {});
    // Reuses the rows that scroll off (none: they are deleted). Kept across
    // setItems; it must read the same items as the builder.
    void setRebinder(ItemRebinder rebinder);

    static int rowCount(int itemCount, int columns);
    int entryCount() const;
    ui::LazyList* list() const { return m_list; }

private:
    ui::LazyList* m_list;
    int m_itemCount = 0;
    int m_columns = 1;
    int m_rows = 0;
    ItemBuilder m_builder;
    FooterBuilder m_footer;
    ItemRebinder m_rebinder;
};

namespace ui {
// Lays a list of rows of equal cells out anew for another number of columns
// (`columns` items a row, `itemCount` in all; fromColumns: the rows' width
// so far, 0 for none), keeping the first item at least partly in sight where
// it was. Not a move of the user's: no page is asked for.
void relayoutRows(LazyList* list, int itemCount, int fromColumns, int columns, LazyList::Builder buildRow);
} // namespace ui

struct CardSection {
    std::function<QWidget*()> header; // none: the section has no header
    int count = 0;
};

class CardGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1320;
    using ItemBuilder = std::function<QWidget*(int section, int index)>;
    // Makes a card built for some item show item `index` of `section` and
    // returns true, or returns false for a card of another kind (it is then
    // built anew).
    using ItemRebinder = std::function<bool(QWidget* card, int section, int index)>;

    explicit CardGrid(QWidget* parent = nullptr);

    void setSections(std::vector<CardSection> sections, ItemBuilder builder);
    // Reuses the rows that scroll off (none: they are deleted). Kept across
    // setSections; it must read the same items as the builder.
    void setRebinder(ItemRebinder rebinder);
    // Sections of records of one type: (header or none, records) pairs. The
    // rebinder (none: cards are not reused) replaces any set before.
    template <typename T>
    void setRecords(std::vector<std::pair<std::function<QWidget*()>, std::vector<T>>> sections,
                    std::function<QWidget*(const T&)> build, std::function<bool(QWidget*, const T&)> rebind = {})
    {
        auto data = std::make_shared<std::vector<std::vector<T>>>();
        std::vector<CardSection> shape;
        for (auto& [header, items] : sections) {
            shape.push_back({header, int(items.size())});
            data->push_back(std::move(items));
        }
        if (rebind)
            setRebinder([data, rebind = std::move(rebind)](QWidget* card, int s, int i) {
                return rebind(card, (*data)[s][i]);
            });
        else
            setRebinder({});
        setSections(std::move(shape), [data, build = std::move(build)](int s, int i) { return build((*data)[s][i]); });
    }

    void setOnRefresh(ui::RefreshArea::Callback refresh) { m_area->setOnRefresh(std::move(refresh)); }
    void setPadding(const QMargins& padding);

    // 3 columns from 1180 px of the centred area, 2 from 720, else 1.
    static int columnsFor(int width);
    int columns() const { return m_columns; }

    // What the list shows, in order (tests): a header of a section, or a
    // chunk of items of a section starting at an index.
    struct EntryRef {
        int section;
        bool header;
        int first;
        int size;
    };
    const std::vector<EntryRef>& entries() const { return m_refs; }
    ui::LazyList* list() const { return m_list; }
    ui::RefreshArea* refreshArea() const { return m_area; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    ui::LazyList* m_list;
    ui::RefreshArea* m_area;
    std::vector<CardSection> m_sections;
    ItemBuilder m_builder;
    ItemRebinder m_rebinder;
    std::vector<EntryRef> m_refs;
    int m_columns = 0;
};

// A row of equal cells stretched to the tallest, `columns` wide, cells past
// the items left empty; what CardRows and CardGrid put in each entry (made
// in the list's viewport as its parent).
QWidget* makeCardRow(const QList<QWidget*>& cells, int columns, int spacing, int bottom, QWidget* parent = nullptr);

// Makes a row of makeCardRow with these columns, spacing and bottom space show
// a chunk of `size` cards: each card is offered to rebind (index in the
// chunk) and built anew where refused, cells past the chunk show empty.
// False when the widget is not such a row.
bool rebindCardRow(QWidget* row, int size, int columns, int spacing, int bottom,
                   const std::function<bool(QWidget* card, int i)>& rebind, const std::function<QWidget*(int i)>& build);
