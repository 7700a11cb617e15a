/*
 * Turns prices into form text and form text back into prices.
 */
#include "models/amounts.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace models {

QString priceText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Negative zero equals 0 too and would otherwise print with a minus sign.
    if (value == std::round(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value, 'f', 0);
    char buf[64];
    // The shortest text that reads back as the same double, without an exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    // Very small values such as 1e-300 need more than 64 characters in fixed form; they fall back
    // to two decimals.
    if (res.ec != std::errc())
        return QString::number(value, 'f', 2);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

std::optional<double> parsePrice(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return 0.0;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "1e999" reads as infinity: no price.
    if (!ok || !std::isfinite(v) || v < 0)
        return std::nullopt;
    // "-0" passes the test for negatives, so its sign is dropped here.
    return v == 0 ? 0.0 : v;
}

} // namespace models
