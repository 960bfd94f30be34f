// Desktops that start on one DataBase folder that is still to be made, as on an office's first
// morning on a shared folder, each a process of its own: what their tests share (here and on a
// real file server, tests/shared_folder.cpp).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"

namespace first_start_fixture {

using scenario::Program;

// Where each desktop stands, in words every desktop forked after the object was made hears at
// once (testsupport::Words: a wait sleeps until the word comes), and a folder they all see for
// what they leave behind (their boxes, their temporary files).
struct Sync {
  explicit Sync(std::string f) : folder(std::move(f)) {}
  std::string folder;
  testsupport::Words words;
  void say(const std::string& what) const { words.say(what); }
  bool heard(const std::string& what) const { return words.heard(what); }
  // Waits in real time until one of `what` is said; false after a minute.
  bool wait_any(const std::vector<std::string>& what) const { return words.wait_any(what); }
};

// The department `code` as a desktop stores it.
inline app::BusyoMasterRecord department(const std::string& code) {
  return app::BusyoMasterRecord{code, plat::from_utf8("部署") + code};
}

// One desktop: the whole program in the working folder `folder`, with temporary files of its own
// and without the login; once the main window is up it reads every table, stores the department
// `code` and ends. `before` runs right before the start. Its exit code: 0 when it started
// without a box, read every table and stored the department, else what went wrong (its boxes
// are in <who>.boxes).
inline int desktop(const std::string& folder, const Sync& sync, const std::string& who, const std::string& code,
            const std::function<void()>& before) {
  testsupport::make_folders(sync.folder + "/" + who + "-tmp");
  testsupport::set_variable("TEMP", sync.folder + "/" + who + "-tmp");
  Program run;
  run.continue_in(folder);
  run.without_login();
  run.env.set_real_time_sleeps(true);
  run.env.set_idle_limit(INT64_C(1) << 40);
  bool stored = false, read = true;
  run.then([&] {
       for (const app::TableDef* t : app::TABLES)
         read = read && app::read_records(*t, 1, {}).outcome != app::ReadOutcome::Failed;
       stored = app::write_records(app::BUSYOMASTER, app::WriteOp::Insert, {department(code).encode()});
     })
      .end();
  before();
  const int exit_code = run.start();
  std::string boxes;
  for (const plat::BoxShown& b : run.env.boxes) boxes += plat::to_utf8(b.caption) + ": " + plat::to_utf8(b.text) + "\n";
  (void)plat::write_whole_file(sync.folder + "/" + who + ".boxes", boxes);
  if (exit_code != 0 || run.exhausted) return 2;
  if (!run.env.boxes.empty()) return 3;
  if (!read) return 5;
  return stored ? 0 : 4;
}

inline std::string boxes_of(const Sync& sync, const std::string& who) {
  std::string b;
  (void)plat::read_whole_file(sync.folder + "/" + who + ".boxes", b);
  return who + " showed: " + (b.empty() ? "no box\n" : b);
}

// The folder of `run` as its next start finds it: one catalogue in place that lists each table
// once (and nothing else but free or zeroed blocks), no catalogue of a making beside it, every
// table sound (the first read of each looks at its files whole) and the departments `codes`
// stored; no box.
inline void expect_one_whole_database(Program& run, std::vector<std::string> codes) {
  std::vector<std::string> stored;
  std::vector<std::string> unread;
  run.without_login();
  run.then([&] {
       for (const app::TableDef* t : app::TABLES)
         if (app::read_records(*t, 1, {}).outcome == app::ReadOutcome::Failed) unread.push_back(t->name);
       stored = scenario::all_records(app::BUSYOMASTER);
     })
      .end();
  EXPECT_EQ(run.start(), 0);
  for (const plat::BoxShown& b : run.env.boxes) ADD_FAILURE() << "the next start showed: " << plat::to_utf8(b.text);
  EXPECT_EQ(unread, std::vector<std::string>{});
  std::vector<std::string> want;
  for (const std::string& c : codes) want.push_back(department(c).encode());
  EXPECT_EQ(stored, want);
  EXPECT_FALSE(plat::name_taken(run.folder + "DataBase/PX40.QDB.NEW"));
  std::string catalogue;
  ASSERT_TRUE(plat::read_whole_file(run.folder + "DataBase/PX40.QDB", catalogue));
  int entries = 0;
  for (size_t at = 512; at + 512 <= catalogue.size(); at += 512) {
    const std::string name = catalogue.substr(at, 254);
    entries += name != std::string(254, ' ') && name != std::string(254, '*') && name != std::string(254, '\0');
  }
  EXPECT_EQ(entries, static_cast<int>(app::TABLES.size()));
  for (const app::TableDef* t : app::TABLES) {
    int listed = 0;
    for (size_t at = 512; at + 512 <= catalogue.size(); at += 512)
      listed += catalogue.compare(at, 254, plat::pad_bytes(t->name, 254)) == 0;
    EXPECT_EQ(listed, 1) << t->name;
  }
}

// The desktop `who` ended as desktop() ends when it worked (its boxes in the message otherwise).
inline void expect_worked(const testsupport::ChildEnd& end, const Sync& sync, const std::string& who) {
  EXPECT_TRUE(end.exited && end.code == 0) << who << ": " << (end.exited ? end.code : -end.signal) << ", "
                                           << boxes_of(sync, who);
}

// expect_one_whole_database for the next start in the working folder `folder`.
inline void expect_one_whole_database_in(const std::string& folder, std::vector<std::string> codes) {
  Program after;
  after.continue_in(folder);
  expect_one_whole_database(after, std::move(codes));
}

}  // namespace first_start_fixture
