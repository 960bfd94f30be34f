// The set-up of the controls' tests: a started library on a surface cleared to a colour that
// no control paints of its own, no window or dialog (so cells are screen cells), and the
// expected picture painted on a second surface through the drawing primitives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrgui/controls.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {

constexpr int BG = 9;

class ControlTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    VMR_SYSTEMINITIALIZE();
    clear();
  }

  void clear() { env.surface().fill_box(0, 0, 2000, 2000, BG); }

  // The picture that `paint` gives on a cleared surface of the same size and font.
  std::vector<uint8_t> reference(const std::function<void()>& paint) {
    plat::ScriptedEnv ref{env.surface().width(), env.surface().height()};
    ref.surface().set_font(plat::from_utf8("ＭＳ ゴシック"), 2 * state().CELL_WIDTH);
    ref.surface().fill_box(0, 0, 2000, 2000, BG);
    plat::set_env(&ref);
    paint();
    plat::set_env(&env);
    return ref.surface().pixels();
  }

  // The first pixel where the screen differs from the picture, as text ("" when none).
  std::string differs_from(const std::vector<uint8_t>& want) {
    const auto& got = env.surface().pixels();
    const int w = env.surface().width();
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i])
        return "(" + std::to_string(i % w) + ", " + std::to_string(i / w) + ") is " +
               std::to_string(got[i]) + ", want " + std::to_string(want[i]);
    return "";
  }

  void expect_picture(const std::function<void()>& paint) {
    EXPECT_EQ(differs_from(reference(paint)), "");
  }

  // The number of the run-time error that body raises (0 when none).
  static int error_of(const std::function<void()>& body, std::string* place = nullptr) {
    try {
      body();
    } catch (const plat::RuntimeError& e) {
      if (place) *place = e.place;
      return e.number;
    }
    return 0;
  }
};

inline std::string sj(const char* utf8) { return plat::from_utf8(utf8); }

}  // namespace vmrgui::testing
