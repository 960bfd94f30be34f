// The maintenance-screen template (contracts in maint.h).
#include "app/maint.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/fieldtext.h"
#include "app/unreadable.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace app::maint {

namespace {

// The template's questions and messages, converted once.
struct MaintTexts {
  std::string INSERT_QUESTION;
  std::string UPDATE_QUESTION;
  std::string DELETE_QUESTION;
  std::string DISCARD_QUESTION;
  std::string EDIT_EXISTING_QUESTION;
  std::string NOT_FOUND;
  std::string INSERT_FAILED;
  std::string WRITE_FAILED;
  // A file failed the write (named in the box before): nothing saved or deleted, or not known.
  TryAgainText SAVE_NOT_WRITTEN, DELETE_NOT_WRITTEN;
  std::string SAVE_NOT_KNOWN, DELETE_NOT_KNOWN;
  std::string NOT_A_NUMBER;  // after the field's name
};

const MaintTexts& maint_texts() {
  static const MaintTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    MaintTexts m;
    m.INSERT_QUESTION = t("登録します。よろしいですか");
    m.UPDATE_QUESTION = t("更新します。よろしいですか");
    m.DELETE_QUESTION = t("削除します。よろしいですか");
    m.DISCARD_QUESTION = t("現在編集中の内容を破棄します。よろしいですか");
    m.EDIT_EXISTING_QUESTION = t("指定の伝票番号は既に存在しています。更新モードで修正を行いますか");
    m.NOT_FOUND = t("指定の伝票番号は存在しません");
    m.INSERT_FAILED = t("指定のレコードは既に存在しています。");
    m.WRITE_FAILED = t("指定のレコードは削除されたか存在していません。");
    m.SAVE_NOT_WRITTEN = {t("データベースに書き込めなかったため、何も保存していません。"),
                          t("しばらくしてからもう一度やり直してください。")};
    m.DELETE_NOT_WRITTEN = {t("データベースに書き込めなかったため、削除していません。"),
                            t("しばらくしてからもう一度やり直してください。")};
    m.SAVE_NOT_KNOWN = t("データベースへの書き込みが途中で失敗したため、保存が終わったかどうか分かりません。\r"
                         "確定で読み込み直して確かめてください。");
    m.DELETE_NOT_KNOWN = t("データベースへの書き込みが途中で失敗したため、削除が終わったかどうか分かりません。\r"
                           "確定で読み込み直して確かめてください。");
    m.NOT_A_NUMBER = t("は数値として読めません。\r数字で入力し直してください。");
    return m;
  }();
  return x;
}

bool ask(const std::string& text, std::string_view caption) {
  return plat::msgbox(text, plat::Buttons::YesNo, plat::Icon::Question, caption) == plat::ANSWER_YES;
}

void tell(const std::string& text, std::string_view caption) {
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, caption);
}

const ButtonAction* by_key(std::span<const ButtonAction> buttons, int16_t key) {
  if (key == 0) return nullptr;
  for (const ButtonAction& b : buttons)
    if (b.key == key) return &b;
  return nullptr;
}

const ButtonAction* by_button(std::span<const ButtonAction> buttons, int16_t id) {
  for (const ButtonAction& b : buttons)
    if (b.button == id) return &b;
  return nullptr;
}

}  // namespace

void create_controls(std::span<const Control> layout) {
  for (const Control& c : layout) {
    // The creators turn the dialog cell into a screen cell in place, so each gets a copy.
    int16_t col = c.col, row = c.row, width = c.width;
    switch (c.kind) {
      case vmrgui::KIND_FIELD:
        VMR_CREATE_FIELD(c.id, col, row, width, c.fore, c.back, c.style, c.mode);
        break;
      case vmrgui::KIND_LABEL:
        VMR_CREATE_LABEL(c.id, col, row, width, c.fore, c.back, c.text);
        break;
      case vmrgui::KIND_EXTLABEL:
        VMR_CREATE_EXTLABEL(c.id, col, row, width, c.fore, c.back, c.style, c.text);
        break;
      case vmrgui::KIND_BUTTON:
        VMR_CREATE_BUTTON(c.id, col, row, width, c.fore, c.back, c.style, c.text);
        break;
      case vmrgui::KIND_RADIO:
        VMR_CREATE_RADIO(c.id, col, row, width, c.fore, c.back, c.text, c.mode);
        break;
      case vmrgui::KIND_CHECKBOX:
        VMR_CREATE_CHECKBOX(c.id, col, row, width, c.fore, c.back, c.text);
        break;
      case vmrgui::KIND_GROUP:
        VMR_CREATE_GROUP(c.id, col, row, width, c.height, c.fore, c.back, c.text);
        break;
      default:
        break;
    }
  }
  for (const Control& c : layout)
    if (!c.mask.empty()) VMR_SETFIELDUSAGE(c.id, c.mask);
}

Control field(int16_t id, int16_t col, int16_t row, int16_t width, int16_t mode, std::string mask,
              std::string name) {
  return Control{id, vmrgui::KIND_FIELD, col, row, width, 0, 15, 0, BOX_SUNKEN, mode, "", std::move(mask),
                 std::move(name)};
}

Control value(int16_t id, int16_t col, int16_t row, int16_t width, std::string text, std::string mask) {
  return Control{id, vmrgui::KIND_EXTLABEL, col, row, width, 0, 15, 0, BOX_SUNKEN, 0, std::move(text),
                 std::move(mask), ""};
}

Control label(int16_t id, int16_t col, int16_t row, int16_t width, int16_t colour, std::string text) {
  return Control{id, vmrgui::KIND_LABEL, col, row, width, 0, colour, 0, 0, 0, std::move(text), "", ""};
}

Control key_button(int16_t id, int16_t col, int16_t row, int16_t width, std::string caption) {
  constexpr int16_t style = BOX_BUTTON + BUTTON_TALLER_QUARTER;
  return Control{id, vmrgui::KIND_BUTTON, col, row, width, 0, 13, 0, style, 0, std::move(caption), "", ""};
}

Control confirm_button(int16_t id, int16_t col, int16_t row, std::string caption) {
  constexpr int16_t style = BOX_BUTTON + BUTTON_TALLER_EIGHTH;
  return Control{id, vmrgui::KIND_BUTTON, col, row, 8, 0, 13, 0, style, 0, std::move(caption), "", ""};
}

Control pick_button(int16_t id, int16_t col, int16_t row, std::string caption) {
  return Control{id, vmrgui::KIND_BUTTON, col, row, 2, 0, 13, 0, BOX_BUTTON, 0, std::move(caption), "", ""};
}

Control group(int16_t id, int16_t col, int16_t row, int16_t width, int16_t height, int16_t colour,
              std::string caption) {
  return Control{id, vmrgui::KIND_GROUP, col, row, width, height, colour, 0, 0, 0, std::move(caption), "", ""};
}

Control check_box(int16_t id, int16_t col, int16_t row, int16_t width, std::string caption) {
  return Control{id, vmrgui::KIND_CHECKBOX, col, row, width, 0, 15, 0, 0, 0, std::move(caption), "", ""};
}

Control radio(int16_t id, int16_t col, int16_t row, int16_t width, std::string caption, int16_t group) {
  return Control{id, vmrgui::KIND_RADIO, col, row, width, 0, 15, 0, 0, group, std::move(caption), "", ""};
}

std::array<Control, 4> mode_radio_row(const ModeRadios& radios, int16_t row) {
  const Captions& c = captions();
  return {radio(radios[0], 41, row, 8, c.NEW), radio(radios[1], 50, row, 8, c.UPDATE),
          radio(radios[2], 59, row, 8, c.INQUIRY), radio(radios[3], 68, row, 8, c.DELETE)};
}

std::array<Control, 5> key_button_row(const KeyButtons& ids, int16_t row) {
  const Captions& c = captions();
  return {key_button(ids.esc, 2, row, 10, c.ESC), key_button(ids.f8, 31, row, 10, c.F8),
          key_button(ids.f9, 43, row, 10, c.F9), key_button(ids.f10, 55, row, 10, c.F10),
          key_button(ids.f12, 67, row, 10, c.F12)};
}

const Captions& captions() {
  static const Captions x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    Captions c;
    c.CONFIRM = t("確定");
    c.NEW = t("新規");
    c.UPDATE = t("更新");
    c.INQUIRY = t("照会");
    c.DELETE = t("削除");
    c.ESC = t("ESC:終了");
    c.F8 = t("F8:確認");
    c.F9 = t("F9:削除");
    c.F10 = t("F10:ｷｬﾝｾﾙ");
    c.F12 = t("F12:登録");
    c.F12_DECIDE = t("F12:決定");
    c.CLOSE_QUESTION = t("ダイアログを終了します。よろしいですか");
    return c;
  }();
  return x;
}

bool run_key(std::span<const ButtonAction> buttons, int16_t key) {
  const ButtonAction* b = by_key(buttons, key);
  if (b == nullptr || VMR_GETPROTECT(b->button) != 0) return false;
  b->action();
  return true;
}

bool run_click(std::span<const ButtonAction> buttons, int16_t id) {
  const ButtonAction* b = by_button(buttons, id);
  // The library gives no click to a protected control; a click queued before the button was
  // protected is refused here all the same, so a click acts exactly when its key would.
  if (b == nullptr || VMR_GETPROTECT(b->button) != 0) return false;
  b->action();
  return true;
}

void handle_event(const Screen& s) {
  const int16_t code = VMR_GETEVENTCODE(), field = VMR_GETEVENTFIELD();
  if (code == VMR_EV_LOSTFOCUS) {
    const int16_t key = VMR_GETLASTKEYSTATE();
    const ButtonAction* b = by_key(s.buttons, key);
    if (b != nullptr && VMR_GETPROTECT(b->button) == 0) {
      if (s.before_key != nullptr && !s.before_key(field, key)) return;
      b->action();
      return;
    }
    if (s.field_end != nullptr) s.field_end(field);
    return;
  }
  switch (code) {
    case VMR_EV_LOAD:
      if (field == 0) s.load();
      return;
    case VMR_EV_CLICK:
      (void)run_click(s.buttons, field);
      return;
    case VMR_EV_QUERYCLOSE:
      if (field == 0) close_question();
      return;
    case VMR_EV_DESTROY:
      if (field == 0) s.close();
      return;
    default:
      return;
  }
}

int16_t read_mode(const ModeRadios& radios) {
  for (size_t i = 0; i < radios.size(); ++i)
    if (VMR_GETCHECK(radios[i]) == 1) return static_cast<int16_t>(i + 1);
  return MODE_NONE;
}

void set_mode(const ModeRadios& radios, int16_t mode) {
  if (mode < MODE_NEW || mode > MODE_DELETE) return;
  VMR_SETCHECK(radios[static_cast<size_t>(mode - 1)], 1);
}

void apply_state(std::span<const int16_t> protect_all, std::span<const int16_t> release, int16_t focus) {
  for (int16_t id : protect_all) VMR_SETPROTECT(id, -1);
  for (int16_t id : release) VMR_SETPROTECT(id, 0);
  if (focus != 0) VMR_SETFOCUS(focus);
}

void enter_by_mode(int16_t mode, bool found, const KeyScreen& screen) {
  switch (mode) {
    case MODE_NEW:
      if (!found) return screen.state(2);
      if (ask_edit_existing()) {
        set_mode(screen.radios, MODE_UPDATE);
        return screen.state(2);
      }
      screen.clear();
      return screen.state(1);
    case MODE_UPDATE:
    case MODE_INQUIRY:
    case MODE_DELETE:
      if (found) return screen.state(mode);
      tell_not_found();
      screen.clear();
      return screen.state(1);
    default:
      return;
  }
}

void back_to_key_entry(const KeyScreen& screen) {
  screen.clear();
  screen.state(1);
}

void start_over(const KeyScreen& screen) {
  back_to_key_entry(screen);
  set_mode(screen.radios, MODE_NEW);
}

void discard(const KeyScreen& screen) {
  if (ask_discard()) back_to_key_entry(screen);
}

namespace {

// Did the write end done (`written`, a writer's answer), or find an earlier try done? Else its one
// box: the record's words where no file failed (a value of another key taken: the screen's own);
// where one did, the file has been named, and the box says what was saved.
bool done_or_told(int16_t written, bool removing, void (*record_words)(), void (*value_taken)()) {
  const MaintTexts& m = maint_texts();
  if (written == -1) return true;
  if (written == EARLIER_DONE) {
    tell_earlier_done();
    return true;
  }
  const TryAgainText& not_written = removing ? m.DELETE_NOT_WRITTEN : m.SAVE_NOT_WRITTEN;
  if (written == WRITE_FAILED) tell(try_again_text(not_written), texts().VARNEL);
  else if (written == WRITE_NOT_KNOWN) tell(removing ? m.DELETE_NOT_KNOWN : m.SAVE_NOT_KNOWN, texts().VARNEL);
  else if (written == VALUE_TAKEN && value_taken != nullptr) value_taken();
  else record_words();
  return false;
}

// The key-1 value of a record of table t: its key's fields, in their order.
std::string key1_of(const TableDef& t, std::string_view record) {
  std::string key;
  for (const KeyPart& p : t.keys[0])
    key += record.substr(static_cast<size_t>(p.record_position - 1), static_cast<size_t>(p.length));
  return key;
}

// The records table t stores under the key-1 value of `record`; nullopt when the table cannot be
// read (told).
std::optional<std::vector<std::string>> stored_under_key1(const TableDef& t, std::string_view record) {
  std::vector<KeyValue> values;
  for (const KeyPart& p : t.keys[0])
    values.push_back({p.field, std::string(record.substr(static_cast<size_t>(p.record_position - 1),
                                                         static_cast<size_t>(p.length)))});
  ReadResult r = read_records(t, 1, values);
  if (r.outcome == ReadOutcome::Failed) return std::nullopt;
  return std::move(r.records);
}

bool holds(const std::vector<std::string>& records, std::string_view record) {
  return std::find(records.begin(), records.end(), record) != records.end();
}

}  // namespace

int16_t write_master_record(const TableDef& t, WriteOp op, const std::string& record,
                            const std::vector<int16_t>& one_per_value, UnknownSaves& unknown) {
  const std::string key = key1_of(t, record);
  if (unknown.key != key) unknown = {};  // of another record: the screen has left it
  // A try again of saves whose end was not known: whether one of them finished is judged by the
  // record stored now against the bytes each wrote. An insert asks only once the database has
  // refused it under the batch's hold: what a look before it found may change before the batch
  // (another desktop's record stored meanwhile).
  const bool again = unknown.op == op;
  // An update writes what it wrote before: where the record is stored so, nothing is left to do.
  if (again && op == WriteOp::Update && holds(unknown.records, record)) {
    const std::optional<std::vector<std::string>> stored = stored_under_key1(t, record);
    if (!stored) return WRITE_FAILED;  // told; nothing written, the earlier try still not known
    if (holds(*stored, record)) {
      unknown = {};
      return EARLIER_DONE;
    }
  }
  const ReadWatch watch = watch_read();
  WriteStop stop;
  if (write_records(t, op, {record}, &stop, one_per_value)) {
    unknown = {};
    return -1;
  }
  // A box since the write began named a file that failed (or the folder lost): the write failed
  // there, whatever the record is.
  if (told_since(watch)) {
    if (!stop.wrote) return WRITE_FAILED;
    if (!again) unknown = {op, key, {}};
    unknown.records.push_back(record);
    return WRITE_NOT_KNOWN;
  }
  // Refused with no file named. Where an earlier try may have stored the record, the refusal may
  // be of that try's own doing: an insert whose key-1 value (or another value of the record) is
  // taken, by a record that one of those tries wrote; a delete of a record no longer stored.
  if (again && op == WriteOp::Delete && stop.taken_key == 0) {
    unknown = {};
    return EARLIER_DONE;
  }
  if (again && op == WriteOp::Insert && stop.taken_key != 0) {
    const std::optional<std::vector<std::string>> stored = stored_under_key1(t, record);
    const auto written = [&](const std::string& r) { return holds(unknown.records, r); };
    if (stored && std::any_of(stored->begin(), stored->end(), written)) {
      unknown = {};
      return EARLIER_DONE;
    }
    // A stored record that cannot be read leaves the earlier tries as unknown as they were.
    if (!stored) return stop.taken_key == 1 ? 0 : VALUE_TAKEN;
  }
  unknown = {};
  return stop.taken_key > 1 ? VALUE_TAKEN : 0;
}

bool write_by_mode(int16_t mode, const Writers& writers) {
  switch (mode) {
    case MODE_NEW:
      return ask_insert() && done_or_told(writers.insert(), false, tell_insert_failed, writers.value_taken);
    case MODE_UPDATE:
      return ask_update() && done_or_told(writers.update(), false, tell_write_failed, writers.value_taken);
    case MODE_DELETE:
      return ask_delete() && done_or_told(writers.remove(), true, tell_write_failed, writers.value_taken);
    default: return false;
  }
}

void confirm_key(InputCheck check, int16_t (*read)(), const KeyScreen& screen) {
  if (check(1) == 0) return;
  if (screen.unknown != nullptr && screen.key != nullptr && screen.unknown().key != screen.key())
    screen.unknown() = {};
  const int16_t mode = read_mode(screen.radios);
  const int16_t found = read();
  if (found == KEY_UNREAD) return;
  enter_by_mode(mode, found == -1, screen);
}

void save_by_mode(InputCheck check, const Writers& writers, const KeyScreen& screen) {
  if (check(2) == 0) return;
  if (!write_by_mode(read_mode(screen.radios), writers)) return;
  start_over(screen);
}

int16_t check_numbers(std::span<const Control> layout, std::string_view caption) {
  for (const Control& c : layout) {
    if (c.kind != vmrgui::KIND_FIELD || c.mask.empty() || VMR_GETPROTECT(c.id) != 0) continue;
    if (!is_number_text(VMR_GETWINDOWTEXT(c.id)))
      return tell_missing(c.name + maint_texts().NOT_A_NUMBER, caption, c.id);
  }
  return -1;
}

bool ask_insert() { return ask(maint_texts().INSERT_QUESTION, texts().VARNEL); }
bool ask_update() { return ask(maint_texts().UPDATE_QUESTION, texts().VARNEL); }
bool ask_delete() { return ask(maint_texts().DELETE_QUESTION, texts().VARNEL); }
bool ask_discard() { return ask(maint_texts().DISCARD_QUESTION, ""); }
bool ask_edit_existing() { return ask(maint_texts().EDIT_EXISTING_QUESTION, ""); }

void close_question() {
  if (!ask(captions().CLOSE_QUESTION, texts().VARNEL)) VMR_CANCEL_DESTROY();
}

void tell_not_found() { tell(maint_texts().NOT_FOUND, ""); }
void tell_insert_failed() { tell(maint_texts().INSERT_FAILED, texts().VARNEL); }
void tell_write_failed() { tell(maint_texts().WRITE_FAILED, texts().VARNEL); }
void tell_earlier_done() { tell(texts().EARLIER_TRY_DONE, texts().VARNEL); }

int16_t tell_missing(std::string_view text, std::string_view caption, int16_t control) {
  tell(std::string(text), caption);
  VMR_SETFOCUS(control);
  return 0;
}

bool refuse_second_copy(int16_t hwnd) {
  if (hwnd == 0) return false;
  tell(texts().ALREADY_RUNNING, texts().VARNEL);
  return true;
}

bool create_screen(int16_t& hwnd, int16_t height, int16_t colour, std::string_view title,
                   std::span<const Control> layout) {
  if (refuse_second_copy(hwnd)) return false;
  VMR_CREATEDIALOG(0, 0, 80, height, colour, 15, 8, title);
  create_controls(layout);
  hwnd = VMR_GETHWND();
  VMR_SETDIALOGMODAL(0);
  return true;
}

void close_screen(int16_t& hwnd) {
  if (VMR_GETEVENTCODE() != VMR_EV_DESTROY) VMR_DESTROYWINDOW(VMR_GETHWND());
  hwnd = 0;
}

std::string shown(std::string_view stored) { return plat::trim(stored); }

bool is_empty(int16_t control) { return plat::trim(VMR_GETWINDOWTEXT(control)).empty(); }

}  // namespace app::maint
