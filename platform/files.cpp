// The file-number table and the file operations behind it.
//
// Share modes: every random or binary open takes an open-file-description lock (F_OFD_SETLK)
// on the single byte at SHARE_LOCK_OFFSET: a read lock for Share::Shared, a write lock for
// Share::Exclusive. OFD locks belong to the open, not to the process, so two opens of one file
// in the same process conflict just as two processes do, and closing one descriptor never
// drops the lock of another (classic POSIX record locks would do both wrong).
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "cp932.h"
#include "env.h"
#include "folders.h"
#include "system_calls.h"

namespace plat {

using detail::close_fd;
using detail::close_told;
using detail::system_call;
using Call = SystemCall::Kind;

namespace {

enum class Mode { Random, Binary, Input, Output, Append };

struct OpenFile {
  int fd = -1;
  int number = 0;    // its file number
  std::string path;  // the system's form, for the trace seam
  // The file's identity, taken when it was opened (it stays the file's while it is open).
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t size_at_open = 0;
  Mode mode = Mode::Binary;
  int reclen = 0;
  // Text input: the whole file, read at open, and the read position.
  std::string text;
  size_t pos = 0;
  // Text output: bytes not yet written.
  std::string out;
  // Buffered random and binary files (buffer_file): a block read ahead (at rblock_at, -1 for
  // none) and a run of writes not yet made (at wrun_at).
  bool buffered = false;
  // The block is memory of its own, not a string: a string would be zero-filled before each
  // read of a new file's first block.
  std::unique_ptr<char[]> rblock;
  size_t rblock_size = 0;
  int64_t rblock_at = -1;
  std::string wrun;
  int64_t wrun_at = 0;
  // A replacement (open_replacement): the file it is to stand in for, system form; the file
  // itself (path) is removed when it is closed before its commit.
  std::string replaces;
  // Pages as a client of a file server keeps them (testing::keep_client_pages), by page number.
  std::map<int64_t, std::string> kept_pages;
};

constexpr size_t READ_BLOCK = 64 * 1024;
constexpr size_t WRITE_RUN = 256 * 1024;

std::array<std::unique_ptr<OpenFile>, MAX_FILE_NUMBER + 1> g_files;
// Paths (system form) taken for a file server's folder (testing::client_folders).
std::optional<std::string> g_client_prefix;

// Is the path (system form) one a test takes for a file server's folder? It lies on this
// machine's disk all the same.
bool pretends_client(const std::string& path) {
  return g_client_prefix && path.compare(0, g_client_prefix->size(), *g_client_prefix) == 0;
}

// The folder of a path in the system's form: "." for a bare name, "/" for a file of the root.
std::string folder_of(const std::string& p) {
  const size_t cut = p.find_last_of('/');
  return cut == std::string::npos ? "." : cut == 0 ? "/" : p.substr(0, cut);
}

// A file server that cannot be reached is told apart from a refused access (75, which the
// database waits out as another desktop's hold of a file, and which a user takes for a matter
// of permissions) as the family's "device unavailable", 68. What gives it:
//   - ENOTCONN: the client of a FUSE file system (GlusterFS, sshfs...) has died, or its
//     connection was aborted (/sys/fs/fuse/connections): measured on GlusterFS, every call on
//     the mount gives it from then on (opens, reads of bytes not in the page cache, writes,
//     flushes, locks, looks at a file's state), in both cases.
//   - ECONNABORTED: the same death met by the call in flight, measured on GlusterFS with the
//     client process killed while the server held the call: the server may have carried it
//     out (a write may have reached the file), and every call after it gives ENOTCONN. A
//     caller that takes it for a refused access would wait it out, or tell a write that may
//     have been saved as one that was not.
// Not mapped here: ESTALE, which says that the server no longer knows a file this client has
// open or gave for a name (another desktop removed or replaced it: the database tells a replaced
// index by it, see file_removed), not that the server is gone; an open or a lock tells it as a
// stale name (open_error); and EIO, which a failing disk gives too and
// which stays a device error (57). A file server that only answers slowly makes calls wait
// (the client's own timeout), and gives nothing here until then.
int errno_to_error(int e) {
  switch (e) {
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case ENOSPC: case EDQUOT: return ERR_DISK_FULL;
    case EMFILE: case ENFILE: return ERR_TOO_MANY_FILES;
    case EIO: return ERR_DEVICE_IO;
    case EEXIST: return ERR_FILE_EXISTS;
    case ENOTCONN: case ECONNABORTED: return ERR_DEVICE_UNAVAILABLE;
    default: return ERR_FILE_ACCESS;  // EACCES, EPERM, EISDIR, ELOOP, EAGAIN, EROFS...
  }
}

}  // namespace

bool detail::server_lost(int e) { return errno_to_error(e) == ERR_DEVICE_UNAVAILABLE; }
int detail::error_number(int e) { return errno_to_error(e); }

namespace {

// The error of an open, of its look at what it opened or of a lock: ESTALE there is a name this
// client kept of a file the server no longer knows (ERR_STALE_NAME), which a look at the name
// mends; taken for a refused access, it was waited out as another desktop's hold of the file.
int open_error(int e) { return e == ESTALE ? ERR_STALE_NAME : errno_to_error(e); }

OpenFile* get(int fn) {
  if (fn < 1 || fn > MAX_FILE_NUMBER) return nullptr;
  return g_files[fn].get();
}

// Sets or clears an open-file-description lock on the file `path` (system form) open as fd: 0,
// ERR_FILE_ACCESS when another open holds the range, or the error the lock failed with otherwise.
int set_ofd_lock(const std::string& path, int fd, short type, int64_t offset, int64_t length, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  for (;;) {
    if (system_call(Call::Lock, path, [&] { return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl); }) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? ERR_FILE_ACCESS : open_error(errno);
  }
}

// Opens the system file behind a CP932 path. Files in the private temporary folder are made
// 0600 and never opened through a link; with Links::Refuse no file is, and only a regular file
// is kept (a link, folder, device or pipe is ERR_NOT_REGULAR_FILE).
int open_fd(std::string_view path, int flags, int& fd, Links links = Links::Follow, struct stat* identity = nullptr) {
  if (path.empty()) return ERR_FILE_NOT_FOUND;
  std::string p = os_path(path);
  mode_t perms = 0666;
  const bool regular_only = links == Links::Refuse;
  if (regular_only) flags |= O_NOFOLLOW;
  if (in_temp_folder(p)) {
    flags |= O_NOFOLLOW;
    perms = 0600;
  }
  // Without O_NONBLOCK, opening a named pipe waits for a peer that may never come: the file is
  // opened non-blocking, and only files and devices are kept (devices in blocking mode again;
  // on a regular file the flag changes nothing).
  fd = system_call(Call::Open, p, [&] { return ::open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK, perms); },
                   (flags & O_CREAT) != 0);
  if (fd < 0) {
    // O_NOFOLLOW tells a link at the end of the path by ELOOP; a folder opened for writing
    // says EISDIR.
    if (regular_only && (errno == ELOOP || errno == EISDIR || errno == ENXIO)) return ERR_NOT_REGULAR_FILE;
    return errno == ENXIO ? ERR_FILE_ACCESS : open_error(errno);
  }
  // The look at what was opened asks the file server as the open did: a client that dies
  // meanwhile fails it with the open's own errors (68, not a refused access).
  struct stat st;
  if (system_call(Call::Look, p, [&] { return fstat(fd, &st); }) != 0) {
    const int e = open_error(errno);
    close_fd(p, fd);
    fd = -1;
    return e;
  }
  if (regular_only && !S_ISREG(st.st_mode)) {
    close_fd(p, fd);
    fd = -1;
    return ERR_NOT_REGULAR_FILE;
  }
  if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
      (!S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
    close_fd(p, fd);
    fd = -1;
    return ERR_FILE_ACCESS;
  }
  if (identity) *identity = st;
  return 0;
}

int take_number(int fn) {
  if (fn < 1 || fn > MAX_FILE_NUMBER) return ERR_BAD_FILE_NUMBER;
  if (g_files[fn]) return ERR_FILE_ALREADY_OPEN;
  return 0;
}

std::function<int(std::string_view)> g_open_fault_seam;

int open_locked(int fn, std::string_view path, Mode mode, int reclen, Share share, int flags, Links links) {
  if (int e = take_number(fn)) return e;
  if (g_open_fault_seam)
    if (const int e = g_open_fault_seam(os_path(path))) return e;
  int fd;
  struct stat st;
  if (int e = open_fd(path, O_RDWR | flags, fd, links, &st)) return e;
  const std::string p = os_path(path);
  short type = share == Share::Exclusive ? F_WRLCK : F_RDLCK;
  if (const int e = set_ofd_lock(p, fd, type, SHARE_LOCK_OFFSET, 1, false)) {
    close_fd(p, fd);
    return e;
  }
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->number = fn;
  f->path = p;
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->size_at_open = st.st_size;
  f->mode = mode;
  f->reclen = reclen;
  g_files[fn] = std::move(f);
  return 0;
}

// Writes n bytes to the file `path` (system form) open as fd, at offset (-1: where it stands).
bool write_all(const std::string& path, int fd, const char* data, size_t n, int64_t offset) {
  while (n > 0) {
    const ssize_t w = system_call(Call::Write, path, [&] {
      return offset >= 0 ? ::pwrite(fd, data, n, offset) : ::write(fd, data, n);
    });
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
    if (offset >= 0) offset += w;
  }
  return true;
}

// Reads the rest of the file `path` (system form) open as fd into out: 0, the error of a read
// that failed, or ERR_BAD_FILE_MODE when it grows past max_bytes.
int read_fd(const std::string& path, int fd, std::string& out, int64_t max_bytes) {
  char buf[65536];
  for (;;) {
    const ssize_t r = system_call(Call::Read, path, [&] { return ::read(fd, buf, sizeof buf); });
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno_to_error(errno);
    if (r == 0) return 0;
    out.append(buf, static_cast<size_t>(r));
    if (static_cast<int64_t>(out.size()) > max_bytes) return ERR_BAD_FILE_MODE;
  }
}

std::function<FileFault(int, int64_t)> g_fault_seam;
std::function<SystemFault(const SystemCall&)> g_system_fault_seam;
std::function<void(const FileEvent&)> g_trace_seam;

// The fault the test seam puts on an operation of fn (none without a seam).
FileFault fault_of(int fn, int64_t offset = FAULT_AT_FLUSH) {
  return g_fault_seam ? g_fault_seam(fn, offset) : FileFault{};
}

void trace(FileEvent::Kind kind, const std::string& path, int64_t offset = 0, std::string_view bytes = {},
           const std::string& to = {}) {
  if (g_trace_seam) g_trace_seam(FileEvent{kind, path, offset, std::string(bytes), to});
}

// Removes a file this layer made and gives up (a replacement not put in place), as the seams see
// a removal; what cannot be removed stays as it is.
void remove_made(const std::string& path) {
  if (system_call(Call::Name, path, [&] { return ::unlink(path.c_str()); }) == 0) trace(FileEvent::Kind::Remove, path);
}

// Writes bytes at offset (the end of the file for -1), as the seams see a write reach the file.
int write_traced(OpenFile& f, std::string_view bytes, int64_t offset) {
  if (!write_all(f.path, f.fd, bytes.data(), bytes.size(), offset)) return errno_to_error(errno);
  if (g_trace_seam && offset >= 0) trace(FileEvent::Kind::Write, f.path, offset, bytes);
  return 0;
}

void stamp_of(const struct stat& st, FileStamp& out) {
  out.dev = static_cast<uint64_t>(st.st_dev);
  out.ino = static_cast<uint64_t>(st.st_ino);
  out.size = st.st_size;
  out.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

int flush_out(OpenFile& f) {
  if (!f.wrun.empty()) {
    // The gathered writes meet the disk here: a disk that is full fails them here.
    const FileFault fault = fault_of(f.number, f.wrun_at);
    const size_t n = fault.error != 0 ? std::min(fault.written, f.wrun.size()) : f.wrun.size();
    const int e = n > 0 ? write_traced(f, std::string_view(f.wrun).substr(0, n), f.wrun_at) : 0;
    f.wrun.clear();
    if (fault.error != 0) return fault.error;
    if (e != 0) return e;
  }
  if (f.out.empty()) return 0;
  // Text lines meet a full disk here too; the seam is told where they land.
  FileFault fault;
  if (g_fault_seam) fault = fault_of(f.number, ::lseek(f.fd, 0, f.mode == Mode::Append ? SEEK_END : SEEK_CUR));
  const size_t n = fault.error != 0 ? std::min(fault.written, f.out.size()) : f.out.size();
  const bool ok = write_all(f.path, f.fd, f.out.data(), n, -1);
  f.out.clear();
  if (fault.error != 0) return fault.error;
  return ok ? 0 : errno_to_error(errno);
}

// Reads up to n bytes at offset of the file `path` (system form) open as fd into buf (fewer at
// the end of the file): the bytes read in `got`.
int read_into(const std::string& path, int fd, int64_t offset, size_t n, char* buf, size_t& got) {
  got = 0;
  while (got < n) {
    const ssize_t r = system_call(Call::Read, path, [&] {
      return ::pread(fd, buf + got, n - got, offset + static_cast<int64_t>(got));
    });
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno_to_error(errno);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return 0;
}

// Reads up to n bytes at offset (fewer at the end of the file). A string that held as many
// bytes before is read into as it stands (growing one zero-fills only what it grows by): a
// caller that reads into the same string again and again fills nothing.
int read_at(const std::string& path, int fd, int64_t offset, size_t n, std::string& out) {
  out.resize(n);
  size_t got = 0;
  if (int e = read_into(path, fd, offset, n, out.data(), got)) {
    out.clear();
    return e;
  }
  out.resize(got);
  return 0;
}

}  // namespace

void set_fault_seam(std::function<FileFault(int fn, int64_t offset)> seam) { g_fault_seam = std::move(seam); }
void set_system_fault_seam(std::function<SystemFault(const SystemCall&)> seam) {
  g_system_fault_seam = std::move(seam);
}

SystemFault detail::system_fault(SystemCall::Kind kind, std::string_view path, bool creates) {
  return g_system_fault_seam ? g_system_fault_seam(SystemCall{kind, path, creates}) : SystemFault{};
}
void set_open_fault_seam(std::function<int(std::string_view path)> seam) { g_open_fault_seam = std::move(seam); }
void set_trace_seam(std::function<void(const FileEvent&)> seam) { g_trace_seam = std::move(seam); }

std::string os_path(std::string_view path, PathKind kind) {
  // A path of bytes below 80h holds no two-byte character, and those bytes are the same
  // characters in CP932 and UTF-8: the common case needs no trip through the converter.
  const bool ascii =
      std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // A chosen path is the system's name already: its "\" are characters of its names.
  if (kind == PathKind::Chosen) return ascii ? std::string(path) : to_utf8(path);
  std::string p(path);
  if (ascii) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }
  for (size_t i = find_char(p, '\\'); i != std::string::npos; i = find_char(p, '\\', i + 1)) p[i] = '/';
  return to_utf8(p);
}

std::optional<std::string> chosen_path(std::string_view system_path) {
  // The conversion to CP932 takes some characters for others without a word (U+00A5 becomes
  // 5Ch, which reads back as "\"): only a path that converts back to itself is the file chosen.
  bool lossless = true;
  std::string p = from_utf8(system_path, &lossless);
  if (!lossless || os_path(p, PathKind::Chosen) != system_path) return std::nullopt;
  return p;
}

int free_file() {
  for (int i = 1; i <= MAX_FILE_NUMBER; ++i)
    if (!g_files[i]) return i;
  return 0;
}

bool is_open(int fn) { return get(fn) != nullptr; }

int open_random(int fn, std::string_view path, int reclen, Share share, bool create, Links links) {
  if (reclen < 1 || reclen > 2048) return ERR_BAD_RECORD_LENGTH;
  return open_locked(fn, path, Mode::Random, reclen, share, create ? O_CREAT : 0, links);
}

int open_binary(int fn, std::string_view path, Share share, bool create, Links links) {
  return open_locked(fn, path, Mode::Binary, 1, share, create ? O_CREAT : 0, links);
}

int open_past_stale_name(std::string_view path, const std::function<int()>& open) {
  int e = open();
  if (e != ERR_STALE_NAME) return e;
  const int64_t from = env().ticks();
  for (;;) {
    NameLook seen;
    if (const int looked = look_at_name(path, Links::Refuse, seen)) return looked;
    if ((e = open()) != ERR_STALE_NAME || env().ticks() - from >= STALE_NAME_TICKS) return e;
    env().sleep10(1);
  }
}

namespace {

// Gives the new file open as fd (`path`, system form) the group and permissions of `old`. What
// the system does not let this user give (a group he is not in) is left as the file was made;
// only a file server that cannot be reached fails it: nothing more of the file can be made.
int take_permissions(const std::string& path, int fd, const struct stat& old, mode_t bits) {
  // The group first: changing it may clear the set-group bit the mode then puts back.
  if (system_call(Call::Permissions, path, [&] { return ::fchown(fd, static_cast<uid_t>(-1), old.st_gid); }) != 0 &&
      detail::server_lost(errno))
    return ERR_DEVICE_UNAVAILABLE;
  if (system_call(Call::Permissions, path, [&] { return ::fchmod(fd, old.st_mode & bits); }) != 0 &&
      detail::server_lost(errno))
    return ERR_DEVICE_UNAVAILABLE;
  return 0;
}

// Makes the file `path` and opens it as fn, as the seams see a creation. O_EXCL refuses any name
// that is there, a link too (it is not followed), and is the file server's to answer: a client
// never makes the name over one it does not see.
int open_made(int fn, std::string_view path, Mode mode, int reclen, Share share) {
  if (int e = open_locked(fn, path, mode, reclen, share, O_CREAT | O_EXCL, Links::Refuse)) return e;
  trace(FileEvent::Kind::Create, g_files[fn]->path);
  return 0;
}

}  // namespace

int create_new_file(int fn, std::string_view path, std::string_view like) {
  if (int e = open_made(fn, path, Mode::Binary, 1, Share::Exclusive)) return e;
  if (like.empty()) return 0;
  const std::string from = os_path(like);
  struct stat st;
  int e = 0;
  if (system_call(Call::Look, from, [&] { return ::stat(from.c_str(), &st); }) == 0)
    e = take_permissions(g_files[fn]->path, g_files[fn]->fd, st, 07777);
  else if (detail::server_lost(errno))
    e = ERR_DEVICE_UNAVAILABLE;
  if (e != 0) (void)close_file(fn);  // the file made stays: its folder cannot be reached
  return e;
}

int open_random_new(int fn, std::string_view path, int reclen, Share share) {
  if (reclen < 1 || reclen > 2048) return ERR_BAD_RECORD_LENGTH;
  return open_made(fn, path, Mode::Random, reclen, share);
}

int open_input(int fn, std::string_view path) {
  if (int e = take_number(fn)) return e;
  int fd;
  if (int e = open_fd(path, O_RDONLY, fd)) return e;
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->number = fn;
  f->path = os_path(path);
  f->mode = Mode::Input;
  if (const int e = read_fd(f->path, fd, f->text, INT64_MAX)) {
    close_fd(f->path, fd);
    return e;
  }
  if (!f->text.empty() && f->text.back() == '\x1A') f->text.pop_back();
  g_files[fn] = std::move(f);
  return 0;
}

static int open_text_out(int fn, std::string_view path, bool append) {
  if (int e = take_number(fn)) return e;
  int fd;
  if (int e = open_fd(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), fd)) return e;
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->number = fn;
  f->path = os_path(path);
  f->mode = append ? Mode::Append : Mode::Output;
  g_files[fn] = std::move(f);
  return 0;
}

int open_output(int fn, std::string_view path) { return open_text_out(fn, path, false); }
int open_append(int fn, std::string_view path) { return open_text_out(fn, path, true); }

int close_file(int fn) {
  OpenFile* f = get(fn);
  if (!f) return 0;
  int e = flush_out(*f);
  if (e == 0) e = fault_of(fn, FAULT_AT_CLOSE).error;
  // Closing the descriptor releases its share lock (OFD locks end with their open). A close
  // that fails has written nothing it tells of, but for a file server that cannot be reached.
  if (const int closed = close_told(f->path, f->fd); e == 0) e = closed;
  // A replacement closed before its commit is given up.
  if (!f->replaces.empty()) remove_made(f->path);
  g_files[fn].reset();
  return e;
}

void close_all_files() {
  // A free number is no error; what fails to close here has no caller left to tell.
  for (int i = 1; i <= MAX_FILE_NUMBER; ++i) static_cast<void>(close_file(i));
}

int record_length(int fn) {
  OpenFile* f = get(fn);
  return f && f->mode == Mode::Random ? f->reclen : 0;
}

int file_length(int fn, int64_t& length) {
  length = 0;
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode == Mode::Input) {
    length = static_cast<int64_t>(f->text.size());
    return 0;
  }
  if (int e = flush_out(*f)) return e;
  struct stat st;
  if (system_call(Call::Look, f->path, [&] { return fstat(f->fd, &st); }) != 0) return errno_to_error(errno);
  length = st.st_size;
  return 0;
}

int file_stamp(int fn, FileStamp& out) {
  out = FileStamp();
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (int e = flush_out(*f)) return e;
  struct stat st;
  if (system_call(Call::Look, f->path, [&] { return fstat(f->fd, &st); }) != 0) return errno_to_error(errno);
  stamp_of(st, out);
  return 0;
}

int record_count(int fn, int64_t& count) {
  count = 0;
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random) return ERR_BAD_FILE_MODE;
  int64_t length = 0;
  if (int e = file_length(fn, length)) return e;
  count = (length + f->reclen - 1) / f->reclen;
  return 0;
}

namespace {

bool g_keep_client_pages = false;
constexpr int64_t KEPT_PAGE = 4096;

// Does the file keep the pages it read, as a client of a file server (testing::keep_client_pages)?
bool keeps_pages(const OpenFile& f) {
  return g_keep_client_pages && pretends_client(f.path);
}

// Reads as a client that keeps pages: each page read from the file once, then as it was read.
int read_kept(OpenFile& f, int64_t offset, size_t n, std::string& out) {
  std::string got;
  for (int64_t at = offset, end = offset + static_cast<int64_t>(n); at < end;) {
    const int64_t page = at / KEPT_PAGE;
    auto kept = f.kept_pages.find(page);
    if (kept == f.kept_pages.end()) {
      std::string bytes;
      if (int e = read_at(f.path, f.fd, page * KEPT_PAGE, KEPT_PAGE, bytes)) return e;
      kept = f.kept_pages.emplace(page, std::move(bytes)).first;
    }
    const int64_t from = at - page * KEPT_PAGE;
    if (from >= static_cast<int64_t>(kept->second.size())) break;  // the file ended there
    const int64_t take = std::min(end - at, static_cast<int64_t>(kept->second.size()) - from);
    got.append(kept->second, static_cast<size_t>(from), static_cast<size_t>(take));
    at += take;
  }
  out = std::move(got);
  return 0;
}

// Drops the kept pages that lie wholly in bytes [from, to) (to 0: to the end of the file).
void drop_kept(OpenFile& f, int64_t from, int64_t to) {
  std::erase_if(f.kept_pages, [&](const auto& kept) {
    return kept.first * KEPT_PAGE >= from && (to == 0 || (kept.first + 1) * KEPT_PAGE <= to);
  });
}

int get_bytes_of(OpenFile* f, int64_t offset, size_t n, std::string& out) {
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random && f->mode != Mode::Binary) return ERR_BAD_FILE_MODE;
  if (offset < 0) return ERR_BAD_RECORD_NUMBER;
  if (!f->buffered || n > READ_BLOCK) {
    if (int e = flush_out(*f)) return e;
    if (keeps_pages(*f)) return read_kept(*f, offset, n, out);
    return read_at(f->path, f->fd, offset, n, out);
  }
  const auto in_block = [f](int64_t at, size_t len) {
    return f->rblock_at >= 0 && at >= f->rblock_at &&
           at + static_cast<int64_t>(len) <= f->rblock_at + static_cast<int64_t>(f->rblock_size);
  };
  if (!in_block(offset, n)) {
    if (int e = flush_out(*f)) return e;
    f->rblock_at = -1;
    if (!f->rblock) f->rblock = std::make_unique_for_overwrite<char[]>(READ_BLOCK);
    if (int e = read_into(f->path, f->fd, offset, READ_BLOCK, f->rblock.get(), f->rblock_size)) return e;
    f->rblock_at = offset;
  }
  const int64_t from = offset - f->rblock_at;
  const size_t got = std::min(n, f->rblock_size - static_cast<size_t>(from));  // short at the end
  out.assign(f->rblock.get() + from, got);
  return 0;
}

}  // namespace

int get_bytes(int fn, int64_t offset, size_t n, std::string& out) {
  // `out` is not emptied first: read_at reads into what it holds (see there).
  const int e = get_bytes_of(get(fn), offset, n, out);
  if (e != 0) out.clear();
  return e;
}

int put_bytes(int fn, int64_t offset, std::string_view bytes) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random && f->mode != Mode::Binary) return ERR_BAD_FILE_MODE;
  if (offset < 0) return ERR_BAD_RECORD_NUMBER;
  // A client's own write changes what it keeps (whole pages dropped here, read again).
  drop_kept(*f, offset / KEPT_PAGE * KEPT_PAGE,
            (offset + static_cast<int64_t>(bytes.size()) + KEPT_PAGE - 1) / KEPT_PAGE * KEPT_PAGE);
  if (const FileFault fault = fault_of(fn, offset); fault.error != 0) {
    f->rblock_at = -1;
    if (flush_out(*f) == 0 && fault.written > 0)
      (void)write_traced(*f, bytes.substr(0, std::min(fault.written, bytes.size())), offset);
    return fault.error;
  }
  if (f->buffered) {
    f->rblock_at = -1;
    if (!f->wrun.empty() && offset == f->wrun_at + static_cast<int64_t>(f->wrun.size()) &&
        f->wrun.size() + bytes.size() <= WRITE_RUN) {
      f->wrun.append(bytes);
      return 0;
    }
    if (int e = flush_out(*f)) return e;
    if (bytes.size() < WRITE_RUN) {
      f->wrun.assign(bytes);
      f->wrun_at = offset;
      return 0;
    }
  }
  return write_traced(*f, bytes, offset);
}

int buffer_file(int fn) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random && f->mode != Mode::Binary) return ERR_BAD_FILE_MODE;
  f->buffered = true;
  return 0;
}

namespace {

// The mappings kept for file_view, by file; a mapping that a file outgrew stays readable
// (retired) until its file's slot is taken by another file.
struct Mapping {
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t size_at_open = 0;
  const char* addr = nullptr;
  size_t size = 0;
  std::vector<std::pair<const char*, size_t>> retired;
  uint64_t used = 0;
};
std::array<Mapping, 8> g_mappings;
uint64_t g_mapping_clock = 0;

void unmap(Mapping& m) {
  if (m.addr) ::munmap(const_cast<char*>(m.addr), m.size);
  for (auto& [addr, size] : m.retired) ::munmap(const_cast<char*>(addr), size);
  m = Mapping();
}

}  // namespace

namespace {

// The view of the file open as f, whose identity is (dev, ino) and whose length is `size`;
// nullptr with `error` for one that cannot be mapped.
const char* view_of(OpenFile* f, dev_t dev, ino_t ino, int64_t size_now, int64_t& length, int& error) {
  if (size_now <= 0) return nullptr;
  Mapping* m = nullptr;
  for (Mapping& c : g_mappings)
    if (c.addr && c.dev == dev && c.ino == ino) m = &c;
  if (!m) {
    m = &g_mappings[0];
    for (Mapping& c : g_mappings)
      if (c.used < m->used) m = &c;
    unmap(*m);
    m->dev = dev;
    m->ino = ino;
  }
  const size_t size = static_cast<size_t>(size_now);
  if (m->size < size) {
    // Room to grow: a file that grows within the mapping needs no new one. Pages past the
    // end of the file are never touched.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t want = (size + size / 2 + (size_t{16} << 20) + page - 1) / page * page;
    // A mapping keeps the open it was made from, and with it that open's share lock, after
    // the file number closes: it is made from an open of its own, read-only and unlocked.
    const std::string again_at = "/proc/self/fd/" + std::to_string(f->fd);
    const int fd = system_call(Call::Open, f->path, [&] { return ::open(again_at.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
      error = errno_to_error(errno);
      return nullptr;
    }
    struct stat again;
    void* addr = MAP_FAILED;
    if (system_call(Call::Look, f->path, [&] { return fstat(fd, &again); }) != 0)
      error = errno_to_error(errno);
    else if (again.st_dev == dev && again.st_ino == ino)
      addr = ::mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    // No file to map under the open file's own descriptor, or no memory to map it in.
    if (addr == MAP_FAILED && error == 0) error = ERR_DEVICE_IO;
    close_fd(f->path, fd);
    if (addr == MAP_FAILED) return nullptr;
    if (m->addr) m->retired.emplace_back(m->addr, m->size);
    m->addr = static_cast<const char*>(addr);
    m->size = want;
  }
  m->used = ++g_mapping_clock;
  length = size_now;
  return m->addr;
}

}  // namespace

const char* file_view(int fn, int64_t& length, int& error, FileStamp* stamp) {
  length = 0;
  error = 0;
  if (stamp) *stamp = FileStamp();
  OpenFile* f = get(fn);
  if (!f) error = ERR_BAD_FILE_NUMBER;
  else if (f->mode != Mode::Random && f->mode != Mode::Binary) error = ERR_BAD_FILE_MODE;
  if (error != 0 || (error = flush_out(*f)) != 0) return nullptr;
  struct stat st;
  if (system_call(Call::Look, f->path, [&] { return fstat(f->fd, &st); }) != 0) {
    error = errno_to_error(errno);
    return nullptr;
  }
  if (stamp) stamp_of(st, *stamp);
  return view_of(f, st.st_dev, st.st_ino, st.st_size, length, error);
}

const char* file_view_as_opened(int fn, int64_t& length, int& error) {
  length = 0;
  error = 0;
  OpenFile* f = get(fn);
  if (!f) error = ERR_BAD_FILE_NUMBER;
  else if (f->mode != Mode::Random && f->mode != Mode::Binary) error = ERR_BAD_FILE_MODE;
  if (error != 0 || (error = flush_out(*f)) != 0) return nullptr;
  return view_of(f, f->dev, f->ino, f->size_at_open, length, error);
}

void drop_file_views() {
  for (Mapping& m : g_mappings) unmap(m);
}

namespace {

// Whose copy of the files the system reads, by the file system type statfs reports. Machine:
// file systems of a disk of this machine (and their stacks), where every program reads and
// writes one page cache, so a shared mapping shows every write at once. Everything else is
// Client: file servers (NFS 6969h, SMB 517Bh, CIFS FF534D42h, SMB2 FE534D42h, FUSE 65735546h
// (GlusterFS, sshfs...), 9p 01021997h, Ceph 00C36400h, AFS, Coda, Lustre...) and cluster file
// systems keep a copy per client that other clients' writes do not reach; a type this table
// does not know is taken for one of them too, which costs reads, never data.
struct CacheRow {
  uint32_t type;
  const char* name;
};
constexpr CacheRow MACHINE_CACHE[] = {
    {0xEF53, "ext2/ext3/ext4"}, {0x58465342, "xfs"},       {0x9123683E, "btrfs"},  {0x01021994, "tmpfs"},
    {0x858458F6, "ramfs"},      {0x794C7630, "overlayfs"}, {0x2FC12FC1, "zfs"},    {0xF2F52010, "f2fs"},
    {0x52654973, "reiserfs"},   {0x3153464A, "jfs"},       {0x3434, "nilfs2"},     {0xCA451A4E, "bcachefs"},
    {0x4D44, "vfat"},           {0x2011BAB0, "exfat"},     {0x7366746E, "ntfs3"},  {0x482B, "hfsplus"},
    {0xF15F, "ecryptfs"},       {0x15013346, "udf"},
};

}  // namespace

int folder_cache(std::string_view path, FolderCache& out) {
  out = FolderCache::Client;
  std::string p = os_path(path);
  if (pretends_client(p)) return 0;
  if (p.empty()) p = ".";
  struct statfs fs;
  // A name not made yet (or a link that names nothing, or one that leads round in a circle): the
  // folder that is to hold it decides, or the one above that where it is not there either. Any
  // other failure is the look's error: taken for either answer, it would let a file of a file
  // server be read from this client's copy, or the caller go on unaware of a failing look.
  while (system_call(Call::Look, p, [&] { return ::statfs(p.c_str(), &fs); }) != 0) {
    if ((errno != ENOENT && errno != ENOTDIR && errno != ELOOP) || p == "." || p == "/") return errno_to_error(errno);
    p = folder_of(p);
  }
  const uint32_t type = static_cast<uint32_t>(fs.f_type);
  for (const CacheRow& row : MACHINE_CACHE)
    if (row.type == type) out = FolderCache::Machine;
  return 0;
}

int refresh_file(int fn, int64_t offset, int64_t length) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random && f->mode != Mode::Binary) return ERR_BAD_FILE_MODE;
  if (int e = flush_out(*f)) return e;
  f->rblock_at = -1;
  // The length first: asked of the server (a client answers from its own copy for a while
  // otherwise), it also drops the pages of a file that the server shows shorter. Then the
  // pages themselves, which a client keeps across locks and opens.
  struct statx sx;
  const auto look = [&] {
    return ::statx(f->fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &sx);
  };
  if (system_call(Call::Look, f->path, look) != 0) return errno_to_error(errno);
  // The system drops only the pages that lie wholly in the range: the range grows to whole
  // pages, or the page holding a few bytes asked for would stay as it was.
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t from = offset / page * page;
  const int64_t to = length > 0 ? (offset + length + page - 1) / page * page : 0;
  // A folder a test takes for a file server's lies on this machine, whose pages are always the
  // file's: dropping them would only send the next read to the disk (and the dirty pages to it
  // first), and the tests' walks over thousands of reads would wait on it. The client's pages of
  // such a folder are the kept ones.
  const int e =
      pretends_client(f->path) ? 0 : ::posix_fadvise(f->fd, from, to > 0 ? to - from : 0, POSIX_FADV_DONTNEED);
  if (e != 0) return errno_to_error(e);
  drop_kept(*f, from, to);
  return 0;
}

namespace testing {
void client_folders(std::optional<std::string> prefix) { g_client_prefix = std::move(prefix); }
void keep_client_pages(bool on) { g_keep_client_pages = on; }
}  // namespace testing

int get_record(int fn, int64_t recno, std::string& out) {
  OpenFile* f = get(fn);
  out.clear();
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random) return ERR_BAD_FILE_MODE;
  if (recno < 1) return ERR_BAD_RECORD_NUMBER;
  if (int e = get_bytes(fn, (recno - 1) * f->reclen, static_cast<size_t>(f->reclen), out)) return e;
  out.resize(static_cast<size_t>(f->reclen), '\0');
  return 0;
}

int put_record(int fn, int64_t recno, std::string_view rec) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random) return ERR_BAD_FILE_MODE;
  if (recno < 1) return ERR_BAD_RECORD_NUMBER;
  if (rec.size() == static_cast<size_t>(f->reclen)) return put_bytes(fn, (recno - 1) * f->reclen, rec);
  std::string r(rec.substr(0, static_cast<size_t>(f->reclen)));
  r.resize(static_cast<size_t>(f->reclen), '\0');
  return put_bytes(fn, (recno - 1) * f->reclen, r);
}

int truncate_file(int fn, int64_t length) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode == Mode::Input) return ERR_BAD_FILE_MODE;
  if (const FileFault fault = fault_of(fn); fault.error != 0) return fault.error;
  if (int e = flush_out(*f)) return e;
  f->rblock_at = -1;
  f->kept_pages.clear();
  if (system_call(Call::Truncate, f->path, [&] { return ::ftruncate(f->fd, length); }) != 0)
    return errno_to_error(errno);
  trace(FileEvent::Kind::Truncate, f->path, length);
  return 0;
}

namespace {
std::function<bool(int)> g_durable_flush_seam;
bool g_syncs_to_disk = true;

// The system's sync of the open descriptor `fd` to the disk (fdatasync: the file's bytes and
// length; fsync for a folder's names), or nothing where tests turned syncs off and the file lies
// on a disk of this machine or in its memory (MACHINE_CACHE). A file server's file is synced
// still: there the sync is what hands this client's writes to the server, for the other clients
// to see, which is what a test on a real file server looks at. (The look at the file system is
// the tests' own: no seam is asked about it.)
int sync_to_disk(int fd, bool folder) {
  if (!g_syncs_to_disk) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0)
      for (const CacheRow& row : MACHINE_CACHE)
        if (row.type == static_cast<uint32_t>(fs.f_type)) return 0;
  }
  return folder ? ::fsync(fd) : ::fdatasync(fd);
}
}  // namespace

void set_durable_flush_seam(std::function<bool(int fn)> seam) { g_durable_flush_seam = std::move(seam); }

void testing::syncs_to_disk(bool on) { g_syncs_to_disk = on; }

int flush_file(int fn, bool durable) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (const FileFault fault = fault_of(fn); fault.error != 0) return fault.error;
  if (int e = flush_out(*f)) return e;
  if (durable) trace(FileEvent::Kind::Flush, f->path);
  if (durable && g_durable_flush_seam && !g_durable_flush_seam(fn)) return 0;
  if (durable && system_call(Call::Flush, f->path, [f] { return sync_to_disk(f->fd, false); }) != 0)
    return errno_to_error(errno);
  return 0;
}

namespace {

// Flushes the folder `dir` (system form) to the disk.
int flush_folder(const std::string& dir) {
  trace(FileEvent::Kind::FolderFlush, dir);
  if (g_durable_flush_seam && !g_durable_flush_seam(0)) return 0;
  const int fd = system_call(Call::Open, dir, [&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno_to_error(errno);
  int e = 0;
  // A folder that cannot be flushed (some file systems refuse) keeps its names as the system
  // keeps them: that is no failure of the caller's work.
  if (system_call(Call::Flush, dir, [fd] { return sync_to_disk(fd, true); }) != 0 && errno != EINVAL && errno != EROFS)
    e = errno_to_error(errno);
  close_fd(dir, fd);
  return e;
}

}  // namespace

int flush_folder_of(std::string_view path) { return flush_folder(folder_of(os_path(path))); }

int file_removed(int fn, bool& removed) {
  removed = false;
  OpenFile* f = get(fn);
  struct statx sx;
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (system_call(Call::Look, f->path,
                  [&] { return ::statx(f->fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_NLINK, &sx); }) != 0) {
    // A server that no longer knows the file at all (ESTALE) tells the same.
    if (errno != ESTALE) return errno_to_error(errno);
    removed = true;
    return 0;
  }
  removed = sx.stx_nlink == 0;
  return 0;
}

int replace_file(std::string_view from, std::string_view to) {
  if (const FileFault fault = fault_of(0); fault.error != 0) return fault.error;
  const std::string old_name = os_path(from), new_name = os_path(to);
  if (system_call(Call::Name, new_name, [&] { return ::rename(old_name.c_str(), new_name.c_str()); }) != 0)
    return errno_to_error(errno);
  trace(FileEvent::Kind::Rename, old_name, 0, {}, new_name);
  return flush_folder_of(to);
}

int place_file(std::string_view from, std::string_view to) {
  if (const FileFault fault = fault_of(0); fault.error != 0) return fault.error;
  const std::string old_name = os_path(from), new_name = os_path(to);
  // The rename that will not replace is refused (EINVAL) where the file system has none: NFS,
  // FUSE without it, 9p. A hard link is made by the server only where the name is free, too.
  if (system_call(Call::Name, new_name, [&] {
        return ::renameat2(AT_FDCWD, old_name.c_str(), AT_FDCWD, new_name.c_str(), RENAME_NOREPLACE);
      }) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno_to_error(errno);
    if (system_call(Call::Name, new_name, [&] { return ::link(old_name.c_str(), new_name.c_str()); }) != 0)
      return errno_to_error(errno);
    // Under both names now, whole under the new one: the old name goes after the new one is on
    // the disk, so that a power cut never leaves the file under neither.
    if (const int e = flush_folder(folder_of(new_name))) return e;
    if (system_call(Call::Name, old_name, [&] { return ::unlink(old_name.c_str()); }) != 0)
      return errno_to_error(errno);
  }
  trace(FileEvent::Kind::Rename, old_name, 0, {}, new_name);
  return flush_folder(folder_of(new_name));
}

bool same_file(int fn, std::string_view path) {
  NameOf name = NameOf::Missing;
  return name_of(fn, path, name) == 0 && name == NameOf::ThisFile;
}

int name_of(int fn, std::string_view path, NameOf& out) {
  out = NameOf::Missing;
  OpenFile* f = get(fn);
  if (path.empty()) return 0;
  // Asked of the file server: a client keeps what a name named for a while, and another
  // client may have put a new file in its place meanwhile (a local disk ignores the flag).
  // The open file's own identity was taken at its open. A name that is not there (or whose
  // folder is not) is Missing; any other failure of the look is its error.
  const std::string p = os_path(path);
  const auto missing = [] { return errno == ENOENT || errno == ENOTDIR; };
  struct statx st;
  if (system_call(Call::Look, p, [&] {
        return ::statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_INO | STATX_TYPE, &st);
      }) != 0)
    return missing() ? 0 : errno_to_error(errno);
  if (S_ISLNK(st.stx_mode)) {
    // As file_exists: the link is followed to a regular file, or names none.
    struct stat target;
    if (system_call(Call::Look, p, [&] { return ::stat(p.c_str(), &target); }) != 0)
      return missing() || errno == ELOOP ? 0 : errno_to_error(errno);
    if (S_ISREG(target.st_mode)) out = NameOf::Another;
    return 0;
  }
  if (!S_ISREG(st.stx_mode)) return 0;
  if (f && f->dev == makedev(st.stx_dev_major, st.stx_dev_minor) && f->ino == st.stx_ino)
    out = NameOf::ThisFile;
  else
    out = NameOf::Another;
  return 0;
}

int line_input(int fn, std::string& line) {
  OpenFile* f = get(fn);
  line.clear();
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Input) return ERR_BAD_FILE_MODE;
  if (f->pos >= f->text.size()) return ERR_INPUT_PAST_END;
  size_t cr = f->text.find('\r', f->pos);
  if (cr == std::string::npos) {
    line = f->text.substr(f->pos);
    f->pos = f->text.size();
    return 0;
  }
  line = f->text.substr(f->pos, cr - f->pos);
  f->pos = cr + 1;
  if (f->pos < f->text.size() && f->text[f->pos] == '\n') ++f->pos;
  return 0;
}

bool at_eof(int fn) {
  OpenFile* f = get(fn);
  if (!f) return true;
  if (f->mode == Mode::Input) return f->pos >= f->text.size();
  return true;
}

int print_text(int fn, std::string_view text) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Output && f->mode != Mode::Append) return ERR_BAD_FILE_MODE;
  f->out.append(text);
  if (f->out.size() >= 65536) return flush_out(*f);
  return 0;
}

int print_line(int fn, std::string_view text) {
  if (int e = print_text(fn, text)) return e;
  return print_text(fn, "\r\n");
}

int lock_range(int fn, int64_t offset, int64_t length, bool wait) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  return set_ofd_lock(f->path, f->fd, F_WRLCK, offset, length, wait);
}

int unlock_range(int fn, int64_t offset, int64_t length) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  return set_ofd_lock(f->path, f->fd, F_UNLCK, offset, length, false);
}

bool server_unreachable(std::string_view path) {
  const std::string p = os_path(path);
  struct statx st;
  const char* at = p.empty() ? "." : p.c_str();
  const auto look = [&] { return ::statx(AT_FDCWD, at, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_TYPE, &st); };
  return system_call(Call::Look, p, look) != 0 && detail::server_lost(errno);
}

// look_at_name. A client of a file server keeps the answers of its looks for a while: a name
// found missing stays missing to it (FUSE's negative-lookup timeout, GlusterFS's negative-timeout
// option; an NFS or SMB client's negative entries), and a file's length stays what it was (the
// attribute timeout). Measured on GlusterFS mounted with negative-timeout=30: a file another
// client made stays "not there" to stat and to open for the 30 seconds; a file grown by another
// client keeps its old length for stat and fstat, also right after an open. So:
//   - the length is asked with AT_STATX_FORCE_SYNC, which every network file system answers from
//     the server;
//   - the name is first looked up as the system looks up a name it is to make (a lookup with the
//     intent to create). What each client does with a kept "not there" for that lookup:
//       FUSE (GlusterFS): asks its server afresh (measured on GlusterFS, as above).
//       SMB (the kernel's cifs client): keeps a "not there" for about a second for a plain look
//         (unless its lookup cache is off), and drops it for a lookup to make a name, so that
//         the name is asked of the server; so says the client's revalidation of a name in the
//         kernel's source (cifs_d_revalidate, fs/smb/client/dir.c). Not measured: no kernel with
//         an SMB (or NFS) client was at hand.
//       NFS: keeps trusting its "not there" for a lookup to make a name whatever else (the
//         making goes to the server, which refuses a name that is there), and drops it for a
//         plain look only once it finds the folder changed since, which it asks the server at
//         the latest when its folder attributes time out (acdirmin to acdirmax, 30 to 60 seconds
//         by default) and at every open of the folder (close-to-open, unless mounted nocto); so
//         says the kernel's source (nfs_neg_need_reval, fs/nfs/dir.c); not measured either.
//     On NFS, and on any client that does as NFS does, this look may therefore still answer "not
//     there" for a name another desktop made a moment ago. So a caller makes such a name only
//     where none is there (files.h, above look_at_name), and one that would tell the name as
//     lost first asks the folder's listing (listed_files), which every client here reads from
//     the server at the folder's open, and looks again: NFS's open of the folder finds it
//     changed, and the plain look after it asks the server; its listing with attributes
//     (READDIRPLUS), as FUSE's, puts the names it lists in the place of the kept "not there".
//     The one call that makes that lookup and can never make anything is a hard link of a
//     folder, the link's source being /proc: the system looks the new name up (a name that is
//     there is EEXIST) and then refuses the link before any file system hears of it, between
//     two file systems (EXDEV) and, where /proc is only an empty folder (not mounted) on the
//     name's own file system, because a folder is never linked (EPERM). Only where there is no
//     /proc at all does the link fail before its lookup (ENOENT). Measured on Linux 6.18 (ext4,
//     /proc unmounted in a mount namespace, and a root without /proc): EEXIST for a name that is
//     there, else EXDEV, EPERM and ENOENT as said, and nothing made. Whatever the answer, the
//     client then holds what it answered for the name, which the statx that follows reads;
//     without the lookup, the look is the statx alone: as good as a plain look, never worse.
//   - on a local disk (folder_cache Machine) every look reads the disk itself, so the lookup
//     through the link is left out there. Where the kind of the folder cannot be looked at, the
//     look has failed, and so tells its error.
int look_at_name(std::string_view path, Links links, NameLook& out) {
  out = NameLook();
  if (path.empty()) return 0;
  const std::string p = os_path(path);
  FolderCache cache = FolderCache::Client;
  if (const int e = folder_cache(path, cache)) return e;
  if (cache == FolderCache::Client && system_call(Call::Look, p, [&] { return ::link("/proc", p.c_str()); }) != 0 &&
      (detail::server_lost(errno) || errno == EIO))
    return errno_to_error(errno);
  struct statx sx;
  const int flags = AT_STATX_FORCE_SYNC | (links == Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0);
  if (system_call(Call::Look, p, [&] { return ::statx(AT_FDCWD, p.c_str(), flags, STATX_TYPE | STATX_SIZE, &sx); }) != 0) {
    // A folder on the way that is a file holds no such name either.
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    // A link that leads round in a circle names no file, as a link that names nothing.
    if (errno == ELOOP && links == Links::Follow) return 0;
    return errno_to_error(errno);
  }
  out.kind = S_ISREG(sx.stx_mode)   ? NameLook::Kind::File
             : S_ISDIR(sx.stx_mode) ? NameLook::Kind::Folder
                                    : NameLook::Kind::Other;
  out.length = out.kind == NameLook::Kind::File ? static_cast<int64_t>(sx.stx_size) : 0;
  return 0;
}

bool file_exists(std::string_view path, PathKind kind) {
  if (path.empty()) return false;
  const std::string p = os_path(path, kind);
  struct stat st;
  return system_call(Call::Look, p, [&] { return ::stat(p.c_str(), &st); }) == 0 && S_ISREG(st.st_mode);
}

bool name_taken(std::string_view path) {
  if (path.empty()) return false;
  const std::string p = os_path(path);
  struct stat st;
  return system_call(Call::Look, p, [&] { return ::lstat(p.c_str(), &st); }) == 0;
}

bool dir_exists(std::string_view path) {
  if (path.empty()) return false;
  const std::string p = os_path(path);
  struct stat st;
  return system_call(Call::Look, p, [&] { return ::stat(p.c_str(), &st); }) == 0 && S_ISDIR(st.st_mode);
}

int delete_file(std::string_view path) {
  if (path.empty()) return ERR_FILE_NOT_FOUND;
  const std::string p = os_path(path);
  if (system_call(Call::Name, p, [&] { return ::unlink(p.c_str()); }) != 0) return errno_to_error(errno);
  trace(FileEvent::Kind::Remove, p);
  return 0;
}

int make_dir(std::string_view path) {
  if (path.empty()) return ERR_PATH_NOT_FOUND;
  const std::string p = os_path(path);
  if (system_call(Call::Name, p, [&] { return ::mkdir(p.c_str(), 0777); }, true) == 0) return 0;
  if (errno == ENOENT) return ERR_PATH_NOT_FOUND;
  return errno == EEXIST ? ERR_FILE_ACCESS : errno_to_error(errno);
}

namespace {

// read_whole_file with its error: the open's, the look's or a read's, ERR_BAD_FILE_MODE for
// what is no regular file or is larger than max_bytes.
int read_whole(std::string_view path, std::string& out, int64_t max_bytes) {
  out.clear();
  int fd;
  struct stat st;
  if (int e = open_fd(path, O_RDONLY, fd, Links::Follow, &st)) return e;
  const std::string p = os_path(path);
  int e = !S_ISREG(st.st_mode) || st.st_size > max_bytes ? ERR_BAD_FILE_MODE : read_fd(p, fd, out, max_bytes);
  close_fd(p, fd);
  if (e != 0) out.clear();
  return e;
}

}  // namespace

bool read_whole_file(std::string_view path, std::string& out, int64_t max_bytes) {
  return read_whole(path, out, max_bytes) == 0;
}

int write_whole_file(std::string_view path, std::string_view bytes) {
  int fd;
  if (int e = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, fd)) return e;
  const std::string p = os_path(path);
  const bool ok = write_all(p, fd, bytes.data(), bytes.size(), -1);
  int e = ok ? 0 : errno_to_error(errno);
  // As close_file: a file server may tell at the close that the bytes did not reach the file.
  if (const int closed = close_told(p, fd); e == 0) e = closed;
  return e;
}

// Replacing a file the user keeps (open_replacement, commit_replacement). The choices, and why:
// - The new file is written beside the old one, in its folder, and renamed over it only once it
//   is whole and on the disk. The rename is the one step after which the name gives either file
//   whole, so a disk that fills up, a failed write or an end of the program meanwhile leaves the
//   old file as it was (a program killed meanwhile leaves the hidden new file beside it, never
//   in its place). Nothing is ever written over the old file in place.
// - Its name is "." + the old name + "." + six letters or digits (hidden, as the desktop's file
//   manager shows a folder; a name too long for that takes "." + the six + ".tmp"), made with
//   O_EXCL and never through a link: nothing planted under that name beforehand is written.
// - A link at the chosen name is followed by the system, with its rules for links in folders
//   that others may write, and the file it names is replaced in that file's folder: the link
//   stays a link and names the new file, as when the file was written through it. A link that
//   names no file is refused (ERR_FILE_NOT_FOUND): there is no earlier file to stand in for.
// - The new file takes the old one's permission bits (without the set-id bits, on a file that is
//   now this user's) and its group where the system lets this user give it, so that the people
//   who could read the old file read the new one. A file with more than one name (hard links)
//   is replaced under the chosen name only; the other names keep the old file.
// - A file this user may not write is not replaced, though its folder would allow that: a file
//   made read-only stays so, as an open for writing would have refused it.
// - A folder that takes no new file, or refuses the rename (a shared folder with the sticky bit,
//   where only a file's owner may replace or remove it; a file server that will not rename over
//   a file another program holds open), makes the replacement fail: the old file stays, and the
//   caller tells the user, who chooses another name or folder. Writing the old file in place
//   there instead would bring back the loss of it on a full disk, and in a sticky folder it
//   would do what the folder's owner meant to forbid.
// - The folder is flushed after the rename, so that the new name survives a power cut; a folder
//   that cannot be flushed does not make the replacement fail, since the file is in place, whole.

namespace {

// Six letters or digits for a new file's name; O_EXCL, not chance, keeps two names apart.
std::string name_tag() {
  static uint64_t count = 0;
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  uint64_t x = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(ts.tv_nsec) ^
               (++count * UINT64_C(0x9E3779B97F4A7C15));
  x ^= x >> 31;
  x *= UINT64_C(0xBF58476D1CE4E5B9);
  x ^= x >> 29;
  std::string tag;
  for (int i = 0; i < 6; ++i, x /= 36) tag += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
  return tag;
}

}  // namespace

int open_replacement(int fn, std::string_view path, PathKind kind) {
  if (int e = take_number(fn)) return e;
  if (path.empty()) return ERR_FILE_NOT_FOUND;
  std::string target = os_path(path, kind);
  struct stat old;
  bool exists = system_call(Call::Look, target, [&] { return ::lstat(target.c_str(), &old); }) == 0;
  if (!exists && errno != ENOENT) return errno_to_error(errno);
  if (exists && S_ISLNK(old.st_mode)) {
    // The system follows the link (and refuses what its rules refuse); the open tells the file.
    const int fd = system_call(Call::Open, target, [&] { return ::open(target.c_str(), O_PATH | O_CLOEXEC); });
    if (fd < 0) return errno_to_error(errno);
    std::string named(PATH_MAX, '\0');
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), named.data(), named.size());
    const int looked = system_call(Call::Look, target, [&] { return ::fstat(fd, &old); }) == 0 ? 0 : errno_to_error(errno);
    close_fd(target, fd);
    if (looked != 0) return looked;
    if (n <= 0 || static_cast<size_t>(n) >= named.size()) return ERR_FILE_ACCESS;
    named.resize(static_cast<size_t>(n));
    target = std::move(named);
  }
  if (exists && (!S_ISREG(old.st_mode) || testing::access_denied(target))) return ERR_FILE_ACCESS;
  if (exists && system_call(Call::Look, target, [&] { return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS); }) != 0)
    return detail::server_lost(errno) ? ERR_DEVICE_UNAVAILABLE : ERR_FILE_ACCESS;

  const size_t cut = target.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  const mode_t perms = in_temp_folder(target) ? 0600 : 0666;
  std::string made;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    const std::string tag = name_tag();
    made = folder + (name.size() + 8 <= NAME_MAX ? "." + name + "." + tag : "." + tag + ".tmp");
    fd = system_call(
        Call::Open, made,
        [&] { return ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perms); }, true);
    if (fd < 0 && errno != EEXIST) return errno_to_error(errno);
  }
  if (fd < 0) return ERR_FILE_EXISTS;
  trace(FileEvent::Kind::Create, made);
  if (const int e = exists ? take_permissions(made, fd, old, 0777) : 0) {
    close_fd(made, fd);
    remove_made(made);
    return e;
  }
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->number = fn;
  f->path = std::move(made);
  f->mode = Mode::Output;
  f->replaces = std::move(target);
  g_files[fn] = std::move(f);
  return 0;
}

int commit_replacement(int fn) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->replaces.empty()) return ERR_BAD_FILE_MODE;
  const std::string made = f->path, target = f->replaces;
  // Every line written and on the disk before the file may take the name.
  int e = flush_file(fn, true);
  f->replaces.clear();  // from here on the new file is removed here, not by the close
  const int closed = close_file(fn);
  if (e == 0) e = closed;
  if (e == 0) e = fault_of(0).error;
  if (e == 0 && system_call(Call::Name, target, [&] { return ::rename(made.c_str(), target.c_str()); }) != 0)
    e = errno_to_error(errno);
  if (e != 0) {
    remove_made(made);
    return e;
  }
  trace(FileEvent::Kind::Rename, made, 0, {}, target);
  (void)flush_folder(folder_of(target));
  return 0;
}

int copy_file(std::string_view from, std::string_view to) {
  std::string data;
  if (int e = read_whole(from, data, INT64_C(1) << 30)) return e == ERR_BAD_FILE_MODE ? ERR_FILE_ACCESS : e;
  return write_whole_file(to, data);
}

namespace {

// Adds the name of a folder's entry (system form) to `names` in CP932, unless CP932 cannot hold
// it: converted back, it would name another file.
void add_name(std::vector<std::string>& names, const char* system_name) {
  bool lossless = true;
  std::string name = from_utf8(system_name, &lossless);
  if (lossless) names.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> list_files(std::string_view folder) {
  std::vector<std::string> names;
  const std::string dir = os_path(folder);
  detail::FolderNames d(dir);
  // A read of the names or a look at one that fails part-way is a folder that cannot be read:
  // a list cut short would pass for the whole of it.
  while (const dirent* e = d.next()) {
    struct stat st;
    const std::string entry = (dir.empty() ? std::string(".") : dir) + "/" + e->d_name;
    if (system_call(Call::Look, entry, [&] { return ::fstatat(d.fd(), e->d_name, &st, 0); }) != 0) {
      // Removed since the folder was read, or a link that names nothing: no file of it.
      if (errno == ENOENT || errno == ELOOP) continue;
      return {};
    }
    if (S_ISREG(st.st_mode)) add_name(names, e->d_name);
  }
  if (d.error() != 0) return {};
  return names;
}

int listed_files(std::string_view folder, std::vector<std::string>& out) {
  out.clear();
  detail::FolderNames d(os_path(folder));
  while (const dirent* e = d.next())
    if (e->d_type == DT_REG || e->d_type == DT_UNKNOWN) add_name(out, e->d_name);
  if (d.error() == 0) return 0;
  out.clear();
  return errno_to_error(d.error());
}

}  // namespace plat
