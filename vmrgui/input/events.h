// The event queue of the screen library and the state that screens read between pump calls.
//
// EVENT_QUEUE holds up to 32 pending events (field, code) from slot 0, the head: the event the
// screens are handling now. A slot (0, 0) is free; slot 32 is always free and only serves the
// shift of VMR_DELETE_EVENT. The pump removes the head at the start of its next call.
#pragma once

#include <cstdint>

#include "platform/env.h"

// Event codes.
enum VmrEvent : int16_t {
  VMR_EV_OPEN = 1,
  VMR_EV_GOTFOCUS = 11,
  VMR_EV_LOSTFOCUS = 12,
  VMR_EV_CLICK = 21,
  VMR_EV_CHANGE = 22,
  VMR_EV_DBLCLICK = 24,
  VMR_EV_MOUSEDOWN = 31,
  VMR_EV_MOUSEUP = 32,
  VMR_EV_MOVE = 41,
  VMR_EV_QUERYCLOSE = 44,
  VMR_EV_DESTROY = 45,
  VMR_EV_LOAD = 46,
  VMR_EV_MENUBAR = 51,
  VMR_EV_MENUITEM = 52,
};

// Key codes of the key waits and ending keys of an input step (VMR_GETLASTKEYSTATE). The keys
// are the platform's key bytes (plat::KeyCode), named here as the library calls them; below
// them the library's own codes of mouse buttons and waiting program events. Typed characters
// are their CP932 bytes, a two-byte character's second byte following its first in the key
// buffer; a function key is VMR_KEY_FN followed by its 100 + n.
enum VmrKey : int16_t {
  VMR_KEY_EVENT = -4,         // a program event (menu command, close request, timer) is waiting
  VMR_KEY_MOUSE_MIDDLE = -3,
  VMR_KEY_MOUSE_RIGHT = -2,
  VMR_KEY_MOUSE = -1,         // the left button is down
  VMR_KEY_FN = plat::KEY_FN_PREFIX,
  VMR_KEY_BS = plat::KEY_BS,
  VMR_KEY_TAB = plat::KEY_TAB,        // Tab and Shift+Tab
  VMR_KEY_HOME = plat::KEY_HOME,
  VMR_KEY_CLEAR = plat::KEY_CLEAR,    // Shift+Home and Clear
  VMR_KEY_ENTER = plat::KEY_ENTER,
  VMR_KEY_INS = plat::KEY_INSERT,
  VMR_KEY_PGUP = plat::KEY_PAGEUP,
  VMR_KEY_PGDN = plat::KEY_PAGEDOWN,
  VMR_KEY_END = plat::KEY_END,
  VMR_KEY_ESC = plat::KEY_ESC,
  VMR_KEY_RIGHT = plat::KEY_RIGHT,
  VMR_KEY_LEFT = plat::KEY_LEFT,
  VMR_KEY_UP = plat::KEY_UP,
  VMR_KEY_DOWN = plat::KEY_DOWN,
  VMR_KEY_SPACE = ' ',
  VMR_KEY_ROWCLICK = 99,      // a list row other than the selected one was clicked
  VMR_KEY_DEL = plat::KEY_DELETE,
  VMR_KEY_F1 = plat::KEY_FN_BASE + 1, VMR_KEY_F2, VMR_KEY_F3, VMR_KEY_F4, VMR_KEY_F5, VMR_KEY_F6,
  VMR_KEY_F7, VMR_KEY_F8, VMR_KEY_F9, VMR_KEY_F10, VMR_KEY_F11, VMR_KEY_F12,
};

// Appends (field, code) in the first free slot; dropped silently when all 32 are taken.
void VMR_INSERT_EVENT(int16_t field, int16_t code);
// Removes the head event, moving the others up; an empty queue stays empty.
void VMR_DELETE_EVENT();
// Field / code of the head event; 0 for an empty queue.
int16_t VMR_GETEVENTFIELD();
int16_t VMR_GETEVENTCODE();
// The ending key of the last input step.
int16_t VMR_GETLASTKEYSTATE();
// The menu-bar entry (0 to 7) last chosen through the pump.
int16_t VMR_GETLASTMENUSTATE();
// The current level's number, -1 when none is open.
int16_t VMR_GETHWND();
// Stores the modal mode of the current dialog (POSITION of object 0); not checked.
void VMR_SETDIALOGMODAL(int16_t mode);
// Asks the pump to keep the current dialog open when it meets its close request.
void VMR_CANCEL_DESTROY();
// The idle task of the pump and the key waits: no clock is drawn, so it does nothing.
void VMR_EXT_TASK();
