// The event pump and what it drives: the input handlers of the controls that are not typed
// into, the mouse hit test, window dragging, the pull-down menu and the library's message box.
//
// Screens never see keys or the mouse: they call VMR_INPUT, then read the head event
// (VMR_GETEVENTCODE, VMR_GETEVENTFIELD, VMR_GETLASTKEYSTATE) and act; the next VMR_INPUT
// removes it. A program event (menu command, close request, timer) is never run in here: the
// pump returns as soon as one stands next in the input stream, so the caller's loop can run it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/env.h"
#include "vmrgui/input/keys.h"

// Disposes of the head event, and when no other is pending runs one input step of the control
// that has the focus (or idles, reacting only to the menu bar, when none can take it). -1 when
// it reported a mouse release; 0 when no editor ran; else the step's ending key (101 to 112 for
// F1 to F12) or, after a press, the control hit or the pressed control's ending key.
int16_t VMR_INPUT();

// The input handler of a button, check box, radio button, scroll bar, combo, close box,
// menu-bar entry or pull-down item: waits for one key or press, acts on it, queues the
// control's own events and returns the ending key. Typed characters other than Space are
// refused with a beep. It never moves the focus.
int16_t VMR_EXTINPUT(int16_t id);
// The input handler of a list box: arrows and page keys move the selection, presses select
// rows or scroll through the list's bar. 32 for Space or a row chosen again, 99 for a new row
// clicked, -1 for a press elsewhere, else the key.
int16_t VMR_LISTINPUT(int16_t id);
// The input handler of a user box: a click inside is (id, click) and 13; any key but a typed
// character is (id, change) and that key; a typed character is refused with a beep.
int16_t VMR_USERINPUT(int16_t id);

// Turns a left press into events: a control of the current level (focus, mouse-down; its id is
// returned), the title band (a drag), the dialog's body (0, click), or another open level of a
// modeless dialog, which is raised and made current. 0 when no control was hit.
int16_t VMR_MAKE_EVENT();
// Drags the current window by its title band until the button is released; it lands on the
// nearest cell, the uncovered area is repainted and (0, move) is queued.
void VMR_MV_WINDOW();
// Drops down the items of menu-bar entry n and queues (item, menu item) for the one chosen.
void VMR_SHOW_MENU(int16_t n);

// The library's own box over the current level: text lines split at CR (at most 11), kind 0
// one button "確認", kind 1 "はい" and "いいえ" (any other kind is taken as 0). 1 for the
// first button, 2 for the second.
float VMR_MESSAGEBOX(std::string_view title, std::string_view text, int16_t kind);

namespace vmrgui {

// Runs the program events that become due while the library's message box waits; the
// application installs it. Without one the box keeps the events and posts them again, in
// order, when it closes.
void set_program_event_handler(std::function<void(const plat::ProgramEvent&)> handler);

namespace testing {
// Every call of VMR_INPUT first pauses this long (0: not at all) while input keeps arriving: a
// program that handles each event slowly, as on a loaded machine, for tests of the input's order.
void set_handling_pause(int ms);
}  // namespace testing

}  // namespace vmrgui
