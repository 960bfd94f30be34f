// Text read line by line as VMRPR reads command texts: a line ends at CR or CR LF (a lone LF
// stays in the line), NUL bytes are dropped, a 1Ah byte that is the last byte of the text
// marks its end, and a line holds at most 32,767 bytes.
#pragma once

#include <string>
#include <string_view>

namespace vmrpr {

constexpr size_t MAX_LINE_BYTES = 32767;

struct TextLines {
  std::string_view text;  // the whole file; must outlive the reader
  size_t pos = 0;
};

enum class LineResult { Line, End, TooLong };

// Starts reading the whole text of a file.
TextLines text_lines(std::string_view whole_file);
// The next line into `line`; End after the last line; TooLong for a line past the limit.
LineResult next_line(TextLines& in, std::string& line);

}  // namespace vmrpr
