// The settings file VMRGUI.INI as every program of the system reads it: text lines in CP932
// (a file that is valid UTF-8 with bytes above 7Fh, as Linux editors write it, is read as
// UTF-8), ended by CR LF, CR or LF. Every line is trimmed of half- and full-width blanks; empty lines are skipped.
//
//   [NAME]          a section header: the line less its first and last character, compared
//                   byte for byte with the upper-cased request (so headers are upper case)
//   key = value     a key line: key before the first "=", value after it, both trimmed; keys
//                   match whatever the case of their ASCII letters
//
// A section ends at the next line that begins with "[" and holds no "=". Nothing writes it.
// Key lines before the first header belong to no section: the reader never finds them. Nor does
// it find the keys of a section whose header repeats an earlier one: it takes the first section
// of a name and ends its search at the next header.
//
// Whole: a file written out completely ends its last line with a line end (a 1Ah byte may follow)
// and holds no NUL byte. A file saved as UTF-16 (Windows editors offer it as "Unicode") holds a NUL
// byte beside every ASCII character: it is told as such, not as a damaged file. One cut while it was written or copied ends inside a line, and blocks a
// crash left unwritten read as NUL bytes; the callers that must not take such a file for the
// office's settings (inspect_settings_file) refuse it, the plain reader reads what it can.
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system_calls.h"

namespace {

using plat::SettingsFault;
using plat::detail::system_call;
using Call = plat::SystemCall::Kind;

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The whole file at `path` (CP932), or the fault that keeps it from being read whole.
SettingsFault read_whole(const std::string& path, std::string& out) {
  out.clear();
  const std::string os = plat::os_path(path);
  if (plat::testing::access_denied(os)) return SettingsFault::NoPermission;
  // Non-blocking, so that a named pipe planted under the name cannot hold the program.
  const int fd = system_call(Call::Open, os, [&] { return ::open(os.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return errno == EACCES || errno == EPERM ? SettingsFault::NoPermission : SettingsFault::ReadFailed;
  struct Closer {
    const std::string& os;
    int fd;
    ~Closer() { plat::detail::close_fd(os, fd); }
  } closer{os, fd};
  struct stat st;
  if (system_call(Call::Look, os, [&] { return fstat(fd, &st); }) != 0 || !S_ISREG(st.st_mode))
    return SettingsFault::ReadFailed;
  if (st.st_size > plat::MAX_SETTINGS_BYTES) return SettingsFault::TooLarge;
  char buf[65536];
  for (;;) {
    const ssize_t r = system_call(Call::Read, os, [&] { return ::read(fd, buf, sizeof buf); });
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return SettingsFault::ReadFailed;
    if (r == 0) return SettingsFault::None;
    out.append(buf, static_cast<size_t>(r));
    // Grown since it was measured.
    if (static_cast<int64_t>(out.size()) > plat::MAX_SETTINGS_BYTES) return SettingsFault::TooLarge;
  }
}

// What stands at `os` (system form), the last component not followed: nothing (false), or the
// file to read, or a fault that keeps it from being one (`fault` set).
bool look_at(const std::string& os, SettingsFault& fault) {
  const size_t slash = os.find_last_of('/');
  const std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : os.substr(0, slash);
  if (plat::testing::access_denied(folder)) {
    fault = SettingsFault::FolderClosed;
    return true;
  }
  struct stat st;
  if (system_call(Call::Look, os, [&] { return ::lstat(os.c_str(), &st); }) != 0) {
    if (errno == ENOENT) return false;
    fault = errno == EACCES ? SettingsFault::FolderClosed
            : errno == ENOTDIR ? SettingsFault::NotAFolder
                               : SettingsFault::ReadFailed;
    return true;
  }
  // A link is taken for the file it leads to: an office may keep the file elsewhere.
  if (S_ISLNK(st.st_mode) && system_call(Call::Look, os, [&] { return ::stat(os.c_str(), &st); }) != 0) {
    fault = errno == ENOENT ? SettingsFault::LinkNowhere
            : errno == EACCES ? SettingsFault::NoPermission
                              : SettingsFault::ReadFailed;
    return true;
  }
  if (!S_ISREG(st.st_mode)) fault = SettingsFault::NotAFile;
  return true;
}

// The file as read_setting finds it: in the settings folder, else under the name as given.
struct Loaded {
  plat::SettingsFileState state;
  std::string raw;                 // the bytes as read; only when the file was read whole
  std::vector<std::string> lines;  // CP932, trimmed; likewise
};

Loaded load(std::string_view file) {
  Loaded l;
  std::string folder = plat::settings_folder();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string in_folder = folder + std::string(file);
  SettingsFault fault = SettingsFault::None;
  if (look_at(plat::os_path(in_folder), fault)) {
    l.state.path = in_folder;
  } else if (look_at(plat::os_path(file), fault)) {
    // The same file, named so that a box about it says where it is.
    const bool relative = !file.empty() && file[0] != '/' && file[0] != '\\';
    l.state.path = relative ? plat::working_folder() + std::string(file) : std::string(file);
  } else {
    return l;
  }
  l.state.exists = true;
  l.state.fault = fault;
  if (fault != SettingsFault::None) return l;
  l.state.fault = read_whole(l.state.path, l.raw);
  if (l.state.fault != SettingsFault::None) return l;
  std::string bytes = l.raw;
  if (plat::looks_like_utf8(bytes)) bytes = plat::from_utf8(bytes);
  for (const std::string& raw : split_lines(bytes)) l.lines.push_back(plat::trim(raw));
  return l;
}

// The value of the key in the section, as the reader finds it.
std::string find_value(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
  const std::string want_section = plat::upper_ascii(plat::trim(section));
  const std::string want_key = plat::upper_ascii(plat::trim(key));
  bool in_section = false;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const size_t eq = plat::find_char(line, '=');
    if (!in_section) {
      if (line[0] != '[') continue;
      // A lone "[" names no section: the search ends there with nothing found.
      if (line.size() < 2) return "";
      if (line.substr(1, line.size() - 2) == want_section) in_section = true;
      continue;
    }
    if (eq != std::string::npos) {
      if (plat::upper_ascii(plat::trim(std::string_view(line).substr(0, eq))) == want_key)
        return plat::trim(std::string_view(line).substr(eq + 1));
    } else if (line[0] == '[') {
      return "";
    }
  }
  return "";
}

// The line (from 1) that holds byte `at` of the file's bytes, its lines ended as split_lines
// ends them.
int line_of(const std::string& raw, size_t at) {
  int line = 1;
  for (size_t i = 0; i < at && i < raw.size(); ++i) {
    if (raw[i] == '\n' || (raw[i] == '\r' && (i + 1 >= raw.size() || raw[i + 1] != '\n'))) ++line;
  }
  return line;
}

// Is the file UTF-16? Its byte-order mark (FF FE or FE FF) says so, or, without one, the text it
// begins with: a NUL byte beside every character of its first ASCII characters (a settings file
// begins with a header, a comment or a key).
bool utf16(const std::string& raw) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(raw[i]); };
  if (raw.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) return true;
  const size_t pairs = std::min<size_t>(raw.size() / 2, 16);
  if (pairs < 2) return false;
  bool little = true, big = true;
  for (size_t i = 0; i < pairs; ++i) {
    const unsigned char a = byte(2 * i), b = byte(2 * i + 1);
    little = little && a != 0 && a < 0x80 && b == 0;
    big = big && a == 0 && b != 0 && b < 0x80;
  }
  return little || big;
}

// What shows that the file is not whole: nothing in it, a NUL byte, a last line without its line
// end (a 1Ah byte at the very end is the old end-of-file mark; blanks after the last line end
// are no line). Before them, a file in UTF-16, whose NUL bytes are its encoding.
void find_damage(const std::string& raw, const std::vector<std::string>& lines, plat::SettingsFileState& state) {
  if (utf16(raw)) {
    state.fault = SettingsFault::Utf16;
    return;
  }
  bool blank = true;
  for (const std::string& l : lines)
    if (!l.empty()) blank = false;
  if (blank) {
    state.fault = SettingsFault::Empty;
    return;
  }
  if (const size_t nul = raw.find('\0'); nul != std::string::npos) {
    state.fault = SettingsFault::NulBytes;
    state.line = line_of(raw, nul);
    return;
  }
  size_t end = raw.size();
  if (end > 0 && raw[end - 1] == '\x1a') --end;
  const size_t last_end = raw.find_last_of("\r\n", end == 0 ? std::string::npos : end - 1);
  const size_t tail = last_end == std::string::npos ? 0 : last_end + 1;
  if (!plat::trim(std::string_view(raw).substr(tail, end - tail)).empty()) {
    state.fault = SettingsFault::Cut;
    state.line = line_of(raw, tail);
  }
}

// The first line whose key or header the reader would pass over although it was meant: a key
// before any header, a header of `section` in another spelling, or a header that repeats an
// earlier one (of any section: the reader passes over the second of every name); else whether
// `section` is there at all.
void find_content_fault(const std::vector<std::string>& lines, std::string_view section,
                        plat::SettingsFileState& state) {
  const std::string want_section = plat::upper_ascii(plat::trim(section));
  bool header_seen = false;
  bool found = false;
  std::set<std::string> names;  // of the headers met, as the reader compares them
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    const int number = static_cast<int>(i + 1);
    if (line[0] == '[') {
      header_seen = true;
      if (line.size() < 2) continue;
      const std::string name = line.substr(1, line.size() - 2);
      // A line that begins with "[" and holds "=" is a key line inside a section.
      if (plat::find_char(line, '=') == std::string::npos && !names.insert(name).second) {
        state.fault = SettingsFault::RepeatedSection;
        state.line = number;
        state.header = line;
        return;
      }
      if (name == want_section) found = true;
      if (name != want_section && plat::upper_ascii(plat::trim(name)) == want_section && line.back() == ']') {
        state.fault = SettingsFault::SectionSpelling;
        state.line = number;
        return;
      }
      continue;
    }
    if (header_seen || line[0] == ';' || line[0] == '#') continue;
    if (plat::find_char(line, '=') != std::string::npos) {
      state.fault = SettingsFault::KeyOutsideSection;
      state.line = number;
      return;
    }
  }
  if (!found) state.fault = SettingsFault::NoSection;
}

// Every fault of a file that was read whole, the damage first.
void inspect(Loaded& l, std::string_view section) {
  if (!l.state.exists || l.state.fault != SettingsFault::None) return;
  find_damage(l.raw, l.lines, l.state);
  if (l.state.fault == SettingsFault::None) find_content_fault(l.lines, section, l.state);
}

}  // namespace

namespace plat {

std::string read_setting(std::string_view file, std::string_view section, std::string_view key) {
  const Loaded l = load(file);
  if (!l.state.exists || l.state.fault != SettingsFault::None) return "";
  return find_value(l.lines, section, key);
}

SettingsFileState inspect_settings_file(std::string_view file, std::string_view section) {
  Loaded l = load(file);
  inspect(l, section);
  return l.state;
}

CheckedSetting read_setting_checked(std::string_view file, std::string_view section, std::string_view key) {
  Loaded l = load(file);
  inspect(l, section);
  CheckedSetting out;
  if (l.state.exists && l.state.fault == SettingsFault::None) out.value = find_value(l.lines, section, key);
  out.file = std::move(l.state);
  return out;
}

}  // namespace plat
