/*
 * Lays out a plain text once for each mix of text, font, width, line limit and direction, and
 * shares the result. A call looks in one static table first; on a miss it shapes the text, stores
 * the layout and returns it. Clearing the full table leaves alive the layouts callers still hold.
 */
#include "ui/widgets/shaped_text.h"

#include <QFontMetrics>
#include <QHash>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace ui {

std::shared_ptr<const QTextLayout> shapedText(const QString& text, const QFont& font, int width, int lines,
                                              Qt::LayoutDirection direction)
{
    static QHash<QString, std::shared_ptr<const QTextLayout>> cache;
    width = std::max(1, width);
    lines = std::max(1, lines);
    const QString key = text + QChar(0x1f) + font.key() + QChar(0x1f) + QString::number(width) + QChar(0x1f)
                        + QString::number(lines) + (direction == Qt::RightToLeft ? u'r' : u'l');
    if (const auto hit = cache.constFind(key); hit != cache.cend())
        return *hit;
    if (cache.size() >= 4096) // the texts of a large list at a few widths; past that, stale ones
        cache.clear();
    const QString shown = lines == 1 ? QFontMetrics(font).elidedText(text, Qt::ElideRight, width) : text;
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption option;
    option.setWrapMode(lines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    // visualAlignment gives an absolute edge, so a right-to-left text in a left-to-right layout
    // still starts at the left.
    option.setAlignment(QStyle::visualAlignment(direction, Qt::AlignLeading));
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    double y = 0;
    layout->beginLayout();
    // Text past the last allowed line is not laid out, so a wrapped text stops there without an
    // ellipsis.
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    cache.insert(key, layout);
    return layout;
}

} // namespace ui
