// The application frame as a user meets it: the first start in an empty folder, the main window
// with its menu and lines, the about box, the close question, the exit item, a second start.
#include <gtest/gtest.h>

#include "app/appstate.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"
#include "vmrdb/qdb.h"
#include "vmrgui/vmrgui.h"

namespace {

using scenario::Program;

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

// The table names registered in a catalogue file, in block order.
std::vector<std::string> catalogue_tables(const std::string& bytes) {
  std::vector<std::string> names;
  for (size_t at = vmrdb::CATALOGUE_BLOCK_LENGTH; at + vmrdb::CATALOGUE_BLOCK_LENGTH <= bytes.size();
       at += vmrdb::CATALOGUE_BLOCK_LENGTH) {
    const std::string name =
        plat::trim(vmrdb::CatalogueEntry::decode(std::string_view(bytes).substr(at, vmrdb::CATALOGUE_BLOCK_LENGTH)).table_name);
    if (!name.empty() && name.find_first_not_of('*') != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(Frame, FirstStartMakesTheDatabaseAndShowsTheMainWindow) {
  Program run;
  run.without_login();  // the window as the frame leaves it, before any login greys a menu
  run.then([&] {
       EXPECT_TRUE(run.env.window_shown);
       EXPECT_EQ(run.env.title, "Varnel");
       // The five lines under the menu bar, across the whole width.
       const plat::Surface& s = run.env.surface();
       const int colours[5] = {1, 0, 15, 1, 0};
       for (int y = 0; y < 5; ++y)
         for (int x : {0, s.width() / 2, s.width() - 1}) EXPECT_EQ(s.pixel(x, y), colours[y]) << x << "," << y;
       EXPECT_EQ(s.pixel(s.width() / 2, 200), 1);  // the main window level: one flat fill
       EXPECT_EQ(run.env.surface().palette(11), (plat::Rgb{192, 240, 192}));
       EXPECT_EQ(run.env.surface().palette(14), (plat::Rgb{240, 240, 192}));
       EXPECT_EQ(VMR_GETHWND(), 1);
       // Every menu of the bar is there, in order, and usable.
       std::vector<std::string> names;
       for (const plat::MenuDef& m : run.env.menus()) names.push_back(m.name);
       EXPECT_EQ(names, (std::vector<std::string>{"AppMenu", "SinseiMenu", "SeisanMenu", "MasterMenu",
                                                   "SyouninMenu", "KeiriMenu", "HelpMenu"}));
       EXPECT_TRUE(run.env.menu_bar_usable());
       run.screenshot("frame_main_window");
     })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(run.env.boxes.empty());

  const auto files = run.database_files();
  ASSERT_EQ(files.size(), 15u);  // the catalogue, and the index and data file of each table
  ASSERT_EQ(files[0].first, "PX40.QDB");
  EXPECT_EQ(catalogue_tables(files[0].second),
            (std::vector<std::string>{"CONTROLMASTER", "BUSYOMASTER", "SYAINMASTER", "SYONINTANTOUMASTER",
                                      "SHINSEITRAN", "ZANGYOUSHINSEITRAN", "KINSHINSEITRAN"}));
  for (const app::TableDef* t : app::TABLES) EXPECT_TRUE(scenario::all_records(*t).empty()) << t->name;
}

TEST(Frame, ASecondStartChangesNoByteOfTheDatabase) {
  Program run;
  run.end();
  ASSERT_EQ(run.start(), 0);
  const auto before = run.database_files();
  ASSERT_EQ(before.size(), 15u);

  Program again;  // a new run in its own folder: move the first run's database over
  for (const auto& [name, bytes] : before) {
    if (name == before.front().first) {
      ASSERT_EQ(plat::make_dir(again.folder + "DataBase"), 0);
    }
    ASSERT_EQ(plat::write_whole_file(again.folder + "DataBase/" + name, bytes), 0);
  }
  again.end();
  EXPECT_EQ(again.start(), 0);
  EXPECT_EQ(again.database_files(), before);
}

TEST(Frame, TheAboutBoxKeepsTheMenuUnusableUntilItsButton) {
  Program run;
  run.menu("Copyright")
      .then([&] {
        ASSERT_TRUE(run.env.form_open);
        EXPECT_EQ(run.env.forms_shown.back(), cp("著作権表示"));
        // Meanwhile neither the menu nor the close box reach the program.
        EXPECT_FALSE(run.env.choose_menu("EndProgram"));
        EXPECT_FALSE(run.env.close_main_window());
        const plat::FormImage& f = *run.env.last_form;
        // The rules under and over the title band.
        EXPECT_EQ(f.pixel(5, 32), plat::DEFAULT_PALETTE[1]);
        EXPECT_EQ(f.pixel(5, 33), plat::DEFAULT_PALETTE[14]);
        EXPECT_EQ(f.pixel(5, 80), plat::DEFAULT_PALETTE[1]);
        EXPECT_EQ(f.pixel(5, 81), plat::DEFAULT_PALETTE[14]);
        // The title in white with its black shadow two pixels lower right: under every pixel
        // of the white letters, two pixels on, lies the shadow (or the letter itself).
        const plat::Rgb white = plat::DEFAULT_PALETTE[15], black = plat::DEFAULT_PALETTE[0];
        int letters = 0;
        for (int y = 40; y < 100; ++y)
          for (int x = 32; x < 400; ++x) {
            if (f.pixel(x, y) != white) continue;
            ++letters;
            const plat::Rgb below = f.pixel(x + 2, y + 2);
            EXPECT_TRUE(below == white || below == black) << x << "," << y;
          }
        EXPECT_GT(letters, 200);
        // Bottom left, where the two passes meet, is red; along the bottom it turns blue.
        EXPECT_GT(f.pixel(1, f.height() - 2).r, 200);
        EXPECT_GT(f.pixel(f.width() - 2, f.height() - 1).b, 150);
        EXPECT_TRUE(f.save_png(testsupport::screenshot_dir() + "/frame_about_box.png"));
        run.env.press_form_button();
      })
      .then([&] {
        EXPECT_FALSE(run.env.form_open);
        EXPECT_TRUE(run.env.menu_bar_usable());
      })
      .end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
