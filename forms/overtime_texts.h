// The texts of the overtime request entry that the money forms do not share, in one table,
// converted from the UTF-8 of the sources to CP932 once, at first use. The captions both kinds
// of entry share (確定, the mode radios, the function-key buttons, "…", 申請番号, 申 請 日,
// 承認担当, 申請者名, the number checks, the decision words) come from form_texts().
#pragma once

#include <string>

namespace forms {

struct OvertimeTexts {
  std::string TITLE;            // the kind's request title (app/formkinds.h): dialog title, caption of the checks, SHINSEINAIYOU
  std::string GROUP_CONTENT;    // "【申請内容】"
  std::string GROUP_APPROVAL;   // "【承認情報】"
  std::string GROUP_APPLICANT;  // "【申請者】"
  std::string HOURS_LABEL;      // "残業時間"
  std::string HOURS_UNIT;       // "時間"
  std::string REASON_LABEL;     // "残業理由"
  std::string CALENDAR_TITLE;   // "申請日"
  std::string NO_HOURS;         // "残業時間が未入力です。"
  std::string NO_REASON;        // "残業理由が未入力です。"
};

const OvertimeTexts& overtime_texts();

}  // namespace forms
