// A batch that keeps one record per value of the keys it names (QDB_INSERT_RECORDS_ONE_PER_VALUE,
// QDB_UPDATE_RECORDS_ONE_PER_VALUE), on a scrambled and a plain table: refused where another
// record holds a value, let through where none does, a value of blanks never taken, an entry a
// writer left stale passed over; a refused batch writes nothing at all and says which key.
#include <algorithm>
#include <functional>

#include "platform/cp932.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

// Records of 20 bytes: code (key 1, 6 bytes at 1), group (key 2 with the code, 4 bytes at 7),
// name (key 3, 4 bytes at 11) and 6 bytes of payload.
std::string rec(const std::string& code, const std::string& group, const std::string& name,
                const std::string& payload = "......") {
  return plat::pad_bytes(code, 6) + plat::pad_bytes(group, 4) + plat::pad_bytes(name, 4) + plat::pad_bytes(payload, 6);
}

const std::string FULL_WIDTH_BLANKS = "\x81\x40\x81\x40";

class OnePerValue : public QdbTest, public ::testing::WithParamInterface<bool> {
 protected:
  // C1 named ANNA, C2 with a name of blanks, C3 and C4 both named BERT (stored by plain batches:
  // a table from before, or another program's).
  void SetUp() override {
    QdbTest::SetUp();
    open_database();
    make_table("T", 20, GetParam(),
               {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 4, 7}, {"CODE", 5, 6, 1}}, {{"NAME", 1, 4, 11}}});
    ASSERT_EQ(insert("T", {rec("C1", "G1", "ANNA"), rec("C2", "G1", ""), rec("C3", "G2", "BERT"),
                           rec("C4", "G2", "BERT")}),
              -1);
  }
  static std::string files() {
    std::string idx, dat;
    EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\T.IDX", idx));
    EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\T.DAT", dat));
    return idx + dat;
  }
  static std::vector<std::string> all() { return select("T", 1, "CODE", ""); }

  struct Case {
    const char* what;
    bool update;
    std::vector<int16_t> keys;
    std::vector<std::string> batch;
    int16_t taken;  // 0: let through
  };
  // Runs each case on the table as SetUp leaves it: a refused batch leaves the files byte for
  // byte and says which key; one let through is applied whole.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetUp();
      const std::string before = files();
      const std::vector<std::string> records = all();
      write_batch("T", c.batch);
      const float r =
          c.update ? QDB_UPDATE_RECORDS_ONE_PER_VALUE("T", c.keys) : QDB_INSERT_RECORDS_ONE_PER_VALUE("T", c.keys);
      const BatchStop stop = QDB_LAST_BATCH_STOP();
      EXPECT_EQ(stop.taken_key, c.taken);
      EXPECT_EQ(stop.error, 0);
      EXPECT_TRUE(env.boxes.empty());
      if (c.taken != 0) {
        EXPECT_EQ(r, 0);
        EXPECT_FALSE(QDB_LAST_BATCH_WROTE());
        EXPECT_TRUE(files() == before) << "a refused batch wrote";
        EXPECT_EQ(read_transaction("T"), c.batch);  // kept, as by any batch not applied
        continue;
      }
      EXPECT_EQ(r, -1);
      std::vector<std::string> want = records;
      for (const std::string& b : c.batch) {
        const auto same_code = [&](const std::string& w) { return w.substr(0, 6) == b.substr(0, 6); };
        const auto at = std::find_if(want.begin(), want.end(), same_code);
        if (c.update) *at = b;
        else want.insert(std::upper_bound(want.begin(), want.end(), b), b);
      }
      EXPECT_EQ(all(), want);
      const FileCheck check = check_table_files(".\\DataBase\\T");
      EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    }
  }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, OnePerValue, ::testing::Values(true, false),
                         ::testing::PrintToStringParamName());

TEST_P(OnePerValue, AnInsertIsRefusedWhereAnotherRecordHoldsAValue) {
  run({
      {"a code stored", false, {1}, {rec("C1", "G9", "ZED")}, 1},
      {"a new code", false, {1}, {rec("C5", "G9", "ZED")}, 0},
      {"a name stored", false, {1, 3}, {rec("C5", "G9", "ANNA")}, 3},
      {"a name stored twice already", false, {3}, {rec("C5", "G9", "BERT")}, 3},
      {"a name stored, the name's key not asked", false, {1}, {rec("C5", "G9", "ANNA")}, 0},
      {"the first key asked that is taken is named", false, {3, 1}, {rec("C1", "G9", "ANNA")}, 3},
      {"a name that is a stored name's prefix", false, {3}, {rec("C5", "G9", "ANN")}, 0},
      {"a key the table does not have", false, {1, 9}, {rec("C5", "G9", "ANNA")}, 0},
      // Nothing of a refused batch is written, the records before the refused one included.
      {"a new record, then a code stored", false, {1}, {rec("C5", "G9", "ZED"), rec("C1", "G9", "ZED")}, 1},
      {"two new records of one name", false, {3}, {rec("C5", "G9", "ZED"), rec("C6", "G9", "ZED")}, 3},
      {"two new records of one code", false, {1}, {rec("C5", "G9", "ZED"), rec("C5", "G8", "YVES")}, 1},
      {"two new records of two names", false, {1, 3}, {rec("C5", "G9", "ZED"), rec("C6", "G9", "YVES")}, 0},
  });
}

// A field left empty shares nothing: a value of blanks (half-width, full-width, zero bytes) is
// never taken, by a stored record or by another of the batch.
TEST_P(OnePerValue, AValueOfBlanksIsNeverTaken) {
  run({
      {"half-width blanks, one stored", false, {3}, {rec("C5", "G9", "")}, 0},
      {"full-width blanks, two of the batch", false, {3},
       {rec("C5", "G9", FULL_WIDTH_BLANKS), rec("C6", "G9", FULL_WIDTH_BLANKS)}, 0},
      // (A key of zero bytes alone is refused whatever is asked: it cannot be told from an empty slot.)
      {"zero bytes and blanks, two of the batch", false, {3},
       {rec("C5", "G9", std::string("\0 \0 ", 4)), rec("C6", "G9", std::string("\0 \0 ", 4))}, 0},
      {"two of the batch", false, {3}, {rec("C5", "G9", ""), rec("C6", "G9", "")}, 0},
      {"an update to blanks", true, {3}, {rec("C1", "G1", "")}, 0},
  });
  // A full-width blank beside a full-width letter is a value like any other.
  const std::string letter = "\x81\x40\x82\x60";
  run({{"a blank and a letter, two of the batch", false, {3}, {rec("C5", "G9", letter), rec("C6", "G9", letter)}, 3}});
}

// An update looks only at the values it changes, and a record of its own key-1 value does not
// take them from it.
TEST_P(OnePerValue, AnUpdateIsRefusedWhereItWouldTakeAnotherRecordsValue) {
  run({
      {"a name another record holds", true, {3}, {rec("C2", "G1", "ANNA")}, 3},
      {"a free name", true, {3}, {rec("C2", "G1", "ZED")}, 0},
      {"its own name kept", true, {1, 3}, {rec("C1", "G7", "ANNA", "change")}, 0},
      // Two records that share a name already (stored before) are still changed otherwise.
      {"a name it shares already, kept", true, {3}, {rec("C3", "G7", "BERT", "change")}, 0},
      {"a name it shares already, left", true, {3}, {rec("C3", "G2", "ANNA")}, 3},
      {"its key-1 value", true, {1}, {rec("C1", "G1", "ANNA", "change")}, 0},
      {"the second of the batch", true, {3}, {rec("C1", "G1", "ZED"), rec("C2", "G1", "BERT")}, 3},
      {"two of the batch to one free name", true, {3}, {rec("C1", "G1", "ZED"), rec("C2", "G1", "ZED")}, 3},
      {"two of the batch, each to a free name", true, {3}, {rec("C1", "G1", "ZED"), rec("C2", "G1", "YVES")}, 0},
      {"one record twice in the batch, to one name", true, {3}, {rec("C1", "G1", "ZED"), rec("C1", "G2", "ZED")}, 0},
  });
  // A record not stored: the update fails as any update does, and says nothing of values.
  SetUp();
  const std::string before = files();
  write_batch("T", {rec("C9", "G1", "ANNA")});
  EXPECT_EQ(QDB_UPDATE_RECORDS_ONE_PER_VALUE("T", {3}), 0);
  EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, 0);
  EXPECT_FALSE(QDB_LAST_BATCH_WROTE());
  EXPECT_TRUE(files() == before);
}

// What stopped the latest batch is that batch's own: a batch after a refused one, and a new
// transaction file, say that no value was taken.
TEST_P(OnePerValue, TheTakenKeyIsTheLatestBatchsOwn) {
  write_batch("T", {rec("C1", "G9", "ZED")});
  ASSERT_EQ(QDB_INSERT_RECORDS_ONE_PER_VALUE("T", {1}), 0);
  ASSERT_EQ(QDB_LAST_BATCH_STOP().taken_key, 1);
  const int fn = static_cast<int>(QDB_CREATE_TRAN("T"));
  ASSERT_GT(fn, 0);
  plat::close_file(fn);
  EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, 0);
  write_batch("T", {rec("C1", "G9", "ZED")});
  ASSERT_EQ(QDB_INSERT_RECORDS_ONE_PER_VALUE("T", {1}), 0);
  write_batch("T", {rec("C9", "G9", "ZED")});
  EXPECT_EQ(QDB_UPDATE_RECORDS("T"), 0);  // not stored
  EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, 0);
}

// An entry a writer left stale (its record since deleted, or holding another value) takes no
// value: passed over, as an update's lookup passes over it, and left as it is (the batch only
// looks). Made here by hand in the data file, the files taken as sound as a repair left them.
TEST_P(OnePerValue, AnEntryAWriterLeftStaleTakesNoValue) {
  struct Stale {
    const char* what;
    std::function<std::string(const std::string& dat)> record1;  // the stored bytes of C1 (ANNA)
  };
  const Stale stale[] = {
      {"its record deleted", [](const std::string&) { return std::string(20, '\0'); }},
      {"its record holding another's bytes", [](const std::string& dat) { return dat.substr(20, 20); }},
  };
  for (const Stale& s : stale) {
    SCOPED_TRACE(s.what);
    SetUp();
    std::string dat;
    ASSERT_TRUE(plat::read_whole_file(".\\DataBase\\T.DAT", dat));
    dat.replace(0, 20, s.record1(dat));
    ASSERT_EQ(plat::write_whole_file(".\\DataBase\\T.DAT", dat), 0);
    testing::forget_sound_files();
    testing::take_files_as_sound(true);
    write_batch("T", {rec("C7", "G9", "ANNA")});
    EXPECT_EQ(QDB_INSERT_RECORDS_ONE_PER_VALUE("T", {3}), -1);
    EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, 0);
    write_batch("T", {rec("C1", "G9", "ZED")});
    EXPECT_EQ(QDB_INSERT_RECORDS_ONE_PER_VALUE("T", {1}), -1);
    // A live record of the value beside the stale entry takes it, and the refusal leaves the
    // stale entry as it found it.
    const std::string before = files();
    write_batch("T", {rec("C8", "G9", "ANNA")});
    EXPECT_EQ(QDB_INSERT_RECORDS_ONE_PER_VALUE("T", {3}), 0);
    EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, 3);
    EXPECT_TRUE(files() == before);
    EXPECT_TRUE(env.boxes.empty());
    testing::take_files_as_sound(false);
  }
}

}  // namespace
}  // namespace vmrdb::test
