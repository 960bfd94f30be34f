#include <string>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "vmrgui/vmrgui.h"

using vmrgui::state;

namespace {

// The cell width that FONTSIZE "-1" to "6" chooses; 8 for any other value.
int cell_width_from_setting(const std::string& v) {
  static const char* const values[] = {"-1", "0", "1", "2", "3", "4", "5", "6"};
  for (int i = 0; i < 8; ++i)
    if (v == values[i]) return 5 + i;
  return 8;
}

bool all_hex(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// True for a file the library leaves in the temporary folder: saved levels (QDLG, QDLF, QBMP),
// list rows (QLST) and menu items (QMEN). They can hold what was typed, passwords too.
bool is_library_temp_file(std::string_view name) {
  auto stem_is_hex = [&](std::string_view prefix, std::string_view ext) {
    if (name.size() <= prefix.size() + ext.size()) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    if (name.substr(name.size() - ext.size()) != ext) return false;
    return all_hex(name.substr(prefix.size(), name.size() - prefix.size() - ext.size()));
  };
  return stem_is_hex("QDLG", ".TMP") || stem_is_hex("QDLF", ".TMP") ||
         stem_is_hex("QBMP", ".BMP") || stem_is_hex("QLST", ".TMP") || stem_is_hex("QMEN", "");
}

}  // namespace

int vmrgui::remove_temp_files() {
  const std::string folder = plat::temp_folder();
  int failed = 0;
  for (const std::string& name : plat::list_files(folder)) {
    if (!is_library_temp_file(name)) continue;
    const int rc = plat::delete_file(folder + name);
    if (!plat::file_ok(rc) && rc != plat::ERR_FILE_NOT_FOUND && failed == 0) failed = rc;
  }
  return failed;
}

void VMR_SYSTEMINITIALIZE() {
  auto& st = state();
  plat::Env& env = plat::env();
  const std::string font_size = GETINI(VMRGUI_INI, "FONT", "FONTSIZE");

  int logical_w = 0, logical_h = 0;
  env.logical_screen(logical_w, logical_h);
  if (env.mapping_mode() == 0) {
    st.CELL_WIDTH = static_cast<int16_t>(vmrgui::round_even((logical_w - 1) / 80.0));
    st.CELL_HEIGHT = static_cast<int16_t>(2 * st.CELL_WIDTH + 4);
  } else {
    st.CELL_WIDTH = static_cast<int16_t>(cell_width_from_setting(font_size));
    st.CELL_HEIGHT = static_cast<int16_t>(2 * st.CELL_WIDTH + 4);
    static const std::string gothic = plat::from_utf8("ＭＳ ゴシック");
    env.surface().set_font(gothic, 2 * st.CELL_WIDTH);
  }

  env.surface().fill_box(0, 0, 2000, 2000, COLOUR_SILVER);
  st.WINDOW_FORE = COLOUR_SILVER;
  st.WINDOW_BACK = COLOUR_BLACK;
  for (int n = 1; n <= 12; ++n) {
    const char keys[2] = {static_cast<char>(VMR_KEY_FN), static_cast<char>(VMR_KEY_F1 - 1 + n)};
    env.define_function_key(n, std::string_view(keys, 2));
  }
  VMR_INSERT_EVENT(0, VMR_EV_OPEN);
  st.SCREEN_WIDTH = static_cast<int16_t>(logical_w - 1);
  st.SCREEN_HEIGHT = static_cast<int16_t>(logical_h - 1);
  // What an earlier run left would be read back as a level of this run: a file that cannot be
  // removed ends the program.
  if (const int rc = vmrgui::remove_temp_files()) plat::raise_error(rc, "VMR_SYSTEMINITIALIZE");
  st.CURRENT_LEVEL = -1;
  env.surface().set_palette(COLOUR_TITLE, 0, 128, 191);
  st.CLOCK_COLUMN = static_cast<int16_t>(
      vmrgui::round_even(static_cast<double>(st.SCREEN_WIDTH) / st.CELL_WIDTH - 24));
  if (GETINI(VMRGUI_INI, "SYSTEM", "BMPREDRAW") == "1") st.BMP_REDRAW = 1;
}
