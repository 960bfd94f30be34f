// Every push button of every screen shows its whole caption on its face, centred and clear of
// its edge: each screen is built as the program builds it, and each of its buttons is measured
// on the screen as drawn, in the screen font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/picker.h"
#include "app/schema.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

namespace {

struct Built {
  std::string screen;
  std::function<void()> create;
};

// The screens of the screen table and the three pickers.
std::vector<Built> every_screen() {
  std::vector<Built> out;
  for (const app::ScreenRow& r : app::SCREEN_TABLE())
    if (r.create != nullptr) out.push_back({r.id, r.create});
  out.push_back({"PX40S00", app::PX40S00_CREATE});
  out.push_back({"PX40S01", app::PX40S01_CREATE});
  out.push_back({"PX40S02", app::PX40S02_CREATE});
  return out;
}

TEST(Buttons, EveryCaptionShowsWholeInsideItsButton) {
  scenario::Program run;  // the folders, the settings and the screens of a program
  VMR_SYSTEMINITIALIZE();
  app::CREATEDATABASE();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  const vmrgui::State& st = vmrgui::state();
  const plat::Surface& s = run.env.surface();
  int buttons = 0;
  for (const Built& b : every_screen()) {
    SCOPED_TRACE(b.screen);
    const int16_t level = VMR_GETHWND();
    b.create();
    ASSERT_NE(VMR_GETHWND(), level) << "no dialog was built";
    for (int id = 1; id <= 300; ++id) {
      const vmrgui::ObjectRecord& o = st.OBJECT_TABLE[id];
      if (o.IN_USE != 1 || o.KIND != vmrgui::KIND_BUTTON) continue;
      ++buttons;
      SCOPED_TRACE("button " + std::to_string(id));
      const std::string& caption = st.CONTROL_TEXT[id];
      EXPECT_LE(caption.size(), o.WIDTH) << "the caption is cut";
      // The face lies inside the two-pixel edge; the caption's ink is what its colour shows there.
      const int face_left = o.X1 + 2, face_right = o.X2 - 2;
      int first = face_right + 1, last = face_left - 1;
      for (int y = o.Y1 + 2; y <= o.Y2 - 2; ++y)
        for (int x = face_left; x <= face_right; ++x)
          if (s.pixel(x, y) == o.BACK) first = std::min(first, x), last = std::max(last, x);
      ASSERT_LE(first, last) << "no caption drawn";
      const int left_gap = first - face_left, right_gap = face_right - last;
      EXPECT_GE(left_gap, 2);
      EXPECT_GE(right_gap, 2);
      // Centred: the two gaps differ by the shapes of the first and last characters only.
      EXPECT_LE(std::abs(left_gap - right_gap), st.CELL_WIDTH / 2) << left_gap << " left, " << right_gap << " right";
    }
    VMR_DESTROYWINDOW(VMR_GETHWND());
    for (app::ScreenRow& r : app::SCREEN_TABLE()) app::state().*(r.hwnd) = 0;
  }
  EXPECT_GT(buttons, 0);
}

}  // namespace
