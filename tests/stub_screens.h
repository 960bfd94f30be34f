// Stand-ins for the screens a list opens (entry forms, approval, confirmation and advance
// settlement screens), registered in the screen table under the real ids, for tests of the
// screens that open them. Each records what it was handed when its _CREATE ran.
//
// A recording stub opens nothing. A dialog stub behaves as the real screens do towards a list:
// a second _CREATE while it is open refuses with "Varnelは既に起動しています"; otherwise a modal
// dialog with one field opens over the list; its load event records the hand-over again; F12
// in the field "saves" (runs the test's write, sets LIST_REFRESH_FLAG to 1) and closes, ESC
// closes without writing; closing empties SELECTED_REQUEST_NUMBER and VIEW_ONLY_FLAG.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/appstate.h"
#include "app/screens.h"
#include "app/texts.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace stubs {

struct HandOver {
  std::string screen;
  std::string number;  // SELECTED_REQUEST_NUMBER
  int16_t view_only = 0;
  bool at_load = false;  // recorded by the load event (else by _CREATE)
};

enum class Kind { Recording, Dialog };

struct Stubs {
  Kind kind = Kind::Recording;
  std::vector<HandOver> log;
  // Run by a dialog stub's F12 before it sets LIST_REFRESH_FLAG and closes.
  std::function<void(const std::string& screen, const std::string& number)> write;
  std::string open_number;  // the number the open dialog stub was handed
};

inline Stubs& stubs() {
  static Stubs s;
  return s;
}

// Every screen id a list can open.
inline const std::vector<std::string>& opened_ids() {
  static const std::vector<std::string> ids = {
      "PX40T01", "PX40T02", "PX40T03", "PX40T04", "PX40T05", "PX40T06", "PX40T22", "PX40T23",
      "PX40T24", "PX40T25", "PX40T26", "PX40J01", "PX40J02", "PX40J03", "PX40J04", "PX40J05",
      "PX40J06", "PX40K02", "PX40K03", "PX40K04", "PX40K05", "PX40K06", "PX40E02", "PX40E03",
      "PX40E04", "PX40E05", "PX40E06"};
  return ids;
}

inline void record(const std::string& id, bool at_load) {
  const app::AppState& st = app::state();
  stubs().log.push_back(HandOver{id, st.SELECTED_REQUEST_NUMBER, st.VIEW_ONLY_FLAG, at_load});
}

inline void close_dialog(const std::string& id) {
  if (VMR_GETEVENTCODE() != VMR_EV_DESTROY) VMR_DESTROYWINDOW(VMR_GETHWND());
  app::state().SELECTED_REQUEST_NUMBER.clear();
  app::state().VIEW_ONLY_FLAG = 0;
  stubs().open_number.clear();
  app::hwnd_of(id) = 0;
}

inline void create(const std::string& id) {
  record(id, false);
  if (stubs().kind == Kind::Recording) return;
  int16_t& hwnd = app::hwnd_of(id);
  if (hwnd != 0) {
    plat::msgbox(app::texts().ALREADY_RUNNING, plat::Buttons::Ok, plat::Icon::Stop, app::texts().VARNEL);
    return;
  }
  VMR_CREATEDIALOG(0, 0, 40, 8, 14, 15, 8, id);
  int16_t col = 2, row = 2;
  VMR_CREATE_FIELD(1, col, row, 20, 15, 0, 2, 2);
  hwnd = VMR_GETHWND();
  VMR_SETDIALOGMODAL(app::state().SELECTED_REQUEST_NUMBER.empty() ? 0 : 2);
}

inline void main_of(const std::string& id) {
  const int16_t code = VMR_GETEVENTCODE();
  if (code == VMR_EV_LOAD) {
    record(id, true);
    stubs().open_number = app::state().SELECTED_REQUEST_NUMBER;
  } else if (code == VMR_EV_LOSTFOCUS && VMR_GETLASTKEYSTATE() == VMR_KEY_F12) {
    if (stubs().write) stubs().write(id, stubs().open_number);
    app::state().LIST_REFRESH_FLAG = 1;
    close_dialog(id);
  } else if ((code == VMR_EV_LOSTFOCUS && VMR_GETLASTKEYSTATE() == VMR_KEY_ESC) || code == VMR_EV_DESTROY) {
    close_dialog(id);
  }
}

// One pair of procedures per id: the screen table holds plain function pointers.
template <size_t N>
void create_n() {
  create(opened_ids()[N]);
}
template <size_t N>
void main_n() {
  main_of(opened_ids()[N]);
}
template <size_t... I>
void register_all_impl(std::index_sequence<I...>) {
  (app::register_screen(opened_ids()[I], create_n<I>, main_n<I>), ...);
}

// Registers a stub of the given kind under every id a list opens (after the program's own
// screens were registered, so it replaces nothing but empty rows) and empties the log.
inline void register_all(Kind kind) {
  stubs() = Stubs{};
  stubs().kind = kind;
  register_all_impl(std::make_index_sequence<27>{});
}

}  // namespace stubs
