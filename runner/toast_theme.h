#pragma once
// The colours of the toast cards. The application sends its palette after it
// builds its root view; until then the cards use these light defaults. Each
// colour is an ARGB word: alpha in the top byte, then red, green, blue.
#include <QColor>
#include <QtGlobal>

namespace runner {

struct ToastTheme {
    bool dark = false;
    quint32 card = 0xFFFFFFFFu;
    quint32 border = 0xFFECEDF0u;
    quint32 title = 0xFF0C0C0Cu;
    quint32 body = 0xFF5B6070u;
    quint32 muted = 0xFF8A8F9Cu;
    quint32 pill = 0xFF0C0C0Cu;
    quint32 pillText = 0xFFFFFFFFu;

    friend bool operator==(const ToastTheme&, const ToastTheme&) = default;
};

// The colour of an ARGB word with its alpha multiplied by factor (a card's
// opacity while it fades, or the pill's resting strength).
inline QColor toastColor(quint32 argb, qreal factor = 1.0)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

} // namespace runner
