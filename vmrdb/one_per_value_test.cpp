// A batch that keeps one record per value of the keys it names (QDB_INSERT_RECORDS_ONE_PER_VALUE,
// QDB_UPDATE_RECORDS_ONE_PER_VALUE), on a scrambled and a plain table: refused where another
// record holds a value, let through where none does, a value of blanks never taken, an entry a
// writer left stale passed over; a refused batch writes nothing at all and says which key. And
// random batches against a model, over many equal keys and the dead entries of deletions.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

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
  // C1 (ANNA) is record 1, C3 and C4 (both BERT) records 3 and 4: of the two entries of BERT
  // under key 3 one comes first, whichever it is.
  struct Stale {
    const char* what;
    int record;
    std::function<std::string(const std::string& dat)> bytes;  // what the record holds then
    std::vector<Case> after;
  };
  const auto deleted = [](const std::string&) { return std::string(20, '\0'); };
  const auto another = [](const std::string& dat) { return dat.substr(20, 20); };  // C2's
  const std::vector<Case> anna = {
      {"the stale entry's value", false, {3}, {rec("C7", "G9", "ANNA")}, 0},
      {"the stale entry's code", false, {1}, {rec("C1", "G9", "ZED")}, 0},
  };
  const std::vector<Case> bert = {
      {"a value stale in one entry, live in the other", false, {3}, {rec("C7", "G9", "BERT")}, 3},
      {"an update to it", true, {3}, {rec("C1", "G1", "BERT")}, 3},
  };
  const Stale stale[] = {
      {"the record deleted", 1, deleted, anna},
      {"the record holding another's bytes", 1, another, anna},
      {"the record of the first or second of two entries deleted", 3, deleted, bert},
      {"the record of the second or first of two entries deleted", 4, deleted, bert},
  };
  for (const Stale& s : stale) {
    SCOPED_TRACE(s.what);
    for (const Case& c : s.after) {
      SCOPED_TRACE(c.what);
      SetUp();
      std::string dat;
      ASSERT_TRUE(plat::read_whole_file(".\\DataBase\\T.DAT", dat));
      dat.replace(static_cast<size_t>(s.record - 1) * 20, 20, s.bytes(dat));
      ASSERT_EQ(plat::write_whole_file(".\\DataBase\\T.DAT", dat), 0);
      testing::take_files_as_sound(true);
      // The batch only looks: a refused one leaves the stale entries as it found them.
      const std::string before = files();
      write_batch("T", c.batch);
      const float r =
          c.update ? QDB_UPDATE_RECORDS_ONE_PER_VALUE("T", c.keys) : QDB_INSERT_RECORDS_ONE_PER_VALUE("T", c.keys);
      EXPECT_EQ(r, c.taken == 0 ? -1 : 0);
      EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, c.taken);
      if (c.taken != 0) {
        EXPECT_TRUE(files() == before);
      }
      EXPECT_TRUE(env.boxes.empty());
      testing::take_files_as_sound(false);
    }
  }
}

// Random batches on a table whose key 2 is a name: inserts and updates that keep one record per
// code and per name, among plain inserts that store names many records share (as batches that
// ask for no single value may) and deletions that leave dead entries; now and then a repair, which builds the trees
// anew. Each batch is refused exactly where the model says a value is taken, naming that key, and
// every key lists the model's records.
TEST_P(OnePerValue, RandomBatchesAreRefusedExactlyWhereTheModelTakesAValue) {
  SetUp();
  make_table("R", 16, GetParam(), {{{"CODE", 1, 6, 1}}, {{"NAME", 1, 4, 7}}});
  std::mt19937 random(20260514);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::map<std::string, std::string> live;  // by code
  int next_code = 0;
  const auto code = [&] {
    char b[8];
    std::snprintf(b, sizeof b, "R%05d", next_code++);
    return std::string(b);
  };
  const auto name = [&]() -> std::string {
    const int n = pick(30);
    if (n < 3) return "    ";
    if (n < 5) return "\x81\x40\x81\x40";
    if (n < 8) return "DUPE";
    char b[8];
    std::snprintf(b, sizeof b, "N%03d", n);
    return b;
  };
  const auto blank = [](const std::string& n) { return n == "    " || n == "\x81\x40\x81\x40"; };
  const auto rec16 = [](const std::string& c, const std::string& n, int step) {
    return c + n + plat::pad_bytes(std::to_string(step), 6);
  };
  const auto held = [&](const std::string& n, const std::string& except) {
    return std::any_of(live.begin(), live.end(),
                       [&](const auto& e) { return e.first != except && e.second.substr(6, 4) == n; });
  };
  int refused = 0, through = 0;
  for (int step = 0; step < 500; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int kind = live.size() < 10 ? 0 : pick(10);
    std::vector<std::string> batch;
    int16_t want = 0;
    if (kind < 4) {  // an insert keeping one record per code and name; now and then a code stored
      std::set<std::string> codes, names;
      for (int i = 1 + pick(3); i > 0; --i) {
        const bool stored = pick(8) == 0 && !live.empty();
        const std::string c = stored ? std::next(live.begin(), pick(static_cast<int>(live.size())))->first : code();
        const std::string n = name();
        batch.push_back(rec16(c, n, step));
        if (want != 0) continue;
        if (live.count(c) || !codes.insert(c).second) want = 1;
        else if (!blank(n) && (held(n, "") || !names.insert(n).second)) want = 2;
      }
      write_batch("R", batch);
      ASSERT_EQ(QDB_INSERT_RECORDS_ONE_PER_VALUE("R", {1, 2}), want == 0 ? -1 : 0);
      if (want == 0)
        for (const std::string& r : batch) live[r.substr(0, 6)] = r;
    } else if (kind < 7) {  // an update keeping one record per name, of distinct stored codes
      std::set<std::string> codes;
      std::map<std::string, std::string> claims;  // name, code
      for (int i = 1 + pick(2); i > 0; --i) {
        const std::string c = std::next(live.begin(), pick(static_cast<int>(live.size())))->first;
        if (!codes.insert(c).second) continue;
        const std::string n = name();
        batch.push_back(rec16(c, n, step));
        if (want != 0 || blank(n) || live[c].substr(6, 4) == n) continue;
        if (held(n, c) || claims.count(n)) want = 2;
        claims[n] = c;
      }
      write_batch("R", batch);
      ASSERT_EQ(QDB_UPDATE_RECORDS_ONE_PER_VALUE("R", {2}), want == 0 ? -1 : 0);
      if (want == 0)
        for (const std::string& r : batch) live[r.substr(0, 6)] = r;
    } else if (kind < 8) {  // plain inserts: names shared, as stored before
      for (int i = 1 + pick(4); i > 0; --i) batch.push_back(rec16(code(), pick(2) ? "DUPE" : name(), step));
      ASSERT_EQ(insert("R", batch), -1);
      for (const std::string& r : batch) live[r.substr(0, 6)] = r;
    } else if (kind < 10) {  // deletions
      for (int i = 1 + pick(3); i > 0 && live.size() > 5; --i) {
        const auto at = std::next(live.begin(), pick(static_cast<int>(live.size())));
        batch.push_back(at->second);
        live.erase(at);
      }
      ASSERT_EQ(remove("R", batch), -1);
    }
    if (kind < 7) {
      EXPECT_EQ(QDB_LAST_BATCH_STOP().taken_key, want);
      (want == 0 ? through : refused) += 1;
    }
    if (step % 97 == 96) {  // a repair: the trees built anew
      leave_flag_set("R");
      (void)select("R", 1, "CODE", "");
    }
    if (step % 25 == 24 || step == 499) {
      std::vector<std::string> want_all;
      for (const auto& [c, r] : live) want_all.push_back(r);
      ASSERT_EQ(select("R", 1, "CODE", ""), want_all);
      std::vector<std::string> by_name = select("R", 2, "NAME", "");
      std::sort(by_name.begin(), by_name.end());
      ASSERT_EQ(by_name, want_all);
    }
  }
  EXPECT_EQ(check_table_files(".\\DataBase\\R").problems, std::vector<std::string>{});
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_GT(refused, 50);
  EXPECT_GT(through, 50);
}

}  // namespace
}  // namespace vmrdb::test
