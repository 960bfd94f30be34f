// The modal list picker, built once: its dialog, its own event loop, the fill of the list, the
// decision, cancelling, the close question and the close step. The three pickers on it differ
// only in their title, their handle word, the table and rows they list and what a decision
// takes from the row (picker.h).
//
// Dialog (cells, colours as palette indices; column 0 and row 0 centre it):
//   id 0  dialog   60 x 17, 14/15, style 8, the picker's title, modal mode 2
//   id 1  list box at 2,2, width 53, 11 visible rows, 15/0
//   id 2  button   at 33,14, width 11, 13/0, frame 128, "ESC:ｷｬﾝｾﾙ"
//   id 3  button   at 46,14, width 11, 13/0, frame 128, "F12:決定"
#include "app/picker.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/fieldtext.h"
#include "app/mainform.h"
#include "app/maint.h"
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

struct PickerTexts {
  std::string S00_TITLE;       // "ログイン者名選択"
  std::string S01_TITLE;       // "部署検索"
  std::string S02_TITLE;       // "社員検索"
  std::string CANCEL;          // "ESC:ｷｬﾝｾﾙ"
};

const PickerTexts& picker_texts() {
  static const PickerTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    PickerTexts p;
    p.S00_TITLE = t("ログイン者名選択");
    p.S01_TITLE = t("部署検索");
    p.S02_TITLE = t("社員検索");
    p.CANCEL = t("ESC:ｷｬﾝｾﾙ");
    return p;
  }();
  return x;
}

constexpr int16_t LIST = 1, CANCEL_BUTTON = 2, DECIDE_BUTTON = 3;

// One picker on the template.
struct Picker {
  std::string PickerTexts::*title;
  int16_t AppState::*hwnd;
  const TableDef* table;  // read by key 1, from `low` to `high` (empty: the whole table)
  KeyValue low, high;
  // The row of a stored record, or nothing for a record the picker does not list.
  std::optional<std::string> (*row_of)(std::string_view record);
  // Keeps the values of the decided row.
  void (*take)(const std::string& row);
};

// What the running picker hands back.
PickerState& picked() { return state().PICKER; }

// --- the rows and decisions of the three pickers

// The rows are made from the stored record in place (layouts in app/records.h): a picker over
// thousands of employees decodes no record. A row is a list of the record's fields, each at
// its full stored width and followed by one blank.
constexpr Field SYAINCODE = field_of(&SyainMasterRecord::SYAINCODE);
constexpr Field SYAINSEI = field_of(&SyainMasterRecord::SYAINSEI);
constexpr Field SYAINMEI = field_of(&SyainMasterRecord::SYAINMEI);
constexpr Field SYAIN_BUSYOCODE = field_of(&SyainMasterRecord::BUSYOCODE);
constexpr Field BUSYOCODE = field_of(&BusyoMasterRecord::BUSYOCODE);
constexpr Field BUSYONAME = field_of(&BusyoMasterRecord::BUSYONAME);

constexpr std::array PERSON_ROW{SYAINCODE, SYAIN_BUSYOCODE, SYAINSEI, SYAINMEI};
constexpr std::array DEPARTMENT_ROW{BUSYOCODE, BUSYONAME};
constexpr std::array EMPLOYEE_ROW{SYAINCODE, SYAINSEI, SYAINMEI};

std::string row_of_fields(std::string_view record, std::span<const Field> columns) {
  std::string row;
  for (const Field& f : columns) {
    row += text_at(record, f);
    row += ' ';
  }
  return row;
}

// The bytes of field f in a row made of `columns` (fewer at the row's end).
std::string column(const std::string& row, std::span<const Field> columns, const Field& f) {
  size_t from = 0;
  for (const Field& c : columns) {
    if (c == f) break;
    from += c.width + 1;
  }
  return from < row.size() ? row.substr(from, f.width) : std::string();
}

std::optional<std::string> person_row(std::string_view record) { return row_of_fields(record, PERSON_ROW); }

void take_person(const std::string& row) {
  AppState& st = state();
  st.LOGIN_SYAINCODE = trim(column(row, PERSON_ROW, SYAINCODE));
  st.LOGIN_SYAINNAME = trim(column(row, PERSON_ROW, SYAINSEI)) + trim(column(row, PERSON_ROW, SYAINMEI));
  st.LOGIN_BUSYOCODE = trim(column(row, PERSON_ROW, SYAIN_BUSYOCODE));
}

std::optional<std::string> department_row(std::string_view record) {
  // Only codes "01" to "99" in byte order are departments one can choose (the selection's
  // bounds say so too).
  const std::string_view code = text_at(record, BUSYOCODE);
  if (code < "01" || code > "99") return std::nullopt;
  return row_of_fields(record, DEPARTMENT_ROW);
}

void take_department(const std::string& row) {
  picked().BUSYO_CODE = column(row, DEPARTMENT_ROW, BUSYOCODE);
  picked().BUSYO_NAME = column(row, DEPARTMENT_ROW, BUSYONAME);
}

std::optional<std::string> employee_row(std::string_view record) { return row_of_fields(record, EMPLOYEE_ROW); }

void take_employee(const std::string& row) {
  picked().SYAIN_CODE = column(row, EMPLOYEE_ROW, SYAINCODE);
  picked().SYAIN_SEI = column(row, EMPLOYEE_ROW, SYAINSEI);
  picked().SYAIN_MEI = column(row, EMPLOYEE_ROW, SYAINMEI);
}

const Picker S00{&PickerTexts::S00_TITLE, &AppState::PX40S00_HWND, &SYAINMASTER, {}, {}, person_row, take_person};
const Picker S01{&PickerTexts::S01_TITLE, &AppState::PX40S01_HWND, &BUSYOMASTER, {"BUSYOCODE", "01"},
                 {"BUSYOCODE", "99"}, department_row, take_department};
const Picker S02{&PickerTexts::S02_TITLE, &AppState::PX40S02_HWND, &SYAINMASTER, {}, {}, employee_row, take_employee};

// --- the template

// Builds the dialog as a new modal level and keeps its level in the handle word. The list is
// filled on the dialog's load event.
void picker_create(const Picker& p) {
  const PickerTexts& t = picker_texts();
  constexpr int16_t KEY_BUTTON = BOX_BUTTON + BUTTON_TALLER_QUARTER;
  VMR_CREATEDIALOG(0, 0, 60, 17, 14, 15, 8, t.*p.title);
  int16_t col = 2, row = 2;
  VMR_CREATE_LISTBOX(LIST, col, row, 53, 11, 15, 0);
  col = 33, row = 14;
  VMR_CREATE_BUTTON(CANCEL_BUTTON, col, row, 11, 13, 0, KEY_BUTTON, t.CANCEL);
  col = 46, row = 14;
  VMR_CREATE_BUTTON(DECIDE_BUTTON, col, row, 11, 13, 0, KEY_BUTTON, maint::captions().F12_DECIDE);
  VMR_SETDIALOGMODAL(2);
  state().*p.hwnd = VMR_GETHWND();
}

// One row per listed record of the table's range, in key order, the table read in place a
// block at a time and the rows appended together. With no row to show, whether the table holds
// none or could not be read, "F12:決定" is protected: a decision needs a row. A table that could
// not be read is told (app/unreadable.h), so that an empty list never passes for an empty table;
// the picker stays open, and ESC leaves it.
void fill(const Picker& p) {
  std::vector<std::string> rows;
  const ReadWatch watch = watch_read();
  bool unread = false;
  {
    auto bound = [](const KeyValue& v) { return v.field.empty() ? std::vector<KeyValue>{} : std::vector<KeyValue>{v}; };
    Selection table(*p.table, 1, bound(p.low), bound(p.high));
    for (int64_t n = 1; n <= table.count(); ++n) {
      const std::string_view record = table.record(n);
      if (record.empty()) break;  // outcome() is Failed from here on
      if (std::optional<std::string> row = p.row_of(record)) rows.push_back(std::move(*row));
    }
    unread = table.outcome() == ReadOutcome::Failed;
  }
  if (unread) rows.clear();  // an unreadable table lists nothing, as one that cannot be selected
  vmrgui::add_strings(LIST, rows);
  if (rows.empty()) VMR_SETPROTECT(DECIDE_BUTTON, 1);
  VMR_DISP_LISTBOX(LIST);
  if (unread && !told_since(watch)) tell_unreadable(*p.table, texts().UNREAD_LIST_EMPTY, texts().VARNEL);
}

// Closes the dialog, unless the screen library is closing it on the event being handled, and
// ends the picker's loop.
void close_step(const Picker& p) {
  if (VMR_GETEVENTCODE() != VMR_EV_DESTROY) VMR_DESTROYWINDOW(VMR_GETHWND());
  state().*p.hwnd = 0;
}

// Takes the selected row and ends the picker with -1; nothing while there is no row to take.
void decide(const Picker& p) {
  if (VMR_GETPROTECT(DECIDE_BUTTON) != 0) return;
  const std::string row = VMR_GETTEXT(LIST, VMR_GETCURSEL(LIST));
  if (row.empty()) return;
  p.take(row);
  picked().RESULT = -1;
  close_step(p);
}

void cancel(const Picker& p) {
  close_step(p);
  picked().RESULT = 0;
}

// The close box asks first; only Yes lets the screen library go on to close the dialog.
void close_question() {
  const int answer =
      plat::msgbox(maint::captions().CLOSE_QUESTION, plat::Buttons::YesNo, plat::Icon::Question, texts().VARNEL);
  if (answer != plat::ANSWER_YES) VMR_CANCEL_DESTROY();
}

// Handles the event at the head of the queue.
void picker_main(const Picker& p) {
  const int16_t code = VMR_GETEVENTCODE(), field = VMR_GETEVENTFIELD();
  if (code == VMR_EV_LOSTFOCUS) {
    const int16_t key = VMR_GETLASTKEYSTATE();
    if (key == VMR_KEY_ESC && VMR_GETPROTECT(CANCEL_BUTTON) == 0) return cancel(p);
    if (key == VMR_KEY_F12 && VMR_GETPROTECT(DECIDE_BUTTON) == 0) return decide(p);
    return;
  }
  if (code == VMR_EV_LOAD && field == 0) return fill(p);
  if (code == VMR_EV_DBLCLICK && field == LIST) return decide(p);
  if (code == VMR_EV_CLICK && field == CANCEL_BUTTON) return cancel(p);
  if (code == VMR_EV_CLICK && field == DECIDE_BUTTON) return decide(p);
  if (code == VMR_EV_QUERYCLOSE && field == 0) return close_question();
  if (code == VMR_EV_DESTROY && field == 0) return close_step(p);
}

// The picker call: its dialog, then its own loop (the next event, pending window events as the
// main loop runs them, the picker's handling) until the dialog is closed.
int16_t picker_call(const Picker& p, void (*create)(), void (*main)()) {
  picked().RESULT = 0;
  create();
  while (state().*p.hwnd != 0) {
    (void)VMR_INPUT();  // the queue tells all that its result would
    const KeyPressTelling telling;  // one box per failed file for what this event sets off
    PROCESS_WINDOW_EVENTS();
    main();
  }
  return picked().RESULT;
}

}  // namespace

void PX40S00_CREATE() { picker_create(S00); }
void PX40S00_MAIN() { picker_main(S00); }
void PX40S01_CREATE() { picker_create(S01); }
void PX40S01_MAIN() { picker_main(S01); }
void PX40S02_CREATE() { picker_create(S02); }
void PX40S02_MAIN() { picker_main(S02); }

int16_t SYAINSELECT() { return picker_call(S00, PX40S00_CREATE, PX40S00_MAIN); }

int16_t BUSYOKENSAKU(std::string& code, std::string& name) {
  picked().BUSYO_CODE.clear();
  picked().BUSYO_NAME.clear();
  const int16_t result = picker_call(S01, PX40S01_CREATE, PX40S01_MAIN);
  if (result == -1) {
    code = picked().BUSYO_CODE;
    name = picked().BUSYO_NAME;
  }
  return result;
}

int16_t SYAINKENSAKU(std::string& code, std::string& family, std::string& given) {
  picked().SYAIN_CODE.clear();
  picked().SYAIN_SEI.clear();
  picked().SYAIN_MEI.clear();
  const int16_t result = picker_call(S02, PX40S02_CREATE, PX40S02_MAIN);
  if (result == -1) {
    code = picked().SYAIN_CODE;
    family = picked().SYAIN_SEI;
    given = picked().SYAIN_MEI;
  }
  return result;
}

}  // namespace app
