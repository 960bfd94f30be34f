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

}  // namespace plat
