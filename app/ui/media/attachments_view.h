#pragma once
// What a chat message carries besides its text: a tile for a file that
// downloads it into the user's Downloads folder and opens it
// (FileAttachment), a thumbnail of a picture that opens the full-window
// viewer (ImageAttachment, ImageViewer in image_viewer.h), and the download
// that both share (openAttachment).
//
// A download only ever comes from the service's own origin, stops at a cap,
// and lands in a file it creates under a name no file has yet, so it never
// overwrites anything and never deletes a file it did not make. What it
// saved is marked and opened, or only shown in its folder when it could run.
#include "models/work.h"
#include "ui/widgets/tappable_row.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>

class Api;
class Spinner;

namespace attachments_view {

enum class AttachmentResult {
    opened,    // handed to its default program
    notOpened, // it could run: only shown in its folder
};
// "AttachmentResult.opened", "AttachmentResult.notOpened".
QString resultText(AttachmentResult result);

// The most bytes one download writes (a build setting).
inline constexpr qint64 kMaxDownloadBytes = TAVIO_MAX_DOWNLOAD_BYTES;
// Names are cut to this many bytes (UTF-8), their extension kept.
inline constexpr int kMaxNameBytes = 200;

// The name a file is saved under: path separators, the characters the file
// systems of the service's users refuse, "#", "%" and control characters
// become "_"; blanks around it and leading dots go; long names are cut;
// "file" when nothing is left.
QString saveName(const QString& name);

// The folder downloads go to: the user's Downloads folder, else the
// temporary one.
QString downloadFolder();

// Creates, exclusively, a new empty file in folder for a saved name: the
// name itself, else the stem, "-", the milliseconds since 1970 and the
// extension, else that with "-2", "-3" ... Returns its path, or none when no
// file could be made.
std::optional<QString> createUniqueFile(const QString& folder, const QString& name, qint64 nowMs);

// Downloads an attachment of the service into a new file of the download
// folder, marks it, and opens it, or only shows it when it could run.
// Raises ApiException "download_failed" for an address that is not on the
// service's origin, for a file over the cap and for every other failure of
// the download; the partial file is then deleted.
QCoro::Task<AttachmentResult> openAttachment(Api& api, models::Attachment attachment);

// When the file was not opened and context is still shown: a plain snack
// "file_not_opened".
void showNotOpened(const QWidget* context, AttachmentResult result);

// openAttachment, then what the user must hear while context is shown: the
// snack of showNotOpened, or "err_download" when the download failed.
QCoro::Task<> openWithFeedback(QWidget* context, Api& api, models::Attachment attachment);

// Opens a local file with its default program; failures are ignored.
void openFileSafely(const QString& file);

// The width the viewer decodes a picture at: the window's longest side in
// device pixels, twice, from 1024 to 4096.
int viewerDecodeWidth(const QWidget* context);
int viewerDecodeWidth(double longestSide, double devicePixelRatio);

} // namespace attachments_view

// A file of a message as a tile: its kind, its name and a download mark; a
// tap, Enter or Space, or a screen reader's Press downloads and opens it
// (one download at a time). Its accessible name is the file's name.
class FileAttachment final : public ui::TappableRow {
    Q_OBJECT
public:
    FileAttachment(Api& api, models::Attachment attachment, QColor color, QWidget* parent = nullptr);

    void bind(models::Attachment attachment, QColor color);
    const models::Attachment& attachment() const { return m_attachment; }
    bool isBusy() const { return m_busy; }
    // The glyph of a content type.
    static QString iconFor(const QString& mime);

    // What a tap does.
    void open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setBusy(bool busy);

    Api& m_api;
    models::Attachment m_attachment;
    QColor m_color;
    bool m_busy = false;
    Spinner* m_spinner;
};

// A picture of a message: a shimmer while it loads, the picture in a
// rounded box after, or the file's tile when it cannot be loaded; a tap,
// Return, Enter or Space, or a screen reader's Press opens the viewer on it.
// Its accessible name is the file's name; standing in, the file's tile is
// the control.
class ImageAttachment final : public ui::TappableRow {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 600;

    ImageAttachment(Api& api, models::Attachment attachment, QList<models::Attachment> images,
                    QWidget* parent = nullptr);

    void bind(models::Attachment attachment, QList<models::Attachment> images);
    const models::Attachment& attachment() const { return m_attachment; }
    bool isLoaded() const { return !m_image.isNull(); }
    bool hasFailed() const { return m_failed; }
    // The tile that stands in when the picture cannot be loaded.
    FileAttachment* fallback() const { return m_fallback; }
    // The size of the box for a picture of this size.
    static QSize boxFor(QSize picture);

    // What a tap does.
    void openViewer();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> load(quint64 seq, QString url);
    void setStandIn(bool on);

    Api& m_api;
    models::Attachment m_attachment;
    QList<models::Attachment> m_images;
    QImage m_image;
    bool m_failed = false;
    quint64 m_seq = 0;
    QWidget* m_placeholder;
    FileAttachment* m_fallback = nullptr;
};
