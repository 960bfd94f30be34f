// How the desktop platform turns Qt key presses and committed input-method text into the
// bytes of the key queue (kept apart from the window so tests can name every case).
#pragma once

#include <string>

#include <QString>
#include <Qt>

namespace plat {

struct KeyBytes {
  int function_key = 0;  // 1 to 12: the press was Fn, whose defined string goes into the queue
  std::string bytes;     // otherwise the bytes themselves (empty: the press gives nothing)
  bool dropped = false;  // a character had no CP932 form and was left out (the caller beeps)
};

// The queue bytes of one key press: editing and cursor keys as their codes, typed characters
// as CP932; Ctrl or Alt with a character key gives nothing.
KeyBytes key_press_bytes(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text);

// Text that an input method committed, as CP932 (control characters are left out).
KeyBytes committed_text_bytes(const QString& text);

// The key press that one key of the queue stands for (a function key's string, a two-byte
// character, or one byte; see Env::WindowKey), for a window that takes keys typed ahead of it:
// key_press_bytes of the result gives the same bytes. The queue keeps no modifiers, so Shift+Tab
// comes back as Tab. key 0: the bytes stand for no key.
struct KeyPress {
  int key = 0;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
};
KeyPress key_press_for_bytes(const std::string& bytes, int function_key);

}  // namespace plat
