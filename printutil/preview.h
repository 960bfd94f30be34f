// What start-up needs of the preview window and of the page output. They belong to their own
// modules (the preview window with its menus, and PRINTOUT); until those land,
// preview_standin.cpp gives each a minimal form. Replace that file, keep these declarations.
#pragma once

#include <cstdint>

namespace vmrpr {

// The page output: mode 0 prints pages first..last, 1 draws page `first` into the preview's
// page image, 2 prints at the virtual resolution. Pages count from 0; with the print dialog
// the bounds come back as the range the user chose.
void PRINTOUT(int16_t mode, int16_t& first_page, int16_t& last_page);

// Opens the preview window (its start: menus unchecked, no document) and sets state().FORM2.
void FORM2_OPEN();

// Shows the document that start-up has just loaded, with DOCUMENT_LOADED = 1 and
// CURRENT_PAGE = 0 already set: previous-page button off, next-page button on unless
// LAST_PAGE is 0, print button on; WINDOWRESIZE; PRINTOUT in mode 1 of CURRENT_PAGE copied
// into the page picture; the scroll bar off for a portrait page; RenameSave, SaveBMPFile and
// PrintDocMenu enabled.
void FORM2_SHOW_LOADED_DOCUMENT();

// Handles window events until the program is ended by closing the preview window.
int VMRPR_EVENT_LOOP();

}  // namespace vmrpr
