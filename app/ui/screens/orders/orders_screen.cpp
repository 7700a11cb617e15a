#include "ui/screens/orders/orders_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "models/saturating.h"
#include "state/app_state.h"
#include "state/orders/orders_screen_state.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/orders/order_tile.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/snack_failures.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

using models::OrderSummary;

namespace {

// Whether a tile bound to a shows what it would show for b.
bool sameOrder(const OrderSummary& a, const OrderSummary& b)
{
    return a.id == b.id && a.title == b.title && a.note == b.note && a.at == b.at && a.forTime == b.forTime &&
        a.total == b.total && a.itemCount == b.itemCount && a.status == b.status && a.open == b.open &&
        a.sources == b.sources;
}

// One row of the list: `columns` tiles side by side; in a short last row the
// unused tiles are hidden but keep their room, so every tile has the width
// it has in full rows. Made in the list's viewport: a row moved there once
// built would have the style of each of its tiles worked out again.
class OrdersRow final : public QWidget {
public:
    OrdersRow(int columns, QWidget* parent) : QWidget(parent)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 12); // the gap to the next row
        line->setSpacing(12);
        for (int i = 0; i < columns; ++i) {
            auto* tile = new OrderTile(this);
            QSizePolicy policy = tile->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            tile->setSizePolicy(policy);
            line->addWidget(tile, 1, Qt::AlignTop);
            tiles.push_back(tile);
        }
    }
    QList<OrderTile*> tiles;
};

} // namespace

OrdersScreen::OrdersScreen(AppState& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new OrdersScreenState(app, this)),
      m_frame(this, QStringLiteral("ordersScreen")), m_columns(SectionFrame::columnsFor(width()))
{
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("orders load"));
}

void OrdersScreen::wire()
{
    connect(m_state, &OrdersScreenState::changed, this, &OrdersScreen::redraw);
    common::snackFailures(this, m_state);
    connect(&m_app, &AppState::countsChanged, this, &OrdersScreen::renderHeader);
    // Orders are marked seen only while the shell shows this section.
    m_frame.followSection(m_state, QStringLiteral("orders"));
    m_frame.setReload([this]() -> QCoro::Task<> { co_await m_state->load(); }, QStringLiteral("orders load"));
}

OrderTile* OrdersScreen::tileOf(const QString& id) const
{
    if (!m_list)
        return nullptr;
    for (int row : m_list->builtIndexes())
        for (OrderTile* tile : static_cast<OrdersRow*>(m_list->builtWidget(row))->tiles)
            if (!tile->isHidden() && tile->order().id == id)
                return tile;
    return nullptr;
}

QCoro::Task<> OrdersScreen::openOrder(QString id)
{
    QPointer<OrdersScreen> self(this);
    QCoro::Task<> shown = order_page::openOrder(this, m_app, std::move(id));
    co_await std::move(shown);
    if (self)
        co_await m_state->load(true);
}

void OrdersScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int c = SectionFrame::columnsFor(width());
    if (c != m_columns) {
        m_columns = c;
        redraw();
    }
}

void OrdersScreen::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    const OrdersScreenState& s = *m_state;
    m_frame.setTitle(ctx.t(QStringLiteral("nav_orders")));
    // Made once: the header is redrawn at every change of the list (a page
    // arriving brings three), and a new button each time costs a relayout.
    if (!m_refresh) {
        auto* refresh = new IconButton(QStringLiteral("refresh"), ctx.t(QStringLiteral("refresh")));
        refresh->setObjectName(QStringLiteral("ordersRefresh"));
        connect(refresh, &QToolButton::clicked, m_state,
                [this] { async::spawn(m_state->load(), QStringLiteral("orders load")); });
        m_frame.header()->setActions({refresh});
        m_refresh = refresh;
    }

    m_frame.setOpenOrAllTabs(s.openTab(), models::clampToInt(m_app.counts().orders),
                             [this](bool open) { m_state->setTab(open); });
}

void OrdersScreen::redraw()
{
    renderHeader();
    const format::Context ctx = format::contextOf(this);
    const OrdersScreenState& s = *m_state;
    const bool listed = !s.loading() && !s.orders().isEmpty();
    if (listed) {
        renderList();
    } else {
        m_list = nullptr;
        m_area = nullptr;
        m_frame.showUnlisted(s.loading(), bool(s.error()),
                             {QStringLiteral("receipt_long"),
                              ctx.t(s.openTab() ? QStringLiteral("orders_empty_open") : QStringLiteral("orders_empty")),
                              ctx.t(QStringLiteral("orders_empty_hint"))});
    }
    m_frame.applyPageColor();
}

// The list builds only the rows in sight, so that a hotel with thousands of
// orders listed costs what a screenful does. A change of the data rebuilds
// the rows on show; a change of their number keeps the row at the top of the
// view where it was.
void OrdersScreen::renderList()
{
    const OrdersScreenState& s = *m_state;
    if (!m_list) {
        const SectionFrame::ListBody body = m_frame.showList(
            QStringLiteral("ordersList"), [this] { async::spawn(m_state->loadMore(), QStringLiteral("orders page")); },
            [this]() -> QCoro::Task<> { co_await m_state->load(); });
        m_list = body.list;
        m_area = body.area;
        m_listedColumns = 0;
    }
    m_list->setLoadingMore(s.loadingMore());
    const int cols = std::max(1, m_columns);
    const int rows = (int(s.orders().size()) + cols - 1) / cols;
    auto build = [this, cols](int row) -> QWidget* {
        auto* widget = new OrdersRow(cols, m_list->viewport());
        bindRow(widget, row);
        return widget;
    };
    m_list->setRebinder([this, cols](QWidget* widget, int row) {
        auto* rowWidget = static_cast<OrdersRow*>(widget);
        if (rowWidget->tiles.size() != cols)
            return false;
        bindRow(rowWidget, row);
        return true;
    });
    if (cols == m_listedColumns) {
        if (rows != m_list->count())
            m_list->setCount(rows);
        rebindChangedRows();
    } else {
        ui::relayoutRows(m_list, int(s.orders().size()), m_listedColumns, cols, build);
        m_listedColumns = cols;
    }
    m_bound = s.orders();
    m_boundCurrency = s.currency();
}

// Most changes leave the rows on show as they were: a page arriving adds
// rows below them, a quiet reload mostly finds the same orders. Rebinding
// and measuring every row on show again for each would cost a frame, so
// only the rows whose orders differ from what they show are rebuilt.
void OrdersScreen::rebindChangedRows()
{
    const QList<OrderSummary>& now = m_state->orders();
    const int cols = std::max(1, m_listedColumns);
    if (m_state->currency() != m_boundCurrency) {
        m_list->rebuildVisible();
        return;
    }
    const auto changed = [&](int row) {
        for (int i = row * cols; i < (row + 1) * cols; ++i) {
            const bool was = i < m_bound.size();
            if (was != (i < now.size()) || (was && !sameOrder(m_bound[i], now[i])))
                return true;
        }
        return false;
    };
    // In runs of neighbouring rows: each rebuild lays the list out once.
    const std::vector<int> built = m_list->builtIndexes();
    for (std::size_t k = 0; k < built.size();) {
        if (!changed(built[k])) {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        while (end < built.size() && built[end] == built[end - 1] + 1 && changed(built[end]))
            ++end;
        m_list->rebuild(built[k], built[end - 1] - built[k] + 1);
        k = end;
    }
}

void OrdersScreen::bindRow(QWidget* widget, int row)
{
    const OrdersScreenState& s = *m_state;
    const QList<OrderTile*>& tiles = static_cast<OrdersRow*>(widget)->tiles;
    const int cols = int(tiles.size());
    for (int slot = 0; slot < cols; ++slot) {
        OrderTile* tile = tiles[slot];
        const int i = row * cols + slot;
        if (i >= s.orders().size()) {
            tile->hide();
            continue;
        }
        const OrderSummary& o = s.orders()[i];
        const QString id = o.id;
        tile->bind(o, s.currency(), [this, id] { async::spawn(openOrder(id), QStringLiteral("order page")); });
        // Only a tile hidden in a short last row: showing a new one would
        // polish it and lay it out at its first, made-up size, before the
        // list measures the row at its width.
        if (tile->isHidden())
            tile->show();
    }
}
