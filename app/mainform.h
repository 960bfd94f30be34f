// The main window MAINFORM: the one native window of the program, whose drawing area the
// screen library paints every dialog on, and its menu bar FORMMENU, through which the user asks
// for screens. Its event procedures run only when the main loop (or a modal picker's loop, or
// the library's message box) processes pending window events: a menu item only stores a
// screen id in OPEN_REQUEST, except the exit and the about items, which act at once.
#pragma once

#include <string_view>
#include <vector>

#include "platform/env.h"

namespace app {

// The menu bar, in order, with captions in CP932 (built once).
const std::vector<plat::MenuDef>& FORMMENU();
// The five menus that the login greys and enables as a whole.
inline constexpr const char* AUTHORITY_MENUS[] = {"SinseiMenu", "SeisanMenu", "MasterMenu",
                                                  "SyouninMenu", "KeiriMenu"};

// Start event: five one-pixel lines in colours 1, 0, 15, 1, 0 across rows 0 to 4 of the drawing
// area (just under the menu bar), and the caption "Varnel".
void MAINFORM_START();
// Close request: the three-line question; Yes ends the program at once, No keeps everything.
void MAINFORM_QUERYCLOSE();
// A double click in the drawing area. The screen library already turns the second press on a
// selected list row into (row's list, 24), so the window adds nothing of its own.
void MAINFORM_DBLCLICK();

// The item procedures of FORMMENU.
void ENDPROGRAM_ON();
void ZANGYOUSINSEI_ON();
void BUPPINKOUNYU_ON();
void SYOUMOUKOUNYU_ON();
void RYOHISHINSEI_ON();
void KOUTSUHI_ON();
void KARIBARAISHINSEI_ON();
void SHINSEILIST_ON();
void BUPPINSEISAN_ON();
void SYOUMOUHINSEISAN_ON();
void RYOHISEISAN_ON();
void KOUTSUHISEISAN_ON();
void KARIBARAISEISAN_ON();
void SEISANICHIRAN_ON();
void BUSYOMASTER_ON();
void SYAINMASTER_ON();
void BUSYOTANTOU_ON();
void SYOUNINMACHIICHIRAN_ON();
void SYOUNINICHIRAN_ON();
void KYAKKAICHIRAN_ON();
void KEIRISYONINICHIRAN_ON();
void MISEISAN_ON();
void SEISANZUMI_ON();
void EXPORTSHIN_ON();
void COPYRIGHT_ON();

// Runs the procedure of one pending window event (a menu item by its name, the close request);
// an end signal (End) ends the program.
void HANDLE_WINDOW_EVENT(const plat::ProgramEvent& e);
// Runs every pending window event, one at a time, for as long as any is pending.
void PROCESS_WINDOW_EVENTS();

}  // namespace app
