/*
 * Reads numbers from typed field text and writes numbers back as text. VAL scans the text once,
 * character by character; whole_number and single_number round or narrow its result and clamp it
 * to their type's range; is_number_text checks that VAL would read the whole text.
 */
#include "app/fieldtext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace app {

// Whole digits build the value as value * 10 + digit; after the point each digit adds digit *
// scale, with scale divided by ten first: "1.25" gives 1, then 1.2, then 1.25.
double VAL(std::string_view text) {
  double value = 0, scale = 0;
  bool negative = false, sign_allowed = true, point = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (sign_allowed && (c == '+' || c == '-')) {
      negative = c == '-';
      sign_allowed = false;
      continue;
    }
    sign_allowed = false;
    if (c == '.' && !point) {
      point = true;
      scale = 1;
      continue;
    }
    // A second point also ends the reading, so "1.2.3" reads as 1.2.
    if (c < '0' || c > '9') break;
    if (point) {
      scale /= 10;
      value += (c - '0') * scale;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  return negative ? -value : value;
}

bool is_number_text(std::string_view text) {
  size_t i = 0;
  const auto blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  blanks();
  // A text of blanks alone is a number here, read by VAL as 0.
  if (i == text.size()) return true;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  blanks();
  // At least one digit is needed on either side of the point, so "." or "-" alone fails.
  return count > 0 && i == text.size();
}

int32_t whole_number(std::string_view text) {
  const double v = std::round(VAL(text));
  // Clamping comes before the cast because converting an out-of-range double to int32_t is
  // undefined.
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string decimal_text(int64_t v) { return std::to_string(v); }

float single_number(std::string_view text) {
  const double v = VAL(text);
  constexpr double top = std::numeric_limits<float>::max();
  if (v >= top) return std::numeric_limits<float>::max();
  if (v <= -top) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

std::string single_text(float v) {
  if (!std::isfinite(v)) return "0";
  // Fixed notation of the largest float is 39 digits; the shortest form of the smallest
  // subnormal in fixed notation about 50.
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  std::string text(buf, r.ptr);
  // Negative zero prints as "-0" in fixed notation and is given as "0".
  if (text == "-0") return "0";
  return text;
}

}  // namespace app
