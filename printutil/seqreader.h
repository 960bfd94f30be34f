// The sequence reader: loads a print-sequence file (binary or hexadecimal text, or a command
// text converted first) into the page record file "QPRSTBUF.TMP", the page index and the
// document settings of the shared state, and writes the trace "QPRTRCBUF.TXT" when the
// preview window's TraceSeq is checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vmrpr {

// Loads the document at file_name (for a command text, file_name becomes the converted
// file's path). -1 when it was read (also when reading stopped at an unknown command),
// 0 when it failed after the user was told why.
int16_t QPRGETOPENPRINTER(std::string& file_name);

// The sequence being read, whole, and the reading position.
struct SeqInput {
  std::string_view data;
  size_t pos = 0;
  bool hex = false;  // hexadecimal-text layout
};

// Operand readers; a value past the end of the data fails the load (LoadFailure).
struct LoadFailure {};
int32_t QPRINPUTBYTE(SeqInput& in);    // binary 0-255; hex text two digits
int32_t QPRINPUTINT(SeqInput& in);     // binary signed 16-bit; hex text four digits, 0-65535
std::string QPRBININPUT(SeqInput& in); // length (an integer operand), then that many raw bytes

// What one load may hold: a file of at most MAX_SEQUENCE_BYTES (a command text, and the
// sequence converted from it, each likewise) and at most MAX_PAGE_RECORDS page records (some
// 88 MiB of them). A larger document is refused with the load-failure message, so a load takes
// bounded memory and temporary space whatever the file.
inline constexpr int64_t MAX_SEQUENCE_BYTES = INT64_C(64) << 20;
inline constexpr int32_t MAX_PAGE_RECORDS = INT32_C(1) << 18;

// The file names in TEMP_FOLDER.
inline constexpr const char* PAGE_RECORD_FILE = "QPRSTBUF.TMP";
inline constexpr const char* TRACE_FILE = "QPRTRCBUF.TXT";
inline constexpr const char* CONVERTED_FILE = "ESCTOQPR.QPR";

}  // namespace vmrpr
