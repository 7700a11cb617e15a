#pragma once
// Arithmetic on numbers that come from the server. A count or an id may be
// anything a 64-bit integer holds, and signed overflow is undefined
// behaviour: sums and products of such numbers stop at the ends of the range
// instead of wrapping (or worse).
#include <QtGlobal>

#include <climits>
#include <limits>

namespace models {

constexpr qint64 saturatingAdd(qint64 a, qint64 b) noexcept
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

constexpr qint64 saturatingMul(qint64 a, qint64 b) noexcept
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return product;
}

// A 64-bit number where an int is wanted: the nearest int.
constexpr int clampToInt(qint64 v) noexcept
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

} // namespace models
