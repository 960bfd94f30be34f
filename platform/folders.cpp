#include "folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "cp932.h"
#include "errors.h"
#include "files.h"

namespace plat {

namespace {

std::optional<uid_t> g_fake_owner;
std::optional<std::string> g_program_folder;
std::optional<std::string> g_denied_prefix;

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
  return base + "/varnel-" + std::to_string(getuid());
}

[[noreturn]] void refuse(const std::string& dir, const char* why) {
  raise_error(75, "temp_folder " + from_utf8(dir) + ": " + why);
}

}  // namespace

std::string temp_folder() {
  std::string dir = temp_folder_os();
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) refuse(dir, "cannot be created");
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) refuse(dir, "cannot be read");
  if (S_ISLNK(st.st_mode)) refuse(dir, "is a link");
  if (!S_ISDIR(st.st_mode)) refuse(dir, "is not a folder");
  uid_t owner = g_fake_owner ? *g_fake_owner : st.st_uid;
  if (owner != getuid()) refuse(dir, "belongs to another user");
  if ((st.st_mode & 07777) != 0700) {
    // Through a descriptor of the folder itself, so a link swapped in meanwhile is not followed.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) refuse(dir, "cannot be opened");
    int r = fchmod(fd, 0700);
    close(fd);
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
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  const bool usable = fstat(fd, &st) == 0 && st.st_uid == getuid() &&
                      ((st.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
  close(fd);
  if (usable) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

bool in_temp_folder(const std::string& os_path_utf8) {
  std::string dir = temp_folder_os() + "/";
  return os_path_utf8.compare(0, dir.size(), dir) == 0;
}

bool may_write(std::string_view path) {
  const std::string os = os_path(path);
  if (testing::access_denied(os)) return false;
  struct stat st;
  if (stat(os.c_str(), &st) != 0) return false;
  // Files are made and removed in a folder only when it can also be searched.
  const int wanted = S_ISDIR(st.st_mode) ? (W_OK | X_OK) : W_OK;
  // As the system will judge the opens: by the effective user, a read-only mount included.
  return faccessat(AT_FDCWD, os.c_str(), wanted, AT_EACCESS) == 0;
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

namespace testing {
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
