/*
 * Draws bundled SVG glyphs in a given colour and size, for painters, icons, buttons and as tinted
 * files. A name leads to a cached renderer, then to a coloured image, then to a cached pixmap that
 * paint() and icon() share. Direction travels in the name alone: forDirection() swaps the name or
 * adds a suffix, which is cut off to find the file and acted on after drawing. The caches are
 * statics without a lock and hold pixmaps, so calls belong on the GUI thread.
 */
#include "ui/icons.h"

#include "base/assets.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <memory>

namespace icons {
namespace {

// The name of a glyph drawn mirrored: a glyph whose direction only the
// picture shows (a paper plane, a door with an arrow) has no counterpart to
// swap with, so it is turned round as it is drawn.
constexpr QLatin1String kMirrored("-mirrored");

bool isMirrored(const QString& name) { return name.endsWith(kMirrored); }

// "send-mirrored" is drawn from "send".
QString drawnName(const QString& name) { return isMirrored(name) ? name.chopped(kMirrored.size()) : name; }

QString svgPath(const QString& name)
{
    return assets::path(QStringLiteral("assets/icon/symbols/") + name + QStringLiteral(".svg"));
}

// Renderers are kept per glyph: parsing the SVG is the expensive part.
QSvgRenderer* renderer(const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // Callers ask for glyphs that may not be bundled (firstOf tries a
        // name and falls back): a missing file is an answer, not a warning
        // the renderer would log.
        const QString file = svgPath(name);
        std::shared_ptr<QSvgRenderer> r;
        if (QFile::exists(file)) {
            r = std::make_shared<QSvgRenderer>(file);
            if (!r->isValid())
                r.reset();
        }
        // A missing or invalid glyph is stored as null too, so the disk is asked once per name.
        // Entries are not removed, which keeps the returned pointers valid.
        it = cache.insert(name, r);
    }
    return it->get();
}

QImage render(const QString& name, const QColor& color, int px)
{
    QSvgRenderer* r = renderer(drawnName(name));
    if (!r || px <= 0)
        return {};
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter must end before the image is mirrored or returned, hence the inner block.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(0, 0, px, px));
        // SourceIn keeps the glyph's coverage and takes the colour from the fill: the black shape
        // becomes a stencil, with its smooth edges intact.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    return isMirrored(name) ? img.mirrored(true, false) : img;
}

} // namespace

// A mirrored name exists when its plain glyph does.
bool exists(const QString& name) { return renderer(drawnName(name)) != nullptr; }

QString forDirection(const QString& name, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return name;
    // Pairs that have a drawn counterpart are swapped. Pass the left-to-right name, and only once:
    // a second pass would turn arrow_forward back into arrow_back.
    static const QHash<QString, QString> turned{
        {QStringLiteral("arrow_back"), QStringLiteral("arrow_forward")},
        {QStringLiteral("arrow_forward"), QStringLiteral("arrow_back")},
        {QStringLiteral("chevron_left"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron_right"), QStringLiteral("chevron_left")},
    };
    static const QSet<QString> mirrored{QStringLiteral("send"), QStringLiteral("logout"), QStringLiteral("login")};
    if (mirrored.contains(name))
        return name + kMirrored;
    return turned.value(name, name);
}

QString firstOf(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (exists(QString::fromLatin1(n)))
            return QString::fromLatin1(n);
    // With none of them bundled the first name comes back all the same, so a result does not prove
    // that the glyph exists.
    return names.size() ? QString::fromLatin1(*names.begin()) : QString();
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    // Device pixels: size 20 at a ratio of 2 is drawn 40 pixels wide.
    const int px = qRound(size * dpr);
    const QString key = name + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|')
        + QString::number(px);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QImage img = render(name, color, px);
    // A failed drawing is not stored; the caller gets a null pixmap.
    if (img.isNull())
        return {};
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    // A plain bound on memory: everything goes at once and is drawn again on demand. Pixmaps
    // already handed out share their data and stay valid.
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(key, pm);
    return pm;
}

void setDirectionalIcon(QAbstractButton* button, const QString& name, const QColor& color, int size)
{
    // One follower per button: a later call gives it another glyph or colour.
    class Follower final : public QObject {
    public:
        // The button is the parent and so owns the follower, which cannot outlive it.
        Follower(QAbstractButton* button, QString name, QColor color, int size)
            : QObject(button), m_button(button), m_name(std::move(name)), m_color(color), m_size(size)
        {
            setObjectName(QStringLiteral("directionalIcon"));
            button->installEventFilter(this);
            apply();
        }
        void apply() { m_button->setIcon(icon(forDirection(m_name, m_button->layoutDirection()), m_color, m_size)); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The direction is read anew in apply(); returning false lets the button handle the
            // event as well.
            if (watched == m_button && event->type() == QEvent::LayoutDirectionChange)
                apply();
            return false;
        }

    private:
        QAbstractButton* m_button;
        QString m_name;
        QColor m_color;
        int m_size;
    };
    // The old follower goes at once, or both would set their icon at the next change of direction.
    // It is found by the object name set in its constructor, among direct children only, so that a
    // nested widget keeps its own.
    delete button->findChild<QObject*>(QStringLiteral("directionalIcon"), Qt::FindDirectChildrenOnly);
    new Follower(button, name, color, size);
}

void paint(QPainter& p, const QString& name, const QColor& color, const QRectF& rect)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The glyph is a square of the shorter side, centred: in a rectangle of 30 by 20 it measures
    // 20 and starts 5 from the left.
    const int size = qRound(std::min(rect.width(), rect.height()));
    const QPixmap pm = pixmap(name, color, size, dpr);
    if (pm.isNull())
        return;
    const QSizeF s(size, size);
    p.drawPixmap(QRectF(rect.center() - QPointF(s.width() / 2, s.height() / 2), s), pm, QRectF(pm.rect()));
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    QIcon ic;
    // One pixmap each for normal and doubled screens: size 24 gives 24 and 48 pixels. An unknown
    // glyph leaves the icon empty.
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pm = pixmap(name, color, size, dpr);
        if (!pm.isNull())
            ic.addPixmap(pm);
    }
    return ic;
}

QString tintedFile(const QString& name, const QColor& color)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/tavio/glyphs");
    // The name without its "#", as in "ff8800"; the colour's alpha is dropped.
    const QString hex = color.name(QColor::HexRgb).mid(1);
    const QString file = dir + QLatin1Char('/') + name + QLatin1Char('-') + hex + QStringLiteral(".svg");
    // Glyph and colour are both in the file name, so an existing file is reused unread.
    if (QFile::exists(file))
        return file;
    QFile src(svgPath(name));
    if (!src.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = src.readAll();
    // The glyphs are single black paths; a fill on the root colours them all.
    svg.replace("<svg ", "<svg fill=\"#" + hex.toLatin1() + "\" ");
    QDir().mkpath(dir);
    // QSaveFile puts the file in place only at commit(), so a failed write leaves no half glyph
    // for the check above to find.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(svg) != svg.size() || !out.commit())
        return {};
    return file;
}

} // namespace icons
