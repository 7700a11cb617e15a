#pragma once
// The pictures of a conversation over the whole window, one at a time on a
// black veil: a close button, the picture's name and a download button on
// top; Left and Right (or a drag) page through them, the wheel zooms and a
// drag pans a zoomed picture; Escape, the close button or a tap on the
// picture close it. Pictures come through the image cache, decoded to the
// window's size. It is a frame over the whole window, as a dialog is: what
// lies beneath shows through the veil and acts from no door, Tab walks the
// viewer and its two buttons only, and when it closes the focus goes back
// to the picture that opened it.
#include "models/work.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QWidget>

class Api;
class QToolButton;
class QVariantAnimation;
class Spinner;

class ImageViewer final : public QWidget {
    Q_OBJECT
public:
    // Opens over context's window at images[initial] (the first for an
    // index out of range), with the keyboard's focus; it closes with the
    // page context is on. Nullptr without pictures or a window.
    static ImageViewer* open(QWidget* context, Api& api, QList<models::Attachment> images, int initial);
    // Whether it has closed (or is closing).
    bool isFinished() const;

    int index() const { return m_index; }
    const QList<models::Attachment>& images() const { return m_images; }
    double zoom() const { return m_zoom; }
    bool isDownloading() const { return m_downloading; }
    // Pictures that could not be loaded (the broken picture is shown).
    bool hasFailed(int index) const { return m_failed.contains(index); }
    bool isLoaded(int index) const { return m_loaded.contains(index); }
    QString titleText() const;
    QToolButton* closeButton() const { return m_close; }
    QToolButton* downloadButton() const { return m_download; }

    void goTo(int index);
    void next() { goTo(m_index + 1); }
    void previous() { goTo(m_index - 1); }
    // What the download button does: one download at a time.
    void download();
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ImageViewer(const QWidget* context, Api& api, QList<models::Attachment> images, int initial);
    void place();
    void ensureLoaded(int index);
    QCoro::Task<> load(int index);
    void redrawBar();
    QRectF pictureRect(int index, double shift) const;

    Api& m_api;
    QList<models::Attachment> m_images;
    int m_index = 0;
    QHash<int, QImage> m_loaded;
    QSet<int> m_loading;
    QSet<int> m_failed;
    int m_decodeWidth = 1024;
    double m_zoom = 1.0;
    QPointF m_pan;
    // The pages' horizontal offset while dragged or animated (pixels).
    double m_shift = 0;
    QPointF m_pressAt;
    QPointF m_lastMove;
    bool m_dragging = false;
    bool m_downloading = false;
    QWidget* m_bar;
    QToolButton* m_close;
    QToolButton* m_download;
    Spinner* m_spinner;
    QVariantAnimation* m_anim;
};
