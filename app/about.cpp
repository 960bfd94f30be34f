// The about box FORM2: the program's title and version on a red-to-blue gradient, one fixed line
// of text, and the button 確認 that closes it. It is shown modally over the main window, so
// the window and its menu take nothing until it closes.
#include "app/about.h"

#include <algorithm>
#include <cmath>

#include "app/texts.h"
#include "platform/env.h"
#include "platform/surface.h"

namespace app {

namespace {

// The client area of the form: its 480 x 340 outer size less a caption bar and thin borders.
constexpr int FORM2_WIDTH = 472;
constexpr int FORM2_HEIGHT = 306;

// The form's palette: the default of a window, whose entry 2 the gradient mixes anew per line.
plat::Rgb colour(int index) { return plat::DEFAULT_PALETTE[static_cast<size_t>(index)]; }

plat::Rgb mixed(double r, double g, double b) {
  auto c = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return plat::Rgb{c(r), c(g), c(b)};
}

}  // namespace

void FORM2_START(plat::FormCanvas& form) {
  const int W = form.width(), H = form.height();
  const FrameTexts& t = texts();

  // Lines from the left edge and then from the bottom edge, all meeting at the top right
  // corner: red grows down the left edge, then fades into blue along the bottom.
  double r = 0;
  for (int y = 0; y <= H; ++y) {
    form.line(0, y, W, 0, mixed(r, 0, 0));
    r += 250.0 / H;
  }
  double b = 0;
  for (int x = 0; x <= W; ++x) {
    form.line(x, H, W, 0, mixed(r, 0, b));
    r = std::max(0.0, r - 250.0 / W);
    b += 192.0 / W;
  }

  for (auto [y, c] : {std::pair{32, 1}, {33, 14}, {80, 1}, {81, 14}}) form.line(0, y, W, y, colour(c));

  form.text(34, 42, t.FONT_MINCHO, 32, colour(0), t.ABOUT_TITLE);
  form.text(32, 40, t.FONT_MINCHO, 32, colour(15), t.ABOUT_TITLE);
  form.text(16, 120, t.FONT_MINCHO, 14, colour(15), t.ABOUT_LINE);
}

bool BUTTON1_ON() { return true; }

void COPYRIGHT_ON() {
  const FrameTexts& t = texts();
  plat::FormDef form;
  form.caption = t.ABOUT_CAPTION;
  form.width = FORM2_WIDTH;
  form.height = FORM2_HEIGHT;
  form.button = plat::FormButtonDef{t.ABOUT_BUTTON, 384, 264, 80, 24, t.FONT_PGOTHIC, 12, BUTTON1_ON};
  plat::env().show_modal_form(form, FORM2_START);
}

}  // namespace app
