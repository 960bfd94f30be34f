// The status rule over every assignment and decision of three slots, and the slots of a user.
#include "approval/status.h"

#include <gtest/gtest.h>

#include "app/records.h"
#include "platform/cp932.h"

namespace approval {
namespace {

TEST(StatusRule, FollowsEveryAssignedApprover) {
  // Each slot: '-' not assigned, or the decision byte 0, 1 or 9 of an assigned approver.
  struct Case {
    const char* slots;
    uint8_t money;     // all approved = 承認済
    uint8_t overtime;  // all approved = 完了
  };
  const Case cases[] = {
      {"---", 0, 0}, {"0--", 0, 0}, {"1--", 1, 3}, {"9--", 9, 9},
      {"--1", 1, 3},  // approver 3 alone is every assigned approver
      {"10-", 2, 2}, {"11-", 1, 3}, {"19-", 9, 9}, {"91-", 9, 9},
      {"1-0", 2, 2},  // approver 1 with approver 2 blank but approver 3 assigned
      {"1-1", 1, 3}, {"0-1", 2, 2}, {"111", 1, 3}, {"110", 2, 2}, {"119", 9, 9},
      {"000", 0, 0}, {"900", 9, 9}, {"-9-", 9, 9}, {"-1-", 1, 3},
  };
  for (const Case& c : cases) {
    std::array<std::string, 3> codes;
    std::array<uint8_t, 3> decisions{};
    for (size_t k = 0; k < 3; ++k) {
      if (c.slots[k] == '-') {
        codes[k] = std::string(8, ' ');
        decisions[k] = 0;
      } else {
        codes[k] = "A000000" + std::to_string(k + 1);
        decisions[k] = static_cast<uint8_t>(c.slots[k] == '9' ? 9 : c.slots[k] - '0');
      }
    }
    EXPECT_EQ(APPROVAL_STATUS(codes, decisions, app::SYONINZUMI), c.money) << c.slots;
    EXPECT_EQ(APPROVAL_STATUS(codes, decisions, app::KANRYOU), c.overtime) << c.slots;
  }
  // A decision byte left in a slot whose approver was taken away does not count.
  EXPECT_EQ(APPROVAL_STATUS({"A1", "", ""}, {1, 9, 0}, app::SYONINZUMI), app::SYONINZUMI);
}

TEST(StatusRule, TheSlotsOfAUserAreEverySlotHoldingItsCode) {
  const std::array<std::string, 3> codes = {"A1      ", plat::from_utf8("　A2"), "A1"};
  EXPECT_EQ(APPROVER_SLOTS(codes, "A1"), (std::vector<int>{0, 2}));
  EXPECT_EQ(APPROVER_SLOTS(codes, " A2 "), (std::vector<int>{1}));
  EXPECT_EQ(APPROVER_SLOTS(codes, "A3"), (std::vector<int>{}));
  EXPECT_EQ(APPROVER_SLOTS({"", "", ""}, ""), (std::vector<int>{}));
  EXPECT_EQ(APPROVER_SLOTS({"", "", ""}, "  "), (std::vector<int>{}));
}

}  // namespace
}  // namespace approval
