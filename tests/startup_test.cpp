// Start-up against what a real office folder can hold: a second copy, a lost index file, a file
// where the database folder should be, a catalogue made with another password, the settings of
// our own section; the close question; the terminal's Ctrl+C.
#include <gtest/gtest.h>

#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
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

TEST(Startup, AFileWhereTheDatabaseFolderShouldBeEndsInTheInternalErrorBox) {
  Program run;
  ASSERT_EQ(plat::write_whole_file(run.folder + "DataBase", "not a folder"), 0);
  EXPECT_NE(run.start(), 0);
  ASSERT_EQ(run.env.boxes.size(), 1u);
  EXPECT_NE(run.env.boxes[0].text.find("CREATEDATABASE"), std::string::npos);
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
