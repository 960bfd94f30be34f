#include "vmrgui/input/keys.h"

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "vmrgui/input/draw.h"
#include "vmrgui/input/state.h"

using vmrgui::round_away;
using vmrgui::state;

namespace {

// Ticks of 10 ms between two toggles of a blinking cursor or mark: it changes every 51st tick.
constexpr int BLINK_TICKS = 51;

struct Mark {
  int x1, y1, x2, y2, colour;
  bool filled;
  void toggle() const { plat::env().surface().xor_box(x1, y1, x2, y2, colour, filled); }
};

// A mark shown for the length of a wait, blinking every BLINK_TICKS ticks of the clock; it is
// taken off again when the wait ends. A mark that does not blink stays lit.
class Blinking {
 public:
  Blinking(const Mark& m, bool blinks) : mark_(m), blinks_(blinks) {
    mark_.toggle();
    next_ = plat::env().ticks() + BLINK_TICKS;
  }
  ~Blinking() {
    if (shown_) mark_.toggle();
  }
  Blinking(const Blinking&) = delete;
  Blinking& operator=(const Blinking&) = delete;
  // Toggles the mark when its time has come.
  void poll() {
    const int64_t now = plat::env().ticks();
    if (!blinks_ || now < next_) return;
    mark_.toggle();
    shown_ = !shown_;
    next_ = now + BLINK_TICKS;
  }
  // How long a wait may block before the next toggle (-1: it never toggles).
  int wait_ms() const {
    if (!blinks_) return -1;
    const int64_t left = next_ - plat::env().ticks();
    return left > 0 ? static_cast<int>(left * 10) : 0;
  }
  // The area the mark lies on is about to be painted anew: the mark comes off for that time.
  template <typename Paint>
  void aside(Paint paint) {
    if (shown_) mark_.toggle();
    paint();
    if (shown_) mark_.toggle();
  }

 private:
  Mark mark_;
  bool blinks_;
  bool shown_ = true;
  int64_t next_ = 0;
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

// One look at the input stream for a key wait, in the stream's order: a program event at the
// front, a key at the front, the left button while it is down as the code has seen it (every
// look reports it until the code takes its release), a press at the front. false when nothing
// is there for the wait.
//
// The second press of a double click belongs to what its first press did: when that opened or
// closed a level (a row chosen again opens its screen at the first press), the second press is
// passed over once let go, so it cannot raise the level below or act in the new one.
bool take_input(int& result) {
  plat::Env& env = plat::env();
  auto& st = state();
  for (;;) {
    if (env.program_event_pending()) {
      result = VMR_KEY_EVENT;
      return true;
    }
    const int k = env.read_key();
    if (k >= 0) {
      result = k;
      return true;
    }
    if (vmrgui::left_button_down()) {
      result = VMR_KEY_MOUSE;
      return true;
    }
    switch (env.take_press()) {
      case plat::MOUSE_LEFT:
        if (env.peek_mouse().double_click && st.PRESS_LEVEL != st.CURRENT_LEVEL) {
          vmrgui::wait_left_button_up();
          continue;
        }
        st.PRESS_LEVEL = st.CURRENT_LEVEL;
        result = VMR_KEY_MOUSE;
        return true;
      case plat::MOUSE_RIGHT:
        result = VMR_KEY_MOUSE_RIGHT;
        return true;
      case plat::MOUSE_MIDDLE:
        result = VMR_KEY_MOUSE_MIDDLE;
        return true;
      default:
        return false;
    }
  }
}

// The idle task, and the drawing area followed when it took a new size (with the wait's mark off
// meanwhile).
void between_looks(Blinking* mark) {
  VMR_EXT_TASK();
  if (!plat::env().take_area_change()) return;
  const auto follow = state().AREA_FOLLOWER;
  if (follow == nullptr) return;
  if (mark != nullptr) {
    mark->aside(follow);
  } else {
    follow();
  }
}

}  // namespace

namespace vmrgui {

bool left_button_down() { return (plat::env().peek_mouse().buttons & plat::MOUSE_LEFT) != 0; }

bool wait_left_button_up_for(int ms) {
  plat::Env& env = plat::env();
  const int64_t until = ms < 0 ? -1 : env.ticks() + (ms + 9) / 10;
  for (;;) {
    env.follow_pointer();
    if (!left_button_down()) return true;
    int wait = -1;
    if (until >= 0) {
      const int64_t left = until - env.ticks();
      if (left <= 0) return false;
      wait = static_cast<int>(left * 10);
    }
    env.wait_for_input(wait);
  }
}

void wait_left_button_up() { wait_left_button_up_for(-1); }

void follow_area() { between_looks(nullptr); }

int read_second_byte() {
  plat::Env& env = plat::env();
  int b;
  while ((b = env.read_key()) < 0) env.wait_for_input(-1);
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

  Blinking cursor(Mark{x1, y1, x2, y2, 15, true}, true);
  int result = 0;
  for (;;) {
    between_looks(&cursor);
    if (take_input(result)) break;
    env.wait_for_input(cursor.wait_ms());
    cursor.poll();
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
  Blinking mark(focus_mark(o), !item);
  int result = 0;
  for (;;) {
    between_looks(&mark);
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
    env.wait_for_input(mark.wait_ms());
    mark.poll();
  }
  return static_cast<int16_t>(result);
}

int16_t VMR_GETUSERINKEY() {
  plat::Env& env = plat::env();
  int result = 0;
  for (;;) {
    between_looks(nullptr);
    if (take_input(result)) return static_cast<int16_t>(result);
    env.wait_for_input(-1);
  }
}
