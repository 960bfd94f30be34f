#include "app/fieldtext.h"

namespace app {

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

std::string decimal_text(int64_t v) { return std::to_string(v); }

}  // namespace app
