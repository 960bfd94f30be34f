// Files as the system uses them: a table of file numbers 1 to 255, random-access record files
// opened shared or not shared, binary files, text files with CR LF lines, and whole-file
// helpers. Paths are CP932 text; "\" and "/" both separate folders (stored paths keep their
// "\"), and the conversion to a system path happens only here (os_path).
//
// Share modes are open-file-description locks on one byte far past any data (SHARE_LOCK_OFFSET),
// so two opens conflict whether they are in two processes or in one; a conflict is error 75.
// Other byte ranges stay free for short locks of the callers (lock_range).
//
// Results are error numbers: 0 for success, else one of the ERR_ codes below (file_ok tells
// which); every result that tells success or failure must be looked at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr int ERR_BAD_FILE_NUMBER = 52;
constexpr int ERR_FILE_NOT_FOUND = 53;
constexpr int ERR_BAD_FILE_MODE = 54;
constexpr int ERR_FILE_ALREADY_OPEN = 55;
constexpr int ERR_DEVICE_IO = 57;
constexpr int ERR_BAD_RECORD_LENGTH = 59;
constexpr int ERR_DISK_FULL = 61;
constexpr int ERR_INPUT_PAST_END = 62;
constexpr int ERR_BAD_RECORD_NUMBER = 63;
constexpr int ERR_TOO_MANY_FILES = 67;
constexpr int ERR_FILE_ACCESS = 75;  // access denied, sharing or lock violation
constexpr int ERR_PATH_NOT_FOUND = 76;

constexpr int MAX_FILE_NUMBER = 255;
constexpr int64_t SHARE_LOCK_OFFSET = INT64_C(0x7FFFFFFF00000000);

// The test of a result of this family: 0 is success, anything else an error number.
constexpr bool file_ok(int result) { return result == 0; }

enum class Share { Shared, Exclusive };

// The lowest free file number, 0 when all 255 are taken.
[[nodiscard]] int free_file();

// Opens path as a random-access file of fixed-length records (1 to 2048 bytes), creating it
// when missing. Record n lies at (n - 1) x reclen.
[[nodiscard]] int open_random(int fn, std::string_view path, int reclen, Share share = Share::Shared);
// Opens path for raw byte access; create=false gives ERR_FILE_NOT_FOUND for a missing file.
[[nodiscard]] int open_binary(int fn, std::string_view path, Share share = Share::Shared, bool create = true);
// Text files: input (must exist), output (created or emptied), append (created when missing).
[[nodiscard]] int open_input(int fn, std::string_view path);
[[nodiscard]] int open_output(int fn, std::string_view path);
[[nodiscard]] int open_append(int fn, std::string_view path);

// Closes one file number (a free number is no error) / every open file number.
[[nodiscard]] int close_file(int fn);
void close_all_files();
bool is_open(int fn);

// Record access. get_record fills `out` with reclen bytes; past the end of the file the
// missing bytes are zero. put_record writes rec padded with zero bytes or cut to reclen.
[[nodiscard]] int get_record(int fn, int64_t recno, std::string& out);
[[nodiscard]] int put_record(int fn, int64_t recno, std::string_view rec);
// Record count: file length / reclen rounded up. -1 for a number not open as random.
[[nodiscard]] int64_t record_count(int fn);
int record_length(int fn);
int64_t file_length(int fn);

// Raw bytes at an offset (binary and random files). get_bytes returns fewer bytes at the end.
[[nodiscard]] int get_bytes(int fn, int64_t offset, size_t n, std::string& out);
[[nodiscard]] int put_bytes(int fn, int64_t offset, std::string_view bytes);
[[nodiscard]] int truncate_file(int fn, int64_t length);
// Pushes buffered writes to the system (and, with durable, to the disk).
[[nodiscard]] int flush_file(int fn, bool durable = false);

// Text lines: a line ends at CR or CR LF (a lone LF stays in the line); a 1Ah byte that is the
// last byte of the file counts as its end. ERR_INPUT_PAST_END after the last line.
[[nodiscard]] int line_input(int fn, std::string& line);
bool at_eof(int fn);
// Writes text followed by CR LF / text alone.
[[nodiscard]] int print_line(int fn, std::string_view text);
[[nodiscard]] int print_text(int fn, std::string_view text);

// Short locks of callers on a byte range (never at SHARE_LOCK_OFFSET). wait=false gives
// ERR_FILE_ACCESS at once when another open holds the range.
[[nodiscard]] int lock_range(int fn, int64_t offset, int64_t length, bool wait);
[[nodiscard]] int unlock_range(int fn, int64_t offset, int64_t length);

// Closes its file number when it goes out of scope.
class FileGuard {
 public:
  explicit FileGuard(int fn = 0) : fn_(fn) {}
  // A failed close has no one left to tell: the callers that care close with close_file.
  ~FileGuard() { if (fn_ > 0) static_cast<void>(close_file(fn_)); }
  FileGuard(const FileGuard&) = delete;
  FileGuard& operator=(const FileGuard&) = delete;
  int get() const { return fn_; }
  int release() { int f = fn_; fn_ = 0; return f; }
 private:
  int fn_;
};

// Whole-file helpers.
std::string os_path(std::string_view path);  // CP932 + "\" -> UTF-8 + "/"
bool file_exists(std::string_view path);     // a regular file (links followed)
bool dir_exists(std::string_view path);
[[nodiscard]] int delete_file(std::string_view path);      // ERR_FILE_NOT_FOUND when missing
[[nodiscard]] int copy_file(std::string_view from, std::string_view to);
[[nodiscard]] int make_dir(std::string_view path);         // an existing folder is ERR_FILE_ACCESS
// Reads a whole regular file up to max_bytes; false when missing, not regular or larger.
[[nodiscard]] bool read_whole_file(std::string_view path, std::string& out, int64_t max_bytes = INT64_C(1) << 30);
// Writes a whole file (created or replaced).
[[nodiscard]] int write_whole_file(std::string_view path, std::string_view bytes);
// The names (CP932) of the regular files in a folder (links followed, as file_exists does), in
// no particular order; empty when the folder cannot be read. A name that CP932 cannot hold is left out: no
// file of this system has one, and converted back it would name another file.
std::vector<std::string> list_files(std::string_view folder);

}  // namespace plat
