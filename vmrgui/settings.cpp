// GETINI: the screen library's reader of the settings file (the format and the lookup are the
// platform's, shared with the print utility: platform/settings.cpp).
#include "platform/settings.h"
#include "vmrgui/vmrgui.h"

std::string GETINI(std::string_view file, std::string_view section, std::string_view key) {
  return plat::read_setting(file, section, key);
}
