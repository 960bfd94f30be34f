// The list template (see listscreen.h).
#include "lists/listscreen.h"

#include <algorithm>

#include "app/appstate.h"
#include "app/dbio.h"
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

// Byte offsets (from 0) in the row text.
constexpr size_t ID_AT = 9, ID_LENGTH = 8;
constexpr size_t WORD_AT = 49, WORD_AT_WITH_APPLICANT = 60;
constexpr size_t APPLICANT_LENGTH = 10;

// The creators take their cell by reference and write the screen cell back; each control of
// the table gets its own copy.
void label(int16_t id, int16_t col, int16_t row, int16_t width, int16_t fore, int16_t back,
           const std::string& text) {
  VMR_CREATE_LABEL(id, col, row, width, fore, back, text);
}
void framed_label(int16_t id, int16_t col, int16_t row, int16_t width, int16_t fore, int16_t back,
                  const std::string& text) {
  VMR_CREATE_EXTLABEL(id, col, row, width, fore, back, 2, text);
}
void button(int16_t id, int16_t col, int16_t row, int16_t width, const std::string& caption) {
  VMR_CREATE_BUTTON(id, col, row, width, 13, 0, 128, caption);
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
  button(ESC_BUTTON, 2, 22, 10, t.ESC_BUTTON);
  button(F10_BUTTON, 53, 22, 11, t.F10_BUTTON);
  button(F12_BUTTON, 66, 22, 11, t.F12_BUTTON);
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
      if (plat::msgbox(texts().CLOSE_QUESTION, plat::Buttons::YesNo, plat::Icon::Question,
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

bool LIST_PERSON_TEST(const ListDef& d, const app::ShinseiTranRecord& r, const std::string& login) {
  if (std::find(d.statuses.begin(), d.statuses.end(), r.SHINSEISTATUS) == d.statuses.end()) return false;
  const std::string me = plat::trim(login);
  switch (d.shape) {
    case Shape::Own:
      return plat::trim(r.SYAINNUMBER) == me;
    case Shape::Approver:
      for (size_t k = 0; k < r.SYONINCODE.size(); ++k) {
        if (plat::trim(r.SYONINCODE[k]) != me) continue;
        if (d.slots == SlotTest::Any) return true;
        if (r.SYONINFLAG[k] == (d.slots == SlotTest::Acted ? 1 : 0)) return true;
      }
      return false;
    case Shape::Accounting:
      return true;
  }
  return false;
}

bool LIST_ID_TEST(const ListDef& d, const app::ShinseiTranRecord& r) {
  if (d.shape == Shape::Accounting) return plat::trim(r.SHINSEIID) != "PX40T01";
  return r.SHINSEIID.compare(0, 6, d.excluded_prefix) != 0;
}

std::string LIST_ROW_TEXT(const ListDef& d, const app::ShinseiTranRecord& r) {
  std::string row;
  row.reserve(66);
  row += r.SHINSEINUMBER;
  row += ' ';
  row += r.SHINSEIID;
  row += ' ';
  row += r.SHINSEINAIYOU;
  if (d.applicant_column) {
    row += ' ';
    row += app::key_text(r.SYAINNAME, APPLICANT_LENGTH);
  }
  if (r.SHINSEISTATUS < texts().STATUS_TEXT.size()) row += texts().STATUS_TEXT[r.SHINSEISTATUS];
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
  const std::string id = plat::trim(std::string_view(row).substr(ID_AT, ID_LENGTH));
  for (const Route& r : d.routes)
    if (id == r.row_id) return r.screen_id;
  return nullptr;
}

void LIST_FILL(const ListDef& d) {
  app::AppState& st = app::state();
  VMR_SETWINDOWTEXT(2, "");
  VMR_SETWINDOWTEXT(4, "");
  // The list has one state only: all four take input.
  for (int16_t id : {ESC_BUTTON, F10_BUTTON, F12_BUTTON, LIST_BOX}) VMR_SETPROTECT(id, 1);
  for (int16_t id : {ESC_BUTTON, F10_BUTTON, F12_BUTTON, LIST_BOX}) VMR_SETPROTECT(id, 0);
  VMR_SETWINDOWTEXT(2, st.LOGIN_SYAINCODE);
  VMR_SETWINDOWTEXT(4, st.LOGIN_SYAINNAME);

  // The whole register in key-1 order (SHINSEITRN_FILENO holds the selection's file while the
  // helper reads it).
  const app::ReadResult reg = app::read_records(app::SHINSEITRAN, 1, {});
  VMR_RESETCONTENT(LIST_BOX);
  if (reg.outcome == app::ReadOutcome::Failed) {
    // Shown empty without a word, an unreadable register would pass for nothing to do.
    plat::msgbox(texts().REGISTER_UNREADABLE, plat::Buttons::Ok, plat::Icon::Stop, app::texts().VARNEL);
  }

  const std::string login = plat::trim(st.LOGIN_SYAINCODE);
  const size_t n = reg.records.size();
  int counter = 0;
  bool added = false;
  for (size_t k = 0; k < n; ++k) {
    st.SHINSEITRAN_REC = app::ShinseiTranRecord::decode(reg.records[d.reading == Reading::Forward ? k : n - 1 - k]);
    const app::ShinseiTranRecord& r = st.SHINSEITRAN_REC;
    if (!LIST_PERSON_TEST(d, r, login)) continue;
    if (d.counts_tested && counter < ROW_CAP) ++counter;
    if (!LIST_ID_TEST(d, r)) continue;
    // The pass goes on to the end after the cap: only appending stops.
    if (counter >= ROW_CAP) continue;
    VMR_ADDSTRING(LIST_BOX, LIST_ROW_TEXT(d, r));
    ++counter;
    added = true;
  }
  if (added) VMR_DISP_LISTBOX(LIST_BOX);
  st.LIST_REFRESH_FLAG = 0;
}

void LIST_OPEN_ROW(const ListDef& d) {
  app::AppState& st = app::state();
  const std::string row = VMR_GETTEXT(LIST_BOX, VMR_GETCURSEL(LIST_BOX));
  st.SELECTED_REQUEST_NUMBER = row.substr(0, std::min<size_t>(row.size(), 8));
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
