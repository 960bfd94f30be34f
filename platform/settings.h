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
// folder first and then under the name as given; the empty string when the file, the section
// or the key is missing, and on any file error. Shows nothing.
std::string read_setting(std::string_view file, std::string_view section, std::string_view key);

// Why a settings file that exists cannot be taken as it was written.
enum class SettingsFault {
  None,
  NoPermission,       // this user may not read it
  TooLarge,           // more than MAX_SETTINGS_BYTES
  ReadFailed,         // the system could not read it
  KeyOutsideSection,  // a key line before the first section header
  SectionSpelling,    // a header names the section asked for, but not as the reader finds it
};

struct SettingsFileState {
  bool exists = false;  // the file read_setting reads is there
  std::string path;     // that file (CP932); empty when it is missing
  SettingsFault fault = SettingsFault::None;
  int line = 0;         // the line at fault (from 1), for the last two faults
};

// A value read together with what the file it came from is.
struct CheckedSetting {
  SettingsFileState file;
  std::string value;  // as read_setting gives it; empty unless the file is without fault
};

// The file read_setting reads, read whole and looked over for the callers that must not take a
// file they cannot read for a missing one: whether it exists and, when it does, whether it can
// be read whole and holds every key under a section, and `section` (the one the caller relies
// on) only in the spelling the reader finds ("[varnel]" is not section VARNEL). Lines beginning
// with ";" or "#" before the first section are taken for comments there.
SettingsFileState inspect_settings_file(std::string_view file, std::string_view section);

// The value of `key` in `section`, from one reading of the file, with the state of that file.
CheckedSetting read_setting_checked(std::string_view file, std::string_view section, std::string_view key);

}  // namespace plat
