/*
 * Draws loading placeholders with a bright band sweeping over them, in two ways. Shimmer puts a
 * graphics effect on its child and recolours whatever the child painted; ListSkeleton paints its
 * rows directly with the same gradient as brush. In both, a looping animation sends its value to
 * setPhase(), which asks for a repaint, and the paint code builds the band for that phase. Show
 * events start the animation if animations are enabled and hide events stop it.
 */
#include "ui/widgets/skeleton.h"

#include "ui/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <random>

// ---------------------------------------------------------------------------

ShimmerEffect::ShimmerEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ShimmerEffect::setPhase(double v)
{
    m_phase = v;
    update();
}

namespace {

// The shimmer's band at phase (0..1 through one sweep) over a w × h area: in
// the area's own coordinates -1..1 spans its width (and height); the bright
// band runs from (3v - 2, -0.2) to (3v - 1, 0.2).
QLinearGradient shimmerBand(double phase, double w, double h)
{
    const bool dark = theme::Manager::I().isDark();
    const ChatColors& cc = ThemeX::cc();
    const QColor base = dark ? cc.inputFill : cc.subtleFill;
    const QColor high = dark ? cc.chipSelectedBg : cc.hairline;
    auto at = [&](double x, double y) { return QPointF((x + 1) / 2 * w, (y + 1) / 2 * h); };
    // Over 100 × 40, phase 0.5 gives a line from (25, 16) to (75, 24), its bright middle at the
    // centre. Horizontally the line runs from -50 to 0 at phase 0 and from 100 to 150 at phase 1,
    // so the band comes in from the left and goes out at the right.
    QLinearGradient g(at(3 * phase - 2, -0.2), at(3 * phase - 1, 0.2));
    // The base colour at both ends also fills everything beyond them, as a gradient pads with its
    // end colours by default.
    g.setColorAt(0.0, base);
    g.setColorAt(0.25, base);
    g.setColorAt(0.5, high);
    g.setColorAt(0.75, base);
    g.setColorAt(1.0, base);
    return g;
}

// The animation is returned stopped and, once started, loops until stop() is called; parent owns
// it.
QVariantAnimation* sweep(QObject* parent)
{
    auto* anim = new QVariantAnimation(parent);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(1300);
    anim->setLoopCount(-1);
    return anim;
}

} // namespace

void ShimmerEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap src = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (src.isNull())
        return;
    // The fill below needs an image with an alpha channel that a painter can draw on.
    QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double w = img.width() / src.devicePixelRatio();
    const double h = img.height() / src.devicePixelRatio();
    const QLinearGradient g = shimmerBand(m_phase, w, h);
    {
        QPainter p(&img);
        p.scale(src.devicePixelRatio(), src.devicePixelRatio());
        // SourceAtop keeps the alpha of what is there: the band colours the shapes, soft edges
        // included, and leaves the transparent gaps empty.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(QRectF(0, 0, w, h), g);
    }
    painter->save();
    // offset is in device coordinates, so the painter's own transform must not apply to it again;
    // restore() brings it back for whatever is drawn next.
    painter->setWorldTransform(QTransform());
    QImage out = img;
    out.setDevicePixelRatio(1.0);
    painter->drawImage(offset, out);
    painter->restore();
}

// ---------------------------------------------------------------------------

Shimmer::Shimmer(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_effect = new ShimmerEffect(child);
    // The child takes ownership of the effect and deletes it, while m_effect is a plain pointer
    // used at each step of the animation, so the child has to stay as long as this wrapper.
    child->setGraphicsEffect(m_effect);
    m_anim = sweep(this);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { m_effect->setPhase(v.toDouble()); });
    // With animations off no value ever arrives, and this leaves a still band in the middle.
    m_effect->setPhase(0.5);
}

bool Shimmer::isRunning() const { return m_anim->state() == QAbstractAnimation::Running; }

void Shimmer::showEvent(QShowEvent* event)
{
    if (theme::animationsEnabled())
        m_anim->start();
    QWidget::showEvent(event);
}

void Shimmer::hideEvent(QHideEvent* event)
{
    m_anim->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------

SkeletonBox::SkeletonBox(int width, int height, double radius, bool circle, QWidget* parent)
    : QWidget(parent), m_w(width), m_h(height), m_radius(radius), m_circle(circle)
{
    setFixedSize(width, height);
}

void SkeletonBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (m_circle)
        p.drawEllipse(QRectF(rect()));
    else
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

// ---------------------------------------------------------------------------

// The shapes of the skeleton rows, painted in one go in the shimmer's band.
class ListSkeleton::Shapes final : public QWidget {
public:
    explicit Shapes(ListSkeleton* owner) : QWidget(owner), m_owner(owner) {}
    void setPhase(double phase)
    {
        m_phase = phase;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // One brush spans the whole widget, so a single band crosses all rows together instead of
        // one starting in each row.
        p.setBrush(shimmerBand(m_phase, width(), height()));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int a = m_owner->m_avatar;
        const int rowH = m_owner->rowHeight();
        const double left = 16;
        const double right = width() - 16;
        auto box = [&](double x, double y, double w, double h) {
            // Mirror each shape for right-to-left.
            const QRectF r = rtl ? QRectF(width() - x - w, y, w, h) : QRectF(x, y, w, h);
            p.drawRoundedRect(r, 6, 6);
        };
        for (std::size_t i = 0; i < m_owner->m_rows.size(); ++i) {
            // With an avatar of 44 a row is 64 high, 10 above and 10 below the circle: row 1 has
            // its circle at 74.
            const double top = double(i) * rowH + 10;
            const QRectF circle(rtl ? width() - left - a : left, top, a, a);
            p.drawEllipse(circle);
            const double x = left + a + 12;
            // 31 is the height of both bars with their gap, 12 + 9 + 10, centred on the avatar;
            // for the circle at 74 the first bar starts at 80.5.
            const double lineTop = top + (a - 31) / 2.0;
            const auto& row = m_owner->m_rows[i];
            // The 40 kept free on the right holds the short 28-wide box and a gap of 12. At width
            // 360 the bar starts at 72 and may reach 232 wide, more than the longest one drawn,
            // 169.
            box(x, lineTop, std::min<double>(row.firstBar, right - x - 40), 12);
            box(right - 28, lineTop + 1, 28, 10);
            box(x, lineTop + 12 + 9, std::min<double>(row.secondBar, right - x), 10);
        }
    }

private:
    ListSkeleton* m_owner;
    double m_phase = 0.5;
};

ListSkeleton::ListSkeleton(int rows, int avatarSize, QWidget* parent) : QWidget(parent), m_avatar(avatarSize)
{
    // A fixed seed and plain modulo: the same widths on every build and machine.
    std::minstd_rand gen(7);
    for (int i = 0; i < rows; ++i) {
        // Each row takes two numbers, first bar before second, giving widths of 90 to 169 and 140
        // to 239. Changing the order or adding a draw would change every later width.
        const int a = int(gen() % 80);
        const int b = int(gen() % 100);
        m_rows.push_back({90 + a, 140 + b});
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shapes = new Shapes(this);
    m_shapes->setMinimumHeight(rows * rowHeight());
    layout->addWidget(m_shapes);
    // The stretch takes the spare height, so the shapes keep the height of their rows and the
    // band, scaled to that height, does not grow with the page.
    layout->addStretch(1);
    m_anim = sweep(this);
    connect(m_anim, &QVariantAnimation::valueChanged, m_shapes, [this](const QVariant& v) { m_shapes->setPhase(v.toDouble()); });
    setAccessibleName(QStringLiteral("loading"));
}

bool ListSkeleton::isShimmering() const { return m_anim->state() == QAbstractAnimation::Running; }

void ListSkeleton::showEvent(QShowEvent* event)
{
    if (theme::animationsEnabled())
        m_anim->start();
    QWidget::showEvent(event);
}

void ListSkeleton::hideEvent(QHideEvent* event)
{
    m_anim->stop();
    QWidget::hideEvent(event);
}

QSize ListSkeleton::sizeHint() const { return {360, int(m_rows.size()) * rowHeight()}; }

void ListSkeleton::paintEvent(QPaintEvent*) {}
