// Files as the system uses them: a table of file numbers 1 to 255, random-access record files
// opened shared or not shared, binary files, text files with CR LF lines, and whole-file
// helpers. Paths are CP932 text; "\" and "/" both separate folders (stored paths keep their
// "\"), and the conversion to a system path happens only here (os_path).
//
// Share modes are open-file-description locks on one byte far past any data (SHARE_LOCK_OFFSET),
// so two opens conflict whether they are in two processes or in one; a conflict is error 75.
// Other byte ranges stay free for short locks of the callers (lock_range).
//
// A path the user chose in the system's file dialog is another kind (PathKind::Chosen): the
// system's own name, in which only "/" separates folders and "\" is a character of a name.
//
// Results are error numbers: 0 for success, else one of the ERR_ codes below (file_ok tells
// which); every result that tells success or failure must be looked at.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr int ERR_BAD_FILE_NUMBER = 52;
constexpr int ERR_FILE_NOT_FOUND = 53;
constexpr int ERR_BAD_FILE_MODE = 54;
constexpr int ERR_FILE_ALREADY_OPEN = 55;
constexpr int ERR_DEVICE_IO = 57;
constexpr int ERR_FILE_EXISTS = 58;
constexpr int ERR_BAD_RECORD_LENGTH = 59;
constexpr int ERR_DISK_FULL = 61;
constexpr int ERR_INPUT_PAST_END = 62;
constexpr int ERR_BAD_RECORD_NUMBER = 63;
constexpr int ERR_TOO_MANY_FILES = 67;
constexpr int ERR_DEVICE_UNAVAILABLE = 68;  // the file server of the folder cannot be reached
constexpr int ERR_FILE_ACCESS = 75;  // access denied, sharing or lock violation
constexpr int ERR_PATH_NOT_FOUND = 76;
// The platform's own number: an open that takes only regular files (Links::Refuse) met a
// symbolic link, a folder, a device or a pipe.
constexpr int ERR_NOT_REGULAR_FILE = 1100;
// The platform's own number: at an open (the open itself, its look at what it opened, or its
// share lock) or a lock of a range, the file server no longer knows the file this machine's
// client gave for the name (ESTALE). The client kept the name from before another desktop
// replaced or removed the file; a look at the name as the server has it (look_at_name) puts the
// server's answer in its place, for the open after it. A stale name, never a sharing conflict.
constexpr int ERR_STALE_NAME = 1101;

constexpr int MAX_FILE_NUMBER = 255;
constexpr int64_t SHARE_LOCK_OFFSET = INT64_C(0x7FFFFFFF00000000);

// The test of a result of this family: 0 is success, anything else an error number.
constexpr bool file_ok(int result) { return result == 0; }

enum class Share { Shared, Exclusive };

// Where a path comes from decides how it reaches the system (os_path). Program: the programs'
// own paths (their folders, the database, the settings, the temporary folder), in which "\"
// and "/" both separate folders. Chosen: a path the user chose in the system's file dialog
// (chosen_path), the system's own name in CP932, in which only "/" separates folders and "\"
// is a character of a name, as Linux has it.
enum class PathKind { Program, Chosen };

// How an open takes the last component of its path: Follow as the system gives it; Refuse
// only as a regular file of its own, never through a symbolic link (ERR_NOT_REGULAR_FILE).
enum class Links { Follow, Refuse };

// The lowest free file number, 0 when all 255 are taken.
[[nodiscard]] int free_file();

// Opens path as a random-access file of fixed-length records (1 to 2048 bytes), creating it
// when missing (create=false gives ERR_FILE_NOT_FOUND instead). Record n lies at
// (n - 1) x reclen.
[[nodiscard]] int open_random(int fn, std::string_view path, int reclen, Share share = Share::Shared, bool create = true,
                              Links links = Links::Follow);
// Opens path for raw byte access; create=false gives ERR_FILE_NOT_FOUND for a missing file.
[[nodiscard]] int open_binary(int fn, std::string_view path, Share share = Share::Shared, bool create = true,
                              Links links = Links::Follow);
// How long a name of a file server is looked up again, 10 ms apart, while this machine's client
// gives a file the server no longer has under it (a file another desktop replaced, or removed
// and made anew): three seconds at most, in ticks of the platform's clock. Measured by the
// clock, not by the looks: on a busy machine each look takes longer than its 10 ms.
constexpr int64_t STALE_NAME_TICKS = 300;
// Runs `open` (an open of the file `path` by one of the calls above) and, while it answers
// ERR_STALE_NAME, looks the name up as the file server has it (look_at_name) and runs it again:
// at once after the first look, then every 10 ms until STALE_NAME_TICKS have passed since the
// first stale answer. The last answer of the open, or the error of a look that failed.
[[nodiscard]] int open_past_stale_name(std::string_view path, const std::function<int()>& open);
// Creates a regular file at path that must not exist yet (ERR_FILE_EXISTS when any name is
// there, a link included) and opens it for raw byte access, not shared. With `like`, the new
// file takes that file's permissions (and its group, where the system allows), so that a file
// put in its place serves the same users; a file server that cannot be reached meanwhile fails
// it (ERR_DEVICE_UNAVAILABLE, the number closed, the file made left where it is).
[[nodiscard]] int create_new_file(int fn, std::string_view path, std::string_view like = {});
// Creates a regular file at path that must not exist yet and opens it as open_random does:
// ERR_FILE_EXISTS when any name is there, a link included. The name is made by the disk or file
// server only where it holds none, whatever this machine's client of it kept of an earlier look
// (an exclusive creation is the server's to refuse): a file made so is never another's.
[[nodiscard]] int open_random_new(int fn, std::string_view path, int reclen, Share share = Share::Shared);
// Text files: input (must exist), output (created or emptied), append (created when missing).
[[nodiscard]] int open_input(int fn, std::string_view path);
[[nodiscard]] int open_output(int fn, std::string_view path);
[[nodiscard]] int open_append(int fn, std::string_view path);

// Closes one file number (a free number is no error) / every open file number. Not
// [[nodiscard]]: a close is clean-up, and a failed one leaves the caller nothing to do (writes
// that must reach the disk are checked by flush_file before it).
int close_file(int fn);
void close_all_files();
bool is_open(int fn);

// Record access. get_record fills `out` with reclen bytes; past the end of the file the
// missing bytes are zero. put_record writes rec padded with zero bytes or cut to reclen.
[[nodiscard]] int get_record(int fn, int64_t recno, std::string& out);
[[nodiscard]] int put_record(int fn, int64_t recno, std::string_view rec);
// The record count (file length / reclen rounded up) and the file's length, as a look at the
// file tells them now (gathered writes made first). A look that fails is its error, never a
// length: a file that cannot be looked at may hold anything, and read as empty or short it
// would be taken for a table or a batch that holds nothing. record_count of a number not open
// as random is ERR_BAD_FILE_MODE.
[[nodiscard]] int record_count(int fn, int64_t& count);
[[nodiscard]] int file_length(int fn, int64_t& length);
int record_length(int fn);

// Raw bytes at an offset (binary and random files). get_bytes returns fewer bytes at the end.
[[nodiscard]] int get_bytes(int fn, int64_t offset, size_t n, std::string& out);
[[nodiscard]] int put_bytes(int fn, int64_t offset, std::string_view bytes);

// Lets the reads and writes of the random or binary file fn go through buffers of its own, for
// a file that no other open changes meanwhile (a private transaction file): reads are served
// from blocks read ahead, writes are gathered and reach the file at the latest with the next
// operation of fn that needs them (a read, a length, a truncation, a flush, the close).
[[nodiscard]] int buffer_file(int fn);

// The bytes of the file open as fn, read in place: a shared mapping of the file, which is the
// operating system's cache of it, so that every write to the file (through any file number or
// process) shows in it at once. The mapping stays with the file after fn closes, for the next
// view, and is made anew only when the file has outgrown it; a view stays readable until
// views of eight other files have been taken. `length` gets the file's length now: bytes past
// it must not be read, and a view taken again shows the file as it has grown since. nullptr
// with `error` 0 (length 0) for an empty file; nullptr with the error for one that cannot be
// looked at or mapped, which is never an empty one. Only for files that never shrink while
// mapped. `stamp`, when given, gets the file's stamp (file_stamp) from the same look.
const char* file_view(int fn, int64_t& length, int& error, struct FileStamp* stamp = nullptr);
// As file_view, with `length` the file's length when it was opened, not asked again: for a look
// at bytes the file held then (a file that never shrinks holds them still).
const char* file_view_as_opened(int fn, int64_t& length, int& error);
// Gives up every mapping file_view keeps, as a program starting afresh has none (tests and
// benchmarks between runs); views taken before must not be read any more.
void drop_file_views();

// Whose copy of a folder's files the system reads, decided by the folder's file system type
// (the table in files.cpp): Machine, one copy for every program of the machine, which is the
// only one that writes the disk (local disks: a file read in place shows every write at once);
// Client, a copy of each client of a file server (NFS, SMB, FUSE such as GlusterFS, 9p...),
// which other clients' writes do not reach: bytes and lengths read before a lock was taken may
// be stale after it, and a file another client cuts can vanish under a mapping.
enum class FolderCache { Machine, Client };
// The kind of the folder at `path`, or of the folder that holds the file at `path` (the folder
// above it where that is not there either), into `out`: 0, or the error of a look at its file
// system that failed (ERR_DEVICE_IO, ERR_DEVICE_UNAVAILABLE...), which is neither answer.
[[nodiscard]] int folder_cache(std::string_view path, FolderCache& out);
// Makes this client's copy of the file open as fn current: its length asked of the file
// server again, and the cached bytes from `offset` (`length` bytes, 0: to the end) dropped,
// so that the reads that follow come from the file as it is now. For a file of a Client
// folder, once a lock keeps the other writers out; elsewhere it only costs reads.
[[nodiscard]] int refresh_file(int fn, int64_t offset = 0, int64_t length = 0);
[[nodiscard]] int truncate_file(int fn, int64_t length);
// Pushes buffered writes to the system (and, with durable, to the disk).
[[nodiscard]] int flush_file(int fn, bool durable = false);
// Seam of the durable flush, for tests and benchmarks only: while set, flush_file(fn, true)
// calls it with the file number (a flush of a folder, as flush_folder_of, replace_file and
// place_file make, with 0) and flushes to the disk only when it returns true.
void set_durable_flush_seam(std::function<bool(int fn)> seam);

// Fault injection, for tests only: while set, every write (put_bytes, put_record, the lines of
// a text output file as they reach it), truncation, flush and close of an open file asks the
// seam first with its file number and the write's offset (FAULT_AT_FLUSH for a truncation or a
// flush, FAULT_AT_CLOSE for a close; replace_file, place_file and the rename of
// commit_replacement ask with file number 0). A buffered file (buffer_file) is asked again when its gathered
// writes reach the file, with their offset: that is where a full disk meets them. A fault with
// an error makes the operation fail with that error, a write after writing only its first
// `written` bytes (a disk that fills up half-way through a write), a close after closing.
struct FileFault {
  int error = 0;
  size_t written = 0;
};
constexpr int64_t FAULT_AT_FLUSH = -1;
constexpr int64_t FAULT_AT_CLOSE = -2;
void set_fault_seam(std::function<FileFault(int fn, int64_t offset)> seam);
// The same for opens, for tests only: while set, every open of a random or binary file asks it
// first with the path in the system's form; an error number other than 0 makes the open fail
// with it, as a file server that cannot be reached fails every open of its files.
void set_open_fault_seam(std::function<int(std::string_view path)> seam);

// Failing system calls, for tests only: while set, every call the layer makes to the operating
// system about a file or folder (folders.h's and the settings file's as well) asks the seam
// first with the call's kind and the path in the system's form. An answer with an error
// (an errno value, not one of the layer's error numbers) makes the call fail with that errno:
// after the call was made when `carried_out` (a call in flight when a file server's client died,
// which the server carried out), before it otherwise. The errno then goes through errno_to_error
// like any real failure, so a test sees the error number the program would. What the kinds cover:
//   Open      an open or creation of a file (the folder's open of a folder flush too)
//   Read      a read of a file's bytes
//   Write     a write of bytes
//   Flush     a flush to the disk (of a file or of a folder)
//   Truncate  a file cut or lengthened
//   Lock      a lock taken or given back
//   Close     the close of an open file
//   Look      a look at a file's or folder's state, its names or its file system
//   Name      a name made, removed or changed (a folder made, a file removed or renamed)
//   Permissions  a file's or folder's group or permissions set
// `creates`: the call makes the name where it is not there (an open that may make the file, a
// folder made), which a full disk refuses as it refuses a write: a new file or folder takes room.
// Not asked: the calls Qt makes itself (the single-instance lock's file, env.cpp, which lies in
// the private temporary folder; the file dialog's look at folders); the process's own places (its
// working folder, asked and changed, and its program's file); and calls on a descriptor that ask
// nothing of its file: its flags, a seek, the name /proc gives it, dropping the pages this
// machine keeps of it, a mapping of a file open already (which fails only for want of memory and
// is told as ERR_DEVICE_IO).
struct SystemCall {
  enum class Kind { Open, Read, Write, Flush, Truncate, Lock, Close, Look, Name, Permissions };
  Kind kind = Kind::Open;
  std::string_view path;
  bool creates = false;
};
struct SystemFault {
  int error = 0;  // errno; 0: the call is made as usual
  bool carried_out = false;
};
void set_system_fault_seam(std::function<SystemFault(const SystemCall& call)> seam);

// What reaches the system of a file, for tests that rebuild the disk a power cut could leave:
// while set, the seam sees every write as it is made (path in the system's form, offset,
// bytes; a buffered file's gathered writes when they reach the file), every truncation, every
// durable flush (asked for, whether or not the durable-flush seam lets it reach the disk), the
// creation of a file by create_new_file or open_replacement, every removal and rename, and
// every flush of a folder. (The lines of text files are not seen.)
struct FileEvent {
  enum class Kind { Write, Truncate, Flush, Create, Remove, Rename, FolderFlush };
  Kind kind = Kind::Write;
  std::string path;   // the file (the folder of FolderFlush; the old name of Rename)
  int64_t offset = 0;  // Write: where; Truncate: the new length
  std::string bytes;  // Write
  std::string to;     // Rename: the new name
};
void set_trace_seam(std::function<void(const FileEvent&)> seam);

// What tells a file apart from itself at another time: its identity, length and the times of
// its last change of content and of state (the system sets them at every write; nobody sets
// the second back). Equal stamps: nothing has written the file in between.
struct FileStamp {
  uint64_t dev = 0, ino = 0;
  int64_t size = -1, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file open as fn (its gathered writes made first).
[[nodiscard]] int file_stamp(int fn, FileStamp& out);

// Text lines: a line ends at CR or CR LF (a lone LF stays in the line); a 1Ah byte that is the
// last byte of the file counts as its end. ERR_INPUT_PAST_END after the last line.
[[nodiscard]] int line_input(int fn, std::string& line);
bool at_eof(int fn);
// Writes text followed by CR LF / text alone.
[[nodiscard]] int print_line(int fn, std::string_view text);
[[nodiscard]] int print_text(int fn, std::string_view text);

// Short locks of callers on a byte range (never at SHARE_LOCK_OFFSET). wait=false gives
// ERR_FILE_ACCESS at once when another open holds the range; a lock that fails otherwise gives
// its own error (ERR_DEVICE_UNAVAILABLE where the file server cannot be reached).
[[nodiscard]] int lock_range(int fn, int64_t offset, int64_t length, bool wait);
int unlock_range(int fn, int64_t offset, int64_t length);  // clean-up, like close_file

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
// The system's form of a path: UTF-8, with "/" for every "\" of a program path.
std::string os_path(std::string_view path, PathKind kind = PathKind::Program);
// The CP932 form (PathKind::Chosen) of a path the system's file dialog gave; nothing when
// CP932 cannot hold it so that it names the same file again: a character CP932 lacks, or one
// that it holds only as another (U+00A5 as "\", U+301C as U+FF5E).
std::optional<std::string> chosen_path(std::string_view system_path);
// Does path (its last component not followed) name the very file open as fn? False when fn is
// not open or the name is missing or names another file (one put in its place since the open,
// by this client or another: the name is looked up anew), and when the look fails.
bool same_file(int fn, std::string_view path);
// What `path` (its last component not followed, as same_file looks) names beside the file open
// as fn, in one look, into `out`: no regular file (Missing, as file_exists tells it: a link is
// followed there), the very file open as fn, or another one. 0, or the error of a look that
// failed otherwise than on a name that is not there (then nothing is known of the name).
enum class NameOf { Missing, ThisFile, Another };
[[nodiscard]] int name_of(int fn, std::string_view path, NameOf& out);
// Has the file open as fn lost its name (removed, or another file put in its place), as the
// file server tells it now? A client may still show the old file under the name for a moment
// after another client replaced it, and so does same_file then. 0 with the answer in
// `removed` (a server that no longer knows the file at all says so too), or the error of the
// look.
[[nodiscard]] int file_removed(int fn, bool& removed);
// Renames `from` over `to`, in one folder, and flushes that folder to the disk: after a power
// cut the name `to` names one of the two files whole.
[[nodiscard]] int replace_file(std::string_view from, std::string_view to);
// Gives the file `from` the name `to`, in one folder, only where no name `to` is there
// (ERR_FILE_EXISTS otherwise, `from` left as it was), as the disk or file server answers it,
// whatever this machine's client kept of an earlier look; `from` loses its name, and the folder
// is flushed to the disk. Made as one rename that refuses to replace, or where the file system
// has none (NFS, most FUSE file systems), as a hard link made under `to` and `from` removed
// after it: a power cut between the two leaves the file under both names, whole under `to`. A
// file system that has neither refuses it (ERR_FILE_ACCESS). The trace seam sees a Rename.
[[nodiscard]] int place_file(std::string_view from, std::string_view to);
// Flushes the folder that holds path to the disk (the names made, renamed or removed in it).
[[nodiscard]] int flush_folder_of(std::string_view path);
// Is the file server of `path` beyond reach: does a look at it, asked of the server, fail as
// every call does on a mount whose client has died (error 68, above errno_to_error in files.cpp)?
// False for a path that is reached, whether anything is there or not.
bool server_unreachable(std::string_view path);
// What a name of a folder holds, as look_at_name found it on the disk or file server.
struct NameLook {
  enum class Kind { Missing, File, Folder, Other };
  Kind kind = Kind::Missing;  // Other: a device, pipe (or, with Links::Refuse, a link)
  int64_t length = 0;         // File: its length
};
// Looks at the name `path` as the disk or file server holds it now, past what this machine's
// client of a file server kept of earlier looks as far as the client lets it (files.cpp, above
// look_at_name): a client answers "not there" for a while from what it kept of an earlier look
// (a negative-lookup timeout), and a file's length likewise (an attribute timeout), while
// another desktop may have made the file or written to it since. The length is the server's
// always, and so is the name on a local disk and a FUSE client (GlusterFS), and by its source on
// the kernel's SMB client; an NFS client may still answer "not there" from what it kept. So a
// caller that makes a name this look found missing makes it only where no name is there
// (open_random_new, create_new_file, place_file), and takes "already there" for a look to make
// again; and one that would tell a name this look found missing as a file lost asks the
// folder's listing first (listed_files) and looks again where it lists the name. Afterwards the
// client answers for the name as the look found it, so an open that follows finds the file the
// look found. `links`: Follow looks at what a link names (a link that names nothing is Missing),
// Refuse takes a link itself as Other. 0, or the error of a look that failed
// (ERR_DEVICE_UNAVAILABLE for a file server that cannot be reached, ERR_DEVICE_IO...): a failed
// look is never taken for a missing name.
[[nodiscard]] int look_at_name(std::string_view path, Links links, NameLook& out);
bool file_exists(std::string_view path, PathKind kind = PathKind::Program);  // a regular file (links followed)
bool name_taken(std::string_view path);      // anything at all under the name (not followed)
bool dir_exists(std::string_view path);
[[nodiscard]] int delete_file(std::string_view path);      // ERR_FILE_NOT_FOUND when missing
[[nodiscard]] int copy_file(std::string_view from, std::string_view to);
// Makes a folder: 0, ERR_FILE_ACCESS where any name is there already (an existing folder too)
// or the system refuses it, ERR_PATH_NOT_FOUND where the folder to hold it is missing, else
// the error of the making (ERR_DEVICE_IO, ERR_DISK_FULL, ERR_DEVICE_UNAVAILABLE...).
[[nodiscard]] int make_dir(std::string_view path);
// Reads a whole regular file up to max_bytes; false when missing, not regular or larger, or
// when it cannot be read.
[[nodiscard]] bool read_whole_file(std::string_view path, std::string& out, int64_t max_bytes = INT64_C(1) << 30);
// Writes a whole file (created or replaced); its close checked as close_file checks it.
[[nodiscard]] int write_whole_file(std::string_view path, std::string_view bytes);

// A file written anew in place of one the user keeps (an export over the last one): until
// commit_replacement puts it in place, whole and on the disk, the file at `path` stays as it
// was. open_replacement opens a text output file (print_line, print_text) beside it, in the
// same folder under a hidden name of its own; a link at `path` is followed, and the file it
// names is the one replaced. A file already there must be a regular file this user may write
// (ERR_FILE_ACCESS otherwise); the new one takes its permissions and, where the system allows,
// its group. Closed without a commit (close_file, FileGuard), the new file is removed.
[[nodiscard]] int open_replacement(int fn, std::string_view path, PathKind kind = PathKind::Program);
// Writes the rest of the lines of the file open as fn (open_replacement), flushes it to the
// disk, closes it and renames it over the file it replaces. Any failure removes the new file
// and leaves the old one untouched; the file number is free afterwards either way.
[[nodiscard]] int commit_replacement(int fn);
// The names (CP932) of the regular files in a folder (links followed, as file_exists does), in
// no particular order; empty when the folder cannot be read, part-way too. A name that CP932
// cannot hold is left out: no file of this system has one, and converted back it would name
// another file.
std::vector<std::string> list_files(std::string_view folder);
// The names (CP932) a folder's listing gives as regular files, or without saying what they are
// (as some file systems list), into `out`, in no particular order: the folder's names as its
// disk or file server lists them now, none looked at one by one (a look at a name may be
// answered from what this machine's client of a file server kept: files.cpp, above
// look_at_name). A link the listing says is one is left out: a link is a file of its own only to
// a look that does not follow it. A listing that does not say what its entries are (NFS's plain
// listing, XFS made without file types) gives every entry as of unknown type, and those are all
// kept: links, folders and devices among them, since telling them apart would take a look at
// each name, which is what this listing is to do without. 0, or the error of the folder's open
// or of a read of its names (part-way too: then nothing is listed).
[[nodiscard]] int listed_files(std::string_view folder, std::vector<std::string>& out);

namespace testing {
// Makes folder_cache answer Client for every path (system form) that starts with `prefix`, so
// that tests on a local disk take the way of a file server's folder; refresh_file leaves this
// machine's pages of their files alone there (they are the disk's, always current), and drops
// only the pages keep_client_pages keeps. std::nullopt ends it.
void client_folders(std::optional<std::string> prefix);
// While on, each file open in those folders keeps, per file number, the pages (4,096 bytes) its
// reads found and answers later reads from them, as a client of a file server does for a file it
// holds open: until refresh_file drops the pages of its range, or a write or a cut through that
// number changes them. Writes through another number, like another client's, do not reach them.
void keep_client_pages(bool on);
// Whether a durable flush that goes through (the seams let it) ends in the system's sync of the
// file or folder: on (the default), or off, where the sync of a file on a disk of this machine or
// in its memory is taken as done (a file server's file is synced still: that sync hands the
// writes to the server). Only the sync itself is left out: the flush is traced, asked of the
// durable-flush and system-fault seams, and a folder opened and closed for it, as with the sync.
// For test processes, whose files no test asks to outlive a power cut of this machine (the seams
// stand for one); testsupport decides it.
void syncs_to_disk(bool on);
}  // namespace testing

}  // namespace plat
