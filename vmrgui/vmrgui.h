// The screen library: start-up, the main window, dialogs and their title bars, the dialog
// levels saved to the temporary folder, the redraw of a level, line objects and the settings
// reader. The control creators and property procedures are declared in vmrgui/controls.h, the
// event queue in vmrgui/input/events.h, the drawing primitives in vmrgui/input/draw.h, the key
// waits and the field editor in vmrgui/input/keys.h, and the event pump with the handlers it
// drives in vmrgui/pump.h.
//
// Results: -1 success, 0 failure, as everywhere in this system, unless a procedure says
// otherwise; a result that tells what happened must be looked at. The run-time errors the
// library raises are named in vmrgui/input/state.h (ERR_OUT_OF_TABLE and the others).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vmrgui/input/draw.h"
#include "vmrgui/input/events.h"
#include "vmrgui/input/keys.h"
#include "vmrgui/input/state.h"
#include "vmrgui/pump.h"

// The settings file the library and the application read.
inline constexpr const char* VMRGUI_INI = "VMRGUI.INI";

// Starts the library: settings, cell metrics and font, a cleared screen, function keys, the
// first event (0, 1), no stale level files, palette entry 10, the clock column.
void VMR_SYSTEMINITIALIZE();

// The value of key in [section] of the settings file (the settings folder first, then the
// name as given); the empty string when the file, section or key is missing.
std::string GETINI(std::string_view file, std::string_view section, std::string_view key);

// Opens the main window as a new level (or, with REDRAW_FLAG 1, only repaints it). A right of
// 256 or more maximises it. Either way it takes at most 255 cells and 2000 pixels each way;
// right and bottom receive the column and row counts it took.
void VMR_CREATEWINDOW(int16_t left, int16_t top, int16_t& right, int16_t& bottom, int16_t fore,
                      int16_t back, int16_t style);

// Opens a dialog of width x height cells at (left, top), centred when both are 0, over the
// current level (or, with REDRAW_FLAG 1, only repaints it). A 33rd level is run-time error 9.
void VMR_CREATEDIALOG(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fore,
                      int16_t back, int16_t style, std::string_view title);

// Repaint a dialog's title row in the active (colour 10) or inactive (colour 1) look.
void VMR_ACTIVE(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fore,
                int16_t back, int16_t style, std::string_view title);
void VMR_DEACTIVE(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fore,
                  int16_t back, int16_t style, std::string_view title);

// Saves the current tables as level `level` in the temporary folder and empties them (the
// menu-bar entries stay).
void VMR_PUSH_INF(int16_t level);
// Reloads level `level`: 0 nothing saved, -1 tables restored, -2 restored and its picture put
// back on the screen (the names below).
[[nodiscard]] int16_t VMR_PUL_INF(int16_t level);
// Closes level `level`, repaints what it covered from the levels below and makes the topmost
// remaining level current.
void VMR_DESTROYWINDOW(int16_t level);

// Repaints every control of the current level from its record (REDRAW_FLAG is 1).
void VMR_DIALOG_REFRESH();
// Turns a cell position relative to the current dialog into a screen cell position.
void VMR_OFSET_DIALOG(int16_t& col, int16_t& row);
// Creates line object id between two dialog cells (converted in place to screen cells).
void VMR_CREATE_LINE(int16_t id, int16_t& col1, int16_t& row1, int16_t& col2, int16_t& row2,
                     int16_t fore, int16_t back, int16_t style);

namespace vmrgui {

// Removes every file the library keeps in the private temporary folder (saved levels, list
// rows, menu items: they can hold what was typed, passwords too), at start-up and at the end
// of the program. 0, or the error of the first file that could not be removed (the others are
// removed all the same).
int remove_temp_files();

// The name of a level file: prefix + level in upper-case hexadecimal + extension, in the
// private temporary folder ("QDLG", 10, ".TMP" gives ".../QDLGA.TMP").
std::string level_file(std::string_view prefix, int level, std::string_view ext);

// The results of VMR_PUL_INF.
constexpr int16_t LEVEL_NOT_SAVED = 0;
constexpr int16_t LEVEL_RESTORED = -1;               // the tables: the caller repaints the level
constexpr int16_t LEVEL_RESTORED_WITH_PICTURE = -2;  // the tables, and the picture is back

// The first free window-table slot (0 to 31), -1 when all 32 levels are open.
[[nodiscard]] int free_level_slot();
// Takes window-table slot i for a new level with the given pixel box, makes it current and
// puts it on top of LEVEL_ORDER.
void take_level_slot(int i, int x1, int y1, int x2, int y2);

// An object record as the 29 bytes of the level file, and back (missing bytes read as 0).
std::string encode_object(const ObjectRecord& o);
ObjectRecord decode_object(std::string_view bytes);

}  // namespace vmrgui
