// The login dialog PX40LIN (see login.h).
//
// Dialog: 50 x 14 cells, 14/15, style 8, title "ログイン", centred, modal mode 0.
//   | id | kind        | col | row | size   | colours | frame, input mode | text                 |
//   |  1 | group frame |   2 |   1 | 46 x 4 | 14/0    |                   |                      |
//   |  2 | group frame |   2 |   5 | 46 x 7 | 14/0    |                   |                      |
//   |  3 | field       |  22 |   7 | 17     | 15/0    | 2, 2 (direct)     | login name           |
//   |  4 | field       |  22 |   9 | 17     | 15/0    | 2, 99 (password)  | password             |
//   |  5 | label       |   6 |   2 | 36     | 14/5    |                   | "　　　　(仮)Varnel" |
//   |  6 | label       |   8 |   7 | 11     | 14/0    |                   | "ログイン名"         |
//   |  7 | label       |   8 |   9 | 11     | 14/0    |                   | "パスワード"         |
//   |  8 | button      |   2 |  12 | 10     | 13/0    | 128               | "ログイン"           |
//   |  9 | button      |  14 |  12 | 10     | 13/0    | 128               | "ｷｬﾝｾﾙ"              |
//   | 10 | button      |  26 |  12 | 21     | 13/0    | 128               | "ゲスト・ログイン"   |
//
// Every comparison is byte for byte (case matters). Login name and password are trimmed of
// half-width and full-width blanks for the emptiness tests, the built-in logins and the
// password comparison; the employee lookup takes the name as typed (leading blanks are part of
// it), as the employee master stores it: blank-padded to the field's width.
#include "app/login.h"

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/fieldtext.h"
#include "app/lostfolder.h"
#include "app/mainform.h"
#include "app/picker.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace app {

namespace {

struct LoginTexts {
  std::string TITLE;           // "ログイン"
  std::string BANNER;          // "　　　　(仮)Varnel"
  std::string NAME_LABEL;      // "ログイン名"
  std::string PASSWORD_LABEL;  // "パスワード"
  std::string LOGIN;           // "ログイン"
  std::string CANCEL;          // "ｷｬﾝｾﾙ"
  std::string GUEST;           // "ゲスト・ログイン"
  std::string ENTER_NAME;
  std::string ENTER_PASSWORD;
  std::string NOT_REGISTERED;
  std::string NOT_PERMITTED;
  std::string UNREADABLE;      // the employee master cannot be read: no lookup was made
  std::string WRONG_PASSWORD;
  std::string QUIT_QUESTION;   // asked by ｷｬﾝｾﾙ and the close box
  std::string SEISAN_KEY;      // "精算書機能", section APPLICATION of VMRGUI.INI
};

const LoginTexts& login_texts() {
  static const LoginTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    LoginTexts l;
    l.TITLE = t("ログイン");
    l.BANNER = t("　　　　(仮)Varnel");
    l.NAME_LABEL = t("ログイン名");
    l.PASSWORD_LABEL = t("パスワード");
    l.LOGIN = t("ログイン");
    l.CANCEL = t("ｷｬﾝｾﾙ");
    l.GUEST = t("ゲスト・ログイン");
    l.ENTER_NAME = t("ログイン名を入力してください");
    l.ENTER_PASSWORD = t("パスワードを入力してください");
    l.NOT_REGISTERED = t("指定のログイン名は登録されていません");
    l.NOT_PERMITTED = t("指定のログイン名はログインが許可されていません");
    l.UNREADABLE = t("社員マスタを読み込めないため、ログインできません。");
    l.WRONG_PASSWORD = t("パスワードが違います");
    l.QUIT_QUESTION = t("Varnelを終了します。よろしいですか");
    l.SEISAN_KEY = t("精算書機能");
    return l;
  }();
  return x;
}

constexpr int16_t NAME_FIELD = 3, PASSWORD_FIELD = 4, LOGIN_BUTTON = 8, CANCEL_BUTTON = 9,
                  GUEST_BUTTON = 10;
// The input mode of a password field: typed with the input method off, shown masked.
constexpr int16_t PASSWORD_MODE = 99;

// Outcomes of SYAINMST_LOGINREAD.
constexpr int16_t LOGIN_FOUND = -1, LOGIN_UNKNOWN = 0, LOGIN_REFUSED = -2, LOGIN_UNREADABLE = 1;

void stop_box(const std::string& text) {
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
}

// Closes the dialog; its events end with it.
void close_dialog() {
  VMR_DESTROYWINDOW(VMR_GETHWND());
  state().PX40LIN_HWND = 0;
}

// The employee whose login name is the text of the name field as typed, padded and cut to the
// width of LOGINNAME: -1 found and permitted (the record is left in SYAINMASTER_REC), -2
// found but not permitted to log in, 0 not found, 1 the employee master could not be read (the
// database library has named the file and what is wrong): a name it may hold is not "not
// registered".
int16_t SYAINMST_LOGINREAD() {
  constexpr size_t LOGINNAME_WIDTH = field_of(&SyainMasterRecord::LOGINNAME).width;
  const std::string value = key_text(VMR_GETWINDOWTEXT(NAME_FIELD), LOGINNAME_WIDTH);
  const ReadResult r = read_records(SYAINMASTER, 3, {{"LOGINNAME", value}});
  if (r.outcome == ReadOutcome::Failed) return LOGIN_UNREADABLE;
  if (r.outcome != ReadOutcome::Records) return LOGIN_UNKNOWN;
  AppState& st = state();
  st.SYAINMASTER_REC = SyainMasterRecord::decode(r.records.front());
  return st.SYAINMASTER_REC.LOGINKYOKA == 0 ? LOGIN_REFUSED : LOGIN_FOUND;
}

// After a built-in login: the person it acts for; cancelling that choice ends the program.
void choose_person() {
  if (SYAINSELECT() == 0) plat::end_program(0);
}

// The button ログイン.
void login_action() {
  const LoginTexts& t = login_texts();
  plat::Env& env = plat::env();
  const std::string name = trim(VMR_GETWINDOWTEXT(NAME_FIELD));
  if (name.empty()) return stop_box(t.ENTER_NAME);
  const std::string password = trim(VMR_GETWINDOWTEXT(PASSWORD_FIELD));
  if (password.empty()) return stop_box(t.ENTER_PASSWORD);

  // The built-in logins as the settings give them at this attempt.
  const std::string guest = GUEST_LOGIN_WORD();
  if (name == guest && password == guest) {
    close_dialog();
    env.enable_menu("SinseiMenu", true);
    return choose_person();
  }
  if (name == ADMIN_LOGIN_NAME() && password == ADMIN_LOGIN_PASSWORD()) {
    close_dialog();
    for (const char* menu : {"MasterMenu", "SeisanMenu", "SinseiMenu", "SyouninMenu", "KeiriMenu"})
      env.enable_menu(menu, true);
    return choose_person();
  }

  // An employee (also a built-in name typed with another password). A DataBase folder that
  // cannot be reached is told in its one box, in place of the database's and the login's own.
  int16_t found = LOGIN_UNKNOWN;
  bool lost_told = false;
  {
    const FolderLostKept kept;
    found = SYAINMST_LOGINREAD();
    lost_told = found == LOGIN_UNREADABLE && tell_read_lost(texts().VARNEL);
  }
  switch (found) {
    case LOGIN_UNKNOWN:
      stop_box(t.NOT_REGISTERED);
      return VMR_SETFOCUS(NAME_FIELD);
    case LOGIN_REFUSED:
      stop_box(t.NOT_PERMITTED);
      return VMR_SETFOCUS(NAME_FIELD);
    case LOGIN_UNREADABLE:
      if (!lost_told) stop_box(t.UNREADABLE);
      return VMR_SETFOCUS(NAME_FIELD);
    default:
      break;
  }
  AppState& st = state();
  const SyainMasterRecord& e = st.SYAINMASTER_REC;
  if (password != trim(e.PASSWORD)) {
    stop_box(t.WRONG_PASSWORD);
    return VMR_SETFOCUS(PASSWORD_FIELD);
  }

  // Only now, with the password matched, is anything stored or enabled.
  st.LOGIN_SYAINCODE = trim(e.SYAINCODE);
  st.LOGIN_SYAINNAME = trim(e.SYAINSEI) + trim(e.SYAINMEI);
  st.LOGIN_BUSYOCODE = trim(e.BUSYOCODE);
  if (e.MASTERKENGEN != 0) env.enable_menu("MasterMenu", true);
  if (e.SYONINKENGEN != 0) env.enable_menu("SyouninMenu", true);
  if (e.KEIRIKENGEN != 0) env.enable_menu("KeiriMenu", true);
  env.enable_menu("SinseiMenu", true);
  if (GETINI(VMRGUI_INI, "APPLICATION", t.SEISAN_KEY) == "1") env.enable_menu("SeisanMenu", true);
  close_dialog();
}

// The button ゲスト・ログイン: master maintenance only, for nobody in particular.
void guest_action() {
  close_dialog();
  plat::env().enable_menu("MasterMenu", true);
}

// ｷｬﾝｾﾙ and the close box: Yes lets the screen library go on to the dialog's end.
void quit_question() {
  const int answer =
      plat::msgbox(login_texts().QUIT_QUESTION, plat::Buttons::YesNo, plat::Icon::Question, texts().VARNEL);
  if (answer != plat::ANSWER_YES) VMR_CANCEL_DESTROY();
}

}  // namespace

int16_t SYAINMST_GUESTCHECK() {
  // Only an employee master that was read, and read sound, counts: a table that cannot be read,
  // or that the database library found damaged (it refuses to read it, and says so), may hold
  // the employees with master authority that keep the button closed. A read that fails at any
  // point closes it.
  Selection all(SYAINMASTER, 1, {}, {});
  if (all.outcome() == ReadOutcome::None) return 0;
  int16_t result = 0;
  for (int64_t n = 1; n <= all.count(); ++n) {
    const std::string_view record = all.record(n);
    if (record.empty()) break;  // a block that could not be read: the outcome says so
    if (SyainMasterRecord::decode(record).MASTERKENGEN != 0) result = -1;
  }
  return all.outcome() == ReadOutcome::Records ? result : -1;
}

void PX40LIN_CREATE() {
  AppState& st = state();
  if (st.PX40LIN_HWND != 0) return stop_box(texts().ALREADY_RUNNING);
  // The dialog comes at the end of the start, and its read of the employee master is the
  // start's last: a DataBase folder lost there stops the start in its one box, as at its other
  // reads, before the dialog is drawn (else the database's box, then the same at the login and
  // the login's own).
  int16_t guests_shut = 0;
  unless_folder_lost_at_start([&] { guests_shut = SYAINMST_GUESTCHECK(); });
  const LoginTexts& t = login_texts();
  constexpr int16_t KEY_BUTTON = BOX_BUTTON + BUTTON_TALLER_QUARTER;
  VMR_CREATEDIALOG(0, 0, 50, 14, 14, 15, 8, t.TITLE);
  int16_t c = 2, r = 1;  // each creator turns its cell into a screen cell in place
  VMR_CREATE_GROUP(1, c, r, 46, 4, 14, 0, "");
  c = 2, r = 5;
  VMR_CREATE_GROUP(2, c, r, 46, 7, 14, 0, "");
  c = 22, r = 7;
  VMR_CREATE_FIELD(NAME_FIELD, c, r, 17, 15, 0, BOX_SUNKEN, 2);
  c = 22, r = 9;
  VMR_CREATE_FIELD(PASSWORD_FIELD, c, r, 17, 15, 0, BOX_SUNKEN, PASSWORD_MODE);
  c = 6, r = 2;
  VMR_CREATE_LABEL(5, c, r, 36, 14, 5, t.BANNER);
  c = 8, r = 7;
  VMR_CREATE_LABEL(6, c, r, 11, 14, 0, t.NAME_LABEL);
  c = 8, r = 9;
  VMR_CREATE_LABEL(7, c, r, 11, 14, 0, t.PASSWORD_LABEL);
  c = 2, r = 12;
  VMR_CREATE_BUTTON(LOGIN_BUTTON, c, r, 10, 13, 0, KEY_BUTTON, t.LOGIN);
  c = 14, r = 12;
  VMR_CREATE_BUTTON(CANCEL_BUTTON, c, r, 10, 13, 0, KEY_BUTTON, t.CANCEL);
  c = 26, r = 12;
  VMR_CREATE_BUTTON(GUEST_BUTTON, c, r, 21, 13, 0, KEY_BUTTON, t.GUEST);
  st.PX40LIN_HWND = VMR_GETHWND();
  VMR_SETDIALOGMODAL(0);
  plat::Env& env = plat::env();
  for (const char* menu : AUTHORITY_MENUS) env.enable_menu(menu, false);
  if (guests_shut == -1) VMR_SETPROTECT(GUEST_BUTTON, 1);
  env.show_main_window();
}

void PX40LIN_MAIN() {
  const int16_t code = VMR_GETEVENTCODE(), field = VMR_GETEVENTFIELD();
  switch (code) {
    case VMR_EV_CLICK:
      if (field == LOGIN_BUTTON) return login_action();
      if (field == GUEST_BUTTON) return guest_action();
      if (field == CANCEL_BUTTON) {
        // The same pair the close box gives.
        VMR_INSERT_EVENT(0, VMR_EV_QUERYCLOSE);
        VMR_INSERT_EVENT(0, VMR_EV_DESTROY);
      }
      return;
    case VMR_EV_QUERYCLOSE:
      if (field == 0) quit_question();
      return;
    case VMR_EV_DESTROY:
      if (field != 0) return;
      state().PX40LIN_HWND = 0;
      plat::end_program(0);
    default:
      return;
  }
}

}  // namespace app
