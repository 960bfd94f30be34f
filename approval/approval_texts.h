// The texts of the approval, confirmation and advance-settlement screens, in one table, written
// in UTF-8 here and converted to CP932 once, at first use: captions, the settlement's question,
// and the messages of an action refused before it writes or of a write that failed.
#pragma once

#include <string>

#include "app/texts.h"

namespace approval {

struct ApprovalTexts {
  // --- layout captions (those the entry shows too are the entry's: forms/moneyform_texts.h)
  std::string SETTLE_LABEL;     // "仮払精算"
  std::string ADVANCE_BOX;      // the check box "仮払い申請"
  std::string ADVANCE_AMOUNT;   // "仮払い金額"
  std::string SETTLED_AMOUNT;   // "仮払い精算額"
  std::string BALANCE;          // "精算残高"
  // (ESC:終了, F10:ｷｬﾝｾﾙ and F12:登録 are the template's: app/maint.h)
  std::string BUTTON_REJECT;    // "F8:却下"
  std::string BUTTON_APPROVE;   // "F12:承認"
  std::string BUTTON_CONFIRM;   // "F12:確定"

  // --- the settlement's question before a zero amount
  std::string ZERO_QUESTION;

  // --- an action refused before anything is written
  std::string NOT_LOADED;        // the screen shows no stored form
  std::string NOT_APPROVER;      // the login user holds no approver slot of the form
  std::string ENTRY_MOVED_ON;    // the register entry is gone or its status moved on
  app::TryAgainText ENTRY_UNREADABLE;  // the register could not be read
  std::string FORM_CHANGED;      // the stored form is gone or no longer what the screen shows (the
                                 // entry screens' words: forms/moneyform_texts.h)
  app::TryAgainText FORM_UNREADABLE;   // the form table could not be read
  std::string BALANCE_OUT_OF_RANGE;
  // --- a write that failed
  app::TryAgainText FORM_WRITE_FAILED;      // nothing was written (the entry screens' words)
  app::TryAgainText REGISTER_WRITE_FAILED;  // nothing was written (a form write before it was taken back)
  // A write failed and what was written could not be taken back yet: the next piece of work on
  // the form or the next start takes it back (app/work.h, tell_left).
  std::string WRITE_LEFT;
};

const ApprovalTexts& approval_texts();

}  // namespace approval
