// Start-up against what a real office folder can hold: a second copy, a lost index file, a file
// where the database folder should be, a catalogue made with another password, the settings of
// our own section, anything in the settings file's place that is not a whole settings file,
// folders and files the program cannot write, folders the desktops cannot share; the close
// question; the end signals, to the scripted program and to each real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>

#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "tests/first_start_fixture.h"
#include "tests/lost_fixture.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"
#include "vmrcal/vmrcal.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

const char* const CLOSE_QUESTION =
    "プログラムを終了する場合は極力メニューから終了を行ってください。\r"
    "強制的にプログラムを終了した場合、データが保証されない場合があります。\r"
    "プログラムを終了しますか\r";

TEST(Startup, ASecondCopyShowsItsMessageAndEndsHavingTouchedNothing) {
  Program run;
  int code = -1;
  {
    // The copy that runs already: it holds the program's lock until it is ended.
    testsupport::WaitingChild first([] { return plat::acquire_single_instance("VARNEL_VARNELAPP"); });
    ASSERT_TRUE(first.ready());
    code = run.start();
  }
  EXPECT_EQ(code, 0);
  ASSERT_EQ(run.env.boxes.size(), 1u);
  EXPECT_EQ(run.env.boxes[0].text, plat::from_utf8("Varnelは既に起動しています"));
  EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
  EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
  EXPECT_FALSE(plat::dir_exists(run.folder + "DataBase"));
  EXPECT_FALSE(run.env.window_shown);
}

TEST(Startup, AnIndexLostBesideItsRecordsStopsTheStartTouchingNothing) {
  Program first;
  scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
  ASSERT_EQ(plat::delete_file(first.folder + "DataBase/PX40M01.IDX"), 0);
  const auto before = first.database_files();
  first.end();  // never reached
  EXPECT_EQ(first.start(), 1);
  ASSERT_EQ(first.env.boxes.size(), 1u);
  EXPECT_EQ(first.env.boxes[0].text,
            plat::from_utf8("インデックスファイルが見つかりません: .\\DataBase\\PX40M01.IDX\r"
                            "データファイルにはレコードがあるため、データを守るために起動を中止します。\r"
                            "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。"));
  EXPECT_EQ(first.env.boxes[0].icon, plat::Icon::Stop);
  EXPECT_EQ(first.database_files(), before);
  EXPECT_FALSE(first.env.window_shown);
}

// A table the catalogue does not list, and whose files are not there, is new: it is registered
// and made beside the others, which keep their data. (One the catalogue lists was made: its
// files gone, it is named, tests/damaged_files_test.cpp.)
TEST(Startup, AnUnlistedTableWithoutFilesIsMadeAnewAndTheOtherTablesKeepTheirData) {
  Program run;
  scenario::seed(app::SYAINMASTER, {scenario::employee("E0000001", "山田", "太郎", "01", "yamada", "pw").encode()});
  ASSERT_NO_FATAL_FAILURE(scenario::unlist_table(run.folder + "DataBase/", app::BUSYOMASTER));
  run.end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
  EXPECT_TRUE(plat::file_exists(run.folder + "DataBase/PX40M01.IDX"));
  EXPECT_TRUE(scenario::all_records(app::BUSYOMASTER).empty());
  EXPECT_EQ(scenario::all_records(app::SYAINMASTER).size(), 1u);
  EXPECT_FALSE(plat::name_taken(run.folder + "DataBase/PX40.QDB.NEW"));
}

// A later start that makes a table the catalogue does not list leaves, where it stops, a copy of
// the catalogue beside it (PX40.QDB.NEW) that says a making was under way. The next start
// finishes it, told nothing: the table not listed whose data file holds no record (its index
// made without its keys, its data file not yet made) is made anew, and a table listed already
// is kept with its records; the copy goes. A table not listed whose data file holds records is
// refused as before: no making leaves records there.
TEST(Startup, AMakingLeftUnfinishedBesideTheCatalogueIsFinishedByTheNextStart) {
  const std::string unlisted_help =
      "データベースのカタログファイルに登録されていない表があります: .\\DataBase\\PX40.QDB\r"
      "表: BUSYOMASTER (.\\DataBase\\PX40M01)\r"
      "表のファイルはあるため、データを守るために起動を中止します。\r"
      "DataBaseフォルダをバックアップから戻してから、もう一度起動してください。";
  const struct {
    const char* what;
    std::function<void(const std::string& db)> left;
    size_t departments;  // after the start; npos: the start stops with the box above
  } cases[] = {
      {"the department master unlisted, its index without keys and no data file",
       [](const std::string& db) {
         scenario::zero_catalogue_entry(db, app::BUSYOMASTER);
         scenario::change_file(db + "PX40M01.IDX", [](std::string& b) { b.resize(1026); });
         ASSERT_EQ(plat::delete_file(db + "PX40M01.DAT"), 0);
       },
       0},
      {"the department master listed again and whole", [](const std::string&) {}, 1},
      {"the department master unlisted with its records",
       [](const std::string& db) { scenario::zero_catalogue_entry(db, app::BUSYOMASTER); }, std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program run;
    const std::string db = run.folder + "DataBase/";
    scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    scenario::seed(app::SYAINMASTER, {scenario::employee("E0000001", "山田", "太郎", "01", "yamada", "pw").encode()});
    ASSERT_EQ(plat::copy_file(db + "PX40.QDB", db + "PX40.QDB.NEW"), 0);
    c.left(db);
    const auto before = run.database_files();
    if (c.departments == std::string::npos) {
      run.then([] { ADD_FAILURE() << "the program started"; });
      EXPECT_EQ(run.start(), 1);
      ASSERT_EQ(run.env.boxes.size(), 1u);
      EXPECT_EQ(run.env.boxes[0].text, plat::from_utf8(unlisted_help));
      EXPECT_EQ(run.database_files(), before);
      continue;
    }
    size_t departments = 0, employees = 0;
    run.then([&] {
         departments = scenario::all_records(app::BUSYOMASTER).size();
         employees = scenario::all_records(app::SYAINMASTER).size();
       })
        .end();
    EXPECT_EQ(run.start(), 0);
    for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << plat::to_utf8(b.text);
    EXPECT_EQ(departments, c.departments);
    EXPECT_EQ(employees, 1u);
    EXPECT_FALSE(plat::name_taken(db + "PX40.QDB.NEW"));
  }
}

// A look at the DataBase folder's files that fails (a disk that cannot read them), or a read of
// the catalogue's entries, stops the start in one box that names the file and the error, before
// anything is written: the file is not taken for a missing or empty one, which would make a table
// anew or stop with damage words, nor for one that cannot be written, and no run-time error ends
// the program. On a file server, the look-up of a table in the catalogue looks at the table's
// files as the server has them: one that fails there is named, not the catalogue.
TEST(Startup, AFileTheStartCannotLookAtIsNamedWithTheError) {
  const struct {
    const char* name;
    plat::SystemCall::Kind kind;
    int from;         // the call of that kind about the file that fails first (1: every one)
    bool in_working;  // named as the working folder's file (else as the program names it)
    bool server = false;  // the DataBase folder on a file server
  } cases[] = {
      {"PX40.QDB", plat::SystemCall::Kind::Look, 1, true},
      {"PX40.QDB.NEW", plat::SystemCall::Kind::Look, 1, true},
      {"PX40M01.IDX", plat::SystemCall::Kind::Look, 1, true},
      {"PX40T00.DAT", plat::SystemCall::Kind::Look, 1, true},
      {"PX40.QDB", plat::SystemCall::Kind::Read, 2, false},  // its entries, once its head was read
      // The look-up's, after the start's own looks at the file (four as the working folder's,
      // two as the program names it).
      {"PX40M01.IDX", plat::SystemCall::Kind::Look, 7, false, true},
      {"PX40T00.DAT", plat::SystemCall::Kind::Look, 7, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.server ? " on a file server" : ""));
    Program run;
    scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    const auto before = run.database_files();
    const std::string file = std::string("DataBase/") + c.name;
    std::optional<lost_fixture::OnFileServer> server;
    if (c.server) server.emplace();
    int calls = 0;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const bool at = call.kind == c.kind && call.path.size() >= file.size() &&
                      call.path.substr(call.path.size() - file.size()) == file;
      return at && ++calls >= c.from ? plat::SystemFault{EIO, false} : plat::SystemFault{};
    });
    run.then([] { ADD_FAILURE() << "the program started"; });
    const int code = run.start();
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    const std::string named = c.in_working ? run.folder + "DataBase/" + c.name : std::string(".\\DataBase\\") + c.name;
    EXPECT_EQ(plat::to_utf8(run.env.boxes[0].text),
              "データベースのファイルを調べられませんでした: " + named +
                  "\rエラー番号: 57\r"
                  "フォルダ DataBase の状態と書き込みの権限を確かめてから、もう一度起動してください。");
    EXPECT_EQ(run.database_files(), before);
  }
}

// Whether a call of the file layer is of `kind` about the file whose system path ends with `tail`.
bool call_at(const plat::SystemCall& call, plat::SystemCall::Kind kind, const std::string& tail) {
  return call.kind == kind && call.path.size() >= tail.size() &&
         call.path.substr(call.path.size() - tail.size()) == tail;
}

const char* const RUN_TIME_ERROR = "予期しないエラー";
const char* const LOST_AT_START =
    "データベースのフォルダ (DataBase) に接続できないため、起動を中止します。\r"
    "ネットワークとファイルサーバーの様子を確かめてから、もう一度起動してください。";
const char* const CANNOT_GO_ON = "フォルダ DataBase の状態と書き込みの権限を確かめてから、もう一度起動してください。";

// The start's look at the DataBase folder that fails at every try (a disk that cannot read it:
// EIO; a client of its file server that has died), or its making that fails: one box naming the
// folder and the error (the lost folder's box for the dead client), code 1, nothing written;
// never the run-time error that came after the folder, taken for missing, was made again and
// again for five seconds.
TEST(Startup, ADatabaseFolderTheStartCannotLookAtOrMakeIsNamedWithTheError) {
  using Kind = plat::SystemCall::Kind;
  const struct {
    const char* name;
    bool database;     // an office's database is there
    Kind kind;         // the calls that fail...
    bool both_names;   // ...about the folder as the making names it, or by its whole path too
    int error;
    const char* words;  // the box's first words (the folder and the error follow); nullptr: the lost folder
  } cases[] = {
      {"every look as the making names it", true, Kind::Look, false, EIO, "データベースのフォルダを調べられませんでした: "},
      {"every look by either name", true, Kind::Look, true, EIO, "データベースのフォルダを調べられませんでした: "},
      {"every look, the client dead", true, Kind::Look, false, ENOTCONN, nullptr},
      {"its making", false, Kind::Name, false, EIO, "データベースのフォルダを作れませんでした: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (c.database) scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    const auto before = run.database_files();
    const std::string whole = plat::os_path(plat::working_folder() + "DataBase");
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const bool at = call.kind == c.kind && (call.path == "./DataBase" || (c.both_names && call.path == whole));
      return at ? plat::SystemFault{c.error, false} : plat::SystemFault{};
    });
    run.then([] { ADD_FAILURE() << "the program started"; });
    const int code = run.start();
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.env.boxes.size(), 1u) << plat::to_utf8(run.env.boxes.back().text);
    const std::string told = plat::to_utf8(run.env.boxes[0].text);
    EXPECT_EQ(told.find(RUN_TIME_ERROR), std::string::npos) << told;
    if (c.words)
      EXPECT_EQ(told, c.words + plat::to_utf8(plat::working_folder()) + "DataBase\rエラー番号: 57\r" + CANNOT_GO_ON);
    else
      EXPECT_EQ(told, LOST_AT_START);
    EXPECT_EQ(run.database_files(), before);
  }
}

// A step of the database's making whose file fails (a write, a read) names that file, the
// catalogue of the making among them, in the one box of the start with the table, the step and
// the error. The catalogue in place whose first read fails is told in the database's one box
// naming it and the error, without a second box of the start's that names neither.
TEST(Startup, AStepOfTheMakingThatFailsNamesItsFile) {
  using Kind = plat::SystemCall::Kind;
  // The start's box: the table, the step and the file, with EIO's number.
  const auto making = [](const char* table, const char* step, const char* file) {
    return std::string("データベースを準備できませんでした。\r表: ") + table + "\r手順: " + step +
           "\rファイル: .\\DataBase\\" + file + "\rエラー番号: 57\r" + CANNOT_GO_ON;
  };
  const struct {
    const char* name;
    bool later;        // a later start that makes the money forms' table, else a first start
    Kind kind;
    const char* file;  // under DataBase/
    int nth;           // the call of that kind about the file that fails (the later ones pass)
    std::string told;
    const char* caption;
  } cases[] = {
      {"the making's catalogue, registering a table", true, Kind::Write, "PX40.QDB.NEW", 2,
       making("KINSHINSEITRAN", "QDB_INSERT_DATABASE", "PX40.QDB.NEW"), "Varnel"},
      {"the catalogue in place, listing the table made", true, Kind::Write, "PX40.QDB", 1,
       making("KINSHINSEITRAN", "QDB_INSERT_DATABASE", "PX40.QDB"), "Varnel"},
      {"a first start's catalogue, read to register a table", false, Kind::Read, "PX40.QDB.NEW", 2,
       making("CONTROLMASTER", "QDB_INSERT_DATABASE", "PX40.QDB.NEW"), "Varnel"},
      {"a table's index file", true, Kind::Write, "PX40T02.IDX", 1,
       making("KINSHINSEITRAN", "QDB_CREATE_HEAD", "PX40T02.IDX"), "Varnel"},
      {"the catalogue in place, read first", true, Kind::Read, "PX40.QDB", 1,
       "ファイルの読み書きでエラーが発生しました\r.\\DataBase\\PX40.QDB\rエラー番号: 57", "VmrDB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (c.later) {
      app::CREATEDATABASE();
      ASSERT_NO_FATAL_FAILURE(scenario::unlist_table(run.folder + "DataBase/", app::KINSHINSEITRAN));
    }
    int calls = 0;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      return call_at(call, c.kind, std::string("DataBase/") + c.file) && ++calls == c.nth ? plat::SystemFault{EIO, false}
                                                                                        : plat::SystemFault{};
    });
    run.then([] { ADD_FAILURE() << "the program started"; });
    const int code = run.start();
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.env.boxes.size(), 1u) << plat::to_utf8(run.env.boxes.back().text);
    scenario::expect_box(run, 0, c.told.c_str(), c.caption);
  }
}

// Where the folder's disk or file server takes no new file at the sharing check, though the
// folder looks writable (a volume the server holds read-only: EROFS; a full disk: ENOSPC), the
// start says so: a folder that cannot be written, a disk without room, not a folder the desktops
// cannot share. So is a file of the check that fails as a failing disk does (EIO): the file and
// the error, and to look at the disk or file server.
TEST(Startup, AFolderThatFailsAtTheSharingCheckIsToldForWhatItIs) {
  const struct {
    const char* name;
    bool database;
    int error;
    const char* words;
    const char* help;
    const char* number = nullptr;  // the file made for the check is named, with this error number
  } cases[] = {
      {"a read-only volume, a first start", false, EROFS, "作業フォルダに書き込めません: ",
       "書き込みの権限を確かめてから、もう一度起動してください。"},
      {"a read-only volume under the database", true, EROFS, "データベースのフォルダに書き込めません: ",
       "書き込みの権限を確かめてから、もう一度起動してください。"},
      {"a full disk under the database", true, ENOSPC, "ディスクの空き容量が足りません: ",
       "ディスクに空きを作ってから、もう一度起動してください。"},
      {"a quota used up, a first start", false, EDQUOT, "ディスクの空き容量が足りません: ",
       "ディスクに空きを作ってから、もう一度起動してください。"},
      {"a failing disk under the database", true, EIO, "共有フォルダを確かめるためのファイルでエラーが発生しました: ",
       "ディスクやファイルサーバーの状態を確かめてから、もう一度起動してください。", "57"},
      {"a failing disk, a first start", false, EIO, "共有フォルダを確かめるためのファイルでエラーが発生しました: ",
       "ディスクやファイルサーバーの状態を確かめてから、もう一度起動してください。", "57"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (c.database) scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    const auto before = run.database_files();
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const bool probe = call.kind == plat::SystemCall::Kind::Open &&
                         call.path.find(".varnel-share-check") != std::string_view::npos;
      return probe ? plat::SystemFault{c.error, false} : plat::SystemFault{};
    });
    run.then([] { ADD_FAILURE() << "the program started"; });
    const int code = run.start();
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    const std::string work = plat::to_utf8(plat::working_folder());
    const std::string folder = c.database ? work + "DataBase" : work.substr(0, work.size() - 1);
    const std::string named =
        c.number ? folder + "/" + plat::testing::share_check_file() + "\rエラー番号: " + c.number
                 : plat::to_utf8(plat::working_folder()) + (c.database ? "DataBase" : "");
    const std::string text = c.words + named + "\r" + c.help;
    scenario::expect_box(run, 0, text.c_str(), "Varnel");
    EXPECT_EQ(run.database_files(), before);
    EXPECT_EQ(plat::dir_exists(run.folder + "DataBase"), c.database);
  }
}

// This machine's client of the DataBase folder's file server keeps "not there" for the names of
// the folder that are there now, as an NFS client keeps trusting what it kept of a name it is to
// make (platform/files.cpp, above plat::look_at_name): every look at such a name is answered
// ENOENT until the server has answered for it. Per name: once the start makes, removes or
// renames that very name (the server's refusal of a name made new drops what the client kept of
// it). Else for every name at once, when the start first makes a name in the folder (the
// server's answer to a making tells the client that the folder changed since it looked).
// A listing of the folder (its names read, the folder given up) shows the names as the server
// has them; what the client does then (`at_listing`): nothing more (Keeps, as a client whose
// kept "not there" outlives the listing), drops every name it kept (Drops: NFS, whose open of
// the folder finds it changed, and the listing with attributes of NFS and FUSE), or the listing
// fails, at the disk (Fails: EIO) or with the client dead (Dies).
class KeptNotThere {
 public:
  enum class AtListing { Keeps, Drops, Fails, Dies };
  KeptNotThere(const std::string& db, bool per_name, AtListing at_listing = AtListing::Keeps,
               std::vector<std::string> only = {}) {
    for (const std::string& name : plat::list_files(db))
      if (only.empty() || std::find(only.begin(), only.end(), name) != only.end()) kept_.push_back("DataBase/" + name);
    plat::set_system_fault_seam([this, per_name, at_listing](const plat::SystemCall& call) {
      using Kind = plat::SystemCall::Kind;
      const std::string path(call.path);
      const bool probe = path.find(".varnel-share-check") != std::string::npos;
      // The folder as the start names it, once it looked at a hidden name so (the start looks at
      // the folder itself before that): its listing.
      if (hidden_ && path == "./DataBase") {
        if (call.kind == Kind::Look && at_listing == AtListing::Fails) return plat::SystemFault{EIO, false};
        if (call.kind == Kind::Look && at_listing == AtListing::Dies) return plat::SystemFault{ENOTCONN, false};
        if (call.kind == Kind::Close && at_listing == AtListing::Drops) kept_.clear();
      }
      const bool made = call.kind == Kind::Name || (call.kind == Kind::Open && !testsupport::path_exists(path));
      if (made && !probe && path.find("DataBase/") != std::string::npos) {
        if (!per_name) kept_.clear();
        kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const std::string& k) { return ends(path, k); }),
                    kept_.end());
      }
      if (call.kind == Kind::Open)
        kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const std::string& k) { return ends(path, k); }),
                    kept_.end());
      for (const std::string& k : kept_)
        if (call.kind == Kind::Look && ends(path, k)) {
          hidden_ = hidden_ || path.rfind("./", 0) == 0;
          return plat::SystemFault{ENOENT, false};
        }
      return plat::SystemFault{};
    });
  }
  ~KeptNotThere() { plat::set_system_fault_seam(nullptr); }
  KeptNotThere(const KeptNotThere&) = delete;
  KeptNotThere& operator=(const KeptNotThere&) = delete;

 private:
  static bool ends(const std::string& path, const std::string& tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  }
  std::vector<std::string> kept_;
  bool hidden_ = false;
};

// Another desktop's database is in place, and this desktop's client answers "not there" for each
// of its files (a client that looked before the other desktop's first start made them): the
// start takes it for a first start, and what it makes it makes only where no name is there, so
// the first name it finds taken sends it to look again. Nothing of the other desktop's is
// removed, emptied or replaced: where the client then shows the folder as it is, the start opens
// the database, told nothing; where it still hides the other names, the start says that another
// desktop made the database, to be started again. The next start opens the database whole.
TEST(Startup, ADatabaseTheLookMissedIsNeverMadeOverAndIsOpenedOnceSeen) {
  using namespace first_start_fixture;
  for (const bool per_name : {false, true}) {
    SCOPED_TRACE(per_name ? "the client kept each name until the server answered for it"
                          : "the client kept the names until the start made one");
    Program run;
    scenario::seed(app::BUSYOMASTER, {department("01").encode()});
    const auto before = run.database_files();
    {
      const KeptNotThere kept(run.folder + "DataBase", per_name);
      if (per_name) run.then([] { ADD_FAILURE() << "the program started"; });
      else run.end();
      const int code = run.start();
      EXPECT_EQ(code, per_name ? 1 : 0);
    }
    if (per_name) {
      ASSERT_EQ(run.env.boxes.size(), 1u);
      scenario::expect_box(run, 0,
                           "ほかのパソコンがデータベース (DataBase フォルダ) を作っているため、起動できませんでした。\r"
                           "しばらくしてから、もう一度起動してください。",
                           "Varnel");
    } else {
      for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << plat::to_utf8(b.text);
      EXPECT_FALSE(plat::name_taken(run.folder + "DataBase/PX40.QDB.NEW"));
    }
    EXPECT_EQ(run.database_files(), before);
    expect_one_whole_database_in(run.folder, {"01"});
  }
}

// Another desktop's first start was killed half-way: its catalogue of the making stands beside
// three tables it made, and this desktop's client answers "not there" for each of them until the
// server has answered for that name. Each name the start finds taken costs it a look, and it
// finishes what the other began: one whole database, told nothing.
TEST(Startup, AFirstStartTheLookMissedIsFinishedOnceSeen) {
  using namespace first_start_fixture;
  Program run;
  const std::string db = run.folder + "DataBase/";
  app::CREATEDATABASE();
  // What a first start killed before its fourth table leaves: its catalogue not yet in place.
  ASSERT_EQ(plat::replace_file(db + "PX40.QDB", db + "PX40.QDB.NEW"), 0);
  for (size_t t = 3; t < app::TABLES.size(); ++t)
    for (const char* ext : {".IDX", ".DAT"}) ASSERT_EQ(plat::delete_file(db + app::TABLES[t]->base + ext), 0);
  {
    const KeptNotThere kept(run.folder + "DataBase", true);
    run.end();
    EXPECT_EQ(run.start(), 0);
  }
  for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << plat::to_utf8(b.text);
  expect_one_whole_database_in(run.folder, {});
}

// On a file server, another desktop made files of the database a moment ago (its first start
// just put the catalogue in place, a later start made a table) and this desktop's client still
// answers "not there" for them: the start's look finds the tables without the catalogue, a table
// listed without its files, an index gone beside its records, a data file gone. Before it says
// that files were lost and to restore the folder, the start asks the folder's listing: the names
// it lists are looked at again. Where the client then answers as the server has it, the start
// opens the database, told nothing; where it still hides them, the start says that another
// desktop is making the database, to start again; a listing that fails is told with the folder
// and its error (the lost folder's box for a client that died). Never words of lost files or of
// a restore, and nothing written.
TEST(Startup, AFileTheClientStillHidesIsNeverToldAsLost) {
  using At = KeptNotThere::AtListing;
  const std::string busy =
      "ほかのパソコンがデータベース (DataBase フォルダ) を作っているため、起動できませんでした。\r"
      "しばらくしてから、もう一度起動してください。";
  const std::string not_looked = "データベースのフォルダを調べられませんでした: ";  // the folder follows
  const struct {
    const char* name;
    std::vector<std::string> hidden;
    At at_listing;
    std::string told;  // "": none, the start goes on
  } cases[] = {
      {"the catalogue, seen once listed", {"PX40.QDB"}, At::Drops, ""},
      {"the catalogue, still hidden", {"PX40.QDB"}, At::Keeps, busy},
      {"a listed table's two files, seen once listed", {"PX40T02.IDX", "PX40T02.DAT"}, At::Drops, ""},
      {"a listed table's two files, still hidden", {"PX40T02.IDX", "PX40T02.DAT"}, At::Keeps, busy},
      {"an index beside its records, seen once listed", {"PX40M01.IDX"}, At::Drops, ""},
      {"an index beside its records, still hidden", {"PX40M01.IDX"}, At::Keeps, busy},
      {"a data file, seen once listed", {"PX40T00.DAT"}, At::Drops, ""},
      {"a data file, still hidden", {"PX40T00.DAT"}, At::Keeps, busy},
      {"the catalogue, the listing failing", {"PX40.QDB"}, At::Fails, not_looked},
      {"an index, the client dying at the listing", {"PX40M01.IDX"}, At::Dies, LOST_AT_START},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    scenario::seed(app::BUSYOMASTER, {first_start_fixture::department("01").encode()});
    const auto before = run.database_files();
    {
      const lost_fixture::OnFileServer server;
      const KeptNotThere kept(run.folder + "DataBase", true, c.at_listing, c.hidden);
      if (c.told.empty()) run.end();
      else run.then([] { ADD_FAILURE() << "the program started"; });
      EXPECT_EQ(run.start(), c.told.empty() ? 0 : 1);
    }
    if (c.told.empty()) {
      for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << plat::to_utf8(b.text);
    } else {
      ASSERT_EQ(run.env.boxes.size(), 1u) << plat::to_utf8(run.env.boxes.back().text);
      const std::string told = c.told != not_looked ? c.told
                                                    : c.told + plat::to_utf8(plat::working_folder()) +
                                                          "DataBase\rエラー番号: 57\r" + CANNOT_GO_ON;
      scenario::expect_box(run, 0, told.c_str(), "Varnel");
    }
    EXPECT_EQ(run.database_files(), before);
    first_start_fixture::expect_one_whole_database_in(run.folder, {"01"});
  }
}

// A start whose disk fills up as it makes the database (a first start, a later start that makes
// a table) says that the disk is full, naming the file or folder it could not make or write, and
// to make room, in the words of a full disk at the sharing check, and stops (code 1): no
// run-time error, and no error number, table or step that would send the user after the
// permissions of the folder. (The next start finishes the making once there is room:
// tests/damaged_files_test.cpp.)
TEST(Startup, AStartOnAFullDiskSaysSoNamingTheFile) {
  using Kind = plat::SystemCall::Kind;
  const struct {
    const char* name;
    bool later;        // a later start that makes the money forms' table, else a first start
    Kind kind;         // the calls about the file that fail, from the first one on
    const char* file;  // under DataBase/ ("": the folder itself, named by its whole path)
  } cases[] = {
      {"a first start's catalogue", false, Kind::Write, "PX40.QDB.NEW"},
      {"a later start's copy of the catalogue", true, Kind::Write, "PX40.QDB.NEW"},
      {"a later start's table", true, Kind::Write, "PX40T02.IDX"},
      {"the work file made for the start's hold", false, Kind::Open, "PX40.WRK"},
      {"the DataBase folder", false, Kind::Name, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (c.later) {
      app::CREATEDATABASE();
      ASSERT_NO_FATAL_FAILURE(scenario::unlist_table(run.folder + "DataBase/", app::KINSHINSEITRAN));
    }
    const std::string file = std::string("DataBase") + (*c.file ? "/" : "") + c.file;
    bool met = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      if (!call_at(call, c.kind, file)) return plat::SystemFault{};
      met = true;
      return plat::SystemFault{ENOSPC, false};
    });
    run.then([] { ADD_FAILURE() << "the program started"; });
    const int code = run.start();
    plat::set_system_fault_seam(nullptr);
    EXPECT_TRUE(met);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.env.boxes.size(), 1u) << plat::to_utf8(run.env.boxes.back().text);
    const std::string named =
        *c.file ? std::string(".\\DataBase\\") + c.file : plat::to_utf8(plat::working_folder()) + "DataBase";
    const std::string text = "ディスクの空き容量が足りません: " + named + "\rディスクに空きを作ってから、もう一度起動してください。";
    scenario::expect_box(run, 0, text.c_str(), "Varnel");
  }
}

// Two desktops on a new folder: while one makes the database (held at its first write, under
// the start's hold), the other waits for that hold and then opens what the first made, and both
// work on one whole database. (Every moment, kills and many pairs: tests/first_start_test.cpp.)
TEST(Startup, ADesktopStartingWhileAnotherMakesTheDatabaseWaitsForItAndOpensWhatItMade) {
  using namespace first_start_fixture;
  Program run;
  run.env.set_real_time_sleeps(true);
  const Sync sync{testsupport::new_folder("sync")};
  const auto ends = testsupport::run_in_children({
      [&] {
        plat::set_fault_seam([&](int, int64_t) {
          if (!sync.heard("first.held")) {
            sync.say("first.held");
            (void)sync.wait_any({"second.waiting", "second.ended"});
          }
          return plat::FileFault{};
        });
        app::CREATEDATABASE();
        return 0;
      },
      [&] {
        const int code = desktop(run.folder, sync, "second", "02", [&] {
          app::testing::set_start_hold_hook([&](int look) {
            if (look == 1) sync.say("second.waiting");
          });
          (void)sync.wait_any({"first.held"});
        });
        sync.say("second.ended");
        return code;
      },
  });
  EXPECT_TRUE(ends[0].exited && ends[0].code == 0);
  expect_worked(ends[1], sync, "second");
  EXPECT_TRUE(sync.heard("second.waiting")) << "the second desktop did not wait for the start's hold";
  expect_one_whole_database(run, {"02"});
}

// A file server may answer desktops that make the DataBase folder and the work file at the same
// moment as if another had made them, with nothing made: the making of the folder told EEXIST
// (none there), the creating open of the work file told EEXIST or ENOENT (the folder gone again).
// The start makes them again and runs, told nothing, on one whole database.
TEST(Startup, AFolderOrWorkFileAFileServerLeftUnmadeIsMadeAgain) {
  using namespace first_start_fixture;
  const struct {
    const char* what;
    plat::SystemCall::Kind kind;
    const char* tail;
    int error;
    int times;
  } cases[] = {
      {"the folder's making told EEXIST", plat::SystemCall::Kind::Name, "/DataBase", EEXIST, 3},
      {"the work file's open told EEXIST", plat::SystemCall::Kind::Open, "DataBase/PX40.WRK", EEXIST, 2},
      {"the work file's open told ENOENT", plat::SystemCall::Kind::Open, "DataBase/PX40.WRK", ENOENT, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program run;
    run.env.set_real_time_sleeps(true);  // the script's end falls due once the program waits for input
    run.end();
    int left = c.times;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const std::string tail(c.tail);
      const bool at = call.kind == c.kind && call.path.size() >= tail.size() &&
                      call.path.substr(call.path.size() - tail.size()) == tail;
      return at && left > 0 && left-- > 0 ? plat::SystemFault{c.error, false} : plat::SystemFault{};
    });
    const int code = run.start();
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(code, 0);
    expect_one_whole_database_in(run.folder, {});
  }
}

// A file under the database folder's name: words that name it and say what to do, code 1, and
// the file as it was.
TEST(Startup, AFileWhereTheDatabaseFolderShouldBeIsToldInWords) {
  Program run;
  ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase", "not a folder"), 0);
  EXPECT_EQ(run.start(), 1);
  ASSERT_EQ(run.env.boxes.size(), 1u);
  EXPECT_EQ(run.env.boxes[0].text, plat::from_utf8("データベースのフォルダの名前がフォルダでないものに使われています: ") +
                                        plat::working_folder() + "DataBase\r" +
                                        plat::from_utf8("その名前のファイルを移すか名前を変えてから、もう一度起動してください。"));
  EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Stop);
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(run.folder + "DataBase", bytes));
  EXPECT_EQ(bytes, "not a folder");
}

TEST(Startup, TheDatabasePasswordIsASettingAndAnotherOneEndsTheProgram) {
  Program made;
  made.settings("[VARNEL]\r\nDATABASE_PASSWORD=123456\r\n");
  made.end();
  ASSERT_EQ(made.start(), 0);
  EXPECT_TRUE(made.env.boxes.empty());
  const auto files = made.database_files();

  // The same database opened with the default password.
  Program other;
  ASSERT_EQ(plat::make_dir(other.folder + "DataBase"), 0);
  for (const auto& [name, bytes] : files)
    ASSERT_EQ(plat::write_whole_file(other.folder + "DataBase/" + name, bytes), 0);
  other.end();  // never reached
  EXPECT_EQ(other.start(), 0);
  ASSERT_EQ(other.env.boxes.size(), 1u);
  EXPECT_EQ(other.env.boxes[0].text, plat::from_utf8("パスワードが違います"));
  EXPECT_FALSE(other.env.window_shown);
  EXPECT_EQ(other.database_files(), files);
}

// Only where nothing at all stands in the settings file's place do the built-in logins stand.
// Anything else there must be a whole settings file with our section, readable by this user:
// otherwise the start-up stops before anything is touched, naming the file and what is wrong.
TEST(Startup, OnlyNoSettingsFileAtAllGivesTheBuiltInLoginsAndAnythingElseMustBeWhole) {
  const std::string office = "[VARNEL]\r\nADMIN_LOGIN_NAME=chef\r\nADMIN_LOGIN_PASSWORD=geheim\r\n";
  // What stands in the settings file's place (the settings folder's VMRGUI.INI).
  enum Place { NONE, TEXT, FOLDER, PIPE, LINK_NOWHERE, LINK_TO_TEXT, TEXT_DENIED, FOLDER_DENIED, FOLDER_IS_A_FILE };
  struct Case {
    const char* name;
    Place place;
    std::string text;        // the file's bytes (TEXT, LINK_TO_TEXT, TEXT_DENIED)
    std::string in_working;  // a file in the working folder too; empty: none
    const char* admin;       // the start goes on with this ADMIN_LOGIN_NAME...
    const char* password;    // ...and this ADMIN_LOGIN_PASSWORD,
    const char* reason;      // or it stops saying this
  };
  const std::string cut = "[FONT]\r\nFONTSIZE=2\r\n" + office;
  // The office's file as a Windows editor saves it as "Unicode" (with its byte-order mark), and
  // in big-endian UTF-16 without one.
  auto utf16 = [](const std::string& ascii, bool little, bool mark) {
    std::string out = mark ? std::string(little ? "\xFF\xFE" : "\xFE\xFF") : std::string();
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const std::string repeated = " が二度目です。二度目のセクションのキーは読まれないため、一つのセクションにまとめてください。";
  const std::string ours_twice = "7 行目: セクション [VARNEL]" + repeated, font_twice = "6 行目: セクション [FONT]" + repeated;
  const Case cases[] = {
      {"no settings file: the built-in logins", NONE, "", "", "pxadmin", "qorvelantupinex", nullptr},
      {"the office's own", TEXT, "[FONT]\r\nFONTSIZE=2\r\n" + office, "", "chef", "geheim", nullptr},
      {"comments before the first section", TEXT, "; the office's settings: key=value\r\n" + office, "", "chef",
       "geheim", nullptr},
      {"written by a Linux editor", TEXT, "[VARNEL]\nADMIN_LOGIN_NAME=chef\nADMIN_LOGIN_PASSWORD=geheim\n", "", "chef",
       "geheim", nullptr},
      {"a link to the office's file elsewhere", LINK_TO_TEXT, office, "", "chef", "geheim", nullptr},
      {"only one in the working folder", NONE, "", office, "chef", "geheim", nullptr},
      {"our section without the administrator: none", TEXT, "[VARNEL]\r\nGUEST_LOGIN_WORD=gast\r\n", "", "", "",
       nullptr},
      {"cut after a whole line: a name without its password", TEXT, "[VARNEL]\r\nADMIN_LOGIN_NAME=boss\r\n", "",
       "boss", "", nullptr},
      {"cut between the last line's CR and LF: the value is whole", TEXT, office.substr(0, office.size() - 1), "",
       "chef", "geheim", nullptr},
      {"a folder", FOLDER, "", office, nullptr, nullptr, "通常のファイルではありません (フォルダや名前付きパイプなど)。"},
      {"a named pipe", PIPE, "", "", nullptr, nullptr, "通常のファイルではありません (フォルダや名前付きパイプなど)。"},
      {"a link that leads nowhere", LINK_NOWHERE, "", office, nullptr, nullptr, "リンクの先にファイルがありません。"},
      {"a settings folder this user may not look into", FOLDER_DENIED, "", office, nullptr, nullptr,
       "このユーザーには設定ファイルのフォルダを開く権限がありません。"},
      {"a settings folder that is a file", FOLDER_IS_A_FILE, "", office, nullptr, nullptr,
       "設定ファイルのフォルダとして指定された場所がフォルダではありません。"},
      {"not readable for this user", TEXT_DENIED, office, "", nullptr, nullptr, "このユーザーには読み取りの権限がありません。"},
      {"not readable, and a readable one in the working folder", TEXT_DENIED, office, office, nullptr, nullptr,
       "このユーザーには読み取りの権限がありません。"},
      {"empty", TEXT, "", "", nullptr, nullptr, "ファイルが空です。"},
      {"blank lines only", TEXT, "\r\n  \r\n", "", nullptr, nullptr, "ファイルが空です。"},
      {"4 KB of NUL bytes", TEXT, std::string(4096, '\0'), "", nullptr, nullptr,
       "1 行目: NUL バイトがあります。ファイルが壊れています。"},
      {"NUL bytes after whole lines", TEXT, office + std::string(512, '\0'), "", nullptr, nullptr,
       "4 行目: NUL バイトがあります。ファイルが壊れています。"},
      {"cut inside a section header", TEXT, cut.substr(0, cut.find("[VARNEL]") + 5), "", nullptr, nullptr,
       "3 行目: 行が改行で終わっていません。ファイルが途中で切れているおそれがあります (最後の行も改行で終えてください)。"},
      {"cut inside a key", TEXT, cut.substr(0, cut.find("ADMIN_LOGIN_NAME") + 9), "", nullptr, nullptr,
       "4 行目: 行が改行で終わっていません。ファイルが途中で切れているおそれがあります (最後の行も改行で終えてください)。"},
      {"cut inside the password's value", TEXT, cut.substr(0, cut.find("geheim") + 3), "", nullptr, nullptr,
       "5 行目: 行が改行で終わっていません。ファイルが途中で切れているおそれがあります (最後の行も改行で終えてください)。"},
      {"larger than a settings file", TEXT, office + std::string(plat::MAX_SETTINGS_BYTES, ' '), "", nullptr, nullptr,
       "設定ファイルとしては大きすぎます (1,048,576 バイトまで)。"},
      {"keys under no section", TEXT, "ADMIN_LOGIN_NAME=chef\r\n[FONT]\r\nFONTSIZE=2\r\n", "", nullptr, nullptr,
       "1 行目: キーがどのセクションにも入っていません。"},
      {"our section in lower case", TEXT, "[FONT]\r\nFONTSIZE=2\r\n\r\n[varnel]\r\nADMIN_LOGIN_NAME=chef\r\n", "",
       nullptr, nullptr, "4 行目: セクション名は [VARNEL] と大文字で書いてください。"},
      {"without our section", TEXT, "[FONT]\r\nFONTSIZE=2\r\n", "", nullptr, nullptr, "セクション [VARNEL] がありません。"},
      {"saved as UTF-16", TEXT, utf16(office, true, true), "", nullptr, nullptr,
       "文字コードが UTF-16 です。設定ファイルは CP932 (Shift_JIS) か UTF-8 で保存してください。"},
      {"UTF-16 big-endian without a byte-order mark", TEXT, utf16(office, false, false), "", nullptr, nullptr,
       "文字コードが UTF-16 です。設定ファイルは CP932 (Shift_JIS) か UTF-8 で保存してください。"},
      // The reader takes the first section of a name: the second one's keys would be lost.
      {"our section twice", TEXT, office + "[FONT]\r\nFONTSIZE=2\r\n\r\n[VARNEL]\r\nGUEST_LOGIN_WORD=gast\r\n", "",
       nullptr, nullptr, ours_twice.c_str()},
      {"another section twice", TEXT, "[FONT]\r\nFONTSIZE=2\r\n" + office + "[FONT]\r\nFONTSIZE=3\r\n", "", nullptr,
       nullptr, font_twice.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    const std::string file = plat::settings_folder() + "VMRGUI.INI";
    const std::string os_file = plat::os_path(file);
    const std::string os_folder = os_file.substr(0, os_file.rfind('/'));
    std::optional<scenario::DeniedAccess> denied;
    switch (c.place) {
      case NONE: break;
      case TEXT:
      case TEXT_DENIED: run.raw_settings(c.text); break;
      case FOLDER: testsupport::make_folders(os_file); break;
      case PIPE: ASSERT_TRUE(testsupport::make_fifo(os_file)); break;
      case LINK_NOWHERE: ASSERT_TRUE(testsupport::make_link(os_folder + "/gone.ini", os_file)); break;
      case LINK_TO_TEXT:
        ASSERT_EQ(plat::write_whole_file(run.folder + "office.ini", c.text), 0);
        ASSERT_TRUE(testsupport::make_link(plat::os_path(run.folder + "office.ini"), os_file));
        break;
      case FOLDER_DENIED: denied.emplace(os_folder); break;
      case FOLDER_IS_A_FILE:
        testsupport::remove_tree(os_folder);
        ASSERT_EQ(plat::write_whole_file(os_folder, "not a folder"), 0);
        break;
    }
    if (c.place == TEXT_DENIED) denied.emplace(os_file);
    if (!c.in_working.empty()) {
      ASSERT_EQ(plat::write_whole_file(run.folder + "VMRGUI.INI", c.in_working), 0);
    }
    if (c.admin) {
      run.then([&] {
           EXPECT_EQ(app::ADMIN_LOGIN_NAME(), c.admin);
           EXPECT_EQ(app::ADMIN_LOGIN_PASSWORD(), c.password);
         })
          .end();
      EXPECT_EQ(run.start(), 0);
      EXPECT_TRUE(run.env.boxes.empty());
      continue;
    }
    run.then([&] { ADD_FAILURE() << "the program started"; });
    EXPECT_EQ(run.start(), 1);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    const std::string text = "設定ファイルを読み込めません: " + plat::to_utf8(file) + "\r" + c.reason +
                             "\r設定ファイルを直してから、もう一度起動してください。";
    scenario::expect_box(run, 0, text.c_str(), "Varnel");
    EXPECT_EQ(run.env.boxes[0].text.find("geheim"), std::string::npos);
    EXPECT_FALSE(run.env.window_shown);
    EXPECT_FALSE(plat::dir_exists(run.folder + "DataBase"));
    // What the running program would take for the built-in logins: nothing.
    EXPECT_EQ(app::ADMIN_LOGIN_NAME(), "");
    EXPECT_EQ(app::GUEST_LOGIN_WORD(), "");
  }
}

TEST(Startup, AFolderOrDatabaseFileThatCannotBeWrittenStopsTheStartNamingIt) {
  struct Case {
    const char* name;
    bool database;     // a database was made by an earlier start
    const char* denied;  // under the working folder ("" = the folder itself)
    const char* what;
    const char* named;   // under the working folder
  };
  const Case cases[] = {
      {"the working folder of a first start", false, "", "作業フォルダに書き込めません: ", ""},
      {"the working folder of a database", true, "", "作業フォルダに書き込めません: ", ""},
      {"the database folder", true, "DataBase", "データベースのフォルダに書き込めません: ", "DataBase"},
      {"the catalogue", true, "DataBase/PX40.QDB", "データベースのファイルに書き込めません: ", "DataBase/PX40.QDB"},
      {"the register's data file", true, "DataBase/PX40T00.DAT", "データベースのファイルに書き込めません: ",
       "DataBase/PX40T00.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (c.database) scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    const auto before = run.database_files();
    const std::string work = plat::working_folder();
    scenario::DeniedAccess denied(plat::os_path(work + c.denied));
    run.then([&] { ADD_FAILURE() << "the program started"; });
    EXPECT_EQ(run.start(), 1);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    const std::string text = std::string(c.what) + plat::to_utf8(work) + c.named +
                             "\r書き込みの権限を確かめてから、もう一度起動してください。";
    scenario::expect_box(run, 0, text.c_str(), "Varnel");
    EXPECT_FALSE(run.env.window_shown);
    EXPECT_EQ(run.database_files(), before);
    EXPECT_EQ(plat::dir_exists(run.folder + "DataBase"), c.database);
  }
}

// The check that the database's files may be written runs before the start's hold, while another
// desktop's start may be making the database: it puts its catalogue in place under its own name,
// or removes the copy of the catalogue its making was done with, at any moment of the check. At
// whichever look at that file it happens, the file is one still to be made, never one that
// cannot be written: no box. (Two first starts at once showed the box under load.)
TEST(Startup, ACatalogueAnotherStartRenamesOrRemovesDuringTheWriteCheckIsNoFileThatCannotBeWritten) {
  const struct {
    const char* what;
    bool placed;  // else removed
  } cases[] = {
      {"a first start's catalogue put in place", true},
      {"a later start's copy of the catalogue removed", false},
  };
  for (const auto& c : cases) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE(std::string(c.what) + " at the look " + std::to_string(at) + " at it");
      Program run;
      const std::string db = run.folder + "DataBase/";
      app::CREATEDATABASE();
      ASSERT_EQ(c.placed ? plat::replace_file(db + "PX40.QDB", db + "PX40.QDB.NEW")
                         : plat::copy_file(db + "PX40.QDB", db + "PX40.QDB.NEW"),
                0);
      int looks = 0;
      plat::set_system_fault_seam([&](const plat::SystemCall& call) {
        if (call_at(call, plat::SystemCall::Kind::Look, "DataBase/PX40.QDB.NEW") && ++looks == at) {
          const std::string made = db + "PX40.QDB.NEW";
          EXPECT_EQ(c.placed ? plat::place_file(made, db + "PX40.QDB") : plat::delete_file(made), 0);
        }
        return plat::SystemFault{};
      });
      bool ended = false;
      try {
        app::check_working_folder();
      } catch (const plat::ProgramExit&) {
        ended = true;
      }
      plat::set_system_fault_seam(nullptr);
      EXPECT_FALSE(ended);
      for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << plat::to_utf8(b.text);
      if (looks < at || HasFailure()) break;
    }
  }
}

// The table of mounts the check reads: the machine's disk at "/", and `point` mounted as
// `type` with the file system's options.
std::string mounts(const std::string& point, const std::string& type, const std::string& options) {
  return "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
         "97 22 0:52 / " + point + " rw,relatime shared:50 - " + type + " server:/office " + options + "\n";
}

// A folder whose locks the other desktops would not see, or whose files they would read from
// copies of their own, stops the start before anything is written, saying which folder and why.
TEST(Startup, AFolderTheDesktopsCannotShareThroughLocksStopsTheStartSayingWhy) {
  struct Case {
    const char* name;
    bool database;         // a database was made by an earlier start
    const char* type;      // of the mount of the working folder; nullptr: the machine's disk
    const char* options;
    bool hide_locks;       // the second open does not see the first one's lock
    const char* why;       // the second line of the box ("@": the mount point); nullptr: the program starts
    bool caches = false;   // a GlusterFS client shows the volume's caches in its graph
    const char* cmdline = "--volfile-server=server --volfile-id=office";  // its command line; nullptr: none
  };
  const Case cases[] = {
      {"NFS with its locks kept here", false, "nfs", "rw,vers=3,nolock,proto=tcp", false,
       "ロックがこのパソコンの中だけで働くようにマウントされています (nolock)。"},
      {"NFS 4 with local POSIX locks", true, "nfs4", "rw,vers=4.2,local_lock=posix", false,
       "ロックがこのパソコンの中だけで働くようにマウントされています (local_lock=posix)。"},
      {"SMB without byte-range locks", false, "cifs", "rw,vers=3.1.1,nobrl,cache=strict", false,
       "ロックがこのパソコンの中だけで働くようにマウントされています (nobrl)。"},
      {"GlusterFS with its client caches", true, "fuse.glusterfs", "rw,user_id=0,group_id=0", false,
       "GlusterFS のボリュームが、ファイルの内容や属性の写しを各パソコンに置く設定です (office-md-cache, "
       "office-quick-read)。ボリュームに group db-workload を設定してください。",
       true},
      {"a GlusterFS client mounted with the kernel's write-back cache", false, "fuse.glusterfs", "rw,user_id=0",
       false,
       "GlusterFS のクライアントが、カーネルの書き込みキャッシュを使うようにマウントされています "
       "(--kernel-writeback-cache=yes)。kernel-writeback-cache を付けずに、ボリュームをマウントし直してください。",
       false, "--kernel-writeback-cache=yes --volfile-server=server --volfile-id=office"},
      {"a GlusterFS client that does not show its command line", true, "fuse.glusterfs", "rw,user_id=0", false,
       "GlusterFS のクライアントの設定を読めないため、共有できるかを確かめられません (@/.meta/cmdline: ENOENT)。",
       false, nullptr},
      {"locks not seen from a second open", true, nullptr, nullptr, true,
       "掛けたロックが、同じファイルを別に開いた側から見えません。"},
      {"an SSH client in user space", false, "fuse.sshfs", "rw,user_id=1000,group_id=1000", false,
       "このファイルシステムでは、ロックがほかのパソコンに届きません (fuse.sshfs)。共有フォルダは、カーネルの "
       "NFS か SMB (cifs) のクライアント、または GlusterFS でマウントしてください。"},
      {"an SMB client in user space", true, "fuse.smbnetfs", "rw,user_id=1000,group_id=1000", false,
       "このファイルシステムでは、ロックがほかのパソコンに届きません (fuse.smbnetfs)。共有フォルダは、カーネルの "
       "NFS か SMB (cifs) のクライアント、または GlusterFS でマウントしてください。"},
      // What the check lets through: NFS as the README asks for it (local_lock=flock keeps only
      // the locks the program does not use), and GlusterFS without client caches.
      {"NFS with locks and close-to-open", false, "nfs4", "rw,vers=4.2,local_lock=flock", false, nullptr},
      {"GlusterFS set up for databases", true, "fuse.glusterfs", "rw", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (c.database) scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", "Sales"}.encode()});
    const std::string work = plat::working_folder();
    const std::string point = plat::os_path(work.substr(0, work.size() - 1));
    // What a GlusterFS client shows of its own graph and command line at the mount point.
    for (const char* name : {"office-md-cache", "office-quick-read", "office-write-behind"}) {
      const bool cache = std::string(name) != "office-write-behind" && c.caches;
      testsupport::make_folders(point + "/.meta/graphs/active/" + name);
      ASSERT_TRUE(plat::write_whole_file(work + ".meta/graphs/active/" + name + "/type",
                                         cache ? std::string("performance/") + (name + 7) + "\n" : "performance/write-behind\n") == 0);
    }
    if (c.cmdline) {
      const std::string shown = std::string("{ \n  \"Cmdlinestr\": \"glusterfs ") + c.cmdline + " " + point + "\"\n}";
      ASSERT_EQ(plat::write_whole_file(work + ".meta/cmdline", shown), 0);
    }
    const auto before = run.database_files();
    if (c.type) plat::testing::mount_table(mounts(point, c.type, c.options));
    plat::testing::hide_locks(c.hide_locks);
    if (c.why)
      run.then([&] { ADD_FAILURE() << "the program started"; });
    else
      run.end();
    const int code = run.start();
    plat::testing::mount_table(std::nullopt);
    plat::testing::hide_locks(false);
    if (!c.why) {
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(run.env.boxes.empty());
      continue;
    }
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.env.boxes.size(), 1u);
    const std::string folder = plat::to_utf8(work) + (c.database ? "DataBase" : "");
    std::string why = c.why;
    if (const size_t at = why.find('@'); at != std::string::npos) why.replace(at, 1, point);
    const std::string text = "このフォルダではデータベースを複数のパソコンで共有できません: " + folder + "\r" + why +
                             "\rファイルサーバーの設定を管理者に直してもらってから、もう一度起動してください。";
    scenario::expect_box(run, 0, text.c_str(), "Varnel");
    EXPECT_FALSE(run.env.window_shown);
    EXPECT_EQ(run.database_files(), before);
    EXPECT_EQ(plat::dir_exists(run.folder + "DataBase"), c.database);
    // The file the check tried its locks on is gone again.
    for (const std::string& name : testsupport::folder_entries(plat::os_path(work + (c.database ? "DataBase" : ""))))
      EXPECT_EQ(name.find(".varnel-share-check"), std::string::npos) << name;
  }
}

TEST(Startup, TheCloseQuestionAnsweredNoChangesNothingAndYesEnds) {
  Program run;
  run.answers({plat::ANSWER_NO, plat::ANSWER_YES})
      .close_window()
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        EXPECT_EQ(run.env.boxes[0].text, plat::from_utf8(CLOSE_QUESTION));
        EXPECT_EQ(run.env.boxes[0].caption, "Varnel");
        EXPECT_EQ(run.env.boxes[0].buttons, plat::Buttons::YesNo);
        EXPECT_EQ(run.env.boxes[0].icon, plat::Icon::Question);
        EXPECT_TRUE(run.env.menu_bar_usable());
      })
      .close_window()
      .then([&] { ADD_FAILURE() << "the program went on after Yes"; });
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(run.env.boxes.size(), 2u);
}

// This user's private temporary folder under `temp` (a system path), as a program run with
// TEMP=temp makes it: the name of the test's own ("varnel-<uid>").
std::string private_folder_under(const std::string& temp) {
  const std::string own = plat::os_path(plat::temp_folder());
  const size_t cut = own.rfind('/', own.size() - 2);
  return temp + "/" + own.substr(cut + 1, own.size() - cut - 2);
}

// SIGTERM (a logout), SIGHUP and SIGINT (the terminal's Ctrl+C) end the program at its next
// wait through its own end: code 0, and nothing of the user's left in the private folder. Each
// run is a copy of the test process, which a signal that was not caught would end.
TEST(Startup, AnEndSignalEndsTheProgramThroughItsOwnEnd) {
  enum End { CLEAN = 0, OTHER_CODE = 1, FILES_LEFT = 2, WENT_ON = 3 };
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    const auto ends = testsupport::run_in_children({[sig] {
      Program run;
      bool went_on = false;
      run.then([sig] { std::raise(sig); }).then([&] { went_on = true; }).end();
      const int code = run.start();
      if (went_on) return static_cast<int>(WENT_ON);
      if (code != 0) return static_cast<int>(OTHER_CODE);
      // The login dialog over the main window: its saved level and the lock were there.
      for (const std::string& name : plat::list_files(plat::temp_folder()))
        if (name.rfind("QDL", 0) == 0 || name.find(".TRN") != std::string::npos) return static_cast<int>(FILES_LEFT);
      return static_cast<int>(CLEAN);
    }});
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_TRUE(ends[0].exited) << "ended by signal " << ends[0].signal;
    EXPECT_EQ(ends[0].code, CLEAN);
  }
}

// Each real program, sent an end signal in the middle of its work, ends through its own end
// with code 0 and leaves nothing in its private temporary folder: varnelapp with the login
// dialog open (a saved level, the lock), VMRPR previewing a document (its page records),
// VmrClDlg showing the calendar of a request (which it answers "cancelled"). A test per program,
// each program started once for each signal.
struct EndedProgram {
  const char* name;
  const char* path;
};
const EndedProgram ENDED_PROGRAMS[] = {
    {"varnelapp", VARNELAPP_PROGRAM}, {"VMRPR", VMRPR_PROGRAM}, {"VmrClDlg", VMRCLDLG_PROGRAM}};

class EndSignal : public ::testing::TestWithParam<EndedProgram> {};

TEST_P(EndSignal, EachProgramEndsThroughItsOwnEndAtAnEndSignal) {
  const std::string sample = testsupport::source_dir() + "/samples/settlement.qpr";
  const EndedProgram& p = GetParam();
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(std::string(p.name) + " and signal " + std::to_string(sig));
    const std::string temp = testsupport::new_folder("end-temp");
    const std::string work = testsupport::new_folder("end-work");
    const std::string etc = testsupport::new_folder("end-etc");
    const std::string private_folder = private_folder_under(temp);
    std::vector<std::string> arguments;
    std::function<bool()> at_work;
    const std::string interface_file = private_folder + "/VMRCALIF.TMP";
    if (std::string(p.name) == "varnelapp") {
      at_work = [&] { return testsupport::path_exists(private_folder + "/QDLF1.TMP"); };
    } else if (std::string(p.name) == "VMRPR") {
      arguments = {"PREVIEW", sample};
      at_work = [&] { return testsupport::path_exists(private_folder + "/QPRSTBUF.TMP"); };
    } else {
      // The request as the main application leaves it in its private folder.
      testsupport::make_folders(private_folder);
      CALENDAR_REQUEST request;
      request.status = CALENDAR_PENDING;
      request.kind = CALENDAR_KIND_WESTERN;
      request.date = "2026/12/14";
      ASSERT_EQ(plat::write_whole_file(plat::from_utf8(interface_file), calendar_request_encode(request)), 0);
      arguments = {interface_file};
    }
    testsupport::StartedProgram program(p.path, arguments,
                                        {{"TEMP", temp}, {"VARNEL_SYSCONFDIR", etc}, {"VMRPR_PDF", std::nullopt}}, work);
    if (!at_work) at_work = [&] { return program.holds_open(interface_file); };
    ASSERT_TRUE(testsupport::wait_until([&] { return at_work() || !program.running(); }));
    ASSERT_TRUE(program.running()) << program.wait().output;
    program.send(sig);
    const testsupport::ChildRun end = program.wait();
    ASSERT_EQ(end.code, 0) << end.output;
    std::vector<std::string> left = testsupport::folder_entries(private_folder);
    if (std::string(p.name) == "VmrClDlg") {
      EXPECT_EQ(left, std::vector<std::string>{"VMRCALIF.TMP"});
      std::string answer;
      ASSERT_TRUE(plat::read_whole_file(plat::from_utf8(interface_file), answer));
      EXPECT_EQ(calendar_request_decode(answer).status, CALENDAR_CANCELLED);
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, EndSignal, ::testing::ValuesIn(ENDED_PROGRAMS),
                         [](const ::testing::TestParamInfo<EndedProgram>& i) { return std::string(i.param.name); });

// VMRPR's temporary files hold the document's names, purposes and amounts: they go when VMRPR
// ends by itself as well, but not from under another copy that still shows a document.
TEST(Startup, VmrprsTemporaryFilesGoWithTheLastCopyThatEnds) {
  const std::string sample = testsupport::source_dir() + "/samples/settlement.qpr";
  const std::string temp = testsupport::new_folder("vmrpr-temp");
  const std::string work = testsupport::new_folder("vmrpr-work");
  const std::string private_folder = private_folder_under(temp);
  auto print = [&] {
    return testsupport::run_program(VMRPR_PROGRAM, {"PRINT", sample}, {{"TEMP", temp}, {"VMRPR_PDF", work + "/sheet.pdf"}});
  };

  testsupport::StartedProgram preview(VMRPR_PROGRAM, {"PREVIEW", sample}, {{"TEMP", temp}, {"VMRPR_PDF", std::nullopt}},
                                      work);
  ASSERT_TRUE(testsupport::wait_until(
      [&] { return testsupport::path_exists(private_folder + "/QPRSTBUF.TMP") || !preview.running(); }));
  const testsupport::ChildRun second = print();
  EXPECT_EQ(second.code, 0) << second.output;
  EXPECT_TRUE(testsupport::path_exists(work + "/sheet.pdf"));
  EXPECT_TRUE(testsupport::path_exists(private_folder + "/QPRSTBUF.TMP")) << "taken from the copy that shows it";
  ASSERT_TRUE(preview.running());
  preview.send(SIGTERM);
  EXPECT_EQ(preview.wait().code, 0);
  EXPECT_EQ(testsupport::folder_entries(private_folder), std::vector<std::string>{});

  const testsupport::ChildRun alone = print();
  EXPECT_EQ(alone.code, 0) << alone.output;
  EXPECT_EQ(testsupport::folder_entries(private_folder), std::vector<std::string>{});
}

// A program that starts a helper and waits for it, as varnelapp starts VMRPR and VmrClDlg: the
// helper and its arguments come in the variables below.
TEST(Startup, DISABLED_AStarterWaitingForItsHelper) {
  const std::optional<std::string> program = testsupport::variable("VARNEL_TEST_HELPER");
  const std::optional<std::string> argument = testsupport::variable("VARNEL_TEST_HELPER_ARGUMENT");
  const std::optional<std::string> temp = testsupport::variable("VARNEL_TEST_HELPER_TEMP");
  ASSERT_TRUE(program && argument && temp);
  // The test main gives this process a TEMP of its own; the helper gets the test's.
  testsupport::set_variable("TEMP", *temp);
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  std::vector<std::string> args = {plat::from_utf8(*argument)};
  if (*program == VMRPR_PROGRAM) args.insert(args.begin(), "PREVIEW");
  (void)desk.run_and_wait(*program, args);
  plat::set_env(nullptr);
}

// A helper ends with the program that started it, however that ends (SIGKILL too), through its
// own end: VMRPR removes its temporary files, VmrClDlg answers "cancelled".
TEST(Startup, AHelperEndsWhenItsStarterIsKilled) {
  const std::string sample = testsupport::source_dir() + "/samples/settlement.qpr";
  for (const char* helper : {VMRPR_PROGRAM, VMRCLDLG_PROGRAM}) {
    SCOPED_TRACE(helper);
    const std::string temp = testsupport::new_folder("starter-temp");
    const std::string work = testsupport::new_folder("starter-work");
    const std::string private_folder = private_folder_under(temp);
    const bool calendar = std::string(helper) == VMRCLDLG_PROGRAM;
    const std::string interface_file = work + "/VMRCALIF.TMP";
    if (calendar) {
      CALENDAR_REQUEST request;
      request.status = CALENDAR_PENDING;
      request.kind = CALENDAR_KIND_WESTERN;
      ASSERT_EQ(plat::write_whole_file(plat::from_utf8(interface_file), calendar_request_encode(request)), 0);
    }
    testsupport::StartedProgram starter(
        testsupport::this_program(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=Startup.DISABLED_AStarterWaitingForItsHelper"},
        {{"VARNEL_TEST_HELPER_TEMP", temp}, {"VMRPR_PDF", std::nullopt}, {"VARNEL_TEST_HELPER", helper},
         {"VARNEL_TEST_HELPER_ARGUMENT", calendar ? interface_file : sample}},
        work);
    // The helper is up: VMRPR has read the document, VmrClDlg holds the interface file open
    // while it shows the calendar.
    ASSERT_TRUE(testsupport::wait_until([&] {
      if (!starter.running()) return true;
      if (calendar) return testsupport::held_open_by_any_process(interface_file);
      return testsupport::path_exists(private_folder + "/QPRSTBUF.TMP");
    }));
    ASSERT_TRUE(starter.running()) << starter.wait().output;
    starter.send(SIGKILL);
    starter.wait();
    if (calendar) {
      ASSERT_TRUE(testsupport::wait_until([&] {
        std::string answer;
        return plat::read_whole_file(plat::from_utf8(interface_file), answer) &&
               calendar_request_decode(answer).status == CALENDAR_CANCELLED;
      })) << "the calendar never answered";
    } else {
      ASSERT_TRUE(testsupport::wait_until([&] {
        const std::vector<std::string> left = testsupport::folder_entries(private_folder);
        return left.empty() || left == std::vector<std::string>{"runtime"};
      })) << "VMRPR's temporary files stayed";
    }
  }
}

}  // namespace

// Started where no desktop can be reached (no session, or a display that does not answer),
// each program says so in words and ends with code 1, rather than aborting with the drawing
// library's advice to reinstall it.
TEST(Startup, EachProgramWithoutADesktopSaysSoAndEnds) {
  struct Case {
    const char* program;
    const char* name;
    std::optional<std::string> display;
  };
  const Case cases[] = {
      {VARNELAPP_PROGRAM, "varnelapp", ":76543"},
      {VARNELAPP_PROGRAM, "varnelapp", std::nullopt},
      {VMRPR_PROGRAM, "VMRPR", ":76543"},
      {VMRCLDLG_PROGRAM, "VmrClDlg", ":76543"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with DISPLAY " + c.display.value_or("unset"));
    const testsupport::ChildRun run = testsupport::run_program(
        c.program, {}, {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}});
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find(std::string(c.name) + ": デスクトップの画面に接続できないため起動できません"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Reinstalling"), std::string::npos) << run.output;
  }
}
