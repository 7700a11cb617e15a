/*
 * Opens one order as a dialog or as a page and keeps its widgets in step with an OrderViewState.
 * The constructor builds the fixed parts, connects them, draws once and then starts the load; from
 * there on the state's changed signal leads to redraw(), which renders header, body and footer
 * from the state. Choices run the other way: a row's menu or a footer button starts a coroutine
 * that calls setLine() or setAll() on the state, and the view waits for the next redraw to show
 * the outcome. buildUi() has to come before wire() and redraw(), since both use the widgets it
 * makes.
 */
#include "ui/screens/orders/order_page.h"

#include "base/async.h"
#include "l10n/format.h"
#include "models/work.h"
#include "state/app_state.h"
#include "state/orders/order_view_state.h"
#include "ui/icons.h"
#include "ui/screens/orders/order_tile.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using models::OrderDetail;
using models::OrderLine;

namespace order_page {

// Whole quantities lose their decimals, so 2.0 reads "2", while 0.5 stays "0.5".
QString quantityText(double qty)
{
    // An infinity equals its own floor, so the finite test is what keeps it from the integer cast;
    // the bound keeps the cast well inside qint64.
    if (std::isfinite(qty) && std::floor(qty) == qty && std::abs(qty) < 1e15)
        return QString::number(qint64(qty));
    // The shortest form takes the fewest digits that read back as the same double: 1.25 gives
    // "1.25".
    return QString::number(qty, 'g', QLocale::FloatingPointShortest);
}

// Returns at once for a null context; otherwise it finishes when the dialog or page has closed, so
// a caller can await it to learn that the order was left.
QCoro::Task<> openOrder(QWidget* context, AppState& app, QString orderId)
{
    if (!context)
        co_return;
    QWidget* window = context->window();
    ui::Navigator* navigator = ui::Navigator::of(context);
    // A window without a page stack can only take the dialog.
    if (window->width() >= kDialogFromWidth || !navigator) {
        auto* view = new OrderView(app, std::move(orderId), true);
        ui::ModalFrame* frame =
            ui::ModalFrame::open(context, view, ui::ModalFrame::Kind::Dialog, QSize(620, 760));
        // The completion is held in a local, so the wait does not go through the frame pointer.
        // Nothing is touched after it: context, view and frame may be gone by then.
        const ui::Completion<QVariant> closed = frame->result();
        co_await closed;
        co_return;
    }
    // Made without a parent and handed to the navigator below.
    auto* page = new ui::Page();
    page->setObjectName(QString::fromLatin1("orderPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    // The view needs the page among its parents: its back button and close() find the page by
    // walking up from the view.
    col->addWidget(new OrderView(app, std::move(orderId), false, page));
    QCoro::Task<QVariant> closed = navigator->push(page);
    co_await std::move(closed);
}

} // namespace order_page

namespace {

// A strip of a colour at 10 % with an icon and a text in that colour: the
// time the guest asked for, the guest's note.
class NoteStrip final : public QWidget {
public:
    // One role colours the icon, the text and the fill, so the three cannot drift apart.
    NoteStrip(const QString& icon, const QString& role, const QString& text, QWidget* parent) : QWidget(parent), m_role(role)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        // Top alignment keeps the icon beside the first line when the text wraps.
        row->addWidget(new IconView(icon, 18, role, this), 0, Qt::AlignTop);
        auto* label = new TextView(text, this);
        label->setRole(role);
        label->setTextFont(theme::font(14, 600));
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The role is resolved at each paint, so a repaint after a theme change picks up the new
        // colour.
        QColor fill = theme::roleColor(m_role);
        fill.setAlphaF(0.10);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    QString m_role;
};

// A status pill that opens the menu of statuses: the face of a line's
// status control.
class StatusMenuButton final : public QToolButton {
public:
    // The menu is created empty here; LineRow adds the statuses and keeps their texts up to date.
    explicit StatusMenuButton(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("lineStatus"));
        // There is no default action, so a press goes straight to the menu.
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        m_pill = new Pill(QString(), std::nullopt, QString(), this);
        // The pill covers the button, so it has to let the mouse through or the clicks would stop
        // at it.
        m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_pill);
        setMenu(new QMenu(this));
        ui::opensPopup(this, menu());
    }
    Pill* pill() const { return m_pill; }
    // The button is as wide as its pill: a new text asks its row for room.
    void setStatusText(const QString& text)
    {
        m_pill->setText(text);
        updateGeometry();
    }
    // The 4 pixels are the layout's margins of 2 on both sides: a pill of 60 by 22 asks for 64 by
    // 26.
    QSize sizeHint() const override { return m_pill->sizeHint() + QSize(4, 4); }
    // A narrow row therefore takes its width from the texts and not from the pill.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The base class is not called, so no tool button frame or menu arrow is drawn behind the
    // pill, only the focus ring.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the height as radius makes the ring a capsule: a button 26 high leaves 24 after the
        // inset, hence a radius of 12.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (hasFocus())
            ui::paintFocusRing(p, r, r.height() / 2);
    }
private:
    Pill* m_pill;
};

// One line of the order in a box: its source, quantity and name, options
// and sum, the spinner of a change on its way, and its status menu.
class LineRow final : public QWidget {
public:
    using OnChoose = std::function<void(qint64 status)>;

    // Builds an empty row; texts, icon, colours and callback arrive with bind(), which has to run
    // before the row shows anything useful.
    explicit LineRow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("orderLine"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 10, 10);
        row->setSpacing(12);
        m_icon = new IconView(QStringLiteral("restaurant"), 20, QStringLiteral("textMuted"), this);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout();
        col->setSpacing(2);
        m_name = new TextView(QString(), this);
        m_name->setObjectName(QStringLiteral("lineName"));
        col->addWidget(m_name);
        m_options = new TextView(QString(), this);
        m_options->setRole(QStringLiteral("textBody"));
        col->addWidget(m_options);
        m_sum = new TextView(QString(), this);
        // The sum stays on one line, while name and options may wrap.
        m_sum->setWrap(false);
        m_sum->setRole(QStringLiteral("textMuted"));
        col->addWidget(m_sum);
        row->addLayout(col, 1);
        m_spinner = new Spinner(16, 2.0, this);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
        m_status = new StatusMenuButton(this);
        row->addWidget(m_status, 0, Qt::AlignVCenter);
        // The items are made once and rebound in place: choosing one redraws
        // the order while the item's own click is still on its way, and that
        // redraw must not delete the item.
        QMenu* menu = m_status->menu();
        // An action group is exclusive by default, so at most one status carries the check mark.
        auto* group = new QActionGroup(menu);
        // Each status code is stored as its action's data; bind() and checkStatus() read it back
        // from there to set the text and the mark.
        for (const qint64 status : {1, 2, 4, 6, 9}) {
            QAction* a = menu->addAction(QString());
            a->setCheckable(true);
            a->setData(status);
            group->addAction(a);
            QObject::connect(a, &QAction::triggered, this, [this, status] {
                // The callback can lead to a redraw that builds the list anew and deletes this
                // row; the guard then skips the last step.
                QPointer<LineRow> self(this);
                // A copy: the redraw the choice starts binds the row anew.
                const OnChoose choose = m_onChoose;
                // The callback is empty until the first bind().
                if (choose)
                    choose(status);
                // The item checked itself on the click; a choice that is
                // dropped or still to be confirmed leaves the line as it was.
                if (self)
                    checkStatus();
            });
        }
    }

    // Runs for each row on each redraw, possibly while this row's own menu item is still handling
    // its click, so it changes the existing widgets and creates none. pending and enabled are
    // separate because a busy order locks rows that have no change of their own: those fade but
    // show no spinner.
    void bind(const OrderLine& line, const QString& currency, bool pending, bool enabled, OnChoose onChoose)
    {
        const format::Context ctx = format::contextOf(this);
        m_lineId = line.id;
        m_onChoose = std::move(onChoose);
        m_icon->setIcon(orders_screen::sourceIcon(line.source));
        // Refunded and cancelled lines stay in the list with their name struck through.
        m_struck = line.status == models::RequestStatus::Refund || line.status == models::RequestStatus::Cancelled;
        QFont name = theme::font(14, 600);
        name.setStrikeOut(m_struck);
        m_name->setTextFont(name);
        // A quantity of 2 and the name "Soup" read "2 × Soup".
        m_name->setText(order_page::quantityText(line.qty) + QStringLiteral(" \u00D7 ") + line.name);
        m_options->setText(line.options);
        // Hidden when empty, so that the layout leaves no gap between name and sum.
        m_options->setVisible(!line.options.isEmpty());
        m_sum->setText(format::money(line.sum, currency));
        m_spinner->setVisible(pending);

        const QString statusText = ctx.t(request_vocabulary::statusKey(line.status));
        m_status->setStatusText(statusText);
        // A disabled control reads as such: its pill fades.
        QColor color = request_vocabulary::statusColor(this, line.status);
        // The alpha is set on the colour handed to the pill, so the next bind with enabled true
        // restores the full colour by itself.
        if (!enabled)
            color.setAlphaF(0.45);
        m_status->pill()->setColor(color);
        const QString tip = ctx.t(QStringLiteral("status"));
        m_status->setToolTip(tip);
        // Every line has one: each is named by the item it sets.
        ui::nameWhich(m_status, tip + QStringLiteral(": ") + statusText,
                      line.options.isEmpty() ? line.name : ui::nameOfWhich(line.name, line.options));
        // The keyboard on the status while a change is on its way waits on
        // the row, named by its item, and comes back to the status with the
        // answer: left to itself it would go on to the next line's status,
        // where the user's next Return would open another item's menu.
        setAccessibleName(line.options.isEmpty() ? m_name->text() : ui::nameOfWhich(m_name->text(), line.options));
        // This has to come before setEnabled(false), because Qt moves the focus away from a widget
        // as it is disabled. The window's focusWidget() is asked instead of hasFocus(), so it also
        // works while the window is not the active one.
        if (!enabled && window()->focusWidget() == m_status) {
            m_keyboardWaits = true;
            // The row sets no focus policy, so Tab does not stop here; it gets the keyboard
            // through this call.
            setFocus(Qt::OtherFocusReason);
        }
        m_status->setEnabled(enabled);
        // The status must be enabled again before it can take the focus. If the user has moved on
        // meanwhile, the flag is cleared and the focus stays where it is.
        if (m_keyboardWaits && enabled) {
            m_keyboardWaits = false;
            if (window()->focusWidget() == this)
                m_status->setFocus(Qt::OtherFocusReason);
        }
        // Stored before checkStatus(), which compares the actions with it.
        m_lineStatus = line.status;
        // The actions were created without text; writing it on each bind also follows a change of
        // language.
        for (QAction* a : m_status->menu()->actions())
            a->setText(ctx.t(request_vocabulary::statusKey(a->data().toLongLong())));
        checkStatus();
    }

    qint64 lineId() const { return m_lineId; }
    QToolButton* statusButton() const { return m_status; }
    QString text() const { return m_name->text(); }
    bool struck() const { return m_struck; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of half a pixel puts the one-pixel line on pixel centres, so its straight
        // edges stay sharp: in a row 300 wide it runs from 0.5 to 299.5.
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The row holds the keyboard while its status waits for an answer.
        if (hasFocus())
            ui::paintFocusRing(p, QRectF(rect()), 12);
    }

private:
    // The menu checks the status the line shows.
    void checkStatus()
    {
        // setChecked() does not emit triggered, so putting the mark back cannot start another
        // choice. A status that is not on the menu leaves all items unchecked.
        for (QAction* a : m_status->menu()->actions())
            a->setChecked(a->data().toLongLong() == m_lineStatus);
    }

    qint64 m_lineId = 0;
    // The status last bound, not the one last clicked; checkStatus() returns the mark to it when a
    // choice comes to nothing.
    qint64 m_lineStatus = 0;
    bool m_struck = false;
    // The keyboard was on the status when a change disabled it.
    bool m_keyboardWaits = false;
    // Replaced on each bind, which is why the click handler calls a copy.
    OnChoose m_onChoose;
    IconView* m_icon;
    TextView* m_name;
    TextView* m_options;
    TextView* m_sum;
    Spinner* m_spinner;
    StatusMenuButton* m_status;
};

// The bars above and below the body: the header colour with a hairline
// towards the body.
class Bar final : public QWidget {
public:
    // True draws the line along the bottom edge, for the header; false along the top edge, for the
    // footer.
    Bar(bool lineBelow, QWidget* parent) : QWidget(parent), m_lineBelow(lineBelow) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ChatColors& cc = ThemeX::cc();
        QPainter p(this);
        p.fillRect(rect(), cc.headerBg);
        // Drawn over the fill just made: at a height of 64 the lower line is at y = 63.
        p.fillRect(m_lineBelow ? QRect(0, height() - 1, width(), 1) : QRect(0, 0, width(), 1), cc.hairline);
    }

private:
    bool m_lineBelow;
};

// Turns the view's plain widget list back into rows. The unchecked cast holds because renderBody()
// puts nothing but LineRow objects into that list; another kind of widget added there would break
// it. The class has no Q_OBJECT, so qobject_cast could not do the check.
QList<LineRow*> lineRows(const QList<QWidget*>& rows)
{
    QList<LineRow*> out;
    for (QWidget* row : rows)
        out.push_back(static_cast<LineRow*>(row));
    return out;
}

} // namespace

// The state is a child of the view and goes with it.
OrderView::OrderView(AppState& app, QString orderId, bool dialog, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new OrderViewState(app, std::move(orderId), this)), m_dialog(dialog)
{
    buildUi();
    wire();
    // Drawn before the load starts, so the view has a body from the outset.
    redraw();
    // The load runs on its own; its outcome reaches the view through the signals connected in
    // wire().
    async::spawn(m_state->load(), QStringLiteral("order load"));
}

// Creates what lives as long as the view. Title, date and body stay empty here and are filled by
// redraw(); m_dialog decides between a back button on the left and a close button on the right.
void OrderView::buildUi()
{
    setObjectName(QStringLiteral("orderView"));
    const format::Context ctx = format::contextOf(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    ui_.header = new Bar(true, this);
    ui_.header->setFixedHeight(64);
    auto* head = new QHBoxLayout(ui_.header);
    // The side that holds a button gets the smaller margin: 4 on the left of a page, 10 on the
    // right of a dialog.
    head->setContentsMargins(m_dialog ? 20 : 4, 0, m_dialog ? 10 : 16, 0);
    head->setSpacing(4);
    if (!m_dialog) {
        auto* back = new IconButton(QStringLiteral("arrow_back"),
                                    ctx.t(QStringLiteral("back")), ui_.header, 24, QStringLiteral("textStrong"));
        back->setObjectName(QStringLiteral("backButton"));
        // The page is looked up at the click; without one among the parents the button does
        // nothing.
        connect(back, &QToolButton::clicked, this, [this] {
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* page = qobject_cast<ui::Page*>(w)) {
                    page->requestBack();
                    return;
                }
        });
        head->addWidget(back);
    }
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    // With the stretch at the end it centres the titles, also while the date is hidden and the
    // title stands alone.
    titles->addStretch(1);
    ui_.title = new TextView(QString(), ui_.header);
    ui_.title->setObjectName(QStringLiteral("orderTitle"));
    ui_.title->setWrap(false);
    ui_.title->setTextFont(theme::font(16, 600));
    titles->addWidget(ui_.title);
    ui_.date = new TextView(QString(), ui_.header);
    ui_.date->setWrap(false);
    ui_.date->setRole(QStringLiteral("textMuted"));
    titles->addWidget(ui_.date);
    titles->addStretch(1);
    head->addLayout(titles, 1);
    if (m_dialog) {
        auto* close = new IconButton(QStringLiteral("close"), ctx.t(QStringLiteral("close")), ui_.header);
        close->setObjectName(QStringLiteral("closeButton"));
        // The frame is looked up at the click because the view is built before openOrder() opens a
        // frame around it.
        connect(close, &QToolButton::clicked, this, [this] {
            if (ui::ModalFrame* frame = ui::ModalFrame::of(this))
                frame->finish();
        });
        head->addWidget(close);
    }
    col->addWidget(ui_.header);

    // A lasting holder between header and footer: renderBody() replaces the widget inside it
    // without disturbing the order of the three parts.
    ui_.bodyHost = new QWidget(this);
    ui_.bodyLayout = new QVBoxLayout(ui_.bodyHost);
    ui_.bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(ui_.bodyHost, 1);

    ui_.footer = new Bar(false, this);
    ui_.footer->setObjectName(QStringLiteral("orderFooter"));
    auto* foot = new QHBoxLayout(ui_.footer);
    foot->setContentsMargins(16, 12, 12, 12);
    foot->setSpacing(10);
    const ChatColors& cc = ThemeX::cc();
    ui_.accept = new QPushButton(icons::icon(QStringLiteral("play_arrow"), ThemeX::cs().primary, 18),
                                 ctx.t(QStringLiteral("accept_order")), ui_.footer);
    ui_.accept->setObjectName(QStringLiteral("acceptOrder"));
    theme::setKind(ui_.accept, "outlined");
    ui_.ready = new QPushButton(icons::icon(QStringLiteral("check"), cc.onPositive, 18),
                                ctx.t(QStringLiteral("order_ready")), ui_.footer);
    ui_.ready->setObjectName(QStringLiteral("orderReady"));
    theme::setKind(ui_.ready, "positive");
    ui_.more = new IconButton(QStringLiteral("more_vert"), ctx.t(QStringLiteral("more")), ui_.footer);
    ui_.more->setObjectName(QStringLiteral("orderMore"));
    // No menu is passed yet, because one is made at each click in wire().
    ui::opensPopup(ui_.more);
    foot->addWidget(ui_.accept, 1);
    foot->addWidget(ui_.ready, 1);
    foot->addWidget(ui_.more);
    col->addWidget(ui_.footer);
}

// Runs once, after buildUi(); a second run would double each connection and so each request.
void OrderView::wire()
{
    connect(m_state, &OrderViewState::changed, this, &OrderView::redraw);
    connect(m_state, &OrderViewState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    connect(m_state, &OrderViewState::closeRequested, this, &OrderView::close);
    // Both footer buttons set one status for the whole order, unlike the row menus, which go
    // through chooseLineStatus().
    connect(ui_.accept, &QPushButton::clicked, m_state,
            [this] { async::spawn(m_state->setAll(models::RequestStatus::InProgress), QStringLiteral("order accept")); });
    connect(ui_.ready, &QPushButton::clicked, m_state,
            [this] { async::spawn(m_state->setAll(models::RequestStatus::Done), QStringLiteral("order ready")); });
    // The one item, in the danger colour; built when opened, so it takes the
    // colours in force.
    connect(ui_.more, &QToolButton::clicked, this, [this] {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("orderMoreMenu"));
        // Each click makes a new menu, so a closed one has to delete itself or they would pile up
        // under the view.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(theme::css(ThemeX::cc().danger)));
        QAction* cancel = menu->addAction(format::contextOf(this).t(QStringLiteral("cancel_order")));
        connect(cancel, &QAction::triggered, this,
                [this] { async::spawn(cancelOrder(), QStringLiteral("order cancel")); });
        ui::opensPopup(ui_.more, menu);
        // popup() returns at once, so the menu lives on after this handler; it opens at the
        // button's lower left corner.
        menu->popup(ui_.more->mapToGlobal(QPoint(0, ui_.more->height())));
    });
}

// Safe to repeat for any state change, since each part is derived anew from the state. The header
// comes before the body because renderBody() takes the scroll area's accessible name from the
// title text.
void OrderView::redraw()
{
    renderHeader();
    renderBody();
    renderFooter();
    // Set on each redraw, so the background follows the theme.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().cardBg);
    setPalette(pal);
    // Only a page fills its own background; in a dialog the view leaves that to what lies behind
    // it.
    setAutoFillBackground(!m_dialog);
    // A dialog makes room for what it now holds.
    if (m_dialog && layout())
        layout()->invalidate();
}

// Without an order the title is the bare word and the date is hidden; with one, a middle dot and
// the room follow the word.
void OrderView::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    const auto& order = m_state->order();
    const QString word = ctx.t(QStringLiteral("order"));
    ui_.title->setText(order ? word + QStringLiteral(" \u00B7 ") + format::roomOf(ctx, order->title) : word);
    ui_.date->setVisible(order.has_value());
    if (order)
        ui_.date->setText(format::fullDate(ctx, order->at));
}

void OrderView::renderBody()
{
    const format::Context ctx = format::contextOf(this);
    const auto& order = m_state->order();
    if (!order) {
        // Rows, scroll area and list live inside the body about to be deleted. Resetting the
        // pointers keeps lineMenu() and heightForWidth() off dead widgets, and the empty list
        // pointer makes the next loaded order build its list.
        m_listShape.clear();
        ui_.rows.clear();
        ui_.scroll = nullptr;
        ui_.list = nullptr;
        delete ui_.body;
        // No order and no error counts as loading and shows the spinner; an error shows the
        // failure view with its retry button.
        if (!m_state->error()) {
            ui_.body = new QWidget();
            auto* centre = new QVBoxLayout(ui_.body);
            centre->setContentsMargins(0, 48, 0, 48);
            centre->addWidget(new Spinner(28, 2.5, ui_.body), 0, Qt::AlignCenter);
        } else {
            ui_.body = new EmptyState(loadFailedIcon(), ctx.t(QStringLiteral("err_network")), std::optional<QString>(),
                                      EmptyState::retryButton(m_state, [this] {
                                          async::spawn(m_state->load(), QStringLiteral("order load"));
                                      }));
        }
        ui_.bodyLayout->addWidget(ui_.body);
        return;
    }

    // The list is built again only when its shape changes (lines, notes);
    // a status change rebinds the rows, so focus and open menus stay.
    QString shape = order->note + u'\n' + (order->forTime ? QString::number(order->forTime->time_since_epoch().count()) : QString());
    for (const OrderLine& line : order->items)
        shape += u'\n' + QString::number(line.id);
    // The missing list covers the first order after a spinner or failure view, whatever the shape.
    if (!ui_.list || shape != m_listShape) {
        m_listShape = shape;
        // Takes the old scroll area with its list and rows; the pointers to them are replaced
        // before anything reads them again.
        delete ui_.body;
        ui_.scroll = new QScrollArea();
        ui_.scroll->setObjectName(QStringLiteral("orderBody"));
        ui_.scroll->setFrameShape(QFrame::NoFrame);
        // The list follows the width of the viewport, so long texts wrap and no sideways scrolling
        // is needed.
        ui_.scroll->setWidgetResizable(true);
        ui_.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ui_.scroll->viewport()->setAutoFillBackground(false);
        ui_.list = new QWidget();
        ui_.list->setAutoFillBackground(false);
        ui_.listLayout = new QVBoxLayout(ui_.list);
        ui_.listLayout->setContentsMargins(16, 16, 16, 16);
        ui_.listLayout->setSpacing(10);
        if (order->forTime)
            ui_.listLayout->addWidget(new NoteStrip(
                QStringLiteral("calendar_month"), QStringLiteral("primary"),
                ctx.t(QStringLiteral("order_for"), {{QStringLiteral("time"), format::fullDate(ctx, order->forTime)}}),
                ui_.list));
        if (!order->note.isEmpty())
            ui_.listLayout->addWidget(
                new NoteStrip(QStringLiteral("sticky_note_2"), QStringLiteral("warning"), order->note, ui_.list));
        // The old rows went with the old body, so their pointers must go before the new ones are
        // added.
        ui_.rows.clear();
        // One empty row per item, in the items' order: the binding below pairs rows and items by
        // index.
        for (int i = 0; i < order->items.size(); ++i) {
            auto* row = new LineRow(ui_.list);
            ui_.rows.push_back(row);
            ui_.listLayout->addWidget(row);
        }
        auto* total = new QWidget(ui_.list);
        total->setObjectName(QStringLiteral("orderTotal"));
        auto* totalRow = new QHBoxLayout(total);
        totalRow->setContentsMargins(4, 6, 4, 0);
        auto* label = new TextView(ctx.t(QStringLiteral("total")), total);
        label->setWrap(false);
        label->setRole(QStringLiteral("textBody"));
        totalRow->addWidget(label, 1, Qt::AlignVCenter);
        // Left empty and found again by its object name below, so a changed total needs no
        // rebuild.
        auto* amount = new TextView(QString(), total);
        amount->setObjectName(QStringLiteral("orderTotalAmount"));
        amount->setWrap(false);
        amount->setTextFont(theme::font(20, 700));
        totalRow->addWidget(amount, 0, Qt::AlignVCenter);
        ui_.listLayout->addWidget(total);
        // Takes up spare height, so a short order stays at the top.
        ui_.listLayout->addStretch(1);
        // The scroll area takes ownership of the list, so deleting the body later deletes both.
        ui_.scroll->setWidget(ui_.list);
        ui_.body = ui_.scroll;
        ui_.bodyLayout->addWidget(ui_.body);
    }
    const QSet<qint64> pending = m_state->pendingLines();
    // A busy order locks all rows; a pending line locks its own row and is the one that shows the
    // spinner.
    const bool busy = m_state->busy();
    const QList<LineRow*> rows = lineRows(ui_.rows);
    for (int i = 0; i < rows.size() && i < order->items.size(); ++i) {
        const OrderLine& line = order->items[i];
        // The callback captures this copy of the id and not the line, which belongs to the state's
        // order and may be replaced before the user chooses.
        const qint64 id = line.id;
        rows[i]->bind(line, order->currency, pending.contains(id), !busy && !pending.contains(id),
                      [this, id](qint64 status) {
                          async::spawn(chooseLineStatus(id, status), QStringLiteral("order line status"));
                      });
    }
    // It takes the focus to scroll by keys: named by the order it shows.
    ui_.scroll->setAccessibleName(ui_.title->text());
    if (auto* amount = ui_.list->findChild<TextView*>(QStringLiteral("orderTotalAmount")))
        amount->setText(format::money(order->total, order->currency));
}

// Shows the footer for an open order only, and leaves early otherwise, as there may be no order to
// read lines from.
void OrderView::renderFooter()
{
    const auto& order = m_state->order();
    const bool open = order && order->open();
    ui_.footer->setVisible(open);
    if (!open)
        return;
    // One new line is enough: with a new and a finished line both buttons show, with no new line
    // only the ready button and the menu remain.
    bool anyNew = false;
    for (const OrderLine& line : order->items)
        anyNew = anyNew || line.status == models::RequestStatus::New;
    ui_.accept->setVisible(anyNew);
    // Disabled and not hidden, so the footer keeps its layout while a change is under way.
    const bool free = m_state->canChangeAll();
    ui_.accept->setEnabled(free);
    ui_.ready->setEnabled(free);
}

// Coroutines here build their texts before any co_await and use no
// QStringLiteral: both trip this compiler (GCC 12) inside a coroutine.
QCoro::Task<> OrderView::chooseLineStatus(qint64 lineId, qint64 status)
{
    // The view can be closed while the question is open; the guard tells whether it still exists
    // when the answer comes.
    QPointer<OrderView> self(this);
    // Refund and cancellation are confirmed first; the other statuses go straight to the state.
    const bool settles = status == models::RequestStatus::Refund || status == models::RequestStatus::Cancelled;
    if (settles) {
        // Doubles as the sign that there is something to ask: it stays empty when no line has this
        // id or the line already has the status.
        QString name;
        if (const auto& order = m_state->order())
            for (const OrderLine& line : order->items)
                if (line.id == lineId && line.status != status)
                    name = line.name;
        // The current status chosen again, or a line that went: nothing to ask.
        if (name.isEmpty())
            co_return;
        const bool refund = status == models::RequestStatus::Refund;
        const QString label = lineQuestion(refund, false, name);
        const QString title = lineQuestion(refund, true, name);
        QCoro::Task<bool> asked = common::confirm(this, label, title, std::nullopt, true);
        const bool yes = co_await std::move(asked);
        // The guard is tested before any member is used; with the view gone even a yes is dropped.
        if (!self || !yes)
            co_return;
    }
    // No member is used after this wait, so the guard need not be tested again.
    QCoro::Task<> change = m_state->setLine(lineId, status);
    co_await std::move(change);
}

// Gives the plain label, or with title set the question that names the line. Being an ordinary
// function and no coroutine, it can use QStringLiteral.
QString OrderView::lineQuestion(bool refund, bool title, const QString& name) const
{
    const format::Context ctx = format::contextOf(this);
    if (!title)
        return ctx.t(refund ? QStringLiteral("refund_line") : QStringLiteral("cancel_line"));
    return ctx.t(refund ? QStringLiteral("refund_line_q") : QStringLiteral("cancel_line_q"),
                 {{QStringLiteral("name"), name}});
}

// Asks first, then cancels all lines in one request; the same guard as in chooseLineStatus()
// covers a view closed during the question.
QCoro::Task<> OrderView::cancelOrder()
{
    QPointer<OrderView> self(this);
    const format::Context ctx = format::contextOf(this);
    const QString label = ctx.t(QString::fromLatin1("cancel_order"));
    const QString title = ctx.t(QString::fromLatin1("cancel_order_q"));
    QCoro::Task<bool> asked = common::confirm(this, label, title, std::nullopt, true);
    const bool yes = co_await std::move(asked);
    if (!self || !yes)
        co_return;
    QCoro::Task<> change = m_state->setAll(models::RequestStatus::Cancelled);
    co_await std::move(change);
}

// Runs when the state asks for the view to close.
void OrderView::close()
{
    // The dialog or the page that holds the view; nothing when neither does.
    if (ui::ModalFrame* frame = ui::ModalFrame::of(this)) {
        frame->finish();
        return;
    }
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<ui::Page*>(w)) {
            // Ends the page directly, where the back button calls requestBack().
            page->finish();
            return;
        }
}

QString OrderView::titleText() const { return ui_.title->text(); }

// Null while the button is not offered. isVisibleTo() asks whether it would show along with the
// view, so the answer also holds before the view itself is on screen.
QPushButton* OrderView::acceptButton() const
{
    return ui_.footer->isVisibleTo(this) && ui_.accept->isVisibleTo(this) ? ui_.accept : nullptr;
}

// The ready button is never hidden by itself, so the footer decides alone.
QPushButton* OrderView::readyButton() const { return ui_.footer->isVisibleTo(this) ? ui_.ready : nullptr; }

QToolButton* OrderView::moreButton() const { return ui_.footer->isVisibleTo(this) ? ui_.more : nullptr; }

// Null for an unknown id, and for any id while no order is shown, as the rows are cleared then.
QToolButton* OrderView::lineMenu(qint64 lineId) const
{
    for (LineRow* row : lineRows(ui_.rows))
        if (row->lineId() == lineId)
            return row->statusButton();
    return nullptr;
}

QString OrderView::lineText(qint64 lineId) const
{
    for (LineRow* row : lineRows(ui_.rows))
        if (row->lineId() == lineId)
            return row->text();
    return {};
}

// False can mean a line that is not struck or an id that is not listed.
bool OrderView::lineStruck(qint64 lineId) const
{
    for (LineRow* row : lineRows(ui_.rows))
        if (row->lineId() == lineId)
            return row->struck();
    return false;
}

// Measures the list's layout and not the scroll area, whose own size hint is capped and would cut
// a long order short. With the header at 64, a list of 400 and a footer of 60 the result is 524.
int OrderView::heightForWidth(int width) const
{
    int body = 0;
    if (ui_.list && ui_.listLayout)
        body = ui_.listLayout->totalHeightForWidth(width);
    else if (ui_.body)
        body = ui_.body->sizeHint().height();
    const int footer = ui_.footer->isVisibleTo(this) ? ui_.footer->sizeHint().height() : 0;
    return ui_.header->height() + body + footer;
}

// The width matches the one openOrder() gives the dialog; the height follows the content.
QSize OrderView::sizeHint() const { return QSize(620, heightForWidth(620)); }
