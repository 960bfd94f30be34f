#include "platform/numbers.h"

#include <cmath>

#include "platform/errors.h"

namespace plat {

std::optional<int32_t> to_i32(double v) {
  // Every int32_t is exact in a double; a value strictly between these bounds truncates into
  // the range.
  if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::optional<int32_t> round_half_away(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return to_i32(std::round(v));
}

std::optional<int32_t> round_half_even(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  // The nearest integer, halves to even: what remains after rounding the halves away from zero,
  // unless the value was exactly half-way and that result is odd.
  double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5 && std::fmod(r, 2.0) != 0.0) r -= std::copysign(1.0, v);
  return to_i32(r);
}

int32_t checked_round_half_away(double v, const char* place) {
  const std::optional<int32_t> r = round_half_away(v);
  if (!r) raise_error(ERR_OVERFLOW, place);
  return *r;
}

int32_t checked_round_half_even(double v, const char* place) {
  const std::optional<int32_t> r = round_half_even(v);
  if (!r) raise_error(ERR_OVERFLOW, place);
  return *r;
}

}  // namespace plat
