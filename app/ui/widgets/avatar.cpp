/*
 * Paints two kinds of round widget from one shared drawing path: the paint handlers ask a common
 * pixmap cache for a disc with text or a glyph on it and blit the result. Setters change the
 * stored values and request a repaint. The first widget can also load a picture asynchronously.
 * Each load carries a sequence number, and an answer is used only if the widget still exists and
 * the number is still current. The picture then fades in over the disc, which is painted
 * underneath until the fade ends.
 */
#include "ui/widgets/avatar.h"

#include "base/async.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/painting.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace avatar_paint {

void disc(QPainter& p, const QRectF& r, const QColor& color)
{
    QColor from = color;
    from.setAlphaF(0.85);
    // The gradient runs between the corners of the square, which lie outside the circle. The
    // visible edge at the top left is therefore about 15 % along it, at an alpha near 0.87.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, color);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
}

} // namespace avatar_paint

namespace {

// A drawn disc with its label or glyph, kept per look: lists show the same
// avatars again and again, and a gradient fill is the dearest thing a row paints.
QPixmap cachedDisc(const QColor& color, int size, qreal dpr, const QString& text, const QFont& font,
                   const QString& glyph, double glyphSize)
{
    static QHash<QString, QPixmap> cache;
    // The key leaves out glyphSize, because each glyph is used at one fixed share of the size. A
    // caller that draws the same glyph at another scale must add it here.
    const QString key = QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
        + QString::number(dpr) + QLatin1Char('|') + text + QLatin1Char('|') + font.key() + QLatin1Char('|') + glyph;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // The pixmap is sized in device pixels and then told its ratio: size 40 at 1.5 makes 60 by 60
    // pixels that still draw as 40 by 40.
    QPixmap pm(QSize(qRound(size * dpr), qRound(size * dpr)));
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, and the corners outside the disc must stay see-through.
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is stored and shared.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, size, size);
        avatar_paint::disc(p, r, color);
        if (!glyph.isEmpty()) {
            icons::paint(p, glyph, Qt::white,
                         QRectF(r.center().x() - glyphSize / 2, r.center().y() - glyphSize / 2, glyphSize, glyphSize));
        } else {
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
    // Bounds memory without tracking use: the miss that finds 601 entries empties the cache and
    // starts again. Pixmaps already handed out stay valid, since they share their data by
    // reference count.
    if (cache.size() > 600)
        cache.clear();
    cache.insert(key, pm);
    return pm;
}

} // namespace

// ---------------------------------------------------------------------------

Avatar::Avatar(std::optional<QString> name, std::optional<QString> imageRef, qint64 id, int size, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_id(id), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(m_name.value_or(QString()));
    // Comes last, as it may start a load, which reads m_size.
    setImageRef(std::move(imageRef));
}

void Avatar::setName(std::optional<QString> name)
{
    m_name = std::move(name);
    setAccessibleName(m_name.value_or(QString()));
    update();
}

void Avatar::setId(qint64 id)
{
    m_id = id;
    update();
}

void Avatar::setImageRef(std::optional<QString> imageRef)
{
    // An empty reference counts as none, so this must come before the comparison below.
    if (imageRef && imageRef->isEmpty())
        imageRef.reset();
    // The same reference without an image goes on, so setting it again retries a load that failed.
    if (imageRef == m_imageRef && (!m_image.isNull() || !imageRef))
        return;
    m_imageRef = std::move(imageRef);
    m_image = QImage();
    // Makes answers still under way stale. If A loads as number 1 and B as 2, a late A finds 2
    // here and is dropped; clearing the reference drops it too.
    ++m_loadSeq;
    update();
    if (m_imageRef)
        loadImage();
}

// Needs m_imageRef to hold a value.
void Avatar::loadImage()
{
    QPointer<Avatar> self(this);
    const quint64 seq = m_loadSeq;
    const QString ref = *m_imageRef;
    const int decodeWidth = qRound(3.0 * m_size);
    // Everything is passed as a parameter, since a coroutine copies those into its frame. Captures
    // would live in the lambda object, which is gone once loadImage returns.
    auto task = [](QPointer<Avatar> self, quint64 seq, QString ref, int width) -> QCoro::Task<> {
        ui::ImageSource* source = ui::imageSource();
        if (!source)
            co_return;
        const QImage img = co_await source->image(ref, width);
        if (!self || self->m_loadSeq != seq || img.isNull())
            co_return; // the disc stays when the photo cannot be had
        self->m_image = img;
        self->m_imageOpacity = 0.0;
        auto* fade = new QVariantAnimation(self);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(theme::animMs(150));
        QObject::connect(fade, &QVariantAnimation::valueChanged, self, [a = self.data()](const QVariant& v) {
            a->m_imageOpacity = v.toDouble();
            a->update();
        });
        // With no duration there is nothing to animate, so the photo is shown in full and the
        // unstarted animation is deleted by hand.
        if (fade->duration() == 0) {
            self->m_imageOpacity = 1.0;
            delete fade;
        } else {
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        self->update();
    };
    async::spawn(task(self, seq, ref, decodeWidth), QStringLiteral("avatar image"));
}

QString Avatar::initialsText() const { return common::initials(m_name); }

QColor Avatar::discColor() const
{
    // The name takes part as well as the id, so a change of either can change the colour.
    return common::avatarPalette()[common::avatarIndex(m_id, m_name.value_or(QString()))];
}

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, m_size, m_size);
    // The disc is needed until the photo is fully opaque; after that the painting of it is
    // skipped.
    if (m_image.isNull() || m_imageOpacity < 1.0) {
        const QString ini = initialsText();
        p.drawPixmap(QPointF(0, 0), cachedDisc(discColor(), m_size, devicePixelRatioF(), ini,
                                               theme::font(0.38 * m_size, 600, -0.2),
                                               ini.isEmpty() ? QStringLiteral("person") : QString(), 0.56 * m_size));
    }
    if (!m_image.isNull()) {
        p.setOpacity(m_imageOpacity);
        ui::paintRoundedImage(p, r, m_size / 2.0, m_image, ui::ImageFit::Cover);
    }
}

// ---------------------------------------------------------------------------

RoomAvatar::RoomAvatar(QString label, bool iconOnly, qint64 id, int size, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_iconOnly(iconOnly), m_id(id), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(m_label);
}

void RoomAvatar::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void RoomAvatar::setRoom(const QString& label, bool iconOnly, qint64 id)
{
    // Rebinding a row to the room it already shows costs no repaint.
    if (label == m_label && iconOnly == m_iconOnly && id == m_id)
        return;
    m_label = label;
    m_iconOnly = iconOnly;
    m_id = id;
    setAccessibleName(label);
    update();
}

QString RoomAvatar::shortLabel(const QString& label)
{
    if (label.size() <= 4)
        return label;
    // Four code units, one less when the fourth would start a surrogate pair.
    int n = 4;
    // For three letters and an emoji (five code units) the fourth unit is a high surrogate, so
    // three letters are kept.
    if (label.at(n - 1).isHighSurrogate())
        --n;
    return label.left(n);
}

QColor RoomAvatar::discColor() const { return common::avatarPalette()[common::avatarIndex(m_id, m_label)]; }

void RoomAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString cut = shortLabel(m_label);
    const bool glyph = m_iconOnly || cut.isEmpty();
    p.drawPixmap(QPointF(0, 0),
                 cachedDisc(discColor(), m_size, devicePixelRatioF(), glyph ? QString() : cut,
                            theme::font((cut.size() < 4 ? 0.34 : 0.28) * m_size, 700, -0.3),
                            glyph ? QStringLiteral("meeting_room") : QString(), 0.5 * m_size));
}
