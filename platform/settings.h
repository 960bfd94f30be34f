// The settings file (VMRGUI.INI): the value of a key of a section, as every program of the
// system reads it. The format is described at the top of settings.cpp.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The value of `key` in `section` of the settings file `file`, looked up in the settings
// folder first and then under the name as given; the empty string when the file, the section
// or the key is missing, and on any file error. Shows nothing.
std::string read_setting(std::string_view file, std::string_view section, std::string_view key);

}  // namespace plat
