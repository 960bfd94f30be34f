// The half-width forms that input mode 7 turns typed full-width characters into, and the
// characters a number field takes.
#include <map>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "vmrgui/input/keys.h"

namespace vmrgui {

std::string half_width_form(std::string_view two_bytes) {
  // The platform's pairs read the other way (a half-width character may have two full-width
  // forms: ＼ and ￥ are both \).
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    for (const auto& [full, half] : plat::width_pairs()) t.emplace(full, half);
    return t;
  }();
  const auto it = table.find(std::string(two_bytes));
  return it == table.end() ? std::string(two_bytes) : it->second;
}

std::string number_char(std::string_view typed) {
  std::string c = typed.size() == 2 ? half_width_form(typed) : std::string(typed);
  if (c == "\xB0") c = "-";  // ｰ, and ー through its half-width form
  if (c == "\xA1") c = ".";  // ｡, and 。 likewise
  if (c.size() != 1) return "";
  const char b = c[0];
  if ((b >= '0' && b <= '9') || b == '-' || b == '+' || b == '.' || b == ' ') return c;
  return "";
}

}  // namespace vmrgui
