/*
 * Saves a message's file to disk and opens it, and draws the two widgets that lead there: a file
 * tile and a picture thumbnail. A tap on a tile runs openWithFeedback(), which awaits
 * openAttachment() and turns its result or exception into a snack. openAttachment() cleans the
 * name, claims an empty file, downloads into it and hands it to the desktop, in that order. A
 * thumbnail loads asynchronously and swaps its placeholder for the picture, or for a file tile on
 * failure. Since widgets can die while a coroutine is suspended, each is held through a QPointer
 * and checked after the wait.
 */
#include "ui/media/attachments_view.h"

#include "base/api_exception.h"
#include "base/async.h"
#include "core/api.h"
#include "core/attachments.h"
#include "l10n/l10n.h"
#include "platform/clock.h"
#include "platform/desktop_open.h"
#include "ui/icons.h"
#include "ui/media/image_viewer.h"
#include "ui/media/images.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/skeleton.h"
#include "ui/widgets/spinner.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace attachments_view {

QString resultText(AttachmentResult result)
{
    return result == AttachmentResult::opened ? QStringLiteral("AttachmentResult.opened")
                                              : QStringLiteral("AttachmentResult.notOpened");
}

namespace {

// The stem and the extension (with its dot) of a saved name; a name whose
// only dot is its first character has no extension.
std::pair<QString, QString> splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading one (0). Only the last dot counts: "a.tar.gz" gives
    // "a.tar" and ".gz".
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

// The text cut to at most maxBytes of UTF-8, never inside a character.
QString cutUtf8(const QString& text, int maxBytes)
{
    QString out;
    int bytes = 0;
    // Walking code points instead of UTF-16 units keeps surrogate pairs whole, and makes n the
    // exact UTF-8 length of each one.
    for (const char32_t c : text.toUcs4()) {
        const int n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // Stops at the first character that does not fit, even if a shorter one follows, so the
        // result is a prefix of the text.
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace

// The steps build on each other: replacing comes first, then blanks go so that a dot behind them
// counts as leading, then the dots. " ../a.txt" becomes "../a.txt" without its blank and with "_"
// for the slash, so "_a.txt" is left.
QString saveName(const QString& name)
{
    // Besides what the file systems of every platform refuse, "#" and "%" would change
    // what a file address built from the name points at.
    static const QString refused = QStringLiteral("\\/:*?\"<>|#%");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || refused.contains(c)) ? QChar(u'_') : c;
    out = out.trimmed();
    // No hidden file, and never "." or "..".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    // Removing dots can bare a blank that stood behind them: ". x" is " x" by now.
    out = out.trimmed();
    // The limit is in bytes, so a name of 100 characters that take three bytes each is cut
    // although it has fewer than 200 characters.
    if (out.toUtf8().size() > kMaxNameBytes) {
        auto [stem, ext] = splitName(out);
        // An ending longer than 16 bytes, dot included, is dropped instead of kept, so it cannot
        // eat up the stem's share. With ".pdf" the stem gets 196 bytes; with the ending dropped it
        // gets all 200.
        if (ext.toUtf8().size() > 16)
            ext.clear();
        out = cutUtf8(stem, kMaxNameBytes - int(ext.toUtf8().size())).trimmed() + ext;
    }
    // Names made only of dots and blanks end up empty here, and createUniqueFile() needs a real
    // name to work with.
    return out.isEmpty() ? QStringLiteral("file") : out;
}

QString downloadFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : downloads;
}

// For "a.pdf" at 1700000000000 the tries are "a.pdf", "a-1700000000000.pdf",
// "a-1700000000000-2.pdf" and so on up to "-99". With a time of 13 digits the suffix adds at most
// 17 bytes, so a name of 200 bytes grows to 217.
std::optional<QString> createUniqueFile(const QString& folder, const QString& name, qint64 nowMs)
{
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QDir dir(folder);
    const auto [stem, ext] = splitName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = name;
        if (attempt > 0) {
            candidate = stem + QLatin1Char('-') + QString::number(nowMs);
            if (attempt > 1)
                candidate += QLatin1Char('-') + QString::number(attempt);
            candidate += ext;
        }
        const QString path = dir.filePath(candidate);
        QFile file(path);
        // Made here or not at all: a file that is already there is left alone.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The empty file stays on disk and holds the name until the download fills it.
            file.close();
            return path;
        }
        // A failed open with a file at the path means the name is taken, so the next one is tried.
        // With nothing there, other names would fail as well.
        if (!QFileInfo::exists(path))
            return std::nullopt; // the folder takes no file
    }
    return std::nullopt;
}

// The attachment is taken by value so that the coroutine keeps its own copy across the waits; api
// is only a reference and must outlive them.
QCoro::Task<AttachmentResult> openAttachment(Api& api, models::Attachment attachment)
{
    const QString address = api.fileUrl(attachment.url);
    // Strict mode makes a malformed address invalid, where the tolerant mode would repair it into
    // something else.
    const QUrl url(address, QUrl::StrictMode);
    // Addresses come from guests: only the service's own files are fetched.
    if (!url.isValid() || url.host().isEmpty() || !api.isServiceOrigin(url))
        throw ApiException(0, QStringLiteral("download_failed"), QStringLiteral("not a file of the service"));
    const QString name = saveName(attachment.name);
    const qint64 nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now().time_since_epoch()).count();
    // Made only after the address check, so a refused address leaves no file behind, and before
    // the try block, so the removal there can only hit a file created by this call.
    const std::optional<QString> path = createUniqueFile(downloadFolder(), name, nowMs);
    if (!path)
        throw ApiException(0, QStringLiteral("download_failed"), QStringLiteral("the file cannot be made"));
    Api::DownloadOptions options;
    options.maxBytes = kMaxDownloadBytes;
    try {
        co_await api.downloadTo(address, *path, options);
    } catch (...) {
        // The file was made by this download: nothing else is lost.
        QFile::remove(*path);
        // Passes on the download's own exception unchanged once the partial file is gone.
        throw;
    }
    // The name goes along with the path because the two may differ: the path can carry the time
    // suffix.
    const attachments::OpenOutcome outcome = co_await attachments::openDownloaded(*path, name);
    switch (outcome) {
    case attachments::OpenOutcome::Opened:
        co_return AttachmentResult::opened;
    case attachments::OpenOutcome::Revealed:
        co_return AttachmentResult::notOpened;
    case attachments::OpenOutcome::Failed:
        break;
    }
    // The desktop took neither: what could run still counts as not opened.
    const bool dangerous = attachments::isDangerousAttachment(name) || attachments::isDangerousContent(*path);
    // A file that neither check flags reports opened although no program took it, so
    // showNotOpened() stays silent about it.
    co_return dangerous ? AttachmentResult::notOpened : AttachmentResult::opened;
}

void showNotOpened(const QWidget* context, AttachmentResult result)
{
    if (result != AttachmentResult::notOpened || !context)
        return;
    common::showSnack(context, L10n::of(context).t(QStringLiteral("file_not_opened")));
}

// Every exception ends here, so a caller can rely on the code after its co_await being reached. A
// null context, or one destroyed meanwhile, only silences the snacks; the download itself goes on.
QCoro::Task<> openWithFeedback(QWidget* context, Api& api, models::Attachment attachment)
{
    QPointer<QWidget> shown(context);
    try {
        const AttachmentResult result = co_await openAttachment(api, std::move(attachment));
        if (shown)
            showNotOpened(shown, result);
    } catch (...) {
        if (shown)
            common::showSnack(shown, L10n::of(shown).t(QStringLiteral("err_download")), true);
    }
}

void openFileSafely(const QString& file)
{
    platform::DesktopOpen::current().openUrl(QUrl::fromLocalFile(file));
}

// A side of 800 at ratio 1 gives 1600; 400 gives 800 and is raised to 1024; 1920 at ratio 2 gives
// 7680 and is lowered to 4096.
int viewerDecodeWidth(double longestSide, double devicePixelRatio)
{
    return std::clamp(int(std::lround(longestSide * devicePixelRatio * 2)), 1024, 4096);
}

int viewerDecodeWidth(const QWidget* context)
{
    const QWidget* window = context ? context->window() : nullptr;
    // Only a null context gets here: window() returns the widget itself when it has no parent
    // window.
    if (!window)
        return 1024;
    return viewerDecodeWidth(std::max(window->width(), window->height()), window->devicePixelRatioF());
}

} // namespace attachments_view

// --- FileAttachment ------------------------------------------------------------

namespace {
constexpr int kTilePad = 10;
constexpr int kTileIcon = 36;
// The icon square plus the padding above and below it: 10 + 36 + 10.
constexpr int kTileHeight = 56;
} // namespace

FileAttachment::FileAttachment(Api& api, models::Attachment attachment, QColor color, QWidget* parent)
    : ui::TappableRow(parent), m_api(api), m_attachment(std::move(attachment)), m_color(color)
{
    setObjectName(QStringLiteral("fileAttachment"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_spinner = new Spinner(18, 2.0, this);
    m_spinner->hide();
    connect(this, &QAbstractButton::clicked, this, &FileAttachment::open);
    // Must come after the spinner is made, since bind() colours it. The url equals the one already
    // stored, so the busy state is left alone.
    bind(m_attachment, m_color);
}

void FileAttachment::bind(models::Attachment attachment, QColor color)
{
    // Compared before the move below overwrites the old url. Binding the same file again keeps the
    // spinner of a running download.
    const bool other = attachment.url != m_attachment.url;
    m_attachment = std::move(attachment);
    m_color = color;
    m_spinner->setColor(color);
    setAccessibleName(m_attachment.name);
    setToolTip(L10n::of(this).t(QStringLiteral("download")));
    if (other)
        setBusy(false);
    updateGeometry();
    update();
}

// The first match wins and case counts. The later tests look anywhere in the type, so
// "application/gzip" gets the zip glyph and "text/csv" the table; whatever matches nothing is a
// plain document.
QString FileAttachment::iconFor(const QString& mime)
{
    if (mime.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (mime == QLatin1String("application/pdf"))
        return QStringLiteral("picture_as_pdf");
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("movie");
    if (mime.startsWith(QLatin1String("audio/")))
        return QStringLiteral("music_note");
    if (mime.contains(QLatin1String("zip")))
        return QStringLiteral("folder_zip");
    if (mime.contains(QLatin1String("sheet")) || mime.contains(QLatin1String("excel")) || mime.contains(QLatin1String("csv")))
        return QStringLiteral("table_chart");
    return QStringLiteral("description");
}

QSize FileAttachment::sizeHint() const
{
    const QFontMetrics fm(theme::font(13.5, 600));
    const int name = std::min(220, fm.horizontalAdvance(m_attachment.name) + 2);
    // All but the name adds up to 100 pixels, so the tile is 180 to 320 wide; longer names are
    // elided when painted.
    return {kTilePad + kTileIcon + 12 + std::max(80, name) + 12 + 20 + kTilePad, kTileHeight};
}

QSize FileAttachment::minimumSizeHint() const { return {kTilePad * 2 + kTileIcon + 12 + 40 + 32, kTileHeight}; }

void FileAttachment::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void FileAttachment::open()
{
    if (m_busy)
        return;
    setBusy(true);
    // The lambda captures nothing and takes its state as parameters: the lambda object dies when
    // open() returns, while the coroutine frame keeps the parameters until the download ends.
    auto run = [](QPointer<FileAttachment> self, Api& api, models::Attachment attachment) -> QCoro::Task<> {
        co_await attachments_view::openWithFeedback(self.data(), api, std::move(attachment));
        if (self)
            self->setBusy(false);
    };
    async::spawn(run(this, m_api, m_attachment), QStringLiteral("attachment download"));
}

void FileAttachment::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Half a pixel in on each side, so the antialiased edge stays within the widget.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::withAlpha(m_color, 0.08));
    p.drawRoundedRect(tile, 12, 12);
    if (hasFocus())
        ui::paintFocusRing(p, tile, 12);

    const int iconX = rtl ? width() - kTilePad - kTileIcon : kTilePad;
    const QRectF square(iconX, (height() - kTileIcon) / 2.0, kTileIcon, kTileIcon);
    p.setBrush(ui::withAlpha(m_color, 0.12));
    p.drawRoundedRect(square, 10, 10);
    icons::paint(p, iconFor(m_attachment.mime()), m_color, square.adjusted(8, 8, -8, -8));

    const int endX = rtl ? kTilePad : width() - kTilePad - 20;
    const QRect end(endX, (height() - 20) / 2, 20, 20);
    // Placed while painting, so the spinner follows a change of size or layout direction without a
    // resize handler.
    if (m_busy)
        m_spinner->move(end.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
    else
        icons::paint(p, QStringLiteral("download"), ui::withAlpha(m_color, 0.8), end);

    // The size says nothing for message attachments (the service gives none):
    // only a known size is shown under the name.
    const int textStart = kTilePad + kTileIcon + 12;
    // What is left between icon and end mark, never negative: a tile 180 wide has 180 - 58 - 42 =
    // 80 for text.
    const int textWidth = std::max(0, width() - textStart - 12 - 20 - kTilePad);
    const QFont nameFont = theme::font(13.5, 600);
    const QFontMetrics fm(nameFont);
    const QString name = fm.elidedText(m_attachment.name, Qt::ElideRight, textWidth);
    p.setFont(nameFont);
    p.setPen(m_color);
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // Mirrors the same span: at 180 wide the text starts at 58 left to right, and at 42 right to
    // left.
    const int textX = rtl ? width() - textStart - textWidth : textStart;
    if (m_attachment.size > 0) {
        p.drawText(QRect(textX, kTilePad, textWidth, fm.height()), align, name);
        p.setFont(theme::font(12));
        p.setPen(ui::withAlpha(m_color, 0.7));
        p.drawText(QRect(textX, height() - kTilePad - fm.height(), textWidth, fm.height()), align,
                   QLocale(L10n::of(this).lang()).formattedDataSize(m_attachment.size));
    } else {
        p.drawText(QRect(textX, 0, textWidth, height()), align, name);
    }
}

// --- ImageAttachment -----------------------------------------------------------

namespace {

// The pointer over a picture that opens larger: a magnifier with a plus,
// black ringed in white so that it shows on a dark picture as on a light one.
QCursor zoomInCursor(const QWidget* widget)
{
    constexpr int kSide = 32;
    const qreal dpr = std::max<qreal>(1.0, widget->devicePixelRatioF());
    // Drawn once per pixel ratio: every picture of a conversation shows it.
    static QHash<int, QCursor> made;
    // A whole number makes a dependable hash key where a floating-point ratio would not: 1.25
    // becomes 125.
    const int key = qRound(dpr * 100);
    if (const auto it = made.constFind(key); it != made.cend())
        return *it;
    // Rounded up so that a fractional ratio loses no edge: 32 at 1.1 is 35.2, hence 36 device
    // pixels.
    QPixmap pointer(int(std::ceil(kSide * dpr)), int(std::ceil(kSide * dpr)));
    pointer.setDevicePixelRatio(dpr);
    pointer.fill(Qt::transparent);
    {
        QPainter p(&pointer);
        const QRectF glyph(3, 3, 26, 26);
        const QString name = QStringLiteral("zoom_in");
        // Eight white copies shifted around the centre make the outline, and the black glyph must
        // come last to cover their middle. The margin of 3 leaves room for the shift of 1.5.
        for (const QPointF ring : {QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5), QPointF(0, 1.5),
                                   QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
            icons::paint(p, name, Qt::white, glyph.translated(ring));
        icons::paint(p, name, Qt::black, glyph);
    }
    // The hot spot is the lens's centre.
    const QCursor cursor(pointer, 13, 13);
    // The painter's block has ended by now: a pixmap should not be copied while it is still being
    // painted on.
    made.insert(key, cursor);
    return cursor;
}

} // namespace

ImageAttachment::ImageAttachment(Api& api, models::Attachment attachment, QList<models::Attachment> images,
                                 QWidget* parent)
    : ui::TappableRow(parent), m_api(api)
{
    setObjectName(QStringLiteral("imageAttachment"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_placeholder = new Shimmer(new SkeletonBox(220, 160, 14), this);
    // Lets presses on the shimmer through to this button, so the viewer can be opened before the
    // picture has loaded.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, &ImageAttachment::openViewer);
    // m_seq is still 0, so this first bind starts a load even if the url is empty like the stored
    // one.
    bind(std::move(attachment), std::move(images));
}

void ImageAttachment::setStandIn(bool on)
{
    // The file's tile that stands in for the picture takes the taps, and is
    // the control assistive technology finds.
    setTappable(!on);
    if (!on)
        setCursor(zoomInCursor(this));
}

void ImageAttachment::bind(models::Attachment attachment, QList<models::Attachment> images)
{
    m_images = std::move(images);
    // The same picture, whether loaded, failed or still loading, is kept and not fetched again;
    // only its details and the list for the viewer are renewed.
    if (attachment.url == m_attachment.url && (isLoaded() || m_failed || m_seq > 0)) {
        m_attachment = std::move(attachment);
        setAccessibleName(m_attachment.name);
        if (m_fallback)
            m_fallback->bind(m_attachment, ThemeX::cc().textBody);
        return;
    }
    m_attachment = std::move(attachment);
    m_image = QImage();
    m_failed = false;
    // A download started from this tile carries on, as its coroutine holds the tile only through a
    // QPointer, but its snack is no longer shown.
    delete m_fallback;
    m_fallback = nullptr;
    m_placeholder->show();
    m_placeholder->setGeometry(0, 0, 220, 160);
    setAccessibleName(m_attachment.name);
    setStandIn(false);
    updateGeometry();
    update();
    // The raised number makes any load still under way outdated.
    async::spawn(load(++m_seq, m_attachment.url), QStringLiteral("thumbnail"));
}

QCoro::Task<> ImageAttachment::load(quint64 seq, QString url)
{
    QPointer<ImageAttachment> self(this);
    const QImage image = co_await images::appImages().image(url, kDecodeWidth);
    // self is tested first because m_seq cannot be read from a destroyed widget. If A is loading
    // as number 1 when B is bound as 2, A's late result finds 1 != 2 and is dropped.
    if (!self || seq != m_seq)
        co_return;
    m_placeholder->hide();
    if (image.isNull()) {
        // The file can still be downloaded from its tile.
        m_failed = true;
        m_fallback = new FileAttachment(m_api, m_attachment, ThemeX::cc().textBody, this);
        // No layout manages the tile, so it is sized by hand; sizeHint() returns the same size
        // from now on, and updateGeometry() below tells the parent.
        m_fallback->setGeometry(QRect(QPoint(0, 0), m_fallback->sizeHint()));
        m_fallback->show();
        setStandIn(true);
    } else {
        m_image = image;
    }
    updateGeometry();
    update();
}

// Small pictures are enlarged too. 4000x3000 gives 280x210, while 1000x100 fits as 280x28 and is
// raised to 280x60. The box then no longer has the picture's proportions, which is why painting
// uses Cover.
QSize ImageAttachment::boxFor(QSize picture)
{
    if (picture.isEmpty())
        return {220, 160};
    const QSize fitted = picture.scaled(280, 280, Qt::KeepAspectRatio);
    return {std::clamp(fitted.width(), 80, 280), std::clamp(fitted.height(), 60, 280)};
}

QSize ImageAttachment::sizeHint() const
{
    if (m_fallback)
        return m_fallback->sizeHint();
    if (!m_image.isNull())
        return boxFor(m_image.size());
    return {220, 160};
}

void ImageAttachment::paintEvent(QPaintEvent*)
{
    // Until there is a picture, the child widgets, shimmer or file tile, do the drawing.
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    ui::paintRoundedImage(p, QRectF(rect()), 12, m_image, ui::ImageFit::Cover);
    if (hasFocus()) {
        // A white line inside the ring keeps it seen on a picture of the ring's colour.
        ui::paintFocusRing(p, QRectF(rect()), 12);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3.25, 3.25, -3.25, -3.25), 9, 9);
    }
}

void ImageAttachment::openViewer()
{
    // Stays -1 when the list lacks this picture; among entries with the same url the first is
    // taken.
    int initial = -1;
    for (int i = 0; i < m_images.size(); ++i) {
        if (m_images[i].url == m_attachment.url) {
            initial = i;
            break;
        }
    }
    ImageViewer::open(this, m_api, m_images, initial);
}
