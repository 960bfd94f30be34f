// The status rule of a form's approval, shared by every approval screen (money forms and
// overtime): the register status follows the decisions of every assigned approver, not only the
// one who decides now.
//
// A slot k (1 to 3) is assigned when its approver code, trimmed of half- and full-width blanks,
// is not empty. From the decision bytes (SYONINSTATUS: 0 none yet, 1 approved, 9 rejected) of the
// assigned slots:
//   9 却下 (KYAKKA)      when any assigned approver rejected;
//   all_approved         when every assigned approver approved (1 承認済 for money forms, 3 完了
//                        for overtime);
//   2 承認中 (SYONINCHU) when some approved and none rejected;
//   0 未承認 (MISYONIN)  otherwise, also when no slot is assigned.
// An approver who holds several slots decides for all of them (APPROVER_SLOTS lists them).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace approval {

// The register status of the decisions of the assigned slots.
uint8_t APPROVAL_STATUS(const std::array<std::string, 3>& codes, const std::array<uint8_t, 3>& decisions,
                        uint8_t all_approved);

// The slots (0 to 2) whose approver code, trimmed, is the user's code (trimmed); empty when the
// user is no approver of the form, or the user's code is empty.
std::vector<int> APPROVER_SLOTS(const std::array<std::string, 3>& codes, const std::string& user_code);

}  // namespace approval
