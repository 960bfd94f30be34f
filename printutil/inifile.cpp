// VMRGUI.INI as VMRPR reads it (only for the printers of printer ports 1 to 9, keys LPT1 to
// LPT9): found and read as the main program finds and reads it (platform/settings.cpp).
#include "platform/settings.h"
#include "printutil/printout.h"

namespace vmrpr {

std::string VMRGUI_INI_VALUE(std::string_view section, std::string_view key) {
  return plat::read_setting("VMRGUI.INI", section, key);
}

}  // namespace vmrpr
