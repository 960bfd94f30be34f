// The settlement sheet: the printed form of one saved settlement, written as the print-sequence
// file PX40P01.qpr in the working folder and shown by the print utility VMRPR in its preview.
// The settlement entry screens call PRINTSEISANPATER at the end of every save.
#pragma once

#include <cstdint>
#include <string_view>

namespace printing {

// The sheet file, in the working folder; each sheet replaces the last one and stays after it.
inline constexpr const char* SHEET_FILE = "PX40P01.qpr";

// Prints the sheet of money form `number` (the first record of any kind "0" to "Z" under that
// number, loaded into KINSHINSEITRAN_REC) with `title` as document name and heading, then runs
// VMRPR on it and returns when VMRPR has ended. A settlement that cannot be read, a sheet that
// cannot be written, or a VMRPR that is missing or will not start is told in a box, and nothing
// further happens; the database is never touched. The result is always 0.
int16_t PRINTSEISANPATER(std::string_view number, std::string_view title);

}  // namespace printing
