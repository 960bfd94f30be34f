// Command texts are Shift-JIS lines (see textlines.h for the line rules). Each line is a
// comment (first character after leading blanks an apostrophe), the marker line (the whole
// line, upper-cased, "QPR EXTENDSEQUENCECOMMAND"), or a command line: a keyword and its
// operands separated by runs of half-width blanks and commas, with double-quoted stretches
// protecting blanks and commas. A command line becomes one command of the sequence format
// (see printing/vmrprseq/vmrprseq.cpp); the target gets the header and no EndDocument.
#include "printutil/esctoqpr.h"
#include "printutil/seqreader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "printutil/textlines.h"
#include "printutil/texts.h"

namespace vmrpr {

namespace {

// The keyword and at most 50 operands; a line with more fails the whole conversion.
constexpr size_t MAX_FIELDS = 51;
// Compared with the whole upper-cased line, untrimmed, so a marker with blanks around it is
// reported as the unknown keyword QPR.
constexpr std::string_view MARKER = "QPR EXTENDSEQUENCECOMMAND";

// One accepted spelling; several spellings share an opcode.
struct Keyword {
  const char* name;
  uint16_t opcode;
  // An empty string means the command has no operands.
  const char* operands;  // I integer, B byte, S string, in order
};

// Spelt as the command texts spell them ("VIRTIAL", "MERGINE").
constexpr std::array<Keyword, 60> KEYWORDS = {{
    {"DOCUMENTNAME", 0x11, "S"},
    {"PORTNUMBER", 0x12, "I"},
    {"PRINTERPORTNUMBER", 0x12, "I"},
    {"SETPRINTERPORTNUMBER", 0x12, "I"},
    {"SETPORTNUMBER", 0x12, "I"},
    {"PAPERSIZE", 0x13, "I"},
    {"PRINTERPAPERSIZE", 0x13, "I"},
    {"SETPAPERSIZE", 0x13, "I"},
    {"SETPRINTERPAPERSIZE", 0x13, "I"},
    {"PAPERTYPE", 0x14, "I"},
    {"PRINTERPAPERTYPE", 0x14, "I"},
    {"SETPRINTERPAPERTYPE", 0x14, "I"},
    {"SETPAPERTYPE", 0x14, "I"},
    {"WIDTH", 0x15, "II"},
    {"WIDTHPAPERSIZE", 0x15, "II"},
    {"SETWIDTHPAPERSIZE", 0x15, "II"},
    {"VIRTIAL", 0x16, "II"},
    {"VIRTIALDOTSIZE", 0x16, "II"},
    {"SETVIRTIALDOTSIZE", 0x16, "II"},
    {"VIRTIALPIXELS", 0x16, "II"},
    {"SETVIRTIALPIXELS", 0x16, "II"},
    {"MERGINE", 0x17, "IIII"},
    {"PAPERMARGINE", 0x17, "IIII"},
    {"SETPAPERMERGINE", 0x17, "IIII"},
    {"PAGESTART", 0x21, ""},
    {"PAGEEND", 0x2E, ""},
    {"LOCATE", 0x22, "II"},
    {"PUTSTR", 0x23, "S"},
    {"PUTSTRRATE", 0x24, "S"},
    {"PUTSTRMATRIX", 0x25, "S"},
    {"EXTLOCATE", 0x27, "II"},
    {"RGB", 0x28, "BBB"},
    {"SETRGB", 0x28, "BBB"},
    {"SETRGBCOLOR", 0x28, "BBB"},
    {"FONTSIZE", 0x29, "B"},
    {"SETFONTSIZE", 0x29, "B"},
    {"FONTNAME", 0x2A, "S"},
    {"SETFONTNAME", 0x2A, "S"},
    {"FONTSTYLE", 0x2B, "B"},
    {"SETFONTSTYLE", 0x2B, "B"},
    {"LINE", 0x31, "IIII"},
    {"CIRCLE", 0x32, "IIIIII"},
    {"DRAWBITMAP", 0x34, "IIIS"},
    {"PUTBITMAP", 0x34, "IIIS"},
    {"STRETCHBITMAP", 0x35, "IIIIS"},
    {"PUTSTRETCHBITMAP", 0x35, "IIIIS"},
    {"LINESTYLE", 0x38, "B"},
    {"SETLINESTYLE", 0x38, "B"},
    {"DRAWSTYLE", 0x39, "B"},
    {"SETDRAWSTYLE", 0x39, "B"},
    {"DRAWWIDTH", 0x3A, "B"},
    {"SETDRAWWIDTH", 0x3A, "B"},
    {"FILLSTYLE", 0x3B, "B"},
    {"SETFILLSTYLE", 0x3B, "B"},
    {"VIRTIALDPI", 0x61, "B"},
    {"SETVIRTIALDPI", 0x61, "B"},
    {"COPYRIGHT", 0x68, "S"},
    {"SETCOPYRIGHT", 0x68, "S"},
    {"SETCOPYRIGHTBMP", 0x68, "S"},
    {"COPYRIGHTBMP", 0x68, "S"},
}};

// A linear search over the 60 entries; the caller upper-cases first, so matching ignores ASCII
// case.
const Keyword* find_keyword(std::string_view upper) {
  for (const Keyword& k : KEYWORDS)
    if (upper == k.name) return &k;
  return nullptr;
}

// A negative int16_t arrives as its two's-complement word, so -1 writes FF FF.
void put_word(std::string& out, uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xFF);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -1 for any other character, which ends the digits of a &H or &O number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One message for every failure of the conversion; it does not say which step failed.
void fail_box() {
  plat::msgbox(text::ESC_READ_FAILED(), plat::Buttons::Ok, plat::Icon::Stop, text::VMRPR);
}

// The command of one line: false when an operand does not fit its kind.
bool build_command(const Keyword& k, const std::vector<std::string>& fields, std::string& out) {
  // On false the caller discards out unwritten, so the opcode already added here never reaches the
  // file.
  put_word(out, k.opcode);
  size_t field = 1;
  for (const char* kind = k.operands; *kind != '\0'; ++kind, ++field) {
    // A missing operand reads as an empty field, 0 for a number and an empty string for S; extra
    // fields are ignored.
    std::string_view f = field < fields.size() ? std::string_view(fields[field]) : "";
    if (*kind == 'S') {
      std::optional<std::string> s = BINPRINT(f);
      if (!s) return false;
      out += *s;
      continue;
    }
    // 2.5 writes 3 and -0.5 writes -1; an infinite value from an overflowing number fails the
    // range tests below.
    double v = std::round(command_number(f));  // half away from zero
    if (*kind == 'I') {
      // Unlike QPRMKI, negatives are kept: -1 becomes FF FF.
      if (!(v >= -32768.0 && v <= 32767.0)) return false;
      put_word(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    } else {
      // 256 or -1 fails the whole conversion.
      if (!(v >= 0.0 && v <= 255.0)) return false;
      out += static_cast<char>(static_cast<uint8_t>(v));
    }
  }
  return true;
}

}  // namespace

// The layout of QPRBINPRINT, but an overlong string gives nullopt instead of a run-time error.
std::optional<std::string> BINPRINT(std::string_view text) {
  if (text.size() > 32767) return std::nullopt;
  std::string out;
  put_word(out, static_cast<uint16_t>(text.size()));
  out.append(text);
  return out;
}

// fields[0] always exists, so an empty line yields one empty keyword field.
bool split_command_line(std::string_view line, std::vector<std::string>& fields, bool& unclosed) {
  fields.assign(1, std::string());
  bool separator = false;
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    // A lead byte takes the next byte along as one character, so the pair is copied whole and
    // never tested as a quote or separator; a lead byte that ends the line stands alone.
    size_t len = (plat::is_lead_byte(static_cast<uint8_t>(line[i])) && i + 1 < line.size()) ? 2 : 1;
    std::string_view ch = line.substr(i, len);
    i += len;
    // Quotes never reach a field, except for a doubled quote inside a stretch.
    if (len == 1 && ch[0] == '"') {
      if (!quoted) {
        quoted = true;
      } else if (i < line.size() && line[i] == '"') {
        // A doubled quote inside a stretch is one literal quote; the stretch goes on.
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    // Any run of blanks and commas is one separator: "a, ,b" gives the fields a and b.
    if (!quoted && len == 1 && (ch[0] == ' ' || ch[0] == ',')) {
      separator = true;
      continue;
    }
    // A field starts only with its first character, so trailing separators and an empty quoted
    // stretch add no field.
    if (separator) {
      separator = false;
      // The 52nd field fails the line rather than being cut off.
      if (fields.size() == MAX_FIELDS) return false;
      fields.emplace_back();
    }
    fields.back() += ch;
  }
  // An unclosed stretch still returns true with what was read; the caller decides what to show.
  unclosed = quoted;
  return true;
}

// Reads the leading number of a field and ignores what follows; a field without one gives 0, and
// only half-width blanks are skipped before it.
double command_number(std::string_view f) {
  size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  f.remove_prefix(i);
  if (f.empty()) return 0;

  // Digits run up to the first that does not fit the base: &H1G gives 1 and &O18 gives 1. A sign
  // before & is not read, so -&H10 gives 0.
  if (f[0] == '&') {
    if (f.size() < 2) return 0;
    int base = (f[1] == 'H' || f[1] == 'h') ? 16 : (f[1] == 'O' || f[1] == 'o') ? 8 : 0;
    if (base == 0) return 0;
    double v = 0;
    for (size_t j = 2; j < f.size(); ++j) {
      int d = hex_value(f[j]);
      if (d < 0 || d >= base) break;
      v = v * base + d;  // past 2^53 the value is far out of every range anyway
    }
    return v;
  }

  size_t p = 0;
  bool negative = false;
  if (f[p] == '+' || f[p] == '-') {
    negative = f[p] == '-';
    ++p;
  }
  // A digit must start the number, or a point followed by a digit: x1 gives 0 and .5 gives 0.5.
  bool starts = p < f.size() &&
                (is_digit(f[p]) || (f[p] == '.' && (p > 0 || (p + 1 < f.size() && is_digit(f[p + 1])))));
  if (!starts) return 0;

  // Rebuilt in the one form from_chars reads, whatever the locale.
  std::string number;
  while (p < f.size() && is_digit(f[p])) number += f[p++];
  if (p < f.size() && f[p] == '.') {
    number += f[p++];
    while (p < f.size() && is_digit(f[p])) number += f[p++];
  }
  // .5 becomes 0.5 and 3. becomes 3.
  if (number == ".") number = "0";
  if (number.front() == '.') number.insert(number.begin(), '0');
  if (number.back() == '.') number.pop_back();
  bool exponent_negative = false;
  // D marks an exponent like E, so 1D2 gives 100; an exponent without digits is dropped, so 2E
  // gives 2.
  if (p < f.size() && (f[p] == 'E' || f[p] == 'e' || f[p] == 'D' || f[p] == 'd')) {
    size_t q = p + 1;
    std::string exponent = "e";
    if (q < f.size() && (f[q] == '+' || f[q] == '-')) {
      exponent_negative = f[q] == '-';
      exponent += f[q++];
    }
    size_t digits = 0;
    while (q < f.size() && is_digit(f[q])) {
      exponent += f[q++];
      ++digits;
    }
    if (digits > 0) number += exponent;
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  (void)ptr;
  // A number too large gives infinity, which fails every range test later; one too small gives 0.
  if (ec == std::errc::result_out_of_range) v = exponent_negative ? 0.0 : HUGE_VAL;
  else if (ec != std::errc()) v = 0;
  // The sign is applied last, so -1E400 gives minus infinity.
  return negative ? -v : v;
}

// Stops at the first failure with one message box and false; an unknown keyword or an unclosed
// quote shows a box of its own and the conversion goes on.
bool CONVERTESCTOQPR(std::string_view source, std::string_view target) {
  // The source is read before the target is touched: an unreadable source leaves an older
  // converted file as it was.
  std::string src;
  if (!plat::read_whole_file(source, src, MAX_SEQUENCE_BYTES)) {
    fail_box();
    return false;
  }
  // A target that cannot be deleted stops the conversion before anything is written.
  if (plat::file_exists(target) && plat::delete_file(target) != 0) {
    fail_box();
    return false;
  }
  int fn = plat::free_file();
  if (fn == 0 || plat::open_binary(fn, target, plat::Share::Shared, true) != 0) {
    fail_box();
    return false;
  }
  // The guard closes the file on every early return below; the last step releases it so the close
  // result can be checked.
  plat::FileGuard guard(fn);
  int64_t end = 0;
  // Each write lands at end, which the lambda advances itself, so commands stand in the file in
  // line order.
  auto write = [&](const std::string& bytes) {
    if (plat::put_bytes(fn, end, bytes) != 0) return false;
    end += static_cast<int64_t>(bytes.size());
    return true;
  };
  // The same 10 bytes QPRCREATEHEADER writes; the truncate empties a file that is there despite
  // the delete.
  if (plat::truncate_file(fn, 0) != 0 || !write(std::string("\x00\x1B" "QPRV10\x01\x01", 10))) {
    fail_box();
    return false;
  }

  TextLines lines = text_lines(src);
  std::string line;
  std::vector<std::string> fields;
  for (;;) {
    LineResult r = next_line(lines, line);
    if (r == LineResult::End) break;
    // A TooLong line fails the conversion and keeps what was written so far.
    if (r == LineResult::TooLong) {
      fail_box();
      return false;
    }
    std::string lead = plat::trim_left(line);
    // The comment test uses the left-trimmed line; the marker test below uses the line as read.
    if (!lead.empty() && lead[0] == '\'') continue;
    if (plat::upper_ascii(line) == MARKER) continue;

    bool unclosed = false;
    if (!split_command_line(plat::trim(line), fields, unclosed)) {
      fail_box();
      return false;
    }
    // An empty line or one of separators only gives an empty keyword and is passed over without a
    // message.
    bool has_keyword = !plat::trim(fields[0]).empty();
    std::string message;
    if (unclosed && has_keyword) {
      message = text::ESC_UNCLOSED_QUOTE() + "\r" + fields[0];
      plat::msgbox(message, plat::Buttons::Ok, plat::Icon::Stop, text::ESC_CAPTION);
    }
    // Upper-cased for the search only; the messages show fields[0] as written.
    const Keyword* k = find_keyword(plat::upper_ascii(fields[0]));
    if (k == nullptr) {
      if (has_keyword) {
        message = text::ESC_UNKNOWN_KEYWORD() + "\r" + fields[0];
        plat::msgbox(message, plat::Buttons::Ok, plat::Icon::Stop, text::ESC_CAPTION);
      }
      continue;
    }
    std::string command;
    // An operand out of range or a failed write ends the conversion; the partly built command is
    // never written.
    if (!build_command(*k, fields, command) || !write(command)) {
      fail_box();
      return false;
    }
  }
  // release hands the number back so the guard does not close it again; a failed close counts as a
  // failed conversion.
  if (plat::close_file(guard.release()) != 0) {
    fail_box();
    return false;
  }
  return true;
}

}  // namespace vmrpr
