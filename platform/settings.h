// The settings file (VMRGUI.INI): the value of a key of a section, as every program of the
// system reads it. The format is described at the top of settings.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// A settings file is a few lines; anything larger is not one and is not read.
inline constexpr int64_t MAX_SETTINGS_BYTES = INT64_C(1) << 20;

// The value of `key` in `section` of the settings file `file`, looked up in the settings
// folder first and, only when nothing at all stands there under that name, under the name as
// given; the empty string when the file, the section or the key is missing, and on any file
// error (a folder or a link that leads nowhere in the file's place too). Shows nothing.
std::string read_setting(std::string_view file, std::string_view section, std::string_view key);

// Why a settings file that exists cannot be taken as it was written.
enum class SettingsFault {
  None,
  NoPermission,       // this user may not read it
  FolderClosed,       // this user may not look into the settings folder
  NotAFolder,         // the settings folder's name is taken by something that is not a folder
  NotAFile,           // a folder, a pipe or a device stands at its name
  LinkNowhere,        // a link stands at its name and leads to nothing
  TooLarge,           // more than MAX_SETTINGS_BYTES
  ReadFailed,         // the system could not read it
  Empty,              // it holds nothing (or blanks only)
  Utf16,              // saved as UTF-16 (its text has a NUL byte beside every ASCII character)
  NulBytes,           // a NUL byte, which no text file holds: its blocks were never written
  Cut,                // its last line has no line end: it was cut while written or copied
  KeyOutsideSection,  // a key line before the first section header
  SectionSpelling,    // a header names the section asked for, but not as the reader finds it
  RepeatedSection,    // a section header repeats an earlier one: the reader never reaches its keys
  NoSection,          // the section asked for is not in it
};

struct SettingsFileState {
  bool exists = false;  // something stands where read_setting looks for the file
  std::string path;     // that name (CP932); empty when nothing stands there
  SettingsFault fault = SettingsFault::None;
  int line = 0;         // the line at fault (from 1), for NulBytes, Cut and the last four
  std::string header;   // RepeatedSection: the header line, as written (CP932)
};

// A value read together with what the file it came from is.
struct CheckedSetting {
  SettingsFileState file;
  std::string value;  // as read_setting gives it; empty unless the file is without fault
};

// The file read_setting reads, read whole and looked over for the callers that must not take a
// damaged file for a missing one. It exists when anything at all stands at its name (a folder, a
// pipe, a link that leads nowhere) or its folder cannot be looked into; then it must be a regular
// file this user can read whole, not empty, not UTF-16, without NUL bytes, its last line ended by
// a line end (a cut inside a value shows so), every key under a section, no section twice (of any
// name: the reader takes the first and never reaches the keys of the second), and it must hold
// `section` (the one the caller relies on) in the spelling the reader finds ("[varnel]" is not
// section VARNEL).
// Lines beginning with ";" or "#" before the first section are taken for comments there.
SettingsFileState inspect_settings_file(std::string_view file, std::string_view section);

// The value of `key` in `section`, from one reading of the file, with the state of that file.
CheckedSetting read_setting_checked(std::string_view file, std::string_view section, std::string_view key);

}  // namespace plat
