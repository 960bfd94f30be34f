// The drawing primitives of the screen library: boxes in the numbered frame styles, and texts
// on the cell grid over a background box. They paint on the main window's surface (plat::env())
// and keep no state of their own; styles 3, 4, 46 and 47 read the cell width and WINDOW_FORE.
#pragma once

#include <cstdint>
#include <string_view>

// Paints the box with corners (x1, y1) and (x2, y2), both included, in the frame style; fore
// fills, back draws marks, arrows, outlines and stripes. A style not in the table paints nothing.
void VMR_MAKE_BOX(int x1, int y1, int x2, int y2, int fore, int back, int style);

// Fills the text's cells (from half a cell right of col) with fore and draws the CP932 text in
// back one character per cell slot: one cell for a half-width, two for a double-byte character.
void VMR_PRINT(float col, float row, std::string_view text, int fore, int back);

// The same background box, then the whole text drawn by one text call in back.
void VMR_PRINT2(float col, float row, std::string_view text, int fore, int back);
