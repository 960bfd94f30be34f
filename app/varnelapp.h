// The main program of varnelapp: the start-up in its fixed order and the one event loop that
// runs for the life of the program. The program ends only through an explicit end
// (plat::end_program): a second copy at start-up, the menu item プログラム終了, the close
// question answered Yes, the login cancelled, a database that cannot be used, an end signal.
#pragma once

#include <string>

namespace app {

// Start-up, then the main loop; never returns (run it under plat::run_program). The program
// name gives the single-instance lock its name ("VARNEL_" + the base name in upper case).
[[noreturn]] void VARNELAPP_MAIN(const std::string& program_name);

// One pass of the main loop: the next event, pending window events, the dispatch of the head
// event to the screen whose handle word holds the current level, and the open request.
void MAIN_LOOP_PASS();

// The open request of the menu: an id that matches a menu screen opens it, or shows that
// screen's message when it is open already; any other text is dropped. OPEN_REQUEST is empty
// afterwards.
void OPEN_REQUESTED_SCREEN();

}  // namespace app
