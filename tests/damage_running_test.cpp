// Index damage that another program makes while Varnel runs, met by a save whose batch walks into
// it, the rebuild declined: the damage is told once, the save is taken back and told as not saved,
// the program goes on to later work on other tables, and the next start, its rebuild accepted, has
// every table whole and as before the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/coding.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/masters_fixture.h"
#include "tests/overtime_fixture.h"
#include "vmrdb/file_check.h"

namespace {

using namespace overtime_fixture;

constexpr int ENTRY_CONFIRM = 7, ENTRY_HOURS = 14;
// Requests stored before: enough for the key trees of both tables to have levels below the root.
constexpr int STORED = 30;
const char* const REBUILD = "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）";

std::string number(int n) {
  char b[9];
  std::snprintf(b, sizeof b, "%08d", n);
  return b;
}

// Where key k's root names its parent: a node of the index that is no parent of it.
enum class Parent { Itself, Leaf, PastTheEnd };

// Sets the parent link of key k's root in the index at `path`, in place (the file keeps its
// identity and length, as another program's write leaves it), until the file's time of change
// has moved on from the one the program looked at.
void root_names_a_parent(const std::string& path, int k, Parent parent) {
  const int fn = plat::free_file();
  ASSERT_EQ(plat::open_binary(fn, path), 0);
  plat::FileGuard guard(fn);
  int64_t length = 0;
  ASSERT_EQ(plat::file_length(fn, length), 0);
  std::string b;
  ASSERT_EQ(plat::get_bytes(fn, 0, static_cast<size_t>(length), b), 0);
  auto node_at = [](int32_t n) { return static_cast<size_t>(n - 1) * 1026; };
  const int32_t root = plat::get_i32(b, static_cast<size_t>(k) * 1026 + 988);
  // The first leaf below the root, through the first child entry of each level.
  int32_t leaf = root;
  while (plat::get_i32(b, node_at(leaf) + 900) != 0) leaf = plat::get_i32(b, node_at(leaf) + 900);
  ASSERT_NE(leaf, root) << "the root leads to no node";
  const int32_t link = parent == Parent::Itself ? root
                       : parent == Parent::Leaf ? leaf
                                                : static_cast<int32_t>(length / 1026 + 3);
  std::string bytes(4, '\0');
  plat::put_i32(bytes, 0, link);
  plat::FileStamp was, now;
  ASSERT_EQ(plat::file_stamp(fn, was), 0);
  do {
    ASSERT_EQ(plat::put_bytes(fn, static_cast<int64_t>(node_at(root)), bytes), 0);
    ASSERT_EQ(plat::file_stamp(fn, now), 0);
  } while (now.mtime_ns == was.mtime_ns);
}

std::string bytes_of(const std::string& path) {
  std::string b;
  EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
  return b;
}

size_t boxes_asking_the_rebuild(const Program& run) {
  return static_cast<size_t>(std::count_if(run.env.boxes.begin(), run.env.boxes.end(), [](const plat::BoxShown& b) {
    const std::string ask = cp(REBUILD);
    return b.text.size() >= ask.size() && b.text.compare(b.text.size() - ask.size(), ask.size(), ask) == 0;
  }));
}

// The register's key 2 (the applicant) is met by the register entry's insertion, after the
// request was stored; the overtime requests' key 2 by the request's own insertion. Either way the
// batch that meets the damage stops before its first write, so the damaged table needs no taking
// back (nor could it be read for one): what the save wrote before is taken back at once, and the
// save is told as not saved in the screen's words.
TEST(DamageWhileRunning, ADamagedLinkMetByASaveWithTheRebuildDeclinedEndsNothing) {
  struct Case {
    const char* what;
    const app::TableDef* damaged;
    Parent parent;
    const char* told;  // the screen's words for the save taken back
  };
  const char* const entry_taken_back = "申請データに書き込めなかったため、伝票の保存を取り消しました。";
  const char* const form_not_written = "伝票に書き込めませんでした。何も保存していません。";
  const Case cases[] = {
      {"the register's key 2 root names itself its parent", &app::SHINSEITRAN, Parent::Itself, entry_taken_back},
      {"the register's key 2 root names a leaf its parent", &app::SHINSEITRAN, Parent::Leaf, entry_taken_back},
      {"the register's key 2 root names a parent past the end", &app::SHINSEITRAN, Parent::PastTheEnd, entry_taken_back},
      {"the requests' key 2 root names itself its parent", &app::ZANGYOUSHINSEITRAN, Parent::Itself, form_not_written},
      {"the requests' key 2 root names a parent past the end", &app::ZANGYOUSHINSEITRAN, Parent::PastTheEnd, form_not_written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder, damaged_idx, damaged_dat;
    std::vector<std::string> requests, entries;
    {
      Program run;
      folder = run.folder;
      const std::string base = run.folder + "DataBase/" + c.damaged->base;
      seed_office();
      for (int i = 1; i <= STORED; ++i) seed_request(request(number(i)), app::MISYONIN);
      ASSERT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", number(STORED)), -1);
      // The applicant keeps the masters too, for the later work below.
      app::SyainMasterRecord yamada = scenario::employee("1001", "山田", "太郎", "01", "yamada", "pw");
      yamada.MASTERKENGEN = 1;
      ASSERT_TRUE(app::write_records(app::SYAINMASTER, app::WriteOp::Update, {yamada.encode()}));
      run.login("yamada", "pw")
          .menu("ZangyouSinsei")
          // A first request saved: the program has looked at both tables and written them.
          .click(ENTRY_CONFIRM)
          .click(ENTRY_HOURS)
          .type("7.5\t月末の締め処理\t")
          .answers({plat::ANSWER_YES})
          .fkey(12)
          .then([&] {
            ASSERT_TRUE(request_of(number(STORED + 1)).has_value());
            requests = request_bytes();
            entries = entry_bytes();
            run.env.boxes.clear();
          })
          // The second one meets the damage another program made meanwhile.
          .click(ENTRY_CONFIRM)
          .click(ENTRY_HOURS)
          .type("2\t客先対応\t")
          .then([&] {
            root_names_a_parent(base + ".IDX", 2, c.parent);
            damaged_idx = bytes_of(base + ".IDX");
            damaged_dat = bytes_of(base + ".DAT");
          })
          .answers({plat::ANSWER_YES, plat::ANSWER_NO})
          .fkey(12)
          .then([&] {
            EXPECT_EQ(boxes_asking_the_rebuild(run), 1u);
            ASSERT_FALSE(run.env.boxes.empty());
            EXPECT_EQ(run.env.boxes.back().text.rfind(cp(c.told), 0), 0u) << plat::to_utf8(run.env.boxes.back().text);
            EXPECT_EQ(bytes_of(base + ".IDX"), damaged_idx);
            EXPECT_EQ(bytes_of(base + ".DAT"), damaged_dat);
            // The other table as before the save.
            if (c.damaged == &app::SHINSEITRAN) EXPECT_EQ(request_bytes(), requests);
            else EXPECT_EQ(entry_bytes(), entries);
            run.env.boxes.clear();
          })
          // Later work on another table goes on.
          .keys("\x1b");
      masters_fixture::open_master(run, masters_fixture::BUSYO);
      masters_fixture::confirm_key(run, masters_fixture::BUSYO, "01", 3);
      run.then([&] {
           EXPECT_EQ(masters_fixture::text_of(11), cp("総務部"));
           EXPECT_TRUE(run.env.boxes.empty());
         })
          .keys("\x1b")
          .end();
      EXPECT_EQ(run.start(), 0);
    }
    // The next start, the rebuild accepted: every table whole, the second request nowhere.
    {
      Program run;
      run.continue_in(folder);
      run.answers({plat::ANSWER_YES});
      run.login("yamada", "pw")
          .menu("ShinseiList")
          .then([&] {
            EXPECT_EQ(list_numbers().size(), static_cast<size_t>(STORED + 1));
            EXPECT_EQ(request_bytes(), requests);
            EXPECT_EQ(entry_bytes(), entries);
            // Asked once, by the first read that met the damaged table.
            EXPECT_EQ(boxes_asking_the_rebuild(run), 1u);
          })
          .keys("\x1b")
          .end();
      EXPECT_EQ(run.start(), 0);
      const std::string work = bytes_of(folder + "DataBase/PX40.WRK");
      EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](char ch) { return ch == '\0'; })) << "a slot is left";
      for (const app::TableDef* t : {&app::SHINSEITRAN, &app::ZANGYOUSHINSEITRAN})
        EXPECT_EQ(vmrdb::test::check_table_files(folder + "DataBase/" + t->base).problems, std::vector<std::string>{})
            << t->name;
    }
  }
}

}  // namespace
