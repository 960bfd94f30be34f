// The money form shown read-only, as the approval (PX40J02 to PX40J06) and the accounting
// confirmation (PX40K02 to PX40K06) show it: one template for both, which differ only in their
// colours, their buttons and the action of F12.
//
// Dialog, 80 x 26 cells, centred, style 8, title = the instance's title; colours 12 / 15 for the
// approval, 11 / 15 for the confirmation (A below). Every value is an extended label, which its
// kind protects, so nothing on the screen can be edited. Controls (dialog cells):
//
//   id          kind     col row   size      colours style  content
//   1 2 3       group      2 1/4/16 76 x 3/12/7 12/0        frames number / date to total /
//                                                           approvers and applicant
//   4           ext       15   2   8         15/0    2      the form number handed over
//   5           ext       15   5   10        15/0    2      SHINSEIDATE
//   6 7         ext       15 6/7   61        15/0    2      MOKUTEKI1, MOKUTEKI2
//   9+3(k-1)    ext       15 8+k   36        15/0    2      TEKIYOUk, k = 1 to 5
//   10+3(k-1)   ext       52 8+k   9         15/0    2      TANKAk ("#,###,###")
//   11+3(k-1)   ext       62 8+k   4         15/0    2      SURYOUk ("####")
//   24 27 30    ext       15 17-19 8         15/0    2      SYONINCODE1 to 3
//   25 28 31    ext       24 17-19 20        15/0    2      SYONINNAME1 to 3
//   26 29 32    ext       45 17-19 8         15/0    2      decision of approver 1 to 3
//   33 34       ext    15/24  21   8/20      15/0    2      SYAINNUMBER, SYAINNAME
//   35 36 37 38 button 2/43/55/67 24 10      13/0    128    ESC:終了 F8:却下 F10:ｷｬﾝｾﾙ F12:承認
//                                                           (confirmation: no 36, F12:確定)
//   39-43       label     4 2/8/17/21/5 9    A/0            申請番号 申請内容 承認担当 申請者名 申 請 日
//   44          ext       67  14   9         15/0    2      GOUKEIKINGAKU ("#,###,###")
//   45          label     56  14   9         A/0            申請額計
//   46-49       ext  15/52/62/67 8 36/9/4/9  8/15    2      the column headings
//   50-54       ext       67 9-13  9         15/0    2      KINGAKU1 to 5 ("#,###,###")
//   55          check     15  14   26        15/0           仮払い申請: ticked for KARIBARAIFLAG not 0;
//                                                           protected
//   56          label      4   6   9         A/0            the instance's purpose label
//
// There is no control 8. The body (5 to 54) and the approvers' and applicant's rows are the shared
// ones of forms/form_layout.h. The masks (prices, quantities, line amounts, total) are set after
// every control. Buttons: ESC always; F8 (approval), F10 and F12 only while VIEW_ONLY_FLAG is 0
// at the load event. A value shows the stored text trimmed of half- and full-width blanks, a
// number its decimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/appstate.h"
#include "app/records.h"
#include "approval/moneyscreens.h"

namespace approval {

// Control ids the actions read.
inline constexpr int16_t VIEW_NUMBER = 4;
inline constexpr int16_t VIEW_BTN_ESC = 35, VIEW_BTN_REJECT = 36, VIEW_BTN_F10 = 37, VIEW_BTN_F12 = 38;
inline constexpr int16_t VIEW_ADVANCE_BOX = 55;

// The state of an approval or confirmation instance: app::state().APPROVAL or CONFIRMATION at
// its position.
app::MoneyScreenState& view_state(const MoneyScreenDef& d);

// _CREATE of both templates: refuses a second copy, else builds the dialog of the instance's
// role, keeps its level in the handle word and leaves the dialog modeless.
void VIEW_CREATE(const MoneyScreenDef& d);
// The load event: the kind, the values emptied, the buttons of VIEW_ONLY_FLAG, the number taken
// from SELECTED_REQUEST_NUMBER (emptied at once), the form loaded and shown.
void VIEW_INIT(const MoneyScreenDef& d);

}  // namespace approval
