// The game's number rules, shared by every subsystem: rounding, flooring,
// keeping values inside their 16- and 32-bit fields, and the number texts.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// Saturates a real to the 64-bit range so that casts never overflow.
inline int64_t clampToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max() / 2;
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min() / 2;
    return static_cast<int64_t>(v);
}

// nearest(v): the whole number nearest to v, halves to the even neighbour
// (the default rounding mode of the floating-point unit).
inline int64_t nearest(double v) { return clampToInt64(std::nearbyint(v)); }

// INT(v): the largest whole number not above v.
inline int64_t intFloor(double v) { return clampToInt64(std::floor(v)); }

// Mend: Saturating fields.
// A value stored into a 16- or 32-bit field saturates at the field's bounds:
// the game never relies on wrap-around, and a saturated count or position
// still plays (see the notes where a value can get there).
inline int16_t saturate16(int64_t v) {
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(v);
}
inline int32_t saturate32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Mend: Finite speeds.
// A real stored into a float field: master mode can press rates and speeds without end,
// and a float that overflowed would turn into infinity and then NaN, so the largest
// finite float holds instead.
inline float heldFinite(double v) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    return static_cast<float>(v < -kLargest ? -kLargest : (v > kLargest ? kLargest : v));
}

// padded(n): a blank before zero or more, a minus sign before a negative value.
inline std::string padded(int64_t n) {
    std::string digits = std::to_string(n);
    if (n >= 0) digits.insert(digits.begin(), ' ');
    return digits;
}
// bare(n): the same without the leading blank.
inline std::string bare(int64_t n) { return std::to_string(n); }

// True for an odd multiple of 0.5 (a spin position that faces backwards).
inline bool isOddHalf(double turns) { return std::fmod(std::fabs(turns) * 2.0, 2.0) == 1.0; }

// The degree sign of code page 437.
constexpr char kDegreeSign = static_cast<char>(248);
