#include "folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cp932.h"
#include "errors.h"
#include "files.h"
#include "system_calls.h"

namespace plat {

using detail::system_call;
using Call = SystemCall::Kind;

namespace {

std::optional<uid_t> g_fake_owner;
std::optional<std::string> g_program_folder;
std::optional<std::string> g_denied_prefix;
std::optional<std::string> g_mount_table;
bool g_hide_locks = false;
std::optional<std::string> g_machine_name;

// The user never changes while the program runs: asked of the system once.
uid_t user_id() {
  static const uid_t uid = getuid();
  return uid;
}

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The system path (UTF-8, no trailing "/") of the private folder.
std::string temp_folder_os() {
  std::string base = env_value("TEMP");
  if (base.empty()) base = env_value("TMP");
  if (base.empty()) base = env_value("TMPDIR");
  if (base.empty()) base = "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/varnel-" + std::to_string(user_id());
}

[[noreturn]] void refuse(const std::string& dir, const char* why) {
  raise_error(75, "temp_folder " + from_utf8(dir) + ": " + why);
}

}  // namespace

std::string temp_folder() {
  std::string dir = temp_folder_os();
  // Looked at first and made only when missing: once made, each use costs one look.
  struct stat st;
  const auto look = [&] { return system_call(Call::Look, dir, [&] { return lstat(dir.c_str(), &st); }); };
  if (look() != 0) {
    if (errno != ENOENT) refuse(dir, "cannot be read");
    if (system_call(Call::Name, dir, [&] { return mkdir(dir.c_str(), 0700); }, true) != 0 && errno != EEXIST)
      refuse(dir, "cannot be created");
    if (look() != 0) refuse(dir, "cannot be read");
  }
  if (S_ISLNK(st.st_mode)) refuse(dir, "is a link");
  if (!S_ISDIR(st.st_mode)) refuse(dir, "is not a folder");
  uid_t owner = g_fake_owner ? *g_fake_owner : st.st_uid;
  if (owner != user_id()) refuse(dir, "belongs to another user");
  if ((st.st_mode & 07777) != 0700) {
    // Through a descriptor of the folder itself, so a link swapped in meanwhile is not followed.
    const int fd =
        system_call(Call::Open, dir, [&] { return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0) refuse(dir, "cannot be opened");
    const int r = system_call(Call::Permissions, dir, [fd] { return fchmod(fd, 0700); });
    detail::close_fd(dir, fd);
    if (r != 0) refuse(dir, "mode cannot be set");
  }
  return from_utf8(dir) + "/";
}

void provide_runtime_folder() {
  if (!env_value("XDG_RUNTIME_DIR").empty()) return;
  try {
    temp_folder();
  } catch (const RuntimeError&) {
    return;
  }
  // The private folder is the user's alone (0700), so nobody else can plant anything in it;
  // the checks below still refuse whatever is not a plain folder of the user's own.
  const std::string dir = temp_folder_os() + "/runtime";
  if (system_call(Call::Name, dir, [&] { return mkdir(dir.c_str(), 0700); }, true) != 0 && errno != EEXIST) return;
  const int fd =
      system_call(Call::Open, dir, [&] { return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return;
  struct stat st;
  const bool usable = system_call(Call::Look, dir, [&] { return fstat(fd, &st); }) == 0 && st.st_uid == getuid() &&
                      ((st.st_mode & 07777) == 0700 ||
                       system_call(Call::Permissions, dir, [fd] { return fchmod(fd, 0700); }) == 0);
  detail::close_fd(dir, fd);
  if (usable) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

bool in_temp_folder(const std::string& os_path_utf8) {
  std::string dir = temp_folder_os() + "/";
  return os_path_utf8.compare(0, dir.size(), dir) == 0;
}

RunningCopy::RunningCopy(std::string_view name) {
  try {
    path_ = os_path(temp_folder() + std::string(name) + ".RUN");
  } catch (const RuntimeError&) {
    return;  // the program tells a bad temporary folder at its first use of it
  }
  // The last copy removes the mark after it found itself alone: a lock taken meanwhile on the
  // file it removed counts for nobody, so the mark is taken again until the name gives it.
  const std::string& p = path_;
  for (int tries = 0; tries < 100; ++tries) {
    const int fd =
        system_call(Call::Open, p, [&] { return ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); },
                    true);
    if (fd < 0) return;
    int r;
    while ((r = system_call(Call::Lock, p, [fd] { return ::flock(fd, LOCK_SH); })) != 0 && errno == EINTR) {
    }
    struct stat held, named;
    if (r == 0 && system_call(Call::Look, p, [&] { return ::fstat(fd, &held); }) == 0 &&
        system_call(Call::Look, p, [&] { return ::lstat(p.c_str(), &named); }) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      return;
    }
    detail::close_fd(p, fd);
    if (r != 0) return;
  }
}

RunningCopy::~RunningCopy() {
  if (fd_ < 0) return;
  if (last_) (void)system_call(Call::Name, path_, [this] { return ::unlink(path_.c_str()); });
  detail::close_fd(path_, fd_);
}

bool RunningCopy::last() {
  if (fd_ < 0) return false;
  // The shared lock turns exclusive only where no other copy holds one.
  if (!last_) last_ = system_call(Call::Lock, path_, [this] { return ::flock(fd_, LOCK_EX | LOCK_NB); }) == 0;
  return last_;
}

bool may_write(std::string_view path) {
  bool allowed = false;
  return write_allowed(path, allowed) == 0 && allowed;
}

int write_allowed(std::string_view path, bool& allowed) {
  allowed = false;
  const std::string os = os_path(path);
  if (testing::access_denied(os)) return 0;
  struct stat st;
  if (system_call(Call::Look, os, [&] { return stat(os.c_str(), &st); }) != 0)
    return errno == ENOENT || errno == ENOTDIR ? 0 : detail::error_number(errno);
  // Files are made and removed in a folder only when it can also be searched.
  const int wanted = S_ISDIR(st.st_mode) ? (W_OK | X_OK) : W_OK;
  // As the system will judge the opens: by the effective user, a read-only mount included.
  if (system_call(Call::Look, os, [&] { return faccessat(AT_FDCWD, os.c_str(), wanted, AT_EACCESS); }) == 0) {
    allowed = true;
    return 0;
  }
  // What refuses the writes is an answer; anything else, a look that failed.
  const bool refused = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY || errno == ENOENT;
  return refused ? 0 : detail::error_number(errno);
}

std::string settings_folder() {
  std::string d = env_value("VARNEL_SYSCONFDIR");
  if (d.empty()) d = "/etc/varnel";
  if (d.back() != '/') d += '/';
  return from_utf8(d);
}

std::string working_folder() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  std::string d = from_utf8(buf);
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

int change_folder(std::string_view path) {
  return chdir(os_path(path).c_str()) == 0 ? 0 : 76;
}

std::string program_folder() {
  if (g_program_folder) {
    std::string d = *g_program_folder;
    if (d.empty() || d.back() != '/') d += '/';
    return d;
  }
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return from_utf8(p.substr(0, slash + 1));
}

namespace {

// The system's name of an error ("ENOLCK"): the words of the boxes are the program's, the
// error is for whoever sets up the file server.
std::string error_name(int e) {
  const char* name = ::strerrorname_np(e);
  return name ? name : std::to_string(e);
}

// The refusal `fault` for a call the system answered with `e` (detail: `what` and the error's
// name), unless the error says that the file server cannot be reached at all, or that the folder
// takes no writes or has no room: then that is what keeps the desktops from the folder, not its
// locks or its client's settings.
ShareCheck failed(ShareFault fault, int e, const std::string& what = {}) {
  if (detail::server_lost(e)) fault = ShareFault::Lost;
  else if (e == EROFS) fault = ShareFault::ReadOnly;
  else if (e == ENOSPC || e == EDQUOT) fault = ShareFault::DiskFull;
  return {fault, what + error_name(e)};
}

// As failed, for a call about the file `path` (system form) that is no lock: an error that is
// neither one of those nor one the refusal `fault` is about (`refusal`) is the file's failure, told
// with the file and the error, not as something that keeps the desktops from sharing the folder.
ShareCheck failed_file(ShareFault fault, int e, const std::string& path, bool refusal, const std::string& what = {}) {
  ShareCheck c = failed(fault, e, what);
  if (c.fault != fault || refusal) return c;
  return {ShareFault::FileFailed, from_utf8(path), detail::error_number(e)};
}

// A field of the mount table: a blank, tab, newline or backslash is written as \ooo.
std::string unescaped(const std::string& field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

// One line of the table of mounts. A bind mount shows `root`, a folder of the file system on
// `device`, at `point`; a mount of the file system itself has root "/".
struct Mount {
  std::string device;  // major:minor
  std::string root, point, type, source;
  std::string options;  // the mount's and its file system's, joined by ","
};

// The mounts this process sees, in the kernel's order.
std::vector<Mount> mount_table() {
  std::string table = g_mount_table ? *g_mount_table : std::string();
  if (!g_mount_table) {
    // The kernel's own file: it cannot be read only where /proc is not mounted, and then nothing
    // is judged from it (the lock tried on the folder still is).
    const std::string mounts = "/proc/self/mountinfo";
    const int fd = system_call(Call::Open, mounts, [&] { return ::open(mounts.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return {};
    char buf[65536];
    ssize_t n;
    while ((n = system_call(Call::Read, mounts, [&] { return ::read(fd, buf, sizeof buf); })) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      table.append(buf, static_cast<size_t>(n));
    }
    detail::close_fd(mounts, fd);
    if (n < 0) return {};
  }
  std::vector<Mount> out;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    // id parent major:minor root point options [optional fields] - type source super-options
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 6 || dash + 2 >= f.size()) continue;
    out.push_back(Mount{f[2], unescaped(f[3]), unescaped(f[4]), f[dash + 1], unescaped(f[dash + 2]),
                        f[5] + (dash + 3 < f.size() ? "," + f[dash + 3] : std::string())});
  }
  return out;
}

// The mount a folder (system form, links resolved) lies on: the longest mount point that holds
// it, the later line where two are the same (a mount over another).
std::optional<Mount> mount_of(const std::string& path, const std::vector<Mount>& table) {
  std::optional<Mount> best;
  for (const Mount& m : table) {
    const bool holds = m.point == "/" || path == m.point || path.compare(0, m.point.size() + 1, m.point + "/") == 0;
    if (!holds || (best && m.point.size() < best->point.size())) continue;
    best = m;
  }
  return best;
}

bool has_option(const std::string& options, const std::string& option) {
  return ("," + options + ",").find("," + option + ",") != std::string::npos;
}

// The option of an NFS or SMB mount that keeps locks to this machine, empty when none does.
std::string local_lock_option(const Mount& m) {
  if (m.type.rfind("nfs", 0) == 0) {
    for (const char* o : {"nolock", "local_lock=posix", "local_lock=all"})
      if (has_option(m.options, o)) return o;
  }
  if ((m.type == "cifs" || m.type == "smb3") && has_option(m.options, "nobrl")) return "nobrl";
  return {};
}

// FUSE file systems whose locks reach the other clients of their server.
constexpr const char* FUSE_WITH_SHARED_LOCKS[] = {"fuse.glusterfs"};

// The type of a FUSE mount whose locks stay with this client, empty for any other mount. A FUSE
// file system that does not pass locks to its server has them kept by this machine's kernel:
// two desktops (even two mounts on one) each get the lock.
std::string fuse_without_shared_locks(const Mount& m) {
  if (m.type != "fuse" && m.type.rfind("fuse.", 0) != 0) return {};
  for (const char* t : FUSE_WITH_SHARED_LOCKS)
    if (m.type == t) return {};
  return m.type;
}

// Where a GlusterFS volume shows its client's graph (under .meta): at the mount of the volume's
// top, the mount itself or, for a bind of a folder of the volume, another mount of the same
// client on this machine; empty when none is to be seen here.
std::string volume_top(const Mount& m, const std::vector<Mount>& table) {
  if (m.root == "/") return m.point;
  for (const Mount& o : table)
    if (o.device == m.device && o.root == "/") return o.point;
  return {};
}

// What a GlusterFS client shows of itself lies under ".meta" at the volume's top: its graph of
// translators (a folder per translator, with the translator's kind in its file "type") and its
// command line. Each read costs less than a millisecond; while the server does not answer, they
// may wait as every look at the folder does, until the client gives the server up (its
// ping-timeout), and then fail. What cannot be read leaves the client unjudged, and the check
// refuses: a desktop never shares a folder whose client it could not see.

// A file of .meta, whole: the client reports no size for these, so it is read to its end.
// nullopt with errno set when it cannot be read (more than any such file holds: EFBIG).
std::optional<std::string> meta_file(const std::string& path) {
  const int fd = system_call(Call::Open, path, [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return std::nullopt;
  constexpr size_t MOST = 1 << 20;
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = system_call(Call::Read, path, [&] { return ::read(fd, buf, sizeof buf); })) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<size_t>(n) > MOST) break;
    text.append(buf, static_cast<size_t>(n));
  }
  const int e = n < 0 ? errno : EFBIG;
  detail::close_fd(path, fd);
  if (n == 0) return text;
  errno = e;
  return std::nullopt;
}

// The refusal for a file of .meta that could not be read: the file and the system's error. What
// the client does not show as the check reads it (no such file, another form) is the client's
// matter; a read that fails as a failing disk's does (EIO) is the file's.
ShareCheck unread(const std::string& path, int e) {
  return failed_file(ShareFault::ClientUnread, e, path, e != EIO, from_utf8(path) + ": ");
}

// The caches of a GlusterFS client that keep file contents or attributes (the volume's
// quick-read, stat-prefetch and io-cache options), by their names in the client's graph.
ShareCheck glusterfs_caches(const std::string& top) {
  const std::string graph = top + "/.meta/graphs/active";
  detail::FolderNames d(graph);
  std::vector<std::string> found;
  while (const dirent* e = d.next()) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Beside the translators' folders the graph holds files (its "volfile"): no "type" there.
    const std::string path = graph + "/" + name + "/type";
    const std::optional<std::string> text = meta_file(path);
    if (!text && (errno == ENOTDIR || errno == ENOENT)) continue;
    if (!text) return unread(path, errno);
    std::string type = *text;
    while (!type.empty() && (type.back() == '\n' || type.back() == ' ')) type.pop_back();
    if (type == "performance/quick-read" || type == "performance/md-cache" || type == "performance/io-cache")
      found.push_back(name);
  }
  if (d.error() != 0) return unread(graph, d.error());
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  std::string out;
  for (const std::string& n : found) out += (out.empty() ? "" : ", ") + n;
  return {ShareFault::ClientCache, from_utf8(out)};
}

// The kernel's write-back cache, as the client's command line turns it on: the option as given,
// empty when it is off. With it the kernel keeps a file's length and written pages itself and
// takes no length from the server, so what another client appended stays unseen after a lock
// and a refresh. The command line is ".meta/cmdline", { "Cmdlinestr": "<the words>" }, the
// words as the client was started (mount -t glusterfs -o kernel-writeback-cache=yes starts it
// with --kernel-writeback-cache=yes). The option is on alone or with a true word of GlusterFS
// (1, on, yes, true, enable, in any case), the last one given counting; like every long option
// of the client it may be given by any beginning that no other option shares (--kernel-write=on).
// nullopt when the file is not in that form.
std::optional<std::string> writeback_option(const std::string& cmdline) {
  const std::string key = "\"Cmdlinestr\": \"";
  const size_t from = cmdline.find(key);
  const size_t to = cmdline.rfind('"');
  if (from == std::string::npos || to < from + key.size()) return std::nullopt;
  std::istringstream words(cmdline.substr(from + key.size(), to - from - key.size()));
  const std::string option = "kernel-writeback-cache";
  std::string on;
  for (std::string w; words >> w;) {
    if (w.rfind("--", 0) != 0) continue;
    const size_t eq = w.find('=');
    const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (name.empty() || option.compare(0, name.size(), name) != 0) continue;
    std::string value = eq == std::string::npos ? "on" : w.substr(eq + 1);
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool yes = value == "1" || value == "on" || value == "yes" || value == "true" || value == "enable";
    on = yes ? w : std::string();
  }
  return on;
}

// What the GlusterFS client whose volume's top is mounted at `top` shows of itself that keeps
// desktops from sharing a folder: its caches first (the volume's settings), then its own
// mount's write-back cache.
ShareCheck glusterfs_client(const std::string& top) {
  if (ShareCheck c = glusterfs_caches(top); c.fault != ShareFault::None) return c;
  const std::string path = top + "/.meta/cmdline";
  const std::optional<std::string> cmdline = meta_file(path);
  if (!cmdline) return unread(path, errno);
  const std::optional<std::string> writeback = writeback_option(*cmdline);
  if (!writeback) return unread(path, EBADMSG);
  if (!writeback->empty()) return {ShareFault::ClientWriteback, from_utf8(*writeback)};
  return {};
}

bool take_lock(const std::string& path, int fd, bool wait = false) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = SHARE_LOCK_OFFSET;
  fl.l_len = 1;
  for (;;) {
    if (system_call(Call::Lock, path, [&] { return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl); }) == 0)
      return true;
    if (errno != EINTR) return false;
  }
}

// The name of this process's check file in a shared folder: the machine's name and the process
// number, since desktops on other machines run processes of the same number and must neither
// meet this file nor have it taken away. Only letters, digits, '-' and '.' of the name are
// kept, so it cannot lead out of the folder.
std::string probe_name() {
  char host[256] = {};
  if (g_machine_name)
    g_machine_name->copy(host, sizeof host - 1);
  else if (::gethostname(host, sizeof host - 1) != 0)
    host[0] = '\0';
  std::string name = ".varnel-share-check-";
  for (const char* c = host; *c; ++c)
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '.')
      name += *c;
  return name + "-" + std::to_string(::getpid());
}

// Takes a lock on a file made in the folder and tries it through a second open.
ShareCheck probe_locks(const std::string& dir) {
  const std::string probe = dir + "/" + probe_name();
  const auto remove = [&probe] { return system_call(Call::Name, probe, [&] { return ::unlink(probe.c_str()); }); };
  (void)remove();  // what a killed check of this machine's process of the same number left
  const auto open = [&probe](int flags) {
    return system_call(Call::Open, probe, [&] { return ::open(probe.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600); },
                       (flags & O_CREAT) != 0);
  };
  // A file that cannot be made or opened there is refused by the folder's permissions (or an SMB
  // server's), or has failed.
  const auto unopened = [&probe](int e) {
    return failed_file(ShareFault::ProbeFile, e, probe, e == EACCES || e == EPERM);
  };
  const int first = open(O_RDWR | O_CREAT | O_EXCL);
  if (first < 0) return unopened(errno);
  ShareCheck out;
  const int second = open(O_RDWR);
  if (second < 0) {
    out = unopened(errno);
  } else if (!take_lock(probe, first)) {
    out = failed(ShareFault::LockFailed, errno);
  } else if (!g_hide_locks && !take_lock(probe, second)) {
    if (errno != EAGAIN && errno != EACCES) out = failed(ShareFault::LockFailed, errno);
  } else {
    out = {ShareFault::LockNotSeen, {}};
  }
  for (const int fd : {second, first})
    if (fd >= 0) detail::close_fd(probe, fd);
  (void)remove();
  return out;
}

}  // namespace

ShareCheck check_sharing(std::string_view folder) {
  std::string dir = os_path(folder);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) dir = ".";
  char real[PATH_MAX];
  const bool real_found = system_call(Call::Look, dir, [&] { return ::realpath(dir.c_str(), real) ? 0 : -1; }) == 0;
  const std::string resolved = real_found ? std::string(real) : dir;
  const std::vector<Mount> table = mount_table();
  if (const std::optional<Mount> m = mount_of(resolved, table)) {
    if (std::string o = local_lock_option(*m); !o.empty()) return {ShareFault::LocalLocks, o};
    if (std::string t = fuse_without_shared_locks(*m); !t.empty()) return {ShareFault::FuseLocks, from_utf8(t)};
    if (m->type == "fuse.glusterfs") {
      const std::string top = volume_top(*m, table);
      if (top.empty()) return {ShareFault::VolumeHidden, from_utf8(m->source)};
      if (ShareCheck c = glusterfs_client(top); c.fault != ShareFault::None) return c;
    }
  }
  return probe_locks(dir);
}

namespace testing {
void mount_table(std::optional<std::string> mountinfo) { g_mount_table = std::move(mountinfo); }
void hide_locks(bool hide) { g_hide_locks = hide; }
void machine_name(std::optional<std::string> name) { g_machine_name = std::move(name); }
std::string share_check_file() { return probe_name(); }
void fake_temp_owner(std::optional<unsigned> uid) {
  g_fake_owner = uid ? std::optional<uid_t>(static_cast<uid_t>(*uid)) : std::nullopt;
}
void set_program_folder(std::optional<std::string> folder) { g_program_folder = std::move(folder); }
void deny_access(std::optional<std::string> prefix) { g_denied_prefix = std::move(prefix); }
bool access_denied(std::string_view os_path_utf8) {
  return g_denied_prefix && os_path_utf8.substr(0, g_denied_prefix->size()) == *g_denied_prefix;
}
}  // namespace testing

}  // namespace plat
