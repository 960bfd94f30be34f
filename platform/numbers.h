// Whole numbers from floating-point values, checked. Converting a value that is not finite, or
// lies outside the target type, to an integer is undefined behaviour in C++; every computed
// position or size that becomes a pixel, a cell or a page coordinate goes through here.
#pragma once

#include <cstdint>
#include <optional>

namespace plat {

// The run-time error of a value too large for the integer that must hold it.
constexpr int ERR_OVERFLOW = 6;

// v without its fraction (towards zero) when v is finite and that fits int32_t; else nothing.
[[nodiscard]] std::optional<int32_t> to_i32(double v);
// v rounded to the nearest whole number, halves away from zero / halves to even; nothing when
// the result does not fit int32_t (or v is not finite).
[[nodiscard]] std::optional<int32_t> round_half_away(double v);
[[nodiscard]] std::optional<int32_t> round_half_even(double v);

// The same, raising run-time error 6 (ERR_OVERFLOW) at `place` when there is no such number.
[[nodiscard]] int32_t checked_round_half_away(double v, const char* place);
[[nodiscard]] int32_t checked_round_half_even(double v, const char* place);

}  // namespace plat
