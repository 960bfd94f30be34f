// The texts of the money forms' entry screens, in one table, written in UTF-8 here and
// converted to CP932 once, at first use: captions, input checks, the approvers' decisions, the
// messages of an amount out of range and of a save that could not be made, and the names of the
// lines' number fields.
#pragma once

#include <string>

#include "app/texts.h"

namespace forms {

// Where requests and settlements word the same place differently.
struct FormWording {
  std::string NUMBER_LABEL;     // label 46: "申請番号" / "精算番号"
  std::string CONTENT_LABEL;    // label 47: "申請内容" / "精算内容"
  std::string APPLICANT_LABEL;  // label 49: "申請者名" / "精算者名"
  std::string TOTAL_LABEL;      // label 52: "申請額計" / "精算額計"
  std::string NO_NUMBER;        // check 1, no 新規 and no number
  std::string NUMBER_GIVEN;     // check 1, 新規 with a number
  std::string NO_DATE;          // check 2
};

struct FormTexts {
  // --- layout captions
  std::string DATE_LABEL;       // "申 請 日" (half-width blanks), on every money form
  std::string APPROVERS_LABEL;  // "承認担当"
  std::string CALENDAR_BUTTON;  // "…"
  std::string HEADING_TEKIYOU, HEADING_TANKA, HEADING_SURYOU, HEADING_KINGAKU;
  FormWording REQUEST, SETTLEMENT;

  // --- input checks 3 and 4, the same on every money form
  std::string NO_TEKIYOU;  // "適用が未入力です。"
  std::string NO_TANKA;    // "金額が未入力です。"

  // --- decisions of the approvers
  std::string DECISION_UNDECIDED, DECISION_APPROVED, DECISION_REJECTED;

  // --- the amount range (a line's number follows LINE_OUT_OF_RANGE_1)
  std::string LINE_OUT_OF_RANGE_1, LINE_OUT_OF_RANGE_2;
  std::string TOTAL_OUT_OF_RANGE;  // after the total's label text
  // --- the register entry as it is now, and the form with its entry
  std::string ENTRY_MOVED_ON;
  app::TryAgainText ENTRY_UNREADABLE;
  // The register entry's write failed after the form's and the form was taken back: at a write,
  // or at a read of the register (its open, a read or a look of its files or the catalogue before
  // the write began), told as what failed.
  app::TryAgainText REGISTER_FAILED_UNDONE;
  app::TryAgainText REGISTER_UNREAD_UNDONE;
  // A write failed and what was written could not be taken back yet: the next piece of work on
  // the form or the next start takes it back (app/work.h, tell_left).
  std::string WRITE_LEFT;
  // The form's write failed and was taken back: nothing saved. The approval screens' words too
  // (approval/approval_texts.cpp takes them from here).
  app::TryAgainText FORM_WRITE_FAILED;
  // --- what the save's messages call a line's number fields: LINE_NAME, the line's number, then
  // one of the two
  std::string LINE_NAME;           // "明細"
  std::string LINE_PRICE_NAME;     // "行目の単価"
  std::string LINE_QUANTITY_NAME;  // "行目の数量"
  // The stored form or its register entry is gone or no longer what the screen loaded: the
  // approval screens' words too (approval/approval_texts.cpp takes them from here).
  std::string FORM_CHANGED;
  // The form table could not be read under the hold, or at the form's write before it began,
  // where the database or the record helpers named the file that failed: nothing saved, try
  // again. The approval screens' words too (approval/approval_texts.cpp takes them from here).
  app::TryAgainText FORM_UNREADABLE;
};

const FormTexts& form_texts();

}  // namespace forms
