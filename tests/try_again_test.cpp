// A new request whose save stopped with its outcome not known is tried again on the same form:
// while the disk is still full the try is refused and the first one stays to be settled; once
// there is room it is found saved and told with its number, and nothing is saved twice. A screen
// that left the form (its entry discarded) settles nothing of it: the next form it saves is saved
// as new. (tests/earlier_try_test.cpp walks the first try's every write.)
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/lost_fixture.h"
#include "tests/request_pieces.h"
#include "tests/work_fixture.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;
using namespace lost_fixture;
using namespace request_pieces;
using Kind = plat::SystemCall::Kind;

// The radio 新規 of a money form.
constexpr int RADIO_NEW = 7;

const char* const SAVED_00000005 =
    "保存が終わったかどうか分からなかった先ほどの処理は、終わっていました。今回は何も保存していません。\r"
    "申請番号: 00000005";

// For its life, from the register's write of a piece of work on (the hook's write 2), the DataBase
// folder's disk fills up as the register's batch ends, its record written and its keys flushed, at
// the catalogue's mark of the table in use, and stays full until `room` is made: that write and
// every write, flush or cut after it fail (ENOSPC).
class FullAtTheRegistersEnd {
 public:
  FullAtTheRegistersEnd() {
    app::testing::set_work_hook([this](WorkStep s, int n) { armed = armed || (s == WorkStep::Write && n == 2); });
    plat::set_system_fault_seam([this](const plat::SystemCall& call) {
      const bool write = call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate;
      if (!armed || room || !write || !in_database(call.path)) return plat::SystemFault{};
      full = full || (keys_written && call.path.find("PX40.QDB") != std::string_view::npos);
      keys_written = keys_written || (call.kind == Kind::Flush && call.path.find("PX40T00.IDX") != std::string_view::npos);
      return full ? plat::SystemFault{ENOSPC, false} : plat::SystemFault{};
    });
  }
  ~FullAtTheRegistersEnd() {
    plat::set_system_fault_seam(nullptr);
    app::testing::set_work_hook(nullptr);
  }
  FullAtTheRegistersEnd(const FullAtTheRegistersEnd&) = delete;
  FullAtTheRegistersEnd& operator=(const FullAtTheRegistersEnd&) = delete;
  bool armed = false, keys_written = false, full = false, room = false;
};

// The numbers of the money forms stored, in key order.
std::vector<std::string> money_form_numbers(const Tables& t) {
  std::vector<std::string> out;
  for (const std::string& f : t.forms)
    if (f.size() == app::KinShinseiTranRecord::LENGTH) out.push_back(f.substr(0, 8));
  return out;
}

TEST(TryAgain, ANewRequestNotKnownToBeSavedIsSettledByTheNextTryOnItsForm) {
  const std::string office = office_with_work_file() + "DataBase/";  // seeded in a run of its own
  std::string folder;
  std::vector<std::vector<Box>> presses;
  {
    Program run;
    folder = run.folder;
    ready_walk_run(run, office);
    FullAtTheRegistersEnd disk;
    size_t seen = 0;
    const auto take_press = [&] { presses.push_back(boxes_since(run, seen)); };
    run.login("yamada", "pw");
    NEW_REQUEST.before(run);
    run.then([&] { (void)boxes_since(run, seen); });
    NEW_REQUEST.press(run);  // the first try
    run.then(take_press);
    NEW_REQUEST.press(run);  // the disk still full
    run.then([&] {
      take_press();
      disk.room = true;
    });
    NEW_REQUEST.press(run);  // room made
    run.then(take_press);
    close_screens(run);
    run.end();
    EXPECT_EQ(run.start(), 0);
  }
  ASSERT_EQ(presses.size(), 3u);
  // The first try: not known whether it was saved.
  ASSERT_FALSE(presses[0].empty());
  EXPECT_NE(presses[0].back().text.find("分かりません"), std::string::npos) << presses[0].back().text;
  // Refused while the disk is full, as any try is.
  ASSERT_FALSE(presses[1].empty());
  for (const Box& b : presses[1]) EXPECT_EQ(b.text.find("終わっていました"), std::string::npos) << b.text;
  EXPECT_NE(presses[1].back().text.find("空きを作って"), std::string::npos) << presses[1].back().text;
  // Then found saved, under the first try's number.
  ASSERT_EQ(presses[2].size(), 1u);
  EXPECT_EQ(presses[2][0].text, SAVED_00000005);
  EXPECT_EQ(presses[2][0].caption, "物品購入申請書");
  const Tables found = stored_in(folder);
  EXPECT_EQ(money_form_numbers(found), (std::vector<std::string>{CONFIRMABLE, SETTLEABLE, AWAITING, "00000005"}));
  EXPECT_EQ(found.entries.size(), seeded().entries.size() + 1);
}

TEST(TryAgain, AFormTheScreenLeftIsNotSettledByTheNextFormItSaves) {
  const std::string office = office_with_work_file() + "DataBase/";  // seeded in a run of its own
  std::string folder;
  std::vector<std::vector<Box>> presses;
  {
    Program run;
    folder = run.folder;
    ready_walk_run(run, office);
    FullAtTheRegistersEnd disk;
    size_t seen = 0;
    const auto take_press = [&] { presses.push_back(boxes_since(run, seen)); };
    run.login("yamada", "pw");
    NEW_REQUEST.before(run);
    run.then([&] { (void)boxes_since(run, seen); });
    NEW_REQUEST.press(run);
    run.then([&] {
      take_press();
      disk.room = true;
    });
    // F10 (はい): the entry is discarded; then another form.
    run.fkey(10).click(RADIO_NEW).click(CONFIRM).click(TEKIYOU1).type("棚\t3000\t1\t").fkey(12);
    run.then(take_press);
    close_screens(run);
    run.end();
    EXPECT_EQ(run.start(), 0);
  }
  ASSERT_EQ(presses.size(), 2u);
  ASSERT_FALSE(presses[0].empty());
  EXPECT_NE(presses[0].back().text.find("分かりません"), std::string::npos) << presses[0].back().text;
  EXPECT_TRUE(presses[1].empty()) << presses[1].front().text;
  // The first try stays (its slot finished by the next start), and the other form is saved under a
  // number of its own.
  const Tables found = stored_in(folder);
  EXPECT_EQ(money_form_numbers(found),
            (std::vector<std::string>{CONFIRMABLE, SETTLEABLE, AWAITING, "00000005", "00000006"}));
  EXPECT_EQ(found.entries.size(), seeded().entries.size() + 2);
}

}  // namespace
