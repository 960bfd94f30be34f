// The state that the parts of VMRPR share for the whole run: the document settings read from a
// sequence, the page index, the working page record, the windows and the check marks of the
// preview window's settings menu. Strings are CP932 bytes. Everything starts at zero or empty.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace vmrpr {

constexpr int PAGE_RECORD_LENGTH = 354;
constexpr int MAX_PAGES = 200;
constexpr int TEXT_BYTES = 256;
constexpr int FONT_NAME_BYTES = 64;

// One drawing command as the page output replays it; stored in the page record file.
struct PAGE_RECORD {
  int16_t OPCODE = 0;
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int16_t TEXT_LENGTH = 0;  // full byte count of the string operand (may exceed 256)
  std::array<char, TEXT_BYTES> TEXT{};
  int16_t COLOR_GREEN = 0, COLOR_RED = 0, COLOR_BLUE = 0;
  int16_t LINE_STYLE = 0, DRAW_STYLE = 0, DRAW_WIDTH = 0, FILL_STYLE = 0;
  int16_t FONT_SIZE_STEP = 0;
  std::array<char, FONT_NAME_BYTES> FONT_NAME{};
  int16_t FONT_STYLE = 0;
  int16_t CIRCLE_ARG5 = 0, CIRCLE_ARG6 = 0;
};

// The record's 354 bytes as stored in "QPRSTBUF.TMP" (layout in vmrpr_state.cpp).
std::string encode_page_record(const PAGE_RECORD& rec);
// The record from its stored bytes; missing bytes read as zero.
PAGE_RECORD decode_page_record(std::string_view bytes);
// The text as TEXT or FONT_NAME keep it: cut at the field's width or filled up with blanks.
template <size_t N>
void set_blank_filled(std::array<char, N>& field, std::string_view text) {
  field.fill(' ');
  for (size_t i = 0; i < N && i < text.size(); ++i) field[i] = text[i];
}

// What the page output replays: the page records and page bounds of the last document read
// successfully, taken when its load ended. A later load that fails or closes fewer pages, or
// another copy of the program rewriting "QPRSTBUF.TMP", never reaches what is shown or printed.
struct LoadedDocument {
  std::vector<PAGE_RECORD> records;                  // record n of the file is records[n - 1]
  std::vector<std::array<int32_t, 2>> page_bounds;   // first, last record of each closed page
  // LAST_PAGE when that load ended: a later failed load may have moved LAST_PAGE itself.
  int16_t last_page = 0;
  // The preview told that a page of this document cannot be drawn: every later drawing of the
  // preview (a resize, the next page) fails without a box until another document is read.
  bool preview_failure_told = false;
};

struct VmrprState {
  std::string TEMP_FOLDER;            // ends with the folder separator
  std::string CURRENT_DOCUMENT_PATH;  // the file shown (a command text: its converted file)
  int16_t CURRENT_PAGE = 0;           // from 0
  int16_t LAST_PAGE = 0;              // last page closed, from 0
  std::array<std::array<int32_t, 2>, MAX_PAGES> PAGE_INDEX{};  // first, last record of a page
  PAGE_RECORD CURRENT_RECORD;
  int16_t DOCUMENT_LOADED = 0;
  int16_t VIRTUAL_DPI_PRINT = 0;      // -1 or 0; mirrors V600DPI_CHECKED
  std::string DOCUMENT_NAME;
  int16_t PRINTER_PORT = 0;
  int16_t PAPER_SIZE_CODE = 0;
  int16_t PAPER_TYPE = 0;
  int32_t GRID_COLUMNS = 0, GRID_ROWS = 0;
  int32_t VIRTUAL_PIXELS_X = 0, VIRTUAL_PIXELS_Y = 0;
  int32_t MARGIN_LEFT = 0, MARGIN_RIGHT = 0, MARGIN_TOP = 0, MARGIN_BOTTOM = 0;

  LoadedDocument DOCUMENT;  // the private copy that the page output reads

  // Page geometry of the last output (read by the drawing of the records).
  float PAGE_WIDTH_MM = 0, PAGE_HEIGHT_MM = 0;
  int32_t PRINTABLE_WIDTH = 0, PRINTABLE_HEIGHT = 0;
  int32_t MARGIN_OFFSET_X = 0, MARGIN_OFFSET_Y = 0;
  double CELL_SCALE_X = 0, CELL_SCALE_Y = 0;  // a grid of 0 keeps the previous call's scale
  std::array<double, 18> FONT_STEP_TABLE{};   // character height per size step 1..17
  // Lowest page, highest page, from page, to page (counted from 1), copies.
  std::array<int16_t, 5> PRINT_DIALOG_PAGES{};

  QImage PREVIEW_BITMAP;  // the drawn preview page, created once by the preview window

  QWidget* NOTICE_WINDOW = nullptr;  // MAINFORM, owned by the start-up
  QWidget* FORM2 = nullptr;          // the preview window while it exists, owned by its module

  // Check marks of the preview window's settings menu. They exist only while the preview
  // window does: its module clears them when it opens the window, so a load without the
  // window (PRINT) never traces.
  bool V600DPI_CHECKED = false;
  bool PREV_HIGH_WRITE_CHECKED = false;
  bool TRACE_SEQ_CHECKED = false;
};

// The one state of the program.
VmrprState& state();
// Back to the program-start values (tests).
void reset_state();

}  // namespace vmrpr
