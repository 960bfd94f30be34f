// Selection, insertion, update and deletion through the read and write protocols, on a
// scrambled and a plain table.
#include <cerrno>
#include <functional>
#include <set>

#include "platform/cp932.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

// Records of 20 bytes: code (key 1, 6 bytes at 1), group (key 2, 4 bytes at 7), name (key 3,
// 4 bytes at 11) and 6 bytes of payload.
std::string rec(const std::string& code, const std::string& group, const std::string& name,
                const std::string& payload = "......") {
  return plat::pad_bytes(code, 6) + plat::pad_bytes(group, 4) + plat::pad_bytes(name, 4) +
         plat::pad_bytes(payload, 6);
}

class Apply : public QdbTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    QdbTest::SetUp();
    open_database();
    make_table("T", 20, GetParam(),
               {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 4, 7}, {"CODE", 5, 6, 1}}, {{"NAME", 1, 4, 11}}});
  }
  std::string data_file() {
    std::string out;
    EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\T.DAT", out));
    return out;
  }
  static std::vector<std::string> codes(const std::vector<std::string>& recs) {
    std::vector<std::string> out;
    for (auto& r : recs) out.push_back(plat::trim(r.substr(0, 6)));
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, Apply, ::testing::Values(true, false), ::testing::PrintToStringParamName());

TEST_P(Apply, SelectByRangesInKeyOrder) {
  ASSERT_EQ(insert("T", {rec("C3", "G2", "N1"), rec("C1", "G1", "N2"), rec("C2", "G2", "N3"),
                         rec("C4", "G1", "N4"), rec("D1", "G3", "N5")}),
            -1);
  std::string dat = data_file();
  ASSERT_EQ(dat.size(), 100u);
  EXPECT_EQ(dat.substr(0, 20) == rec("C3", "G2", "N1"), !GetParam());  // stored scrambled or plain

  EXPECT_EQ(codes(select("T", 1, "CODE", "")), (std::vector<std::string>{"C1", "C2", "C3", "C4", "D1"}));
  EXPECT_EQ(codes(select("T", 1, "CODE", "C")), (std::vector<std::string>{"C1", "C2", "C3", "C4"}));
  EXPECT_EQ(codes(select("T", 1, "CODE", "C3    ")), (std::vector<std::string>{"C3"}));
  EXPECT_EQ(codes(select("T", 2, "GROUP", "G2  ")), (std::vector<std::string>{"C2", "C3"}));
  auto all = select("T", 2, "GROUP", "");
  EXPECT_EQ(codes(all), (std::vector<std::string>{"C1", "C4", "C2", "C3", "D1"}));
  EXPECT_EQ(all[0], rec("C1", "G1", "N2"));  // plain in the transaction file

  float r = 0;
  EXPECT_TRUE(select("T", 1, "CODE", "C9    ", &r).empty());  // between stored keys
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(select("T", 1, "CODE", "Z", &r).empty());  // above every key
  EXPECT_EQ(r, 0);

  // Bounds that are stored keys byte for byte (fields given whole, the rest of the key zero, as
  // a lower bound is built): both ends are taken.
  struct Bounds {
    int key;
    std::vector<std::string> names, low, high, codes;
  };
  const Bounds exact[] = {
      {1, {"CODE", ""}, {"C2    ", ""}, {"C4    ", ""}, {"C2", "C3", "C4"}},
      {1, {"CODE", ""}, {"C3    ", ""}, {"C3    ", ""}, {"C3"}},
      {2, {"GROUP", "CODE", ""}, {"G1  ", "C4    ", ""}, {"G2  ", "C2    ", ""}, {"C4", "C2"}},
  };
  for (const Bounds& b : exact) {
    SCOPED_TRACE(b.high[0] + b.high[1]);
    IndexKey lo, hi;
    ASSERT_EQ(QDB_SET_KEYS("T", static_cast<int16_t>(b.key), lo, b.names, b.low, 1), -1);
    ASSERT_EQ(QDB_SET_KEYS("T", static_cast<int16_t>(b.key), hi, b.names, b.high, 1), -1);
    ASSERT_EQ(QDB_SELECT_RECORDS("T", static_cast<int16_t>(b.key), lo, hi), -1);
    EXPECT_EQ(codes(read_transaction("T")), b.codes);
  }
}

// Several key ranges in one selection: the records of each in turn, in one open of the table.
TEST_P(Apply, SelectRangesTakesEachRangeInTurnInOneOpen) {
  ASSERT_EQ(insert("T", {rec("C3", "G2", "N1"), rec("C1", "G1", "N2"), rec("C2", "G2", "N3"),
                         rec("C4", "G1", "N4"), rec("D1", "G3", "N5")}),
            -1);
  struct Case {
    std::vector<std::string> groups;  // one range per group value
    std::vector<std::string> codes;
    float result;
    SelectOutcome outcome;
  };
  const Case cases[] = {
      {{"G2", "G1"}, {"C2", "C3", "C1", "C4"}, -1, SelectOutcome::Records},
      {{"G9", "G3"}, {"D1"}, -1, SelectOutcome::Records},  // a range above every key passed over
      {{"G1", "G1"}, {"C1", "C4"}, -1, SelectOutcome::Records},  // a record met again: once
      {{"G0", "G2 X"}, {}, -1, SelectOutcome::Empty},           // between stored keys
      {{"Z"}, {}, 0, SelectOutcome::Empty},
      {{}, {}, 0, SelectOutcome::Empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups.empty() ? "none" : c.groups.front());
    std::vector<KeyRange> ranges(c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) {
      ASSERT_EQ(QDB_SET_KEYS("T", 2, ranges[i].lower, {"GROUP", ""}, {c.groups[i], ""}, 1), -1);
      ASSERT_EQ(QDB_SET_KEYS("T", 2, ranges[i].upper, {"GROUP", ""}, {c.groups[i], ""}, 2), -1);
    }
    int opens = 0;
    testing::set_open_hook([&opens] { ++opens; });
    EXPECT_EQ(QDB_SELECT_RANGES("T", 2, ranges), c.result);
    testing::set_open_hook(nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), c.outcome);
    EXPECT_EQ(codes(read_transaction("T")), c.codes);
  }
}

TEST_P(Apply, SetKeysBuildsBoundsAndRefusesForeignNames) {
  IndexKey lo, hi;
  EXPECT_EQ(QDB_SET_KEYS("T", 2, lo, {"GROUP", "CODE", ""}, {"G1", "C12345678", ""}, 1), -1);
  EXPECT_EQ(lo, std::string("G1\0\0C12345", 10) + std::string(54, '\0'));
  EXPECT_EQ(QDB_SET_KEYS("T", 2, hi, {"GROUP", ""}, {"G1", ""}, 3), -1);  // any mode but 1: upper
  EXPECT_EQ(hi, "G1" + std::string(62, '\xFF'));
  EXPECT_EQ(QDB_SET_KEYS("T", 1, lo, {""}, {""}, 1), -1);
  EXPECT_EQ(lo, std::string(64, '\0'));
  // slots after the key's fields are zero bytes: a foreign name is skipped
  EXPECT_EQ(QDB_SET_KEYS("T", 1, lo, {"NAME", ""}, {"X", ""}, 1), -1);
  EXPECT_EQ(QDB_SET_KEYS("NOPE", 1, hi, {"CODE", ""}, {"X", ""}, 2), 0);
  EXPECT_EQ(hi, std::string(64, '\xFF'));
}

// A selection that fails or finds nothing never leaves an earlier selection's records behind.
TEST_P(Apply, FailedSelectionLeavesAnEmptyTransactionFile) {
  IndexKey lo(64, '\0'), hi(64, '\xFF');
  ASSERT_EQ(QDB_SELECT_RECORDS("T", 1, lo, hi), 0);  // never had a record
  EXPECT_TRUE(read_transaction("T").empty());
  ASSERT_EQ(insert("T", {rec("C1", "G1", "N1"), rec("C2", "G1", "N2")}), -1);
  ASSERT_EQ(select("T", 1, "CODE", "").size(), 2u);
  float r = 0;
  select("T", 1, "CODE", "Z", &r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(read_transaction("T").empty());
  ASSERT_EQ(select("T", 1, "CODE", "").size(), 2u);
  ASSERT_EQ(remove("T", {rec("C1", "", ""), rec("C2", "", "")}), -1);
  EXPECT_EQ(QDB_SELECT_RECORDS("T", 1, lo, hi), 0);  // all deleted
  EXPECT_TRUE(read_transaction("T").empty());
}

// The result 0 means both "nothing in range" and "cannot be read"; the outcome of the latest
// selection tells them apart (and a scan stopped by a broken index from a whole one).
TEST_P(Apply, LastSelectOutcomeTellsNothingFromFailure) {
  using O = SelectOutcome;
  ASSERT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "BARE", ".\\DataBase\\BARE"), -1);  // never created
  struct Case {
    const char* what;
    std::string table;
    bool ext;
    std::string value;  // key-1 prefix of the range
    float result;
    O outcome;
  };
  auto run = [](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const IndexKey lo = c.value + std::string(64 - c.value.size(), '\0');
      const IndexKey hi = c.value + std::string(64 - c.value.size(), '\xFF');
      float r = c.ext ? QDB_EXT_SELECT_RECORDS(c.table, 1, lo, hi) : QDB_SELECT_RECORDS(c.table, 1, lo, hi);
      EXPECT_EQ(r, c.result);
      EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), c.outcome);
    }
  };
  run({{"not in the catalogue", "NOPE", false, "", 0, O::Failed},
       {"registered, files never created", "BARE", false, "", 0, O::Failed},
       {"empty data file", "T", false, "", 0, O::Empty},
       {"empty data file, field test", "T", true, "", 0, O::Empty}});
  ASSERT_EQ(insert("T", {rec("C1", "G1", "N1"), rec("C3", "G1", "N3")}), -1);
  run({{"records", "T", false, "C", -1, O::Records},
       {"records, field test", "T", true, "C", -1, O::Records},
       {"between stored keys", "T", false, "C2", -1, O::Empty},
       {"between stored keys, field test", "T", true, "C2", 0, O::Empty},
       {"above every key", "T", false, "Z", 0, O::Empty},
       {"failed open after a success", "BARE", false, "", 0, O::Failed}});
  // The key-1 root keeps its first entry (C1) and gets a second that leads to a node beyond
  // the file: a range behind C1 fails in the positioning, the whole range after copying C1.
  // (An open finds such a tree damaged; the scans are tried on it as if it were not.)
  testing::take_files_as_sound(true);
  int fn = plat::free_file();
  ASSERT_EQ(plat::open_random(fn, ".\\DataBase\\T.IDX", 1026), 0);
  std::string node;
  ASSERT_EQ(plat::get_record(fn, 18, node), 0);
  IndexNode root = IndexNode::decode(node);
  for (int i = 1; i < NODE_SLOTS; ++i) root.clear_slot(i);
  root.set_key(1, "M");
  root.CHILD_NODE[1] = 999;
  ASSERT_EQ(plat::put_record(fn, 18, root.encode()), 0);
  plat::close_file(fn);
  env.boxes.clear();
  run({{"positioning into a missing node", "T", false, "D", 0, O::Failed},
       {"walk into a missing node after a record", "T", false, "", -1, O::Failed}});
  EXPECT_EQ(env.boxes.size(), 2u);  // the internal error, once per selection
}

// A batch tells whether it issued a write to its table (QDB_LAST_BATCH_WROTE), so that a caller
// putting back a piece of work that failed knows which records may have changed: nothing for a
// batch that stopped before its first write, whatever stopped it; a write that failed counts.
TEST_P(Apply, ABatchTellsWhetherItWroteToItsTable) {
  // The batch's transaction file is written first: making it opens the table too.
  const auto opens_refused = [](const std::vector<std::string>& records) {
    return [records] {
      write_batch("T", records);
      plat::set_open_fault_seam([](std::string_view path) {
        return path.find("T.IDX") != std::string_view::npos ? plat::ERR_DEVICE_UNAVAILABLE : 0;
      });
      const float r = QDB_INSERT_RECORDS("T");
      plat::set_open_fault_seam(nullptr);
      return r;
    };
  };
  const auto disk_full_at_data = [](const std::function<float()>& batch) {
    return [batch] {
      plat::set_fault_seam([](int fn, int64_t offset) {
        return fn == testing::files().DATA_FILENO && offset >= 0 ? plat::FileFault{plat::ERR_DISK_FULL, 0}
                                                                 : plat::FileFault{};
      });
      const float r = batch();
      plat::set_fault_seam(nullptr);
      return r;
    };
  };
  struct Case {
    const char* what;
    std::function<float()> batch;
    float result;
    bool wrote;
  };
  const Case cases[] = {
      {"an insert", [] { return insert("T", {rec("C1", "G1", "N1"), rec("C3", "G1", "N3")}); }, -1, true},
      {"a table whose folder cannot be reached at its open", opens_refused({rec("C2", "G1", "N2")}), 0, false},
      {"an update of a record that is not stored", [] { return update("T", {rec("C9", "G1", "N9")}); }, 0, false},
      {"an update that stops at its second record",
       [] { return update("T", {rec("C1", "G1", "N1", "new1"), rec("C9", "G1", "N9")}); }, 0, true},
      {"a delete of a record that is not stored", [] { return remove("T", {rec("C8", "G1", "N8")}); }, 0, false},
      {"an insert whose data write meets a full disk",
       disk_full_at_data([] { return insert("T", {rec("C4", "G1", "N4")}); }), 0, true},
      {"a delete", [] { return remove("T", {rec("C3", "G1", "N3")}); }, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.batch(), c.result);
    EXPECT_EQ(QDB_LAST_BATCH_WROTE(), c.wrote);
  }
}

// A new batch starts from an empty transaction file. The file holds what the last selection
// left (three records) when a new batch is asked for; a cut of it that fails gives the caller no
// file, and the box names the file and the error: handed out, the batch written into it would
// carry the selection's records along, and the apply store them again.
TEST_P(Apply, ANewBatchWhoseTransactionFileCannotBeCutIsRefused) {
  const std::vector<std::string> stored = {rec("C1", "G1", "N1"), rec("C2", "G1", "N2"), rec("C3", "G1", "N3")};
  ASSERT_EQ(insert("T", stored), -1);
  ASSERT_EQ(select("T", 1, "CODE", "").size(), 3u);
  const std::string tran = testing::table().transaction_file;
  env.boxes.clear();
  int cuts = 0;
  plat::set_system_fault_seam([&](const plat::SystemCall& call) {
    if (call.kind != plat::SystemCall::Kind::Truncate || call.path.find("T.TRN") == std::string_view::npos)
      return plat::SystemFault{};
    return ++cuts == 1 ? plat::SystemFault{ENOSPC, false} : plat::SystemFault{};
  });
  const float fn = QDB_CREATE_TRAN("T");
  plat::set_system_fault_seam(nullptr);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(fn, 0);
  if (fn > 0) {  // as a caller would go on: one record written, the batch applied
    EXPECT_EQ(plat::put_record(static_cast<int>(fn), 1, rec("C4", "G1", "N4")), 0);
    plat::close_file(static_cast<int>(fn));
    EXPECT_EQ(QDB_INSERT_RECORDS("T"), -1);
  }
  EXPECT_EQ(select("T", 1, "CODE", ""), stored);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, plat::from_utf8("ディスクの空き容量が足りません\r") + tran);
  // Asked again, the batch starts empty.
  ASSERT_EQ(insert("T", {rec("C4", "G1", "N4")}), -1);
  EXPECT_EQ(codes(select("T", 1, "CODE", "")), (std::vector<std::string>{"C1", "C2", "C3", "C4"}));
}

// A batch that writes flushes three times, whatever its size, four when it split a node: the
// catalogue with the in-use flag before its first write to the table; the data file before the
// index is written (an insert or an update: no entry reaches the disk before its record), and,
// when the batch handed out nodes, the index between those and the nodes that lead to them; the
// index before the data file for a deletion (no record is zeroed while an entry lists it); the
// last of the two before the flag is cleared. Work that writes nothing writes and flushes
// nothing.
TEST_P(Apply, ABatchFlushesThreeTimesAndFourWhenItSplitsANode) {
  ASSERT_EQ(insert("T", {rec("C1", "G1", "N1")}), -1);
  // One letter per event: w a write to the catalogue, index or data file; C, D, I a flush of
  // the catalogue, the data file, the index file.
  std::string events;
  testing::set_write_hook([&events] { events += 'w'; });
  plat::set_durable_flush_seam([&events](int fn) {
    const testing::Files S = testing::files();
    events += fn == S.DATA_FILENO ? 'D' : fn == S.INDEX_FILENO ? 'I' : fn == S.CATALOGUE_FILENO ? 'C' : '?';
    return false;
  });
  std::vector<std::string> many;
  for (int i = 10; i < 30; ++i) many.push_back(rec("C" + std::to_string(i), "G1", "N" + std::to_string(i)));
  struct Case {
    const char* what;
    std::function<void()> work;
    const char* flushes;  // "": nothing written
  };
  const Case cases[] = {
      {"insert of three", [] { EXPECT_EQ(insert("T", {rec("C2", "G1", "N2"), rec("C3", "G2", "N3"), rec("C4", "G2", "N4")}), -1); }, "CDI"},
      {"insert that splits nodes", [&] { EXPECT_EQ(insert("T", many), -1); }, "CDII"},
      {"update of two", [] { EXPECT_EQ(update("T", {rec("C2", "G3", "N2", "new"), rec("C3", "G2", "N3", "new")}), -1); }, "CDI"},
      // Its first record's keys stay as they were: the record alone is written.
      {"update stopped at its second record", [] { EXPECT_EQ(update("T", {rec("C1", "G1", "N1", "new"), rec("C9", "", "")}), 0); }, "CD"},
      {"update of a missing record", [] { EXPECT_EQ(update("T", {rec("C9", "", "")}), 0); }, ""},
      {"delete of two", [] { EXPECT_EQ(remove("T", {rec("C2", "", ""), rec("C4", "", "")}), -1); }, "CID"},
      {"empty batch", [] { EXPECT_EQ(insert("T", {}), -1); }, ""},
      {"selection", [] { EXPECT_EQ(select("T", 2, "GROUP", "G").size(), 22u); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    c.work();
    std::string flushes = events;
    std::erase(flushes, 'w');
    EXPECT_EQ(flushes, c.flushes) << events;
    if (flushes.empty()) {
      EXPECT_EQ(events, "");
      continue;
    }
    // The flag written and flushed first, cleared last.
    EXPECT_EQ(events.substr(0, 2), "wC") << events;
    EXPECT_EQ(events.back(), 'w') << events;
  }
}

// A rewrite in place that moves entries over a boundary of the disk's sectors goes in steps, the
// index flushed between them, so that no part of it a power cut keeps loses an entry that stays
// (the power-cut explorer checks the states): here the root of every key, twelve records of an
// earlier batch in it, gets one in front of them. One that moves nothing goes whole.
TEST_P(Apply, ARewriteThatMovesEntriesOverASectorBoundaryGoesInSteps) {
  std::vector<std::string> twelve;
  for (int i = 10; i < 22; ++i) {
    const std::string n = std::to_string(i);
    twelve.push_back(rec("C" + n, "G" + n, "N" + n));
  }
  ASSERT_EQ(insert("T", twelve), -1);
  std::string flushes;
  plat::set_durable_flush_seam([&flushes](int fn) {
    const testing::Files S = testing::files();
    flushes += fn == S.DATA_FILENO ? 'D' : fn == S.INDEX_FILENO ? 'I' : fn == S.CATALOGUE_FILENO ? 'C' : '?';
    return false;
  });
  ASSERT_EQ(insert("T", {rec("A1", "A1", "A1")}), -1);
  EXPECT_EQ(flushes, GetParam() ? "CDIII" : "CDII");
  flushes.clear();
  ASSERT_EQ(insert("T", {rec("Z1", "Z1", "Z1")}), -1);
  EXPECT_EQ(flushes, "CDI");
  std::vector<std::string> all = twelve;
  all.insert(all.begin(), rec("A1", "A1", "A1"));
  all.push_back(rec("Z1", "Z1", "Z1"));
  EXPECT_EQ(select("T", 1, "CODE", ""), all);
  EXPECT_EQ(select("T", 2, "GROUP", ""), all);
  EXPECT_EQ(select("T", 3, "NAME", ""), all);
}

TEST_P(Apply, TransactionFileLivesInThePrivateTemporaryFolder) {
  int fn = static_cast<int>(QDB_CREATE_TRAN("T"));
  ASSERT_GT(fn, 0);
  plat::close_file(fn);
  EXPECT_EQ(testing::table().transaction_file, plat::temp_folder() + "T.TRN");
  EXPECT_TRUE(plat::file_exists(plat::temp_folder() + "T.TRN"));
}

TEST_P(Apply, UpdateOrInsertIdiom) {
  write_batch("T", {rec("C1", "G1", "N1", "first")});
  EXPECT_EQ(QDB_UPDATE_RECORDS("T"), 0);
  EXPECT_EQ(data_file().size(), 0u);
  EXPECT_EQ(QDB_INSERT_RECORDS("T"), -1);
  EXPECT_TRUE(read_transaction("T").empty());
  EXPECT_EQ(update("T", {rec("C1", "G1", "N1", "second")}), -1);
  auto got = select("T", 1, "CODE", "");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], rec("C1", "G1", "N1", "second"));
  EXPECT_EQ(data_file().size(), 20u);
}

TEST_P(Apply, UpdateBatchStopsAtAMissingRecord) {
  ASSERT_EQ(insert("T", {rec("C1", "G1", "N1"), rec("C3", "G1", "N3")}), -1);
  EXPECT_EQ(update("T", {rec("C1", "G1", "N1", "new1"), rec("C2", "G1", "N2", "new2"),
                         rec("C3", "G1", "N3", "new3")}),
            0);
  EXPECT_EQ(read_transaction("T").size(), 3u);
  auto got = select("T", 1, "CODE", "");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], rec("C1", "G1", "N1", "new1"));
  EXPECT_EQ(got[1], rec("C3", "G1", "N3"));
}

// An update moves the record's entries under the keys whose value changed: a changed login
// name is found under the new name and no longer under the old one.
TEST_P(Apply, UpdateBringsTheOtherKeysUpToDate) {
  ASSERT_EQ(insert("T", {rec("C1", "G1", "ANNA"), rec("C2", "G1", "BERT"), rec("C3", "G2", "CARL")}), -1);
  ASSERT_EQ(update("T", {rec("C2", "G2", "ZOE", "moved")}), -1);
  EXPECT_TRUE(select("T", 3, "NAME", "BERT").empty());
  auto byname = select("T", 3, "NAME", "ZOE ");
  ASSERT_EQ(byname.size(), 1u);
  EXPECT_EQ(byname[0], rec("C2", "G2", "ZOE", "moved"));
  EXPECT_EQ(codes(select("T", 2, "GROUP", "G1  ")), (std::vector<std::string>{"C1"}));
  EXPECT_EQ(codes(select("T", 2, "GROUP", "G2  ")), (std::vector<std::string>{"C2", "C3"}));
  // unchanged keys are not touched: updating with the same keys keeps one entry each
  ASSERT_EQ(update("T", {rec("C2", "G2", "ZOE", "again")}), -1);
  EXPECT_EQ(select("T", 3, "NAME", "").size(), 3u);
  EXPECT_EQ(select("T", 2, "GROUP", "").size(), 3u);
  // and a deletion after the update takes out the moved entries
  ASSERT_EQ(remove("T", {rec("C2", "", "")}), -1);
  EXPECT_EQ(codes(select("T", 3, "NAME", "")), (std::vector<std::string>{"C1", "C3"}));
  EXPECT_EQ(codes(select("T", 2, "GROUP", "")), (std::vector<std::string>{"C1", "C3"}));
}

// A writer stopped at any write of an update (the one before the record is rewritten
// included): the same update run again ends as one whole update would, with the record under
// its new keys once and under its old keys no more.
TEST_P(Apply, UpdateRunAgainAfterAStopAtAnyWriteEndsAsOneUpdate) {
  const std::string moved = rec("C2", "G2", "ZOE", "moved");
  struct Stop {};
  int writes = 0, total = 0;
  for (int stop_at = 0; stop_at == 0 || stop_at < total; ++stop_at) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop_at));
    if (stop_at > 0) SetUp();
    ASSERT_EQ(insert("T", {rec("C1", "G1", "ANNA"), rec("C2", "G1", "BERT"), rec("C3", "G1", "CARL")}), -1);
    writes = 0;
    testing::set_write_hook([&] {
      if (++writes == stop_at) throw Stop{};
    });
    write_batch("T", {moved});
    if (stop_at == 0) {
      ASSERT_EQ(QDB_UPDATE_RECORDS("T"), -1);
      total = writes;
      ASSERT_GT(total, 4);
    } else {
      EXPECT_THROW((void)QDB_UPDATE_RECORDS("T"), Stop);  // stopped: no result
      testing::set_write_hook(nullptr);
      testing::reset();
      plat::close_all_files();
      open_database();
      ASSERT_EQ(update("T", {moved}), -1);
    }
    testing::set_write_hook(nullptr);
    EXPECT_EQ(select("T", 3, "NAME", "ZOE "), std::vector<std::string>{moved});
    EXPECT_EQ(codes(select("T", 3, "NAME", "BERT")), std::vector<std::string>{});
    EXPECT_EQ(codes(select("T", 2, "GROUP", "G2  ")), (std::vector<std::string>{"C2"}));
    EXPECT_EQ(codes(select("T", 2, "GROUP", "G1  ")), (std::vector<std::string>{"C1", "C3"}));
    EXPECT_EQ(codes(select("T", 3, "NAME", "")), (std::vector<std::string>{"C1", "C3", "C2"}));
    EXPECT_EQ(codes(select("T", 1, "CODE", "")), (std::vector<std::string>{"C1", "C2", "C3"}));
  }
}

TEST_P(Apply, DeleteTakesOutEveryEntryAndZeroesTheRecord) {
  ASSERT_EQ(insert("T", {rec("C1", "G1", "SAME"), rec("C2", "G1", "SAME"), rec("C3", "G1", "SAME")}), -1);
  const size_t idx_size = [] {
    std::string f;
    EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\T.IDX", f));
    return f.size();
  }();
  ASSERT_EQ(remove("T", {rec("C2", "xx", "xx")}), -1);  // only key 1 of the batch record counts
  EXPECT_EQ(codes(select("T", 1, "CODE", "")), (std::vector<std::string>{"C1", "C3"}));
  EXPECT_EQ(codes(select("T", 3, "NAME", "SAME")), (std::vector<std::string>{"C3", "C1"}));
  EXPECT_EQ(codes(select("T", 2, "GROUP", "")), (std::vector<std::string>{"C1", "C3"}));
  std::string dat = data_file();
  ASSERT_EQ(dat.size(), 60u);
  EXPECT_EQ(dat.substr(20, 20), std::string(20, '\0'));
  std::string f;
  EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\T.IDX", f));
  EXPECT_EQ(f.size(), idx_size);
  EXPECT_EQ(remove("T", {rec("C2", "", "")}), 0);  // not stored any more
  EXPECT_EQ(read_transaction("T").size(), 1u);
  ASSERT_EQ(insert("T", {rec("C2", "G9", "NEW")}), -1);  // the dead key-1 entry is reused
  EXPECT_EQ(codes(select("T", 1, "CODE", "")), (std::vector<std::string>{"C1", "C2", "C3"}));
}

// Records that follow one another in the batch and in the data file are zeroed together: the
// file ends as record-by-record zeroing leaves it, in every arrangement of the batch.
TEST_P(Apply, DeletedRunsOfRecordsAreZeroedAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<int> batch;  // codes C1..C6 are data records 1..6; C9 is not stored
    float result;
    std::set<int> zeroed;
  };
  const Case cases[] = {
      {"a run in file order", {2, 3, 4}, -1, {2, 3, 4}},
      {"a run and one apart", {1, 2, 5}, -1, {1, 2, 5}},
      {"backwards", {5, 4, 3}, -1, {3, 4, 5}},
      {"the last records of the file", {5, 6}, -1, {5, 6}},
      {"a run cut by a missing record", {2, 3, 9, 4}, 0, {2, 3}},
      {"one record", {6}, -1, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::vector<std::string> all;
    for (int i = 1; i <= 6; ++i) all.push_back(rec("C" + std::to_string(i), "G" + std::to_string(i % 2), "N"));
    ASSERT_EQ(insert("T", all), -1);
    const std::string before = data_file();
    std::vector<std::string> batch;
    for (int i : c.batch) batch.push_back(rec("C" + std::to_string(i), "", ""));
    EXPECT_EQ(remove("T", batch), c.result);
    const std::string after = data_file();
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::string> left;
    for (int i = 1; i <= 6; ++i) {
      const std::string want = c.zeroed.count(i) ? std::string(20, '\0') : before.substr((i - 1) * 20, 20);
      EXPECT_EQ(after.substr((i - 1) * 20, 20), want) << "record " << i;
      if (!c.zeroed.count(i)) left.push_back("C" + std::to_string(i));
    }
    EXPECT_EQ(codes(select("T", 1, "CODE", "")), left);
    EXPECT_EQ(select("T", 2, "GROUP", "G").size(), left.size());
    const FileCheck check = check_table_files(".\\DataBase\\T");
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  }
}

TEST_P(Apply, EmptyBatchesChangeNothing) {
  ASSERT_EQ(insert("T", {rec("C1", "G1", "N1")}), -1);
  for (auto apply : {QDB_INSERT_RECORDS, QDB_UPDATE_RECORDS, QDB_DELETE_RECORDS}) {
    write_batch("T", {});
    EXPECT_EQ(apply("T"), -1);
  }
  EXPECT_EQ(select("T", 1, "CODE", "").size(), 1u);
  EXPECT_EQ(QDB_INSERT_RECORDS("NOPE"), 0);
  EXPECT_EQ(QDB_OPEN_TRAN("NOPE"), 0);
}

TEST_P(Apply, UniqueKeyRefusesADuplicateAndKeepsTheBatch) {
  QdbTest::SetUp();
  open_database();
  make_table("U", 8, GetParam(), {{{"K", 1, 4, 1}}});
  // set the unique flag of key 1 by hand
  std::string idx;
  EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\U.IDX", idx));
  KeyDefinition kd = KeyDefinition::decode(std::string_view(idx).substr(1026, 1026));
  kd.unique_flag = 1;
  idx.replace(1026, 1026, kd.encode());
  ASSERT_EQ(plat::write_whole_file(".\\DataBase\\U.IDX", idx), 0);
  ASSERT_EQ(insert("U", {"AAAA0001"}), -1);
  EXPECT_EQ(insert("U", {"BBBB0002", "AAAA0003", "CCCC0004"}), 0);
  EXPECT_EQ(read_transaction("U").size(), 3u);
  EXPECT_EQ(select("U", 1, "K", "").size(), 2u);
  // the refused record was appended before its keys were looked at and stays without an entry
  std::string dat;
  EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\U.DAT", dat));
  EXPECT_EQ(dat.size(), 24u);
  EXPECT_EQ(insert("U", {"CCCC0004"}), -1);
  EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\U.DAT", dat));
  ASSERT_EQ(dat.size(), 32u);
  if (!GetParam()) {
    EXPECT_EQ(dat.substr(16), "AAAA0003CCCC0004");
  }
}

// Many records under one key-3 value: one batch finds their entries again after splits have
// moved them (new entries of that value placed in front), and deletes them in any order.
TEST_P(Apply, ManyEqualKeysUpdatedAndDeletedInOneBatch) {
  auto code = [](int i) { return "C" + std::to_string(100 + i); };
  std::vector<std::string> recs;
  for (int i = 0; i < 60; ++i) recs.push_back(rec(code(i), "G1", i < 45 ? "SAME" : "OTHR"));
  ASSERT_EQ(insert("T", recs), -1);

  // The oldest "SAME" first (the walk passes every other), then ten records join the value
  // in front, then more of the old ones leave it.
  std::vector<std::string> batch = {rec(code(0), "G1", "NEW")};
  for (int i = 45; i < 55; ++i) batch.push_back(rec(code(i), "G1", "SAME"));
  for (int i : {1, 30, 44, 12, 2}) batch.push_back(rec(code(i), "G1", "NEW"));
  ASSERT_EQ(update("T", batch), -1);
  std::set<std::string> same, fresh = {"C100", "C101", "C130", "C144", "C112", "C102"};
  for (int i = 0; i < 55; ++i)
    if (!fresh.count(code(i))) same.insert(code(i));
  auto set_of = [&](const std::vector<std::string>& v) {
    auto c = codes(v);
    EXPECT_EQ(std::set<std::string>(c.begin(), c.end()).size(), c.size()) << "an entry twice";
    return std::set<std::string>(c.begin(), c.end());
  };
  EXPECT_EQ(set_of(select("T", 3, "NAME", "SAME")), same);
  EXPECT_EQ(set_of(select("T", 3, "NAME", "NEW ")), fresh);

  // Deleted oldest first, newest first and in between, in one batch.
  std::vector<std::string> gone;
  for (int i : {3, 54, 4, 50, 20, 45, 21, 5}) {
    gone.push_back(rec(code(i), "", ""));
    same.erase(code(i));
  }
  ASSERT_EQ(remove("T", gone), -1);
  EXPECT_EQ(set_of(select("T", 3, "NAME", "SAME")), same);
  EXPECT_EQ(set_of(select("T", 3, "NAME", "")).size(), 52u);
  EXPECT_EQ(remove("T", {rec(code(3), "", "")}), 0);  // deleted already
}

// A delete starts where an earlier batch's walk met an entry only when the entry is still
// there: whatever the table went through between the batches, it writes the bytes that a
// program that kept nothing writes.
class KeptLookups : public QdbTest {};

TEST_F(KeptLookups, ALaterBatchWritesWhatAFreshProgramWrites) {
  auto code = [](int i) { return "C" + std::to_string(100 + i); };
  // Between the batches: nothing, more records of the value (splits move the entries),
  // records moved out of the value and back (their entries change places), a repair (a new
  // index, its nodes numbered anew).
  struct Case {
    const char* name;
    std::function<void()> between;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}},
      {"more of the value",
       [&] {
         std::vector<std::string> more;
         for (int i = 60; i < 100; ++i) more.push_back(rec(code(i), "G1", "SAME"));
         ASSERT_EQ(insert("T", more), -1);
       }},
      {"moved out and back",
       [&] {
         ASSERT_EQ(update("T", {rec(code(40), "G1", "OTHR"), rec(code(41), "G1", "OTHR")}), -1);
         ASSERT_EQ(update("T", {rec(code(40), "G1", "SAME"), rec(code(41), "G1", "SAME")}), -1);
       }},
      {"repaired",
       [&] {
         leave_flag_set("T");
         (void)select("T", 1, "CODE", "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string files[2];
    for (int keep = 0; keep < 2; ++keep) {
      SetUp();
      open_database();
      make_table("T", 20, true, {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 4, 7}}, {{"NAME", 1, 4, 11}}});
      std::vector<std::string> recs;
      for (int i = 0; i < 60; ++i) recs.push_back(rec(code(i), "G1", "SAME"));
      ASSERT_EQ(insert("T", recs), -1);
      // The oldest record: the walks of its value pass every other record's entries.
      ASSERT_EQ(remove("T", {rec(code(0), "", "")}), -1);
      c.between();
      if (!keep) {  // a program that starts afresh
        vmrdb::testing::reset();
        open_database();
      }
      ASSERT_EQ(remove("T", {rec(code(1), "", ""), rec(code(40), "", ""), rec(code(41), "", ""), rec(code(59), "", "")}),
                -1);
      std::string idx, dat;
      ASSERT_TRUE(plat::read_whole_file(".\\DataBase\\T.IDX", idx));
      ASSERT_TRUE(plat::read_whole_file(".\\DataBase\\T.DAT", dat));
      files[keep] = idx + dat;
      const FileCheck check = check_table_files(".\\DataBase\\T");
      EXPECT_TRUE(check.problems.empty()) << check.problems.front();
      EXPECT_EQ(select("T", 3, "NAME", "SAME").size(), c.name == std::string("more of the value") ? 95u : 55u);
    }
    EXPECT_TRUE(files[0] == files[1]) << "the batch wrote other bytes than a fresh program";
  }
}

}  // namespace
}  // namespace vmrdb::test
