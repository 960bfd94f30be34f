// The maintenance-screen template: what every master and entry screen shares, built once.
//
// A maintenance screen is a dialog with a key area (a key field and the button 確定), four mode
// radios 新規 / 更新 / 照会 / 削除, a data area, and a row of function-key buttons along the
// bottom (ESC:終了, F1:<name>検索, F8:確認, F9:削除, F10:ｷｬﾝｾﾙ, F12:登録; a screen may lack
// some). It moves between four states:
//
//   state        entered by                                   what it releases (typically)
//   1 key entry  opening; every completed write; F8; F10 Yes  key field, 確定, radios, ESC, F1
//   2 edit       確定 (新規 on a new key, 更新 on a stored)  data fields, F10, F12
//   3 inquiry    確定 (照会 on a stored key)                 F8
//   4 delete     確定 (削除 on a stored key)                 F9 (and F10 on some screens)
//
// Neither the state nor the mode is kept in a variable. The state is the protect pattern the
// screen applied last (apply_state); the mode is read from the radios whenever an action needs
// it (read_mode). A screen author writes, under the usual names, its own SCREEN_INIT,
// SCREEN_CLEAR, SCREEN_STATE, SCREEN_CLOSE, INPUT_CHECK, KEY_CONFIRM and RECORD_SAVE, and builds
// them from the pieces below:
//
//   - layout:  a table of Control rows in creation order, made by create_controls;
//   - events:  a Screen (its button table and hooks) handed to handle_event from <id>_MAIN;
//              a function key acts only while its button is released, a click on the button
//              runs the same action, and the close box asks first;
//   - states:  SCREEN_STATE(n) = apply_state(every control the states touch, the set of n,
//              its focus);
//   - 確定:   read the key, then enter_by_mode decides the next state and asks or tells
//              (confirm_key, the whole 確定 of a master);
//   - save:    check, then write_by_mode asks the mode's question, writes and tells a failure
//              (save_by_mode, with start_over after it, for a master whose checks always hold);
//   - ends:    back_to_key_entry, start_over and discard take a master back to state 1;
//   - texts:   the questions and messages of the template, with their captions, are the
//              ask_* and tell_* procedures; a screen's own required-field messages go through
//              tell_missing with the screen's title as caption.
//
// Questions answer true only for Yes; messages have the OK button and the stop icon.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/appstate.h"
#include "app/dbio.h"

namespace app::maint {

// --- layout

// One control of a screen's layout. kind is a vmrgui kind (KIND_FIELD, KIND_LABEL,
// KIND_EXTLABEL, KIND_BUTTON, KIND_RADIO, KIND_CHECKBOX, KIND_GROUP). col and row are cells of
// the dialog. height is used by groups only. style is the frame style (fields, extended labels,
// buttons). mode is a field's input mode (2 direct, 4 hiragana, 6 half-width katakana, 99
// password) or a radio's group. text is the caption or content in CP932; mask a number picture
// ("#,###,###") for fields and extended labels, or empty. name is what the messages call a field
// with a mask, a number field ("給与単価", "明細2行目の単価"), in CP932.
struct Control {
  int16_t id;
  uint8_t kind;
  int16_t col, row, width, height;
  int16_t fore, back, style, mode;
  std::string text;
  std::string mask;
  std::string name;
};

// The number picture of money: prices, amounts, totals and wages, grouped by thousands.
inline constexpr const char* PRICE_MASK = "#,###,###";

// Creates the controls in the order of the table, then sets the masks in the same order.
void create_controls(std::span<const Control> layout);

// The rows every screen draws its controls with (colours as the screens give them; cells of
// the dialog).
// A field to type in: white, sunken frame; mode the input mode; a number field has a mask and
// its name.
Control field(int16_t id, int16_t col, int16_t row, int16_t width, int16_t mode, std::string mask = {},
              std::string name = {});
// A value shown, not typed (an extended label, which its kind protects): white, sunken frame.
Control value(int16_t id, int16_t col, int16_t row, int16_t width, std::string text = {}, std::string mask = {});
// A caption on the dialog's face in `colour`.
Control label(int16_t id, int16_t col, int16_t row, int16_t width, int16_t colour, std::string text);
// A push button of the bottom row, a quarter cell taller above and below than its row.
Control key_button(int16_t id, int16_t col, int16_t row, int16_t width, std::string caption);
// The button 確定 beside the key field, 8 wide, an eighth of a cell taller than its row.
Control confirm_button(int16_t id, int16_t col, int16_t row, std::string caption);
// A small button beside a field ("…": a search, the calendar, a file), 2 wide, as tall as its row.
Control pick_button(int16_t id, int16_t col, int16_t row, std::string caption);
// A group frame in `colour`.
Control group(int16_t id, int16_t col, int16_t row, int16_t width, int16_t height, int16_t colour,
              std::string caption = {});
// A check box, its width the caption's bytes.
Control check_box(int16_t id, int16_t col, int16_t row, int16_t width, std::string caption);
// A radio button of group `group`.
Control radio(int16_t id, int16_t col, int16_t row, int16_t width, std::string caption, int16_t group = 0);
// The ids of the radios 新規, 更新, 照会, 削除, in that order.
using ModeRadios = std::array<int16_t, 4>;
// The mode radios of a key area on `row`, at columns 41, 50, 59 and 68, 8 wide, group 0.
std::array<Control, 4> mode_radio_row(const ModeRadios& radios, int16_t row);
// The ids of the template's function-key buttons.
struct KeyButtons {
  int16_t esc, f8, f9, f10, f12;
};
// The template's function-key buttons on `row`, 10 wide: ESC:終了 at column 2, F8:確認 31,
// F9:削除 43, F10:ｷｬﾝｾﾙ 55, F12:登録 67 (a screen's F1 search goes at 14).
std::array<Control, 5> key_button_row(const KeyButtons& ids, int16_t row);

// The template's captions in CP932: 確定, the mode radios and the function-key buttons, with the
// decision key and the close box's question that the lists and pickers share with it. The F1
// button names the screen's own search ("F1:部署検索") and is the screen's text.
struct Captions {
  std::string CONFIRM;  // "確定"
  std::string NEW, UPDATE, INQUIRY, DELETE;  // "新規", "更新", "照会", "削除"
  std::string ESC, F8, F9, F10, F12;  // "ESC:終了", "F8:確認", "F9:削除", "F10:ｷｬﾝｾﾙ", "F12:登録"
  std::string F12_DECIDE;  // "F12:決定": a list's or picker's choice of its row
  std::string CLOSE_QUESTION;  // "ダイアログを終了します。よろしいですか": the close box
};
const Captions& captions();

// --- events

// A button of the screen and what pressing it does. key is the function key that acts as the
// button (VMR_KEY_ESC, VMR_KEY_F1 ...), or 0 for a button that is only clicked (確定, "…").
struct ButtonAction {
  int16_t key;
  int16_t button;
  void (*action)();
};

// What a screen hands to handle_event.
struct Screen {
  std::span<const ButtonAction> buttons;
  void (*load)();   // VMR_EV_LOAD: the screen's SCREEN_INIT
  void (*close)();  // VMR_EV_DESTROY: the screen's SCREEN_CLOSE
  // Input ended in control id (any ending key), when no function key's action ran: lookups
  // that follow a typed code hang here. May be null.
  void (*field_end)(int16_t id) = nullptr;
  // Input ended in control id with function key `key` whose action is about to run: called
  // first, so that the action never works on a value derived from what the field held before (a
  // name looked up from a code typed just now). false: the action does not run (the hook told
  // the user why: the name the save needs could not be read). May be null.
  bool (*before_key)(int16_t id, int16_t key) = nullptr;
};

// Handles the event at the head of the queue, for a screen's _MAIN:
//   1. VMR_EV_LOSTFOCUS: when the ending key is a button's key and that button is released
//      (VMR_GETPROTECT 0), before_key then (unless it refuses) the button's action run, and
//      nothing else;
//   2. VMR_EV_LOAD: load; VMR_EV_CLICK: the clicked button's action (while it is released);
//      VMR_EV_LOSTFOCUS: field_end; VMR_EV_QUERYCLOSE: close_question; VMR_EV_DESTROY: close.
//      Other events are ignored.
void handle_event(const Screen& s);

// A template built once for several instances (one per form kind) hands handle_event one Screen
// of plain functions; those act on Instance<Def>::current, the instance whose _MAIN is handling
// the event. handle_instance_event sets it for the time of the event; an event handled inside
// another (a nested loop) puts the outer instance back afterwards.
template <class Def>
struct Instance {
  static inline const Def* current = nullptr;
};
template <class Def>
void handle_instance_event(const Def& d, const Screen& s) {
  // Put back however the event ends (a run-time error ends the program by an exception), so no
  // instance stays current between events.
  struct Outer {
    const Def* instance;
    ~Outer() { Instance<Def>::current = instance; }
  } outer{Instance<Def>::current};
  Instance<Def>::current = &d;
  handle_event(s);
}

// The action of a key that ended input, when its button is released. true when one ran.
bool run_key(std::span<const ButtonAction> buttons, int16_t key);
// The action of a clicked button, when it is released. true when one ran.
bool run_click(std::span<const ButtonAction> buttons, int16_t id);

// --- mode

inline constexpr int16_t MODE_NONE = 0, MODE_NEW = 1, MODE_UPDATE = 2, MODE_INQUIRY = 3,
                         MODE_DELETE = 4;

// The mode of the first radio that is on (1 to 4), MODE_NONE when none is.
int16_t read_mode(const ModeRadios& radios);
// Turns the radio of mode 1 to 4 on (the library turns the others of its group off).
void set_mode(const ModeRadios& radios, int16_t mode);

// --- states

// Protects every control of protect_all in its order, releases those of release in their order,
// then gives the focus to `focus` (0: the focus is not set; the library moves it to the next
// released control in id order).
void apply_state(std::span<const int16_t> protect_all, std::span<const int16_t> release, int16_t focus);

// --- 確定 and the save

// What enter_by_mode needs of the screen; and what confirm_key needs besides: the master's saves
// whose end was not known (its UnknownSaves in the application state), and the key value the key
// field holds now. 確定 of another key forgets those saves: the screen has left their record.
struct KeyScreen {
  ModeRadios radios;
  void (*clear)();         // SCREEN_CLEAR
  void (*state)(int16_t);  // SCREEN_STATE
  UnknownSaves& (*unknown)() = nullptr;
  std::string (*key)() = nullptr;
};

// The state after 確定 has read the key in `mode` (found: the record is stored and shown):
//   新規, not found: state 2;
//   新規, found: ask_edit_existing; Yes turns 更新 on and enters state 2, No clears, state 1;
//   更新 / 照会 / 削除, found: state 2 / 3 / 4;
//   更新 / 照会 / 削除, not found: tell_not_found, clear, state 1.
// Nothing happens for MODE_NONE.
void enter_by_mode(int16_t mode, bool found, const KeyScreen& screen);

// The common ends of a master's actions, over its SCREEN_CLEAR and SCREEN_STATE:
//   back_to_key_entry  clear, state 1 (F8 from the inquiry);
//   start_over         clear, state 1, 新規 on (the load event, after a completed write);
//   discard            after ask_discard answered Yes, back_to_key_entry (F10).
void back_to_key_entry(const KeyScreen& screen);
void start_over(const KeyScreen& screen);
void discard(const KeyScreen& screen);

// What a master's writer answers besides -1 (done) and 0 (not applied, and no file named: the
// record was not stored, or its key-1 value was stored already):
//   - a file failed, and the database or the record helpers named it in a box. WRITE_FAILED: the
//     batch stopped before its first write to the table, which is as it was; WRITE_NOT_KNOWN: it
//     had issued a write, so the record may or may not be stored (the next open of the table
//     repairs it to one or the other);
//   - VALUE_TAKEN: the table keeps one record per value of a key other than key 1 (the employee's
//     login name), and another record holds the value of this one: nothing written;
//   - EARLIER_DONE: a try again after saves of the record whose end was not known found that one
//     of them had finished: nothing written now.
inline constexpr int16_t WRITE_FAILED = 1;
inline constexpr int16_t WRITE_NOT_KNOWN = 2;
inline constexpr int16_t VALUE_TAKEN = 3;
inline constexpr int16_t EARLIER_DONE = 4;

// A master's write of its one record as a batch (app::write_records), keeping one record per value
// of the keys `one_per_value` (decided under the table's hold, as the batch is applied: a code
// another desktop stored since this one's 確定 is refused as one stored before it): -1 done, 0 not
// applied with no file named (the key-1 value taken, or not stored), WRITE_FAILED,
// WRITE_NOT_KNOWN, VALUE_TAKEN (another key's value taken) or EARLIER_DONE. `unknown` keeps the
// screen's saves of the record whose end was not known: a save that ends WRITE_NOT_KNOWN is added
// to them, and any other end but WRITE_FAILED forgets them (the record's state is known again).
// Where one of them finished, a try of the same operation says so (EARLIER_DONE) instead of its
// refusal: an insert refused for its key-1 value that finds a record stored there as one of them
// wrote it, a delete that finds no record; an update writes nothing where the record is stored as
// it would write it and one of them wrote just that.
int16_t write_master_record(const TableDef& t, WriteOp op, const std::string& record,
                            const std::vector<int16_t>& one_per_value, UnknownSaves& unknown);

// A screen's three writers: -1 done, 0 failed, or another answer of write_master_record; and the
// screen's words for VALUE_TAKEN (null where its writers never answer it).
struct Writers {
  int16_t (*insert)();
  int16_t (*update)();
  int16_t (*remove)();
  void (*value_taken)() = nullptr;
};

// Asks the question of the mode (新規 ask_insert, 更新 ask_update, 削除 ask_delete) and on Yes
// writes; a write that failed with 0 is told with tell_insert_failed (an insert) or
// tell_write_failed (an update or delete); one a file failed, after the box that named the file,
// by what was saved: nothing (WRITE_FAILED), or not known (WRITE_NOT_KNOWN), never in the words of
// a record that is or is not stored; VALUE_TAKEN by the screen's value_taken; EARLIER_DONE with
// tell_earlier_done. true only when the record was written, or an earlier try was found finished
// (the screen goes on as after a write). 照会 and MODE_NONE write nothing.
bool write_by_mode(int16_t mode, const Writers& writers);

// A master's input checks: kind 1 the key (確定), kind 2 the body (the save); -1 passed, 0 told
// and the focus placed.
using InputCheck = int16_t (*)(int16_t kind);

// What a master's read of its key answers besides -1 (found and shown) and 0 (not stored): its
// table could not be read, and the user was told (app/unreadable.h).
inline constexpr int16_t KEY_UNREAD = 1;

// 確定 of a master: the key's checks, the key read in the mode chosen now (`read`: -1 found and
// shown, 0 not stored, KEY_UNREAD), then enter_by_mode. A key that could not be read is neither
// found nor missing: the screen stays in key entry as it was, and 確定 may be tried again. Saves
// of another key whose end was not known are forgotten once the key's checks pass.
void confirm_key(InputCheck check, int16_t (*read)(), const KeyScreen& screen);
// The save of a master whose body checks hold in every mode (F12 in state 2, F9 in state 4): the
// checks, write_by_mode, and after a completed write start_over.
void save_by_mode(InputCheck check, const Writers& writers, const KeyScreen& screen);

// The save's test of what is typed into the number fields of `layout` (its fields with a mask)
// that take input now: the first, in the layout's order, whose text is not a number
// (app::is_number_text), which the save would store as the part of it VAL reads, is named
// ("<name>は数値として読めません。") with `caption`, and gets the focus. -1 when every one holds a
// number or nothing, else 0.
int16_t check_numbers(std::span<const Control> layout, std::string_view caption);

// --- questions (true for Yes)

bool ask_insert();         // "登録します。よろしいですか", caption "Varnel"
bool ask_update();         // "更新します。よろしいですか", caption "Varnel"
bool ask_delete();         // "削除します。よろしいですか", caption "Varnel"
bool ask_discard();        // "現在編集中の内容を破棄します。よろしいですか", empty caption
bool ask_edit_existing();  // "指定の伝票番号は既に存在しています。更新モードで修正を行いますか", empty caption
// For VMR_EV_QUERYCLOSE: "ダイアログを終了します。よろしいですか" (caption "Varnel"); unless
// the answer is Yes the close is cancelled and the dialog stays as it was.
void close_question();

// --- messages (OK, stop icon)

void tell_not_found();      // "指定の伝票番号は存在しません", empty caption
void tell_insert_failed();  // "指定のレコードは既に存在しています。", caption "Varnel"
void tell_write_failed();   // "指定のレコードは削除されたか存在していません。", caption "Varnel"
void tell_earlier_done();   // EARLIER_TRY_DONE (app/texts.h), caption "Varnel"
// A required value is missing: the message with the screen's caption, then the focus to the
// control. Returns 0, the failed result of an INPUT_CHECK.
int16_t tell_missing(std::string_view text, std::string_view caption, int16_t control);

// --- opening and closing

// For <id>_CREATE: true (after "Varnelは既に起動しています", caption "Varnel") when the screen
// is open already, i.e. its handle word is not 0; the caller then builds nothing.
bool refuse_second_copy(int16_t hwnd);
// The _CREATE of a screen built from a layout table: unless refuse_second_copy refuses it, a
// centred dialog 80 cells wide and `height` high in `colour` on 15 (style 8: raised, with its
// title band and close box) titled `title`, the controls of `layout`, its level in the handle
// word and the dialog modeless. true when it was built.
bool create_screen(int16_t& hwnd, int16_t height, int16_t colour, std::string_view title,
                   std::span<const Control> layout);
// SCREEN_CLOSE's common part: closes the current dialog level unless the library is closing it
// on the event being handled (VMR_EV_DESTROY), then sets the handle word to 0.
void close_screen(int16_t& hwnd);

// --- values

// A control's text shown from a stored field: leading and trailing half- and full-width blanks
// removed.
std::string shown(std::string_view stored);
// True when the control's text is empty after that trimming.
bool is_empty(int16_t control);

}  // namespace app::maint
