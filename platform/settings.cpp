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
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings.h"

namespace {

// A settings file is a few lines; anything near this size is not one.
constexpr int64_t MAX_SETTINGS_BYTES = INT64_C(1) << 20;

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

namespace plat {

std::string read_setting(std::string_view file, std::string_view section, std::string_view key) {
  std::string bytes;
  std::string folder = plat::settings_folder();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string in_folder = folder + std::string(file);
  if (plat::file_exists(in_folder)) {
    if (!plat::read_whole_file(in_folder, bytes, MAX_SETTINGS_BYTES)) return "";
  } else if (plat::file_exists(file)) {
    if (!plat::read_whole_file(file, bytes, MAX_SETTINGS_BYTES)) return "";
  } else {
    return "";
  }
  if (plat::looks_like_utf8(bytes)) bytes = plat::from_utf8(bytes);

  const std::string want_section = plat::upper_ascii(plat::trim(section));
  const std::string want_key = plat::upper_ascii(plat::trim(key));
  bool in_section = false;
  for (const std::string& raw : split_lines(bytes)) {
    const std::string line = plat::trim(raw);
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

}  // namespace plat
