// The half-width forms that input mode 7 turns typed full-width characters into, and the
// characters a number field takes.
#include <map>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "vmrgui/input/keys.h"

namespace {

// The first UTF-8 character of s and its length in bytes.
std::string_view first_char(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return s.substr(0, n);
}

// Adds one full-width character (UTF-8) with its half-width CP932 bytes.
void add(std::map<std::string, std::string>& t, std::string_view full, std::string half) {
  t.emplace(plat::from_utf8(full), std::move(half));
}

std::map<std::string, std::string> build_table() {
  std::map<std::string, std::string> t;
  // Blank, letters, digits and signs: U+FF01 to U+FF5E are the printable ASCII characters.
  add(t, "\u3000", " ");
  for (int c = 0x21; c <= 0x7E; ++c) {
    const char32_t u = 0xFF00 + (c - 0x20);
    const std::string utf8{static_cast<char>(0xE0 | (u >> 12)),
                           static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (u & 0x3F))};
    add(t, utf8, std::string(1, static_cast<char>(c)));
  }
  // The signs CP932 gives other full-width code points than U+FF01 to U+FF5E.
  add(t, "￥", "\\");
  add(t, "’", "'");
  add(t, "”", "\"");
  add(t, "‘", "`");
  add(t, "￣", "~");
  // Katakana and punctuation in the order of the half-width bytes A1h to DFh.
  std::string_view order =
      "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
      "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
  for (int b = 0xA1; !order.empty(); ++b) {
    const std::string_view c = first_char(order);
    add(t, c, std::string(1, static_cast<char>(b)));
    order.remove_prefix(c.size());
  }
  // Voiced and semi-voiced katakana: the base character and its mark (DEh, DFh).
  const struct {
    std::string_view marked, base;
    char mark;
  } marks[] = {
      {"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ", "カキクケコサシスセソタチツテトハヒフヘホウ", '\xDE'},
      {"パピプペポ", "ハヒフヘホ", '\xDF'},
  };
  for (const auto& m : marks) {
    std::string_view marked = m.marked, base = m.base;
    while (!marked.empty()) {
      const std::string_view a = first_char(marked), b = first_char(base);
      add(t, a, t.at(plat::from_utf8(b)) + m.mark);
      marked.remove_prefix(a.size());
      base.remove_prefix(b.size());
    }
  }
  return t;
}

}  // namespace

namespace vmrgui {

std::string half_width_form(std::string_view two_bytes) {
  static const std::map<std::string, std::string> table = build_table();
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
