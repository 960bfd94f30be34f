// CP932 text helpers. Conversion goes through glibc iconv with the "CP932" table ("SHIFT_JIS"
// differs on a few characters such as ～ and ①).
#include "cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {

namespace {

// One converter per direction, kept for the life of the program; iconv_t is not thread-safe,
// so each use is under a lock.
struct Converter {
  iconv_t cd;
  std::mutex mu;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
};

Converter& to_utf8_conv() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& from_utf8_conv() {
  static Converter c("CP932", "UTF-8");
  return c;
}

// Converts one unit (a character) at a time on failure, so a bad unit costs only itself.
std::string convert(Converter& c, std::string_view in, std::string_view replacement, bool two_byte_units,
                    bool* lossless) {
  std::lock_guard<std::mutex> lock(c.mu);
  if (lossless) *lossless = true;
  std::string out;
  if (c.cd == reinterpret_cast<iconv_t>(-1)) {
    if (lossless) *lossless = false;
    return out;
  }
  out.reserve(in.size() * 2);
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  char buf[256];
  size_t pos = 0;
  while (pos < in.size()) {
    char* src = const_cast<char*>(in.data() + pos);
    size_t left = in.size() - pos;
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(c.cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    pos = in.size() - left;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one unit.
    if (lossless) *lossless = false;
    out.append(replacement);
    size_t unit = 1;
    if (two_byte_units) {
      // A lead byte takes the next byte with it only when that byte can be a second byte.
      if (is_lead_byte(static_cast<uint8_t>(in[pos])) && pos + 1 < in.size()) {
        const uint8_t next = static_cast<uint8_t>(in[pos + 1]);
        if ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC)) unit = 2;
      }
    } else {
      uint8_t b = static_cast<uint8_t>(in[pos]);
      if (b >= 0xF0) unit = 4;
      else if (b >= 0xE0) unit = 3;
      else if (b >= 0xC0) unit = 2;
      // Never step over a byte that starts a new character.
      for (size_t k = 1; k < unit; ++k) {
        if (pos + k >= in.size() || (static_cast<uint8_t>(in[pos + k]) & 0xC0) != 0x80) {
          unit = k;
          break;
        }
      }
    }
    pos += unit;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

bool is_blank_at(std::string_view t, size_t i, size_t& len) {
  uint8_t b = static_cast<uint8_t>(t[i]);
  if (b == 0x20) { len = 1; return true; }
  if (b == 0x81 && i + 1 < t.size() && static_cast<uint8_t>(t[i + 1]) == 0x40) { len = 2; return true; }
  len = (is_lead_byte(b) && i + 1 < t.size()) ? 2 : 1;
  return false;
}

}  // namespace

bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string to_utf8(std::string_view cp932) {
  return convert(to_utf8_conv(), cp932, "\xEF\xBF\xBD", true, nullptr);
}

std::string from_utf8(std::string_view utf8, bool* lossless) {
  return convert(from_utf8_conv(), utf8, "", false, lossless);
}

size_t utf8_char_length(std::string_view s, size_t at) {
  const auto b = static_cast<uint8_t>(s[at]);
  size_t n;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3;
  else if (b >= 0xF0 && b <= 0xF4) n = 4;
  else return 0;
  if (at + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<uint8_t>(s[at + k]) & 0xC0) != 0x80) return 0;
  return n;
}

bool looks_like_utf8(std::string_view s) {
  bool high = false;
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_char_length(s, i);
    if (n == 0) return false;
    high = high || n > 1;
    i += n;
  }
  return high;
}

std::string pad_bytes(std::string_view text, size_t n) {
  std::string s(text.substr(0, n));
  s.resize(n, ' ');
  return s;
}

size_t whole_char_length(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (is_lead_byte(static_cast<uint8_t>(text[i]))) {
      if (i + 1 >= text.size()) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return i;
}

std::string cut_at_char(std::string_view text, size_t n) {
  if (text.size() <= n) return std::string(text.substr(0, whole_char_length(text)));
  return std::string(text.substr(0, whole_char_length(text.substr(0, n))));
}

std::string pad_at_char(std::string_view text, size_t n) {
  std::string s = cut_at_char(text, n);
  s.resize(n, ' ');
  return s;
}

std::string trim_left(std::string_view t) {
  size_t i = 0, len = 0;
  while (i < t.size() && is_blank_at(t, i, len)) i += len;
  return std::string(t.substr(i));
}

std::string trim_right(std::string_view t) {
  // Walk forward so that the second byte of a two-byte character is never taken for a blank.
  size_t i = 0, len = 0, end = 0;
  while (i < t.size()) {
    bool blank = is_blank_at(t, i, len);
    i += len;
    if (!blank) end = i;
  }
  return std::string(t.substr(0, std::min(end, t.size())));
}

std::string trim(std::string_view t) { return trim_right(trim_left(t)); }

size_t find_char(std::string_view text, char c, size_t from) {
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (i >= from && text[i] == c) return i;
    i += (is_lead_byte(b) && i + 1 < text.size()) ? 2 : 1;
  }
  return std::string_view::npos;
}

size_t rfind_char(std::string_view text, char c) {
  size_t found = std::string_view::npos;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (text[i] == c) found = i;
    i += (is_lead_byte(b) && i + 1 < text.size()) ? 2 : 1;
  }
  return found;
}

std::string upper_ascii(std::string_view text) {
  std::string s(text);
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (is_lead_byte(b) && i + 1 < s.size()) { i += 2; continue; }
    if (b >= 'a' && b <= 'z') s[i] = static_cast<char>(b - 32);
    ++i;
  }
  return s;
}

namespace {

// The pairs of width_pairs(), from their Unicode forms.
std::vector<std::pair<std::string, std::string>> build_width_pairs() {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto pair = [&pairs](std::string_view full, std::string_view half) {
    pairs.emplace_back(from_utf8(full), from_utf8(half));
  };
  pair("\u3000", " ");
  // The signs whose full-width form in the JIS set of CP932 is another character than U+FF01 to
  // U+FF5E (CP932 holds those only as vendor additions, or not as these): first, as the form
  // to_full_width writes.
  pair("￥", "\\");
  pair("’", "'");
  pair("”", "\"");
  pair("‘", "`");
  pair("￣", "~");
  // U+FF01 to U+FF5E are the full-width forms of 21h to 7Eh.
  for (int c = 0x21; c <= 0x7E; ++c) {
    const char32_t u = 0xFF00 + (c - 0x20);
    const std::string utf8{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (u & 0x3F))};
    pair(utf8, std::string(1, static_cast<char>(c)));
  }
  // Katakana and punctuation in the order of the half-width bytes A1h to DFh, then the voiced
  // and semi-voiced katakana with the half-width character and mark they are made of.
  const struct {
    std::string_view full, half;
    int half_chars;  // the half-width characters of each full-width one
  } runs[] = {
      {"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
       "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜",
       "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ", 1},
      {"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ", "ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞｳﾞ", 2},
      {"パピプペポ", "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", 2},
  };
  for (const auto& run : runs) {
    std::string_view full = run.full, half = run.half;
    while (!full.empty()) {
      const size_t f = utf8_char_length(full, 0);
      size_t h = 0;
      for (int k = 0; k < run.half_chars; ++k) h += utf8_char_length(half, h);
      pair(full.substr(0, f), half.substr(0, h));
      full.remove_prefix(f);
      half.remove_prefix(h);
    }
  }
  return pairs;
}

struct FullWidthTable {
  std::string single[256];  // full-width CP932 form of a half-width byte; empty: none
  // Voiced forms: [base byte - 0xA1][0] with ﾞ (DEh), [1] with ﾟ (DFh); empty: none.
  std::string voiced[0xDF - 0xA1 + 1][2];
};

// The first full-width form width_pairs() lists for each half-width character.
FullWidthTable build_full_width_table() {
  FullWidthTable t;
  for (const auto& [full, half] : width_pairs()) {
    const auto b = static_cast<uint8_t>(half[0]);
    std::string& form = half.size() == 1 ? t.single[b] : t.voiced[b - 0xA1][static_cast<uint8_t>(half[1]) - 0xDE];
    if (form.empty()) form = full;
  }
  return t;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& width_pairs() {
  static const std::vector<std::pair<std::string, std::string>> pairs = build_width_pairs();
  return pairs;
}

std::string to_full_width(std::string_view text) {
  static const FullWidthTable table = build_full_width_table();
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (is_lead_byte(b) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (b >= 0xA1 && b <= 0xDF && i + 1 < text.size()) {
      const auto next = static_cast<uint8_t>(text[i + 1]);
      if (next == 0xDE || next == 0xDF) {
        const std::string& v = table.voiced[b - 0xA1][next - 0xDE];
        if (!v.empty()) {
          out += v;
          i += 2;
          continue;
        }
      }
    }
    const std::string& full = table.single[b];
    if (full.empty()) {
      out += static_cast<char>(b);
    } else {
      out += full;
    }
    ++i;
  }
  return out;
}

}  // namespace plat
