// The export dialog PX40X01 (申請書エクスポート): writes the money forms of the chosen register
// states and request dates to a CSV file chosen by the user, then opens the file in the program
// the desktop associates with it. Overtime requests are never exported; nothing in the
// database changes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lists {

// What the dialog exports: a flag per register status code 0 to 9, and the range of request
// dates, compared as text with the stored SHINSEIDATE (both ends included).
struct ExportSelection {
  std::array<bool, 10> status{};
  std::string from, to;
};

enum class ExportResult {
  Written,      // the file holds the heading and every selected form
  CannotRead,   // the register or a form record could not be read: the export stopped
  CannotWrite,  // the file could not be created, written or put in place
  DiskFull,     // the file's disk has no room for it
};

// Writes the CSV file (format at the top of export.cpp) at `path`, a path chosen in the file
// dialog (plat::PathKind::Chosen), replacing a file of that name only once the new one is
// whole and on the disk (plat::open_replacement). Whatever stops the export leaves a file that
// was there untouched and no part of the new one. The shared buffers SHINSEITRAN_REC and
// KINSHINSEITRAN_REC are left holding the last register entry read and the last form found.
// `error`, when given, gets the file layer's error of the file that stopped a CannotWrite or
// DiskFull export (0 otherwise).
ExportResult WRITE_EXPORT_FILE(std::string_view path, const ExportSelection& selection, int* error = nullptr);

// The path as the save dialog's answer becomes the export path: ".CSV" appended unless its
// last four bytes, upper-cased, are ".CSV".
std::string CSV_PATH(std::string_view chosen);
// The file name shown for a chosen path: the text after its last "/", the whole path when there
// is none. A "\" is a character of the name, as in any Linux file name (and 2Fh is never the
// second byte of a two-byte character).
std::string FILE_NAME_OF(std::string_view path);

// The export path, chosen by the file chooser, is app::state().EXPORT_PATH: it lives as long as
// the program.

// Opens the dialog unless it is open already (then the message, nothing else).
void PX40X01_CREATE();
// Handles the event at the head of the screen library's queue.
void PX40X01_MAIN();

}  // namespace lists
