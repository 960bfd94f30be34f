// Start-up and the main loop of varnelapp.
//
// Start-up, in this order:
//   1. the single-instance lock; a second copy shows "Varnelは既に起動しています" and ends
//      with 0 having touched nothing;
//   2. the end signals (SIGTERM at a logout, SIGHUP, the terminal's Ctrl+C) no longer end the
//      program where it stands: they come as (End) at its next wait for the user, and it ends
//      there through its own end, so a database batch under way is finished first;
//   3. the checks that stop the start-up (code 1) before anything is touched: a working folder
//      or database the program cannot write, a database folder where the desktops' locks do
//      not work, a settings file it cannot read whole;
//   4. what a killed run left in the private temporary folder (transaction files) is removed;
//   5. VMR_SYSTEMINITIALIZE (settings, cell metrics, function keys, stale level files);
//   6. CREATEDATABASE (folder, catalogue, seven tables; the catalogue stays open), made by one
//      desktop at a time: a second desktop starting meanwhile waits for the first (app/schema.cpp);
//   7. the work file: what a piece of work on a request that no desktop finished left is put
//      back, or kept where it was whole (app/work.h);
//      a DataBase folder that cannot be reached, met in steps 3 to 7, stops the start-up in one
//      box of its own (app/lostfolder.h);
//   8. palette entries 11 to 14;
//   9. the main window as the screen library's level 1, filling the drawing area, with its
//      menu bar and its start event (five lines under the menu, the caption);
//  10. the login dialog, which shows the main window; a program built without it shows the
//      window at once;
//      steps 7 to 10 tell what fails in them as one key press does (app/unreadable.h);
//  11. the main loop, for ever.
//
// From step 3 on, every end of the program (its own ends, an end signal and a run-time error
// alike) first removes what it keeps in the private temporary folder: transaction files and
// saved levels hold records and typed text, passwords among them, and the calendar's interface
// file a date. A second copy (step 1) touches nothing: those files are the running copy's.
//
// The main loop never interprets an event itself: it only decides whose _MAIN runs. Window
// events (menu items, the close box) are run in step 2 of each pass, and also while the screen
// library's message box waits (the handler installed at start-up).
#include "app/varnelapp.h"

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/lostfolder.h"
#include "app/mainform.h"
#include "app/schema.h"
#include "app/screens.h"
#include "app/texts.h"
#include "app/unreadable.h"
#include "app/work.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/signals.h"
#include "vmrcal/vmrcal.h"
#include "vmrgui/vmrgui.h"

namespace app {

namespace {

// "VARNEL_" and the program file's base name without extension, in upper case.
std::string instance_name(const std::string& program_name) {
  std::string base = program_name;
  const size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return "VARNEL_" + plat::upper_ascii(base);
}

// Removes the transaction files of the seven tables and, at the end, the screen library's files
// and the calendar's interface file (no calendar runs then: the program waits for it). Nothing
// is told: at the start the library empties or replaces a file it finds, and at the end there is
// no one left to tell.
void remove_private_files(bool at_end) {
  for (const TableDef* t : TABLES) (void)plat::delete_file(transaction_file(*t));
  if (!at_end) return;
  (void)vmrgui::remove_temp_files();
  (void)plat::delete_file(plat::temp_folder() + CALENDAR_IF_FILE);
}

// Removes the private files when the program ends, whichever way it ends.
struct PrivateFilesAtEnd {
  PrivateFilesAtEnd() = default;
  PrivateFilesAtEnd(const PrivateFilesAtEnd&) = delete;
  PrivateFilesAtEnd& operator=(const PrivateFilesAtEnd&) = delete;
  ~PrivateFilesAtEnd() {
    try {
      remove_private_files(true);
    } catch (...) {  // a temporary folder refused now: the end goes on
    }
  }
};

void set_palette() {
  plat::Surface& s = plat::env().surface();
  s.set_palette(11, 192, 240, 192);
  s.set_palette(12, 240, 192, 192);
  s.set_palette(13, 144, 192, 144);
  s.set_palette(14, 240, 240, 192);
}

}  // namespace

void OPEN_REQUESTED_SCREEN() {
  AppState& st = state();
  if (st.OPEN_REQUEST.empty()) return;
  const std::string request = std::move(st.OPEN_REQUEST);
  st.OPEN_REQUEST.clear();
  const ScreenRow* row = screen_row(request);
  // Only the screens the menu can ask for are opened from here.
  if (row == nullptr || row->open_message.empty()) return;
  if (st.*(row->hwnd) != 0) {
    plat::msgbox(row->open_message, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
    return;
  }
  if (row->create != nullptr) row->create();
}

void MAIN_LOOP_PASS() {
  (void)VMR_INPUT();  // its result tells the caller nothing the queue does not
  const KeyPressTelling telling;  // one box per failed file for what this event sets off
  PROCESS_WINDOW_EVENTS();
  const int16_t level = VMR_GETHWND();
  for (const ScreenRow& row : SCREEN_TABLE()) {
    if (state().*(row.hwnd) != level) continue;
    if (row.main != nullptr) row.main();
    break;
  }
  OPEN_REQUESTED_SCREEN();
}

void VARNELAPP_MAIN(const std::string& program_name) {
  if (!plat::acquire_single_instance(instance_name(program_name))) {
    plat::msgbox(texts().ALREADY_RUNNING, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
    plat::end_program(0);
  }
  plat::catch_end_signals();
  check_working_folder();
  check_shared_folder();
  check_settings_file();
  PrivateFilesAtEnd at_end;
  remove_private_files(false);
  VMR_SYSTEMINITIALIZE();
  unless_folder_lost_at_start(CREATEDATABASE);
  {
    // What the start does on the tables once they are made and before the user's first event
    // (the work left put back, the login dialog's read of the employee master) is one telling,
    // as a key press is: a full disk that stops the one stops the other, and was told in two
    // boxes, the second naming the employee master's transaction file that the login then named
    // again.
    const KeyPressTelling start;
    unless_folder_lost_at_start(RECOVER_UNFINISHED_WORK);
    set_palette();
    plat::Env& env = plat::env();
    env.set_menu_bar(FORMMENU());
    int16_t right = 1000, bottom = 1000;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
    MAINFORM_START();
    vmrgui::set_program_event_handler(HANDLE_WINDOW_EVENT);
    if (!open_screen("PX40LIN")) env.show_main_window();
  }
  for (;;) MAIN_LOOP_PASS();
}

}  // namespace app
