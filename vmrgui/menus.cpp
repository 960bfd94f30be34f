// The library's own menu bar: up to eight entries on the top row (objects 343 to 350), each
// with an item file in the private temporary folder named "QMEN" and the entry's number in
// upper-case hexadecimal, without extension (QMEN0 to QMEN7). The entry's CONTROL_TEXT holds
// the file's path; saving a level keeps the entries and their paths.
//
// Item file: records of 256 bytes, record i holding item i; created with 50 empty records.
//
//   offset  width  field
//        0      1  the length of the item text in bytes; 0 = no item
//        1    255  the item text, CP932, left-aligned, padded with blanks (20h)
//
// The pull-down list reads records 1, 2, ... up to 50 and stops at the first empty one.
#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

namespace {

constexpr int ITEM_RECORD = 256;
constexpr int ITEM_COUNT = 50;
constexpr int MENU_COUNT = 8;

std::string item_record(std::string_view text) {
  std::string rec(1, static_cast<char>(text.size()));
  rec += text;
  rec.resize(ITEM_RECORD, ' ');
  return rec;
}

void check_menu_number(int n, const char* place) {
  if (n < 0 || n >= MENU_COUNT) plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, place);
}

}  // namespace

namespace vmrgui {

std::string menu_file(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "QMEN%X", static_cast<unsigned>(n));
  return plat::temp_folder() + name;
}

}  // namespace vmrgui

void VMR_CREATE_MENU(int16_t n, std::string_view caption) {
  static const char* const place = "VMR_CREATE_MENU";
  auto& st = state();
  check_menu_number(n, place);
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  const int len = static_cast<int>(caption.size());
  const int id = vmrgui::FIRST_MENU_ID + n;

  int x = 0, x2 = 0, fore = 0;
  if (n == 0) {
    x2 = (len + 3) * cw - 1;
  } else {
    // An entry has its place right of the one before; without it there is no place to take.
    const ObjectRecord& prev = st.OBJECT_TABLE[id - 1];
    if (prev.IN_USE == 0) {
      static const std::string message = plat::from_utf8("メニュー設定が連番になっていません");
      plat::msgbox(message, plat::Buttons::Ok, plat::Icon::Stop, "");
      return;
    }
    x = prev.X2 + 1;
    x2 = x + (len + 5) * cw - 1;
    fore = COLOUR_TITLE;
  }
  VMR_MAKE_BOX(x, 0, x2, ch - 1, fore, COLOUR_WHITE, BOX_RAISED_THIN);
  const int c = vmrgui::round_even(static_cast<double>(x) / cw);
  if (n == 0) {
    VMR_PRINT(c + 1, 0, caption, COLOUR_BLACK, COLOUR_WHITE);
  } else {
    VMR_PRINT(c + 3, 0, caption, COLOUR_TITLE, COLOUR_WHITE);
    // The drop-down mark: lines from the top band to the middle point fill a small triangle.
    const int tip_x = (c + 2) * cw, tip_y = vmrgui::round_away(0.7 * ch);
    const int top_y = vmrgui::round_away(0.4 * ch);
    for (double k = (c + 1.6) * cw; k <= (c + 2.4) * cw + 1e-9; k += 1)
      VMR_MAKE_BOX(vmrgui::round_away(k), top_y, tip_x, tip_y, COLOUR_WHITE, COLOUR_WHITE, BOX_LINE);
  }

  ObjectRecord& o = st.OBJECT_TABLE[id];
  o.IN_USE = 1;
  o.PROTECT = 0;
  o.KIND = vmrgui::KIND_BUTTON;
  vmrgui::store_word(o.X1, x);
  o.Y1 = 0;
  vmrgui::store_word(o.X2, x2);
  vmrgui::store_word(o.Y2, ch - 1);
  o.FORE = static_cast<uint8_t>(fore);
  o.BACK = COLOUR_WHITE;
  o.STYLE = BOX_RAISED_THIN;

  const std::string path = vmrgui::menu_file(n);
  {
    plat::FileGuard f(vmrgui::take_file_number(place));
    vmrgui::check_file(plat::open_random(f.get(), path, ITEM_RECORD), place);
    const std::string empty = item_record("");
    for (int i = 1; i <= ITEM_COUNT; ++i)
      vmrgui::check_file(plat::put_record(f.get(), i, empty), place);
  }
  st.CONTROL_TEXT[id] = path;
}

void VMR_INSERT_MENU(int16_t n, int16_t item, std::string_view text) {
  static const char* const place = "VMR_INSERT_MENU";
  check_menu_number(n, place);
  if (text.size() > 255) plat::raise_error(vmrgui::ERR_TOO_LONG, place);
  plat::FileGuard f(vmrgui::take_file_number(place));
  vmrgui::check_file(
      plat::open_random(f.get(), state().CONTROL_TEXT[vmrgui::FIRST_MENU_ID + n], ITEM_RECORD),
      place);
  vmrgui::check_file(plat::put_record(f.get(), item, item_record(text)), place);
}
