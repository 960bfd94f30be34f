// The control creators and the property procedures that VMR_DIALOG_REFRESH calls to repaint a
// level from its records. Each creator converts its dialog-relative cell into a screen cell
// (VMR_OFSET_DIALOG), writing it back into the caller's col and row, paints the control and
// fills its record; while REDRAW_FLAG is 1 it only paints and keeps the control's state.
#pragma once

#include <cstdint>
#include <string_view>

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
void VMR_CREATE_GROUP(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t mode,
                      int16_t fore, int16_t back, std::string_view text);
void VMR_CREATE_BUTTON(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                       int16_t back, int16_t style, std::string_view caption);
void VMR_CREATE_HSCROLL(int16_t id, int16_t& col, int16_t& row, int16_t length, int16_t fore,
                        int16_t back);
void VMR_CREATE_LISTBOX(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t rows,
                        int16_t fore, int16_t back);
void VMR_CREATE_COMBO(int16_t id, int16_t& col, int16_t& row, int16_t width, int16_t fore,
                      int16_t back, int16_t style, int16_t rows);

// Property procedures: the text, protection, check mark, scroll range and position, list rows
// and combo selection of a control, each drawn at once.
void VMR_SETWINDOWTEXT(int16_t id, std::string_view text);
void VMR_SETPROTECT(int16_t id, int16_t flag);
void VMR_SETCHECK(int16_t id, int16_t check);
void VMR_SETSCROLLRANGE(int16_t id, int16_t min, int16_t max);
void VMR_SETSCROLLPOS(int16_t id, int16_t pos);
void VMR_DISP_LISTBOX(int16_t id);
void VMR_SETCURSEL(int16_t id, int16_t index);
