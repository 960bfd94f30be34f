// What the page output offers besides PRINTOUT itself (declared in preview.h): the
// page drawn on a bitmap, the printer dialogs as one replaceable step, and the settings lookup
// of the printer that a printer port 1 to 9 names.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QPrinter;

namespace vmrpr {

// Draws page `page` of the loaded document on `bitmap` (made white first), a page of
// page_w_mm x page_h_mm, exactly as the preview draws it. false when the output failed (the
// user was told) or was ended by a missing bitmap file; what was drawn stays.
bool DRAW_PAGE_BITMAP(QImage& bitmap, float page_w_mm, float page_h_mm, int16_t page);

// The print dialog (port 99) or the printer set-up dialog (port 98) on `printer`, started
// with PRINT_DIALOG_PAGES. true for OK, with `pages` (from, to, copies) written back; false
// for cancel. The default shows Qt's dialogs; with VMRPR_PDF set it answers OK unchanged.
using PrinterDialog = std::function<bool(QPrinter& printer, bool setup_only,
                                         std::array<int16_t, 5>& pages)>;
// Replaces the dialogs (tests); an empty function restores them.
void set_printer_dialog(PrinterDialog dialog);

// Key `key` of section `section` of VMRGUI.INI, found in the settings folder before the
// working folder; empty when there is none.
std::string VMRGUI_INI_VALUE(std::string_view section, std::string_view key);

// The failure box of the page output: error number and the record where the output stopped.
void tell_output_failure(int error, int32_t place);

}  // namespace vmrpr
