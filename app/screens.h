// SCREEN_TABLE: every screen the main loop knows, in a fixed order, with its handle word and
// the message shown when the menu asks for it while it is open. The screens' own libraries
// (app, forms, approval, lists) register their _CREATE and _MAIN here at start-up, so a list
// opens a form screen by its id and no library reaches up to another.
//
// Every screen is a module with two procedures without arguments: <id>_CREATE builds its
// dialog and keeps the dialog's level in its handle word (refusing a second copy while the word
// is not 0); <id>_MAIN handles the event at the head of the screen library's queue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"

namespace app {

// A template's instances register procedures bound to their instance, so a procedure may carry
// what it acts on.
using ScreenProc = std::function<void()>;

struct ScreenRow {
  const char* id;
  int16_t AppState::*hwnd;
  std::string open_message;  // CP932; empty for a screen the menu cannot ask for
  ScreenProc create = nullptr;
  ScreenProc main = nullptr;
};

// The table, in its fixed order (PX40LIN, the masters, the entry forms, the lists, the
// approval, confirmation and settlement screens, the export).
std::vector<ScreenRow>& SCREEN_TABLE();

// Puts a screen's procedures into its row; false for an id that has no row.
bool register_screen(std::string_view id, ScreenProc create, ScreenProc main);

// The row of an id (exact bytes), nullptr when there is none.
ScreenRow* screen_row(std::string_view id);

// The handle word of a screen (a row must exist).
int16_t& hwnd_of(std::string_view id);

// Calls the screen's _CREATE. false when the id has no row or its screen is not built into
// this program (nothing happens then).
bool open_screen(std::string_view id);

}  // namespace app
