// The employee master PX40M02 (社員マスタ): one SYAINMASTER record per employee, with the login
// name, the password and the authorities the login reads. A maintenance screen of the template
// (app/maint.h).
//
// Dialog: 80 x 24 cells, centred, 14/15, style 8, modeless. Colours: groups and labels 14/0;
// fields, the department name display, check boxes and radios 15/0; buttons 13/0. Fields and the
// display have frame style 2. Input modes: 2 direct, 4 hiragana, 6 half-width katakana, 99
// password (typed and shown masked for every user). Controls in creation order (id order):
//   | id | kind      | col | row | size   | text, mask              | what                     |
//   |  1 | group     |   2 |   1 | 36 x 3 |                         | key area                 |
//   |  2 | group     |  39 |   1 | 39 x 3 |                         | mode radios              |
//   |  3 | group     |   2 |   4 | 76 x 6 | "【基本情報】"          |                          |
//   |  4 | group     |   2 |  10 | 76 x 7 | "【雇用契約】"          |                          |
//   |  5 | group     |   2 |  17 | 76 x 4 | "【セキュリティ】"      |                          |
//   |  6 | field     |  15 |   2 | 8      |                         | employee code (key), 2   |
//   |  7 | button    |  25 |   2 | 8      | "確定" (frame 118)      |                          |
//   |  8 | radio     |  41 |   2 | 8      | "新規", group 0         | mode 1 (9 更新 at 50, 10 照会 at 59, 11 削除 at 68) |
//   | 12 | label     |   4 |   2 | 9      | "社員ｺｰﾄﾞ"              |                          |
//   | 13 | label     |   4 |   5 | 9      | "社 員 名"              |                          |
//   | 14 | field     |  15 |   5 | 10     |                         | family name, 4           |
//   | 15 | field     |  26 |   5 | 10     |                         | given name, 4            |
//   | 16 | label     |  41 |   5 | 9      | "（カナ）"              |                          |
//   | 17 | field     |  52 |   5 | 20     |                         | kana, 6                  |
//   | 18 | label     |   4 |   6 | 9      | "連絡先①"               |                          |
//   | 19 | field     |  15 |   6 | 13     |                         | contact 1, 2             |
//   | 20 | label     |  41 |   6 | 9      | "連絡先②"               |                          |
//   | 21 | field     |  52 |   6 | 13     |                         | contact 2, 2             |
//   | 22 | field     |  15 |   7 | 2      |                         | department code, 2       |
//   | 23 | ext label |  18 |   7 | 40     |                         | department name display  |
//   | 24 | button    |  59 |   7 | 2      | "…" (frame 108)         | department search        |
//   | 25 | field     |  15 |   8 | 60     |                         | e-mail, 2                |
//   | 26 | radio     |  15 |  11 | 9      | "正社員", group 1       | KINMUKEIYAKU "1"         |
//   | 27 | radio     |  26 |  11 | 11     | "契約社員", group 1     | "2"                      |
//   | 28 | radio     |  39 |  11 | 11     | "派遣社員", group 1     | "3"                      |
//   | 29 | radio     |  52 |  11 | 9      | "ｱﾙﾊﾞｲﾄ", group 1       | "4"                      |
//   | 30 | radio     |  63 |  11 | 10     | "ﾊﾟｰﾄﾀｲﾏ", group 1      | "5"                      |
//   | 31 | label     |   4 |  12 | 9      | "賃金契約"              |                          |
//   | 32 | radio     |  15 |  12 | 9      | "月給制", group 2       | CHINGINKEIYAKU "1"       |
//   | 33 | radio     |  26 |  12 | 11     | "日給月給", group 2     | "2"                      |
//   | 34 | radio     |  39 |  12 | 9      | "時給制", group 2       | "3"                      |
//   | 35 | label     |   4 |  13 | 9      | "労働時間"              |                          |
//   | 36 | field     |  15 |  13 | 2      |                         | start hour, 2            |
//   | 37 | label     |  18 |  13 | 2      | "時"                    |                          |
//   | 38 | field     |  21 |  13 | 2      |                         | start minute, 2          |
//   | 39 | label     |  24 |  13 | 5      | "分 ～"                 |                          |
//   | 40 | field     |  30 |  13 | 2      |                         | end hour, 2              |
//   | 41 | label     |  33 |  13 | 2      | "時"                    |                          |
//   | 42 | field     |  36 |  13 | 2      |                         | end minute, 2            |
//   | 43 | label     |  39 |  13 | 2      | "分"                    |                          |
//   | 44 | label     |  44 |  13 | 9      | "給与単価"              |                          |
//   | 45 | field     |  55 |  13 | 9      | "#,###,###"             | wage, 2                  |
//   | 46 | label     |  65 |  13 | 3      | "円"                    |                          |
//   | 47 | label     |  44 |  14 | 9      | "残業単価"              |                          |
//   | 48 | field     |  55 |  14 | 9      | "#,###,###"             | overtime price, 2        |
//   | 49 | field     |  15 |  15 | 9      | "#,###,###"             | transport allowance, 2   |
//   | 50 | check box |   4 |  18 | 16     | "ログイン許可"          | LOGINKYOKA               |
//   | 51 | check box |  21 |  18 | 17     | "マスタ更新権限"        | MASTERKENGEN             |
//   | 52 | check box |  41 |  18 | 11     | "承認権限"              | SYONINKENGEN             |
//   | 53 | check box |  54 |  18 | 12     | "経理権限"              | KEIRIKENGEN              |
//   | 54 | field     |  17 |  19 | 16     |                         | login name, 2            |
//   | 55 | field     |  55 |  19 | 16     |                         | password, 99             |
//   | 56 | label     |  65 |  14 | 9      | "円／時間"              |                          |
//   | 57 | button    |   2 |  22 | 10     | "ESC:終了" (frame 128)  |                          |
//   | 58 | button    |  14 |  22 | 13     | "F1:社員検索"           | (59 F8 at 31, 60 F9 at 43, 61 F10 at 55, 62 F12 at 67, width 10) |
//   | 63 | label     |   4 |   7 | 9      | "所属部署"              |                          |
//   | 64 | label     |  42 |  19 | 11     | "パスワード"            |                          |
//   | 65 | label     |   4 |  19 | 11     | "ログイン名"            |                          |
//   | 66 | label     |   4 |  15 | 9      | "交 通 費"              |                          |
//   | 67 | label     |  25 |  15 | 9      | "円／月"                |                          |
//   | 68 | label     |   4 |   8 | 9      | "電子ﾒｰﾙ"               |                          |
//   | 69 | label     |   4 |  11 | 9      | "勤務契約"              |                          |
//
// States (each protects 6 to 11, 14, 15, 17, 19, 21, 22, 24, 25, 26 to 30, 32 to 34, 36, 38,
// 40, 42, 45, 48 to 55, 57 to 62 first):
//   1 key entry  releases 6 to 11, 57, 58                                       focus 6
//   2 edit       releases every data control 14 ... 55 of that list, 61, 62     focus 14
//   3 inquiry    releases 59                                                    focus not set
//   4 delete     releases 60, 61                                                focus not set
//
// Values: texts are stored as typed (padded or cut at a character to the field) and shown
// trimmed; the key is the code field's text as typed, padded to 8 bytes. Amounts are read from
// their text (whole_number; a save names one that is no number) and shown as decimal text
// through the mask. The radios store the code of the one checked; the check boxes their state as
// a byte.
//
// Three rules hold beyond the plain template. A login name (not empty after trimming) is used by
// one employee only: it is tested before an insert and before an update, the employee's own
// record not counting, and the save refuses it again where another desktop stored it in between
// (one employee per code and per login name, decided as the record is stored). The department
// name follows the department code: when input in the code field ends (also with a function key,
// before its action) the name is looked up, and an emptied code empties it, so a record never
// holds the name of another department. A delete needs no body: a stored employee lacking a
// required value can still be deleted.
#include "app/appstate.h"
#include "app/dbio.h"
#include "app/fieldtext.h"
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

constexpr int16_t KEY_FIELD = 6, CONFIRM_BUTTON = 7;
constexpr maint::ModeRadios RADIOS{8, 9, 10, 11};
constexpr int16_t SEI = 14, MEI = 15, KANA = 17, RENRAKU1 = 19, RENRAKU2 = 21, BUSYO_CODE = 22,
                  BUSYO_NAME = 23, BUSYO_SEARCH = 24, EMAIL = 25;
constexpr int16_t START_HH = 36, START_MM = 38, END_HH = 40, END_MM = 42;
constexpr int16_t WAGE = 45, OVERTIME = 48, TRANSPORT = 49;
constexpr int16_t LOGIN_PERMITTED = 50, MASTER_AUTH = 51, SYONIN_AUTH = 52, KEIRI_AUTH = 53;
constexpr int16_t LOGIN_NAME = 54, PASSWORD = 55;
constexpr int16_t ESC_BUTTON = 57, F1_BUTTON = 58, F8_BUTTON = 59, F9_BUTTON = 60, F10_BUTTON = 61,
                  F12_BUTTON = 62;
constexpr maint::KeyButtons KEY_BUTTONS{ESC_BUTTON, F8_BUTTON, F9_BUTTON, F10_BUTTON, F12_BUTTON};
constexpr size_t SYAINCODE_LEN = field_of(&SyainMasterRecord::SYAINCODE).width;
constexpr size_t BUSYOCODE_LEN = field_of(&BusyoMasterRecord::BUSYOCODE).width;
constexpr size_t LOGINNAME_LEN = field_of(&SyainMasterRecord::LOGINNAME).width;
// The input mode of a password field: typed with the input method off, shown masked.
constexpr int16_t PASSWORD_MODE = 99;

// The radio groups and the codes their radios store.
struct CodedRadio {
  int16_t id;
  const char* code;
};
constexpr CodedRadio KINMU[] = {{26, "1"}, {27, "2"}, {28, "3"}, {29, "4"}, {30, "5"}};
constexpr CodedRadio CHINGIN[] = {{32, "1"}, {33, "2"}, {34, "3"}};

constexpr int16_t PROTECT_ALL[] = {6,  7,  8,  9,  10, 11, 14, 15, 17, 19, 21, 22, 24, 25, 26, 27, 28,
                                   29, 30, 32, 33, 34, 36, 38, 40, 42, 45, 48, 49, 50, 51, 52, 53, 54,
                                   55, 57, 58, 59, 60, 61, 62};
constexpr int16_t STATE1[] = {6, 7, 8, 9, 10, 11, 57, 58};
constexpr int16_t STATE2[] = {14, 15, 17, 19, 21, 22, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 36,
                              38, 40, 42, 45, 48, 49, 50, 51, 52, 53, 54, 55, 61, 62};
constexpr int16_t STATE3[] = {59};
constexpr int16_t STATE4[] = {60, 61};

struct SyainTexts {
  std::string TITLE;  // "社員マスタ"
  std::string F1;     // "F1:社員検索"
  std::string SEARCH;  // "…"
  std::string LOGIN_NAME_IN_USE;  // "指定のログイン名は既に使用されています"
  std::string LOGIN_NAME_UNCHECKED;  // the save stopped: the master could not be read to tell
  std::string KEY_MISSING;        // "社員コードが未入力です。"
  // The body tests in their order: control, message, tested only while ログイン許可 is ticked.
  struct Required {
    int16_t control;
    std::string message;
    bool login_only;
  };
  std::vector<Required> REQUIRED;
  std::vector<maint::Control> LAYOUT;
};

const SyainTexts& syain_texts() {
  static const SyainTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    SyainTexts s;
    s.TITLE = t("社員マスタ");
    s.F1 = t("F1:社員検索");
    s.SEARCH = t("…");
    s.LOGIN_NAME_IN_USE = t("指定のログイン名は既に使用されています");
    s.LOGIN_NAME_UNCHECKED = t("ログイン名がほかの社員に使われていないかを確かめられないため、登録を中止しました。何も保存していません。");
    s.KEY_MISSING = t("社員コードが未入力です。");
    s.REQUIRED = {
        {SEI, t("社員名（姓）が未入力です。"), false},
        {MEI, t("社員名（名）が未入力です。"), false},
        {KANA, t("社員名（カナ）が未入力です。"), false},
        {START_HH, t("勤務開始時刻が未入力です。"), false},
        {START_MM, t("勤務開始時刻が未入力です。"), false},
        {END_HH, t("勤務終了時刻が未入力です。"), false},
        {END_MM, t("勤務終了時刻が未入力です。"), false},
        {WAGE, t("給与単価が未入力です。"), false},
        {LOGIN_NAME, t("ログイン名が未入力です。"), true},
        {PASSWORD, t("パスワードが未入力です。"), true},
    };

    const maint::Captions& c = maint::captions();
    // Groups and labels 14/0; fields, display, check boxes and radios 15/0; buttons 13/0.
    auto add = [&](maint::Control c) { s.LAYOUT.push_back(std::move(c)); };
    auto group = [&](int16_t id, int16_t col, int16_t row, int16_t w, int16_t h, const char* text) {
      add(maint::group(id, col, row, w, h, 14, t(text)));
    };
    auto label = [&](int16_t id, int16_t col, int16_t row, int16_t w, const char* text) {
      add(maint::label(id, col, row, w, 14, t(text)));
    };
    auto field = [&](int16_t id, int16_t col, int16_t row, int16_t w, int16_t mode, const char* mask = "",
                     const char* name = "") {
      add(maint::field(id, col, row, w, mode, mask, t(name)));
    };
    auto radio = [&](int16_t id, int16_t col, int16_t row, int16_t w, const char* text, int16_t grp) {
      add(maint::radio(id, col, row, w, t(text), grp));
    };
    auto check = [&](int16_t id, int16_t col, int16_t row, int16_t w, const char* text) {
      add(maint::check_box(id, col, row, w, t(text)));
    };
    group(1, 2, 1, 36, 3, "");
    group(2, 39, 1, 39, 3, "");
    group(3, 2, 4, 76, 6, "【基本情報】");
    group(4, 2, 10, 76, 7, "【雇用契約】");
    group(5, 2, 17, 76, 4, "【セキュリティ】");
    field(KEY_FIELD, 15, 2, 8, 2);
    add(maint::confirm_button(CONFIRM_BUTTON, 25, 2, c.CONFIRM));
    for (const maint::Control& r : maint::mode_radio_row(RADIOS, 2)) add(r);
    label(12, 4, 2, 9, "社員ｺｰﾄﾞ");
    label(13, 4, 5, 9, "社 員 名");
    field(SEI, 15, 5, 10, 4);
    field(MEI, 26, 5, 10, 4);
    label(16, 41, 5, 9, "（カナ）");
    field(KANA, 52, 5, 20, 6);
    label(18, 4, 6, 9, "連絡先①");
    field(RENRAKU1, 15, 6, 13, 2);
    label(20, 41, 6, 9, "連絡先②");
    field(RENRAKU2, 52, 6, 13, 2);
    field(BUSYO_CODE, 15, 7, 2, 2);
    add(maint::value(BUSYO_NAME, 18, 7, 40));
    add(maint::pick_button(BUSYO_SEARCH, 59, 7, s.SEARCH));
    field(EMAIL, 15, 8, 60, 2);
    radio(26, 15, 11, 9, "正社員", 1);
    radio(27, 26, 11, 11, "契約社員", 1);
    radio(28, 39, 11, 11, "派遣社員", 1);
    radio(29, 52, 11, 9, "ｱﾙﾊﾞｲﾄ", 1);
    radio(30, 63, 11, 10, "ﾊﾟｰﾄﾀｲﾏ", 1);
    label(31, 4, 12, 9, "賃金契約");
    radio(32, 15, 12, 9, "月給制", 2);
    radio(33, 26, 12, 11, "日給月給", 2);
    radio(34, 39, 12, 9, "時給制", 2);
    label(35, 4, 13, 9, "労働時間");
    field(START_HH, 15, 13, 2, 2);
    label(37, 18, 13, 2, "時");
    field(START_MM, 21, 13, 2, 2);
    label(39, 24, 13, 5, "分 ～");
    field(END_HH, 30, 13, 2, 2);
    label(41, 33, 13, 2, "時");
    field(END_MM, 36, 13, 2, 2);
    label(43, 39, 13, 2, "分");
    label(44, 44, 13, 9, "給与単価");
    field(WAGE, 55, 13, 9, 2, maint::PRICE_MASK, "給与単価");
    label(46, 65, 13, 3, "円");
    label(47, 44, 14, 9, "残業単価");
    field(OVERTIME, 55, 14, 9, 2, maint::PRICE_MASK, "残業単価");
    field(TRANSPORT, 15, 15, 9, 2, maint::PRICE_MASK, "交通費");
    check(LOGIN_PERMITTED, 4, 18, 16, "ログイン許可");
    check(MASTER_AUTH, 21, 18, 17, "マスタ更新権限");
    check(SYONIN_AUTH, 41, 18, 11, "承認権限");
    check(KEIRI_AUTH, 54, 18, 12, "経理権限");
    field(LOGIN_NAME, 17, 19, 16, 2);
    field(PASSWORD, 55, 19, 16, PASSWORD_MODE);
    label(56, 65, 14, 9, "円／時間");
    for (const maint::Control& b : maint::key_button_row(KEY_BUTTONS, 22)) add(b);
    add(maint::key_button(F1_BUTTON, 14, 22, 13, s.F1));
    label(63, 4, 7, 9, "所属部署");
    label(64, 42, 19, 11, "パスワード");
    label(65, 4, 19, 11, "ログイン名");
    label(66, 4, 15, 9, "交 通 費");
    label(67, 25, 15, 9, "円／月");
    label(68, 4, 8, 9, "電子ﾒｰﾙ");
    label(69, 4, 11, 9, "勤務契約");
    return s;
  }();
  return x;
}

// The text fields, each with the member of the record it is stored in.
struct TextField {
  int16_t id;
  std::string SyainMasterRecord::*member;
};
const TextField TEXT_FIELDS[] = {
    {SEI, &SyainMasterRecord::SYAINSEI},           {MEI, &SyainMasterRecord::SYAINMEI},
    {KANA, &SyainMasterRecord::SYAINKANA},         {RENRAKU1, &SyainMasterRecord::RENRAKUSAKI1},
    {RENRAKU2, &SyainMasterRecord::RENRAKUSAKI2},  {BUSYO_CODE, &SyainMasterRecord::BUSYOCODE},
    {BUSYO_NAME, &SyainMasterRecord::BUSYONAME},   {START_HH, &SyainMasterRecord::KINMUSTARTHH},
    {START_MM, &SyainMasterRecord::KINMUSTARTMM},  {END_HH, &SyainMasterRecord::KINMUENDHH},
    {END_MM, &SyainMasterRecord::KINMUENDMM},      {LOGIN_NAME, &SyainMasterRecord::LOGINNAME},
    {PASSWORD, &SyainMasterRecord::PASSWORD},      {EMAIL, &SyainMasterRecord::EMAIL},
};
struct AmountField {
  int16_t id;
  int32_t SyainMasterRecord::*member;
};
const AmountField AMOUNT_FIELDS[] = {
    {WAGE, &SyainMasterRecord::KYUYOTANKA},
    {OVERTIME, &SyainMasterRecord::ZANGYOUTANKA},
    {TRANSPORT, &SyainMasterRecord::KOUTSUHI},
};
struct CheckField {
  int16_t id;
  uint8_t SyainMasterRecord::*member;
};
const CheckField CHECK_FIELDS[] = {
    {LOGIN_PERMITTED, &SyainMasterRecord::LOGINKYOKA},
    {MASTER_AUTH, &SyainMasterRecord::MASTERKENGEN},
    {SYONIN_AUTH, &SyainMasterRecord::SYONINKENGEN},
    {KEIRI_AUTH, &SyainMasterRecord::KEIRIKENGEN},
};

// The code of the checked radio of a group; blank when none is (the screen always checks one).
std::string radio_code(std::span<const CodedRadio> group) {
  for (const CodedRadio& r : group)
    if (VMR_GETCHECK(r.id) == 1) return r.code;
  return "";
}

// Checks the radio of the stored code; a code of no radio leaves the group as it is.
void show_radio_code(std::span<const CodedRadio> group, const std::string& stored) {
  for (const CodedRadio& r : group)
    if (stored == r.code) return VMR_SETCHECK(r.id, 1);
}

// The employee key of the code field: its text as typed, padded or cut to 8 bytes.
std::string key_value() { return key_text(VMR_GETWINDOWTEXT(KEY_FIELD), SYAINCODE_LEN); }

// Empties every field and the department name, checks 新規, 正社員 and 月給制, clears the four
// check boxes.
void SCREEN_CLEAR() {
  VMR_SETWINDOWTEXT(KEY_FIELD, "");
  for (const TextField& f : TEXT_FIELDS) VMR_SETWINDOWTEXT(f.id, "");
  for (const AmountField& f : AMOUNT_FIELDS) VMR_SETWINDOWTEXT(f.id, "");
  maint::set_mode(RADIOS, maint::MODE_NEW);
  state().DEPARTMENT_NAME_UNREAD = false;
  VMR_SETCHECK(KINMU[0].id, 1);
  VMR_SETCHECK(CHINGIN[0].id, 1);
  for (const CheckField& f : CHECK_FIELDS) VMR_SETCHECK(f.id, 0);
}

// Applies the protect set of state 1 to 4 and places its focus.
void SCREEN_STATE(int16_t n) {
  switch (n) {
    case 1: return maint::apply_state(PROTECT_ALL, STATE1, KEY_FIELD);
    case 2: return maint::apply_state(PROTECT_ALL, STATE2, SEI);
    case 3: return maint::apply_state(PROTECT_ALL, STATE3, 0);
    case 4: return maint::apply_state(PROTECT_ALL, STATE4, 0);
    default: return;
  }
}

UnknownSaves& unknown_saves() { return state().PX40M02_UNKNOWN_SAVES; }

const maint::KeyScreen KEY_SCREEN{RADIOS, SCREEN_CLEAR, SCREEN_STATE, unknown_saves, key_value};

// The load event: an empty screen in state 1, mode 新規.
void SCREEN_INIT() { maint::start_over(KEY_SCREEN); }

// Closes the dialog (unless the library is closing it) and frees the handle word; the saves
// whose end was not known go with the record shown.
void SCREEN_CLOSE() {
  maint::close_screen(state().PX40M02_HWND);
  unknown_saves() = {};
}

// Kind 1 tests the key, kind 2 the body in its order (login name and password only while ログイン
// 許可 is ticked): -1 all present, 0 after the first missing one's message.
int16_t INPUT_CHECK(int16_t kind) {
  const SyainTexts& t = syain_texts();
  if (kind == 1) return maint::is_empty(KEY_FIELD) ? maint::tell_missing(t.KEY_MISSING, t.TITLE, KEY_FIELD) : -1;
  const bool login = VMR_GETCHECK(LOGIN_PERMITTED) == 1;
  for (const SyainTexts::Required& r : t.REQUIRED) {
    if (r.login_only && !login) continue;
    if (maint::is_empty(r.control)) return maint::tell_missing(r.message, t.TITLE, r.control);
  }
  return -1;
}

// The employee of the code field into SYAINMASTER_REC and onto the screen: -1 found, 0 not
// found, maint::KEY_UNREAD when the table cannot be read (told, the title as caption).
int16_t SYAINMST_READ() {
  const ReadResult r = read_or_tell(SYAINMASTER, 1, {{"SYAINCODE", key_value()}}, texts().UNREAD_CONFIRM_STOPPED,
                                    syain_texts().TITLE);
  if (r.outcome == ReadOutcome::Failed) return maint::KEY_UNREAD;
  if (r.outcome != ReadOutcome::Records) return 0;
  AppState& st = state();
  st.SYAINMASTER_REC = SyainMasterRecord::decode(r.records.front());
  st.DEPARTMENT_NAME_UNREAD = false;  // the name comes stored with the code
  const SyainMasterRecord& e = st.SYAINMASTER_REC;
  for (const TextField& f : TEXT_FIELDS) VMR_SETWINDOWTEXT(f.id, maint::shown(e.*f.member));
  show_radio_code(KINMU, e.KINMUKEIYAKU);
  show_radio_code(CHINGIN, e.CHINGINKEIYAKU);
  for (const AmountField& f : AMOUNT_FIELDS) VMR_SETWINDOWTEXT(f.id, decimal_text(e.*f.member));
  for (const CheckField& f : CHECK_FIELDS) VMR_SETCHECK(f.id, e.*f.member != 0 ? 1 : 0);
  return -1;
}

// The screen's employee written as one record of a batch, built whole (for a delete too): the
// writers' answer of app/maint.h.
int16_t write_employee(WriteOp op) {
  AppState& st = state();
  SyainMasterRecord& e = st.SYAINMASTER_REC;
  e.SYAINCODE = key_value();
  for (const TextField& f : TEXT_FIELDS) e.*f.member = VMR_GETWINDOWTEXT(f.id);
  e.KINMUKEIYAKU = radio_code(KINMU);
  e.CHINGINKEIYAKU = radio_code(CHINGIN);
  for (const AmountField& f : AMOUNT_FIELDS) e.*f.member = whole_number(VMR_GETWINDOWTEXT(f.id));
  for (const CheckField& f : CHECK_FIELDS) e.*f.member = static_cast<uint8_t>(VMR_GETCHECK(f.id));
  // One employee per code and one per login name (key 3; an empty one shares nothing), decided
  // as the record is stored: SYAINMST_LOGINNAMECHECK and 確定 read before the save, and another
  // desktop may store the same code or login name in between. The update keeps its code, and its
  // login name is held to the same rule: two employees under one login name leave one of them
  // unable to log in (the login takes the first), so the save refuses a change to a name another
  // employee holds, as the test before the question does.
  const std::vector<int16_t> one_per_value = op == WriteOp::Insert   ? std::vector<int16_t>{1, 3}
                                             : op == WriteOp::Update ? std::vector<int16_t>{3}
                                                                     : std::vector<int16_t>{};
  return maint::write_master_record(SYAINMASTER, op, e.encode(), one_per_value, unknown_saves());
}

int16_t SYAINMST_INSERT() { return write_employee(WriteOp::Insert); }
int16_t SYAINMST_UPDATE() { return write_employee(WriteOp::Update); }
int16_t SYAINMST_DELETE() { return write_employee(WriteOp::Delete); }

// -1 when another employee (another SYAINCODE) stores the login name of the screen as its own,
// compared as 16 bytes (case and leading blanks count); that employee is left in
// SYAINMASTER_REC. 0 otherwise, and for a login name that is empty after trimming: employees
// without a login do not share anything. maint::KEY_UNREAD when the master cannot be read to
// tell (told): a name it may hold is not taken for a free one.
int16_t SYAINMST_LOGINNAMECHECK() {
  const std::string login = VMR_GETWINDOWTEXT(LOGIN_NAME);
  if (trim(login).empty()) return 0;
  const ReadResult r = read_or_tell(SYAINMASTER, 3, {{"LOGINNAME", key_text(login, LOGINNAME_LEN)}},
                                    syain_texts().LOGIN_NAME_UNCHECKED, syain_texts().TITLE);
  if (r.outcome == ReadOutcome::Failed) return maint::KEY_UNREAD;
  if (r.outcome != ReadOutcome::Records) return 0;
  const std::string own = key_value();
  AppState& st = state();
  for (const std::string& record : r.records) {
    const SyainMasterRecord other = SyainMasterRecord::decode(record);
    if (other.SYAINCODE == own) continue;
    st.SYAINMASTER_REC = other;
    return -1;
  }
  return 0;
}

// The name of the department whose code is in the department field, shown in its display: the
// name of the last record under that code; empty for a code that is not stored, and for an
// emptied code. Empty too when the department master cannot be read, which is told and noted
// (DEPARTMENT_NAME_UNREAD) for the save.
void BUSYOMST_NAMEREAD() {
  AppState& st = state();
  st.DEPARTMENT_NAME_UNREAD = false;
  const std::string code = VMR_GETWINDOWTEXT(BUSYO_CODE);
  if (trim(code).empty()) return VMR_SETWINDOWTEXT(BUSYO_NAME, "");
  const ReadResult r = read_or_tell(BUSYOMASTER, 1, {{"BUSYOCODE", key_text(code, BUSYOCODE_LEN)}},
                                    texts().UNREAD_NAME_UNKNOWN, syain_texts().TITLE);
  st.DEPARTMENT_NAME_UNREAD = r.outcome == ReadOutcome::Failed;
  if (r.outcome != ReadOutcome::Records) return VMR_SETWINDOWTEXT(BUSYO_NAME, "");
  for (const std::string& record : r.records) {
    st.BUSYOMASTER_REC = BusyoMasterRecord::decode(record);
    VMR_SETWINDOWTEXT(BUSYO_NAME, maint::shown(st.BUSYOMASTER_REC.BUSYONAME));
  }
}

// Input in control id ended: the department code looks its name up.
void department_code_ended(int16_t id) {
  if (id == BUSYO_CODE) BUSYOMST_NAMEREAD();
}

// A save stopped for what the masters could not be read for, told by the read since `watch`:
// where the database named the file that failed, the screen's own box `text` follows, saying that
// nothing was saved (else the read's box said so).
void tell_save_stopped(const ReadWatch& watch, const std::string& text) {
  if (told_since(watch)) plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, syain_texts().TITLE);
}

// A login name another employee holds: told, the focus to the login name, everything typed kept
// (by the test before the question, and by the save where another desktop stored it since).
void login_name_taken() {
  plat::msgbox(syain_texts().LOGIN_NAME_IN_USE, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
  VMR_SETFOCUS(LOGIN_NAME);
}

// The same before function key `key` acts; the save (F12) does not run without the name, which
// the lookup has just told.
bool department_code_before_key(int16_t id, int16_t key) {
  const ReadWatch watch = watch_read();
  department_code_ended(id);
  const bool stops = id == BUSYO_CODE && key == VMR_KEY_F12 && state().DEPARTMENT_NAME_UNREAD;
  if (stops) tell_save_stopped(watch, texts().UNREAD_SAVE_STOPPED);
  return !stops;
}

// 確定: the key is read in the chosen mode, and the mode and the outcome decide the state.
void KEY_CONFIRM() { maint::confirm_key(INPUT_CHECK, SYAINMST_READ, KEY_SCREEN); }

// F12 in state 2 and F9 in state 4: the body tests and the amounts as typed (not for a delete),
// the login-name test (new and changed employees), the mode's question and its write; after a
// completed write an empty screen in state 1, mode 新規. A department name or a login name the
// master tables could not be read for stops a new or changed employee before its question, with
// everything typed kept, and says that nothing was saved.
void RECORD_SAVE() {
  const int16_t mode = maint::read_mode(RADIOS);
  if (mode != maint::MODE_DELETE &&
      (INPUT_CHECK(2) == 0 || maint::check_numbers(syain_texts().LAYOUT, syain_texts().TITLE) == 0))
    return;
  const bool storing = mode == maint::MODE_NEW || mode == maint::MODE_UPDATE;
  if (storing && state().DEPARTMENT_NAME_UNREAD) {
    const ReadWatch watch = watch_read();
    BUSYOMST_NAMEREAD();
    if (state().DEPARTMENT_NAME_UNREAD) {
      tell_save_stopped(watch, texts().UNREAD_SAVE_STOPPED);
      return VMR_SETFOCUS(BUSYO_CODE);
    }
  }
  const ReadWatch watch = watch_read();
  const int16_t login_taken = storing ? SYAINMST_LOGINNAMECHECK() : 0;
  if (login_taken == maint::KEY_UNREAD) {
    tell_save_stopped(watch, syain_texts().LOGIN_NAME_UNCHECKED);
    return VMR_SETFOCUS(LOGIN_NAME);
  }
  if (login_taken == -1) return login_name_taken();
  if (!maint::write_by_mode(mode, {SYAINMST_INSERT, SYAINMST_UPDATE, SYAINMST_DELETE, login_name_taken})) return;
  maint::start_over(KEY_SCREEN);
}

// F1: a chosen employee's code is confirmed at once in the mode chosen now.
void employee_search() {
  std::string code, family, given;
  if (SYAINKENSAKU(code, family, given) != -1) return;
  VMR_SETWINDOWTEXT(KEY_FIELD, code);
  KEY_CONFIRM();
}

// "…": a chosen department's code and name, as the search returns them.
void department_search() {
  std::string code, name;
  if (BUSYOKENSAKU(code, name) != -1) return;
  VMR_SETWINDOWTEXT(BUSYO_CODE, code);
  VMR_SETWINDOWTEXT(BUSYO_NAME, name);
  state().DEPARTMENT_NAME_UNREAD = false;
}

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, ESC_BUTTON, SCREEN_CLOSE},
    {VMR_KEY_F1, F1_BUTTON, employee_search},
    {VMR_KEY_F8, F8_BUTTON, [] { maint::back_to_key_entry(KEY_SCREEN); }},
    {VMR_KEY_F9, F9_BUTTON, RECORD_SAVE},
    {VMR_KEY_F10, F10_BUTTON, [] { maint::discard(KEY_SCREEN); }},
    {VMR_KEY_F12, F12_BUTTON, RECORD_SAVE},
    {0, CONFIRM_BUTTON, KEY_CONFIRM},
    {0, BUSYO_SEARCH, department_search},
};

}  // namespace

void PX40M02_CREATE() {
  maint::create_screen(state().PX40M02_HWND, 24, 14, syain_texts().TITLE, syain_texts().LAYOUT);
}

void PX40M02_MAIN() {
  static const maint::Screen screen{.buttons = BUTTONS,
                                    .load = SCREEN_INIT,
                                    .close = SCREEN_CLOSE,
                                    .field_end = department_code_ended,
                                    .before_key = department_code_before_key};
  maint::handle_event(screen);
}

}  // namespace app
