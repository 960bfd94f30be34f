// PX40J01 残業申請書: the screen on which an approver of an overtime request approves or rejects
// it. The approver lists open it for a register row whose SHINSEIID is "PX40T01", handing the
// number over in SELECTED_REQUEST_NUMBER (emptied at once) and VIEW_ONLY_FLAG (0 decisions
// allowed, anything else view only). It shows the request read-only and reacts to its buttons
// only: the function keys have no effect here.
//
// A decision (F12:承認 writes 1, F8:却下 writes 9) goes into every slot of the request whose
// approver code is the login user's, in the request record and as the acted flags of the
// register entry; the register status then follows the decisions of every assigned approver
// (approval/status.h, all approved = 3 完了: an overtime request has no accounting step).
// A decision is one piece of work on the request (app/work.h): alone under the hold of its
// number, whole after a failed write, a kill or a power cut. It acts on the request as it is
// now, read under the hold: nothing is written when the user holds no slot,
// when the request could not be read at opening or cannot be read now, when its register entry
// is no longer 未承認, 承認中 or 却下 (the screen then closes and the list refills), or when the
// stored request differs from the one read at opening. The record written back is the one read
// at opening with only the decision bytes changed; when the register write after it fails, the
// record is put back as it was read.
//
// Dialog, 80 x 24 cells, centred, colours 12 / 15, style 8, title "残業申請書".
// Controls (dialog cells; "ext" an extended label, colours 15 / 0, frame style 2), in creation
// order:
//
//   id          kind    col row  size     colours style  content
//   1 2 3 4     group     2  1/4/11/16 76 x 3/7/5/3 12/0   frames, no captions
//   5           ext      15   2  8                       request number (handed over)
//   6           ext      15   5  10                      request date
//   8           ext      50   5  5                       hours (mask "##.##")
//   9 10 11     ext      15  7-9 60                      reason lines 1 to 3
//   12 15 18    ext      15 12-14 8                      approver k code
//   13 16 19    ext      24 12-14 20                     approver k name
//   14 17 20    ext      45 12-14 8                      approver k decision
//   21 22       ext      15/24 17 8/20                   applicant code and name
//   23 24 25    button   2/55/67 22 10    13/0    128    ESC:終了 F10:ｷｬﾝｾﾙ F12:承認
//   26-32       label    9 cells, 12/0                   申請番号 (4,2), 残業時間 (39,5), 時間 (57,5),
//                                                        残業理由 (4,7), 承認担当 (4,12), 申請者名
//                                                        (4,17), 申請日 (4,5)
//   33          button   43  22  10       13/0    128    F8:却下
//
// There is no control 7. Only the four buttons take the focus, in id order ESC, F10, F12, F8;
// a view-only screen releases ESC alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/records.h"

namespace approval {

// A decision on an overtime request: the record with the decision byte in every slot the user
// holds, the register entry's acted flags with those slots set to 1, and the register status of
// all decisions.
struct OvertimeDecision {
  app::ZangyouShinseiTranRecord record;
  std::array<uint8_t, 3> flags{};
  uint8_t status = 0;
};

// The decision (1 承認済 or 9 却下) of `user` on the request `read` whose register entry holds
// the acted flags `flags`; nullopt when the user holds none of its slots.
std::optional<OvertimeDecision> OVERTIME_DECISION(const app::ZangyouShinseiTranRecord& read,
                                                  const std::array<uint8_t, 3>& flags, const std::string& user,
                                                  uint8_t decision);

// Refuses a second copy ("Varnelは既に起動しています"), else builds the dialog, keeps its level
// in PX40J01_HWND and leaves the dialog modeless.
void PX40J01_CREATE();
// The event at the head of the screen library's queue.
void PX40J01_MAIN();

}  // namespace approval
