/*
 * Draws one guest request as a card and offers the status changes that fit it. The functions in
 * requests_screen turn type and status numbers into icons, colours and text keys, and buildUi()
 * puts the card together from them once, in the constructor. The card is not rebuilt for a new
 * status: buttons and menu items only report the wanted status through m_onStatus. After
 * construction the age text is what changes, renewed with the minute tick, while paintEvent()
 * draws the frame behind the child widgets.
 */
#include "ui/screens/request_card.h"

#include "ui/format.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace requests_screen {

namespace {
// The colour is written 0xAARRGGBB. The leading FF matters because typeColor() reads the alpha
// too: without it the colour would be fully transparent.
struct TypeLook {
    const char* icon;
    QRgb color;
};
// Indexed by type value - 1.
constexpr TypeLook kTypes[] = {
    {"chat", 0xFF2F5BEA},         {"room_service", 0xFFF97316}, {"local_bar", 0xFFF97316},
    {"restaurant", 0xFFF97316},   {"star", 0xFF2F5BEA},         {"alarm", 0xFF8B5CF6},
    {"build", 0xFFEF4444},        {"local_taxi", 0xFFF59E0B},   {"cleaning_services", 0xFF14B8A6},
    {"do_not_disturb", 0xFF64748B}, {"touch_app", 0xFF2F5BEA},  {"call", 0xFF10B981},
};
// The bound has to match the table's length: type 12 reads index 11, the last row, while 0 or 13
// falls back to the first row.
const TypeLook& lookOf(qint64 type) { return (type >= 1 && type <= 12) ? kTypes[type - 1] : kTypes[0]; }
} // namespace

// The widget is not used; the colour comes from the theme in force at the call. A status without a
// case is muted here, though statusKey() names it as new.
QColor statusColor(const QWidget*, qint64 status)
{
    const ChatColors& cc = ThemeX::cc();
    switch (status) {
    case models::RequestStatus::New:
        return ThemeX::cs().primary;
    case models::RequestStatus::InProgress:
        return cc.warning;
    case models::RequestStatus::Done:
        return cc.positive;
    default:
        return cc.textMuted;
    }
}

// Values without a case share the text of a new request: 3 gives "st_new".
QString statusKey(qint64 status)
{
    switch (status) {
    case 2:
        return QStringLiteral("st_progress");
    case 4:
        return QStringLiteral("st_done");
    case 6:
        return QStringLiteral("st_refund");
    case 9:
        return QStringLiteral("st_cancelled");
    default:
        return QStringLiteral("st_new");
    }
}

QString typeIcon(qint64 type) { return QString::fromLatin1(lookOf(type).icon); }
QColor typeColor(qint64 type) { return QColor::fromRgba(lookOf(type).color); }
// There is no fallback as in lookOf(): type 13 has the icon of type 1 but the key "req_type_13".
QString typeKey(qint64 type) { return QStringLiteral("req_type_") + QString::number(type); }

QString titleOf(const QWidget* context, const models::GuestRequest& request)
{
    // A label on a request of another type is ignored, and an empty one gives way to the type's
    // text.
    if (!request.label.isEmpty() && (request.type == 1 || request.type == 11))
        return request.label;
    return format::contextOf(context).t(typeKey(request.type));
}

QList<qint64> filterTypes(std::optional<qint64> roleId)
{
    // An empty optional never equals 5, so without a role the long list applies. Types 2, 3 and 4
    // are in neither list.
    if (roleId == 5)
        return {7, 9, 10};
    return {1, 5, 6, 7, 8, 9, 10, 11, 12};
}

} // namespace requests_screen

namespace {

// The type's glyph on a soft square of its accent colour.
class TypeBadge final : public QWidget {
public:
    TypeBadge(qint64 type, QWidget* parent) : QWidget(parent), m_type(type) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = requests_screen::typeColor(m_type);
        QColor soft = accent;
        // The alpha is lowered on the copy alone, so the glyph is still drawn in the full accent
        // colour.
        soft.setAlphaF(0.12);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The pixmap is made for the screen's pixel ratio to stay sharp. At 20 in a badge of 36 it
        // starts at (36 - 20) / 2 = 8 from the left and top.
        const QPixmap glyph = icons::pixmap(requests_screen::typeIcon(m_type), accent, 20, devicePixelRatioF());
        p.drawPixmap(QPoint((width() - 20) / 2, (height() - 20) / 2), glyph);
    }

private:
    qint64 m_type;
};

// Not seen yet by anyone of the staff.
class UnseenDot final : public QWidget {
public:
    explicit UnseenDot(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("unseenDot"));
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeX::cs().primary);
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

// buildUi() reads the request and the flags, so the members must be filled before it runs.
RequestCard::RequestCard(models::GuestRequest request, bool busy, bool highlighted, bool compact, OnStatus onStatus,
                         QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_busy(busy), m_highlighted(highlighted), m_compact(compact),
      m_onStatus(std::move(onStatus))
{
    setObjectName(QStringLiteral("requestCard"));
    buildUi();
}

QPushButton* RequestCard::button(const QString& key) const
{
    // Only the buttons that fit the status are made, so the result is null for the others:
    // "accept" is found at status 1 but not at 2. The menu is a QToolButton and is not found this
    // way.
    return findChild<QPushButton*>(QStringLiteral("req_") + key);
}

QString RequestCard::titleText() const { return m_title->text(); }
QString RequestCard::statusText() const { return m_statusText; }
QString RequestCard::bodyText() const { return m_body ? m_body->text() : QString(); }

void RequestCard::buildUi()
{
    using namespace requests_screen;
    const format::Context ctx = format::contextOf(this);
    const ChatColors& cc = ThemeX::cc();
    const QColor primary = ThemeX::cs().primary;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    // Head: type icon, title with the unseen dot, room, status pill. Text
    // views with theme roles rather than labels with style sheets: a style
    // sheet per label re-polishes it, and a long list builds many cards.
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new TypeBadge(m_request.type, this));
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    if (!m_request.seen) {
        titleRow->addWidget(new UnseenDot(this), 0, Qt::AlignVCenter);
    }
    // The title has to exist before the body is decided on, as the body is compared with the text
    // shown here.
    m_title = new TextView(titleOf(this, m_request), this);
    m_title->setWrap(false);
    m_title->setTextFont(theme::font(14, 700));
    titleRow->addWidget(m_title, 1);
    names->addLayout(titleRow);
    auto* room = new TextView(format::roomOf(ctx, m_request.title), this);
    room->setWrap(false);
    room->setRole(QStringLiteral("textBody"));
    names->addWidget(room);
    head->addLayout(names, 1);
    m_statusText = ctx.t(statusKey(m_request.status));
    head->addWidget(new Pill(m_statusText, statusColor(this, m_request.status), QString(), this), 0, Qt::AlignTop);
    col->addLayout(head);

    // Body text, and the guest's own wording when it was translated.
    const QString titleShown = m_title->text();
    // A locked request shows a fixed notice in place of its text, and the original wording below
    // is held back as well.
    const QString body = m_request.locked ? ctx.t(QStringLiteral("locked_request")) : m_request.text;
    // A request whose label serves as title may carry the same words as its text; they are then
    // shown once, as the title.
    if (!body.isEmpty() && body != titleShown) {
        m_body = new TextView(body, this);
        m_body->setObjectName(QStringLiteral("requestBody"));
        m_body->setMaxLines(m_compact ? 2 : 4);
        col->addWidget(m_body);
    }
    if (m_request.translated() && !m_request.locked && m_request.original != m_request.text) {
        auto* row = new QHBoxLayout();
        row->addWidget(new IconView(QStringLiteral("translate"), 14, QStringLiteral("textMuted"), this), 0, Qt::AlignTop);
        auto* original = new TextView(m_request.original, this);
        original->setObjectName(QStringLiteral("requestOriginal"));
        original->setMaxLines(m_compact ? 1 : 2);
        // Starting from the view's own font keeps its size and family and changes the slant alone.
        QFont italic = original->font();
        italic.setItalic(true);
        original->setTextFont(italic);
        original->setRole(QStringLiteral("textMuted"));
        row->addWidget(original, 1);
        col->addLayout(row);
    }

    // Time row.
    auto* time = new QHBoxLayout();
    time->setSpacing(4);
    time->addWidget(new IconView(QStringLiteral("schedule"), 14, QStringLiteral("textMuted"), this));
    m_ago = new TextView(QString(), this);
    m_ago->setWrap(false);
    m_ago->setRole(QStringLiteral("textMuted"));
    time->addWidget(m_ago);
    if (m_request.scheduled()) {
        time->addSpacing(8);
        time->addWidget(new IconView(QStringLiteral("calendar_month"), 14, QStringLiteral("primary"), this));
        auto* when = new TextView(format::fullDate(ctx, m_request.forTime), this);
        when->setWrap(false);
        when->setRole(QStringLiteral("primary"));
        time->addWidget(when);
    }
    time->addStretch(1);
    if (m_busy)
        time->addWidget(new Spinner(16, 2.0, this));
    col->addLayout(time);
    // m_ago was made empty; this fills it at once instead of leaving it blank until the next tick.
    refreshTime();
    format::minuteTick().listen(this, [this] { refreshTime(); });

    // Actions by status.
    auto makeButton = [this, &ctx](const QString& key, const char* kind, qint64 status) {
        auto* b = new QPushButton(ctx.t(key), this);
        b->setObjectName(QStringLiteral("req_") + key);
        theme::setKind(b, kind);
        b->setEnabled(!m_busy);
        // The handler copies the status and leaves ctx out: ctx is a local of buildUi() and is
        // gone by the time of a click.
        connect(b, &QPushButton::clicked, this, [this, status] {
            if (m_onStatus)
                m_onStatus(status);
        });
        return b;
    };
    const qint64 st = m_request.status;
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    // Status 1 can go to 2 or 4, and by the menu to 9; status 2 to 4, and by the menu to 1 or 9; 4
    // and 9 can only go back to 1. Any other status, such as 6, offers nothing.
    if (st == 1) {
        actions->addWidget(makeButton(QStringLiteral("accept"), "outlined", 2), 1);
        actions->addWidget(makeButton(QStringLiteral("done"), "positive", 4), 1);
        m_menuStatuses = {9};
    } else if (st == 2) {
        actions->addWidget(makeButton(QStringLiteral("done"), "positive", 4), 1);
        m_menuStatuses = {1, 9};
    } else if (st == 4 || st == 9) {
        actions->addStretch(1);
        actions->addWidget(makeButton(QStringLiteral("reopen"), "text", 1));
    }
    if (!m_menuStatuses.isEmpty()) {
        m_menu = new QToolButton(this);
        m_menu->setObjectName(QStringLiteral("req_more"));
        m_menu->setToolTip(ctx.t(QStringLiteral("more")));
        m_menu->setIcon(icons::icon(QStringLiteral("more_vert"), cc.textBody, 20));
        m_menu->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership, so the button is made the menu's parent and deletes
        // it with itself.
        auto* menu = new QMenu(m_menu);
        for (qint64 s : m_menuStatuses) {
            // The lists above hold only 1 and 9, which is why two texts are enough; another status
            // added there would be labelled as going back to new.
            QAction* a = menu->addAction(ctx.t(s == 9 ? QStringLiteral("cancel_request") : QStringLiteral("st_back_new")));
            a->setData(s);
            connect(a, &QAction::triggered, this, [this, s] {
                if (m_onStatus)
                    m_onStatus(s);
            });
        }
        m_menu->setMenu(menu);
        actions->addWidget(m_menu);
    }
    // addLayout() hands the row to the card's layout. An empty row has no parent to delete it, so
    // it is deleted here, and the card gets no extra spacing at its foot.
    if (actions->count() > 0)
        col->addLayout(actions);
    else
        delete actions;
}

void RequestCard::refreshTime() { m_ago->setText(format::agoText(format::contextOf(this), m_request.at)); }

void RequestCard::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_highlighted ? ThemeX::cs().primary : cc.hairline, 1));
    p.setBrush(m_highlighted ? cc.brandSoft : cc.cardBg);
    // A pen of width 1 is centred on the outline. Moved in by half a pixel, a card 300 wide has
    // its edges at 0.5 and 299.5, and the whole stroke stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
