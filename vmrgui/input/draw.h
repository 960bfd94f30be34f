// The drawing primitives of the screen library: boxes in the numbered frame styles, and texts
// on the cell grid over a background box. They paint on the main window's surface (plat::env())
// and keep no state of their own; styles 3, 4, 46 and 47 read the cell width and WINDOW_FORE.
#pragma once

#include <cstdint>
#include <string_view>

// The palette entries by the colour a new window gives them. The frames draw their edges in
// black, grey, silver and white; the application may set 11, 12 and 14 to colours of its own.
enum BoxColour : int {
  COLOUR_BLACK = 0,    // dark edges, ticks, most texts
  COLOUR_GREY = 1,     // shadows, the inactive title
  COLOUR_NAVY = 2,     // the highlight of a selected list row
  COLOUR_BLUE = 3,
  COLOUR_MAROON = 4,
  COLOUR_RED = 5,
  COLOUR_PURPLE = 6,
  COLOUR_MAGENTA = 7,
  COLOUR_GREEN = 8,
  COLOUR_LIME = 9,
  COLOUR_TITLE = 10,   // the active title: start-up makes it (0, 128, 191)
  COLOUR_CYAN = 11,
  COLOUR_OLIVE = 12,
  COLOUR_YELLOW = 13,
  COLOUR_SILVER = 14,  // the face of windows and buttons, the inner sunken edge
  COLOUR_WHITE = 15,   // light edges
};

// The frame styles of VMR_MAKE_BOX, one line each with what it paints. "First" is the first
// colour (the fill), "second" the second (marks, arrows, outlines); numbers are colours.
enum BoxStyle : int {
  BOX_FILL = 0,                    // the box in the first colour, no edge
  BOX_RAISED = 1,                  // filled; two-pixel raised edge: 0 then 15 top and left, 1 then 0 bottom and right
  BOX_SUNKEN = 2,                  // filled; two-pixel sunken edge: 1 then 0 top and left, 15 then 14 bottom and right
  BOX_OUTLINED = 3,                // filled, outlined in 15 when WINDOW_FORE is 0, else in 0
  BOX_OUTLINED_WIDER = 4,          // as BOX_OUTLINED one pixel wider and taller
  BOX_CHECK = 6,                   // the empty check square: (x1 + 2, y1 + 3) to (x2 - 2, y2 - 2) filled, sunken edge
  BOX_CHECK_TICK = 7,              // the tick alone: six lines in the second colour
  BOX_CHECK_UNTICK = 8,            // the inside of the check square filled again, taking the tick away
  BOX_RADIO = 11,                  // the empty radio circle: a disc and a two-tone double ring (1 and 0 / 15 and 14)
  BOX_RADIO_DOT = 12,              // the radio dot alone, in the second colour
  BOX_RADIO_UNDOT = 13,            // the radio dot in the first colour, taking the dot away
  BOX_DROP_BUTTON = 16,            // filled, outlined in 15 with the bottom and right in 0, a downward triangle in 0
  BOX_SCROLL_BAR = 31,             // upright bar: filled, outlined in 1, raised arrow boxes at both ends, arrows in the second colour
  BOX_SCROLL_TRACK = 32,           // the track between the arrow boxes filled again, side lines in 1
  BOX_SCROLL_THUMB = 35,           // the thumb: a one-pixel raised edge (15 top and left, 0 bottom and right), not filled
  BOX_RAISED_DOUBLE = 41,          // filled; raised double edge: 15 top and left, 0 bottom and right, outer and inner line
  BOX_SUNKEN_DOUBLE = 42,          // filled; sunken double edge: 0 top and left, 15 bottom and right, outer and inner line
  BOX_BLACK_FRAME = 43,            // the box in 0, then the first colour from (x1 + 1, y1 + 1) to (x2 - 2, y2 - 2)
  BOX_BLACK_TAB = 44,              // the box in 0, then the first colour from (x1 + 1, y1 + 1) to (x2 - 2, y2 + 1)
  BOX_DOTTED = 45,                 // dots in 15 on every second column and row, lines in 15 along the top and left
  BOX_TITLE_STRIPES = 46,          // first colour from (x1 + 2, y1 + 2), lines in the second colour on every second row from 3 cells in
  BOX_TITLE_STRIPES_LONG = 47,     // as BOX_TITLE_STRIPES with the lines from 1 cell in
  BOX_SUNKEN_THIN = 51,            // filled; one-pixel sunken edge: 0 top and left, 15 bottom and right
  BOX_FILL_PLAIN = 61,             // as BOX_FILL
  BOX_ETCHED = 62,                 // not filled; etched frame: 1 then 15 top and left, 15 then 1 bottom and right
  BOX_ROUNDED = 101,               // corners rounded (radius 4), filled, outlined in the second colour
  BOX_ROUNDED_DOUBLE = 102,        // a rounded outline (radius 7) and 3 pixels inside it a rounded filled box, both in the second colour
  BOX_RAISED_THIN = 106,           // filled; one-pixel raised edge: 15 top and left, 0 bottom and right
  BOX_RAISED_BUTTON = 107,         // as BOX_RAISED
  BOX_BUTTON = 108,                // filled; two-pixel raised edge: 15 and 15 top and left, 1 then 0 bottom and right
  BOX_ROUNDED_PRESSED = 201,       // the pressed shadow of BOX_ROUNDED inside its top-left corner, in the second colour
  BOX_ROUNDED_DOUBLE_PRESSED = 202,  // the same for BOX_ROUNDED_DOUBLE
  BOX_RAISED_THIN_PRESSED = 206,   // one-pixel sunken edge: 0 top and left, 15 bottom and right, not filled
  BOX_RAISED_BUTTON_PRESSED = 207, // the sunken edge of BOX_SUNKEN, not filled
  BOX_BUTTON_PRESSED = 208,        // the sunken edge of BOX_SUNKEN, not filled
  BOX_ROUNDED_RELEASED = 301,      // the pressed shadow of BOX_ROUNDED painted over in the first colour
  BOX_ROUNDED_DOUBLE_RELEASED = 302,  // the same for BOX_ROUNDED_DOUBLE
  BOX_RAISED_THIN_RELEASED = 306,  // the edge of BOX_RAISED_THIN again, not filled
  BOX_RAISED_BUTTON_RELEASED = 307,  // the edge of BOX_RAISED_BUTTON again, not filled
  BOX_BUTTON_RELEASED = 308,       // the edge of BOX_BUTTON again, not filled
  BOX_UNDERLINE = 501,             // the bottom line in the second colour
  BOX_LINE = 1001,                 // a line from (x1, y1) to (x2, y2) in the second colour, ends kept as given
  BOX_OUTLINE = 1002,              // the outline in the second colour, not filled
  BOX_FILLED_OUTLINE = 1003,       // filled, outlined in the second colour
};
// A button style from BOX_ROUNDED to BOX_BUTTON plus these is its pressed and released look.
constexpr int BOX_PRESSED_LOOK = 100;
constexpr int BOX_RELEASED_LOOK = 200;
// A push button's style is its frame style (BOX_ROUNDED to BOX_BUTTON) plus one of these: the
// button is drawn, and hit, an eighth, a quarter or a half of a cell taller above and below.
constexpr int BUTTON_TALLER_EIGHTH = 10;
constexpr int BUTTON_TALLER_QUARTER = 20;
constexpr int BUTTON_TALLER_HALF = 30;

// Paints the box with corners (x1, y1) and (x2, y2), both included, in the frame style; fore
// fills, back draws marks, arrows, outlines and stripes. A style not in the table paints nothing.
void VMR_MAKE_BOX(int x1, int y1, int x2, int y2, int fore, int back, int style);

// Fills the text's cells (from half a cell right of col) with fore and draws the CP932 text in
// back one character per cell slot: one cell for a half-width, two for a double-byte character.
void VMR_PRINT(float col, float row, std::string_view text, int fore, int back);

// The same background box, then the whole text drawn by one text call in back.
void VMR_PRINT2(float col, float row, std::string_view text, int fore, int back);
