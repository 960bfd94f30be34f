// Number pictures: the display masks of fields, labels and extended labels. The value of the
// text is read and rounded as decimal digits, so no binary fraction ever shifts a half.
#include <algorithm>
#include <string>

#include "vmrgui/controls.h"

namespace {

struct Decimal {
  bool negative = false;
  std::string whole;     // no leading zeros; empty for 0
  std::string fraction;  // as read
};

// The number at the start of a text: leading blanks, a sign, digits, one point, digits; it
// stops at the first other character (a comma too), and no digits at all read as 0.
Decimal text_value(std::string_view text) {
  Decimal d;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') d.whole += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') d.fraction += text[i++];
  }
  d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
  return d;
}

bool is_zero(const Decimal& d) {
  return d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos;
}

// Rounds to `decimals` places, halves away from zero.
Decimal rounded(Decimal d, size_t decimals) {
  const bool up = d.fraction.size() > decimals && d.fraction[decimals] >= '5';
  d.fraction.resize(decimals, '0');
  if (up) {
    std::string digits = d.whole + d.fraction;
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');
    }
    d.whole = digits.substr(0, digits.size() - decimals);
    d.fraction = digits.substr(digits.size() - decimals);
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
  }
  if (is_zero(d)) d.negative = false;
  return d;
}

std::string grouped(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The value as the general number-to-text conversion writes it: a blank or "-", the digits,
// and the fraction without its trailing zeros.
std::string general(const Decimal& d) {
  std::string out = d.negative && !is_zero(d) ? "-" : " ";
  out += d.whole.empty() ? "0" : d.whole;
  std::string f = d.fraction;
  f.erase(f.find_last_not_of('0') + 1);
  if (!f.empty()) out += "." + f;
  return out;
}

}  // namespace

namespace vmrgui {

std::string NUMBER_PICTURE(std::string_view text, std::string_view picture) {
  const size_t point = picture.find('.');
  const std::string_view before = picture.substr(0, point);
  const int P = static_cast<int>(std::count(before.begin(), before.end(), '#') +
                                 std::count(before.begin(), before.end(), ','));
  const size_t D = point == std::string_view::npos ? 0 : picture.size() - point - 1;
  const bool commas = before.find(',') != std::string_view::npos;

  const Decimal value = text_value(text);
  const Decimal r = rounded(value, D);
  const int d = static_cast<int>(r.whole.size());
  int n = commas && d > 0 ? d + (d - 1) / 3 : d;
  if (d == 0) n = P >= 1 ? 1 : 0;
  const int A = r.negative ? P - 1 : P;
  if (n > A) return "%" + general(value);

  std::string out(static_cast<size_t>(A - n), ' ');
  if (r.negative) out += '-';
  if (d > 0) {
    out += commas ? grouped(r.whole) : r.whole;
  } else if (P >= 1) {
    out += '0';
  }
  if (point != std::string_view::npos) out += "." + r.fraction;
  return out;
}

}  // namespace vmrgui
