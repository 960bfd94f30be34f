// The department master PX40M01 (部署マスタ): one BUSYOMASTER record per department, a code of
// two bytes and a name. The reference screen of the maintenance template (app/maint.h).
//
// Dialog: 80 x 24 cells, centred, 14/15, style 8, modeless. Controls in creation order:
//   | id | kind   | col | row | size   | colours | frame, input   | text                      |
//   |  1 | group  |   2 |   1 | 36 x 3 | 14/0    |                | (key area)                |
//   |  2 | group  |  39 |   1 | 39 x 3 | 14/0    |                | (mode radios)             |
//   |  3 | field  |  15 |   2 | 2      | 15/0    | 2, 2 direct    | department code (key)     |
//   |  4 | button |  20 |   2 | 8      | 13/0    | 118            | "確定"                    |
//   |  5 | radio  |  41 |   2 | 8      | 15/0    | group 0        | "新規" (mode 1)           |
//   |  6 | radio  |  50 |   2 | 8      | 15/0    | group 0        | "更新" (mode 2)           |
//   |  7 | radio  |  59 |   2 | 8      | 15/0    | group 0        | "照会" (mode 3)           |
//   |  8 | radio  |  68 |   2 | 8      | 15/0    | group 0        | "削除" (mode 4)           |
//   |  9 | label  |   4 |   2 | 9      | 14/0    |                | "部署ｺｰﾄﾞ"                |
//   | 10 | label  |   4 |   5 | 9      | 14/0    |                | "部署名称"                |
//   | 11 | field  |  15 |   5 | 20     | 15/0    | 2, 4 hiragana  | department name           |
//   | 12 | group  |   2 |   4 | 76 x 3 | 14/0    |                | (data area)               |
//   | 13 | button |   2 |  22 | 10     | 13/0    | 128            | "ESC:終了"                |
//   | 14 | button |  14 |  22 | 14     | 13/0    | 128            | "F1:部署検索"             |
//   | 15 | button |  31 |  22 | 10     | 13/0    | 128            | "F8:確認"                 |
//   | 16 | button |  43 |  22 | 10     | 13/0    | 128            | "F9:削除"                 |
//   | 17 | button |  55 |  22 | 10     | 13/0    | 128            | "F10:ｷｬﾝｾﾙ"               |
//   | 18 | button |  67 |  22 | 10     | 13/0    | 128            | "F12:登録"                |
//
// States (each protects 3, 4, 5 to 8, 11, 13, 15 to 18, 14 first):
//   1 key entry  releases 3, 4, 5 to 8, 13, 14   focus 3
//   2 edit       releases 11, 17, 18             focus 11
//   3 inquiry    releases 15                     focus not set
//   4 delete     releases 17, 16                 focus not set
//
// Values: the key is the key field's text as typed (not trimmed) padded or cut to 2 bytes, so
// "1" is the department "1 " and " 1" another one; the name is stored padded to 40 bytes and
// shown trimmed.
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
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace app {

namespace {

struct BusyoTexts {
  std::string TITLE;         // "部署マスタ"
  std::string KEY_LABEL;     // "部署ｺｰﾄﾞ"
  std::string NAME_LABEL;    // "部署名称"
  std::string F1;            // "F1:部署検索"
  std::string KEY_MISSING;   // "部署コードが未入力です。"
  std::string NAME_MISSING;  // "部署名称が未入力です。"
};

const BusyoTexts& busyo_texts() {
  static const BusyoTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    BusyoTexts b;
    b.TITLE = t("部署マスタ");
    b.KEY_LABEL = t("部署ｺｰﾄﾞ");
    b.NAME_LABEL = t("部署名称");
    b.F1 = t("F1:部署検索");
    b.KEY_MISSING = t("部署コードが未入力です。");
    b.NAME_MISSING = t("部署名称が未入力です。");
    return b;
  }();
  return x;
}

constexpr int16_t KEY_FIELD = 3, CONFIRM_BUTTON = 4, NAME_FIELD = 11;
constexpr int16_t ESC_BUTTON = 13, F1_BUTTON = 14, F8_BUTTON = 15, F9_BUTTON = 16, F10_BUTTON = 17,
                  F12_BUTTON = 18;
constexpr maint::KeyButtons KEY_BUTTONS{ESC_BUTTON, F8_BUTTON, F9_BUTTON, F10_BUTTON, F12_BUTTON};
constexpr maint::ModeRadios RADIOS{5, 6, 7, 8};
constexpr size_t CODE_WIDTH = field_of(&BusyoMasterRecord::BUSYOCODE).width;

constexpr int16_t PROTECT_ALL[] = {3, 4, 5, 6, 7, 8, 11, 13, 15, 16, 17, 18, 14};
constexpr int16_t STATE1[] = {3, 4, 5, 6, 7, 8, 13, 14};
constexpr int16_t STATE2[] = {11, 17, 18};
constexpr int16_t STATE3[] = {15};
constexpr int16_t STATE4[] = {17, 16};

const std::vector<maint::Control>& layout() {
  static const std::vector<maint::Control> x = [] {
    const BusyoTexts& t = busyo_texts();
    const maint::Captions& c = maint::captions();
    std::vector<maint::Control> l = {
        maint::group(1, 2, 1, 36, 3, 14),
        maint::group(2, 39, 1, 39, 3, 14),
        maint::field(KEY_FIELD, 15, 2, 2, 2),
        maint::confirm_button(CONFIRM_BUTTON, 20, 2, c.CONFIRM),
    };
    for (const maint::Control& r : maint::mode_radio_row(RADIOS, 2)) l.push_back(r);
    l.insert(l.end(), {
        maint::label(9, 4, 2, 9, 14, t.KEY_LABEL),
        maint::label(10, 4, 5, 9, 14, t.NAME_LABEL),
        maint::field(NAME_FIELD, 15, 5, 20, 4),
        maint::group(12, 2, 4, 76, 3, 14),
        maint::key_button(F1_BUTTON, 14, 22, 14, t.F1),
    });
    for (const maint::Control& b : maint::key_button_row(KEY_BUTTONS, 22)) l.push_back(b);
    return l;
  }();
  return x;
}

// The key value of the key field: its text as typed, padded or cut to the code's width.
std::string key_value() { return key_text(VMR_GETWINDOWTEXT(KEY_FIELD), CODE_WIDTH); }

// Empties both fields and turns 新規 on.
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(KEY_FIELD, "");
  VMR_SETWINDOWTEXT(NAME_FIELD, "");
  maint::set_mode(RADIOS, maint::MODE_NEW);
}

// Applies the protect set of state 1 to 4 and places its focus.
void SCREEN_STATE(int16_t n) {
  switch (n) {
    case 1: return maint::apply_state(PROTECT_ALL, STATE1, KEY_FIELD);
    case 2: return maint::apply_state(PROTECT_ALL, STATE2, NAME_FIELD);
    case 3: return maint::apply_state(PROTECT_ALL, STATE3, 0);
    case 4: return maint::apply_state(PROTECT_ALL, STATE4, 0);
    default: return;
  }
}

UnknownSaves& unknown_saves() { return state().PX40M01_UNKNOWN_SAVES; }

const maint::KeyScreen KEY_SCREEN{RADIOS, SCREEN_CLEAR, SCREEN_STATE, unknown_saves, key_value};

// The load event: an empty screen in state 1, mode 新規.
void SCREEN_INIT() { maint::start_over(KEY_SCREEN); }

// Closes the dialog (unless the library is closing it) and frees the handle word; the saves
// whose end was not known go with the record shown.
void SCREEN_CLOSE() {
  maint::close_screen(state().PX40M01_HWND);
  unknown_saves() = {};
}

// Step 1 tests the key field, step 2 the name field: -1 passed, 0 after the message.
int16_t INPUT_CHECK(int16_t step) {
  const BusyoTexts& t = busyo_texts();
  if (step == 1 && maint::is_empty(KEY_FIELD)) return maint::tell_missing(t.KEY_MISSING, t.TITLE, KEY_FIELD);
  if (step == 2 && maint::is_empty(NAME_FIELD)) return maint::tell_missing(t.NAME_MISSING, t.TITLE, NAME_FIELD);
  return -1;
}

// The department of the key field into BUSYOMASTER_REC, its name shown: -1 found, 0 not found,
// maint::KEY_UNREAD when the table cannot be read (told, the title as caption).
int16_t BUSYOMST_READ() {
  const ReadResult r = read_or_tell(BUSYOMASTER, 1, {{"BUSYOCODE", key_value()}}, texts().UNREAD_CONFIRM_STOPPED,
                                    busyo_texts().TITLE);
  if (r.outcome == ReadOutcome::Failed) return maint::KEY_UNREAD;
  if (r.outcome != ReadOutcome::Records) return 0;
  AppState& st = state();
  st.BUSYOMASTER_REC = BusyoMasterRecord::decode(r.records.front());
  VMR_SETWINDOWTEXT(NAME_FIELD, maint::shown(st.BUSYOMASTER_REC.BUSYONAME));
  return -1;
}

// The screen's department written as one record of a batch (the key value and the name as typed):
// the writers' answer of app/maint.h.
int16_t write_department(WriteOp op) {
  AppState& st = state();
  st.BUSYOMASTER_REC.BUSYOCODE = key_value();
  st.BUSYOMASTER_REC.BUSYONAME = VMR_GETWINDOWTEXT(NAME_FIELD);
  // One department per code, decided as the new one is stored: another desktop may have stored
  // the code since this one's 確定 found it free. An update keeps its code.
  const std::vector<int16_t> one_per_value =
      op == WriteOp::Insert ? std::vector<int16_t>{1} : std::vector<int16_t>{};
  return maint::write_master_record(BUSYOMASTER, op, st.BUSYOMASTER_REC.encode(), one_per_value, unknown_saves());
}

int16_t BUSYOMST_INSERT() { return write_department(WriteOp::Insert); }
int16_t BUSYOMST_UPDATE() { return write_department(WriteOp::Update); }
int16_t BUSYOMST_DELETE() { return write_department(WriteOp::Delete); }

// 確定: the key is read in the chosen mode, and the mode and the outcome decide the state.
void KEY_CONFIRM() { maint::confirm_key(INPUT_CHECK, BUSYOMST_READ, KEY_SCREEN); }

// F12 in state 2 and F9 in state 4: the check, the mode's question and its write; after a
// completed write an empty screen in state 1, mode 新規.
void RECORD_SAVE() { maint::save_by_mode(INPUT_CHECK, {BUSYOMST_INSERT, BUSYOMST_UPDATE, BUSYOMST_DELETE}, KEY_SCREEN); }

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
};

}  // namespace

void PX40M01_CREATE() { maint::create_screen(state().PX40M01_HWND, 24, 14, busyo_texts().TITLE, layout()); }

void PX40M01_MAIN() {
  static const maint::Screen screen{.buttons = BUTTONS, .load = SCREEN_INIT, .close = SCREEN_CLOSE};
  maint::handle_event(screen);
}

}  // namespace app
