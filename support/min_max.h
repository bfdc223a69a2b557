#pragma once
// Minimum and maximum of two values per integer width and of doubles (the first
// argument wins ties).
#include <cstdint>

namespace vellum {

inline std::int32_t MaxInteger(std::int32_t a, std::int32_t b) { return a >= b ? a : b; }
inline std::int32_t MinInteger(std::int32_t a, std::int32_t b) { return a <= b ? a : b; }
inline std::uint16_t MaxWord(std::uint16_t a, std::uint16_t b) { return a >= b ? a : b; }
inline std::uint16_t MinWord(std::uint16_t a, std::uint16_t b) { return a <= b ? a : b; }
inline std::int16_t MaxSmallInt(std::int16_t a, std::int16_t b) { return a >= b ? a : b; }
inline std::int16_t MinSmallInt(std::int16_t a, std::int16_t b) { return a <= b ? a : b; }
inline std::int64_t MaxLargeInt(std::int64_t a, std::int64_t b) { return a >= b ? a : b; }
inline std::int64_t MinLargeInt(std::int64_t a, std::int64_t b) { return a <= b ? a : b; }
inline double MaxFloat(double a, double b) { return a >= b ? a : b; }
inline double MinFloat(double a, double b) { return a <= b ? a : b; }
// Of two integers, the one whose low byte is larger (b on a tie), returned whole.
inline std::int32_t MaxByte(std::int32_t a, std::int32_t b) { return (a & 0xFF) > (b & 0xFF) ? a : b; }
// -v; the most negative value stays itself, as two's complement wraps.
inline std::int32_t NegateInteger(std::int32_t v) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

}  // namespace vellum
