// The extended-sequence-command converter: a typed text of command lines (first line
// "QPR EXTENDSEQUENCECOMMAND") becomes a binary print sequence that the reader then loads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmrpr {

// Converts the command text at `source` into a sequence at `target` (replaced). Unclosed
// quotes and unknown keywords are reported and passed; any other problem is reported with
// the read-failure message and gives false, leaving what was written before it.
bool CONVERTESCTOQPR(std::string_view source, std::string_view target);

// The string operand: 16-bit big-endian byte count, then the bytes; nothing past 32,767 bytes.
std::optional<std::string> BINPRINT(std::string_view text);

// One command line split into fields (keyword first); false when it needs more than 51.
// `unclosed` tells that the line ended inside a quoted stretch.
bool split_command_line(std::string_view line, std::vector<std::string>& fields, bool& unclosed);

// A field read as a number (decimal with fraction and exponent, &H hex, &O octal), not yet
// rounded; a field that does not begin like a number reads as 0.
double command_number(std::string_view field);

}  // namespace vmrpr
