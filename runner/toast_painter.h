#pragma once
// Draws a frame of the toast window: every card with its soft shadow, border,
// rounded logo, title and body, the close mark of the hovered card, and the
// "Hide all" pill. It draws on any QPainter in logical pixels, so the window
// paints through it and tests paint into a QImage and read its pixels.
//
// Titles and bodies come from guests: they are always laid out as plain text.
#include "toast.h"
#include "toast_theme.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <span>

class QPainter;

namespace runner {

// What one frame shows.
struct ToastFrame {
    std::span<const Toast> toasts; // oldest first, dismissed ones included
    ToastTheme theme;
    int hovered = -1;              // index of the card under the pointer
    bool closeHovered = false;
    bool pillHovered = false;
    bool showPill = false;         // two or more live cards
    QRectF pillRect;
    QString pillLabel;
};

// True when a text should be laid out right to left: its first strong
// character decides. Hebrew and Arabic (with their presentation forms) say
// yes, a Latin letter or any other letter above U+00BF says no; digits,
// punctuation, blanks and Latin-1 signs are skipped.
bool needsRightToLeft(QStringView text);

class ToastPainter {
public:
    // logoPath: the card logo (PNG); empty or unreadable gives a placeholder
    // square in the pill colour.
    explicit ToastPainter(QString logoPath);

    static QString defaultLogoPath();
    static QFont titleFont();
    static QFont bodyFont();
    static QFont pillFont();

    // The pill label's width including trailing blanks.
    static qreal pillLabelWidth(const QString& label);

    void paint(QPainter& painter, const ToastFrame& frame);

    // Whether the logo file could be decoded (after the first paint).
    bool hasLogo();

private:
    void paintCard(QPainter& painter, const ToastFrame& frame, const Toast& toast, bool hovered);
    void paintLogo(QPainter& painter, const QRectF& box, qreal opacity, quint32 placeholder);
    void paintPill(QPainter& painter, const ToastFrame& frame);
    const QImage& logoFor(qreal devicePixelRatio);

    QString m_logoPath;
    bool m_logoLoaded = false;
    QImage m_logo;
    // The logo scaled once for the surface's pixel ratio, not at every frame.
    QImage m_scaledLogo;
    qreal m_scaledRatio = 0;
};

} // namespace runner
