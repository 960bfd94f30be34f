/*
 * Builds the overtime screen's title, headings, labels, calendar title and two missing-input
 * messages once, each converted from UTF-8 by plat::from_utf8; the title is the overtime form
 * kind's request title.
 */
#include "forms/overtime_texts.h"

#include "app/formkinds.h"
#include "platform/cp932.h"

namespace forms {

const OvertimeTexts& overtime_texts() {
  // A function-local static set by a lambda, so the texts are converted only on the first call and
  // every later call returns the same object.
  static const OvertimeTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    OvertimeTexts o;
    o.TITLE = t(app::OVERTIME_KIND().request_title);
    o.GROUP_CONTENT = t("【申請内容】");
    o.GROUP_APPROVAL = t("【承認情報】");
    o.GROUP_APPLICANT = t("【申請者】");
    o.HOURS_LABEL = t("残業時間");
    o.HOURS_UNIT = t("時間");
    o.REASON_LABEL = t("残業理由");
    o.CALENDAR_TITLE = t("申請日");
    o.NO_HOURS = t("残業時間が未入力です。");
    o.NO_REASON = t("残業理由が未入力です。");
    return o;
  }();
  return x;
}

}  // namespace forms
