#pragma once
// Prices and amounts as forms show and read them, and as configuration
// operations send them.
#include <QString>

#include <optional>

namespace models {

// A whole number as its digits ("12"), any other as the shortest decimal
// text that reads back as the same number ("12.5", "0.1"); "." always, no
// grouping. A value that is not finite gives the empty text.
QString priceText(double value);

// Trimmed, "," read as "."; empty gives 0; a negative number, a text that is
// not a number and a number too large to hold give none.
std::optional<double> parsePrice(const QString& text);

} // namespace models
