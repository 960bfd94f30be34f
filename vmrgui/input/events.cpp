/*
 * Holds the screen library's event queue and a few getters and setters over the shared state;
 * insert fills the first free slot and delete shifts everything up one.
 */
#include "vmrgui/input/events.h"

#include "vmrgui/input/state.h"

using vmrgui::state;

void VMR_INSERT_EVENT(int16_t field, int16_t code) {
  auto& q = state().EVENT_QUEUE;
  for (int i = 0; i < vmrgui::EVENT_SLOTS - 1; ++i) {
    // A (0, 0) pair marks a free slot, so inserting (0, 0) leaves the queue unchanged.
    if (q[i].FIELD == 0 && q[i].CODE == 0) {
      q[i] = {field, code};
      return;
    }
  }
}

void VMR_DELETE_EVENT() {
  auto& q = state().EVENT_QUEUE;
  // Shifts every slot, filled or not; the never-filled last slot brings zeros into the tail.
  for (int i = 0; i < vmrgui::EVENT_SLOTS - 1; ++i) q[i] = q[i + 1];
  q[vmrgui::EVENT_SLOTS - 1] = {};
}

int16_t VMR_GETEVENTFIELD() { return state().EVENT_QUEUE[0].FIELD; }
int16_t VMR_GETEVENTCODE() { return state().EVENT_QUEUE[0].CODE; }
int16_t VMR_GETLASTKEYSTATE() { return state().LAST_KEY; }
int16_t VMR_GETLASTMENUSTATE() { return state().LAST_MENU; }
int16_t VMR_GETHWND() { return state().CURRENT_LEVEL; }

void VMR_SETDIALOGMODAL(int16_t mode) { state().OBJECT_TABLE[0].POSITION = mode; }

void VMR_CANCEL_DESTROY() { state().CANCEL_DESTROY_FLAG = 1; }

void VMR_EXT_TASK() {}
