// A DataBase folder that cannot be reached (error 68: its file server, or this machine's client
// of it, gone) in a selection, a batch, a transaction file, a key bound or a table's short lock
// (taken or given back: an unlock raises nothing, as callers unlock on their way out): the call
// fails, the table is given up, the program goes on, and one box names the file; while a caller
// keeps the loss, no box, and the caller learns whether a batch that met it had begun writing.
#include <functional>
#include <optional>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/testing/testsupport.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

class FolderLostTest : public SmallTableTest {
 protected:
  // A program that has not read the table yet: a key bound opens it too.
  void start_afresh() {
    vmrdb::testing::reset();
    plat::close_all_files();
    open_database();
  }
  void TearDown() override {
    plat::set_open_fault_seam(nullptr);
    SmallTableTest::TearDown();
  }
};

// From now on every open of a file of the DataBase folder fails as a dead client's does.
void lose_the_folder_at_opens() {
  plat::set_open_fault_seam([](std::string_view path) {
    return path.find("/DataBase/") != std::string_view::npos ? plat::ERR_DEVICE_UNAVAILABLE : 0;
  });
}
// The batch's data file reaches the disk, then the folder is lost: its flush fails.
void lose_the_folder_after_writing() {
  plat::set_fault_seam([](int fn, int64_t offset) {
    return offset == plat::FAULT_AT_FLUSH && fn == vmrdb::testing::files().DATA_FILENO
               ? plat::FileFault{plat::ERR_DEVICE_UNAVAILABLE, 0}
               : plat::FileFault{};
  });
}

TEST_F(FolderLostTest, ACallThatMeetsALostFolderFailsAndTellsItOrLeavesItToItsCaller) {
  struct Case {
    const char* name;
    std::function<void()> lose;
    std::function<float()> call;
    const char* file;  // the file the box names: the one the call met
    FolderLost met;
  };
  const auto select_all = [] { return QDB_SELECT_RECORDS("T", 1, std::string(64, '\0'), std::string(64, '\xFF')); };
  const auto bound = [] {
    IndexKey key;
    return QDB_SET_KEYS("T", 1, key, {"CODE", ""}, {"C00001", ""}, 1);
  };
  const auto batch = [] {
    const int fn = static_cast<int>(QDB_CREATE_TRAN("T"));
    if (fn <= 0) return 0.0f;
    EXPECT_EQ(plat::put_record(fn, 1, rec(3)), 0);
    plat::close_file(fn);
    lose_the_folder_after_writing();
    return QDB_INSERT_RECORDS("T");
  };
  // This machine's client of the folder's server dies at the next call about it.
  std::optional<testsupport::LostClient> client;
  const auto lose_the_client = [&client] {
    client.emplace([](std::string_view p) { return p.find("DataBase/") != std::string_view::npos; },
                   [](const plat::SystemCall&) { return true; });
  };
  const Case cases[] = {
      {"a selection", lose_the_folder_at_opens, select_all, ".\\DataBase\\T.IDX", FolderLost::Unwritten},
      {"a key bound", lose_the_folder_at_opens, bound, ".\\DataBase\\T.IDX", FolderLost::Unwritten},
      {"a new transaction file", lose_the_folder_at_opens, [] { return QDB_CREATE_TRAN("T"); },
       ".\\DataBase\\T.IDX", FolderLost::Unwritten},
      {"a batch that had written its record", [] {}, batch, ".\\DataBase\\T.DAT", FolderLost::Written},
      {"a table's short lock", lose_the_client, [] { return static_cast<float>(QDB_TABLE_LOCK("T", 500)); },
       ".\\DataBase\\TEST.QDB", FolderLost::Unwritten},
      {"a short lock given back",
       [&] {
         ASSERT_EQ(QDB_TABLE_LOCK("T", 0), -1);
         lose_the_client();
       },
       [] {
         QDB_TABLE_UNLOCK("T");
         return 0.0f;
       },
       ".\\DataBase\\TEST.QDB", FolderLost::Unwritten},
  };
  for (const Case& c : cases) {
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (kept ? ", kept by its caller" : ", told"));
      start_afresh();
      env.boxes.clear();
      QDB_KEEP_FOLDER_LOST(kept);
      c.lose();
      EXPECT_EQ(c.call(), 0);
      plat::set_open_fault_seam(nullptr);
      plat::set_fault_seam(nullptr);
      client.reset();
      QDB_KEEP_FOLDER_LOST(false);
      const testing::Files S = testing::files();
      EXPECT_EQ(S.INDEX_FILENO + S.DATA_FILENO + S.TRAN_FILENO, 0);
      if (kept) {
        EXPECT_TRUE(env.boxes.empty());
        EXPECT_EQ(QDB_FOLDER_LOST(), c.met);
      } else {
        ASSERT_EQ(env.boxes.size(), 1u);
        EXPECT_EQ(env.boxes[0].text,
                  plat::from_utf8("ファイルのあるフォルダのファイルサーバーに接続できないため、読み書きできません\r") +
                      c.file);
      }
      // The folder back, the table serves again (a batch left half-way is repaired first), as it
      // was before the batch.
      EXPECT_EQ(select_all(), -1);
      if (read_transaction("T").size() == 3) ASSERT_EQ(remove("T", {rec(3)}), -1);
    }
  }
}

}  // namespace
}  // namespace vmrdb::test
