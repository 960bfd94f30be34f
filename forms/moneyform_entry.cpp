// The parts every entry form shares (contracts in moneyform_entry.h).
#include "forms/moneyform_entry.h"

#include <algorithm>
#include <vector>

#include "app/appstate.h"
#include "app/dates.h"
#include "app/lostfolder.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/texts.h"
#include "app/unreadable.h"
#include "app/work.h"
#include "app/maint.h"
#include "forms/moneyform_texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace forms {

namespace {

// The keys the shared parts look up by (app/records.h).
constexpr app::Field APPROVERS_DEPARTMENT = app::field_of(&app::SyoninTantouMasterRecord::BUSYOCODE);

void tell(const std::string& text, std::string_view caption) {
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, caption);
}

}  // namespace

bool OPENED_FROM_LIST() { return !app::state().SELECTED_REQUEST_NUMBER.empty(); }

void TAKE_HAND_OVER(int16_t number_field, const app::maint::ModeRadios& radios,
                    const std::function<void()>& confirm) {
  const app::AppState& st = app::state();
  if (st.SELECTED_REQUEST_NUMBER.empty()) return;
  VMR_SETWINDOWTEXT(number_field, st.SELECTED_REQUEST_NUMBER);
  // Any flag but 1 opens for a change, as the list sets only 0 and 1.
  app::maint::set_mode(radios, st.VIEW_ONLY_FLAG == 1 ? app::maint::MODE_INQUIRY : app::maint::MODE_UPDATE);
  confirm();
  VMR_SETDIALOGMODAL(2);
}

void CLOSE_ENTRY(int16_t& hwnd) {
  app::maint::close_screen(hwnd);
  app::state().SELECTED_REQUEST_NUMBER.clear();
  app::state().VIEW_ONLY_FLAG = 0;
}

void FINISH_ENTRY(int16_t& hwnd, const std::function<void()>& back_to_key_entry) {
  if (OPENED_FROM_LIST()) {
    app::state().LIST_REFRESH_FLAG = 1;
    CLOSE_ENTRY(hwnd);
    return;
  }
  back_to_key_entry();
}

app::ReadOutcome APPROVERS_OF(std::string_view busyo, std::string_view caption) {
  const app::ReadResult r =
      app::read_or_tell(app::SYONINTANTOUMASTER, 1, {{"BUSYOCODE", app::key_text(busyo, APPROVERS_DEPARTMENT.width)}},
                        app::texts().UNREAD_CONFIRM_STOPPED, caption);
  if (r.outcome == app::ReadOutcome::Records)
    app::state().SYONINTANTOUMASTER_REC = app::SyoninTantouMasterRecord::decode(r.records.front());
  return r.outcome;
}

bool FILL_NEW_ENTRY(const PeopleRows& people, int16_t date_field, std::string_view caption) {
  const app::AppState& st = app::state();
  // "None stored" is a real answer (the department has no approvers yet); "cannot be read" is
  // not, and decides that nothing is filled.
  const app::ReadOutcome approvers = APPROVERS_OF(st.LOGIN_BUSYOCODE, caption);
  if (approvers == app::ReadOutcome::Failed) return false;
  if (approvers == app::ReadOutcome::Records) {
    const app::SyoninTantouMasterRecord& a = st.SYONINTANTOUMASTER_REC;
    for (size_t k = 0; k < a.SYONINCODE.size(); ++k) {
      const auto code = static_cast<int16_t>(people.first_approver + 3 * k);
      VMR_SETWINDOWTEXT(code, app::maint::shown(a.SYONINCODE[k]));
      VMR_SETWINDOWTEXT(static_cast<int16_t>(code + 1), app::maint::shown(a.SYONINNAME[k]));
    }
  }
  VMR_SETWINDOWTEXT(people.applicant, st.LOGIN_SYAINCODE);
  VMR_SETWINDOWTEXT(static_cast<int16_t>(people.applicant + 1), st.LOGIN_SYAINNAME);
  VMR_SETWINDOWTEXT(date_field, app::TODAY_TEXT());
  return true;
}

int16_t CHECK_NUMBER(int16_t number_field, int16_t radio_new, const std::string& no_number,
                     const std::string& number_given, std::string_view caption) {
  const bool is_new = VMR_GETCHECK(radio_new) == 1;
  const bool empty = app::maint::is_empty(number_field);
  if (!is_new && empty) return app::maint::tell_missing(no_number, caption, number_field);
  if (is_new && !empty) return app::maint::tell_missing(number_given, caption, number_field);
  return -1;
}

std::optional<std::string> DECISION_TEXT(uint8_t decision) {
  const FormTexts& tx = form_texts();
  switch (decision) {
    case 0:
      return tx.DECISION_UNDECIDED;
    case 1:
      return tx.DECISION_APPROVED;
    case 9:
      return tx.DECISION_REJECTED;
    default:
      return std::nullopt;
  }
}

EntryNow REGISTER_ENTRY_NOW(std::string_view number, std::string_view screen_id,
                            std::span<const uint8_t> statuses, std::string& entry) {
  app::StoredEntry stored = app::SHINSEITRN_READ(number);
  if (stored.outcome == app::ReadOutcome::Failed) return EntryNow::Unreadable;
  if (stored.outcome == app::ReadOutcome::None) return EntryNow::MovedOn;
  const app::ShinseiTranRecord e = app::ShinseiTranRecord::decode(stored.bytes);
  const bool ours = plat::trim(e.SHINSEIID) == screen_id &&
                    plat::trim(e.SYAINNUMBER) == plat::trim(app::state().LOGIN_SYAINCODE);
  const bool open = std::find(statuses.begin(), statuses.end(), e.SHINSEISTATUS) != statuses.end();
  if (!ours || !open) return EntryNow::MovedOn;
  entry = std::move(stored.bytes);
  return EntryNow::Actable;
}

void TELL_ENTRY_NOW(EntryNow now, std::string_view caption) {
  if (now == EntryNow::MovedOn) tell(form_texts().ENTRY_MOVED_ON, caption);
  if (now == EntryNow::Unreadable) tell(app::try_again_text(form_texts().ENTRY_UNREADABLE), caption);
}

std::optional<std::string> ENTRY_AS_STORED(std::string_view number) {
  app::StoredEntry stored = app::SHINSEITRN_READ(number);
  if (stored.outcome == app::ReadOutcome::Failed) return std::nullopt;
  return std::move(stored.bytes);  // "" when none is stored
}

SaveEnd SAVE_ENTRY(const EntrySave& s) {
  // Why the save stopped, told once the hold is released.
  enum class Stop { None, Hold, EarlierDone, EntryNow, Changed, Exists, FormUnreadable, FormFailed, Work } stop =
      Stop::None;
  app::HoldOutcome held = app::HoldOutcome::Held;
  int hold_error = 0;
  EntryNow entry_now = EntryNow::Actable;
  app::WorkResult work;
  std::vector<app::RecordChange> changes;
  const app::FolderLostKept kept;
  bool form_unread_told = false;  // the database library told why the form could not be read
  const app::TableDef* unread = s.table;  // the table that could not be read
  bool earlier_settled = false;
  std::string number;  // as held
  {
    app::RequestHold hold(s.number);
    held = hold.outcome();
    hold_error = hold.error();
    number = hold.number();
    std::string entry_before;
    std::optional<std::string> form_before;
    if (!hold.held()) stop = Stop::Hold;
    // The screen's earlier try on this form, whose slot the hold has finished, before the checks
    // that would take its own writes for another user's change.
    if (stop == Stop::None && s.earlier != nullptr && *s.earlier && (*s.earlier)->number == number) {
      const app::ReadWatch watch = app::watch_read();
      const app::EarlierTryRead found = app::read_earlier_try(**s.earlier);
      if (found.now == app::EarlierTryNow::Unread) {
        stop = Stop::FormUnreadable;
        form_unread_told = app::told_since(watch);
        unread = found.table;
      } else {
        earlier_settled = true;
        if (found.now == app::EarlierTryNow::Saved) stop = Stop::EarlierDone;
      }
    }
    if (stop == Stop::None && s.op == app::WriteOp::Insert) {
      const app::ReadOutcome registered = app::SHINSEITRN_READ(s.number).outcome;
      if (registered == app::ReadOutcome::Failed) {
        entry_now = EntryNow::Unreadable;
        stop = Stop::EntryNow;
      }
      if (registered == app::ReadOutcome::Records) stop = Stop::Exists;
    } else if (stop == Stop::None) {
      entry_now = REGISTER_ENTRY_NOW(s.number, s.screen_id, s.statuses, entry_before);
      if (entry_now != EntryNow::Actable) stop = Stop::EntryNow;
      // Compared as stored, byte for byte, as the form is: decoding and encoding again need not
      // give the stored bytes back (a text field that ends in a lone lead byte loses it), and
      // an entry stored so would read as changed for ever.
      if (stop == Stop::None && s.loaded_entry && *s.loaded_entry != entry_before) stop = Stop::Changed;
    }
    if (stop == Stop::None) {
      const app::ReadWatch watch = app::watch_read();
      form_before = app::stored_record(*s.table, s.form);
      const bool insert = s.op == app::WriteOp::Insert;
      if (!form_before) {
        stop = Stop::FormUnreadable;
        form_unread_told = app::told_since(watch);
      }
      else if (insert && !form_before->empty()) stop = Stop::Exists;
      else if (!insert && (form_before->empty() || *form_before != s.loaded_form)) stop = Stop::Changed;
    }
    std::optional<std::string> entry_after;
    if (stop == Stop::None && s.op != app::WriteOp::Delete) {
      entry_after = s.entry();
      if (!entry_after) stop = Stop::FormFailed;
    }
    if (stop == Stop::None) {
      const bool remove = s.op == app::WriteOp::Delete;
      changes = {
          {s.table, *form_before, remove ? std::string() : s.form},
          {&app::SHINSEITRAN, entry_before, remove ? std::string() : *entry_after},
      };
      work = app::write_work(hold, changes);
      if (work.end != app::WorkResult::End::Done) stop = Stop::Work;
    }
  }
  if (s.earlier != nullptr) {
    if (earlier_settled) s.earlier->reset();
    if (std::optional<app::EarlierTry> t = app::try_to_remember(number, work, changes)) *s.earlier = std::move(t);
  }
  const auto form_write_failed = [&s] {
    if (s.op == app::WriteOp::Insert) app::maint::tell_insert_failed();
    else app::maint::tell_write_failed();
    return SaveEnd::Stay;
  };
  if (stop == Stop::None) return SaveEnd::Done;
  // A folder that cannot be reached stopped it, whatever stop it met: one box, the screen as it
  // is with what was typed.
  if (app::tell_lost_folder(held, work, changes, s.caption)) return SaveEnd::Stay;
  switch (stop) {
    case Stop::None:
      return SaveEnd::Done;
    case Stop::Hold:
      app::tell_hold(held, hold_error, s.caption);
      return SaveEnd::Stay;
    case Stop::EarlierDone:
      app::tell_earlier_try_done(number, s.caption);
      return SaveEnd::Done;
    case Stop::EntryNow:
      TELL_ENTRY_NOW(entry_now, s.caption);
      return entry_now == EntryNow::MovedOn ? SaveEnd::Finish : SaveEnd::Stay;
    case Stop::Changed:
      tell(form_texts().FORM_CHANGED, s.caption);
      return SaveEnd::Finish;
    case Stop::Exists:
      app::maint::tell_insert_failed();
      return SaveEnd::Stay;
    case Stop::FormUnreadable:
      // Not taken for a form that is not stored: nothing is written, the screen keeps what was
      // typed. The table and its files are named once: where the database (or the record
      // helpers) named the file that failed, the screen says only what it did.
      if (form_unread_told) tell(app::try_again_text(form_texts().FORM_UNREADABLE), s.caption);
      else app::tell_unreadable(*unread, app::texts().UNREAD_SAVE_STOPPED, s.caption);
      return SaveEnd::Stay;
    case Stop::FormFailed:
      return form_write_failed();
    case Stop::Work:
      break;
  }
  switch (work.end) {
    case app::WorkResult::End::NotWritten:
      app::tell_not_written(work, s.caption);
      return SaveEnd::Stay;
    case app::WorkResult::End::TakenBack:
      // The form's write failed on the disk (nothing saved; a read that stopped it is told as a
      // read), or found its record gone or come meanwhile (a program that takes no hold), which
      // the masters' words say.
      if (work.failed == 0 && !work.moved_on) {
        tell(app::try_again_text(work.unread ? form_texts().FORM_UNREADABLE : form_texts().FORM_WRITE_FAILED),
             s.caption);
        return SaveEnd::Stay;
      }
      if (work.failed == 0) return form_write_failed();
      if (work.moved_on) {
        TELL_ENTRY_NOW(EntryNow::MovedOn, s.caption);
        return SaveEnd::Finish;
      }
      tell(app::try_again_text(work.unread ? form_texts().REGISTER_UNREAD_UNDONE
                                           : form_texts().REGISTER_FAILED_UNDONE),
           s.caption);
      return SaveEnd::Stay;
    case app::WorkResult::End::Left:
    case app::WorkResult::End::Done:
      break;
  }
  app::tell_left(work, changes, form_texts().WRITE_LEFT, s.caption);
  return SaveEnd::Stay;
}

EarlierNew SETTLE_EARLIER_NEW(std::optional<app::EarlierTry>& earlier, std::string& number, std::string_view caption) {
  if (!earlier) return EarlierNew::SaveAsNew;
  app::HoldOutcome held = app::HoldOutcome::Held;
  int hold_error = 0;
  app::EarlierTryRead found;
  bool told = false;  // the database library told why a record could not be read
  const app::FolderLostKept kept;
  {
    app::RequestHold hold(earlier->number);
    held = hold.outcome();
    hold_error = hold.error();
    if (hold.held()) {
      const app::ReadWatch watch = app::watch_read();
      found = app::read_earlier_try(*earlier);
      told = app::told_since(watch);
    }
  }
  if (held != app::HoldOutcome::Held || found.now == app::EarlierTryNow::Unread) {
    // Nothing was written: a lost folder is told as nothing saved.
    if (app::tell_lost_folder(held, app::WorkResult{}, {}, caption)) return EarlierNew::Stay;
    if (held != app::HoldOutcome::Held) app::tell_hold(held, hold_error, caption);
    else if (told) tell(app::try_again_text(form_texts().FORM_UNREADABLE), caption);
    else app::tell_unreadable(*found.table, app::texts().UNREAD_SAVE_STOPPED, caption);
    return EarlierNew::Stay;
  }
  number = earlier->number;
  earlier.reset();
  if (found.now == app::EarlierTryNow::NotSaved) return EarlierNew::SaveAsNew;
  app::tell_earlier_try_done(number, caption);
  return EarlierNew::Saved;
}

}  // namespace forms
