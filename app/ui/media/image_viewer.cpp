/*
 * Shows a list of pictures a page at a time in a whole-window modal frame, painting the veil,
 * pictures and title itself; the buttons and spinner are child widgets. Page turns by key or drag
 * end in goTo(), which changes m_index, asks for that picture and brings m_shift back to 0;
 * paintEvent() works from m_index, m_shift, m_zoom and m_pan. Loads and downloads are coroutines
 * that may outlive the widget, so they check a QPointer after waiting.
 */
#include "ui/media/image_viewer.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/media/attachments_view.h"
#include "ui/media/images.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
constexpr int kBarHeight = 56;
constexpr int kTapSlop = 6;
constexpr double kMaxZoom = 5.0;
const QColor kWhite(255, 255, 255);

QColor veil()
{
    QColor c(0, 0, 0);
    c.setAlphaF(0.87);
    return c;
}

QColor dimWhite()
{
    QColor c = kWhite;
    c.setAlphaF(0.7);
    return c;
}

QToolButton* barButton(const QString& icon, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(icons::icon(icon, kWhite, 24));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setFixedSize(44, 44);
    b->setCursor(Qt::PointingHandCursor);
    // Reached by Tab; the arrows and Escape they leave go on to the viewer.
    b->setFocusPolicy(Qt::StrongFocus);
    theme::setKind(b, "icon");
    return b;
}
} // namespace

// goTo() relies on the empty list being refused here: without pictures its clamp would have an
// upper bound of -1, below the lower one. The Api is kept by reference and must outlive the
// viewer.
ImageViewer* ImageViewer::open(QWidget* context, Api& api, QList<models::Attachment> images, int initial)
{
    if (!context || !context->window() || images.isEmpty())
        return nullptr;
    auto* viewer = new ImageViewer(context, api, std::move(images), initial);
    // The keys go to the viewer first: the arrows turn the pages.
    ui::focusFirst(viewer);
    ui::ModalFrame::open(context, viewer, ui::ModalFrame::Kind::Whole, QSize());
    return viewer;
}

bool ImageViewer::isFinished() const
{
    const ui::ModalFrame* frame = ui::ModalFrame::of(this);
    return !frame || frame->isFinished();
}

ImageViewer::ImageViewer(const QWidget* context, Api& api, QList<models::Attachment> images, int initial)
    : m_api(api), m_images(std::move(images))
{
    setObjectName(QStringLiteral("imageViewer"));
    // The veil is its own: what lies beneath shows through it.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_index = (initial >= 0 && initial < m_images.size()) ? initial : 0;
    m_decodeWidth = attachments_view::viewerDecodeWidth(context);
    const L10n texts = L10n::of(context);
    m_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 6, 8, 6);
    m_close = barButton(QStringLiteral("close"), texts.t(QStringLiteral("close")), m_bar);
    m_close->setObjectName(QStringLiteral("viewerClose"));
    connect(m_close, &QToolButton::clicked, this, &ImageViewer::close);
    row->addWidget(m_close);
    row->addStretch(1);
    m_download = barButton(QStringLiteral("download"), texts.t(QStringLiteral("download")), m_bar);
    m_download->setObjectName(QStringLiteral("viewerDownload"));
    connect(m_download, &QToolButton::clicked, this, &ImageViewer::download);
    row->addWidget(m_download);
    m_spinner = new Spinner(36, 3.0, this);
    m_spinner->setColor(dimWhite());
    m_spinner->hide();
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shift = v.toDouble();
        update();
    });
    place();
    ensureLoaded(m_index);
    redrawBar();
}

void ImageViewer::place()
{
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void ImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

QString ImageViewer::titleText() const { return m_images.value(m_index).name; }

// The spinner follows the current page alone: another page finishing its load leaves it turning
// while this one waits.
void ImageViewer::redrawBar()
{
    const bool loading = m_loading.contains(m_index) && !m_loaded.contains(m_index);
    m_spinner->setVisible(loading);
    setAccessibleName(titleText());
    update();
}

// A failed index stays in m_failed, so turning back to it shows the broken picture without another
// request.
void ImageViewer::ensureLoaded(int index)
{
    if (index < 0 || index >= m_images.size() || m_loaded.contains(index) || m_loading.contains(index)
        || m_failed.contains(index))
        return;
    m_loading.insert(index);
    async::spawn(load(index), QStringLiteral("viewer picture"));
}

QCoro::Task<> ImageViewer::load(int index)
{
    QPointer<ImageViewer> self(this);
    const QImage image = co_await images::appImages().image(m_images[index].url, m_decodeWidth);
    // The viewer may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_loading.remove(index);
    if (image.isNull())
        m_failed.insert(index);
    else
        m_loaded.insert(index, image);
    redrawBar();
}

void ImageViewer::goTo(int index)
{
    index = std::clamp(index, 0, int(m_images.size()) - 1);
    // The slide starts where the new page already stands on screen. In a window 1000 wide dragged
    // to -250, the next page was being drawn at 750; once m_index moves on, its own shift must be
    // -250 + 1000 = 750, which then runs down to 0.
    const double from = index == m_index ? m_shift : m_shift + (index > m_index ? width() : -width());
    if (index != m_index) {
        m_index = index;
        m_zoom = 1.0;
        m_pan = {};
        ensureLoaded(index);
        redrawBar();
    }
    m_anim->stop();
    if (theme::animationsEnabled() && from != 0) {
        m_anim->setStartValue(from);
        m_anim->setEndValue(0.0);
        m_anim->start();
    } else {
        m_shift = 0;
        update();
    }
}

void ImageViewer::download()
{
    if (m_downloading || m_images.isEmpty())
        return;
    m_downloading = true;
    // The lambda captures nothing: a coroutine keeps its parameters in its own frame, while
    // captures would go with the lambda object when download() returns.
    auto run = [](QPointer<ImageViewer> self, Api& api, models::Attachment picture) -> QCoro::Task<> {
        co_await attachments_view::openWithFeedback(self.data(), api, std::move(picture));
        if (self)
            self->m_downloading = false;
    };
    async::spawn(run(this, m_api, m_images[m_index]), QStringLiteral("viewer download"));
}

void ImageViewer::close()
{
    if (ui::ModalFrame* frame = ui::ModalFrame::of(this))
        frame->finish();
}

// Where a picture lies at zoom 1; empty while it isn't loaded. In a window of 1032 by 872 the area
// is 1000 by 800: a 4000 by 3000 picture becomes 1000 by 750, while a 200 by 100 one keeps its
// size.
QRectF ImageViewer::pictureRect(int index, double shift) const
{
    const QImage image = m_loaded.value(index);
    if (image.isNull())
        return {};
    const QRectF area = QRectF(rect()).adjusted(16, kBarHeight, -16, -16);
    QSizeF size = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    if (size.width() > image.width() && size.height() > image.height())
        size = image.size(); // small pictures are not blown up
    QRectF r(QPointF(), size);
    r.moveCenter(area.center() + QPointF(shift, 0));
    return r;
}

void ImageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), veil());
    for (int offset : {-1, 0, 1}) {
        const int i = m_index + offset;
        if (i < 0 || i >= m_images.size())
            continue;
        const double shift = m_shift + offset * width();
        // At rest the neighbours sit a full width away and are skipped. Dragged to -200 in a
        // window 1000 wide, the right one lands at 800 and is drawn, the left one at -1200 is not.
        if (offset != 0 && std::abs(shift) >= width())
            continue;
        if (m_failed.contains(i)) {
            const QPointF c = rect().center() + QPointF(shift, 0);
            icons::paint(p, icons::firstOf({"broken_image", "image"}), dimWhite(), QRectF(c.x() - 24, c.y() - 40, 48, 48));
            p.setPen(dimWhite());
            p.setFont(theme::font(14, 500));
            p.drawText(QRectF(c.x() - width() / 2.0, c.y() + 16, width(), 24), Qt::AlignCenter,
                       L10n::of(this).t(QStringLiteral("image_load_failed")));
            continue;
        }
        QRectF r = pictureRect(i, shift);
        if (r.isEmpty())
            continue;
        // Zoom and pan belong to the current page: its rectangle grows about its centre, moved by
        // m_pan.
        if (offset == 0 && m_zoom > 1.0) {
            const QPointF c = r.center() + m_pan;
            r = QRectF(0, 0, r.width() * m_zoom, r.height() * m_zoom);
            r.moveCenter(c);
        }
        p.drawImage(r, m_loaded.value(i));
    }
    // The top bar: a shade behind the buttons and the picture's name.
    QLinearGradient shade(0, 0, 0, kBarHeight + 16);
    shade.setColorAt(0, QColor(0, 0, 0, 140));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, width(), kBarHeight + 16), shade);
    const QFont font = theme::font(15, 600);
    p.setFont(font);
    p.setPen(kWhite);
    // 64 pixels on both sides clear the buttons, which end at 8 + 44 = 52, and keep the name
    // centred in the window.
    const QRect title(64, 0, std::max(0, width() - 128), kBarHeight);
    p.drawText(title, Qt::AlignCenter, QFontMetrics(font).elidedText(titleText(), Qt::ElideRight, title.width()));
}

void ImageViewer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Right:
        next();
        break;
    case Qt::Key_Left:
        previous();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Stopping a slide leaves m_shift where it is, so a page caught in motion is dragged on from
// there.
void ImageViewer::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = m_lastMove = event->position();
    m_dragging = false;
    m_anim->stop();
    event->accept();
}

void ImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF delta = event->position() - m_lastMove;
    m_lastMove = event->position();
    // Up to 6 pixels, across plus down, is still a tap: 3 and 3 is, 4 and 3 starts a drag.
    // m_lastMove keeps up meanwhile, so the page doesn't leap when the drag starts.
    if (!m_dragging && (event->position() - m_pressAt).manhattanLength() > kTapSlop)
        m_dragging = true;
    if (!m_dragging)
        return;
    if (m_zoom > 1.0)
        m_pan += delta; // a zoomed picture moves under the pointer
    else
        m_shift += delta.x(); // the pages follow the drag
    update();
}

void ImageViewer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging) {
        close(); // a tap anywhere on the page
        return;
    }
    // In a window 1000 wide the page turns beyond 200 pixels; a shorter drag, or one past either
    // end of the list, slides back through goTo(m_index).
    m_dragging = false;
    if (m_zoom > 1.0)
        return;
    // A drag past a fifth of the window turns the page.
    if (m_shift < -width() / 5.0 && m_index + 1 < m_images.size())
        next();
    else if (m_shift > width() / 5.0 && m_index > 0)
        previous();
    else
        goTo(m_index);
}

// A wheel notch is 120 units and scales by 1.25; eight notches from 1.0 reach the limit of 5.
// clamp() gives exactly 1.0 at the bottom, so the comparison holds there and the picture is
// centred again.
void ImageViewer::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    m_zoom = std::clamp(m_zoom * std::pow(1.25, steps), 1.0, kMaxZoom);
    if (m_zoom == 1.0)
        m_pan = {};
    update();
    event->accept();
}
