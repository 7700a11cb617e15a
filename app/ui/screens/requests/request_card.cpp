#include "ui/screens/requests/request_card.h"

#include "l10n/format.h"
#include "ui/icons.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/faces.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHighlightMs = 300;

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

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

RequestCard::RequestCard(models::GuestRequest request, bool busy, bool highlighted, bool compact, OnStatus onStatus,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("requestCard"));
    buildUi();
    bind(std::move(request), busy, highlighted, compact, std::move(onStatus));
    format::minuteTick().listen(this, [this] { refreshTime(); });
}

QPushButton* RequestCard::button(const QString& key) const
{
    QPushButton* b = findChild<QPushButton*>(QStringLiteral("req_") + key);
    return b && !b->isHidden() ? b : nullptr;
}

QToolButton* RequestCard::menuButton() const { return m_menu->isHidden() ? nullptr : m_menu; }

void RequestCard::takeFocus()
{
    // In the order Tab walks them.
    for (QWidget* control : std::initializer_list<QWidget*>{m_accept, m_done, m_reopen, m_menu})
        if (control->isVisibleTo(this) && control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    setFocus(Qt::OtherFocusReason);
}

QString RequestCard::titleText() const { return m_title->text(); }
QString RequestCard::statusText() const { return m_statusText; }
QString RequestCard::bodyText() const { return m_body->isHidden() ? QString() : m_body->text(); }

// Every part a card can show is made once and shown or hidden by bind(), so
// that a card scrolled out of sight can show another request without being
// built again.
void RequestCard::buildUi()
{
    const format::Context ctx = format::contextOf(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    // Head: type icon, title with the unseen dot, room, status pill. Text
    // views with theme roles rather than labels with style sheets: a style
    // sheet per label re-polishes it, and a long list builds many cards.
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    m_badge = new IconBadge(this);
    head->addWidget(m_badge);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    m_dot = new UnseenDot(this);
    titleRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_title = new TextView(QString(), this);
    m_title->setWrap(false);
    m_title->setTextFont(theme::font(14, 700));
    titleRow->addWidget(m_title, 1);
    names->addLayout(titleRow);
    m_room = new TextView(QString(), this);
    m_room->setWrap(false);
    m_room->setRole(QStringLiteral("textBody"));
    names->addWidget(m_room);
    head->addLayout(names, 1);
    m_pill = new Pill(QString(), std::nullopt, QString(), this);
    head->addWidget(m_pill, 0, Qt::AlignTop);
    col->addLayout(head);

    // Body text, and the guest's own wording when it was translated.
    m_body = new TextView(QString(), this);
    m_body->setObjectName(QStringLiteral("requestBody"));
    col->addWidget(m_body);
    m_originalRow = new QWidget(this);
    auto* original = new QHBoxLayout(m_originalRow);
    original->setContentsMargins(0, 0, 0, 0);
    original->addWidget(new IconView(QStringLiteral("translate"), 14, QStringLiteral("textMuted"), m_originalRow), 0,
                        Qt::AlignTop);
    m_original = new TextView(QString(), m_originalRow);
    m_original->setObjectName(QStringLiteral("requestOriginal"));
    QFont italic = m_original->font();
    italic.setItalic(true);
    m_original->setTextFont(italic);
    m_original->setRole(QStringLiteral("textMuted"));
    original->addWidget(m_original, 1);
    col->addWidget(m_originalRow);

    // Time row: how long ago, the time asked for, the spinner of a change on its way.
    auto* time = new QHBoxLayout();
    time->setSpacing(4);
    time->addWidget(new IconView(QStringLiteral("schedule"), 14, QStringLiteral("textMuted"), this));
    m_ago = new TextView(QString(), this);
    m_ago->setWrap(false);
    m_ago->setRole(QStringLiteral("textMuted"));
    time->addWidget(m_ago);
    m_whenRow = new QWidget(this);
    auto* when = new QHBoxLayout(m_whenRow);
    when->setContentsMargins(8, 0, 0, 0);
    when->setSpacing(4);
    when->addWidget(new IconView(QStringLiteral("calendar_month"), 14, QStringLiteral("primary"), m_whenRow));
    m_when = new TextView(QString(), m_whenRow);
    m_when->setWrap(false);
    m_when->setRole(QStringLiteral("primary"));
    when->addWidget(m_when);
    time->addWidget(m_whenRow);
    time->addStretch(1);
    m_spinner = new Spinner(16, 2.0, this);
    time->addWidget(m_spinner);
    col->addLayout(time);

    // Actions by status.
    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    auto makeButton = [this, &ctx](const QString& key, const char* kind, qint64 status) {
        auto* b = new QPushButton(ctx.t(key), m_actions);
        b->setObjectName(QStringLiteral("req_") + key);
        theme::setKind(b, kind);
        // The list rebinds cards in place: a screen reader's Press changes
        // the request shown when it pressed.
        ui::pressesThroughClicks(b);
        connect(b, &QPushButton::clicked, this, [this, status] {
            // A copy: the change binds the card anew while this runs.
            const OnStatus choose = m_onStatus;
            if (choose)
                choose(status);
        });
        return b;
    };
    m_accept = makeButton(QStringLiteral("accept"), "outlined", 2);
    m_done = makeButton(QStringLiteral("done"), "positive", 4);
    m_gap = new QWidget(m_actions);
    m_gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_reopen = makeButton(QStringLiteral("reopen"), "text", 1);
    actions->addWidget(m_accept, 1);
    actions->addWidget(m_done, 1);
    actions->addWidget(m_gap, 1);
    actions->addWidget(m_reopen);
    m_menu = new QToolButton(m_actions);
    m_menu->setObjectName(QStringLiteral("req_more"));
    m_menu->setToolTip(ctx.t(QStringLiteral("more")));
    m_menu->setIcon(icons::icon(QStringLiteral("more_vert"), ThemeX::cc().textBody, 20));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setMenu(new QMenu(m_menu));
    ui::opensPopup(m_menu, m_menu->menu());
    actions->addWidget(m_menu);
    col->addWidget(m_actions);
}

void RequestCard::bind(models::GuestRequest request, bool busy, bool highlighted, bool compact, OnStatus onStatus)
{
    using namespace request_vocabulary;
    const format::Context ctx = format::contextOf(this);
    // The same request taking or losing the highlight moves into its new
    // look; a card shown for another request (rebound while scrolling) takes
    // that request's look at once.
    const bool sameRequest = m_bound && m_request.id == request.id;
    if (!sameRequest) {
        m_highlightTween.stop();
        m_highlightLook = highlighted ? 1.0 : 0.0;
    } else if (highlighted != m_highlighted) {
        m_highlightTween.start(m_highlightLook, highlighted ? 1.0 : 0.0, kHighlightMs, QEasingCurve(QEasingCurve::Linear),
                               [this](double look) {
                                   m_highlightLook = look;
                                   update();
                               });
    }
    m_bound = true;
    m_request = std::move(request);
    m_busy = busy;
    m_highlighted = highlighted;
    m_compact = compact;
    m_onStatus = std::move(onStatus);

    m_badge->set(typeIcon(m_request.type), typeColor(m_request.type));
    m_dot->setVisible(!m_request.seen);
    m_title->setText(titleOf(this, m_request));
    m_room->setText(format::roomOf(ctx, m_request.title));
    m_statusText = ctx.t(statusKey(m_request.status));
    m_pill->setText(m_statusText);
    m_pill->setColor(statusColor(this, m_request.status));

    const QString body = m_request.locked ? ctx.t(QStringLiteral("locked_request")) : m_request.text;
    m_body->setText(body);
    m_body->setMaxLines(m_compact ? 2 : 4);
    m_body->setVisible(!body.isEmpty() && body != m_title->text());
    // A request without the guest's own wording counts as translated too;
    // an icon with no words after it would only puzzle the reader.
    const bool original = m_request.translated() && !m_request.locked && m_request.original != m_request.text &&
                          !m_request.original.isEmpty();
    m_original->setText(original ? m_request.original : QString());
    m_original->setMaxLines(m_compact ? 1 : 2);
    m_originalRow->setVisible(original);

    refreshTime();
    m_whenRow->setVisible(m_request.scheduled());
    if (m_request.scheduled())
        m_when->setText(format::fullDate(ctx, m_request.forTime));
    m_spinner->setVisible(m_busy);
    nameControls();

    const qint64 st = m_request.status;
    const bool accepts = st == 1;
    const bool finishes = st == 1 || st == 2;
    const bool reopens = st == 4 || st == 9;
    const QList<qint64> statuses = st == 1 ? QList<qint64>{9} : st == 2 ? QList<qint64>{1, 9} : QList<qint64>{};
    // The keyboard on a button this change takes away (hidden, or waiting
    // for the change to be answered) stays with the request: on the card,
    // named by it, until the card shows the request's next buttons, then
    // on the first of them. Left to itself it would go on to the next
    // card's button, which the list may rebind to another request while
    // the user's keys are on it.
    if (QWidget* focus = window()->focusWidget(); focus && m_actions->isAncestorOf(focus)) {
        const bool stays = focus == m_menu ? !statuses.isEmpty()
                                           : !m_busy && (focus == m_accept ? accepts : focus == m_done ? finishes : reopens);
        if (!stays) {
            m_keyboardWaitsFor = m_request.id;
            setFocus(Qt::OtherFocusReason);
        }
    }
    m_accept->setVisible(accepts);
    m_done->setVisible(finishes);
    m_gap->setVisible(reopens);
    m_reopen->setVisible(reopens);
    for (QPushButton* b : {m_accept, m_done, m_reopen})
        b->setEnabled(!m_busy);
    if (statuses != m_menuStatuses) {
        m_menuStatuses = statuses;
        QMenu* menu = m_menu->menu();
        menu->clear();
        for (qint64 s : m_menuStatuses) {
            // Cancelling is drawn in the danger colour.
            QAction* a = s == 9 ? ui::addColoredAction(menu, ctx.t(QStringLiteral("cancel_request")),
                                                       QStringLiteral("danger"))
                                : menu->addAction(ctx.t(QStringLiteral("st_back_new")));
            a->setData(s);
            // The change runs once the item's click has returned: it binds
            // the card anew, and the new statuses replace these items.
            connect(a, &QAction::triggered, this, [this, s] {
                const OnStatus choose = m_onStatus;
                if (choose)
                    QMetaObject::invokeMethod(this, [choose, s] { choose(s); }, Qt::QueuedConnection);
            });
        }
    }
    m_menu->setVisible(!m_menuStatuses.isEmpty());
    m_actions->setVisible(st == 1 || st == 2 || st == 4 || st == 9);
    if (m_keyboardWaitsFor && (*m_keyboardWaitsFor != m_request.id || !m_busy)) {
        // The request's next buttons are on show; a card rebound to another
        // request keeps the keyboard on itself, naming that one.
        const bool same = *m_keyboardWaitsFor == m_request.id;
        m_keyboardWaitsFor.reset();
        if (same && window()->focusWidget() == this)
            takeFocus();
    }
    update();
}

void RequestCard::refreshTime()
{
    m_ago->setText(format::agoText(format::contextOf(this), m_request.at));
}

void RequestCard::nameControls()
{
    // The card and its buttons are named by the request they act on. Guests
    // of one room ask for the same thing more than once: the time it came
    // tells those apart. The time is formatted only when a screen reader
    // asks: a list rebinds its cards with every step it scrolls.
    const QString what = m_title->text() + QStringLiteral(", ") + m_room->text();
    const std::function<QString()> when = [card = QPointer<RequestCard>(this)] {
        return card && card->m_request.at ? format::fullDate(format::contextOf(card), card->m_request.at) : QString();
    };
    const std::function<QString()> which = [what, when] { return ui::nameOfWhich(what, when()); };
    ui::nameWhichWhenAsked(this, what, when);
    for (QPushButton* b : {m_accept, m_done, m_reopen})
        ui::nameWhichWhenAsked(b, b->text(), which);
    ui::nameWhichWhenAsked(m_menu, m_menu->toolTip(), which);
}

void RequestCard::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mix(cc.hairline, ThemeX::cs().primary, m_highlightLook), 1));
    p.setBrush(mix(cc.cardBg, cc.brandSoft, m_highlightLook));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The card holds the keyboard while its request has no button to offer.
    if (hasFocus())
        ui::paintFocusRing(p, QRectF(rect()), 12);
}
