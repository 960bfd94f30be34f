/*
 * Splits a file's text into lines: text_lines trims one trailing 1Ah byte, then each next_line
 * call resumes from pos.
 */
#include "printutil/textlines.h"

namespace vmrpr {

TextLines text_lines(std::string_view whole_file) {
  TextLines in;
  in.text = whole_file;
  if (!in.text.empty() && in.text.back() == '\x1A') in.text.remove_suffix(1);
  return in;
}

LineResult next_line(TextLines& in, std::string& line) {
  line.clear();
  if (in.pos >= in.text.size()) return LineResult::End;
  while (in.pos < in.text.size()) {
    char c = in.text[in.pos++];
    if (c == '\r') {
      if (in.pos < in.text.size() && in.text[in.pos] == '\n') ++in.pos;
      break;
    }
    if (c == '\0') continue;
    // Checked before appending, so a line of exactly 32,767 bytes is accepted and its 32,768th
    // byte gives TooLong.
    if (line.size() == MAX_LINE_BYTES) return LineResult::TooLong;
    line += c;
  }
  return LineResult::Line;
}

}  // namespace vmrpr
