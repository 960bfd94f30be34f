// Tables in a file server's folder, as far as one machine shows them: the folder taken for a file
// server's (plat::testing::client_folders) makes the library read its tables with plain reads
// and keep nothing across opens; the same tests on the machine's own disk keep the mappings.
// (The real thing, two clients of one GlusterFS volume, is tests/shared_folder.cpp.)
// - A table file cut under a reader (by a copy of old files, or by someone outside the locks)
//   is told in a box naming it, never a crash; cut while a batch holds the table, on a file
//   server, the batch ends with the library's error for a file it cannot read.
// - What one open read (nodes, key definitions, descents, the header) is not used by a later
//   open after another process wrote the table.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/cp932.h"
#include "vmrdb/file_check.h"
#include "vmrdb/code_group_table.h"

namespace vmrdb::test {
namespace {

// A database on the machine's own disk, or (`server`) in a folder taken for a file server's.
class ServerBase : public CodeGroupTest {
 protected:
  void TearDown() override {
    plat::testing::keep_client_pages(false);
    CodeGroupTest::TearDown();
  }

  // Inserts the records in batches of ten.
  static void insert_all(const std::vector<std::string>& records) {
    for (size_t at = 0; at < records.size(); at += 10)
      ASSERT_EQ(insert(TABLE, std::vector<std::string>(records.begin() + at, records.begin() + std::min(at + 10, records.size()))), -1);
  }
  static std::string bytes_of(const std::string& path) {
    std::string b;
    EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
    return b;
  }
  static void cut(const std::string& path, uintmax_t length) { std::filesystem::resize_file(plat::os_path(path), length); }
};

class Server : public ServerBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ServerBase::SetUp();
    start(GetParam());
  }
};
class FileServer : public ServerBase {
 protected:
  void SetUp() override {
    ServerBase::SetUp();
    start(true);
  }
};

INSTANTIATE_TEST_SUITE_P(LocalDiskAndFileServer, Server, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FileServer" : "LocalDisk"; });

TEST_P(Server, ATableFileCutUnderAReaderIsToldNeverACrash) {
  std::vector<std::string> records;
  for (int i = 0; i < 300; ++i) records.push_back(rec(i, i % 2 ? "AA" : "BB"));
  ASSERT_NO_FATAL_FAILURE(insert_all(records));
  const std::string idx = DATA_PATH + ".IDX", dat = DATA_PATH + ".DAT";
  const std::string index_cut = plat::from_utf8("インデックスファイルが途中で切れています");
  const std::string data_size = plat::from_utf8("データファイルの大きさがレコード長に合いません");
  const std::string whole_index = bytes_of(idx), whole_data = bytes_of(dat);
  const uintmax_t node_records = whole_index.size() / INDEX_RECORD_LENGTH;
  ASSERT_GT(node_records, 30u);
  enum When { BetweenOpens, WhileTheOpenWaits };
  struct Case {
    const char* name;
    When when;
    std::string file;
    uintmax_t length;  // cut to
    std::string words;
  };
  const Case cases[] = {
      {"index cut inside a node, between two opens", BetweenOpens, idx, whole_index.size() - 500, index_cut},
      {"index cut to fewer nodes than it hands out, between two opens", BetweenOpens, idx, 20 * INDEX_RECORD_LENGTH, index_cut},
      {"data file cut inside a record, between two opens", BetweenOpens, dat, whole_data.size() - RECLEN * 100 - 5, data_size},
      {"index cut while the open waits for the data file", WhileTheOpenWaits, idx, 20 * INDEX_RECORD_LENGTH, index_cut},
      {"data file cut while the open waits", WhileTheOpenWaits, dat, RECLEN * 7 + 3, data_size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::reset();
    ASSERT_EQ(plat::write_whole_file(idx, whole_index), 0);
    ASSERT_EQ(plat::write_whole_file(dat, whole_data), 0);
    open_database();
    env.boxes.clear();
    // The reader has read the whole table (in place on a local disk) before the cut.
    ASSERT_EQ(select(TABLE, 1, "CODE", "").size(), records.size());
    if (c.when == BetweenOpens)
      cut(c.file, c.length);
    else
      testing::set_open_hook([&] {
        testing::set_open_hook(nullptr);
        cut(c.file, c.length);
      });
    const std::string index_after = c.file == idx ? whole_index.substr(0, c.length) : whole_index;
    const std::string data_after = c.file == dat ? whole_data.substr(0, c.length) : whole_data;
    EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, c.words + "\r" + c.file + "\r" + plat::from_utf8("DataBaseフォルダをバックアップから戻してください"));
    EXPECT_EQ(bytes_of(idx), index_after);
    EXPECT_EQ(bytes_of(dat), data_after);
  }
}

// On a file server nothing is mapped: an index cut while a batch holds the table (someone
// outside the locks) makes the next read of a node come back short, which ends the batch
// with the library's error naming the file. The batch wrote nothing (its writes wait for its
// end), so no repair builds an index from what is left: the next open tells the cut index. (On
// a local disk the program that cuts a file in place under a held table, outside the locks, is
// not provided for: the machine's one cache is read in place there.)
TEST_F(FileServer, AnIndexCutUnderAHeldTableEndsTheBatchWithItsError) {
  std::vector<std::string> records;
  for (int i = 0; i < 300; ++i) records.push_back(rec(i, i % 2 ? "AA" : "BB"));
  ASSERT_NO_FATAL_FAILURE(insert_all(records));
  const std::string idx = DATA_PATH + ".IDX", dat = DATA_PATH + ".DAT";
  const std::string data_before = bytes_of(dat);
  // The first record's insertion reads the root of key 1 when the index loses every node but
  // the roots.
  int reads = 0;
  testing::set_read_hook([&] {
    if (++reads == 1) cut(idx, static_cast<uintmax_t>(FIRST_NODE + 1) * INDEX_RECORD_LENGTH);
  });
  EXPECT_EQ(insert(TABLE, {rec(299, "BB", 'n'), rec(0, "AA", 'n')}), 0);
  testing::set_read_hook(nullptr);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, plat::from_utf8("ファイルの読み書きでエラーが発生しました") + "\r" + idx + "\r" +
                                   plat::from_utf8("エラー番号: ") + std::to_string(plat::ERR_INPUT_PAST_END));
  const testing::Files S = testing::files();
  EXPECT_EQ(S.INDEX_FILENO + S.DATA_FILENO + S.TRAN_FILENO, 0);
  EXPECT_EQ(bytes_of(CATALOGUE)[512 + 508], 0) << "nothing written";
  EXPECT_EQ(bytes_of(dat), data_before);
  env.boxes.clear();
  EXPECT_EQ(QDB_SELECT_RECORDS(TABLE, 1, std::string(64, '\0'), std::string(64, '\xFF')), 0);
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text, plat::from_utf8("インデックスファイルが途中で切れています") + "\r" + idx + "\r" +
                                   plat::from_utf8("DataBaseフォルダをバックアップから戻してください"));
}

// The client of a file server keeps the pages of the catalogue it holds open, as GlusterFS's
// does (plat::testing::keep_client_pages), while another desktop changes the catalogue: a look-up
// of a table reads the catalogue as the server has it. A table listed after this desktop read
// the catalogue is found (kept, it stayed unknown until a restart); a table whose entry was
// taken out and listed again in another block is opened through its new entry (kept, the old
// entry gave the table and its open told its index as another table's).
TEST_F(FileServer, ALookUpReadsTheCatalogueAsTheServerHasItNotAsTheClientKeptIt) {
  ASSERT_NO_FATAL_FAILURE(make_table("G", RECLEN, true, {{{"CODE", 1, 6, 1}}}, true));
  ASSERT_NO_FATAL_FAILURE(insert_all({rec(1, "HH"), rec(2, "HH")}));
  const std::vector<std::string> of_g = {rec(7, "GG"), rec(8, "GG")};
  ASSERT_EQ(insert("G", of_g), -1);
  const std::string listed = bytes_of(CATALOGUE);  // H in block 2, G in block 3
  ASSERT_EQ(listed.compare(2 * 512, 1, "G"), 0);
  const auto block = [](int n) { return static_cast<size_t>(n - 1) * 512; };
  const std::string free_entry = CatalogueEntry().encode(), g_entry = listed.substr(block(3), 512);
  struct Case {
    const char* name;
    std::string read_first, then;  // the catalogue as this desktop reads it first, as the other leaves it
  };
  std::string unlisted = listed, moved = listed;
  unlisted.replace(block(3), 512, free_entry);
  moved.replace(block(3), 512, std::string(512, '\0'));
  moved.replace(block(4), 512, g_entry);
  const Case cases[] = {{"a table listed since", unlisted, listed},
                        {"an entry taken out and listed again in another block", listed, moved}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::reset();
    ASSERT_EQ(plat::write_whole_file(CATALOGUE, c.read_first), 0);
    plat::testing::keep_client_pages(true);
    open_database();
    env.boxes.clear();
    ASSERT_EQ(select(TABLE, 1, "CODE", "").size(), 2u);
    ASSERT_EQ(plat::write_whole_file(CATALOGUE, c.then), 0);
    EXPECT_EQ(select("G", 1, "CODE", ""), of_g);
    EXPECT_EQ(select(TABLE, 1, "CODE", "").size(), 2u);
    for (const plat::BoxShown& b : env.boxes) ADD_FAILURE() << plat::to_utf8(b.text);
    plat::testing::keep_client_pages(false);
  }
}

// Another process writes the table between two opens of this one: splits in the deep tree of
// one key-2 value, updates moving records to another value, deletions. This process had read
// the table before (nodes, descents of the deep tree, the header); what it does afterwards acts
// on the table as the other left it: every key lists exactly what both wrote, and the files
// pass the structural check. It checks the table as its work reaches it, never reading it whole
// again, and takes nothing the other left for damage.
TEST_P(Server, WhatAnOpenReadIsNotUsedAfterAnotherProcessWrote) {
  std::map<int, std::string> model;
  std::vector<std::string> first;
  for (int i = 0; i < 400; ++i) first.push_back(rec(i, "AA"));
  ASSERT_NO_FATAL_FAILURE(insert_all(first));
  for (const std::string& r : first) model[code_of(r)] = r;
  // This process reads the table: the deep tree of "AA", and every key.
  ASSERT_EQ(select(TABLE, 2, "GROUP", "AA").size(), 400u);
  ASSERT_EQ(select(TABLE, 1, "CODE", "").size(), 400u);
  const int64_t looks = testing::whole_looks();

  // The other process: 200 more under "AA", 50 moved to "BB", 50 deleted.
  std::vector<std::string> more, moved, gone;
  for (int i = 400; i < 600; ++i) more.push_back(rec(i, "AA", 'q'));
  for (int i = 0; i < 50; ++i) moved.push_back(rec(i * 2, "BB", 'm'));
  for (int i = 0; i < 50; ++i) gone.push_back(rec(i * 2 + 101, "AA"));
  const pid_t pid = fork();
  if (pid == 0) {
    testing::reset();
    bool ok = qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD));
    for (size_t at = 0; ok && at < more.size(); at += 20)
      ok = qdb_ok(insert(TABLE, std::vector<std::string>(more.begin() + at, more.begin() + at + 20)));
    ok = ok && qdb_ok(update(TABLE, moved)) && qdb_ok(remove(TABLE, gone));
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const std::string& r : more) model[code_of(r)] = r;
  for (const std::string& r : moved) model[code_of(r)] = r;
  for (const std::string& r : gone) model.erase(code_of(r));

  // This process goes on, with what it read before still in memory.
  std::vector<std::string> mine, changed, deleted;
  for (int i = 600; i < 700; ++i) mine.push_back(rec(i, "AA", 'r'));
  for (int i = 0; i < 20; ++i) changed.push_back(rec(401 + i * 3, "CC", 'c'));
  for (int i = 0; i < 20; ++i) deleted.push_back(rec(300 + i, "AA"));
  ASSERT_NO_FATAL_FAILURE(insert_all(mine));
  ASSERT_EQ(update(TABLE, changed), -1);
  ASSERT_EQ(remove(TABLE, deleted), -1);
  for (const std::string& r : mine) model[code_of(r)] = r;
  for (const std::string& r : changed) model[code_of(r)] = r;
  for (const std::string& r : deleted) model.erase(code_of(r));

  std::vector<std::string> want;
  for (const auto& [code, r] : model) want.push_back(r);
  EXPECT_EQ(select(TABLE, 1, "CODE", ""), want);
  for (const char* group : {"AA", "BB", "CC"}) {
    SCOPED_TRACE(group);
    std::vector<std::string> in_group;
    for (const std::string& r : want)
      if (r.substr(6, 2) == group) in_group.push_back(r);
    std::vector<std::string> got = select(TABLE, 2, "GROUP", group);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, in_group);
  }
  EXPECT_TRUE(env.boxes.empty());
  EXPECT_EQ(testing::whole_looks(), looks);
  EXPECT_EQ(check_table_files(DATA_PATH).problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace vmrdb::test
