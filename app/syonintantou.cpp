// The approvers-per-department master PX40M03 (部署別承認担当者マスタ): for each department code
// one SYONINTANTOUMASTER record with up to three approvers, each an employee code and the name
// the screen showed for it. The entry screens copy these approvers into every new form of the
// department. A maintenance screen of the template (app/maint.h).
//
// Dialog: 80 x 24 cells, centred, 14/15, style 8, modeless. Controls in creation order:
//   | id | kind     | col | row | size   | colours | frame, input   | text                   |
//   |  1 | group    |   2 |   1 | 36 x 3 | 14/0    |                | (key area)             |
//   |  2 | group    |  39 |   1 | 39 x 3 | 14/0    |                | (mode radios)          |
//   |  3 | group    |   2 |   4 | 76 x 5 | 14/0    |                | (data area)            |
//   |  4 | field    |  15 |   2 | 2      | 15/0    | 2, 2 direct    | department code (key)  |
//   |  5 | button   |  19 |   2 | 8      | 13/0    | 118            | "確定"                 |
//   |  6 | radio    |  41 |   2 | 8      | 15/0    | group 0        | "新規" (mode 1)        |
//   |  7 | radio    |  50 |   2 | 8      | 15/0    | group 0        | "更新" (mode 2)        |
//   |  8 | radio    |  59 |   2 | 8      | 15/0    | group 0        | "照会" (mode 3)        |
//   |  9 | radio    |  68 |   2 | 8      | 15/0    | group 0        | "削除" (mode 4)        |
//   | 10 | label    |   4 |   2 | 9      | 14/0    |                | "部署ｺｰﾄﾞ"             |
//   | 11 | label    |   4 |   5 | 9      | 14/0    |                | "承 認 者"             |
//   | 12 | field    |  15 |   5 | 8      | 15/0    | 2, 2 direct    | approver 1 code        |
//   | 13 | ext label|  24 |   5 | 20     | 15/0    | 2              | approver 1 name        |
//   | 14 | button   |  45 |   5 | 2      | 13/0    | 108            | "…" approver 1 search  |
//   | 15 | field    |  15 |   6 | 8      | 15/0    | 2, 2 direct    | approver 2 code        |
//   | 16 | ext label|  24 |   6 | 20     | 15/0    | 2              | approver 2 name        |
//   | 17 | button   |  45 |   6 | 2      | 13/0    | 108            | "…" approver 2 search  |
//   | 18 | field    |  15 |   7 | 8      | 15/0    | 2, 2 direct    | approver 3 code        |
//   | 19 | ext label|  24 |   7 | 20     | 15/0    | 2              | approver 3 name        |
//   | 20 | button   |  45 |   7 | 2      | 13/0    | 108            | "…" approver 3 search  |
//   | 21 | button   |   2 |  22 | 10     | 13/0    | 128            | "ESC:終了"             |
//   | 23 | button   |  31 |  22 | 10     | 13/0    | 128            | "F8:確認"              |
//   | 24 | button   |  43 |  22 | 10     | 13/0    | 128            | "F9:削除"              |
//   | 25 | button   |  55 |  22 | 10     | 13/0    | 128            | "F10:ｷｬﾝｾﾙ"            |
//   | 26 | button   |  67 |  22 | 10     | 13/0    | 128            | "F12:登録"             |
//   | 22 | button   |  14 |  22 | 13     | 13/0    | 128            | "F1:部署検索"          |
//
// States (each protects 4 to 9, 12, 14, 15, 17, 18, 20, 21 to 26 first):
//   1 key entry  releases 4 to 9, 21, 22                     focus 4
//   2 edit       releases 12, 14, 15, 17, 18, 20, 25, 26     focus 12
//   3 inquiry    releases 23                                 focus not set
//   4 delete     releases 24 (F10 stays protected)           focus not set
//
// An approver's name follows its code: when input in a code field ends, the name is looked up
// in SYAINMASTER (empty, without a word, for a code no employee has) - also when a function key
// ended that input, before the key's action, so a save never stores the name of the code the
// field held before. The "…" search sets code and name together. The names shown after 確定 are
// the stored ones.
#include "app/appstate.h"
#include "app/dbio.h"
#include "app/maint.h"
#include "app/masters.h"
#include "app/picker.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/texts.h"
#include "app/unreadable.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace app {

namespace {

struct TantouTexts {
  std::string TITLE;              // "部署別承認担当者マスタ"
  std::string KEY_LABEL;          // "部署ｺｰﾄﾞ"
  std::string APPROVER_LABEL;     // "承 認 者"
  std::string SEARCH;             // "…"
  std::string F1;                 // "F1:部署検索"
  std::string KEY_MISSING;        // "部署コードが未入力です。"
  std::string APPROVER_MISSING;   // "承認者コードが未入力です。"
};

const TantouTexts& tantou_texts() {
  static const TantouTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    TantouTexts s;
    s.TITLE = t("部署別承認担当者マスタ");
    s.KEY_LABEL = t("部署ｺｰﾄﾞ");
    s.APPROVER_LABEL = t("承 認 者");
    s.SEARCH = t("…");
    s.F1 = t("F1:部署検索");
    s.KEY_MISSING = t("部署コードが未入力です。");
    s.APPROVER_MISSING = t("承認者コードが未入力です。");
    return s;
  }();
  return x;
}

constexpr int16_t KEY_FIELD = 4, CONFIRM_BUTTON = 5;
constexpr int16_t ESC_BUTTON = 21, F1_BUTTON = 22, F8_BUTTON = 23, F9_BUTTON = 24, F10_BUTTON = 25,
                  F12_BUTTON = 26;
constexpr maint::KeyButtons KEY_BUTTONS{ESC_BUTTON, F8_BUTTON, F9_BUTTON, F10_BUTTON, F12_BUTTON};
constexpr maint::ModeRadios RADIOS{6, 7, 8, 9};
// Approver k (1 to 3) is line k - 1 of these.
constexpr int16_t CODE_FIELD[3] = {12, 15, 18};
constexpr int16_t NAME_DISPLAY[3] = {13, 16, 19};
constexpr int16_t SEARCH_BUTTON[3] = {14, 17, 20};
constexpr size_t BUSYOCODE_LEN = field_of(&SyoninTantouMasterRecord::BUSYOCODE).width;
constexpr size_t SYAINCODE_LEN = field_of(&SyainMasterRecord::SYAINCODE).width;

constexpr int16_t PROTECT_ALL[] = {4, 5, 6, 7, 8, 9, 12, 14, 15, 17, 18, 20, 21, 22, 23, 24, 25, 26};
constexpr int16_t STATE1[] = {4, 5, 6, 7, 8, 9, 21, 22};
constexpr int16_t STATE2[] = {12, 14, 15, 17, 18, 20, 25, 26};
constexpr int16_t STATE3[] = {23};
constexpr int16_t STATE4[] = {24};

const std::vector<maint::Control>& layout() {
  static const std::vector<maint::Control> x = [] {
    const TantouTexts& t = tantou_texts();
    const maint::Captions& c = maint::captions();
    std::vector<maint::Control> l{
        maint::group(1, 2, 1, 36, 3, 14),
        maint::group(2, 39, 1, 39, 3, 14),
        maint::group(3, 2, 4, 76, 5, 14),
        maint::field(KEY_FIELD, 15, 2, 2, 2),
        maint::confirm_button(CONFIRM_BUTTON, 19, 2, c.CONFIRM),
    };
    for (const maint::Control& r : maint::mode_radio_row(RADIOS, 2)) l.push_back(r);
    l.push_back(maint::label(10, 4, 2, 9, 14, t.KEY_LABEL));
    l.push_back(maint::label(11, 4, 5, 9, 14, t.APPROVER_LABEL));
    for (int16_t k = 0; k < 3; ++k) {
      const int16_t row = static_cast<int16_t>(5 + k);
      l.push_back(maint::field(CODE_FIELD[k], 15, row, 8, 2));
      l.push_back(maint::value(NAME_DISPLAY[k], 24, row, 20));
      l.push_back(maint::pick_button(SEARCH_BUTTON[k], 45, row, t.SEARCH));
    }
    for (const maint::Control& b : maint::key_button_row(KEY_BUTTONS, 22)) l.push_back(b);
    l.push_back(maint::key_button(F1_BUTTON, 14, 22, 13, t.F1));
    return l;
  }();
  return x;
}

// The department key of the key field: its text as typed, padded or cut to 2 bytes.
std::string key_value() { return key_text(VMR_GETWINDOWTEXT(KEY_FIELD), BUSYOCODE_LEN); }

// Empties the key, the codes and the names and turns 新規 on.
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(KEY_FIELD, "");
  for (int k = 0; k < 3; ++k) {
    VMR_SETWINDOWTEXT(CODE_FIELD[k], "");
    VMR_SETWINDOWTEXT(NAME_DISPLAY[k], "");
  }
  state().APPROVER_NAMES_UNREAD = {};
  maint::set_mode(RADIOS, maint::MODE_NEW);
}

// Applies the protect set of state 1 to 4 and places its focus.
void SCREEN_STATE(int16_t n) {
  switch (n) {
    case 1: return maint::apply_state(PROTECT_ALL, STATE1, KEY_FIELD);
    case 2: return maint::apply_state(PROTECT_ALL, STATE2, CODE_FIELD[0]);
    case 3: return maint::apply_state(PROTECT_ALL, STATE3, 0);
    case 4: return maint::apply_state(PROTECT_ALL, STATE4, 0);
    default: return;
  }
}

UnknownSaves& unknown_saves() { return state().PX40M03_UNKNOWN_SAVES; }

const maint::KeyScreen KEY_SCREEN{RADIOS, SCREEN_CLEAR, SCREEN_STATE, unknown_saves, key_value};

// The load event: an empty screen in state 1, mode 新規.
void SCREEN_INIT() { maint::start_over(KEY_SCREEN); }

// Closes the dialog (unless the library is closing it) and frees the handle word; the saves
// whose end was not known go with the record shown.
void SCREEN_CLOSE() {
  maint::close_screen(state().PX40M03_HWND);
  unknown_saves() = {};
}

// Step 1 tests the department code, step 2 the first approver's code: -1 passed, 0 after the
// message. Approvers 2 and 3 may stay empty.
int16_t INPUT_CHECK(int16_t step) {
  const TantouTexts& t = tantou_texts();
  if (step == 1 && maint::is_empty(KEY_FIELD)) return maint::tell_missing(t.KEY_MISSING, t.TITLE, KEY_FIELD);
  if (step == 2 && maint::is_empty(CODE_FIELD[0]))
    return maint::tell_missing(t.APPROVER_MISSING, t.TITLE, CODE_FIELD[0]);
  return -1;
}

// The approvers of the key's department into SYONINTANTOUMASTER_REC, shown with their stored
// names: -1 found, 0 not found, maint::KEY_UNREAD when the table cannot be read (told, the title
// as caption).
int16_t SYONINMST_READ() {
  const ReadResult r = read_or_tell(SYONINTANTOUMASTER, 1, {{"BUSYOCODE", key_value()}},
                                    texts().UNREAD_CONFIRM_STOPPED, tantou_texts().TITLE);
  if (r.outcome == ReadOutcome::Failed) return maint::KEY_UNREAD;
  if (r.outcome != ReadOutcome::Records) return 0;
  AppState& st = state();
  st.SYONINTANTOUMASTER_REC = SyoninTantouMasterRecord::decode(r.records.front());
  st.APPROVER_NAMES_UNREAD = {};  // the names come stored with the codes
  for (size_t k = 0; k < 3; ++k) {
    VMR_SETWINDOWTEXT(CODE_FIELD[k], maint::shown(st.SYONINTANTOUMASTER_REC.SYONINCODE[k]));
    VMR_SETWINDOWTEXT(NAME_DISPLAY[k], maint::shown(st.SYONINTANTOUMASTER_REC.SYONINNAME[k]));
  }
  return -1;
}

// The screen's approvers as one record of a batch: the key value, each code as typed and each
// name as its display shows it: the writers' answer of app/maint.h.
int16_t write_approvers(WriteOp op) {
  AppState& st = state();
  SyoninTantouMasterRecord& rec = st.SYONINTANTOUMASTER_REC;
  rec.BUSYOCODE = key_value();
  for (size_t k = 0; k < 3; ++k) {
    rec.SYONINCODE[k] = VMR_GETWINDOWTEXT(CODE_FIELD[k]);
    rec.SYONINNAME[k] = VMR_GETWINDOWTEXT(NAME_DISPLAY[k]);
  }
  // One approvers' record per department, decided as the new one is stored: another desktop may
  // have stored the code since this one's 確定 found it free. An update keeps its code.
  const std::vector<int16_t> one_per_value =
      op == WriteOp::Insert ? std::vector<int16_t>{1} : std::vector<int16_t>{};
  return maint::write_master_record(SYONINTANTOUMASTER, op, rec.encode(), one_per_value, unknown_saves());
}

int16_t SYONINMST_INSERT() { return write_approvers(WriteOp::Insert); }
int16_t SYONINMST_UPDATE() { return write_approvers(WriteOp::Update); }
int16_t SYONINMST_DELETE() { return write_approvers(WriteOp::Delete); }

// The name of approver k (1 to 3) looked up from the code typed in its line: the family name
// directly followed by the given name, both trimmed; empty for a code no employee has (the last
// of several employees under one code gives the name), and for an emptied code, which is not
// looked up. Empty too when the employee master cannot be read, which is told and noted
// (APPROVER_NAMES_UNREAD) for the save.
void APPROVER_NAME_LOOKUP(int k) {
  const int16_t display = NAME_DISPLAY[k - 1];
  VMR_SETWINDOWTEXT(display, "");
  state().APPROVER_NAMES_UNREAD[static_cast<size_t>(k - 1)] = false;
  const std::string code = VMR_GETWINDOWTEXT(CODE_FIELD[k - 1]);
  if (plat::trim(code).empty()) return;
  const ReadResult r = read_or_tell(SYAINMASTER, 1, {{"SYAINCODE", key_text(code, SYAINCODE_LEN)}},
                                    texts().UNREAD_NAME_UNKNOWN, tantou_texts().TITLE);
  state().APPROVER_NAMES_UNREAD[static_cast<size_t>(k - 1)] = r.outcome == ReadOutcome::Failed;
  if (r.outcome != ReadOutcome::Records) return;
  std::string family, given;
  AppState& st = state();
  for (const std::string& record : r.records) {
    st.SYAINMASTER_REC = SyainMasterRecord::decode(record);
    family = maint::shown(st.SYAINMASTER_REC.SYAINSEI);
    given = maint::shown(st.SYAINMASTER_REC.SYAINMEI);
  }
  VMR_SETWINDOWTEXT(display, family + given);
}

// The "…" of line k: a chosen employee's code as the search returns it, and its name (family
// name trimmed, directly followed by the given name as returned); no lookup.
void APPROVER_SEARCH(int k) {
  std::string code, family, given;
  if (SYAINKENSAKU(code, family, given) != -1) return;
  VMR_SETWINDOWTEXT(CODE_FIELD[k - 1], code);
  VMR_SETWINDOWTEXT(NAME_DISPLAY[k - 1], maint::shown(family) + given);
  state().APPROVER_NAMES_UNREAD[static_cast<size_t>(k - 1)] = false;
}

// The approver line whose code field is control id (1 to 3), 0 for another control.
int line_of(int16_t id) {
  for (int k = 0; k < 3; ++k)
    if (CODE_FIELD[k] == id) return k + 1;
  return 0;
}

// Input in control id ended: a code field looks its name up.
void code_input_ended(int16_t id) {
  if (const int k = line_of(id); k != 0) APPROVER_NAME_LOOKUP(k);
}

// A save stopped for an approver's name that the employee master could not be read for, the
// lookup since `watch` having told it: where the database named the file that failed, the
// screen's own box follows, saying that nothing was saved (else the lookup's box said so).
void tell_save_stopped(const ReadWatch& watch) {
  if (told_since(watch))
    plat::msgbox(texts().UNREAD_SAVE_STOPPED, plat::Buttons::Ok, plat::Icon::Stop, tantou_texts().TITLE);
}

// The same before function key `key` acts; the save (F12) does not run without the name, which
// the lookup has just told.
bool code_before_key(int16_t id, int16_t key) {
  const ReadWatch watch = watch_read();
  code_input_ended(id);
  const int k = line_of(id);
  const bool stops = k != 0 && key == VMR_KEY_F12 && state().APPROVER_NAMES_UNREAD[static_cast<size_t>(k - 1)];
  if (stops) tell_save_stopped(watch);
  return !stops;
}

// 確定: the key is read in the chosen mode, and the mode and the outcome decide the state.
void KEY_CONFIRM() { maint::confirm_key(INPUT_CHECK, SYONINMST_READ, KEY_SCREEN); }

// F12 in state 2 and F9 in state 4: the check, the mode's question and its write; after a
// completed write an empty screen in state 1, mode 新規. A new or changed record whose approver
// names could not be looked up has them looked up again first, and stops, with everything typed
// kept and the focus on that code, while one still cannot be read (saying that nothing was saved).
void RECORD_SAVE() {
  const int16_t mode = maint::read_mode(RADIOS);
  for (int k = 1; k <= 3 && (mode == maint::MODE_NEW || mode == maint::MODE_UPDATE); ++k) {
    if (!state().APPROVER_NAMES_UNREAD[static_cast<size_t>(k - 1)]) continue;
    const ReadWatch watch = watch_read();
    APPROVER_NAME_LOOKUP(k);
    if (state().APPROVER_NAMES_UNREAD[static_cast<size_t>(k - 1)]) {
      tell_save_stopped(watch);
      return VMR_SETFOCUS(CODE_FIELD[k - 1]);
    }
  }
  maint::save_by_mode(INPUT_CHECK, {SYONINMST_INSERT, SYONINMST_UPDATE, SYONINMST_DELETE}, KEY_SCREEN);
}

// F1: a chosen department is confirmed at once in the mode chosen now; its name is not used.
void department_search() {
  std::string code, name;
  if (BUSYOKENSAKU(code, name) != -1) return;
  VMR_SETWINDOWTEXT(KEY_FIELD, code);
  KEY_CONFIRM();
}

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, ESC_BUTTON, SCREEN_CLOSE},
    {VMR_KEY_F1, F1_BUTTON, department_search},
    {VMR_KEY_F8, F8_BUTTON, [] { maint::back_to_key_entry(KEY_SCREEN); }},
    {VMR_KEY_F9, F9_BUTTON, RECORD_SAVE},
    {VMR_KEY_F10, F10_BUTTON, [] { maint::discard(KEY_SCREEN); }},
    {VMR_KEY_F12, F12_BUTTON, RECORD_SAVE},
    {0, CONFIRM_BUTTON, KEY_CONFIRM},
    {0, SEARCH_BUTTON[0], [] { APPROVER_SEARCH(1); }},
    {0, SEARCH_BUTTON[1], [] { APPROVER_SEARCH(2); }},
    {0, SEARCH_BUTTON[2], [] { APPROVER_SEARCH(3); }},
};

}  // namespace

void PX40M03_CREATE() { maint::create_screen(state().PX40M03_HWND, 24, 14, tantou_texts().TITLE, layout()); }

void PX40M03_MAIN() {
  static const maint::Screen screen{.buttons = BUTTONS,
                                    .load = SCREEN_INIT,
                                    .close = SCREEN_CLOSE,
                                    .field_end = code_input_ended,
                                    .before_key = code_before_key};
  maint::handle_event(screen);
}

}  // namespace app
