/*
 * Derives a register status from three approver slots and finds the slots a user holds; both
 * compare codes trimmed, so padded codes match and blank ones count as unassigned.
 */
#include "approval/status.h"

#include "app/records.h"
#include "platform/cp932.h"

namespace approval {

uint8_t APPROVAL_STATUS(const std::array<std::string, 3>& codes, const std::array<uint8_t, 3>& decisions,
                        uint8_t all_approved) {
  int assigned = 0, approved = 0;
  bool rejected = false;
  for (size_t k = 0; k < 3; ++k) {
    if (plat::trim(codes[k]).empty()) continue;
    ++assigned;
    if (decisions[k] == app::KYAKKA) rejected = true;
    if (decisions[k] == app::SYONINZUMI) ++approved;
  }
  if (rejected) return app::KYAKKA;
  // assigned > 0 keeps a form without approvers at 未承認; codes {A1, "", A3} with decisions {1, 0,
  // 0} give assigned 2 and approved 1, so 承認中.
  if (assigned > 0 && approved == assigned) return all_approved;
  if (approved > 0) return app::SYONINCHU;
  return app::MISYONIN;
}

std::vector<int> APPROVER_SLOTS(const std::array<std::string, 3>& codes, const std::string& user_code) {
  std::vector<int> slots;
  const std::string user = plat::trim(user_code);
  if (user.empty()) return slots;
  for (int k = 0; k < 3; ++k)
    if (plat::trim(codes[static_cast<size_t>(k)]) == user) slots.push_back(k);
  return slots;
}

}  // namespace approval
