// The one-line field editor.
//
// The field is a CP932 text of exactly `width` bytes; the cursor always stands on the first
// byte of a character and a two-byte character is two cells wide. Typing at the last position
// ends the edit as Enter does. The text never holds half a character: a text cut inside one is
// mended on entry (the stray first byte becomes a blank), a two-byte character with one byte
// of room left is refused with a beep, an insert that pushes half a character out of the field
// drops the whole character, and an overwrite that covers the first byte of a character turns
// its second byte into a blank, or, for a one-byte character typed over a two-byte one, closes
// the gap.
//
// Input modes (the field's MODE) and what they ask of the input method:
//   0 given back (re-enabled)   1 on    2 off    3 disabled
//   4 hiragana    5 full-width katakana    6 half-width katakana
//   7 as 5, and every typed full-width character that has a half-width form is stored in it
//  99 off, and the text is shown as asterisks (a password)
//   any other: left as it is
//
// A number field (one the pump edits through a display mask, whatever its mode) takes only what
// a number is written with, each character as number_char gives it: full-width digits typed with
// the input method on are the digits they are, and kana or letters are refused with a beep as
// they are typed, since a text the screens cannot read as a number would be stored as 0.
#include <string>

#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/input/draw.h"
#include "vmrgui/input/keys.h"
#include "vmrgui/input/password.h"
#include "vmrgui/input/state.h"

using vmrgui::state;

namespace {

void apply_input_mode(int mode) {
  plat::Env& env = plat::env();
  env.set_password_input(mode == 99);
  if (mode >= 0 && mode <= 6) {
    env.set_ime_mode(mode);
  } else if (mode == 7) {
    env.set_ime_mode(plat::IME_KATAKANA);
  } else if (mode == 99) {
    env.set_ime_mode(plat::IME_OFF);
  }
}

// The width (1 or 2) of the character that starts at byte i.
size_t char_width(const std::string& t, size_t i) {
  return i + 1 < t.size() && plat::is_lead_byte(static_cast<uint8_t>(t[i])) ? 2 : 1;
}

// The first byte of the character that holds byte i (walking from the start).
size_t char_start(const std::string& t, size_t i) {
  size_t at = 0;
  while (at < t.size()) {
    const size_t w = char_width(t, at);
    if (i < at + w) return at;
    at += w;
  }
  return at;
}

// The width of the character that ends just before byte p (p on a character's first byte).
size_t width_before(const std::string& t, size_t p) { return p - char_start(t, p - 1); }

struct Editor {
  std::string& text;
  int col, row, fore, back, mode;
  size_t width;
  size_t cursor = 0;  // from 0; always on the first byte of a character

  void draw() const {
    VMR_PRINT(col, row, mode == 99 ? VMR_MAKEPASSWORD(text) : text, fore, back);
  }

  // Removes the n bytes at p, closing the gap with blanks at the end.
  void remove(size_t p, size_t n) {
    text.erase(p, n);
    text.append(n, ' ');
  }

  // Types the character c (one or two bytes) at the cursor. false when it does not fit.
  bool type(const std::string& c, bool insert) {
    const size_t n = c.size();
    if (cursor + n > width) return false;
    if (insert) {
      text.insert(cursor, n, ' ');
      text.resize(width);
      // A character whose second byte was pushed out goes as a whole.
      text = plat::pad_at_char(text, width);
    } else if (n == 1 && char_width(text, cursor) == 2) {
      remove(cursor, 1);
    } else {
      // The character that holds the byte after the new one loses its first byte: it goes.
      const size_t end = cursor + n;
      if (end < width && char_start(text, end) != end) text[end] = ' ';
    }
    text.replace(cursor, n, c);
    cursor += n;
    return true;
  }
};

}  // namespace

int16_t VMR_LINEINPUT(int16_t col, int16_t row, std::string& text, int16_t width, int16_t fore,
                      int16_t back, int16_t mode, bool number) {
  auto& st = state();
  plat::Env& env = plat::env();
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  text = plat::pad_at_char(text, w);
  Editor ed{text, col, row, fore, back, mode, w};
  ed.draw();
  apply_input_mode(mode);

  std::string pending;  // the voicing mark of a mode-7 katakana, typed on the next pass
  int key = 0;
  for (;;) {
    const size_t cw = ed.cursor < w ? char_width(text, ed.cursor) : 1;
    std::string typed;
    if (!pending.empty()) {
      typed.swap(pending);
    } else {
      const int k = VMR_GETINKEY(static_cast<int16_t>(col + ed.cursor), row,
                                 static_cast<int16_t>(cw), fore, st.INSERT_MODE);
      if (vmrgui::is_char_byte(k)) {
        typed.assign(1, static_cast<char>(k));
        if (plat::is_lead_byte(static_cast<uint8_t>(k))) {
          typed += static_cast<char>(vmrgui::read_second_byte());
          if (mode == 7 && !number) {
            const std::string half = vmrgui::half_width_form(typed);
            if (half != typed) {
              typed = half.substr(0, 1);
              pending = half.substr(1);
            }
          }
        }
        if (number) {
          typed = vmrgui::number_char(typed);
          if (typed.empty()) {
            env.beep();
            continue;
          }
        }
      } else {
        key = k;
      }
    }

    if (!typed.empty()) {
      if (!ed.type(typed, st.INSERT_MODE == 1)) {
        env.beep();
        pending.clear();
        continue;
      }
      ed.draw();
      if (ed.cursor >= w) {
        key = VMR_KEY_ENTER;
        break;
      }
      continue;
    }

    if (key == VMR_KEY_RIGHT) {
      if (ed.cursor + cw < w) {
        ed.cursor += cw;
      } else {
        env.beep();
      }
    } else if (key == VMR_KEY_LEFT) {
      if (ed.cursor > 0) {
        ed.cursor -= width_before(text, ed.cursor);
      } else {
        env.beep();
      }
    } else if (key == VMR_KEY_DEL) {
      if (ed.cursor < w) ed.remove(ed.cursor, cw);
      ed.draw();
    } else if (key == VMR_KEY_BS) {
      if (ed.cursor == 0) break;
      const size_t n = width_before(text, ed.cursor);
      ed.cursor -= n;
      ed.remove(ed.cursor, n);
      ed.draw();
    } else if (key == VMR_KEY_INS) {
      st.INSERT_MODE = st.INSERT_MODE == 1 ? 0 : 1;
    } else {
      break;
    }
  }

  const plat::MouseState m = env.peek_mouse();
  st.LAST_MOUSE_X = static_cast<int16_t>(m.x);
  st.LAST_MOUSE_Y = static_cast<int16_t>(m.y);
  return static_cast<int16_t>(key);
}
