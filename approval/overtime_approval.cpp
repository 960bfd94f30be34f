// The overtime approval PX40J01 (layout and contracts in overtime_approval.h).
#include "approval/overtime_approval.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/fieldtext.h"
#include "app/lostfolder.h"
#include "app/maint.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/work.h"
#include "approval/approval_texts.h"
#include "approval/overtime_approval_texts.h"
#include "approval/status.h"
#include "forms/form_layout.h"
#include "forms/moneyform_entry.h"
#include "forms/overtime.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace maint = app::maint;

namespace {

constexpr const char* SCREEN_ID = "PX40T01";  // the SHINSEIID of the requests this screen decides
constexpr size_t NUMBER_WIDTH = app::field_of(&app::ZangyouShinseiTranRecord::SHINSEINUMBER).width;
static_assert(NUMBER_WIDTH == app::field_of(&app::ShinseiTranRecord::SHINSEINUMBER).width);  // one key for both

// --- control ids
constexpr int16_t NUMBER = 5, DATE = 6, HOURS = 8;
constexpr int16_t reason_id(int k) { return static_cast<int16_t>(9 + k); }
// Approver k (0-based): code, name and decision labels at 12 + 3k to 14 + 3k; the applicant 21
// and 22.
constexpr forms::PeopleRows PEOPLE{12, 12, 21, 17};
constexpr int16_t decision_id(int k) { return static_cast<int16_t>(14 + 3 * k); }
constexpr int16_t BTN_ESC = 23, BTN_F10 = 24, BTN_APPROVE = 25, BTN_REJECT = 33;

// The register statuses a decision may still act on: 未承認, 承認中, 却下 (an approver may change
// his decision while the request is not completed).
constexpr uint8_t DECIDABLE[] = {app::MISYONIN, app::SYONINCHU, app::KYAKKA};

int16_t& hwnd() { return app::state().PX40J01_HWND; }

const OvertimeApprovalTexts& tx() { return overtime_approval_texts(); }

void tell(const std::string& text) { plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, tx().TITLE); }

// --- layout

std::vector<maint::Control> layout() {
  const auto group = [](int16_t id, int16_t row, int16_t height) { return maint::group(id, 2, row, 76, height, 12); };
  const OvertimeApprovalTexts& t = tx();
  std::vector<maint::Control> c = {group(1, 1, 3),
                                   group(2, 4, 7),
                                   group(3, 11, 5),
                                   group(4, 16, 3),
                                   maint::value(NUMBER, 15, 2, 8),
                                   maint::value(DATE, 15, 5, 10),
                                   maint::value(HOURS, 50, 5, 5, "", "##.##")};
  for (int k = 0; k < 3; ++k) c.push_back(maint::value(reason_id(k), 15, static_cast<int16_t>(7 + k), 60));
  for (maint::Control& x : forms::PEOPLE_ROWS(PEOPLE)) c.push_back(std::move(x));
  const maint::Captions& keys = maint::captions();
  c.push_back(maint::key_button(BTN_ESC, 2, 22, 10, keys.ESC));
  c.push_back(maint::key_button(BTN_F10, 55, 22, 10, keys.F10));
  c.push_back(maint::key_button(BTN_APPROVE, 67, 22, 10, approval_texts().BUTTON_APPROVE));
  for (maint::Control& x : forms::OVERTIME_LABELS(26, 12, t.DATE_LABEL)) c.push_back(std::move(x));
  c.push_back(maint::key_button(BTN_REJECT, 43, 22, 10, approval_texts().BUTTON_REJECT));
  return c;
}

// --- the screen's procedures

// Closes the dialog (unless the library is closing it) and sets the handle word to 0; the
// view-only flag stays as the list set it. A decision whose outcome was not told is no longer the
// screen's to settle (the next holder of the number or the next start finishes its slot).
void SCREEN_CLOSE() {
  app::state().OVERTIME_APPROVAL_EARLIER_TRY.reset();
  maint::close_screen(hwnd());
}

// Reads the request of the number in label 5 into ZANGYOUSHINSEITRAN_REC, keeps its bytes and
// shows it; false (nothing shown) when it cannot be read. The applicant is not tested here.
bool REQUEST_READ() {
  const app::ReadResult r =
      app::read_records(app::ZANGYOUSHINSEITRAN, 1,
                        {{"SHINSEINUMBER", app::key_text(VMR_GETWINDOWTEXT(NUMBER), NUMBER_WIDTH)}});
  if (r.outcome != app::ReadOutcome::Records) return false;
  app::state().OVERTIME_READ = r.records.front();
  app::ZangyouShinseiTranRecord& rec = app::state().ZANGYOUSHINSEITRAN_REC;
  rec = app::ZangyouShinseiTranRecord::decode(app::state().OVERTIME_READ);
  VMR_SETWINDOWTEXT(DATE, maint::shown(rec.SHINSEIDATE));
  VMR_SETWINDOWTEXT(HOURS, app::single_text(rec.ZANGYOUJIKAN));
  for (int k = 0; k < 3; ++k) VMR_SETWINDOWTEXT(reason_id(k), maint::shown(rec.ZANGYOURIYUU[static_cast<size_t>(k)]));
  forms::SHOW_PEOPLE(rec, PEOPLE);
  // Every slot shows its decision word, one without approver too; another byte shows nothing.
  for (int k = 0; k < 3; ++k)
    VMR_SETWINDOWTEXT(decision_id(k), forms::DECISION_TEXT(rec.SYONINSTATUS[static_cast<size_t>(k)]).value_or(""));
  return true;
}

// The load event: empty labels, the buttons of the hand-over's mode, the number taken (and the
// hand-over emptied), the request read and shown.
void SCREEN_INIT() {
  app::state().OVERTIME_READ.clear();
  app::state().OVERTIME_APPROVAL_EARLIER_TRY.reset();
  for (int16_t id : {NUMBER, DATE, HOURS}) VMR_SETWINDOWTEXT(id, "");
  for (int16_t id = 9; id <= 22; ++id) VMR_SETWINDOWTEXT(id, "");
  constexpr int16_t all[] = {BTN_ESC, BTN_F10, BTN_APPROVE, BTN_REJECT};
  constexpr int16_t deciding[] = {BTN_ESC, BTN_F10, BTN_APPROVE, BTN_REJECT};
  constexpr int16_t view_only[] = {BTN_ESC};
  if (app::state().VIEW_ONLY_FLAG == 0) maint::apply_state(all, deciding, 0);
  else maint::apply_state(all, view_only, 0);
  VMR_SETWINDOWTEXT(NUMBER, app::state().SELECTED_REQUEST_NUMBER);
  app::state().SELECTED_REQUEST_NUMBER.clear();
  (void)REQUEST_READ();  // unread, the screen shows the number alone; a decision is refused
}

// The decision cannot be made on the request as it is now: told, nothing written, and the list
// that opened the screen refills as the screen closes.
void GIVE_UP(const std::string& why) {
  tell(why);
  app::state().LIST_REFRESH_FLAG = 1;
  SCREEN_CLOSE();
}

// F12:承認 (1) and F8:却下 (9) as one piece of work (app/work.h): under the hold of the number,
// the register entry and the request as they are now, then the record with the decision and the
// register entry with its acted flags and status, whole; the screen closes once both are
// written. What stopped it is told once the hold is released (a DataBase folder that could not
// be reached in one box: app/lostfolder.h).
void DECIDE(uint8_t decision) {
  if (app::state().OVERTIME_READ.empty()) return tell(tx().NOT_READ);
  const app::ZangyouShinseiTranRecord read = app::ZangyouShinseiTranRecord::decode(app::state().OVERTIME_READ);
  const std::string& user = app::state().LOGIN_SYAINCODE;
  if (APPROVER_SLOTS(read.SYONINCODE, user).empty()) return tell(tx().NO_SLOT);

  enum class Stop { None, Hold, EarlierDone, Unreadable, MovedOn, Changed, NoSlot, Work } stop = Stop::None;
  app::HoldOutcome held = app::HoldOutcome::Held;
  int hold_error = 0;
  app::WorkResult work;
  std::vector<app::RecordChange> changes;
  const app::FolderLostKept kept;
  std::optional<app::EarlierTry>& earlier = app::state().OVERTIME_APPROVAL_EARLIER_TRY;
  bool earlier_settled = false;
  const std::string key = app::key_text(VMR_GETWINDOWTEXT(NUMBER), NUMBER_WIDTH);
  {
    app::RequestHold hold(key);
    held = hold.outcome();
    hold_error = hold.error();
    app::StoredEntry entry_now;
    app::ReadResult request_now;
    if (!hold.held()) stop = Stop::Hold;
    // The screen's earlier decision on this request, whose slot the hold has finished, before the
    // checks that would take its own writes for another user's change.
    if (stop == Stop::None && earlier && earlier->number == hold.number()) {
      const app::EarlierTryNow found = app::read_earlier_try(*earlier).now;
      if (found == app::EarlierTryNow::Unread) stop = Stop::Unreadable;
      earlier_settled = found != app::EarlierTryNow::Unread;
      if (found == app::EarlierTryNow::Saved) stop = Stop::EarlierDone;
    }
    if (stop == Stop::None) {
      entry_now = app::SHINSEITRN_READ(key);
      if (entry_now.outcome == app::ReadOutcome::Failed) stop = Stop::Unreadable;
      else if (entry_now.outcome == app::ReadOutcome::None) stop = Stop::MovedOn;
    }
    app::ShinseiTranRecord entry;
    if (stop == Stop::None) {
      entry = app::ShinseiTranRecord::decode(entry_now.bytes);
      const bool decidable =
          std::find(std::begin(DECIDABLE), std::end(DECIDABLE), entry.SHINSEISTATUS) != std::end(DECIDABLE);
      if (plat::trim(entry.SHINSEIID) != SCREEN_ID || !decidable) stop = Stop::MovedOn;
    }
    if (stop == Stop::None) {
      request_now = app::read_records(app::ZANGYOUSHINSEITRAN, 1, {{"SHINSEINUMBER", key}});
      if (request_now.outcome == app::ReadOutcome::Failed) stop = Stop::Unreadable;
      else if (request_now.outcome == app::ReadOutcome::None || request_now.records.front() != app::state().OVERTIME_READ)
        stop = Stop::Changed;
    }
    std::optional<OvertimeDecision> d;
    if (stop == Stop::None) {
      d = OVERTIME_DECISION(read, entry.SYONINFLAG, user, decision);
      if (!d) stop = Stop::NoSlot;
    }
    if (stop == Stop::None) {
      app::state().ZANGYOUSHINSEITRAN_REC = d->record;
      // The entry as stored, with only its acted flags and status changed.
      entry.SYONINFLAG = d->flags;
      const std::optional<std::string> entry_after = app::REGISTER_ENTRY(
          entry, entry.SHINSEINUMBER, entry.SYAINNUMBER, entry.SYAINNAME, SCREEN_ID, tx().TITLE, d->status);
      changes = {
          {&app::ZANGYOUSHINSEITRAN, request_now.records.front(), d->record.encode()},
          {&app::SHINSEITRAN, entry_now.bytes, entry_after.value_or(std::string())},
      };
      work = app::write_work(hold, changes);
      if (work.end != app::WorkResult::End::Done) stop = Stop::Work;
    }
  }
  if (earlier_settled) earlier.reset();
  if (std::optional<app::EarlierTry> t = app::try_to_remember(key, work, changes)) earlier = std::move(t);
  // A folder that cannot be reached stopped it, whatever stop it met: one box, the screen stays.
  if (stop != Stop::None && app::tell_lost_folder(held, work, changes, tx().TITLE)) return;
  switch (stop) {
    case Stop::None:
      app::state().LIST_REFRESH_FLAG = 1;
      return SCREEN_CLOSE();
    case Stop::Hold:
      return app::tell_hold(held, hold_error, tx().TITLE);
    case Stop::EarlierDone:
      // As after the decision that try was.
      app::tell_earlier_try_done(key, tx().TITLE);
      app::state().LIST_REFRESH_FLAG = 1;
      return SCREEN_CLOSE();
    case Stop::Unreadable:
      return tell(app::try_again_text(tx().UNREADABLE));
    case Stop::MovedOn:
      return GIVE_UP(tx().MOVED_ON);
    case Stop::Changed:
      return GIVE_UP(tx().CHANGED);
    case Stop::NoSlot:
      return tell(tx().NO_SLOT);
    case Stop::Work:
      break;
  }
  switch (work.end) {
    case app::WorkResult::End::NotWritten:
      return app::tell_not_written(work, tx().TITLE);
    case app::WorkResult::End::TakenBack:
      // What stopped the write: the request or the entry gone or changed meanwhile (by a
      // program that does not hold the number), or the disk.
      if (work.moved_on) return GIVE_UP(work.failed == 0 ? tx().CHANGED : tx().MOVED_ON);
      // The register's write that a read of it stopped (its open, a read or a look before the
      // write began) is told as a read.
      if (work.failed != 0 && work.unread) return tell(app::try_again_text(tx().UNREADABLE));
      return tell(app::try_again_text(work.failed == 0 ? tx().NOT_WRITTEN : tx().REGISTER_FAILED_UNDONE));
    case app::WorkResult::End::Left:
    case app::WorkResult::End::Done:
      break;
  }
  app::tell_left(work, changes, tx().WRITE_LEFT, tx().TITLE);
}

void APPROVE() { DECIDE(app::SYONINZUMI); }
void REJECT() { DECIDE(app::KYAKKA); }

// Buttons only: no function key acts as a button here (key 0).
const maint::ButtonAction BUTTONS[] = {
    {0, BTN_ESC, SCREEN_CLOSE},
    {0, BTN_F10, SCREEN_CLOSE},
    {0, BTN_APPROVE, APPROVE},
    {0, BTN_REJECT, REJECT},
};

const maint::Screen SCREEN{.buttons = BUTTONS, .load = SCREEN_INIT, .close = SCREEN_CLOSE};

}  // namespace

std::optional<OvertimeDecision> OVERTIME_DECISION(const app::ZangyouShinseiTranRecord& read,
                                                  const std::array<uint8_t, 3>& flags, const std::string& user,
                                                  uint8_t decision) {
  const std::vector<int> slots = APPROVER_SLOTS(read.SYONINCODE, user);
  if (slots.empty()) return std::nullopt;
  OvertimeDecision d{read, flags, 0};
  for (int k : slots) {
    d.record.SYONINSTATUS[static_cast<size_t>(k)] = decision;
    d.flags[static_cast<size_t>(k)] = 1;
  }
  d.status = APPROVAL_STATUS(d.record.SYONINCODE, d.record.SYONINSTATUS, app::KANRYOU);
  return d;
}

void PX40J01_CREATE() { maint::create_screen(hwnd(), 24, 12, tx().TITLE, layout()); }

void PX40J01_MAIN() { maint::handle_event(SCREEN); }

}  // namespace approval
