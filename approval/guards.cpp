// The guards and writes before and of an action (contracts in guards.h).
#include "approval/guards.h"

#include <algorithm>

#include "app/appstate.h"
#include "app/records.h"
#include "app/register.h"
#include "app/schema.h"
#include "approval/approval_texts.h"
#include "forms/moneyform_entry.h"
#include "platform/env.h"

namespace approval {

namespace {

constexpr app::Field FORM_NUMBER = app::field_of(&app::KinShinseiTranRecord::SHINSEINUMBER);
constexpr app::Field FORM_KIND = app::field_of(&app::KinShinseiTranRecord::DENPYOTYPE);
constexpr app::Field ENTRY_NUMBER = app::field_of(&app::ShinseiTranRecord::SHINSEINUMBER);

}  // namespace

void TELL(const std::string& text, std::string_view caption) {
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, caption);
}

app::ReadResult FORM_READ(std::string_view number, std::string_view kind) {
  return app::read_records(app::KINSHINSEITRAN, 1,
                           {{"SHINSEINUMBER", app::key_text(number, FORM_NUMBER.width)},
                            {"DENPYOTYPE", app::key_text(kind, FORM_KIND.width)}});
}

Guard ENTRY_GUARD(std::string_view number, std::span<const uint8_t> statuses, std::string_view caption,
                  app::ShinseiTranRecord& entry) {
  const app::ReadResult r =
      app::read_records(app::SHINSEITRAN, 1, {{"SHINSEINUMBER", app::key_text(number, ENTRY_NUMBER.width)}});
  if (r.outcome == app::ReadOutcome::Failed) {
    TELL(approval_texts().ENTRY_UNREADABLE, caption);
    return Guard::Stay;
  }
  if (r.outcome == app::ReadOutcome::Records) {
    entry = app::ShinseiTranRecord::decode(r.records.front());
    if (std::find(statuses.begin(), statuses.end(), entry.SHINSEISTATUS) != statuses.end()) return Guard::Go;
  }
  TELL(approval_texts().ENTRY_MOVED_ON, caption);
  return Guard::GiveUp;
}

Guard FORM_GUARD(const app::KinShinseiTranRecord& loaded, std::string_view caption) {
  const app::ReadResult r = FORM_READ(loaded.SHINSEINUMBER, loaded.DENPYOTYPE);
  if (r.outcome == app::ReadOutcome::Failed) {
    TELL(approval_texts().FORM_UNREADABLE, caption);
    return Guard::Stay;
  }
  if (r.outcome == app::ReadOutcome::Records && r.records.front() == loaded.encode()) return Guard::Go;
  TELL(approval_texts().FORM_CHANGED, caption);
  return Guard::GiveUp;
}

Guard ENTRY_AND_FORM_GUARD(const app::KinShinseiTranRecord& loaded, std::span<const uint8_t> statuses,
                           std::string_view caption, app::ShinseiTranRecord& entry) {
  const Guard entry_now = ENTRY_GUARD(loaded.SHINSEINUMBER, statuses, caption, entry);
  if (entry_now != Guard::Go) return entry_now;
  return FORM_GUARD(loaded, caption);
}

bool ENTRY_WRITE(const app::ShinseiTranRecord& entry, const std::string& id, const std::string& title,
                 uint8_t status) {
  // The register procedure writes the whole buffer: the approver codes and acted flags go in
  // exactly as they stand in it.
  app::state().SHINSEITRAN_REC = entry;
  return app::SHINSEITRN_UPDATE(entry.SHINSEINUMBER, entry.SYAINNUMBER, entry.SYAINNAME, id, title, status) == -1;
}

bool FORM_AND_ENTRY_WRITE(const app::KinShinseiTranRecord& loaded, const app::KinShinseiTranRecord& changed,
                          const std::function<bool()>& entry_write, std::string_view caption) {
  const std::string written = changed.encode();
  if (!app::write_records(app::KINSHINSEITRAN, app::WriteOp::Update, {written})) {
    TELL(approval_texts().FORM_WRITE_FAILED, caption);
    return false;
  }
  app::state().KINSHINSEITRAN_REC = changed;
  if (entry_write()) return true;
  const bool undone = forms::UNDO_FORM_WRITE(app::KINSHINSEITRAN, app::WriteOp::Update, written, loaded.encode());
  if (undone) app::state().KINSHINSEITRAN_REC = loaded;
  TELL(undone ? approval_texts().REGISTER_WRITE_FAILED : approval_texts().REGISTER_FAILED_LEFT, caption);
  return false;
}

}  // namespace approval
