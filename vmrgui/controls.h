// The control creators, the property procedures, scroll bars, the rows of list boxes and
// combos, the library's menu bar and dialogs from description files.
//
// Each creator converts its dialog-relative cell into a screen cell (VMR_OFSET_DIALOG), writing
// it back into the caller's col and row, paints the control and fills its record; while
// REDRAW_FLAG is 1 (VMR_DIALOG_REFRESH repainting a restored level) it only paints and keeps
// the control's state (mask, check mark, list rows, selection, scroll bar).
//
// Ids outside 0 to 350 are run-time error 9 everywhere. The property procedures raise 1000
// for an object not in use, 1002 for an object of the wrong kind, 1004 for a full list and
// 1005 for a check state other than 0 and 1; a row or menu text too long for its record is 5.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vmrgui/input/draw.h"
#include "vmrgui/input/password.h"

// --- creators

void VMR_CREATE_FIELD(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, int16_t style, int16_t mode);
void VMR_CREATE_LABEL(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, std::string_view text);
void VMR_CREATE_EXTLABEL(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                         int16_t back, int16_t style, std::string_view text);
// The caller's width receives the caption's length in bytes.
void VMR_CREATE_CHECKBOX(int16_t id, int16_t& col, int16_t& row, int16_t& width, int16_t fore,
                         int16_t back, std::string_view caption);
void VMR_CREATE_RADIO(int16_t id, int16_t& col, int16_t& row, int16_t& width, int16_t fore,
                      int16_t back, std::string_view caption, int16_t group);
// A frame of width x height cells whose top and bottom lines run through the middle of its
// first and last rows, the caption interrupting the top line.
void VMR_CREATE_GROUP(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t height,
                      int16_t fore, int16_t back, std::string_view text);
// Styles 111-120, 121-130 and 131-140 are the base frame 10, 20 or 30 lower, an eighth, a
// quarter or half a cell taller above and below; 102, 112, 122 and 132 grow 3 pixels first.
void VMR_CREATE_BUTTON(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                       int16_t back, int16_t style, std::string_view caption);
// An upright bar two cells wide and `length` rows tall; range and position are left as the
// slot holds them.
void VMR_CREATE_HSCROLL(int16_t id, int16_t& col, int16_t& row, int16_t length, int16_t fore,
                        int16_t back);
void VMR_CREATE_USERBOX(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t height,
                        int16_t fore, int16_t back);
// A list box of `rows` lines with its own scroll bar (ids 301 to 339) to its right, and an
// empty row file. A 40th list box on one level is run-time error 1004.
void VMR_CREATE_LISTBOX(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t rows,
                        int16_t fore, int16_t back);
void VMR_CREATE_COMBO(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, int16_t style, int16_t rows);

// --- properties: text, mask, focus, protection, checks

// The stored text of an object (the title for id 0); 1000 for an id of 1 or more not in use.
std::string VMR_GETWINDOWTEXT(int16_t id);
// Stores the text and repaints it as the control's kind shows it (padded, masked, centred,
// as a password). An object not in use shows "FIELDNO= n" and then raises 1000.
void VMR_SETWINDOWTEXT(int16_t id, std::string_view text);
// Stores a number picture ("#", "," and ".") and repaints the text's value through it.
void VMR_SETFIELDUSAGE(int16_t id, std::string_view mask);
// Gives id the focus; a pending focus event of a control is retargeted, else one is queued.
void VMR_SETFOCUS(int16_t id);
void VMR_SETPROTECT(int16_t id, int16_t flag);
int16_t VMR_GETPROTECT(int16_t id);
// Ticks or clears a check box, sets or clears a radio button (clearing the rest of its group).
void VMR_SETCHECK(int16_t id, int16_t check);
int16_t VMR_GETCHECK(int16_t id);

// --- scroll bars

int16_t VMR_GETSCROLLPOS(int16_t id);
// Stores the range; a position outside it becomes the minimum. Repaints the thumb.
void VMR_SETSCROLLRANGE(int16_t id, int16_t min, int16_t max);
// Stores the position kept within the range. Repaints the thumb.
void VMR_SETSCROLLPOS(int16_t id, int16_t pos);
// Repaints the track and the thumb of scroll bar id from its range and position.
void VMR_CHANGE_HSCROLL_VALUE(int16_t id);

// --- rows of list boxes and combos (rows count from 0, records from 1)

// Appends a row; the first row of an empty list is stored highlighted.
void VMR_ADDSTRING(int16_t id, std::string_view text);
// Removes every row and paints the control empty.
void VMR_RESETCONTENT(int16_t id);
int16_t VMR_GETCURSEL(int16_t id);
// The text of a row; the empty string for a row that does not exist.
std::string VMR_GETTEXT(int16_t id, int16_t row);
// Selects a row: a list box moves its highlight and repaints, a combo shows the row's text.
void VMR_SETCURSEL(int16_t id, int16_t row);
// Paints the visible lines of a list box and sets its scroll bar's range.
void VMR_DISP_LISTBOX(int16_t id);
// Rewrites the fill colour of one record (2 marks the highlighted row); paints nothing.
void VMR_CHANGECOLOR_LISTBOX(int16_t id, int16_t record, int16_t colour);

// --- the library's menu bar

// Creates menu-bar entry n (0 to 7) after entry n - 1, with an empty item file.
void VMR_CREATE_MENU(int16_t n, std::string_view caption);
// Writes item `item` (from 1) of entry n.
void VMR_INSERT_MENU(int16_t n, int16_t item, std::string_view text);

// --- dialogs from description files

// Creates the fields, check boxes and radio buttons that the description file lists, in the
// current dialog, with ids counted from 1 per tag value read.
void VMR_OPENWINDOW(std::string_view file);

namespace vmrgui {

// The highlight colour of a selected list row.
constexpr uint8_t LIST_HIGHLIGHT = COLOUR_NAVY;

// The path of the row file of control id created on `level`.
std::string row_file(int level, int id);
// Appends the rows in order, as VMR_ADDSTRING does each, through one opening of the row file:
// a list of thousands of rows is filled without opening the file for every row.
void add_strings(int16_t id, std::span<const std::string> texts);
// Replaces the rows of list box id with `texts` and draws it once: VMR_RESETCONTENT, add_strings
// and VMR_DISP_LISTBOX, without the reset's own drawing of blank lines.
void set_rows(int16_t id, std::span<const std::string> texts);
// The path of the item file of menu-bar entry n.
std::string menu_file(int n);

// The value of a text (leading blanks skipped, then a sign, digits and one point) formatted
// with a number picture of "#", "," and "."; "%" and the value when it does not fit.
std::string NUMBER_PICTURE(std::string_view text, std::string_view picture);

}  // namespace vmrgui
