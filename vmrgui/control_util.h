// Helpers shared by the modules of the controls: the id checks that end the program, the
// greyed colour of protected controls and texts cut to a width without splitting a character.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrgui/input/draw.h"
#include "vmrgui/input/state.h"

namespace vmrgui {

// The record of id; an id outside the table is run-time error 9.
inline ObjectRecord& object_at(int id, const char* place) {
  if (id < 0 || id >= OBJECT_COUNT) plat::raise_error(ERR_OUT_OF_TABLE, place);
  return state().OBJECT_TABLE[id];
}

// The record of an object in use (1000 otherwise).
inline ObjectRecord& used_object(int id, const char* place) {
  ObjectRecord& o = object_at(id, place);
  if (o.IN_USE == 0) plat::raise_error(ERR_NOT_IN_USE, place);
  return o;
}

// The text colour of a protected control: silver on a dialog filled black or grey, else grey.
inline int greyed_colour() {
  const uint8_t f = state().OBJECT_TABLE[0].FORE;
  return f == COLOUR_BLACK || f == COLOUR_GREY ? COLOUR_SILVER : COLOUR_GREY;
}

// The text padded with blanks or cut to exactly width bytes; a two-byte character that the
// cut would split becomes a blank, so no display ever shows half a character.
inline std::string fitted(std::string_view text, int width) {
  return plat::pad_at_char(text, width > 0 ? static_cast<size_t>(width) : 0);
}

// Draws a push button's caption on its face: centred in the button's width, half cells
// included (a caption one cell shorter than the width stands half a cell in, not a whole cell
// to the right, which would take it against the frame's right edge), or cut to the width.
inline void draw_button_caption(const ObjectRecord& o, std::string_view caption, int fore, int back) {
  const int pad = o.WIDTH - static_cast<int>(caption.size());
  if (caption.empty()) return;
  if (pad <= 0) {
    VMR_PRINT2(o.COL, o.ROW, fitted(caption, o.WIDTH), fore, back);
    return;
  }
  // The cells the caption does not reach keep the frame's fill, which is the same colour.
  VMR_PRINT2(o.COL + pad / 2.0f, o.ROW, caption, fore, back);
}

// Repaints the level just restored from its files (frame, then controls), inactive when
// another level lies above it; closing and dragging a level repaint those beneath with it.
void repaint_level(bool covered);

// A file error of a row or item file ends the program: the list or menu it holds cannot be
// shown as it is, and going on would show another one.
inline void check_file(int rc, const char* place) {
  if (!plat::file_ok(rc)) plat::raise_error(rc, place);
}

// Writes the fields that every creator writes: IN_USE 1, the kind's protection, the kind, the
// cell, the width, the hit box, the colours and the style.
void write_common(ObjectRecord& o, int kind, int protect, int col, int row, int width, int x1,
                  int y1, int x2, int y2, int fore, int back, int style);

inline int take_file_number(const char* place) {
  const int fn = plat::free_file();
  if (fn == 0) plat::raise_error(plat::ERR_TOO_MANY_FILES, place);
  return fn;
}

}  // namespace vmrgui
