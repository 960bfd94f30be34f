// VMRGUI.INI as VMRPR reads it (only for the printers of the old parallel ports): text lines in
// CP932, or UTF-8 when a Linux editor saved it, ended by CR LF, CR or LF; every line trimmed of
// half- and full-width blanks.
//
//   [NAME]        a section header, compared with the request in upper case
//   key = value   key before the first "=", value after it, both trimmed; ASCII letters of
//                 the key match in any case
//
// A section ends at the next line that begins with "[" and holds no "=". The file in the
// settings folder is used when it exists, else the one in the working folder; they are never
// merged.
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "printutil/printout.h"

namespace vmrpr {

namespace {

constexpr const char* INI_NAME = "VMRGUI.INI";
constexpr int64_t MAX_INI_BYTES = 1 << 20;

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

}  // namespace

std::string VMRGUI_INI_VALUE(std::string_view section, std::string_view key) {
  std::string folder = plat::settings_folder();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  std::string bytes;
  const std::string in_folder = folder + INI_NAME;
  const std::string path = plat::file_exists(in_folder) ? in_folder : std::string(INI_NAME);
  if (!plat::file_exists(path) || !plat::read_whole_file(path, bytes, MAX_INI_BYTES)) return "";
  if (plat::looks_like_utf8(bytes)) bytes = plat::from_utf8(bytes);

  const std::string want_section = plat::upper_ascii(plat::trim(section));
  const std::string want_key = plat::upper_ascii(plat::trim(key));
  bool inside = false;
  for (const std::string& raw : split_lines(bytes)) {
    const std::string line = plat::trim(raw);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (line.front() == '[' && eq == std::string::npos) {
      inside = line.size() >= 2 && line.substr(1, line.size() - 2) == want_section;
      continue;
    }
    if (!inside || eq == std::string::npos) continue;
    if (plat::upper_ascii(plat::trim(line.substr(0, eq))) == want_key)
      return plat::trim(line.substr(eq + 1));
  }
  return "";
}

}  // namespace vmrpr
