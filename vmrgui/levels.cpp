// Dialog levels saved to the private temporary folder, restored and closed.
//
// Only the current level lives in the tables; every other open level lives in three files
// named by the prefix, the level number in upper-case hexadecimal without leading zeros, and
// the extension (level 10: QDLGA.TMP, QDLFA.TMP, QBMPA.BMP).
//
// "QDLG" + hex + ".TMP": the object table, 351 records of 29 bytes (10,179 bytes), no header;
// record n (from 1) holds object n - 1. Bytes unsigned, 16-bit values signed little-endian:
//
//   offset  width  field          offset  width  field
//        0  u8     IN_USE             14  u8     FORE
//        1  u8     PROTECT            15  u8     BACK
//        2  u8     KIND               16  i16    STYLE
//        3  u8     COL                18  u8     MODE
//        4  u8     ROW                19  u8     CHECK
//        5  u8     WIDTH              20  u8     GROUP
//        6  i16    X1                 21  i16    FIRST
//        8  i16    Y1                 23  i16    LAST
//       10  i16    X2                 25  i16    POSITION
//       12  i16    Y2                 27  i16    LINK
//
// "QDLF" + hex + ".TMP": a text file of 1,054 lines, each ended by CR LF: lines 1 to 351 the
// CONTROL_TEXT of ids 0 to 350, lines 352 to 702 their CONTROL_MASK, lines 703 to 1,053 their
// CONTROL_TAG, line 1,054 FOCUS_ID as a blank (or "-"), the digits and a blank; read back, a
// line that is no whole number is run-time error 13 and one outside 16 bits error 6, never a
// focus made of garbage. Strings stand
// as they are, with two exceptions so that a string holding a CR keeps its line: the byte 10h
// is written 10h 10h and a CR is written 10h "M". (10h is never part of a two-byte character
// and never typed.) The text of a password field (a field of input mode 99) is an empty line:
// it stays in memory (SAVED_PASSWORDS) and is put back from there, so no password lies in the
// temporary folder, not even after a crash or a kill.
//
// Each file is written with one write and read with one read: the tables are encoded and
// decoded in memory.
//
// "QBMP" + hex + ".BMP": with BMP_REDRAW 1, the picture of object 0's box (X2 - X1 + 1 pixels
// wide, Y2 - Y1 high, 2000 standing for the drawing area's far edge) as an 8-bit indexed BMP
// with the surface's palette, so putting it back restores the buffer exactly.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/coding.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

namespace vmrgui {

constexpr int OBJECT_RECORD_SIZE = 29;
constexpr uint8_t PASSWORD_MODE = 99;  // the input mode of a password field
constexpr int STRING_FILE_LINES = 3 * OBJECT_COUNT + 1;

namespace {

// The name of a level file in `folder` (the private temporary folder, looked up once by each
// operation on the level).
std::string level_file_in(const std::string& folder, std::string_view prefix, int level, std::string_view ext) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(level));
  return folder + std::string(prefix) + hex + std::string(ext);
}

}  // namespace

std::string level_file(std::string_view prefix, int level, std::string_view ext) {
  return level_file_in(plat::temp_folder(), prefix, level, ext);
}

namespace {

using plat::get_i16;
using plat::get_u8;
using plat::put_i16;
using plat::put_u8;

}  // namespace

namespace {

// Writes the 29 bytes of an object record at b[at].
void put_object(std::string& b, size_t at, const ObjectRecord& o) {
  put_u8(b, at + 0, o.IN_USE);
  put_u8(b, at + 1, o.PROTECT);
  put_u8(b, at + 2, o.KIND);
  put_u8(b, at + 3, o.COL);
  put_u8(b, at + 4, o.ROW);
  put_u8(b, at + 5, o.WIDTH);
  put_i16(b, at + 6, o.X1);
  put_i16(b, at + 8, o.Y1);
  put_i16(b, at + 10, o.X2);
  put_i16(b, at + 12, o.Y2);
  put_u8(b, at + 14, o.FORE);
  put_u8(b, at + 15, o.BACK);
  put_i16(b, at + 16, o.STYLE);
  put_u8(b, at + 18, o.MODE);
  put_u8(b, at + 19, o.CHECK);
  put_u8(b, at + 20, o.GROUP);
  put_i16(b, at + 21, o.FIRST);
  put_i16(b, at + 23, o.LAST);
  put_i16(b, at + 25, o.POSITION);
  put_i16(b, at + 27, o.LINK);
}

// The object record of the 29 bytes at b[at] (b holds them all).
ObjectRecord get_object(std::string_view b, size_t at) {
  ObjectRecord o;
  o.IN_USE = get_u8(b, at + 0);
  o.PROTECT = get_u8(b, at + 1);
  o.KIND = get_u8(b, at + 2);
  o.COL = get_u8(b, at + 3);
  o.ROW = get_u8(b, at + 4);
  o.WIDTH = get_u8(b, at + 5);
  o.X1 = get_i16(b, at + 6);
  o.Y1 = get_i16(b, at + 8);
  o.X2 = get_i16(b, at + 10);
  o.Y2 = get_i16(b, at + 12);
  o.FORE = get_u8(b, at + 14);
  o.BACK = get_u8(b, at + 15);
  o.STYLE = get_i16(b, at + 16);
  o.MODE = get_u8(b, at + 18);
  o.CHECK = get_u8(b, at + 19);
  o.GROUP = get_u8(b, at + 20);
  o.FIRST = get_i16(b, at + 21);
  o.LAST = get_i16(b, at + 23);
  o.POSITION = get_i16(b, at + 25);
  o.LINK = get_i16(b, at + 27);
  return o;
}

// True for a field whose text is a password (typed and shown masked).
bool is_password_field(const ObjectRecord& o) { return o.KIND == KIND_FIELD && o.MODE == PASSWORD_MODE; }

}  // namespace

// The 29 bytes of an object record as the level file holds them.
std::string encode_object(const ObjectRecord& o) {
  std::string b(OBJECT_RECORD_SIZE, '\0');
  put_object(b, 0, o);
  return b;
}

// The object record of 29 level-file bytes (missing bytes read as 0).
ObjectRecord decode_object(std::string_view bytes) {
  std::string b(bytes.substr(0, OBJECT_RECORD_SIZE));
  b.resize(OBJECT_RECORD_SIZE, '\0');
  return get_object(b, 0);
}


// A string as one line of the string file (its CR LF not included), appended to out; and back.
void escape_line(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '\x10') {
      out += "\x10\x10";
    } else if (c == '\r') {
      out += "\x10M";
    } else {
      out += c;
    }
  }
}

std::string unescape_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x10' && i + 1 < s.size() && (s[i + 1] == '\x10' || s[i + 1] == 'M')) {
      out += s[i + 1] == 'M' ? '\r' : '\x10';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace vmrgui

namespace {

// A file error of the level files ends the program, as nothing can be restored after it.
void check(int rc, const char* place) {
  if (!plat::file_ok(rc)) plat::raise_error(rc, place);
}

int take_file_number(const char* place) {
  const int fn = plat::free_file();
  if (fn == 0) plat::raise_error(plat::ERR_TOO_MANY_FILES, place);
  return fn;
}

// The FOCUS_ID line of a string file: blanks, an optional "-", digits, blanks.
int16_t focus_from_line(std::string_view line, const char* place) {
  const size_t from = line.find_first_not_of(' ');
  const size_t to = line.find_last_not_of(' ');
  if (from == std::string_view::npos) plat::raise_error(vmrgui::ERR_NOT_A_NUMBER, place);
  const char* first = line.data() + from;
  const char* last = line.data() + to + 1;
  int16_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::invalid_argument || end != last) plat::raise_error(vmrgui::ERR_NOT_A_NUMBER, place);
  if (ec == std::errc::result_out_of_range) plat::raise_error(plat::ERR_OVERFLOW, place);
  return value;
}

}  // namespace

void VMR_PUSH_INF(int16_t level) {
  static const char* const place = "VMR_PUSH_INF";
  auto& st = state();
  plat::Env& env = plat::env();
  const std::string folder = plat::temp_folder();

  if (st.BMP_REDRAW == 1) {
    const ObjectRecord& o = st.OBJECT_TABLE[0];
    int w = o.X2 - o.X1, h = o.Y2 - o.Y1;
    int dw = 0, dh = 0;
    env.drawing_area_size(dw, dh);
    if (w == 2000) w = dw;
    if (h == 2000) h = dh;
    const std::string bmp = vmrgui::level_file_in(folder, "QBMP", level, ".BMP");
    if (plat::file_exists(bmp)) check(plat::delete_file(bmp), place);
    // No error is reported: without its picture the level is repainted from its records.
    const plat::Rect box{o.X1, o.Y1, o.X1 + w, o.Y1 + h - 1};
    if (h > 0) static_cast<void>(env.surface().save_bmp(bmp, box));
  }

  // The object table, encoded whole: the menu-bar entries 343 to 350 stay in use.
  std::string objects(static_cast<size_t>(vmrgui::OBJECT_COUNT) * vmrgui::OBJECT_RECORD_SIZE, '\0');
  for (int id = 0; id < vmrgui::OBJECT_COUNT; ++id) {
    vmrgui::put_object(objects, static_cast<size_t>(id) * vmrgui::OBJECT_RECORD_SIZE, st.OBJECT_TABLE[id]);
    if (id < vmrgui::FIRST_MENU_ID) st.OBJECT_TABLE[id].IN_USE = 0;
  }
  {
    plat::FileGuard f(take_file_number(place));
    check(plat::open_random(f.get(), vmrgui::level_file_in(folder, "QDLG", level, ".TMP"),
                            vmrgui::OBJECT_RECORD_SIZE),
          place);
    check(plat::put_bytes(f.get(), 0, objects), place);
    check(plat::close_file(f.release()), place);
  }

  // The strings, encoded whole; the texts of password fields stay in memory.
  std::vector<std::pair<int16_t, std::string>>& passwords = st.SAVED_PASSWORDS[level];
  passwords.clear();
  std::string lines;
  auto line = [&lines](std::string_view s) {
    vmrgui::escape_line(lines, s);
    lines += "\r\n";
  };
  for (int id = 0; id < vmrgui::OBJECT_COUNT; ++id) {
    std::string& text = st.CONTROL_TEXT[id];
    if (vmrgui::is_password_field(st.OBJECT_TABLE[id]) && !text.empty()) {
      passwords.emplace_back(static_cast<int16_t>(id), text);
      line("");
    } else {
      line(text);
    }
    if (id < vmrgui::FIRST_MENU_ID) text.clear();
  }
  for (auto& mask : st.CONTROL_MASK) {
    line(mask);
    mask.clear();
  }
  for (auto& tag : st.CONTROL_TAG) {
    line(tag);
    tag.clear();
  }
  const int focus = st.FOCUS_ID;
  line((focus < 0 ? "-" : " ") + std::to_string(focus < 0 ? -focus : focus) + " ");

  plat::FileGuard f(take_file_number(place));
  check(plat::open_output(f.get(), vmrgui::level_file_in(folder, "QDLF", level, ".TMP")), place);
  check(plat::print_text(f.get(), lines), place);
  check(plat::close_file(f.release()), place);
}

int16_t VMR_PUL_INF(int16_t level) {
  static const char* const place = "VMR_PUL_INF";
  auto& st = state();
  const std::string folder = plat::temp_folder();
  const std::string objects = vmrgui::level_file_in(folder, "QDLG", level, ".TMP");

  {
    plat::FileGuard f(take_file_number(place));
    // No object file (or none that is a file of its own) is a level not saved.
    const int opened = plat::open_random(f.get(), objects, vmrgui::OBJECT_RECORD_SIZE, plat::Share::Shared, false,
                                         plat::Links::Refuse);
    if (opened == plat::ERR_FILE_NOT_FOUND || opened == plat::ERR_NOT_REGULAR_FILE) {
      f.release();
      return vmrgui::LEVEL_NOT_SAVED;
    }
    check(opened, place);
    std::string bytes;
    constexpr size_t length = static_cast<size_t>(vmrgui::OBJECT_COUNT) * vmrgui::OBJECT_RECORD_SIZE;
    check(plat::get_bytes(f.get(), 0, length, bytes), place);
    if (bytes.empty()) {
      // An empty object file is a level never saved: it goes, and nothing is restored.
      static_cast<void>(plat::close_file(f.release()));
      static_cast<void>(plat::delete_file(objects));
      return vmrgui::LEVEL_NOT_SAVED;
    }
    check(plat::close_file(f.release()), place);
    // Bytes the file does not hold read as 0, as records read past its end do.
    bytes.resize(length, '\0');
    for (int id = 0; id < vmrgui::OBJECT_COUNT; ++id)
      st.OBJECT_TABLE[id] = vmrgui::get_object(bytes, static_cast<size_t>(id) * vmrgui::OBJECT_RECORD_SIZE);
  }

  {
    plat::FileGuard f(take_file_number(place));
    check(plat::open_input(f.get(), vmrgui::level_file_in(folder, "QDLF", level, ".TMP")), place);
    std::string line;
    for (auto* table : {&st.CONTROL_TEXT, &st.CONTROL_MASK, &st.CONTROL_TAG}) {
      for (auto& s : *table) {
        check(plat::line_input(f.get(), line), place);
        s = vmrgui::unescape_line(line);
      }
    }
    check(plat::line_input(f.get(), line), place);
    st.FOCUS_ID = focus_from_line(line, place);
    check(plat::close_file(f.release()), place);
    if (const auto kept = st.SAVED_PASSWORDS.find(level); kept != st.SAVED_PASSWORDS.end())
      for (const auto& [id, text] : kept->second) st.CONTROL_TEXT[id] = text;
  }

  int16_t result = vmrgui::LEVEL_RESTORED;
  if (st.BMP_REDRAW == 1) {
    const std::string bmp = vmrgui::level_file_in(folder, "QBMP", level, ".BMP");
    const ObjectRecord& o = st.OBJECT_TABLE[0];
    if (plat::file_exists(bmp) && plat::env().surface().load_bmp(bmp, o.X1, o.Y1))
      result = vmrgui::LEVEL_RESTORED_WITH_PICTURE;
  }
  return result;
}

namespace vmrgui {

void repaint_level(bool covered) {
  auto& st = state();
  const ObjectRecord o = st.OBJECT_TABLE[0];
  const std::string title = st.CONTROL_TEXT[0];
  if (o.KIND == vmrgui::KIND_WINDOW) {
    int16_t right = o.WIDTH, bottom = o.MODE;
    VMR_CREATEWINDOW(o.COL, o.ROW, right, bottom, o.FORE, o.BACK, o.STYLE);
  } else if (o.KIND == vmrgui::KIND_DIALOG) {
    VMR_CREATEDIALOG(o.COL, o.ROW, o.WIDTH, o.MODE, o.FORE, o.BACK, o.STYLE, title);
    if (covered) VMR_DEACTIVE(o.COL, o.ROW, o.WIDTH, o.MODE, o.FORE, o.BACK, o.STYLE, title);
  }
  VMR_DIALOG_REFRESH();
}

}  // namespace vmrgui

void VMR_DESTROYWINDOW(int16_t level) {
  auto& st = state();
  plat::Surface& surface = plat::env().surface();
  if (level < 1 || level > vmrgui::LEVEL_COUNT) plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, "VMR_DESTROYWINDOW");

  if (level != st.CURRENT_LEVEL) {
    VMR_PUSH_INF(st.CURRENT_LEVEL);
    // Only the closed level's records are wanted (its box is what gets repainted), not its picture.
    static_cast<void>(VMR_PUL_INF(level));
  }

  if (VMR_GETEVENTCODE() == VMR_EV_DESTROY) {
    VMR_DELETE_EVENT();
  } else {
    for (int i = 0; i < 5; ++i) VMR_DELETE_EVENT();
    VMR_INSERT_EVENT(0, VMR_EV_OPEN);
  }

  auto& order = st.LEVEL_ORDER;
  for (int i = 0; i < vmrgui::LEVEL_COUNT; ++i) {
    if (order[i] != level) continue;
    for (int j = i; j < vmrgui::LEVEL_COUNT - 1; ++j) order[j] = order[j + 1];
    order[vmrgui::LEVEL_COUNT - 1] = 0;
    break;
  }

  // Repaint only what the closed level covered, below the menu-bar row, and inside the drawing
  // area as it is now (the window may have been maximised since start-up).
  int dw = 0, dh = 0;
  plat::env().drawing_area_size(dw, dh);
  const ObjectRecord& o = st.OBJECT_TABLE[0];
  plat::Rect clip{std::max<int>(o.X1, 0), std::max<int>(o.Y1, st.CELL_HEIGHT),
                  std::min<int>(o.X2, dw - 1), std::min<int>(o.Y2, dh - 1)};
  surface.set_clip(clip);

  // A level closed while current may have no files; either way they are never read again.
  const std::string folder = plat::temp_folder();
  static_cast<void>(plat::delete_file(vmrgui::level_file_in(folder, "QDLG", level, ".TMP")));
  static_cast<void>(plat::delete_file(vmrgui::level_file_in(folder, "QDLF", level, ".TMP")));
  st.SAVED_PASSWORDS.erase(level);

  for (int id = 0; id <= vmrgui::LAST_REFRESH_ID; ++id) st.OBJECT_TABLE[id].IN_USE = 0;
  if (st.WINDOW_TABLE[level - 1].IN_USE == 1) --st.OPEN_LEVEL_COUNT;
  st.WINDOW_TABLE[level - 1].IN_USE = 0;

  st.REDRAW_FLAG = 1;
  for (int i = 0; i < vmrgui::LEVEL_COUNT; ++i) {
    if (order[i] == 0) continue;
    if (VMR_PUL_INF(order[i]) == vmrgui::LEVEL_RESTORED) vmrgui::repaint_level(true);
  }

  st.CURRENT_LEVEL = -1;
  for (int16_t l : order)
    if (l >= 1 && l <= vmrgui::LEVEL_COUNT && st.WINDOW_TABLE[l - 1].IN_USE == 1)
      st.CURRENT_LEVEL = l;

  if (st.CURRENT_LEVEL != -1) {
    if (VMR_PUL_INF(st.CURRENT_LEVEL) == vmrgui::LEVEL_RESTORED) VMR_DIALOG_REFRESH();
    st.REDRAW_FLAG = 0;
    surface.clear_clip();
    const ObjectRecord& top = st.OBJECT_TABLE[0];
    if (top.KIND == vmrgui::KIND_DIALOG)
      VMR_ACTIVE(top.COL, top.ROW, top.WIDTH, top.MODE, top.FORE, top.BACK, top.STYLE,
                 st.CONTROL_TEXT[0]);
    VMR_INSERT_EVENT(0, VMR_EV_GOTFOCUS);
    VMR_INSERT_EVENT(st.FOCUS_ID, VMR_EV_GOTFOCUS);
  } else {
    surface.clear_clip();
    surface.fill_box(0, 0, dw - 1, dh - 1, 0);
    st.REDRAW_FLAG = 0;
  }
}
