// The pull-down menu of a menu-bar entry: its items (read from the entry's item file, laid out
// in menus.cpp) as buttons of style 190 in a modal dialog level right under the entry.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

using vmrgui::state;

namespace {

constexpr int ITEM_RECORD = 256;
constexpr int ITEM_COUNT = 50;

// The items of an item file: records 1, 2, ... up to the first empty one.
std::vector<std::string> read_items(const std::string& path) {
  static const char* const place = "VMR_SHOW_MENU";
  std::vector<std::string> items;
  plat::FileGuard f(vmrgui::take_file_number(place));
  vmrgui::check_file(plat::open_random(f.get(), path, ITEM_RECORD), place);
  int64_t n = 0;
  vmrgui::check_file(plat::record_count(f.get(), n), place);
  n = std::min<int64_t>(n, ITEM_COUNT);
  for (int64_t i = 1; i <= n; ++i) {
    std::string rec;
    vmrgui::check_file(plat::get_record(f.get(), i, rec), place);
    const size_t length = rec.empty() ? 0 : static_cast<uint8_t>(rec[0]);
    if (length == 0) break;
    items.push_back(rec.substr(1, length));
  }
  return items;
}

bool item_in_use(int id) {
  return id >= 1 && id < vmrgui::CLOSE_BOX_ID && state().OBJECT_TABLE[id].IN_USE == 1;
}

}  // namespace

void VMR_SHOW_MENU(int16_t n) {
  auto& st = state();
  if (n < 0 || vmrgui::FIRST_MENU_ID + n >= vmrgui::OBJECT_COUNT)
    plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, "VMR_SHOW_MENU");
  const vmrgui::ObjectRecord entry = st.OBJECT_TABLE[vmrgui::FIRST_MENU_ID + n];
  const std::vector<std::string> items = read_items(st.CONTROL_TEXT[vmrgui::FIRST_MENU_ID + n]);
  if (items.empty()) return;
  size_t longest = 0;
  for (const auto& t : items) longest = std::max(longest, t.size());
  const auto L = static_cast<int16_t>(longest);
  const auto count = static_cast<int16_t>(items.size());

  const auto col = static_cast<int16_t>(vmrgui::round_even(static_cast<double>(entry.X1) / st.CELL_WIDTH));
  const auto row =
      static_cast<int16_t>(vmrgui::round_even(static_cast<double>(entry.Y1) / st.CELL_HEIGHT) + 1);
  VMR_CREATEDIALOG(col, row, static_cast<int16_t>(L + 3), count, 15, 0, 12, "");
  VMR_SETDIALOGMODAL(2);
  VMR_DELETE_EVENT();
  VMR_DELETE_EVENT();
  for (int16_t i = 1; i <= count; ++i) {
    int16_t c = 1, r = static_cast<int16_t>(i - 1);
    VMR_CREATE_BUTTON(i, c, r, L, COLOUR_WHITE, COLOUR_BLACK, 190, plat::pad_bytes(items[i - 1], longest));
  }

  int16_t current = 1;
  VMR_SETFOCUS(current);
  for (;;) {
    int k = VMR_EXTINPUT(current);
    const bool held = vmrgui::left_button_down();
    for (int i = 0; i < 3; ++i) VMR_DELETE_EVENT();
    if (k == VMR_KEY_MOUSE) {
      const int h = VMR_MAKE_EVENT();
      VMR_DELETE_EVENT();
      if (h > vmrgui::CLOSE_BOX_ID && held) {
        k = VMR_KEY_MOUSE;
      } else if (h >= 1 && h < vmrgui::CLOSE_BOX_ID) {
        current = static_cast<int16_t>(h);
        k = 0;
      } else if (h == 0 && held) {
        k = VMR_KEY_MOUSE;
      } else {
        k = 0;
      }
    } else if (k == VMR_KEY_DOWN) {
      current = static_cast<int16_t>(current + 1);
      if (!item_in_use(current)) current = 1;
    } else if (k == VMR_KEY_UP) {
      current = static_cast<int16_t>(current - 1);
      if (!item_in_use(current)) {
        for (int i = vmrgui::CLOSE_BOX_ID - 1; i >= 1; --i) {
          if (item_in_use(i)) {
            current = static_cast<int16_t>(i);
            break;
          }
        }
      }
    }
    // A program event that comes due closes the menu as Escape does, so the caller can run it.
    // The press that chose an item or closed the menu ends with the menu: it was the menu's.
    if (k == VMR_KEY_ESC || k == VMR_KEY_MOUSE || k == VMR_KEY_EVENT) {
      VMR_DESTROYWINDOW(VMR_GETHWND());
      vmrgui::wait_left_button_up();
      return;
    }
    if (k == VMR_KEY_ENTER || k == VMR_KEY_SPACE) {
      VMR_DESTROYWINDOW(VMR_GETHWND());
      for (int i = 0; i < 5; ++i) VMR_DELETE_EVENT();
      VMR_INSERT_EVENT(current, VMR_EV_MENUITEM);
      vmrgui::wait_left_button_up();
      return;
    }
  }
}
