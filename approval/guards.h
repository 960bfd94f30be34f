// What the approval, confirmation and settlement screens check and do when the user acts.
//
// A list decides on a row as its last fill saw it, and a screen shows a form as it was loaded:
// by the time the user acts, another user may have decided, confirmed, changed or deleted it. So
// an action is one piece of work (app/work.h): under the hold of the form's number, which every
// desktop's actions on that number respect, it reads the register entry (and, when it rewrites
// the form, the form record) again, and writes the entry back as it reads it now, with only its
// own fields changed: the approver codes and the other approvers' acted flags stay as they are
// stored. Of two actions on one form, the second reads what the first wrote.
//
// The form record is written before the register entry, both whole: when the register write
// fails the form is put back as it was, so a form never shows a decision or amounts that its
// entry does not, also after a kill or a power cut.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/records.h"
#include "app/work.h"

namespace approval {

// What the screen does after an action.
enum class Guard {
  Go,      // written
  Stay,    // told; nothing written, the screen stays open as it is (the user may try again)
  GiveUp,  // told; nothing written: what the screen shows has moved on, it closes and its list
           // refills
};

// A message of these screens: OK button, stop icon, the screen's caption.
void TELL(const std::string& text, std::string_view caption);

// The form of `number` and `kind` (key 1 of KINSHINSEITRAN), as stored now.
app::ReadResult FORM_READ(std::string_view number, std::string_view kind);

// What an action makes of the form and of its register entry, worked out from the entry as
// stored now (whose acted flags it may change in place).
struct Action {
  std::optional<app::KinShinseiTranRecord> form;  // the form as the action leaves it; none: not written
  std::string id, title;                          // the entry's id and title
  uint8_t status = 0;                             // and its status
};

// Runs an action on the form loaded as `loaded` as one piece of work, under the hold of its
// number: the register entry read again must have one of `statuses` (else ENTRY_MOVED_ON,
// GiveUp; unreadable: ENTRY_UNREADABLE, Stay); when the action writes the form, the stored form
// must still be byte for byte the bytes it was loaded from (else FORM_CHANGED, GiveUp;
// unreadable: FORM_UNREADABLE, Stay); then `act` on the entry as read, and its form and entry written whole. A write that
// failed is told once the hold is released: the form or the entry gone or changed meanwhile in
// the words above, else FORM_WRITE_FAILED or REGISTER_WRITE_FAILED (nothing stays written) or,
// where it could not be taken back, WRITE_LEFT (the next piece of work on the form or the next
// start puts it back) or that it is not known whether it was saved (app::tell_left); another
// desktop holding the form in the work module's words; a DataBase folder that could not be
// reached in one box saying whether anything was saved (app/lostfolder.h, Stay). Go when
// written (KINSHINSEITRAN_REC then holds the form as written).
// `earlier`: the screen's try on this form whose outcome its user was not told (app/work.h,
// EarlierTry). Found saved under the hold, before the checks that would take its writes for
// another user's, it is told (app::tell_earlier_try_done) and nothing more is written: Go, as
// after the action that try was (KINSHINSEITRAN_REC then holds the form as that try wrote it).
// Once the hold was taken it is forgotten; an action whose outcome is not told is remembered in
// its place.
Guard ACT_ON_FORM(const app::LoadedForm& loaded, std::span<const uint8_t> statuses, bool writes_form,
                  std::string_view caption, std::optional<app::EarlierTry>& earlier,
                  const std::function<Action(app::ShinseiTranRecord& entry)>& act);

}  // namespace approval
