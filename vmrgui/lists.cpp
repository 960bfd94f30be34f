// List boxes, combos and their row files.
//
// Every list box and combo owns a row file in the private temporary folder, named "QLST", the
// level the control was created on as two upper-case hexadecimal digits (four for -1, no level
// open), the control id as three, and ".TMP": list box 7 of level 2 is QLST02007.TMP. The
// fixed widths keep the names of all levels and ids apart. The path is the control's
// CONTROL_TEXT; every procedure opens the file by it for one call, shared, and closes it.
//
// Records of 256 bytes, no header; record n holds row n - 1 (rows count from 0, records and the
// FIRST, LAST and POSITION fields of the control from 1). The row count is the file's length
// / 256 rounded up.
//
//   offset  width  field
//        0    254  the row text, CP932, left-aligned, padded with blanks (20h)
//      254      1  the fill colour of the row's cells; 2 (LIST_HIGHLIGHT) marks the selected row
//      255      1  the number of bytes of the text that count (0 to 254)
//
// A text of 255 bytes keeps its first 254 bytes, cut at a character boundary, and the length
// byte tells what was kept; a longer text is refused (run-time error 5).
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

namespace {

constexpr int ROW_RECORD = 256;
constexpr size_t ROW_TEXT = 254;
constexpr int64_t MAX_ROWS = 32766;  // LAST, rows + 1, must stay a signed 16-bit number

struct Row {
  std::string text;
  uint8_t colour = 0;
};

// Appends the record of a row to `out`.
void append_row(std::string& out, std::string_view text, int colour) {
  const std::string_view kept = text.substr(0, plat::whole_char_length(text.substr(0, std::min(text.size(), ROW_TEXT))));
  out += kept;
  out.append(ROW_TEXT - kept.size(), ' ');
  out += static_cast<char>(colour);
  out += static_cast<char>(kept.size());
}

std::string encode_row(std::string_view text, int colour) {
  std::string row;
  append_row(row, text, colour);
  return row;
}

Row decode_row(const std::string& rec) {
  const size_t length = std::min<size_t>(static_cast<uint8_t>(rec[255]), ROW_TEXT);
  return Row{rec.substr(0, length), static_cast<uint8_t>(rec[254])};
}

// The row file of a control, open for one call.
class RowFile {
 public:
  RowFile(const std::string& path, const char* place)
      : place_(place), f_(vmrgui::take_file_number(place)) {
    vmrgui::check_file(plat::open_random(f_.get(), path, ROW_RECORD), place);
  }
  int64_t count() const {
    int64_t n = 0;
    vmrgui::check_file(plat::record_count(f_.get(), n), place_);
    return n;
  }
  Row read(int64_t record) const {
    std::string rec;
    vmrgui::check_file(plat::get_record(f_.get(), record, rec), place_);
    return decode_row(rec);
  }
  // Records `first` to `first` + n - 1 (all in the file), in one read.
  std::vector<Row> read_many(int64_t first, int64_t n) const {
    std::string bytes;
    vmrgui::check_file(plat::get_bytes(f_.get(), (first - 1) * ROW_RECORD, static_cast<size_t>(n) * ROW_RECORD, bytes),
                       place_);
    bytes.resize(static_cast<size_t>(n) * ROW_RECORD, '\0');
    std::vector<Row> rows;
    for (int64_t i = 0; i < n; ++i) rows.push_back(decode_row(bytes.substr(static_cast<size_t>(i) * ROW_RECORD, ROW_RECORD)));
    return rows;
  }
  void write(int64_t record, std::string_view text, int colour) {
    vmrgui::check_file(plat::put_record(f_.get(), record, encode_row(text, colour)), place_);
  }
  // Encoded rows from `record` on, in one write.
  void write_encoded(int64_t record, std::string_view rows) {
    vmrgui::check_file(plat::put_bytes(f_.get(), (record - 1) * ROW_RECORD, rows), place_);
  }
  // Cuts the file to its first `records` records.
  void cut(int64_t records) {
    vmrgui::check_file(plat::truncate_file(f_.get(), records * ROW_RECORD), place_);
  }

 private:
  const char* place_;
  plat::FileGuard f_;
};

ObjectRecord& list_object(int id, const char* place) {
  ObjectRecord& o = vmrgui::used_object(id, place);
  if (o.KIND != vmrgui::KIND_LISTBOX && o.KIND != vmrgui::KIND_COMBO)
    plat::raise_error(vmrgui::ERR_WRONG_KIND, place);
  return o;
}

// Names, empties and takes the row file of a new list box or combo.
void new_row_file(int id) {
  auto& st = state();
  ObjectRecord& o = st.OBJECT_TABLE[id];
  o.FIRST = 1;
  o.LAST = 1;
  o.POSITION = 1;
  st.CONTROL_TEXT[id] = vmrgui::row_file(st.CURRENT_LEVEL, id);
  // Rows left by an earlier list of that id go. The file lies in the user's own private folder,
  // so only a failing disk stops the removal, and the next row written reports that.
  const std::string& rows = st.CONTROL_TEXT[id];
  if (plat::file_exists(rows)) static_cast<void>(plat::delete_file(rows));
}

// The scroll bar a new list box takes: the one it already owns when it is created again on the
// same level, else the first free id from 301 to 339, else 0.
int scroll_bar_for(int id) {
  const auto& t = state().OBJECT_TABLE;
  const ObjectRecord& me = t[id];
  if (me.IN_USE == 1 && me.KIND == vmrgui::KIND_LISTBOX && me.LINK >= vmrgui::FIRST_LIST_SCROLL_ID &&
      me.LINK <= vmrgui::LAST_REFRESH_ID) {
    const ObjectRecord& bar = t[me.LINK];
    if (bar.IN_USE == 1 && bar.KIND == vmrgui::KIND_HSCROLL && bar.LINK == id) return me.LINK;
  }
  for (int i = vmrgui::FIRST_LIST_SCROLL_ID; i <= vmrgui::LAST_REFRESH_ID; ++i)
    if (t[i].IN_USE == 0) return i;
  return 0;
}

// Draws list box `o` holding `n` rows and its scroll bar's range; `read(first, count)` gives
// the rows shown, first counted from 1.
template <typename Read>
void draw_list(const ObjectRecord& o, int64_t n, Read read) {
  if (o.MODE < n) {
    VMR_SETSCROLLRANGE(o.LINK, 1, static_cast<int16_t>(n - o.MODE + 1));
  } else {
    VMR_SETSCROLLRANGE(o.LINK, 1, 1);
  }
  // The rows shown, read together.
  const int64_t first = std::max<int64_t>(o.FIRST, 1);
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(o.FIRST) + o.MODE - 1, n);
  const std::vector<Row> shown = last >= first ? read(first, last - first + 1) : std::vector<Row>{};
  for (int k = 0; k < o.MODE; ++k) {
    const int64_t i = o.FIRST + k;
    if (i >= 1 && i <= n) {
      const Row& r = shown[static_cast<size_t>(i - first)];
      VMR_PRINT2(o.COL, o.ROW + k, vmrgui::fitted(r.text, o.WIDTH), r.colour,
                 r.colour == vmrgui::LIST_HIGHLIGHT ? 15 : o.BACK);
    } else {
      VMR_PRINT2(o.COL, o.ROW + k, std::string(o.WIDTH, ' '), o.FORE, o.BACK);
    }
  }
}

// The records of `texts` as rows after `n` rows of list `o`, as VMR_ADDSTRING makes them row
// by row: up to the first text it refuses, whose error goes to `error`.
std::string encode_rows(const ObjectRecord& o, int64_t n, std::span<const std::string> texts, int16_t& added,
                        int& error) {
  std::string rows;
  rows.reserve(texts.size() * ROW_RECORD);
  added = 0;
  error = 0;
  for (const std::string& text : texts) {
    if (text.size() > 255) error = vmrgui::ERR_TOO_LONG;
    else if (n + added >= MAX_ROWS) error = vmrgui::ERR_LIST_FULL;
    if (error != 0) break;
    append_row(rows, text, n + added == 0 ? vmrgui::LIST_HIGHLIGHT : o.FORE);
    ++added;
  }
  return rows;
}

}  // namespace

namespace vmrgui {

std::string row_file(int level, int id) {
  char name[32];
  std::snprintf(name, sizeof name, "QLST%02X%03X.TMP", static_cast<unsigned>(level & 0xFFFF),
                static_cast<unsigned>(id & 0xFFF));
  return plat::temp_folder() + name;
}

}  // namespace vmrgui

void VMR_CREATE_LISTBOX(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t rows,
                        int16_t fore, int16_t back) {
  static const char* const place = "VMR_CREATE_LISTBOX";
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, place);
  const bool redraw = st.REDRAW_FLAG == 1;
  // Without a free id a list box would have no scroll bar to show where its top line lies.
  const int bar = redraw ? 0 : scroll_bar_for(id);
  if (!redraw && bar == 0) plat::raise_error(vmrgui::ERR_LIST_FULL, place);

  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  const int16_t rel_col = col, rel_row = row;
  VMR_OFSET_DIALOG(col, row);
  const int x1 = col * cw, y1 = row * ch, x2 = (col + width + 1) * cw - 1, y2 = (row + rows) * ch - 1;
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, BOX_SUNKEN);
  vmrgui::write_common(o, vmrgui::KIND_LISTBOX, 0, col, row, width, x1, y1, x2, y2, fore, back, BOX_SUNKEN);
  vmrgui::store_byte(o.MODE, rows);
  if (redraw) return;

  new_row_file(id);
  int16_t bar_col = static_cast<int16_t>(rel_col + width + 1), bar_row = rel_row;
  VMR_CREATE_HSCROLL(static_cast<int16_t>(bar), bar_col, bar_row, rows, st.OBJECT_TABLE[0].FORE, COLOUR_BLACK);
  VMR_SETSCROLLRANGE(static_cast<int16_t>(bar), 1, 1);
  VMR_SETSCROLLPOS(static_cast<int16_t>(bar), 1);
  o.LINK = static_cast<int16_t>(bar);
  st.OBJECT_TABLE[bar].LINK = id;
}

void VMR_CREATE_COMBO(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, int16_t style, int16_t rows) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, "VMR_CREATE_COMBO");
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  VMR_OFSET_DIALOG(col, row);
  const int x1 = col * cw, y1 = row * ch, x2 = (col + width + 3) * cw - 1, y2 = (row + 1) * ch - 1;
  VMR_MAKE_BOX(x1, y1, x2, y2, fore, back, style);
  VMR_MAKE_BOX(x2 - (y2 - y1) + 2, y1 + 2, x2 - 2, y2 - 2, COLOUR_SILVER, COLOUR_BLACK, BOX_DROP_BUTTON);
  vmrgui::write_common(o, vmrgui::KIND_COMBO, 0, col, row, width, x1, y1, x2 + 1, y2, fore, back,
                       style);
  vmrgui::store_byte(o.MODE, rows);
  if (st.REDRAW_FLAG != 1) new_row_file(id);
}

void VMR_ADDSTRING(int16_t id, std::string_view text) {
  static const char* const place = "VMR_ADDSTRING";
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, place);
  if (text.size() > 255) plat::raise_error(vmrgui::ERR_TOO_LONG, place);
  RowFile f(st.CONTROL_TEXT[id], place);
  const int64_t n = f.count();
  if (n >= MAX_ROWS) plat::raise_error(vmrgui::ERR_LIST_FULL, place);
  f.write(n + 1, text, n == 0 ? vmrgui::LIST_HIGHLIGHT : o.FORE);
  o.LAST = static_cast<int16_t>(o.LAST + 1);
}

namespace vmrgui {

void add_strings(int16_t id, std::span<const std::string> texts) {
  static const char* const place = "VMR_ADDSTRING";
  auto& st = state();
  ObjectRecord& o = object_at(id, place);
  RowFile f(st.CONTROL_TEXT[id], place);
  const int64_t n = f.count();
  int16_t added = 0;
  int error = 0;
  // The rows before one that is refused are kept.
  const std::string rows = encode_rows(o, n, texts, added, error);
  if (!rows.empty()) f.write_encoded(n + 1, rows);
  o.LAST = static_cast<int16_t>(o.LAST + added);
  if (error != 0) plat::raise_error(error, place);
}

}  // namespace vmrgui

namespace {

// VMR_RESETCONTENT without drawing: no rows, the first shown and the selected row back on the
// first; a list box's scroll range is left to the caller.
void forget_rows(int16_t id, const char* place) {
  auto& st = state();
  ObjectRecord& o = vmrgui::object_at(id, place);
  { RowFile f(st.CONTROL_TEXT[id], place); }
  // An empty list has no row file. It lies in the user's own private folder, so only a failing
  // disk stops the removal, and the next row written reports that.
  static_cast<void>(plat::delete_file(st.CONTROL_TEXT[id]));
  o.FIRST = 1;
  o.LAST = 1;
  o.POSITION = 1;
}

}  // namespace

namespace vmrgui {

void set_rows(int16_t id, std::span<const std::string> texts) {
  static const char* const place = "VMR_RESETCONTENT";
  ObjectRecord& o = list_object(id, place);
  if (o.KIND != KIND_LISTBOX) plat::raise_error(ERR_WRONG_KIND, place);
  // The scroll bar as VMR_SETSCROLLRANGE(1, 1) and VMR_SETSCROLLPOS(1) leave it; the display
  // below draws it.
  ObjectRecord& bar = used_object(o.LINK, place);
  if (bar.KIND != KIND_HSCROLL) plat::raise_error(ERR_WRONG_KIND, place);
  int16_t added = 0;
  int error = 0;
  const std::string rows = encode_rows(o, 0, texts, added, error);
  // The file written over in place and cut to the new rows holds what removing it and adding
  // the rows to a new one would, in one open.
  {
    RowFile f(state().CONTROL_TEXT[id], place);
    if (!rows.empty()) f.write_encoded(1, rows);
    f.cut(added);
  }
  o.FIRST = 1;
  o.LAST = static_cast<int16_t>(1 + added);
  o.POSITION = 1;
  bar.FIRST = 1;
  bar.LAST = 1;
  bar.POSITION = 1;
  if (error != 0) plat::raise_error(error, "VMR_ADDSTRING");
  // Drawn from the rows at hand rather than read back.
  draw_list(o, added, [&](int64_t first, int64_t count) {
    std::vector<Row> shown;
    for (int64_t i = first; i < first + count; ++i)
      shown.push_back(decode_row(rows.substr(static_cast<size_t>(i - 1) * ROW_RECORD, ROW_RECORD)));
    return shown;
  });
}

}  // namespace vmrgui

void VMR_RESETCONTENT(int16_t id) {
  static const char* const place = "VMR_RESETCONTENT";
  forget_rows(id, place);
  const ObjectRecord& o = state().OBJECT_TABLE[id];
  const std::string blanks(o.WIDTH, ' ');
  if (o.KIND == vmrgui::KIND_LISTBOX) {
    for (int k = 0; k < o.MODE; ++k) VMR_PRINT2(o.COL, o.ROW + k, blanks, o.FORE, o.BACK);
  } else {
    VMR_PRINT(o.COL, o.ROW, blanks, o.FORE, o.BACK);
  }
  if (o.KIND == vmrgui::KIND_LISTBOX) {
    VMR_SETSCROLLRANGE(o.LINK, 1, 1);
    VMR_SETSCROLLPOS(o.LINK, 1);
  }
}

int16_t VMR_GETCURSEL(int16_t id) {
  return static_cast<int16_t>(list_object(id, "VMR_GETCURSEL").POSITION - 1);
}

std::string VMR_GETTEXT(int16_t id, int16_t row) {
  static const char* const place = "VMR_GETTEXT";
  list_object(id, place);
  if (row < 0) return "";
  RowFile f(state().CONTROL_TEXT[id], place);
  if (row + 1 > f.count()) return "";
  return f.read(row + 1).text;
}

void VMR_SETCURSEL(int16_t id, int16_t row) {
  static const char* const place = "VMR_SETCURSEL";
  ObjectRecord& o = list_object(id, place);
  if (o.KIND == vmrgui::KIND_LISTBOX) {
    VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, o.FORE);
    o.POSITION = static_cast<int16_t>(row + 1);
    VMR_CHANGECOLOR_LISTBOX(id, o.POSITION, vmrgui::LIST_HIGHLIGHT);
    VMR_DISP_LISTBOX(id);
    return;
  }
  const std::string t = VMR_GETTEXT(id, row);
  o.POSITION = static_cast<int16_t>(row + 1);
  VMR_PRINT(o.COL, o.ROW, vmrgui::fitted(t, o.WIDTH), o.FORE, o.BACK);
}

void VMR_CHANGECOLOR_LISTBOX(int16_t id, int16_t record, int16_t colour) {
  static const char* const place = "VMR_CHANGECOLOR_LISTBOX";
  vmrgui::object_at(id, place);
  RowFile f(state().CONTROL_TEXT[id], place);
  if (record < 1 || record > f.count()) return;
  const Row r = f.read(record);
  f.write(record, r.text, colour & 0xFF);
}

void VMR_DISP_LISTBOX(int16_t id) {
  static const char* const place = "VMR_DISP_LISTBOX";
  const ObjectRecord o = vmrgui::object_at(id, place);
  // A combo shows its one selected text through VMR_SETCURSEL; only list boxes have lines.
  if (o.KIND != vmrgui::KIND_LISTBOX) return;
  RowFile f(state().CONTROL_TEXT[id], place);
  draw_list(o, f.count(), [&f](int64_t first, int64_t count) { return f.read_many(first, count); });
}
