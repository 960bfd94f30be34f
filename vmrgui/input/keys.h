// The key and mouse waits of the input handlers, and the one-line field editor.
//
// Every wait takes what stands at the front of the platform's input stream, in the order it
// arrived: a program event (which ends the wait with VMR_KEY_EVENT before anything is read, so
// the caller's loop can run it), a key, a press of a button. While the left button is down as
// the code has seen it, every wait reports it (VMR_KEY_MOUSE) unless a key comes first; the
// code that acts on the press takes its release (wait_left_button_up). With nothing to take, a
// wait blocks until input arrives; it wakes besides only to blink its cursor or mark. A
// two-byte character and a function key end a wait with their first byte; the second stays in
// the stream for the caller. Cursors and focus marks are drawn in exclusive-or and taken away
// again before a wait returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vmrgui/input/events.h"

// Waits for a key with a blinking text cursor `width` cells wide at screen cell (col, row): a
// block when shape is 0, else an underline. The input method's composing text follows it.
// colour is not used (the cursor always inverts the cells).
int16_t VMR_GETINKEY(int16_t col, int16_t row, int16_t width, int16_t colour, int16_t shape);

// Waits for a key with the focus mark of control id: the thumb of a scroll bar, the box of a
// check box or radio button, a steady bar over a pull-down item (style 190), else a bar under the
// control. A pull-down item also ends the wait with VMR_KEY_MOUSE when the pointer leaves it
// upwards or downwards inside the open dialog. An id outside 0 to 350 is run-time error 9.
int16_t VMR_GETEXTINKEY(int16_t id);

// Waits for a key or a button without drawing anything.
int16_t VMR_GETUSERINKEY();

// Edits text in place as a field of `width` cells and bytes at screen cell (col, row) and
// returns the key that ended the edit; text is always left exactly `width` bytes of whole
// characters. mode: the input mode (0 to 7, 99 password); see the table in lineinput.cpp.
// number: the text is a number shown through a display mask; every typed character is taken in
// the form number_char gives it, and one it gives none for is refused with a beep.
int16_t VMR_LINEINPUT(int16_t col, int16_t row, std::string& text, int16_t width, int16_t fore,
                      int16_t back, int16_t mode, bool number = false);

namespace vmrgui {

// The half-width form of one full-width CP932 character (two bytes): one byte (a blank,
// letter, digit, sign, katakana or punctuation), or two (a voiced or semi-voiced katakana and
// its mark); the character unchanged when it has no half-width form.
std::string half_width_form(std::string_view two_bytes);

// What a number field takes of one typed character (one byte, or the two of a full-width one):
// a digit, a sign, the point or a blank, always as its one half-width byte. Full-width forms
// count as what they are ("８" is "8", "－" is "-", "．" is "."), and so do the marks kana input
// gives for those keys: the long-vowel mark (ー, ｰ) is the minus, the full stop (。, ｡) the point.
// Empty for any other character: a letter, kana, kanji, and the thousands separator, which the
// mask draws itself (a typed one would end the number where it stands).
std::string number_char(std::string_view typed);

// True for a byte that is a typed character (a blank, a letter, a half-width katakana, either
// byte of a two-byte character), not an editing or ending key.
inline bool is_char_byte(int k) { return k >= 32 && k <= 255 && k != VMR_KEY_DEL; }

// The left button as the code has seen it: down from the taking of its press to the taking
// of its release.
bool left_button_down();
// Takes the pointer's moves and releases (waiting for them) until the left button is up. The
// right and middle buttons act at their press: nothing waits for them.
void wait_left_button_up();
// The same, but for at most ms milliseconds: true when the button is up.
bool wait_left_button_up_for(int ms);
// The idle task, and the drawing area followed when it took a new size: for loops that wait
// without a key wait.
void follow_area();
// The next key byte of the input stream, waiting for it: the second byte of a two-byte character,
// which the input method always delivers with the first.
int read_second_byte();
// A typed character byte that a control does not take: its second byte, when it starts a
// two-byte character, is taken from the stream too, so it can never be read as a key.
void pass_over_char(int k);

}  // namespace vmrgui
