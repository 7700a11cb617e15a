/*
 * Builds the placeholders a page or list shows in place of missing content, from stock widgets and
 * one emblem painted by hand. EmptyState stacks the emblem, title, body and action in a narrow
 * centred column, and its setters rewrite the labels in place. RefreshableEmpty puts a ready
 * EmptyState into a scroll area handed to the refresh area, while LoadMoreFailed is a single row
 * with its own button. The retry callbacks are held by the button connections and may be empty.
 */
#include "ui/widgets/empty_state.h"

#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QString loadFailedIcon() { return QStringLiteral("cloud_off"); }

// ---------------------------------------------------------------------------

EmptyEmblem::EmptyEmblem(QString icon, QWidget* parent) : QWidget(parent), m_icon(std::move(icon))
{
    setFixedSize(156, 125);
    // Clicks and drags over the picture go to the widget beneath, as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmptyEmblem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read at each paint, so a repaint is enough to pick up a changed theme colour.
    const QColor primary = ThemeX::cs().primary;
    auto tinted = [&](double a) {
        QColor c = primary;
        c.setAlphaF(a);
        return c;
    };
    const double w = 156, h = 124.8;
    p.setPen(Qt::NoPen);
    p.setBrush(tinted(0.10));
    p.drawEllipse(QRectF(4, 8, 29.12, 29.12));
    p.setBrush(tinted(0.14));
    p.drawEllipse(QRectF(w - 6 - 20.8, h - 6 - 20.8, 20.8, 20.8));
    // Centred in the area: (156 - 104) / 2 = 26 from the left and (124.8 - 104) / 2 = 10.4 from
    // the top. It is drawn after the small discs, so it lies over them where they meet.
    const QRectF disc((w - 104) / 2, (h - 104) / 2, 104, 104);
    QLinearGradient g(disc.topLeft(), disc.bottomRight());
    g.setColorAt(0, tinted(0.16));
    g.setColorAt(1, tinted(0.06));
    p.setBrush(g);
    p.drawEllipse(disc);
    const double s = 43.68;
    icons::paint(p, m_icon, primary, QRectF(disc.center().x() - s / 2, disc.center().y() - s / 2, s, s));
}

// ---------------------------------------------------------------------------

EmptyState::EmptyState(QString icon, QString title, std::optional<QString> body, QWidget* action, QWidget* parent)
    : QWidget(parent), m_action(action)
{
    setObjectName(QStringLiteral("emptyState"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 28, 28, 28);
    outer->addStretch(1);
    auto* column = new QWidget(this);
    column->setMaximumWidth(340);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new EmptyEmblem(std::move(icon), column), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    m_title = new QLabel(title, column);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setFont(ThemeX::tt().titleMedium.font());
    theme::setColorRole(m_title, "textStrong");
    col->addWidget(m_title);
    m_body = new QLabel(column);
    m_body->setObjectName(QStringLiteral("emptyBody"));
    m_body->setTextFormat(Qt::PlainText); // often the server's words
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignHCenter);
    m_body->setFont(ThemeX::tt().bodyMedium.font());
    theme::setColorRole(m_body, "textMuted");
    col->addSpacing(6);
    col->addWidget(m_body);
    // Only now that the label is in the layout, right after its spacing, can setBody find that
    // spacing and collapse it when there is no body.
    setBody(std::move(body));
    if (action) {
        col->addSpacing(18);
        // The layout makes the action a child of the column, which deletes it with the rest;
        // m_action only points to it.
        col->addWidget(action, 0, Qt::AlignHCenter);
    }
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The stretch of 100 against 1 and 1 gives the column nearly all the width until it reaches
    // its maximum of 340; what is left over is shared by the two sides, which keeps it centred.
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    setAccessibleName(title);
}

void EmptyState::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void EmptyState::setBody(std::optional<QString> body)
{
    // No body hides the label and its gap, but a body that is an empty string counts as one: the
    // label stays visible and the 6 px remain.
    m_body->setText(body.value_or(QString()));
    m_body->setVisible(body.has_value());
    // The 6 px above the body belongs to it.
    if (auto* col = qobject_cast<QVBoxLayout*>(m_body->parentWidget()->layout())) {
        const int i = col->indexOf(m_body);
        if (i > 0)
            if (auto* spacer = col->itemAt(i - 1)->spacerItem())
                spacer->changeSize(0, body ? 6 : 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A spacer changed by changeSize does not tell its layout, which would go on using the old
        // size.
        col->invalidate();
    }
}

QString EmptyState::title() const { return m_title->text(); }
// Visibility is asked relative to this widget, so a body that was set is returned even while the
// page itself is not yet shown.
QString EmptyState::body() const { return m_body->isVisibleTo(const_cast<EmptyState*>(this)) ? m_body->text() : QString(); }

QPushButton* EmptyState::retryButton(const QObject* context, std::function<void()> fn)
{
    // Made without a parent: it belongs to the caller until a layout or parent takes it, as
    // EmptyState does with its action.
    auto* b = new QPushButton(L10n::of(context).t(QStringLiteral("retry")));
    b->setObjectName(QStringLiteral("retryButton"));
    theme::setKind(b, "tonal");
    QObject::connect(b, &QPushButton::clicked, b, [fn = std::move(fn)] {
        if (fn)
            fn();
    });
    return b;
}

// ---------------------------------------------------------------------------

RefreshableEmpty::RefreshableEmpty(ui::RefreshArea::Callback refresh, EmptyState* empty, QWidget* parent)
    : QWidget(parent), m_empty(empty)
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("emptyList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The empty state must not be null. With the height fixed, the stretch below takes the rest: a
    // view 600 high leaves 240 under it, and one 300 high scrolls by 60.
    empty->setFixedHeight(kAreaHeight);
    col->addWidget(empty);
    col->addStretch(1);
    scroll->setWidget(content);
    m_area = new ui::RefreshArea(scroll, this);
    m_area->setOnRefresh(std::move(refresh));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
}

// ---------------------------------------------------------------------------

LoadMoreFailed::LoadMoreFailed(std::function<void()> retry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadMoreFailed"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(icons::pixmap(loadFailedIcon(), ThemeX::cc().textMuted, 18, devicePixelRatioF()));
    row->addWidget(icon);
    auto* text = new QLabel(L10n::of(parent).t(QStringLiteral("load_failed")), this);
    text->setTextFormat(Qt::PlainText);
    text->setFont(theme::font(13));
    theme::setColorRole(text, "textMuted");
    row->addWidget(text);
    m_retry = new QPushButton(L10n::of(parent).t(QStringLiteral("retry")), this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    theme::setKind(m_retry, "text");
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    row->addWidget(m_retry);
    row->addStretch(1);
    // The pixmap has its colour painted in, so it is made anew when the theme changes. With the
    // icon as context, the connection ends when the icon is destroyed.
    connect(&theme::Manager::I(), &theme::Manager::changed, icon, [icon, this] {
        icon->setPixmap(icons::pixmap(loadFailedIcon(), ThemeX::cc().textMuted, 18, devicePixelRatioF()));
    });
}
