// The texts of the overtime approval, in one table, written in UTF-8 here and converted to
// CP932 once, at first use: its title and date label, and the messages of a decision that
// cannot be made or written.
#pragma once

#include <string>

#include "app/texts.h"

namespace approval {

struct OvertimeApprovalTexts {
  // --- layout
  // (the captions it shares are the entry's and the money forms': forms/overtime.h,
  // approval_texts.h, app/maint.h)
  std::string TITLE;            // the kind's name (app/formkinds.h): dialog title, SHINSEINAIYOU, caption of its messages
  std::string DATE_LABEL;       // "申請日" (the entry says "申 請 日")

  // --- a decision refused, nothing written
  std::string NOT_READ;         // the request could not be read when the screen opened
  std::string NO_SLOT;          // the user is none of the request's approvers
  app::TryAgainText UNREADABLE;  // the request or its register entry cannot be read now
  std::string MOVED_ON;         // the register entry was decided, completed or removed meanwhile
  std::string CHANGED;          // the request was changed since the screen read it
  app::TryAgainText NOT_WRITTEN;  // the request could not be rewritten
  // --- the register write failed after the request was rewritten
  app::TryAgainText REGISTER_FAILED_UNDONE;
  // A write failed and what was written could not be taken back yet: the next piece of work on
  // the request or the next start takes it back (app/work.h, tell_left).
  std::string WRITE_LEFT;
};

const OvertimeApprovalTexts& overtime_approval_texts();

}  // namespace approval
