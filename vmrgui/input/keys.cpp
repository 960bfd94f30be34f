#include "vmrgui/input/keys.h"

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "vmrgui/input/draw.h"
#include "vmrgui/input/state.h"

using vmrgui::round_away;
using vmrgui::state;

namespace {

// Polls between two toggles of a blinking cursor or mark: it changes on every 51st poll.
constexpr int BLINK_POLLS = 50;

struct Mark {
  int x1, y1, x2, y2, colour;
  bool filled;
  void toggle() const { plat::env().surface().xor_box(x1, y1, x2, y2, colour, filled); }
};

// A mark shown for the length of a wait, blinking every BLINK_POLLS polls; it is taken off
// again when the wait ends.
class Blinking {
 public:
  explicit Blinking(const Mark& m) : mark_(m) { mark_.toggle(); }
  ~Blinking() {
    if (shown_) mark_.toggle();
  }
  Blinking(const Blinking&) = delete;
  Blinking& operator=(const Blinking&) = delete;
  void poll() {
    if (polls_ == BLINK_POLLS) {
      mark_.toggle();
      shown_ = !shown_;
      polls_ = 0;
    } else {
      ++polls_;
    }
  }

 private:
  Mark mark_;
  bool shown_ = true;
  int polls_ = 0;
};

// The focus mark of a control, as VMR_GETEXTINKEY draws it.
Mark focus_mark(const vmrgui::ObjectRecord& o) {
  auto& st = state();
  int colour = st.WINDOW_FORE;
  Mark m{};
  if (o.KIND == vmrgui::KIND_HSCROLL) {
    // Exactly where the thumb is drawn, so in single precision as the thumb is: a place that
    // is a half pixel in exact arithmetic may round the other way. A range without positions
    // keeps it on top of the track.
    const int s = o.X2 - o.X1;
    const int t0 = o.Y1 + s + 1, t1 = o.Y2 - 2 * s - 2;
    const int n = o.LAST - o.FIRST + 1;
    const float f =
        o.LAST != o.FIRST && n > 0 ? static_cast<float>(o.POSITION - o.FIRST) / n : 0.0f;
    const int y = round_away(t0 + (t1 - t0 + 1) * f);
    m = {o.X1, y, o.X2, y + s, 0, false};
    colour = o.FORE;
  } else if (o.KIND == vmrgui::KIND_CHECKBOX || o.KIND == vmrgui::KIND_RADIO) {
    m = {o.X1, o.Y1, o.X2, o.Y2, 0, false};
    colour = o.FORE;
  } else if (o.STYLE == 190) {
    m = {o.X1, o.Y1 + 2, o.X2, o.Y2 - 2, 0, true};
  } else {
    m = {o.X1 + 4, o.Y2 + 1, o.X2 - 4, o.Y2 + 2, 0, false};
  }
  m.colour = colour == COLOUR_BLACK ? COLOUR_WHITE : colour & 15;
  return m;
}

// One poll's look at the key buffer and the buttons: a key, a button code, or 0 for nothing.
bool take_input(int& result) {
  const int k = plat::env().read_key();
  if (k >= 0) {
    result = k;
    return true;
  }
  result = vmrgui::mouse_button_code();
  return result != 0;
}

}  // namespace

namespace vmrgui {

int mouse_button_code() {
  const int b = plat::env().peek_mouse().buttons;
  if (b & plat::MOUSE_LEFT) return VMR_KEY_MOUSE;
  if (b & plat::MOUSE_RIGHT) return VMR_KEY_MOUSE_RIGHT;
  if (b & plat::MOUSE_MIDDLE) return VMR_KEY_MOUSE_MIDDLE;
  return 0;
}

bool left_button_down() { return (plat::env().peek_mouse().buttons & plat::MOUSE_LEFT) != 0; }

void wait_left_button_up() {
  while (left_button_down()) plat::env().sleep10(1);
}

void wait_buttons_up() {
  while (mouse_button_code() != 0) plat::env().sleep10(1);
}

int read_second_byte() {
  plat::Env& env = plat::env();
  int b;
  while ((b = env.read_key()) < 0) env.sleep10(1);
  return b;
}

void pass_over_char(int k) {
  if (k >= 0 && k <= 255 && plat::is_lead_byte(static_cast<uint8_t>(k))) read_second_byte();
}

}  // namespace vmrgui

int16_t VMR_GETINKEY(int16_t col, int16_t row, int16_t width, int16_t /*colour*/, int16_t shape) {
  const auto& st = state();
  plat::Env& env = plat::env();
  const double cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  const int x1 = round_away(col * cw + cw / 2), x2 = round_away((col + width) * cw - 1 + cw / 2);
  const int y1 = shape == 0 ? row * st.CELL_HEIGHT + 2 : (row + 1) * st.CELL_HEIGHT - 6;
  const int y2 = (row + 1) * st.CELL_HEIGHT - 3;
  // The composing text is drawn over the cell at the cursor, in the screen font's height, so it
  // covers the character it will become whatever the cursor's shape.
  env.set_ime_cursor(x1, round_away(row * ch + 2), 2 * st.CELL_WIDTH);

  Blinking cursor(Mark{x1, y1, x2, y2, 15, true});
  int result = 0;
  for (;;) {
    VMR_EXT_TASK();
    if (env.program_event_pending()) {
      result = VMR_KEY_EVENT;
      break;
    }
    env.sleep10(1);
    cursor.poll();
    if (take_input(result)) break;
  }
  return static_cast<int16_t>(result);
}

int16_t VMR_GETEXTINKEY(int16_t id) {
  const auto& st = state();
  plat::Env& env = plat::env();
  if (id < 0 || id >= vmrgui::OBJECT_COUNT) plat::raise_error(vmrgui::ERR_OUT_OF_TABLE, "VMR_GETEXTINKEY");
  const vmrgui::ObjectRecord o = st.OBJECT_TABLE[id];
  const bool item = o.KIND != vmrgui::KIND_HSCROLL && o.KIND != vmrgui::KIND_CHECKBOX &&
                    o.KIND != vmrgui::KIND_RADIO && o.STYLE == 190;
  Blinking mark(focus_mark(o));
  int result = 0;
  for (;;) {
    VMR_EXT_TASK();
    if (env.program_event_pending()) {
      result = VMR_KEY_EVENT;
      break;
    }
    if (!item) mark.poll();
    if (take_input(result)) break;
    if (item) {
      // The pointer moved onto another row of the open pull-down: the pump moves the bar there.
      const plat::MouseState m = env.peek_mouse();
      const vmrgui::ObjectRecord& d = st.OBJECT_TABLE[0];
      const bool in_dialog = m.x >= d.X1 && m.x <= d.X2 && m.y >= d.Y1 && m.y <= d.Y2;
      if (in_dialog && (m.y < o.Y1 || m.y > o.Y2)) {
        result = VMR_KEY_MOUSE;
        break;
      }
    }
    env.sleep10(1);
  }
  return static_cast<int16_t>(result);
}

int16_t VMR_GETUSERINKEY() {
  plat::Env& env = plat::env();
  int result = 0;
  for (;;) {
    VMR_EXT_TASK();
    if (env.program_event_pending()) return VMR_KEY_EVENT;
    env.sleep10(1);
    if (take_input(result)) return static_cast<int16_t>(result);
  }
}
