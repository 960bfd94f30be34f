// PX40T01 残業申請書: the screen on which an employee enters, changes, views and deletes his own
// overtime requests. A request is one ZANGYOUSHINSEITRAN record (hours, three lines of reason,
// the three approvers of the applicant's department with their decisions, applicant, date) and
// one register entry (SHINSEITRAN: SHINSEIID "PX40T01", SHINSEINAIYOU "残業申請書") under the
// same number; the approvers decide on it in PX40J01. It follows the maintenance-screen
// template (app/maint.h) and stands on the parts every entry form shares
// (forms/moneyform_entry.h).
//
// Opened from the menu (open request "PX40T01") it starts empty for a new request; opened from
// the list of own requests, which hands the number over, it shows that request for a change
// (更新) or a look (照会) and is modal until it closes.
//
// Dialog, 80 x 24 cells, centred, colours 14 / 15, style 8, title "残業申請書".
// Controls (dialog cells; "ext" an extended label with frame style 2), in creation order:
//
//   id          kind    col row  size     colours style  content
//   1           group     2   1  36 x 3   14/0           frames number and 確定
//   2           group    39   1  39 x 3   14/0           frames the mode radios
//   3           group     2   4  76 x 7   14/0           "【申請内容】"
//   4           group     2  11  76 x 5   14/0           "【承認情報】"
//   5           group     2  16  76 x 3   14/0           "【申請者】"
//   6           field    15   2  8        15/0    2      request number (input mode 2)
//   7           button   28   2  8        13/0    118    "確定"
//   8 9 10 11   radio    41/50/59/68 2 8  15/0           新規 更新 照会 削除, group 0
//   12          field    15   5  10       15/0    2      date YYYY/MM/DD (mode 2)
//   42          button   26   5  2        13/0    108    "…" calendar
//   14          field    50   5  5        15/0    2      hours (mode 2, mask "##.##")
//   15 16 17    field    15  7-9 60       15/0    2      reason lines 1 to 3 (mode 4)
//   18 21 24    ext      15 12-14 8       15/0    2      approver k code
//   19 22 25    ext      24 12-14 20      15/0    2      approver k name
//   20 23 26    ext      45 12-14 8       15/0    2      approver k decision
//   27 28       ext      15/24 17 8/20    15/0    2      applicant code and name
//   29-33       button   2/31/43/55/67 22 10 13/0 128    ESC:終了 F8:確認 F9:削除 F10:ｷｬﾝｾﾙ F12:登録
//   34-40       label    9 cells, 14/0                   申請番号 (4,2), 残業時間 (39,5), 時間 (57,5),
//                                                        残業理由 (4,7), 承認担当 (4,12), 申請者名
//                                                        (4,17), 申 請 日 (4,5)
//
// There are no controls 13 and 41: the calendar button's id 42 puts it last in the focus order.
// The mask is set after all controls; the field keeps the unformatted text.
//
// States (SCREEN_STATE protects 6-12, 42, 14-17, 29-33, then releases and places the focus):
//   1 key entry  7 確定, 8 新規, 29 ESC                     focus on 6 (it passes on to 確定)
//   2 edit       12, 42, 14, 15-17, 32 F10, 33 F12, and 31 F9 when opened from a list; focus 12
//   3 inquiry    30 F8                                      focus left to the library
//   4 delete     31 F9                                      focus left to the library
// Field 6 and the radios 更新, 照会, 削除 are never released: a number comes from the list or
// from F12, 更新 and 照会 only from the list's hand-over, 削除 only from F9.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/maint.h"

namespace forms {

// The captions of an overtime request as its entry and its approval show them, 9 wide in
// `colour`, at ids first to first + 6 in this order: 申請番号 (4, 2), 残業時間 (39, 5), 時間
// (57, 5), 残業理由 (4, 7), 承認担当 (4, 12), 申請者名 (4, 17) and the date's `date_text` (4, 5).
std::vector<app::maint::Control> OVERTIME_LABELS(int16_t first, int16_t colour, const std::string& date_text);

// Refuses a second copy ("Varnelは既に起動しています"), else builds the dialog, keeps its level
// in PX40T01_HWND and leaves the dialog modeless.
void PX40T01_CREATE();
// The event at the head of the screen library's queue.
void PX40T01_MAIN();

}  // namespace forms
