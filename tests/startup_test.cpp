// Start-up against what a real office folder can hold: a second copy, a lost index file, a file
// where the database folder should be, a catalogue made with another password, the settings of
// our own section, a settings file that cannot be read whole, folders and files the program
// cannot write; the close question; the terminal's Ctrl+C.
#include <gtest/gtest.h>

#include <optional>

#include "app/schema.h"
#include "platform/folders.h"
#include "vmrgui/vmrgui.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"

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
                            "バックアップからインデックスファイルを元に戻してから起動してください。"));
  EXPECT_EQ(first.env.boxes[0].icon, plat::Icon::Stop);
  EXPECT_EQ(first.database_files(), before);
  EXPECT_FALSE(first.env.window_shown);
}

TEST(Startup, AnIndexLostBesideAnEmptyDataFileIsMadeAnewAndTheOtherTablesKeepTheirData) {
  Program run;
  scenario::seed(app::SYAINMASTER, {scenario::employee("E0000001", "山田", "太郎", "01", "yamada", "pw").encode()});
  ASSERT_EQ(plat::delete_file(run.folder + "DataBase/PX40M01.IDX"), 0);
  run.end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());
  EXPECT_TRUE(plat::file_exists(run.folder + "DataBase/PX40M01.IDX"));
  EXPECT_TRUE(scenario::all_records(app::BUSYOMASTER).empty());
  EXPECT_EQ(scenario::all_records(app::SYAINMASTER).size(), 1u);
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

TEST(Startup, TheSecretsDefaultsComeOnlyWithoutASettingsFileAndAFileThatCannotBeReadWholeStops) {
  const std::string office = "[VARNEL]\r\nADMIN_LOGIN_NAME=chef\r\nADMIN_LOGIN_PASSWORD=geheim\r\n";
  struct Case {
    const char* name;
    std::string ini;         // the settings folder's file; empty: none
    bool denied;             // this user may not read it
    std::string in_working;  // a file in the working folder too; empty: none
    const char* admin;       // the start goes on with this ADMIN_LOGIN_NAME...
    const char* reason;      // ...or stops saying this
  };
  const Case cases[] = {
      {"no settings file: the built-in logins", "", false, "", "pxadmin", nullptr},
      {"the office's own", "[FONT]\r\nFONTSIZE=2\r\n" + office, false, "", "chef", nullptr},
      {"a file without our section: the built-in ones", "[FONT]\r\nFONTSIZE=2\r\n", false, "", "pxadmin", nullptr},
      {"comments before the first section", "; the office's settings: key=value\r\n" + office, false, "", "chef", nullptr},
      {"only one in the working folder", "", false, office, "chef", nullptr},
      {"not readable for this user", office, true, "", nullptr, "このユーザーには読み取りの権限がありません。"},
      {"not readable, and a readable one in the working folder", office, true, office, nullptr,
       "このユーザーには読み取りの権限がありません。"},
      {"larger than a settings file", office + std::string(plat::MAX_SETTINGS_BYTES, ' '), false, "", nullptr,
       "設定ファイルとしては大きすぎます (1,048,576 バイトまで)。"},
      {"keys under no section", "ADMIN_LOGIN_NAME=chef\r\n[FONT]\r\nFONTSIZE=2\r\n", false, "", nullptr,
       "1 行目: キーがどのセクションにも入っていません。"},
      {"our section in lower case", "[FONT]\r\nFONTSIZE=2\r\n\r\n[varnel]\r\nADMIN_LOGIN_NAME=chef\r\n", false, "",
       nullptr, "4 行目: セクション名は [VARNEL] と大文字で書いてください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    if (!c.ini.empty()) run.settings(c.ini);
    if (!c.in_working.empty()) {
      ASSERT_EQ(plat::write_whole_file(run.folder + "VMRGUI.INI", c.in_working), 0);
    }
    const std::string file = plat::settings_folder() + "VMRGUI.INI";
    std::optional<scenario::DeniedAccess> denied;
    if (c.denied) denied.emplace(plat::os_path(file));
    if (c.admin) {
      run.then([&] { EXPECT_EQ(app::ADMIN_LOGIN_NAME(), c.admin); }).end();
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
    // For every other key the reader stays as it is: such a file gives the empty value.
    EXPECT_EQ(GETINI(VMRGUI_INI, "VARNEL", "ADMIN_LOGIN_NAME"), "");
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
    const char* why;       // the second line of the box; nullptr: the program starts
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
       "office-quick-read)。ボリュームに group db-workload を設定してください。"},
      {"locks not seen from a second open", true, nullptr, nullptr, true,
       "掛けたロックが、同じファイルを別に開いた側から見えません。"},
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
    // What a GlusterFS client shows of its own graph at the mount point.
    for (const char* name : {"office-md-cache", "office-quick-read", "office-write-behind"}) {
      const bool cache = std::string(name) != "office-write-behind" && c.why != nullptr;
      testsupport::make_folders(point + "/.meta/graphs/active/" + name);
      ASSERT_TRUE(plat::write_whole_file(work + ".meta/graphs/active/" + name + "/type",
                                         cache ? std::string("performance/") + (name + 7) + "\n" : "performance/write-behind\n") == 0);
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
    const std::string text = "このフォルダではデータベースを複数のパソコンで共有できません: " + folder + "\r" + c.why +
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

TEST(Startup, CtrlCFromTheTerminalDoesNotEndTheProgram) {
  const auto ends = testsupport::run_in_children({[] {
    Program run;
    run.then([] { testsupport::interrupt_self(); }).then([] {}).end();
    return run.start();
  }});
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_TRUE(ends[0].exited) << "ended by signal " << ends[0].signal;
  EXPECT_EQ(ends[0].code, 0);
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
