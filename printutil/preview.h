// What start-up needs of the preview window (preview.cpp) and of the page output
// (printout.cpp), and what the page output needs of the preview window.
#pragma once

#include <cstdint>

namespace vmrpr {

// The page output: mode 0 prints pages first..last, 1 draws page `first` into the preview's
// page image, 2 prints at the virtual resolution. Pages count from 0; with the print dialog
// the bounds come back as the range the user chose.
void PRINTOUT(int16_t mode, int16_t& first_page, int16_t& last_page);

// Opens the preview window (its start: menus unchecked, no document) and sets state().FORM2.
void FORM2_OPEN();

// Destroys the preview window if it is open (the end of the program).
void FORM2_CLOSE();

// Shows the document that start-up has just loaded, with DOCUMENT_LOADED = 1 and
// CURRENT_PAGE = 0 already set: previous-page button off, next-page button on unless
// LAST_PAGE is 0, print button on; WINDOWRESIZE; PRINTOUT in mode 1 of CURRENT_PAGE copied
// into the page picture; the scroll bar off for a portrait page; RenameSave, SaveBMPFile and
// PrintDocMenu enabled.
void FORM2_SHOW_LOADED_DOCUMENT();

// Handles window events until the program is ended by closing the preview window.
int VMRPR_EVENT_LOOP();

// The outer width and height of the page picture PICTURE1 (0 x 0 without a preview window).
void preview_picture_size(int& w, int& h);
// Sets up the scroll bar VSCROLL1 for a drawn page: enabled with the range 0 to maximum, the
// steps 1 and 8 and the position 0, or disabled.
void preview_set_scroll(bool enabled, int maximum);

}  // namespace vmrpr
