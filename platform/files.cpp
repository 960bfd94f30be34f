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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cp932.h"
#include "folders.h"

namespace plat {

namespace {

enum class Mode { Random, Binary, Input, Output, Append };

struct OpenFile {
  int fd = -1;
  Mode mode = Mode::Binary;
  int reclen = 0;
  // Text input: the whole file, read at open, and the read position.
  std::string text;
  size_t pos = 0;
  // Text output: bytes not yet written.
  std::string out;
};

std::array<std::unique_ptr<OpenFile>, MAX_FILE_NUMBER + 1> g_files;

int errno_to_error(int e) {
  switch (e) {
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case ENOSPC: case EDQUOT: return ERR_DISK_FULL;
    case EMFILE: case ENFILE: return ERR_TOO_MANY_FILES;
    case EIO: return ERR_DEVICE_IO;
    default: return ERR_FILE_ACCESS;  // EACCES, EPERM, EISDIR, ELOOP, EAGAIN, EROFS...
  }
}

OpenFile* get(int fn) {
  if (fn < 1 || fn > MAX_FILE_NUMBER) return nullptr;
  return g_files[fn].get();
}

bool set_ofd_lock(int fd, short type, int64_t offset, int64_t length, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

// Opens the system file behind a CP932 path. Files in the private temporary folder are made
// 0600 and never opened through a link.
int open_fd(std::string_view path, int flags, int& fd) {
  if (path.empty()) return ERR_FILE_NOT_FOUND;
  std::string p = os_path(path);
  mode_t perms = 0666;
  if (in_temp_folder(p)) {
    flags |= O_NOFOLLOW;
    perms = 0600;
  }
  // Without O_NONBLOCK, opening a named pipe waits for a peer that may never come: the file is
  // opened non-blocking, and only files and devices are kept (in blocking mode again).
  fd = ::open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK, perms);
  if (fd < 0) return errno == ENXIO ? ERR_FILE_ACCESS : errno_to_error(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    fd = -1;
    return ERR_FILE_ACCESS;
  }
  return 0;
}

int take_number(int fn) {
  if (fn < 1 || fn > MAX_FILE_NUMBER) return ERR_BAD_FILE_NUMBER;
  if (g_files[fn]) return ERR_FILE_ALREADY_OPEN;
  return 0;
}

int open_locked(int fn, std::string_view path, Mode mode, int reclen, Share share, bool create) {
  if (int e = take_number(fn)) return e;
  int fd;
  if (int e = open_fd(path, O_RDWR | (create ? O_CREAT : 0), fd)) return e;
  short type = share == Share::Exclusive ? F_WRLCK : F_RDLCK;
  if (!set_ofd_lock(fd, type, SHARE_LOCK_OFFSET, 1, false)) {
    ::close(fd);
    return ERR_FILE_ACCESS;
  }
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->mode = mode;
  f->reclen = reclen;
  g_files[fn] = std::move(f);
  return 0;
}

bool write_all(int fd, const char* data, size_t n, int64_t offset) {
  while (n > 0) {
    ssize_t w = offset >= 0 ? ::pwrite(fd, data, n, offset) : ::write(fd, data, n);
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

// Reads the rest of a file into out; false on a read error or when it grows past max_bytes.
bool read_fd(int fd, std::string& out, int64_t max_bytes) {
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    out.append(buf, static_cast<size_t>(r));
    if (static_cast<int64_t>(out.size()) > max_bytes) return false;
  }
}

int flush_out(OpenFile& f) {
  if (f.out.empty()) return 0;
  bool ok = write_all(f.fd, f.out.data(), f.out.size(), -1);
  f.out.clear();
  return ok ? 0 : errno_to_error(errno);
}

}  // namespace

std::string os_path(std::string_view path) {
  // A path of bytes below 80h holds no two-byte character, and those bytes are the same
  // characters in CP932 and UTF-8: the common case needs no trip through the converter.
  if (std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }
  std::string p(path);
  for (size_t i = find_char(p, '\\'); i != std::string::npos; i = find_char(p, '\\', i + 1)) p[i] = '/';
  return to_utf8(p);
}

int free_file() {
  for (int i = 1; i <= MAX_FILE_NUMBER; ++i)
    if (!g_files[i]) return i;
  return 0;
}

bool is_open(int fn) { return get(fn) != nullptr; }

int open_random(int fn, std::string_view path, int reclen, Share share) {
  if (reclen < 1 || reclen > 2048) return ERR_BAD_RECORD_LENGTH;
  return open_locked(fn, path, Mode::Random, reclen, share, true);
}

int open_binary(int fn, std::string_view path, Share share, bool create) {
  return open_locked(fn, path, Mode::Binary, 1, share, create);
}

int open_input(int fn, std::string_view path) {
  if (int e = take_number(fn)) return e;
  int fd;
  if (int e = open_fd(path, O_RDONLY, fd)) return e;
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->mode = Mode::Input;
  if (!read_fd(fd, f->text, INT64_MAX)) {
    ::close(fd);
    return ERR_DEVICE_IO;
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
  // Closing the descriptor releases its share lock (OFD locks end with their open).
  if (::close(f->fd) != 0 && e == 0 && errno != EINTR) e = ERR_DEVICE_IO;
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

int64_t file_length(int fn) {
  OpenFile* f = get(fn);
  if (!f) return -1;
  if (f->mode == Mode::Input) return static_cast<int64_t>(f->text.size());
  flush_out(*f);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return -1;
  return st.st_size;
}

int64_t record_count(int fn) {
  OpenFile* f = get(fn);
  if (!f || f->mode != Mode::Random) return -1;
  int64_t len = file_length(fn);
  return (len + f->reclen - 1) / f->reclen;
}

int get_bytes(int fn, int64_t offset, size_t n, std::string& out) {
  OpenFile* f = get(fn);
  out.clear();
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random && f->mode != Mode::Binary) return ERR_BAD_FILE_MODE;
  if (offset < 0) return ERR_BAD_RECORD_NUMBER;
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(f->fd, out.data() + got, n - got, offset + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      out.clear();
      return errno_to_error(errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return 0;
}

int put_bytes(int fn, int64_t offset, std::string_view bytes) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (f->mode != Mode::Random && f->mode != Mode::Binary) return ERR_BAD_FILE_MODE;
  if (offset < 0) return ERR_BAD_RECORD_NUMBER;
  return write_all(f->fd, bytes.data(), bytes.size(), offset) ? 0 : errno_to_error(errno);
}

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
  flush_out(*f);
  return ::ftruncate(f->fd, length) == 0 ? 0 : errno_to_error(errno);
}

int flush_file(int fn, bool durable) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  if (int e = flush_out(*f)) return e;
  if (durable && ::fdatasync(f->fd) != 0) return errno_to_error(errno);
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
  return set_ofd_lock(f->fd, F_WRLCK, offset, length, wait) ? 0 : ERR_FILE_ACCESS;
}

int unlock_range(int fn, int64_t offset, int64_t length) {
  OpenFile* f = get(fn);
  if (!f) return ERR_BAD_FILE_NUMBER;
  return set_ofd_lock(f->fd, F_UNLCK, offset, length, false) ? 0 : ERR_FILE_ACCESS;
}

bool file_exists(std::string_view path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(os_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(std::string_view path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(os_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int delete_file(std::string_view path) {
  if (path.empty()) return ERR_FILE_NOT_FOUND;
  return ::unlink(os_path(path).c_str()) == 0 ? 0 : errno_to_error(errno);
}

int make_dir(std::string_view path) {
  if (path.empty()) return ERR_PATH_NOT_FOUND;
  if (::mkdir(os_path(path).c_str(), 0777) == 0) return 0;
  return errno == ENOENT ? ERR_PATH_NOT_FOUND : ERR_FILE_ACCESS;
}

bool read_whole_file(std::string_view path, std::string& out, int64_t max_bytes) {
  out.clear();
  int fd;
  if (open_fd(path, O_RDONLY, fd)) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > max_bytes) {
    ::close(fd);
    return false;
  }
  if (!read_fd(fd, out, max_bytes)) {
    ::close(fd);
    out.clear();
    return false;
  }
  ::close(fd);
  return true;
}

int write_whole_file(std::string_view path, std::string_view bytes) {
  int fd;
  if (int e = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, fd)) return e;
  bool ok = write_all(fd, bytes.data(), bytes.size(), -1);
  int e = ok ? 0 : errno_to_error(errno);
  ::close(fd);
  return e;
}

int copy_file(std::string_view from, std::string_view to) {
  std::string data;
  if (!file_exists(from)) return ERR_FILE_NOT_FOUND;
  if (!read_whole_file(from, data)) return ERR_FILE_ACCESS;
  return write_whole_file(to, data);
}

std::vector<std::string> list_files(std::string_view folder) {
  std::vector<std::string> names;
  const std::string dir = os_path(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), &::closedir);
  if (!d) return names;
  while (const dirent* e = ::readdir(d.get())) {
    struct stat st;
    if (::fstatat(::dirfd(d.get()), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    bool lossless = true;
    std::string name = from_utf8(e->d_name, &lossless);
    if (lossless) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace plat
