// A selection read in place gives the records the whole-selection read gives, in both
// directions and across its blocks, and leaves no record in the transaction file.
#include "app/dbio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/scenario.h"

namespace app {
namespace {

std::string number_of(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%08d", i);
  return b;
}

// Forms 1 to n, each under two kinds: enough 521-byte records for several blocks.
void seed_forms(int n) {
  std::vector<std::string> records;
  for (int i = 1; i <= n; ++i) {
    for (const char* kind : {"1", "5"}) {
      KinShinseiTranRecord k;
      k.SHINSEINUMBER = number_of(i);
      k.DENPYOTYPE = kind;
      k.MOKUTEKI[0] = "purpose " + std::to_string(i) + kind;
      records.push_back(k.encode());
    }
  }
  scenario::seed(KINSHINSEITRAN, records);
}

// The transaction file of a table holds nothing (or is not there).
int64_t transaction_bytes(const TableDef& t) {
  std::string bytes;
  if (!plat::read_whole_file(plat::temp_folder() + t.base + ".TRN", bytes)) return 0;
  return static_cast<int64_t>(bytes.size());
}

TEST(Selection, ReadsWhatTheWholeReadGivesForwardsAndBackwards) {
  scenario::Program run;
  seed_forms(700);  // 1,400 records, some three blocks
  struct Case {
    std::vector<KeyValue> low, high;
  };
  const Case cases[] = {
      {{}, {}},                                                                     // the whole table
      {{{"SHINSEINUMBER", "00000123"}}, {{"SHINSEINUMBER", "00000123"}}},           // one number
      {{{"SHINSEINUMBER", "00000002"}}, {{"SHINSEINUMBER", "00000699"}}},           // a range
      {{{"SHINSEINUMBER", "00000700"}}, {{"SHINSEINUMBER", "00000002"}}},           // an empty range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low.empty() ? "whole" : c.low[0].value + ".." + c.high[0].value);
    // The whole read of the same range, record by record (ranges of one number it reads itself).
    std::vector<std::string> expected;
    for (const std::string& r : read_records(KINSHINSEITRAN, 1, {}).records)
      if (c.low.empty() || (r.substr(0, 8) >= c.low[0].value && r.substr(0, 8) <= c.high[0].value))
        expected.push_back(r);
    {
      Selection s(KINSHINSEITRAN, 1, c.low, c.high);
      ASSERT_EQ(s.outcome(), expected.empty() ? ReadOutcome::None : ReadOutcome::Records);
      ASSERT_EQ(s.count(), static_cast<int64_t>(expected.size()));
      std::vector<std::string> backwards, forwards;
      for (int64_t n = s.count(); n >= 1; --n) backwards.insert(backwards.begin(), std::string(s.record(n)));
      for (int64_t n = 1; n <= s.count(); ++n) forwards.emplace_back(s.record(n));
      EXPECT_EQ(forwards, expected);
      EXPECT_EQ(backwards, expected);
      EXPECT_TRUE(s.record(0).empty());
      EXPECT_TRUE(s.record(s.count() + 1).empty());
      EXPECT_EQ(s.outcome(), expected.empty() ? ReadOutcome::None : ReadOutcome::Records);
    }
    EXPECT_EQ(transaction_bytes(KINSHINSEITRAN), 0);
  }
}

// The register's file number stands in SHINSEITRN_FILENO while its selection is held; tables
// that hold nothing or cannot be read say so, and no file number stays taken.
TEST(Selection, RegisterFileNumberEmptyAndUnreadableTables) {
  scenario::Program run;
  ShinseiTranRecord e;
  e.SHINSEINUMBER = number_of(1);
  scenario::seed(SHINSEITRAN, {e.encode()});
  const int free_before = plat::free_file();
  {
    Selection s(SHINSEITRAN, 1, {}, {});
    ASSERT_EQ(s.outcome(), ReadOutcome::Records);
    EXPECT_NE(state().SHINSEITRN_FILENO, 0);
    EXPECT_EQ(ShinseiTranRecord::decode(s.record(1)).SHINSEINUMBER, number_of(1));
  }
  EXPECT_EQ(state().SHINSEITRN_FILENO, 0);
  EXPECT_EQ(transaction_bytes(SHINSEITRAN), 0);
  {
    Selection s(KINSHINSEITRAN, 1, {}, {});
    EXPECT_EQ(s.outcome(), ReadOutcome::None);
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(s.record(1).empty());
  }
  ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40T00.IDX"), 0);
  {
    Selection s(SHINSEITRAN, 1, {}, {});
    EXPECT_EQ(s.outcome(), ReadOutcome::Failed);
    EXPECT_TRUE(s.record(1).empty());
    EXPECT_EQ(state().SHINSEITRN_FILENO, 0);
  }
  EXPECT_EQ(plat::free_file(), free_before);
}

}  // namespace
}  // namespace app
