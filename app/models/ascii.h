#pragma once
// The platform writes numbers and times with ASCII digits whatever the
// locale, so the readers test for those alone.

namespace models {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace models
