// Damaged table files against the application: its start, a read (the list of forms, a master),
// the drawing of a form number and a save, on an office that holds forms. Each damaged table is
// named in a box whose advice matches what is damaged (the rebuild of the index where it keeps
// every record, else the DataBase folder from a backup), before anything else is said or done;
// the application never takes a damaged table for an empty one: a table the catalogue lists is
// never made anew, no number is drawn over a damaged register, nothing is written into a damaged
// table, the guest button stays closed, and a broken parent link never ends a save in the
// internal error. A making of the database killed at any write (a first start, or a later start
// that makes a table the catalogue does not list) is finished by the next. And a save whose
// transaction file cannot be written and closed whole (the temporary folder's disk full at any
// write or at the close, another error of its disk) touches no table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/dbio.h"
#include "app/register.h"
#include "tests/masters_fixture.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/testing/walks.h"
#include "tests/overtime_fixture.h"
#include "tests/testsupport.h"
#include "vmrdb/qdb.h"

namespace {

using namespace overtime_fixture;

constexpr int ENTRY_NUMBER = 6, ENTRY_CONFIRM = 7, ENTRY_HOURS = 14, GUEST_BUTTON = 10;
const char* const NOT_DRAWN = "申請番号を採番できませんでした。登録を中止します。";
const char* const RESTORE = "DataBaseフォルダをバックアップから戻してください";
const char* const REBUILD = "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）";

std::string read_file(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(path, bytes)) << path;
  return bytes;
}
void change(const std::string& path, const std::function<void(std::string&)>& fn) { scenario::change_file(path, fn); }

using Damage = std::function<void(const std::string& database)>;

bool box_starting(const Program& run, const char* utf8) {
  for (const plat::BoxShown& b : run.env.boxes)
    if (b.text.rfind(cp(utf8), 0) == 0) return true;
  return false;
}

// An office whose seven tables all hold records: departments, employees, approvers, the counter,
// an overtime request with its register entry and a money form.
void seed_whole_office() {
  seed_office();
  seed_request(request("00000001"), app::MISYONIN);
  app::KinShinseiTranRecord money;
  money.SHINSEINUMBER = "00000002";
  money.SYAINNUMBER = "1001";
  money.DENPYOTYPE = "1";
  scenario::seed(app::KINSHINSEITRAN, {money.encode()});
  ASSERT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000002"), -1);
}

// A table that cannot be read at all (its index file empty, or its catalogue entry zeroed) is
// named when the program starts, before the login: no screen reads it for "not registered",
// "try again later" or an empty list, no number is drawn, nothing is saved. The start stops with
// code 1, and nothing is written.
TEST(DamagedFiles, ATableThatCannotBeReadAtAllIsNamedAtTheStart) {
  const std::string empty_help =
      "データファイルにはレコードがあるため、データを守るために起動を中止します。\r"
      "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。";
  const std::string catalogue_help =
      "表のファイルはあるため、データを守るために起動を中止します。\r"
      "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。";
  for (const app::TableDef* t : app::TABLES) {
    for (const bool index_emptied : {true, false}) {
      SCOPED_TRACE(std::string(t->name) + (index_emptied ? ": its index file emptied" : ": its catalogue entry zeroed"));
      Program run;
      const std::string db = run.folder + "DataBase/";
      seed_whole_office();
      if (index_emptied)
        change(db + t->base + ".IDX", [](std::string& b) { b.clear(); });
      else
        scenario::zero_catalogue_entry(db, *t);
      const auto files = run.database_files();
      const std::string box =
          index_emptied ? "インデックスファイルが空です: .\\DataBase\\" + std::string(t->base) + ".IDX\r" + empty_help
                        : "データベースのカタログファイルに登録されていない表があります: .\\DataBase\\PX40.QDB\r表: " +
                              std::string(t->name) + " (.\\DataBase\\" + t->base + ")\r" + catalogue_help;
      run.then([] { ADD_FAILURE() << "the program started"; });
      EXPECT_EQ(run.start(), 1);
      ASSERT_EQ(run.env.boxes.size(), 1u);
      scenario::expect_box(run, 0, box.c_str(), "Varnel");
      EXPECT_FALSE(run.env.window_shown);
      EXPECT_EQ(run.database_files(), files);
    }
  }
}

// Every file of the DataBase folder with its bytes, whatever its name (a file made counts too).
std::vector<std::pair<std::string, std::string>> folder_bytes(const Program& run) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> names = plat::list_files(run.folder + "DataBase");
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out.emplace_back(n, read_file(run.folder + "DataBase/" + n));
  return out;
}

// A table the catalogue lists was made: its two files gone, or holding nothing, or the one gone
// and the other emptied, or its data file alone gone (as a sync tool, an antivirus or a half-done
// restore leaves them), it is named with its lost files at the start, before anything is
// written, and never made anew as an empty table. Without the employee master the start stops
// before the login, so no guest button opens the masters to whoever comes.
TEST(DamagedFiles, ATableTheCatalogueListsWhoseFilesAreGoneIsNamedAndNeverMadeAnew) {
  enum class File { Kept, Emptied, Removed };
  struct Kind {
    const char* what;
    File idx, dat;
  };
  const Kind kinds[] = {{"both files emptied", File::Emptied, File::Emptied},
                        {"both files removed", File::Removed, File::Removed},
                        {"the index removed and the data file emptied", File::Removed, File::Emptied},
                        {"the index emptied and the data file removed", File::Emptied, File::Removed},
                        {"the data file removed", File::Kept, File::Removed}};
  struct Case {
    std::string what;
    std::vector<const app::TableDef*> tables;
    Kind kind;
  };
  std::vector<Case> cases;
  for (const app::TableDef* t : app::TABLES)
    for (const Kind& k : kinds) cases.push_back({std::string(t->name) + ", " + k.what, {t}, k});
  cases.push_back({"two tables, both files removed", {&app::SYAINMASTER, &app::SYONINTANTOUMASTER}, kinds[1]});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program run;
    const std::string db = run.folder + "DataBase/";
    seed_whole_office();
    std::string box = "データベースのカタログファイルに登録されている表のファイルが失われています: .\\DataBase\\PX40.QDB\r";
    for (const app::TableDef* t : c.tables) {
      const std::string base = ".\\DataBase\\" + std::string(t->base);
      for (const auto& [ext, how] : {std::pair{".IDX", c.kind.idx}, std::pair{".DAT", c.kind.dat}}) {
        if (how == File::Removed)
          ASSERT_EQ(plat::delete_file(db + t->base + ext), 0);
        else if (how == File::Emptied)
          change(db + t->base + ext, [](std::string& b) { b.clear(); });
      }
      box += "表: " + std::string(t->name) + "\r";
      if (c.kind.idx != File::Kept)
        box += (c.kind.idx == File::Removed ? "インデックスファイルが見つかりません: " : "インデックスファイルが空です: ") +
               base + ".IDX\r";
      box += (c.kind.dat == File::Removed ? "データファイルが見つかりません: " : "データファイルが空です: ") + base + ".DAT\r";
    }
    box += "表はカタログファイルに登録されているため、空の表として作り直さずに起動を中止します。\r"
           "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。";
    const auto files = folder_bytes(run);
    run.then([] { ADD_FAILURE() << "the program started"; });
    EXPECT_EQ(run.start(), 1);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    scenario::expect_box(run, 0, box.c_str(), "Varnel");
    EXPECT_FALSE(run.env.window_shown);
    EXPECT_EQ(app::state().PX40LIN_HWND, 0);
    EXPECT_EQ(folder_bytes(run), files);
  }
}

// A making of the database killed before any of its writes, truncations, flushes, closes or
// renames is finished by the next start, which runs told nothing, each table listed once:
//   - a first start leaves no catalogue in place (only its own, beside tables that hold no
//     record); had the catalogue been in place while the tables were made, the tables it listed
//     before the kill would be refused as gone;
//   - a later start that makes a table the catalogue does not list (its entry zeroed and its
//     files gone), in an office whose other tables hold records, leaves the table unlisted until
//     it is whole, and a copy of the catalogue beside it that says the making was under way; had
//     the table been listed before it was whole, it would be refused as gone, and had its files
//     stood unlisted without that copy, they would be refused as a damaged catalogue. The made
//     table is empty and the others keep their records.
struct Making {
  const char* id;  // in the test's name
  const char* what;
  std::function<void(const std::string& db)> before;
};
void PrintTo(const Making& m, std::ostream* os) { *os << m.what; }

const Making MAKINGS[] = {
    {"AFirstStart", "a first start", [](const std::string&) {}},
    {"ALaterStart", "a later start that makes the employee master again",
     [](const std::string& db) {
       seed_whole_office();
       scenario::unlist_table(db, app::SYAINMASTER);
     }},
};

// A making and the part of its file operations walked (the first start's in parts of about 6,
// of the 117 it had when they were set; the later start's of about 4, of its 36).
using KilledMaking = std::tuple<Making, testsupport::Part>;
std::vector<KilledMaking> killed_makings() {
  std::vector<KilledMaking> out;
  for (const testsupport::Part& part : testsupport::even_parts("Operations", 117, 6)) out.emplace_back(MAKINGS[0], part);
  for (const testsupport::Part& part : testsupport::even_parts("Operations", 36, 4)) out.emplace_back(MAKINGS[1], part);
  return out;
}

class KilledAtAnyWrite : public ::testing::TestWithParam<KilledMaking> {};

TEST_P(KilledAtAnyWrite, AMakingOfTheDatabaseKilledAtAnyWriteIsFinishedByTheNextStart) {
  // Kills are the subject here: the flush to the disk only costs time.
  plat::set_durable_flush_seam([](int) { return false; });
  const Making& making = std::get<0>(GetParam());
  const testsupport::Part& part = std::get<1>(GetParam());
  testsupport::PartWalk walk(part);
  for (int64_t kill_at = part.first; part.holds(kill_at); ++kill_at) {
    SCOPED_TRACE(std::string(making.what) + ", killed at file operation " + std::to_string(kill_at));
    Program run;
    making.before(run.folder + "DataBase/");
    std::vector<std::vector<std::string>> kept;
    for (const app::TableDef* t : app::TABLES)
      kept.push_back(t == &app::SYAINMASTER || !plat::name_taken(run.folder + "DataBase/PX40.QDB")
                         ? std::vector<std::string>{}
                         : scenario::all_records(*t));
    const std::vector<testsupport::ChildEnd> ends = testsupport::run_in_children({[kill_at] {
      int64_t seen = 0;
      plat::set_fault_seam([&](int, int64_t) {
        if (++seen == kill_at) testsupport::kill_this_process();
        return plat::FileFault{};
      });
      app::CREATEDATABASE();
      return 0;
    }});
    ASSERT_EQ(ends.size(), 1u);
    const bool killed = !ends[0].exited;
    if (killed) {
      ASSERT_EQ(ends[0].signal, testsupport::kill_signal());
    } else {
      ASSERT_EQ(ends[0].code, 0);
    }
    std::vector<std::vector<std::string>> found;
    run.then([&] {
         for (const app::TableDef* t : app::TABLES) found.push_back(scenario::all_records(*t));
       })
        .end();
    EXPECT_EQ(run.start(), 0);
    for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << "the next start showed: " << plat::to_utf8(b.text);
    EXPECT_EQ(found, kept);
    EXPECT_FALSE(plat::name_taken(run.folder + "DataBase/PX40.QDB.NEW"));
    std::string catalogue = read_file(run.folder + "DataBase/PX40.QDB");
    for (const app::TableDef* t : app::TABLES) {
      int listed = 0;
      for (size_t at = 512; at + 512 <= catalogue.size(); at += 512)
        listed += catalogue.compare(at, 254, plat::pad_bytes(t->name, 254)) == 0;
      EXPECT_EQ(listed, 1) << t->name;
    }
    if (killed)
      walk.walked(kill_at);
    else
      walk.ended(kill_at);
    if (!killed || HasFailure()) break;
  }
  plat::set_durable_flush_seam(nullptr);
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, KilledAtAnyWrite, ::testing::ValuesIn(killed_makings()),
                         [](const ::testing::TestParamInfo<KilledMaking>& i) {
                           return std::string(std::get<0>(i.param).id) + "_" + testsupport::part_name(std::get<1>(i.param));
                         });

// Index damage beside a sound data file, met at a read through a master screen: the box names
// the index and offers the rebuild where it keeps every record (Yes: the table is whole again,
// and the screen reads it); where records are held by no entry any more, it says to restore the
// DataBase folder, and the files stay as they were. A one-key table: what its one tree loses,
// no other key lists.
TEST(DamagedFiles, IndexDamageOffersTheRebuildWheneverItKeepsEveryRecord) {
  using masters_fixture::BUSYO;
  auto i32_at = [](const std::string& b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
  };
  // The index record of key 1's root, and where a node's slot 0 keeps its child.
  auto root_of = [&](const std::string& b) { return i32_at(b, 1026 + 988); };
  auto child_at = [](int32_t n) { return static_cast<size_t>(n - 1) * 1026 + 900; };
  const Damage child_past_end = [&](const std::string& db) {
    change(db + "PX40M01.IDX", [&](std::string& b) {
      const size_t at = child_at(root_of(b));
      ASSERT_NE(i32_at(b, at), 0);
      const int32_t past = static_cast<int32_t>(b.size() / 1026 + 2);
      for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(past) >> (8 * i));
    });
  };
  auto put_i32 = [](std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  };
  // The parent link of every node, the root's too, at a number past the end; the size kept.
  const Damage parents_past_end = [&](const std::string& db) {
    change(db + "PX40M01.IDX", [&](std::string& b) {
      const size_t nodes = b.size() / 1026;
      for (size_t n = 18; n <= nodes; ++n) put_i32(b, (n - 1) * 1026, static_cast<int32_t>(nodes + 5));
    });
  };
  // The root's first child names the root's second child as its parent.
  const Damage parent_at_sibling = [&](const std::string& db) {
    change(db + "PX40M01.IDX", [&](std::string& b) {
      const int32_t first = i32_at(b, child_at(root_of(b))), second = i32_at(b, child_at(root_of(b)) + 4);
      ASSERT_NE(first, 0);
      ASSERT_NE(second, 0);
      put_i32(b, static_cast<size_t>(first - 1) * 1026, second);
    });
  };
  const Damage leaf_zeroed = [&](const std::string& db) {
    change(db + "PX40M01.IDX", [&](std::string& b) {
      int32_t n = i32_at(b, child_at(root_of(b)));
      ASSERT_NE(n, 0);
      while (i32_at(b, child_at(n)) != 0) n = i32_at(b, child_at(n));
      std::fill(b.begin() + static_cast<std::ptrdiff_t>(child_at(n) - 900),
                b.begin() + static_cast<std::ptrdiff_t>(child_at(n) - 900 + 1026), '\0');
    });
  };
  struct Case {
    const char* name;
    Damage damage;
    const char* box;  // UTF-8
    bool rebuild;
  };
  const Case cases[] = {
      {"the root's first child entry led past the end of the index", child_past_end,
       "インデックスファイルが壊れています\rインデックスのノードのつながりが壊れています\r.\\DataBase\\PX40M01.IDX\r"
       "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）",
       true},
      {"every node's parent link past the end of the index, its size kept", parents_past_end,
       "インデックスファイルが壊れています\rインデックスのノードのつながりが壊れています\r.\\DataBase\\PX40M01.IDX\r"
       "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）",
       true},
      {"a node's parent link at another node of the index", parent_at_sibling,
       "インデックスファイルが壊れています\rインデックスのノードのつながりが壊れています\r.\\DataBase\\PX40M01.IDX\r"
       "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）",
       true},
      {"a leaf zeroed", leaf_zeroed,
       "インデックスファイルが壊れています\rデータファイルのレコードがインデックスから失われています\r"
       ".\\DataBase\\PX40M01.IDX\rDataBaseフォルダをバックアップから戻してください",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    run.without_login();
    const std::string db = run.folder + "DataBase/";
    std::vector<std::string> departments;
    for (int i = 1; i <= 15; ++i) {
      char code[3];
      std::snprintf(code, sizeof code, "%02d", i);
      departments.push_back(app::BusyoMasterRecord{code, cp("部署") + code}.encode());
    }
    scenario::seed(app::BUSYOMASTER, departments);
    c.damage(db);
    const auto files = run.database_files();
    run.env.answer_boxes({plat::ANSWER_YES});
    masters_fixture::open_master(run, BUSYO);
    masters_fixture::confirm_key(run, BUSYO, "07", 3);
    run.then([&] {
         ASSERT_FALSE(run.env.boxes.empty());
         scenario::expect_box(run, 0, c.box, "VmrDB", c.rebuild ? plat::Buttons::YesNo : plat::Buttons::Ok,
                              c.rebuild ? plat::Icon::Question : plat::Icon::Stop);
         if (c.rebuild) {
           EXPECT_EQ(run.env.boxes.size(), 1u);
           EXPECT_EQ(masters_fixture::text_of(11), cp("部署07"));
         }
       })
        .keys("\x1b")
        .end();
    EXPECT_EQ(run.start(), 0);
    if (c.rebuild)
      EXPECT_EQ(scenario::all_records(app::BUSYOMASTER), departments);
    else
      EXPECT_EQ(run.database_files(), files);
  }
}

// Sets the parent link of every node of the index at `path` below its roots to a number past its
// end, in place (the file keeps its identity and length, as another program's write leaves it),
// until the file's time of change has moved on from the one the program looked at.
void parent_links_below_the_roots_past_the_end(const std::string& path) {
  const int fn = plat::free_file();
  ASSERT_EQ(plat::open_binary(fn, path), 0);
  plat::FileGuard guard(fn);
  std::string head;
  ASSERT_EQ(plat::get_bytes(fn, 0, 17 * 1026, head), 0);
  int64_t length = 0;
  ASSERT_EQ(plat::file_length(fn, length), 0);
  const int64_t nodes = length / 1026;
  auto i32 = [](const std::string& b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
  };
  std::vector<int64_t> roots;
  for (int k = 1; k <= i32(head, 512); ++k) roots.push_back(i32(head, static_cast<size_t>(k) * 1026 + 988));
  std::string past(4, '\0');
  for (int i = 0; i < 4; ++i) past[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(nodes + 5) >> (8 * i));
  plat::FileStamp was, now;
  ASSERT_EQ(plat::file_stamp(fn, was), 0);
  do {
    for (int64_t n = 18; n <= nodes; ++n)
      if (std::find(roots.begin(), roots.end(), n) == roots.end()) ASSERT_EQ(plat::put_bytes(fn, (n - 1) * 1026, past), 0);
    ASSERT_EQ(plat::file_stamp(fn, now), 0);
  } while (now.mtime_ns == was.mtime_ns);
}

// Parent links broken while the program runs, after it looked at the department master whole:
// a read of a new code stays in the root and passes, and the save that follows, whose insertion
// carries the new largest key down to the root's last child (full, so it is split, which reads
// the node that child names as its parent), meets a bad link. It tells the damage as any other
// (the rebuild offered, for it keeps every record), never the internal error of a split that
// followed the link: Yes rebuilds and the department is saved; No leaves the files as they were.
TEST(DamagedFiles, AnInsertionThatMeetsABadParentLinkTellsTheDamageWithTheRebuild) {
  using masters_fixture::BUSYO;
  for (const int answer : {plat::ANSWER_YES, plat::ANSWER_NO}) {
    SCOPED_TRACE(answer == plat::ANSWER_YES ? "rebuilt" : "not rebuilt");
    Program run;
    run.without_login();
    const std::string db = run.folder + "DataBase/";
    std::vector<std::string> departments;
    // 01 to 21: the root leads to 01-07 and to a full node of 08-21.
    for (int i = 1; i <= 21; ++i) {
      char code[3];
      std::snprintf(code, sizeof code, "%02d", i);
      departments.push_back(app::BusyoMasterRecord{code, cp("部署") + code}.encode());
    }
    scenario::seed(app::BUSYOMASTER, departments);
    std::vector<std::pair<std::string, std::string>> damaged;
    masters_fixture::open_master(run, BUSYO);
    masters_fixture::confirm_key(run, BUSYO, "07", 3);
    run.then([&] {
         EXPECT_EQ(masters_fixture::text_of(11), cp("部署07"));
         EXPECT_TRUE(run.env.boxes.empty());
       })
        .fkey(8)
        .then([&] {
          parent_links_below_the_roots_past_the_end(db + "PX40M01.IDX");
          damaged = folder_bytes(run);
        })
        .type("22")
        .click(BUSYO.confirm)
        .then([&] { EXPECT_TRUE(run.env.boxes.empty()) << "the read of a new code met the damage"; })
        .type("部署22")
        .answers({plat::ANSWER_YES, answer})
        .fkey(12)
        .then([&] {
          ASSERT_GE(run.env.boxes.size(), 2u);
          EXPECT_EQ(run.env.boxes[0].text, cp("登録します。よろしいですか"));
          scenario::expect_box(run, 1,
                               "インデックスファイルが壊れています\rインデックスのノードのつながりが壊れています\r"
                               ".\\DataBase\\PX40M01.IDX\r"
                               "インデックスを作り直して修復しますか？（データファイルのレコードはそのまま使います）",
                               "VmrDB", plat::Buttons::YesNo, plat::Icon::Question);
          for (const plat::BoxShown& b : run.env.boxes) EXPECT_EQ(b.text.find(cp("ＱＤＢ内部")), std::string::npos);
          if (answer == plat::ANSWER_YES) EXPECT_EQ(run.env.boxes.size(), 2u);
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    if (answer == plat::ANSWER_YES) {
      departments.push_back(app::BusyoMasterRecord{"22", cp("部署22")}.encode());
      EXPECT_EQ(scenario::all_records(app::BUSYOMASTER), departments);
    } else {
      EXPECT_EQ(folder_bytes(run), damaged);
    }
  }
}

TEST(DamagedFiles, NoNumberIsDrawnOverADamagedRegisterAndNothingIsWrittenIntoIt) {
  const Damage cut_to_nothing = [](const std::string& db) { change(db + "PX40T00.DAT", [](std::string& b) { b.clear(); }); };
  const Damage one_record_short = [](const std::string& db) {
    change(db + "PX40T00.DAT", [](std::string& b) { b.resize(b.size() - 102); });
  };
  const Damage nodes_zeroed = [](const std::string& db) {
    change(db + "PX40T00.IDX", [](std::string& b) { std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.end(), '\0'); });
  };
  const Damage key1_root_zeroed = [](const std::string& db) {
    change(db + "PX40T00.IDX", [](std::string& b) {
      std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.begin() + scenario::INDEX_NODES_OFFSET + 1026, '\0');
    });
  };
  const Damage record_changed = [](const std::string& db) {
    change(db + "PX40T00.DAT", [](std::string& b) { b[102 + 3] = static_cast<char>(b[102 + 3] ^ 0x21); });
  };
  struct Case {
    const char* name;
    Damage damage;
    std::vector<const char*> library_box;  // its first lines, UTF-8
  };
  const Case cases[] = {
      {"the register's data file cut to nothing", cut_to_nothing,
       {"データファイルが壊れています", "インデックスにあるレコードがデータファイルから失われています"}},
      {"the register's data file a record short", one_record_short,
       {"データファイルが壊れています", "インデックスにあるレコードがデータファイルから失われています"}},
      {"the register's key trees zeroed", nodes_zeroed,
       {"インデックスファイルが壊れています", "データファイルのレコードがインデックスに一つもありません"}},
      {"the root of the register's key 1 zeroed, its rebuild declined", key1_root_zeroed,
       {"インデックスファイルが壊れています", "キーによってレコードの数が合いません"}},
      // Its key-2 entry still lists it: a rebuild would keep it (under the changed number).
      {"a byte of a registered number changed, its rebuild declined", record_changed,
       {"インデックスファイルが壊れています", "インデックスの項目がレコードと合いません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    const std::string db = run.folder + "DataBase/";
    seed_office();
    seed_request(request("00000001"), app::MISYONIN);
    seed_request(request("00000002"), app::SYONINCHU);
    seed_request(request("00000003"), app::MISYONIN);
    ASSERT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000003"), -1);
    c.damage(db);
    const std::vector<std::string> requests = request_bytes();
    const std::string register_idx = read_file(db + "PX40T00.IDX"), register_dat = read_file(db + "PX40T00.DAT");
    const std::string counter_dat = read_file(db + "PX40CTL.DAT");
    auto library_box_shown = [&] {
      for (const plat::BoxShown& b : run.env.boxes) {
        std::string head;
        for (const char* l : c.library_box) head += (head.empty() ? "" : "\r") + cp(l);
        if (b.text.rfind(head, 0) == 0 && b.text.find("PX40T00") != std::string::npos) return true;
      }
      return false;
    };
    // Every question of the library is answered No: the damage stays as it is.
    run.login("yamada", "pw")
        // The read: the list of forms says it could not read them, and shows none.
        .then([&] { run.env.boxes.clear(); })
        .answers({plat::ANSWER_NO, plat::ANSWER_NO})
        .menu("ShinseiList")
        .then([&] {
          EXPECT_TRUE(library_box_shown());
          EXPECT_TRUE(box_starting(run, "申請データを読み込めませんでした。"));
          EXPECT_EQ(list_numbers(), std::vector<std::string>{});
        })
        .keys("\x1b")
        // The draw and the save: no number over the damaged register, nothing written (the
        // library told the damage a moment ago, and does not again at once).
        .menu("ZangyouSinsei")
        .click(ENTRY_CONFIRM)
        .click(ENTRY_HOURS)
        .type("7.5\t月末の締め処理\t")
        .then([&] { run.env.boxes.clear(); })
        .answers({plat::ANSWER_NO, plat::ANSWER_YES, plat::ANSWER_YES})
        .fkey(12)
        .then([&] {
          EXPECT_TRUE(box_starting(run, NOT_DRAWN));
          EXPECT_FALSE(run.box_shown("登録します。よろしいですか"));
          EXPECT_EQ(text(ENTRY_NUMBER), "");
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(request_bytes(), requests);
    EXPECT_EQ(read_file(db + "PX40T00.IDX"), register_idx);
    EXPECT_EQ(read_file(db + "PX40T00.DAT"), register_dat);
    EXPECT_EQ(read_file(db + "PX40CTL.DAT"), counter_dat);
  }
}

// A damaged index header of the register is met at the first read: the box names the file and
// says to restore the DataBase folder, and the program ends with code 1.
TEST(DamagedFiles, ADamagedIndexHeaderEndsTheProgramWithWords) {
  Program run;
  const std::string db = run.folder + "DataBase/";
  seed_office();
  seed_request(request("00000001"), app::MISYONIN);
  change(db + "PX40T00.IDX", [](std::string& b) { std::fill(b.begin() + 523, b.begin() + 523 + 254, '\0'); });
  run.login("yamada", "pw").menu("ShinseiList");
  EXPECT_EQ(run.start(), 1);
  ASSERT_FALSE(run.env.boxes.empty());
  EXPECT_EQ(run.env.boxes.back().text, cp("インデックスファイルのヘッダが壊れています") + "\r.\\DataBase\\PX40T00.IDX\r" + cp(RESTORE));
}

// A catalogue that is a folder: the start names it and ends with code 1.
TEST(DamagedFiles, ACatalogueThatIsAFolderIsNamedAtTheStart) {
  Program run;
  const std::string db = run.folder + "DataBase/";
  seed_office();
  ASSERT_EQ(plat::delete_file(db + "PX40.QDB"), 0);
  ASSERT_EQ(plat::make_dir(db + "PX40.QDB"), 0);
  EXPECT_EQ(run.start(), 1);
  EXPECT_TRUE(run.box_shown("通常のファイルではないため使えません\r.\\DataBase\\PX40.QDB"));
}

// The employee master's data file cut short in an office with employees and no forms: the
// guest button stays closed, and the login says it cannot read the employee master (not that the
// name is not registered).
TEST(DamagedFiles, ADamagedEmployeeMasterGivesNoGuestButton) {
  Program run;
  const std::string db = run.folder + "DataBase/";
  seed_office();
  change(db + "PX40M02.DAT", [](std::string& b) { b.clear(); });
  run.then([&] { EXPECT_EQ(VMR_GETPROTECT(GUEST_BUTTON), 1); })
      .click(GUEST_BUTTON)
      .then([&] { EXPECT_EQ(app::state().PX40LIN_HWND, 2); })
      .answers({plat::ANSWER_NO})
      .login("yamada", "pw")
      .then([&] {
        EXPECT_TRUE(run.box_shown("データファイルが壊れています\r"
                                  "インデックスにあるレコードがデータファイルから失われています\r"
                                  ".\\DataBase\\PX40M02.DAT\r"
                                  "DataBaseフォルダをバックアップから戻してください"));
        EXPECT_TRUE(run.box_shown("社員マスタを読み込めないため、ログインできません。"));
        EXPECT_FALSE(run.box_shown("指定のログイン名は登録されていません"));
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

// The temporary folder's disk full (or another error of it) at every write of a batch's
// transaction file, where its gathered writes reach the file, and at its close: the batch
// fails before any table is touched, a box names the file, and the file is gone (it held the
// records in plain).
TEST(DamagedFiles, ABatchWhoseTransactionFileCannotBeWrittenWholeTouchesNoTable) {
  Program run;
  seed_office();
  const std::vector<std::string> before = scenario::all_records(app::SYAINMASTER);
  std::vector<std::string> batch;
  for (int i = 0; i < 400; ++i) batch.push_back(scenario::employee("N" + std::to_string(1000 + i), "新", "人", "01", "n" + std::to_string(i), "pw").encode());
  const std::string file = app::transaction_file(app::SYAINMASTER);
  struct Fault {
    const char* what;
    int error;
    size_t written;
  };
  const Fault faults[] = {{"disk full", plat::ERR_DISK_FULL, 0},
                          {"disk full half-way through a write", plat::ERR_DISK_FULL, 100},
                          {"an error of the disk", plat::ERR_DEVICE_IO, 0}};
  for (const Fault& fault : faults) {
    int64_t points = 0;
    for (int64_t at = 1;; ++at) {
      SCOPED_TRACE(std::string(fault.what) + " at operation " + std::to_string(at));
      // The operations of the transaction file handed to the caller: the library holds no table
      // while it is filled, so every file the seam meets that is not the catalogue is it.
      int64_t seen = 0;
      bool failed = false;
      int64_t failed_offset = 0;
      plat::set_fault_seam([&](int fn, int64_t offset) {
        const vmrdb::testing::Files S = vmrdb::testing::files();
        if (failed || fn == S.CATALOGUE_FILENO || fn == S.INDEX_FILENO || fn == S.DATA_FILENO || fn == S.TRAN_FILENO ||
            fn == 0)
          return plat::FileFault{};
        if (++seen != at) return plat::FileFault{};
        failed = true;
        failed_offset = offset;
        return plat::FileFault{fault.error, offset >= 0 ? fault.written : 0};
      });
      run.env.boxes.clear();
      const bool written = app::write_records(app::SYAINMASTER, app::WriteOp::Insert, batch);
      plat::set_fault_seam(nullptr);
      if (!failed) {  // every operation had its turn: the batch is stored whole
        EXPECT_TRUE(written);
        EXPECT_EQ(scenario::all_records(app::SYAINMASTER).size(), before.size() + batch.size());
        break;
      }
      ++points;
      EXPECT_FALSE(written);
      ASSERT_EQ(run.env.boxes.size(), 1u);
      const std::string want = fault.error == plat::ERR_DISK_FULL
                                   ? cp("一時フォルダのディスクの空き容量が足りないため、書き込みを中止しました。データベースには何も書き込んでいません。") + "\r" + file
                                   : cp("一時フォルダのファイルに書き込めないため、書き込みを中止しました。データベースには何も書き込んでいません。") + "\r" + file +
                                         "\r" + cp("エラー番号: ") + std::to_string(fault.error);
      EXPECT_EQ(run.env.boxes[0].text, want);
      EXPECT_FALSE(plat::file_exists(file));
      EXPECT_EQ(scenario::all_records(app::SYAINMASTER), before);
      if (failed_offset == plat::FAULT_AT_CLOSE) {
        EXPECT_EQ(at, points);  // the close comes last
      }
    }
    // Each record's write, the gathered writes reaching the file, and the close.
    EXPECT_EQ(points, static_cast<int64_t>(batch.size()) + 2);
    // The next fault kind starts from the table as it was.
    ASSERT_TRUE(app::write_records(app::SYAINMASTER, app::WriteOp::Delete, batch));
  }
  run.end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
