// The set-up of the scripted sessions through the event pump: a started library with its
// maximised main window (128 x 36 cells of 8 x 20 pixels), a dialog to work in, and the trace
// of what the caller sees after each VMR_INPUT.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "vmrgui/controls.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {

// One event as the caller sees it at the head after a pump call; `key` is the last ending key
// for a lost-focus event, else 0.
struct Seen {
  int field = 0, code = 0, key = 0;
  bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << "(" << s.field << ", " << s.code;
  if (s.code == VMR_EV_LOSTFOCUS) os << ", key " << s.key;
  return os << ")";
}

using Trace = std::vector<Seen>;

class PumpTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    VMR_SYSTEMINITIALIZE();
    int16_t right = 1000, bottom = 1000;
    VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  }

  // Opens the dialog of the sessions: 60 x 20 cells at cell (10, 5), title-bar style 8.
  void open_dialog(int style = 8) {
    VMR_CREATEDIALOG(10, 5, 60, 20, 14, 0, static_cast<int16_t>(style), plat::from_utf8("入力"));
  }

  // A field of `width` cells at dialog cell (5, row).
  void field(int id, int row, int width = 10, int mode = 0) {
    int16_t c = 5, r = static_cast<int16_t>(row);
    VMR_CREATE_FIELD(static_cast<int16_t>(id), c, r, static_cast<int16_t>(width), 15, 0, 2,
                     static_cast<int16_t>(mode));
  }

  Seen head() const {
    const int code = VMR_GETEVENTCODE();
    return {VMR_GETEVENTFIELD(), code, code == VMR_EV_LOSTFOCUS ? VMR_GETLASTKEYSTATE() : 0};
  }

  // One pump call and what the caller then sees.
  Seen next() {
    last_result = VMR_INPUT();
    return head();
  }

  // n pump calls.
  Trace pump(int n) {
    Trace t;
    for (int i = 0; i < n; ++i) t.push_back(next());
    return t;
  }

  // Pump calls up to and including the first that shows `until` (at most 200).
  Trace pump_until(Seen until) {
    Trace t;
    for (int i = 0; i < 200; ++i) {
      t.push_back(next());
      if (t.back() == until) return t;
    }
    ADD_FAILURE() << "never saw " << until;
    return t;
  }

  // The opening events of a dialog and the focus moving onto its first control.
  void open_and_focus(int first) {
    EXPECT_EQ(pump(3), (Trace{{0, VMR_EV_LOAD}, {0, VMR_EV_GOTFOCUS}, {first, VMR_EV_GOTFOCUS}}));
  }

  // The centre pixel of object id.
  int cx(int id) const { return (state().OBJECT_TABLE[id].X1 + state().OBJECT_TABLE[id].X2) / 2; }
  int cy(int id) const { return (state().OBJECT_TABLE[id].Y1 + state().OBJECT_TABLE[id].Y2) / 2; }

  // Pixels of colour k in the box (x1, y1)-(x2, y2).
  int count(int x1, int y1, int x2, int y2, int k) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += at(x, y) == k;
    return n;
  }

  std::string padded(std::string_view s, size_t n) { return plat::pad_bytes(s, n); }

  int last_result = 0;
};

inline std::string sj(const char* utf8) { return plat::from_utf8(utf8); }

}  // namespace vmrgui::testing
