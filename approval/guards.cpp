// The guards and writes of an action (contracts in guards.h).
#include "approval/guards.h"

#include <algorithm>
#include <vector>

#include "app/appstate.h"
#include "app/lostfolder.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "app/work.h"
#include "approval/approval_texts.h"
#include "platform/env.h"

namespace approval {

namespace {

constexpr app::Field FORM_NUMBER = app::field_of(&app::KinShinseiTranRecord::SHINSEINUMBER);
constexpr app::Field FORM_KIND = app::field_of(&app::KinShinseiTranRecord::DENPYOTYPE);

// Why an action stopped, told once the hold is released.
enum class Stop { None, Hold, EarlierDone, EntryMovedOn, EntryUnreadable, FormChanged, FormUnreadable, Work };

}  // namespace

void TELL(const std::string& text, std::string_view caption) {
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, caption);
}

app::ReadResult FORM_READ(std::string_view number, std::string_view kind) {
  return app::read_records(app::KINSHINSEITRAN, 1,
                           {{"SHINSEINUMBER", app::key_text(number, FORM_NUMBER.width)},
                            {"DENPYOTYPE", app::key_text(kind, FORM_KIND.width)}});
}

Guard ACT_ON_FORM(const app::LoadedForm& loaded, std::span<const uint8_t> statuses, bool writes_form,
                  std::string_view caption, std::optional<app::EarlierTry>& earlier,
                  const std::function<Action(app::ShinseiTranRecord& entry)>& act) {
  const std::string& number = loaded.record.SHINSEINUMBER;
  Stop stop = Stop::None;
  app::HoldOutcome held = app::HoldOutcome::Held;
  int hold_error = 0;
  app::WorkResult work;
  std::vector<app::RecordChange> changes;
  std::optional<app::KinShinseiTranRecord> written;
  const app::FolderLostKept kept;
  bool earlier_settled = false;
  std::string held_number;
  {
    app::RequestHold hold(number);
    held = hold.outcome();
    hold_error = hold.error();
    held_number = hold.number();
    if (!hold.held()) stop = Stop::Hold;
    // The screen's earlier try on this form, whose slot the hold has finished, before the checks
    // that would take its own writes for another user's change.
    if (stop == Stop::None && earlier && earlier->number == held_number) {
      const app::EarlierTryRead found = app::read_earlier_try(*earlier);
      if (found.now == app::EarlierTryNow::Unread) {
        stop = found.table == &app::SHINSEITRAN ? Stop::EntryUnreadable : Stop::FormUnreadable;
      } else {
        earlier_settled = true;
        if (found.now == app::EarlierTryNow::Saved) {
          stop = Stop::EarlierDone;
          for (const app::RecordChange& c : earlier->changes)
            if (c.table == &app::KINSHINSEITRAN && !c.after.empty())
              written = app::KinShinseiTranRecord::decode(c.after);
        }
      }
    }
    std::string entry_before, form_before;
    if (stop == Stop::None) {
      app::StoredEntry stored = app::SHINSEITRN_READ(number);
      if (stored.outcome == app::ReadOutcome::Failed) stop = Stop::EntryUnreadable;
      else if (stored.outcome == app::ReadOutcome::None) stop = Stop::EntryMovedOn;
      else entry_before = std::move(stored.bytes);
    }
    app::ShinseiTranRecord entry;
    if (stop == Stop::None) {
      entry = app::ShinseiTranRecord::decode(entry_before);
      if (std::find(statuses.begin(), statuses.end(), entry.SHINSEISTATUS) == statuses.end())
        stop = Stop::EntryMovedOn;
    }
    if (stop == Stop::None && writes_form) {
      const app::ReadResult r = FORM_READ(number, loaded.record.DENPYOTYPE);
      if (r.outcome == app::ReadOutcome::Failed) stop = Stop::FormUnreadable;
      else if (r.outcome == app::ReadOutcome::None || r.records.front() != loaded.stored) stop = Stop::FormChanged;
      else form_before = r.records.front();
    }
    if (stop == Stop::None) {
      const Action a = act(entry);
      // The entry as the action left it: its approver codes and acted flags go in as they stand.
      const std::optional<std::string> entry_after = app::REGISTER_ENTRY(
          entry, entry.SHINSEINUMBER, entry.SYAINNUMBER, entry.SYAINNAME, a.id, a.title, a.status);
      if (a.form) changes.push_back({&app::KINSHINSEITRAN, form_before, a.form->encode()});
      changes.push_back({&app::SHINSEITRAN, entry_before, entry_after.value_or(std::string())});
      work = app::write_work(hold, changes);
      if (work.end == app::WorkResult::End::Done) written = a.form;
      else stop = Stop::Work;
    }
  }
  if (earlier_settled) earlier.reset();
  if (std::optional<app::EarlierTry> t = app::try_to_remember(held_number, work, changes)) earlier = std::move(t);
  const ApprovalTexts& tx = approval_texts();
  // A folder that cannot be reached stopped it, whatever stop it met: one box.
  if (stop != Stop::None && app::tell_lost_folder(held, work, changes, caption)) return Guard::Stay;
  switch (stop) {
    case Stop::None:
      if (written) app::state().KINSHINSEITRAN_REC = *written;
      return Guard::Go;
    case Stop::Hold:
      app::tell_hold(held, hold_error, caption);
      return Guard::Stay;
    case Stop::EarlierDone:
      if (written) app::state().KINSHINSEITRAN_REC = *written;
      app::tell_earlier_try_done(held_number, caption);
      return Guard::Go;
    case Stop::EntryMovedOn:
      TELL(tx.ENTRY_MOVED_ON, caption);
      return Guard::GiveUp;
    case Stop::EntryUnreadable:
      TELL(app::try_again_text(tx.ENTRY_UNREADABLE), caption);
      return Guard::Stay;
    case Stop::FormChanged:
      TELL(tx.FORM_CHANGED, caption);
      return Guard::GiveUp;
    case Stop::FormUnreadable:
      TELL(app::try_again_text(tx.FORM_UNREADABLE), caption);
      return Guard::Stay;
    case Stop::Work:
      break;
  }
  const bool at_form = work.failed < changes.size() && changes[work.failed].table == &app::KINSHINSEITRAN;
  switch (work.end) {
    case app::WorkResult::End::NotWritten:
      app::tell_not_written(work, caption);
      return Guard::Stay;
    case app::WorkResult::End::TakenBack:
      // What stopped the write: the form or the entry gone or changed meanwhile (by a program
      // that does not hold the number), or the disk.
      if (work.moved_on) {
        TELL(at_form ? tx.FORM_CHANGED : tx.ENTRY_MOVED_ON, caption);
        return Guard::GiveUp;
      }
      // A read that stopped the write (the table's open, a read or a look before it began) is told
      // as a read.
      if (work.unread) TELL(app::try_again_text(at_form ? tx.FORM_UNREADABLE : tx.ENTRY_UNREADABLE), caption);
      else TELL(app::try_again_text(at_form ? tx.FORM_WRITE_FAILED : tx.REGISTER_WRITE_FAILED), caption);
      return Guard::Stay;
    case app::WorkResult::End::Left:
    case app::WorkResult::End::Done:
      break;
  }
  app::tell_left(work, changes, tx.WRITE_LEFT, caption);
  return Guard::Stay;
}

}  // namespace approval
