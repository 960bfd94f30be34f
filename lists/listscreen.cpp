// The list template (see listscreen.h).
#include "lists/listscreen.h"

#include <algorithm>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/formkinds.h"
#include "app/lostfolder.h"
#include "app/maint.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/screens.h"
#include "app/texts.h"
#include "lists/list_texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace lists {

namespace {

constexpr int16_t LIST_BOX = 7;
constexpr int16_t ESC_BUTTON = 8, F10_BUTTON = 9, F12_BUTTON = 10;

// The fields of a register entry the lists read in place.
using Entry = app::ShinseiTranRecord;
constexpr app::Field NUMBER = app::field_of(&Entry::SHINSEINUMBER);
constexpr app::Field APPLICANT_CODE = app::field_of(&Entry::SYAINNUMBER);
constexpr app::Field APPLICANT_NAME = app::field_of(&Entry::SYAINNAME);
constexpr app::Field SCREEN_ID = app::field_of(&Entry::SHINSEIID);
constexpr app::Field TITLE = app::field_of(&Entry::SHINSEINAIYOU);
constexpr app::Field STATUS = app::field_of(&Entry::SHINSEISTATUS);
constexpr app::Field SLOT_CODE = app::field_of(&Entry::SYONINCODE);
constexpr app::Field SLOT_FLAG = app::field_of(&Entry::SYONINFLAG);

// The row text: the number, the screen id and the title, each followed by a blank; the
// applicant's name cut to 10 bytes and a blank where the list shows it; the status text, which
// begins with a blank. Byte offsets (from 0) in it:
constexpr size_t APPLICANT_LENGTH = 10;
constexpr size_t ID_AT = NUMBER.width + 1;
constexpr size_t WORD_AT = ID_AT + SCREEN_ID.width + 1 + TITLE.width + 1;  // the status word
constexpr size_t WORD_AT_WITH_APPLICANT = WORD_AT + APPLICANT_LENGTH + 1;

// The text without its leading and trailing blanks (half-width, and full-width 81h 40h) as
// plat::trim cuts them, but in place: the fill compares codes of every register entry.
std::string_view trimmed(std::string_view t) {
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] == ' ') ++i;
    else if (t[i] == '\x81' && i + 1 < t.size() && t[i + 1] == '\x40') i += 2;
    else break;
  }
  t.remove_prefix(i);
  // Forward by characters, so the second byte of a two-byte character is never taken for a blank.
  size_t end = 0;
  for (i = 0; i < t.size();) {
    const bool blank = t[i] == ' ' || (t[i] == '\x81' && i + 1 < t.size() && t[i + 1] == '\x40');
    i += plat::is_lead_byte(static_cast<uint8_t>(t[i])) && i + 1 < t.size() ? 2 : 1;
    if (!blank) end = i;
  }
  return t.substr(0, end);
}

// The creators take their cell by reference and write the screen cell back; each control of
// the table gets its own copy.
void label(int16_t id, int16_t col, int16_t row, int16_t width, int16_t fore, int16_t back,
           const std::string& text) {
  VMR_CREATE_LABEL(id, col, row, width, fore, back, text);
}
void framed_label(int16_t id, int16_t col, int16_t row, int16_t width, int16_t fore, int16_t back,
                  const std::string& text) {
  VMR_CREATE_EXTLABEL(id, col, row, width, fore, back, BOX_SUNKEN, text);
}
void button(int16_t id, int16_t col, int16_t row, int16_t width, const std::string& caption) {
  VMR_CREATE_BUTTON(id, col, row, width, 13, 0, BOX_BUTTON + BUTTON_TALLER_QUARTER, caption);
}

}  // namespace

void LIST_CREATE(const ListDef& d) {
  int16_t& hwnd = app::hwnd_of(d.id);
  if (hwnd != 0) {
    plat::msgbox(app::texts().ALREADY_RUNNING, plat::Buttons::Ok, plat::Icon::Stop, app::texts().VARNEL);
    return;
  }
  const ListTexts& t = texts();
  VMR_CREATEDIALOG(2, 1, 80, 24, d.accent, 15, 8, d.title);
  label(1, 4, 2, 9, d.accent, 0, d.label1);
  framed_label(2, 14, 2, 8, 15, 0, "");
  label(3, 26, 2, 7, d.accent, 0, d.label3);
  framed_label(4, 35, 2, 20, 15, 0, "");
  int16_t col = 2, row = 1;
  VMR_CREATE_GROUP(5, col, row, 76, 3, d.accent, 0, "");
  framed_label(6, 2, 4, 75, 8, 15, t.HEADING);
  col = 2, row = 5;
  VMR_CREATE_LISTBOX(LIST_BOX, col, row, 73, 16, 15, 0);
  const app::maint::Captions& keys = app::maint::captions();
  button(ESC_BUTTON, 2, 22, 10, keys.ESC);
  button(F10_BUTTON, 53, 22, 11, keys.F10);
  button(F12_BUTTON, 66, 22, 11, keys.F12_DECIDE);
  hwnd = VMR_GETHWND();
  VMR_SETDIALOGMODAL(0);
}

void LIST_MAIN(const ListDef& d) {
  const int16_t code = VMR_GETEVENTCODE();
  const int16_t field = VMR_GETEVENTFIELD();
  if (code == VMR_EV_LOSTFOCUS) {
    // The keys act only while their buttons take input.
    switch (VMR_GETLASTKEYSTATE()) {
      case VMR_KEY_ESC:
        if (VMR_GETPROTECT(ESC_BUTTON) == 0) return LIST_CLOSE(d);
        break;
      case VMR_KEY_F10:
        if (VMR_GETPROTECT(F10_BUTTON) == 0) return LIST_CLOSE(d);
        break;
      case VMR_KEY_F12:
        if (VMR_GETPROTECT(F12_BUTTON) == 0) return LIST_OPEN_ROW(d);
        break;
      default:
        break;
    }
  }
  switch (code) {
    case VMR_EV_LOAD:
      LIST_FILL(d);
      return;
    case VMR_EV_DBLCLICK:
      LIST_OPEN_ROW(d);
      return;
    case VMR_EV_GOTFOCUS:
      // The list is current again: a screen it opened has closed; refill when it wrote data.
      if (field == 0 && app::state().LIST_REFRESH_FLAG == 1) LIST_FILL(d);
      return;
    case VMR_EV_CLICK:
      if (field == ESC_BUTTON || field == F10_BUTTON) LIST_CLOSE(d);
      if (field == F12_BUTTON) LIST_OPEN_ROW(d);
      return;
    case VMR_EV_QUERYCLOSE:
      if (plat::msgbox(app::maint::captions().CLOSE_QUESTION, plat::Buttons::YesNo, plat::Icon::Question,
                       app::texts().VARNEL) != plat::ANSWER_YES)
        VMR_CANCEL_DESTROY();
      return;
    case VMR_EV_DESTROY:
      LIST_CLOSE(d);
      return;
    default:
      return;
  }
}

bool LIST_PERSON_TEST(const ListDef& d, std::string_view record, std::string_view login) {
  const uint8_t status = app::byte_at(record, STATUS);
  if (std::find(d.statuses.begin(), d.statuses.end(), status) == d.statuses.end()) return false;
  switch (d.shape) {
    case Shape::Own:
      return trimmed(app::text_at(record, APPLICANT_CODE)) == login;
    case Shape::Approver:
      for (size_t k = 0; k < SLOT_CODE.count; ++k) {
        if (trimmed(app::text_at(record, SLOT_CODE, k)) != login) continue;
        if (d.slots == SlotTest::Any) return true;
        if (app::byte_at(record, SLOT_FLAG, k) == (d.slots == SlotTest::Acted ? 1 : 0)) return true;
      }
      return false;
    case Shape::Accounting:
      return true;
  }
  return false;
}

bool LIST_ID_TEST(const ListDef& d, std::string_view record) {
  const std::string_view id = app::text_at(record, SCREEN_ID);
  if (d.shape == Shape::Accounting) return !app::is_overtime_request(trimmed(id));
  return id.compare(0, 6, d.excluded_prefix) != 0;
}

std::string LIST_ROW_TEXT(const ListDef& d, std::string_view record) {
  std::string row;
  row.reserve(66);
  row += app::text_at(record, NUMBER);
  row += ' ';
  row += app::text_at(record, SCREEN_ID);
  row += ' ';
  row += app::text_at(record, TITLE);
  if (d.applicant_column) {
    row += ' ';
    row += app::key_text(app::text_at(record, APPLICANT_NAME), APPLICANT_LENGTH);
  }
  const uint8_t status = app::byte_at(record, STATUS);
  if (status < texts().STATUS_TEXT.size()) row += texts().STATUS_TEXT[status];
  return row;
}

bool LIST_VIEW_ONLY(const ListDef& d, const std::string& row) {
  const size_t at = d.applicant_column ? WORD_AT_WITH_APPLICANT : WORD_AT;
  for (const std::string& w : d.view_only_words)
    if (row.size() >= at + w.size() && row.compare(at, w.size(), w) == 0) return true;
  return false;
}

const char* LIST_ROUTE(const ListDef& d, const std::string& row) {
  if (row.size() <= ID_AT) return nullptr;
  const std::string id = plat::trim(std::string_view(row).substr(ID_AT, SCREEN_ID.width));
  for (const Route& r : d.routes)
    if (id == r.row_id) return r.screen_id;
  return nullptr;
}

namespace {

// One pass of a fill over register entries in the list's order: the record tests, the cap and
// the counting of the list; the pass goes on to the end after the cap, only appending stops.
struct Pass {
  const ListDef& d;
  std::string login;  // LOGIN_SYAINCODE, trimmed
  std::vector<std::string> rows;
  int counter = 0;
};

void take(Pass& p, std::string_view r) {
  if (!LIST_PERSON_TEST(p.d, r, p.login)) return;
  if (p.d.counts_tested && p.counter < ROW_CAP) ++p.counter;
  if (!LIST_ID_TEST(p.d, r)) return;
  if (p.counter >= ROW_CAP) return;
  p.rows.push_back(LIST_ROW_TEXT(p.d, r));
  ++p.counter;
}

// The whole register in key-1 order, read in place a block at a time; each entry is tested
// where it lies. Failed when the register could not be read (to its end).
app::ReadOutcome pass_register(Pass& p) {
  app::Selection reg(app::SHINSEITRAN, 1, {}, {});
  const int64_t n = reg.count();
  for (int64_t k = 0; k < n; ++k) {
    const std::string_view r = reg.record(p.d.reading == Reading::Forward ? k + 1 : n - k);
    if (r.empty()) break;  // outcome() is Failed from here on
    take(p, r);
  }
  return reg.outcome();
}

// The login user's own entries through key 2 (SYAINNUMBER), in key-1 order: the same entries
// as the whole register gives an Own list. The test compares codes trimmed of half-width and
// full-width blanks, so besides the codes that begin with the login (a bound shorter than the
// field ranges over every ending) the entries whose code begins with a blank are looked at
// too; the person test then keeps exactly those that trim to the login. Equal numbers (only a
// damaged register holds them) keep the order key 2 gave them.
app::ReadOutcome pass_own_entries(Pass& p) {
  std::vector<std::vector<app::KeyValue>> starts = {{{"SYAINNUMBER", p.login}}};
  if (!p.login.empty()) starts.insert(starts.end(), {{{"SYAINNUMBER", " "}}, {{"SYAINNUMBER", "\x81\x40"}}});
  std::string kept;  // the entries that passed the person test, one after the other
  size_t length = 0;
  {
    // The three ranges in one selection: one hold of the register.
    app::Selection own(app::SHINSEITRAN, 2, starts);
    for (int64_t n = 1; n <= own.count(); ++n) {
      const std::string_view r = own.record(n);
      if (r.empty()) break;
      length = r.size();
      if (LIST_PERSON_TEST(p.d, r, p.login)) kept.append(r);
    }
    if (own.outcome() == app::ReadOutcome::Failed) return app::ReadOutcome::Failed;
  }
  std::vector<std::string_view> entries;
  for (size_t at = 0; length > 0 && at + length <= kept.size(); at += length)
    entries.push_back(std::string_view(kept).substr(at, length));
  std::stable_sort(entries.begin(), entries.end(), [](std::string_view a, std::string_view b) {
    return app::text_at(a, NUMBER) < app::text_at(b, NUMBER);
  });
  if (p.d.reading == Reading::Backward) std::reverse(entries.begin(), entries.end());
  for (const std::string_view r : entries) take(p, r);
  return app::ReadOutcome::Records;
}

}  // namespace

void LIST_FILL(const ListDef& d) {
  app::AppState& st = app::state();
  // The list has one state only, all four taking input: a control is released (and drawn) only
  // when something protected it, and the labels get their texts once.
  for (int16_t id : {ESC_BUTTON, F10_BUTTON, F12_BUTTON, LIST_BOX})
    if (VMR_GETPROTECT(id) != 0) VMR_SETPROTECT(id, 0);
  VMR_SETWINDOWTEXT(2, st.LOGIN_SYAINCODE);
  VMR_SETWINDOWTEXT(4, st.LOGIN_SYAINNAME);

  // The rows are made first and go into the list box together at the end, which is drawn once.
  Pass p{d, plat::trim(st.LOGIN_SYAINCODE), {}, 0};
  // A DataBase folder that cannot be reached is told in its one box, not the library's and ours.
  const app::FolderLostKept kept;
  const app::ReadOutcome read = d.shape == Shape::Own ? pass_own_entries(p) : pass_register(p);
  if (read == app::ReadOutcome::Failed) {
    vmrgui::set_rows(LIST_BOX, {});
    // Shown empty without a word, an unreadable register would pass for nothing to do.
    if (!app::tell_read_lost(app::texts().VARNEL))
      plat::msgbox(app::try_again_text(texts().REGISTER_UNREADABLE), plat::Buttons::Ok, plat::Icon::Stop,
                   app::texts().VARNEL);
  } else {
    vmrgui::set_rows(LIST_BOX, p.rows);
  }
  st.LIST_REFRESH_FLAG = 0;
}

void LIST_OPEN_ROW(const ListDef& d) {
  app::AppState& st = app::state();
  const std::string row = VMR_GETTEXT(LIST_BOX, VMR_GETCURSEL(LIST_BOX));
  st.SELECTED_REQUEST_NUMBER = row.substr(0, std::min(row.size(), NUMBER.width));
  st.VIEW_ONLY_FLAG = LIST_VIEW_ONLY(d, row) ? 1 : 0;
  // An id without a route, or no row at all, opens nothing; a screen open already refuses
  // with its own box.
  if (const char* screen = LIST_ROUTE(d, row)) app::open_screen(screen);
  st.LIST_REFRESH_FLAG = 0;
}

void LIST_CLOSE(const ListDef& d) {
  if (VMR_GETEVENTCODE() != VMR_EV_DESTROY) VMR_DESTROYWINDOW(VMR_GETHWND());
  if (d.clears_selection_on_close) app::state().SELECTED_REQUEST_NUMBER.clear();
  app::hwnd_of(d.id) = 0;
}

}  // namespace lists
