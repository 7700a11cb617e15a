/*
 * Uppercases the text and, if a Greek letter is among the result, splits letters from their marks,
 * drops the accents and breathings on Greek bases and composes the rest again.
 */
#include "ui/widgets/capitals.h"

namespace ui {
namespace {

bool isGreek(char16_t c) { return (c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF); }

} // namespace

QString capitals(const QString& text)
{
    const QString upper = text.toUpper();
    bool greek = false;
    for (QChar c : upper)
        greek = greek || isGreek(c.unicode());
    if (!greek)
        return upper;
    // Decomposed, a Greek letter's accents follow it as combining marks.
    const QString parts = upper.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(parts.size());
    char16_t base = 0;
    for (QChar c : parts) {
        const char16_t u = c.unicode();
        const bool accent = u == 0x0301 || u == 0x0342 || u == 0x0313 || u == 0x0314 || u == 0x0345;
        if (accent && isGreek(base))
            continue;
        // Marks leave the base alone, so with an iota carrying U+0308 and then U+0301 the first
        // stays and the second still finds its Greek letter.
        if (!c.isMark())
            base = u;
        out += c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace ui
