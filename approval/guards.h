// What the approval, confirmation and settlement screens check and do right before they write.
//
// A list decides on a row as its last fill saw it, and a screen shows a form as it was loaded:
// by the time the user acts, another user may have decided, confirmed, changed or deleted it. So
// each writer reads the register entry (and, when it rewrites the form, the form record) again
// right before writing, and writes the entry back as it reads it now, with only its own fields
// changed: the approver codes and the other approvers' acted flags stay as they are stored.
//
// The form record is written first; when the register write after it fails, the form is
// rewritten as it was, so a form never shows a decision or amounts that its entry does not.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/dbio.h"
#include "app/records.h"

namespace approval {

// What the screen does after a guard looked at the stored records.
enum class Guard {
  Go,      // the write may go on
  Stay,    // told; the screen stays open as it is (the user may try again)
  GiveUp,  // told; what the screen shows has moved on: it closes and its list refills
};

// A message of these screens: OK button, stop icon, the screen's caption.
void TELL(const std::string& text, std::string_view caption);

// The form of `number` and `kind` (key 1 of KINSHINSEITRAN), as stored now.
app::ReadResult FORM_READ(std::string_view number, std::string_view kind);

// The register entry of `number` as stored now, into `entry`: Go while its status is one of
// `statuses`; GiveUp after ENTRY_MOVED_ON when it is gone or its status moved on; Stay after
// ENTRY_UNREADABLE when the register cannot be read.
Guard ENTRY_GUARD(std::string_view number, std::span<const uint8_t> statuses, std::string_view caption,
                  app::ShinseiTranRecord& entry);

// The stored form of `loaded`'s number and kind: Go when it is still byte for byte `loaded`;
// GiveUp after FORM_CHANGED when it is gone or differs; Stay after FORM_UNREADABLE when the
// form table cannot be read.
Guard FORM_GUARD(const app::KinShinseiTranRecord& loaded, std::string_view caption);

// Both guards of a form rewrite: the entry's, then the form's; the first answer that is not Go,
// else Go (`entry` as ENTRY_GUARD read it).
Guard ENTRY_AND_FORM_GUARD(const app::KinShinseiTranRecord& loaded, std::span<const uint8_t> statuses,
                           std::string_view caption, app::ShinseiTranRecord& entry);

// Rewrites the register entry `entry` (as ENTRY_GUARD read it, with the caller's changes to its
// acted flags) with the id, title and status given; its number, applicant and approver codes
// stay as stored. true when written.
bool ENTRY_WRITE(const app::ShinseiTranRecord& entry, const std::string& id, const std::string& title,
                 uint8_t status);

// Rewrites the form stored as `loaded` as `changed`, then runs `entry_write`; true when both were
// written. Otherwise the user was told and nothing stays written: a form write that failed, or
// a register write that failed, after which the form is rewritten as `loaded` (a form that
// cannot be put back is told as such).
bool FORM_AND_ENTRY_WRITE(const app::KinShinseiTranRecord& loaded, const app::KinShinseiTranRecord& changed,
                          const std::function<bool()>& entry_write, std::string_view caption);

}  // namespace approval
