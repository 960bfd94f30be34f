// The set-up of the controls' tests: a started library on a surface cleared to a colour that
// no control paints of its own, no window or dialog (so cells are screen cells), and the
// expected picture either given as fixed pixels (where it is painted, its pixels, its texts)
// or painted on a second surface through the drawing primitives.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrgui/controls.h"
#include "vmrgui/gui_fixture.h"

namespace vmrgui::testing {

constexpr int BG = 9;

// --- pictures given as fixed pixels

struct Box {
  int x1, y1, x2, y2;
  bool operator==(const Box&) const = default;
};
// One pixel and the colour it must have.
struct Px {
  int x, y, colour;
};
// A text drawn by the library: in its band (the text's rows across what lies beside it) every
// pixel is the band's fill or the ink, and the ink starts in the cell that starts at ink_from
// and ends in the cell that ends at ink_to.
struct Text {
  Box band;
  int fill, ink, ink_from, ink_to;
};
struct Picture {
  Box painted;  // the smallest box that holds every pixel not of the cleared colour
  std::vector<Px> pixels;
  std::vector<Text> texts;
};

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

  // The smallest box holding every pixel that is not the cleared colour ({0, 0, -1, -1}: none).
  Box painted_box() {
    const plat::Surface& s = env.surface();
    Box b{s.width(), s.height(), -1, -1};
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) {
        if (s.pixel(x, y) == BG) continue;
        b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
      }
    return b.x2 < 0 ? Box{0, 0, -1, -1} : b;
  }

  void expect_text(const Text& t) {
    const int cw = state().CELL_WIDTH;
    int first = t.band.x2 + 1, last = t.band.x1 - 1, strays = 0;
    for (int y = t.band.y1; y <= t.band.y2; ++y)
      for (int x = t.band.x1; x <= t.band.x2; ++x) {
        const int c = at(x, y);
        if (c == t.ink) first = std::min(first, x), last = std::max(last, x);
        else if (c != t.fill) ++strays;
      }
    EXPECT_EQ(strays, 0) << "pixels of neither the fill nor the ink in the text's band";
    EXPECT_GE(first, t.ink_from);
    EXPECT_LT(first, t.ink_from + cw);
    EXPECT_LE(last, t.ink_to);
    EXPECT_GT(last, t.ink_to - cw);
  }

  void expect_picture(const Picture& want) {
    const Box got = painted_box();
    EXPECT_EQ(got, want.painted) << "painted (" << got.x1 << ", " << got.y1 << ") to (" << got.x2 << ", " << got.y2
                                 << ")";
    for (const Px& p : want.pixels)
      EXPECT_EQ(at(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
    for (const Text& t : want.texts) expect_text(t);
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
