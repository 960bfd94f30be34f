// The settlement sheet (contract in sheet.h). The file is a print-sequence file (its format is
// described at the top of printing/vmrprseq/vmrprseq.cpp); the sheet puts on its one page:
//
// Character grid 81 x 27 cells and 648 x 432 virtual pixels (8 x 16 virtual pixels a cell;
// the portrait papers 81 x 60 and 648 x 960, the same sheet filling the upper part), margins
// 10 mm, font "ＭＳ 明朝" at step 5. Texts (column, row), rows and columns counted from 0:
//   row 0        the title at step 7, at column (80 - 2 x its bytes) \ 2
//   row 4        精算番号 2, SHINSEINUMBER 12, 申請日 22, SHINSEIDATE 30, 申請者名 42, SYAINNAME 52
//   rows 6, 7    申請目的 2, MOKUTEKI1 12; MOKUTEKI2 12 on row 7
//   row 9        申請内容 2, the headings of description 12, unit price 55, quantity 65, amount 72
//   rows 9 + 2k  TEKIYOUk 12, TANKAk 54 (9 wide), SURYOUk 65 (4 wide), KINGAKUk 71 (9 wide),
//                k = 1 to 5, every line written, empty ones too
//   row 21       GOUKEIKINGAKU 71 (9 wide), no label
// Texts are written at their full stored width. A number is its digits (grouped by thousands
// with commas except the quantity, "-" before a negative one, "0" for zero) right-aligned in its
// width (Locate, PutStr of the blanks and the number). A number wider than its width (an amount
// of eight digits, -1,000,000 and below, a quantity of five digits or -1000 and below) is
// printed whole in the same columns at a smaller size step, character by character on the grid
// so that its width is the step's and not the font's: SetFontSize of step 4 (2/3 of the base
// size, 20/30 of a cell a character), or of step 3 (1/2, 15/30) for what step 4 cannot hold
// (-1,000,000,000 and below); ExtLocate with its right edge where the column ends and its foot
// on the row's foot; PutStrMatrix; SetFontSize 5 again. So every amount of 32 bits and every
// quantity of 16 bits stands whole in its columns, and none runs into another or across a rule.
// Ruled lines in virtual pixels: 24 lines, heavy (pen width 3) around the sheet and the total
// box, thin (0) between the header cells, the rows and the number columns (table below).
//
// Paper, by the value of key 精算書印刷 of section APPLICATION of VMRGUI.INI, upper-cased and
// made full-width: Ａ４横 or empty A4 landscape, Ａ５横 A5, Ａ６横 A6, Ｂ５横 B5, Ｂ６横 B6 (all
// landscape), Ａ４縦 A4 and Ｂ５縦 B5 portrait; any other value writes no paper, grid or
// virtual-pixel command, and VMRPR keeps its own.
#include "printing/sheet.h"

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "printing/sheet_texts.h"
#include "printing/vmrprseq/vmrprseq.h"
#include "vmrgui/vmrgui.h"

namespace printing {

namespace {

constexpr app::Field FORM_NUMBER = app::field_of(&app::KinShinseiTranRecord::SHINSEINUMBER);
constexpr app::Field FORM_KIND = app::field_of(&app::KinShinseiTranRecord::DENPYOTYPE);

struct Paper {
  int16_t size, type, columns, rows, across, down;
};
// In the order of SheetTexts::PAPER_VALUES.
constexpr std::array<Paper, 7> PAPERS = {{
    {2, 1, 81, 27, 648, 432},  // Ａ４横
    {3, 1, 81, 27, 648, 432},  // Ａ５横
    {4, 1, 81, 27, 648, 432},  // Ａ６横
    {7, 1, 81, 27, 648, 432},  // Ｂ５横
    {8, 1, 81, 27, 648, 432},  // Ｂ６横
    {2, 0, 81, 60, 648, 960},  // Ａ４縦
    {7, 0, 81, 60, 648, 960},  // Ｂ５縦
}};

struct Rule {
  uint8_t width;
  int16_t x1, y1, x2, y2;
};
constexpr std::array<Rule, 24> RULES = {{
    {3, 8, 56, 576, 56},    {3, 8, 328, 648, 328},  {3, 576, 88, 648, 88},
    {3, 560, 360, 648, 360},
    {0, 8, 88, 648, 88},    {0, 8, 136, 648, 136},  {0, 88, 168, 648, 168},
    {0, 88, 171, 648, 171}, {0, 88, 200, 648, 200}, {0, 88, 232, 648, 232},
    {0, 88, 264, 648, 264}, {0, 88, 296, 648, 296},
    {3, 8, 56, 8, 328},     {3, 576, 56, 576, 88},  {3, 560, 328, 560, 360},
    {3, 648, 88, 648, 360},
    {0, 88, 56, 88, 328},   {0, 168, 56, 168, 88},  {0, 232, 56, 232, 88},
    {0, 328, 56, 328, 88},  {0, 408, 56, 408, 88},  {0, 424, 136, 424, 328},
    {0, 512, 136, 512, 328}, {0, 560, 136, 560, 328},
}};

// The paper of the settings value, nullptr when the value names none.
const Paper* PAPER_SETTING() {
  const std::string raw = GETINI(VMRGUI_INI, "APPLICATION", sheet_texts().PAPER_KEY);
  const std::string value = plat::to_full_width(plat::upper_ascii(raw));
  if (value.empty()) return &PAPERS[0];
  const auto& names = sheet_texts().PAPER_VALUES;
  for (size_t i = 0; i < names.size(); ++i)
    if (value == names[i]) return &PAPERS[i];
  return nullptr;
}

// The digits of v, grouped by thousands with commas when asked, "-" before a negative one.
std::string number_text(int64_t v, bool grouped) {
  const std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (grouped && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

// The smaller size steps a number too wide for its columns is printed at, the larger first, with
// the advance of one character in thirtieths of a cell (the step's size against step 5's). The
// widest number, -2,147,483,648 in 9 columns, fits the second.
struct SmallStep {
  uint8_t step;
  int advance;
};
constexpr SmallStep SMALL_STEPS[] = {{4, 20}, {3, 15}};

// Writes a number right-aligned in `width` columns from `column`. One wider than that is
// printed whole in the same columns, smaller (see the top of this file), never cut and never
// over its neighbours or the rules.
void put_number(int16_t column, int16_t row, int64_t v, bool grouped, size_t width) {
  const std::string text = number_text(v, grouped);
  if (text.size() <= width) {
    QPRLOCATE(column, row);
    QPRPUTSTR(std::string(width - text.size(), ' ') + text);
    return;
  }
  const int room = static_cast<int>(width) * 30;
  const int chars = static_cast<int>(text.size());
  const SmallStep* s = &SMALL_STEPS[0];
  while (chars * s->advance > room && s + 1 < std::end(SMALL_STEPS)) ++s;
  // In tenths of a cell: the left edge where the number must start to end with the column (or a
  // fraction of a tenth left of it), the top so far down that its foot is the row's.
  const int right = (column + static_cast<int>(width)) * 30;
  QPRSETFONTSIZE(s->step);
  QPREXTLOCATE(static_cast<int16_t>((right - chars * s->advance) / 3),
               static_cast<int16_t>(row * 10 + (30 - s->advance) / 3));
  QPRPUTSTRMATRIX(text);
  QPRSETFONTSIZE(5);
}

void put_text(int16_t column, int16_t row, std::string_view text) {
  QPRLOCATE(column, row);
  QPRPUTSTR(text);
}

// Loads the form of `number` (the first of kinds "0" to "Z") into `out`. false when it
// cannot be read or there is none.
bool LOAD_SETTLEMENT(std::string_view number, app::KinShinseiTranRecord& out) {
  const app::ReadResult r = app::read_records(
      app::KINSHINSEITRAN, 1, {{"SHINSEINUMBER", app::key_text(number, FORM_NUMBER.width)}});
  if (r.outcome != app::ReadOutcome::Records) return false;
  for (const std::string& rec : r.records) {
    const char kind = rec[FORM_KIND.at];
    if (kind < '0' || kind > 'Z') continue;
    out = app::KinShinseiTranRecord::decode(rec);
    return true;
  }
  return false;
}

// Writes the whole sheet file; the writer raises a run-time error when it cannot.
void WRITE_SHEET(std::string_view title, const app::KinShinseiTranRecord& k, const Paper* paper) {
  const SheetTexts& tx = sheet_texts();
  QPRCREATEHEADER(SHEET_FILE);
  QPRSETDOCUMENTNAME(title);
  QPRSETPRINTERPORT(99);  // printing from the preview shows the print dialog
  if (paper != nullptr) {
    QPRSETPAPERSIZE(paper->size);
    QPRSETPAPERTYPE(paper->type);
    QPRSETWIDTHPAPERSIZE(paper->columns, paper->rows);
    QPRSETVIRTIALPIXELS(paper->across, paper->down);
  }
  QPRSETMERGINE(10, 10, 10, 10);
  QPRSETFONTNAME(tx.FONT);
  QPRSETFONTSIZE(5);
  QPRPAGESTART();

  // At step 7 each byte of the heading is about two cells wide: centred on column 40.
  QPRSETFONTSIZE(7);
  QPRLOCATE(static_cast<int16_t>((80 - 2 * static_cast<int>(title.size())) / 2), 0);
  QPRPUTSTR(title);
  QPRSETFONTSIZE(5);

  put_text(2, 4, tx.NUMBER_LABEL);
  put_text(12, 4, k.SHINSEINUMBER);
  put_text(22, 4, tx.DATE_LABEL);
  put_text(30, 4, k.SHINSEIDATE);
  put_text(42, 4, tx.NAME_LABEL);
  put_text(52, 4, k.SYAINNAME);
  put_text(2, 6, tx.PURPOSE_LABEL);
  put_text(12, 6, k.MOKUTEKI[0]);
  put_text(12, 7, k.MOKUTEKI[1]);
  put_text(2, 9, tx.CONTENT_LABEL);
  put_text(12, 9, tx.TEKIYOU_HEADING);
  put_text(55, 9, tx.TANKA_HEADING);
  put_text(65, 9, tx.SURYOU_HEADING);
  put_text(72, 9, tx.KINGAKU_HEADING);
  for (int i = 0; i < 5; ++i) {
    const auto row = static_cast<int16_t>(11 + 2 * i);
    put_text(12, row, k.TEKIYOU[i]);
    put_number(54, row, k.TANKA[i], true, 9);
    put_number(65, row, k.SURYOU[i], false, 4);
    put_number(71, row, k.KINGAKU[i], true, 9);
  }
  put_number(71, 21, k.GOUKEIKINGAKU, true, 9);

  uint8_t pen = 255;
  for (const Rule& r : RULES) {
    if (r.width != pen) {
      pen = r.width;
      QPRSETDRAWWIDTH(pen);
    }
    QPRLINE(r.x1, r.y1, r.x2, r.y2);
  }
  QPRPAGEEND();
  QPRENDDOCUMENT();
}

// VMRPR in the Bin folder beside the running program, else beside it; never the working folder
// or PATH, where anyone could leave a program of that name. Empty when there is none.
std::string find_print_utility() {
  const std::string folder = plat::program_folder();
  for (const std::string& candidate : {folder + "Bin/VMRPR", folder + "VMRPR"})
    if (plat::file_exists(candidate)) return candidate;
  return {};
}

void tell(const std::string& text) {
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, app::texts().VARNEL);
}

}  // namespace

int16_t PRINTSEISANPATER(std::string_view number, std::string_view title) {
  const SheetTexts& tx = sheet_texts();
  // The sheet never shows what another form left in the shared buffer.
  app::KinShinseiTranRecord settlement;
  if (!LOAD_SETTLEMENT(number, settlement)) {
    tell(tx.NOT_READ + plat::trim(number));
    return 0;
  }
  app::state().KINSHINSEITRAN_REC = settlement;

  try {
    WRITE_SHEET(title, settlement, PAPER_SETTING());
  } catch (const plat::RuntimeError& e) {
    // The caller has saved the settlement already: tell, and let the program go on. A half
    // written sheet is not left behind for the print utility. A failing disk is told with its
    // error, not as a matter of permissions or space.
    QPRABORTDOCUMENT();
    (void)plat::delete_file(SHEET_FILE);
    const bool refused = e.number == plat::ERR_FILE_ACCESS || e.number == plat::ERR_FILE_NOT_FOUND ||
                         e.number == plat::ERR_PATH_NOT_FOUND;
    tell(tx.NOT_WRITTEN + "\r" +
         (refused                              ? tx.NOT_WRITTEN_PLACE
          : e.number == plat::ERR_DISK_FULL ? tx.NOT_WRITTEN_FULL
                                               : tx.NOT_WRITTEN_ERROR + std::to_string(e.number)));
    return 0;
  }

  const std::string program = find_print_utility();
  if (program.empty()) {
    tell(tx.NO_PRINTER + "\r" + tx.SHEET_KEPT);
    return 0;
  }
  // VMRPR inherits the working folder and finds the sheet there.
  if (plat::env().run_and_wait(program, {"PREVIEW", SHEET_FILE}) == -1)
    tell(tx.PRINTER_FAILED + "\r" + tx.SHEET_KEPT);
  return 0;
}

}  // namespace printing
