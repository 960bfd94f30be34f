// What the library tells of a file that fails, within a caller's telling (QDB_BEGIN_TELLING): a
// file that fails again with the same error is named once, its later boxes kept back and counted
// as told, and a box of the caller's own about it too (QDB_FIRST_TOLD); a telling begun inside
// another starts afresh; outside a telling each failure is told. And which file error stopped a
// read at a step that is not its selection: the key bound, the open of its transaction file
// (QDB_LAST_SELECT_ERROR). A full disk is one failure, whatever file it stops.
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

bool ends_with(std::string_view path, std::string_view name) {
  return path.size() >= name.size() && path.substr(path.size() - name.size()) == name;
}

class TellingTest : public SmallTableTest {
 protected:
  void TearDown() override {
    plat::set_system_fault_seam(nullptr);
    while (told_open > 0) end();
    SmallTableTest::TearDown();
  }
  // From now on every call of `kind` about the file whose name ends so fails with EIO.
  static void fail_every(plat::SystemCall::Kind kind, std::string_view name) {
    plat::set_system_fault_seam([kind, name](const plat::SystemCall& call) {
      plat::SystemFault f;
      if (call.kind == kind && ends_with(call.path, name)) f.error = EIO;
      return f;
    });
  }
  static float select_all() { return QDB_SELECT_RECORDS("T", 1, std::string(64, '\0'), std::string(64, '\xFF')); }
  void begin() {
    QDB_BEGIN_TELLING();
    ++told_open;
  }
  void end() {
    QDB_END_TELLING();
    --told_open;
  }
  int told_open = 0;
};

const std::string DATA_FAILED = "ファイルの読み書きでエラーが発生しました\r.\\DataBase\\T.DAT\rエラー番号: 57";

TEST_F(TellingTest, AFileThatFailsAgainIsNamedOncePerTelling) {
  fail_every(plat::SystemCall::Kind::Read, "T.DAT");
  // Outside a telling: each failure.
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(select_all(), 0);
  ASSERT_EQ(env.boxes.size(), 2u);
  EXPECT_EQ(plat::to_utf8(env.boxes[1].text), DATA_FAILED);

  // Within one: the first box, the second kept back and counted.
  env.boxes.clear();
  begin();
  const int64_t told = QDB_BOXES_TOLD();
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(select_all(), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(plat::to_utf8(env.boxes[0].text), DATA_FAILED);
  EXPECT_EQ(QDB_BOXES_TOLD(), told + 2);
  // The caller's own box of the same file and error is kept back; of another error, or of
  // another file, shown once.
  EXPECT_FALSE(QDB_FIRST_TOLD(".\\DataBase\\T.DAT", 57));
  EXPECT_TRUE(QDB_FIRST_TOLD(".\\DataBase\\T.DAT", 61));
  EXPECT_FALSE(QDB_FIRST_TOLD(".\\DataBase\\T.DAT", 61));
  EXPECT_TRUE(QDB_FIRST_TOLD(".\\DataBase\\T.IDX", 57));

  // A telling inside it (the user's next key press in a picker's loop) starts afresh, and the
  // outer goes on with what it told.
  begin();
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(env.boxes.size(), 2u);
  end();
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(env.boxes.size(), 2u);
  end();

  // Over: each failure again.
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(env.boxes.size(), 3u);
  EXPECT_TRUE(QDB_FIRST_TOLD(".\\DataBase\\T.DAT", 57));
  EXPECT_TRUE(QDB_FIRST_TOLD(".\\DataBase\\T.DAT", 57));

  // The disk mended, the table serves.
  plat::set_system_fault_seam(nullptr);
  EXPECT_EQ(select_all(), -1);
}

// A full disk is one failure whatever file it stops: the catalogue's flag, then the new index of
// the repair that the flag left for the next open, then a transaction file of the caller's, all in
// one telling, are told in the first box alone. And whether a batch of the telling wrote to a
// table (QDB_TELLING_WROTE), which a flag that could not be set does not.
TEST_F(TellingTest, AFullDiskIsToldOncePerTellingWhateverFileItStops) {
  bool full = false;
  plat::set_system_fault_seam([&full](const plat::SystemCall& call) {
    using Kind = plat::SystemCall::Kind;
    plat::SystemFault f;
    if (call.kind != Kind::Write && call.kind != Kind::Flush && call.kind != Kind::Truncate) return f;
    // The flag's write reaches the catalogue; its flush is where the disk fills up.
    full = full || (call.kind == Kind::Flush && ends_with(call.path, ".QDB"));
    if (full) f.error = ENOSPC;
    return f;
  });
  begin();
  EXPECT_FALSE(QDB_TELLING_WROTE());
  EXPECT_EQ(insert("T", {rec(3)}), 0);
  EXPECT_FALSE(QDB_TELLING_WROTE()) << "the table was never written";
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(plat::to_utf8(env.boxes[0].text), "ディスクの空き容量が足りません\r" + std::string(CATALOGUE));
  const int64_t told = QDB_BOXES_TOLD();
  EXPECT_EQ(select_all(), 0);  // the repair's new index fails on the full disk
  EXPECT_FALSE(QDB_FIRST_TOLD(plat::temp_folder() + "T.TRN", plat::ERR_DISK_FULL));
  EXPECT_EQ(env.boxes.size(), 1u) << plat::to_utf8(env.boxes.back().text);
  EXPECT_GT(QDB_BOXES_TOLD(), told);
  // Another error of another file is news.
  EXPECT_TRUE(QDB_FIRST_TOLD(plat::temp_folder() + "T.TRN", 57));
  end();

  // Room made: the repair puts the table right, and a batch of a telling is noted as it writes.
  plat::set_system_fault_seam(nullptr);
  begin();
  EXPECT_EQ(insert("T", {rec(3)}), -1);
  EXPECT_TRUE(QDB_TELLING_WROTE());
  begin();
  EXPECT_FALSE(QDB_TELLING_WROTE()) << "a telling inside another starts afresh";
  end();
  end();
  EXPECT_FALSE(QDB_TELLING_WROTE());
  ASSERT_EQ(select_all(), -1);
  EXPECT_EQ(read_transaction("T").size(), 3u);
}

// A batch that a file stopped leaves its table to the repair of the next open; where that comes in
// a later telling (the user's next key press, however soon) and fails, the repair's box is news
// there, whatever failed it: the disk still full (its new index), or the catalogue whose flag it
// clears. Within that telling it is then told once. Asked after the repair had noted its own file,
// it answered itself: a full disk matches any file noted, and the catalogue is one of the table's
// files.
TEST_F(TellingTest, ARepairThatFailsInALaterTellingIsTold) {
  using Kind = plat::SystemCall::Kind;
  const struct {
    const char* name;
    int error;
    const char* batch_box;   // the first telling's, at the write of the data file
    const char* repair_box;  // the next one's
  } cases[] = {
      {"the disk full and staying so", ENOSPC, "ディスクの空き容量が足りません\r.\\DataBase\\T.DAT",
       "テーブルを修復できませんでした\rディスクの空き容量が足りません\r.\\DataBase\\T.IDX.NEW"},
      {"the catalogue failing at the flag's clearing", EIO, DATA_FAILED.c_str(),
       "テーブルを修復できませんでした\rファイルの読み書きでエラーが発生しました (エラー番号: 57)\r"
       ".\\DataBase\\TEST.QDB"},
  };
  for (const auto& c : cases) [&] {
    SCOPED_TRACE(c.name);
    env.boxes.clear();
    // The first write of the data file fails; then a full disk fails every write, flush and cut,
    // a failing disk every write of the catalogue.
    bool failing = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      plat::SystemFault f;
      const bool writes = call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate;
      if (!writes) return f;
      if (!failing && call.kind == Kind::Write && ends_with(call.path, "T.DAT")) {
        failing = true;
        f.error = c.error;
      } else if (failing && (c.error == ENOSPC || (call.kind == Kind::Write && ends_with(call.path, ".QDB")))) {
        f.error = c.error;
      }
      return f;
    });
    begin();
    EXPECT_EQ(insert("T", {rec(3)}), 0);
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(plat::to_utf8(env.boxes[0].text), c.batch_box);
    end();

    // The next key press, at once.
    begin();
    const int64_t told = QDB_BOXES_TOLD();
    EXPECT_EQ(select_all(), 0);
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(plat::to_utf8(env.boxes[1].text), c.repair_box);
    EXPECT_EQ(QDB_BOXES_TOLD(), told + 1);
    env.sleep10(200);
    EXPECT_EQ(select_all(), 0);
    EXPECT_EQ(env.boxes.size(), 2u) << "told twice in one telling";
    EXPECT_EQ(select_all(), 0);
    EXPECT_EQ(env.boxes.size(), 2u) << "told twice in one telling";
    end();

    // And in the key press after it, at once: the box of a moment ago was another key press's.
    begin();
    EXPECT_EQ(select_all(), 0);
    ASSERT_EQ(env.boxes.size(), 3u);
    EXPECT_EQ(plat::to_utf8(env.boxes[2].text), c.repair_box);
    end();

    // A full disk that this key press met first at a file of the caller's: the repair it then
    // stops is the same failure.
    if (c.error == ENOSPC) {
      begin();
      EXPECT_TRUE(QDB_FIRST_TOLD(plat::temp_folder() + "T.TRN", plat::ERR_DISK_FULL));
      EXPECT_EQ(select_all(), 0);
      EXPECT_EQ(env.boxes.size(), 3u) << plat::to_utf8(env.boxes.back().text);
      end();
    }

    // Room made: the repair puts the table right.
    plat::set_system_fault_seam(nullptr);
    ASSERT_EQ(select_all(), -1);
    EXPECT_EQ(read_transaction("T"), (std::vector<std::string>{rec(1), rec(2)}));
  }();
}

// A failing disk that stops a batch at its flag in the catalogue (the flag's write reached the
// file, its flush and the clearing failed), then, in the same telling, the repair that the flag
// left at its new index: one failure of the table's files, told once.
TEST_F(TellingTest, AFailingDiskThatStopsABatchAtItsFlagAndThenItsRepairIsToldOnce) {
  using Kind = plat::SystemCall::Kind;
  bool flag_written = false;
  plat::set_system_fault_seam([&](const plat::SystemCall& call) {
    plat::SystemFault f;
    if (call.kind != Kind::Write && call.kind != Kind::Flush && call.kind != Kind::Truncate) return f;
    if (call.path.find("DataBase") == std::string_view::npos) return f;  // the transaction file's disk is sound
    if (!flag_written && call.kind == Kind::Write && ends_with(call.path, ".QDB")) {
      flag_written = true;
      return f;
    }
    f.error = EIO;
    return f;
  });
  begin();
  EXPECT_EQ(insert("T", {rec(3)}), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(plat::to_utf8(env.boxes[0].text),
            "ファイルの読み書きでエラーが発生しました\r" + CATALOGUE + "\rエラー番号: 57");
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(env.boxes.size(), 1u) << plat::to_utf8(env.boxes.back().text);
  end();
  plat::set_system_fault_seam(nullptr);
  ASSERT_EQ(select_all(), -1);
  EXPECT_EQ(read_transaction("T"), (std::vector<std::string>{rec(1), rec(2)}));
}

// A repair that fails at a file of its own (the new index it writes), again and again within one
// telling (a key press that opens the table several times), is told in one box; the table's files
// themselves were never named. In the next telling it is told again.
TEST_F(TellingTest, ARepairThatFailsAgainIsToldOncePerTelling) {
  leave_flag_set("T");
  fail_every(plat::SystemCall::Kind::Write, "T.IDX.NEW");
  const std::string failed =
      "テーブルを修復できませんでした\rファイルの読み書きでエラーが発生しました (エラー番号: 57)\r.\\DataBase\\T.IDX.NEW";
  begin();
  const int64_t told = QDB_BOXES_TOLD();
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(select_all(), 0);
  ASSERT_EQ(env.boxes.size(), 1u) << plat::to_utf8(env.boxes.back().text);
  EXPECT_EQ(plat::to_utf8(env.boxes[0].text), failed);
  EXPECT_EQ(QDB_BOXES_TOLD(), told + 2) << "the box kept back counts as told";
  end();
  begin();
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(env.boxes.size(), 2u);
  end();
  plat::set_system_fault_seam(nullptr);
  EXPECT_EQ(select_all(), -1);
}

// A telling begun inside another (a picker's key press inside the one that opened it) starts
// afresh; when it ends, the outer one has back what it had noted, with what the inner one noted:
// the files it told, and a batch that wrote. Else the outer key press, having written before the
// picker, said afterwards that nothing had reached the database, and named its files again.
TEST_F(TellingTest, ATellingInsideAnotherGivesTheOuterOneBackWhatItNoted) {
  const std::string tran = plat::temp_folder() + "T.TRN";
  begin();
  ASSERT_EQ(insert("T", {rec(3)}), -1);
  EXPECT_TRUE(QDB_FIRST_TOLD(tran, 57));
  begin();
  EXPECT_FALSE(QDB_TELLING_WROTE());
  EXPECT_TRUE(QDB_FIRST_TOLD(tran, 57)) << "a telling inside another starts afresh";
  EXPECT_TRUE(QDB_FIRST_TOLD(".\\DataBase\\T.IDX", 57));
  end();
  EXPECT_TRUE(QDB_TELLING_WROTE());
  EXPECT_FALSE(QDB_FIRST_TOLD(tran, 57));
  EXPECT_FALSE(QDB_FIRST_TOLD(".\\DataBase\\T.IDX", 57));
  EXPECT_TRUE(QDB_FIRST_TOLD(".\\DataBase\\T.DAT", 57));
  // An inner telling that wrote: the outer one wrote too.
  end();
  begin();
  begin();
  ASSERT_EQ(insert("T", {rec(4)}), -1);
  end();
  EXPECT_TRUE(QDB_TELLING_WROTE());
  end();
  EXPECT_FALSE(QDB_TELLING_WROTE());
  EXPECT_TRUE(QDB_FIRST_TOLD(tran, 57)) << "outside any telling";
}

// What stopped a batch (QDB_LAST_BATCH_STOP): the error of the file that failed it, and whether it
// failed a read, before the batch's first write (a read, a look, or the repair its open set off
// opening or reading the old table) or a write (the making of its transaction file on a full disk
// among them); and a read refused by a repair that a file failed says which error
// (QDB_LAST_SELECT_ERROR), as a failed read of the table does: a repair that a full disk stopped
// is no damage of the table.
TEST_F(TellingTest, WhatStoppedABatchOrAReadIsTheFileThatFailedIt) {
  using Kind = plat::SystemCall::Kind;
  // The batch of rec(3) written to its transaction file (`left`: the table then left for the
  // repair, as a writer stopped in a batch leaves it), then applied with every call of `kind`
  // about the file whose name ends so failing with `error`.
  const auto insert_failing = [this](bool left, Kind kind, std::string_view name, int error) {
    write_batch("T", {rec(3)});
    if (left) leave_flag_set("T");
    plat::set_system_fault_seam([=](const plat::SystemCall& call) {
      plat::SystemFault f;
      if (call.kind == kind && ends_with(call.path, name)) f.error = error;
      return f;
    });
    const float applied = QDB_INSERT_RECORDS("T");
    plat::set_system_fault_seam(nullptr);
    return applied;
  };
  const auto stop_is = [](int error, bool reading) {
    const BatchStop s = QDB_LAST_BATCH_STOP();
    EXPECT_EQ(s.error, error);
    EXPECT_EQ(s.reading, reading);
  };
  EXPECT_EQ(insert_failing(false, Kind::Look, "T.IDX", EIO), 0);
  stop_is(57, true);
  EXPECT_EQ(insert_failing(false, Kind::Write, "T.DAT", EIO), 0);
  stop_is(57, false);
  // The repair that the batch's open sets off, failing: reading the old index; writing the new
  // one on a full disk.
  EXPECT_EQ(insert_failing(true, Kind::Look, "T.IDX", EIO), 0);
  stop_is(57, true);
  EXPECT_EQ(insert_failing(true, Kind::Write, "T.IDX.NEW", ENOSPC), 0);
  stop_is(61, false);
  EXPECT_FALSE(QDB_LAST_BATCH_WROTE());
  // The repair's own open of the data file, which takes it from every other desktop before
  // anything else of the table is read: a read.
  EXPECT_EQ(insert_failing(true, Kind::Open, "T.DAT", EIO), 0);
  stop_is(57, true);
  // The batch's transaction file made anew where a full disk refuses a new file: its making is
  // the batch's first write, as the cut of one that is there.
  ASSERT_EQ(plat::delete_file(plat::temp_folder() + "T.TRN"), 0);
  plat::set_system_fault_seam([](const plat::SystemCall& call) {
    plat::SystemFault f;
    if (call.creates && ends_with(call.path, "T.TRN")) f.error = ENOSPC;
    return f;
  });
  EXPECT_EQ(QDB_CREATE_TRAN("T"), 0);
  stop_is(61, false);
  plat::set_system_fault_seam(nullptr);
  // A read that such a repair refuses.
  leave_flag_set("T");
  plat::set_system_fault_seam([](const plat::SystemCall& call) {
    plat::SystemFault f;
    if (call.kind == Kind::Write && ends_with(call.path, "T.IDX.NEW")) f.error = ENOSPC;
    return f;
  });
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 61);
  // And one whose repair cannot open the data file.
  fail_every(Kind::Open, "T.DAT");
  EXPECT_EQ(select_all(), 0);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 57);
  plat::set_system_fault_seam(nullptr);
  EXPECT_EQ(insert("T", {rec(3)}), -1);
  stop_is(0, false);
  EXPECT_EQ(select_all(), -1);
  EXPECT_EQ(read_transaction("T"), (std::vector<std::string>{rec(1), rec(2), rec(3)}));
}

// A key bound that opens the table for its key definition, and the open of the selection's
// transaction file, stop a read as its selection does: the error of the file that failed them.
TEST_F(TellingTest, AKeyBoundOrATransactionFileThatAFileFailedSaysWhichError) {
  const auto bound = [] {
    IndexKey key;
    return QDB_SET_KEYS("T", 1, key, {"CODE", ""}, {"C00001", ""}, 1);
  };
  // A program that has not read the table yet: the bound opens it.
  vmrdb::testing::reset();
  plat::close_all_files();
  open_database();
  fail_every(plat::SystemCall::Kind::Open, "T.IDX");
  EXPECT_EQ(bound(), 0);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 57);
  plat::set_system_fault_seam(nullptr);
  EXPECT_EQ(bound(), -1);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 0);

  ASSERT_EQ(select_all(), -1);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 0);
  fail_every(plat::SystemCall::Kind::Open, "T.TRN");
  EXPECT_EQ(QDB_OPEN_TRAN("T"), 0);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 57);
  plat::set_system_fault_seam(nullptr);
  const int fn = static_cast<int>(QDB_OPEN_TRAN("T"));
  EXPECT_GT(fn, 0);
  EXPECT_EQ(QDB_LAST_SELECT_ERROR(), 0);
  if (fn > 0) plat::close_file(fn);
}

}  // namespace
}  // namespace vmrdb::test
