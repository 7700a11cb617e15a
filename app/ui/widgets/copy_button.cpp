/*
 * A press puts the text on the clipboard, enters the copied state and starts a timer that leaves
 * it again. Both ways go through setCopied, which changes the words at once and moves m_fade
 * between 0 and 1, by an animation or in one jump. paintEvent reads only that fade for the icons,
 * and m_copied for the label's colour. The label's text can change with the state, so each change
 * also asks for a new layout.
 */
#include "ui/widgets/copy_button.h"

#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kIconOnly = 20;
constexpr int kIconWithLabel = 18;
} // namespace

CopyButton::CopyButton(QString textToCopy, std::optional<QString> label, QWidget* parent)
    : QAbstractButton(parent), m_copyText(std::move(textToCopy)), m_label(std::move(label))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_anim = new QVariantAnimation(this);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fade = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &CopyButton::onPressed);
    refreshTexts();
}

void CopyButton::onPressed()
{
    if (QClipboard* cb = QGuiApplication::clipboard()) {
        if (m_secret) {
            auto* data = new QMimeData();
            data->setText(m_copyText);
            data->setData(QString::fromLatin1(kSecretHintType), QByteArray(kSecretHintValue));
            // The clipboard takes ownership of the data object, so it is not deleted here.
            cb->setMimeData(data);
        } else {
            cb->setText(m_copyText);
        }
    }
    setCopied(true);
    // Each press restarts the two seconds; the timer dies with the button.
    m_timer.start(kCopiedMs, [this] { setCopied(false); });
}

void CopyButton::setCopied(bool copied)
{
    // A press while the tick still shows ends here: the fade does not start over, only the timer
    // does.
    if (m_copied == copied)
        return;
    m_copied = copied;
    m_anim->stop();
    const int ms = theme::animMs(150);
    // Without animation time the fade jumps to its end value, and the update below paints it.
    if (ms == 0) {
        m_fade = copied ? 1.0 : 0.0;
    } else {
        // Starting from the current fade lets a change in mid-fade turn round without a jump, for
        // example from 0.4 back to 0.
        m_anim->setStartValue(m_fade);
        m_anim->setEndValue(copied ? 1.0 : 0.0);
        m_anim->setDuration(ms);
        m_anim->start();
    }
    refreshTexts();
    updateGeometry();
    update();
}

void CopyButton::refreshTexts()
{
    const L10n texts = L10n::of(this);
    const QString state = texts.t(m_copied ? QStringLiteral("copied") : QStringLiteral("copy"));
    if (m_label) {
        setText(m_copied ? state : *m_label);
        setAccessibleName(text());
        setToolTip(QString());
    } else {
        setText(QString());
        setToolTip(state);
        setAccessibleName(state);
    }
}

void CopyButton::changeEvent(QEvent* event)
{
    // The texts are looked up from this widget, so a new parent is a reason to read them again, as
    // a new language is.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        refreshTexts();
    QAbstractButton::changeEvent(event);
}

QSize CopyButton::sizeHint() const
{
    if (!m_label)
        return {36, 36};
    const QFontMetrics fm(theme::font(14, 600));
    // 12 before the icon, the icon's 18, a gap of 8, the text and 14 after it: a text 40 wide
    // gives 92. paintEvent uses the same numbers, so change both together.
    return {12 + kIconWithLabel + 8 + fm.horizontalAdvance(text()) + 14, 36};
}

void CopyButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QRectF r = QRectF(rect());
    if (underMouse() || hasFocus() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? cc.hairline : cc.subtleFill);
        p.drawRoundedRect(r, 8, 8);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconSize = m_label ? kIconWithLabel : kIconOnly;
    const QColor idle = m_label ? ThemeX::cs().primary : cc.textBody;
    QRectF ir;
    if (m_label)
        ir = QRectF(rtl ? r.right() - 12 - iconSize : r.left() + 12, r.center().y() - iconSize / 2.0, iconSize, iconSize);
    else
        ir = QRectF(r.center().x() - iconSize / 2.0, r.center().y() - iconSize / 2.0, iconSize, iconSize);
    // Cross-fade between the copy icon and the tick.
    if (m_fade < 1.0) {
        // At a fade of 0.25 the copy icon is drawn at 0.75 and the tick over it at 0.25; at either
        // end only one is drawn.
        p.setOpacity(1.0 - m_fade);
        icons::paint(p, QStringLiteral("content_copy"), idle, ir);
    }
    if (m_fade > 0.0) {
        p.setOpacity(m_fade);
        icons::paint(p, QStringLiteral("check"), cc.positive, ir);
    }
    // The label is drawn with the same painter and would otherwise take on the tick's opacity.
    p.setOpacity(1.0);
    if (m_label) {
        p.setFont(theme::font(14, 600));
        p.setPen(m_copied ? cc.positive : ThemeX::cs().primary);
        const QRectF tr = rtl ? QRectF(r.left() + 14, r.top(), ir.left() - 8 - r.left() - 14, r.height())
                              : QRectF(ir.right() + 8, r.top(), r.right() - 14 - ir.right() - 8, r.height());
        p.drawText(tr, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    }
}
