// What stopped a piece of work on a request is told for what it is. A read that fails inside a
// record's write (an open, a read or a look of the register's files, the form table's or the
// catalogue, before the write began) is told as a read: the database's box names the file, and the
// screen's says the data could not be read, never that it could not be written. A name of the work
// file that this machine's client of the file server keeps from before another desktop made the
// file anew is looked up and the file opened; one the server keeps giving past the wait is told in
// words, not as a bare number.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/work.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/lost_fixture.h"
#include "platform/testing/walks.h"
#include "tests/testsupport.h"
#include "tests/walk_parts.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;
using Kind = plat::SystemCall::Kind;
using app::testing::WorkStep;

// Control ids: the money forms' 確定 and first description, the quiet label of the money screens;
// the overtime approval's label and its 承認 button.
constexpr int CONFIRM = 6, TEKIYOU1 = 15, QUIET = 39, OT_LABEL = 26, OT_APPROVE = 25;

// A piece of work that writes a request's record and then its register entry: its login, what
// comes from after the login to its key press, the press, and what leaves its screen so that the
// menu can end the program (a form opened from a list holds the menu bar: F10, はい, closes it).
struct Save {
  const char* name;
  const char* login;
  std::function<void(Program&)> before;
  std::function<void(Program&)> press;
  std::function<void(Program&)> after = [](Program&) {};
};

const Save NEW_REQUEST{"NewRequest", "yamada",
                       [](Program& r) { r.menu("BuppinKounyu").click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t"); },
                       [](Program& r) { r.fkey(12); }};
const Save CHANGE{"Change", "yamada",
                  [](Program& r) {
                    open_from_list(r, "PX40T02", AWAITING, QUIET);
                    r.click(TEKIYOU1).type("\x0b" "本棚\t");
                  },
                  [](Program& r) { r.fkey(12); }, [](Program& r) { r.fkey(10); }};
const Save DELETION{"Deletion", "yamada", [](Program& r) { open_from_list(r, "PX40T02", AWAITING, QUIET); },
                    [](Program& r) { r.fkey(9); }, [](Program& r) { r.fkey(10); }};
const Save APPROVAL{"Approval", "sato", [](Program& r) { open_from_list(r, "PX40J02", AWAITING, QUIET); },
                    [](Program& r) { r.fkey(12); }};
const Save OVERTIME_APPROVAL{"OvertimeApproval", "sato",
                             [](Program& r) { open_from_list(r, "PX40J01", OVERTIME, OT_LABEL); },
                             [](Program& r) { r.click(OT_APPROVE); }};

bool ends_with(std::string_view path, std::string_view name) {
  return path.size() >= name.size() && path.substr(path.size() - name.size()) == name;
}

// The record a walk fails the reads of: its place in the piece's writes and the files of its
// table (with the catalogue).
struct Record {
  const char* name;
  int write;  // the work's write hook number of the record (1: the request's, 2: the entry)
  std::vector<const char*> files;
};

const Record MONEY_FORM{"Form", 1, {"PX40T02.IDX", "PX40T02.DAT", "PX40.QDB"}};
const Record ENTRY{"Entry", 2, {"PX40T00.IDX", "PX40T00.DAT", "PX40.QDB"}};

// What the screens say of a read that stopped the write: of the money form's, of the entry's
// after the form was written and taken back (the entry screens, the approval screens, the
// overtime approval).
const char* const FORM_UNREAD = "伝票のデータを読み込めませんでした。何も保存していません。\r"
                                "しばらくしてからもう一度やり直してください。";
const char* const ENTRY_UNREAD_UNDONE = "申請データを読み込めなかったため、伝票の保存を取り消しました。"
                                        "入力した内容は画面に残っています。\r"
                                        "しばらくしてからもう一度やり直してください。";
const char* const ENTRY_UNREAD = "申請データを読み込めませんでした。何も保存していません。\r"
                                 "しばらくしてからもう一度やり直してください。";

// The record's write in a save, its `at`-th open, read or look of the files of the record's
// table and of the catalogue failing with EIO (the file server's folder: read with plain reads).
// The boxes of the key press with OK alone, whether the fault came (and at which file), and the
// tables the next start finds.
struct Ran {
  std::vector<Box> boxes;
  bool failed = false;
  std::string call;
  Tables found;
};
Ran run_save(const Save& s, const Record& rec, int at) {
  Ran out;
  std::string folder;
  const std::string office = office_with_work_file() + "DataBase/";  // seeded in a run of its own
  {
    OnFileServer server;
    Program run;
    folder = run.folder;
    run.copy_database(office);
    bool armed = false;
    int n = 0;
    app::testing::set_work_hook([&](WorkStep step, int k) {
      if (step == WorkStep::Write) armed = k == rec.write;
    });
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      const bool reading = call.kind == Kind::Open || call.kind == Kind::Read || call.kind == Kind::Look;
      if (!armed || out.failed || !reading) return plat::SystemFault{};
      bool its = false;
      for (const char* f : rec.files) its = its || ends_with(call.path, f);
      if (!its || ++n != at) return plat::SystemFault{};
      out.failed = true;
      out.call = std::string(call.path);
      return plat::SystemFault{EIO, false};
    });
    size_t seen = 0;
    run.login(s.login, "pw");
    s.before(run);
    run.then([&] { (void)boxes_since(run, seen); });
    s.press(run);
    run.then([&] { out.boxes = boxes_since(run, seen); });
    s.after(run);
    run.end();
    EXPECT_EQ(run.start(), 0);
    plat::set_system_fault_seam(nullptr);
    app::testing::set_work_hook(nullptr);
  }
  out.found = stored_in(folder);
  return out;
}

// A walk: a save, the record whose reads fail in turn, what the screen then says; the calls it
// walks today, for its parts (platform/testing/walks.h).
struct Walk {
  const Save* save;
  const Record* record;
  const char* told;
  int64_t calls_today;
};

const Walk WALKS[] = {
    {&NEW_REQUEST, &MONEY_FORM, FORM_UNREAD, 38}, {&NEW_REQUEST, &ENTRY, ENTRY_UNREAD_UNDONE, 38},
    {&CHANGE, &MONEY_FORM, FORM_UNREAD, 38},      {&CHANGE, &ENTRY, ENTRY_UNREAD_UNDONE, 38},
    {&DELETION, &MONEY_FORM, FORM_UNREAD, 39},    {&DELETION, &ENTRY, ENTRY_UNREAD_UNDONE, 39},
    {&APPROVAL, &MONEY_FORM, FORM_UNREAD, 38},    {&APPROVAL, &ENTRY, ENTRY_UNREAD, 38},
    {&OVERTIME_APPROVAL, &ENTRY, ENTRY_UNREAD, 38},
};

using WalkPart = walk_parts::WalkPart<Walk>;

void PrintTo(const WalkPart& w, std::ostream* os) {
  *os << w.walk->save->name << " " << w.walk->record->name << " " << testsupport::part_name(w.part);
}

class ReadInsideAWrite : public ::testing::TestWithParam<WalkPart> {};

// Each open, read or look of the record's table and the catalogue within its write fails in turn:
// the database names the file, the screen tells the read, and nothing is saved. (The looks after
// the batch is whole, whether its files are as it left them, stop nothing: the piece is done.)
TEST_P(ReadInsideAWrite, IsToldAsARead) {
  const Walk& w = *GetParam().walk;
  testsupport::PartWalk walk(GetParam().part);
  const Tables before = seeded();
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    const Ran r = run_save(*w.save, *w.record, static_cast<int>(at));
    if (!r.failed) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    SCOPED_TRACE("the call " + std::to_string(at) + " about " + r.call);
    std::string shown;
    for (const Box& b : r.boxes) shown += "\n  " + b.caption + ": " + b.text;
    if (r.boxes.empty()) {
      EXPECT_NE(r.found, before) << "nothing said, and nothing saved";
      continue;
    }
    ASSERT_EQ(r.boxes.size(), 2u) << shown;
    EXPECT_EQ(r.boxes[0].caption, "VmrDB");
    EXPECT_NE(r.boxes[0].text.find("エラー番号: 57"), std::string::npos) << shown;
    EXPECT_EQ(r.boxes[1].text, w.told) << shown;
    EXPECT_EQ(r.found, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, ReadInsideAWrite, ::testing::ValuesIn(walk_parts::parts_of(WALKS, 20)),
                         [](const ::testing::TestParamInfo<WalkPart>& i) {
                           const Walk& w = *i.param.walk;
                           return std::string(w.save->name) + "_" + w.record->name + "_" +
                                  testsupport::part_name(i.param.part);
                         });

// The work file's name as this machine's client of the file server kept it, from before another
// desktop made the file anew: its open at the start, or its lock, answers "stale" until the name
// is looked up, and the file is opened at once and the start goes on; where the server keeps giving
// the old file under the name past the wait, the piece of work that needs it is told so in words,
// with the number for whoever looks into it.
TEST(WhatStoppedIt, AWorkFileNameKeptStaleIsLookedUpOrToldInWords) {
  for (const Kind kind : {Kind::Open, Kind::Lock}) {
    SCOPED_TRACE(kind == Kind::Open ? "at its open" : "at its lock");
    const std::string office = office_with_work_file() + "DataBase/";
    OnFileServer server;
    Program run;
    run.copy_database(office);
    // Stale until a look at the name once it answered so (not the open's own look at what it
    // opened, nor a look before any open: whether the file is there to be made).
    bool stale = true, answered = false, opened = false;
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      if (!ends_with(call.path, "PX40.WRK")) return plat::SystemFault{};
      if (call.kind == Kind::Look && !std::exchange(opened, false) && answered) stale = false;
      if (call.kind == Kind::Open) opened = kind != Kind::Open || !stale;
      if (!stale || call.kind != kind) return plat::SystemFault{};
      answered = true;
      return plat::SystemFault{ESTALE, false};
    });
    run.login("keiri", "pw");
    open_from_list(run, "PX40K02", CONFIRMABLE, QUIET);
    run.fkey(12).then([&] {
      EXPECT_TRUE(answered);
      EXPECT_FALSE(stale) << "the name was never looked up";
      EXPECT_TRUE(lost_fixture::told(run).empty()) << ::testing::PrintToString(lost_fixture::told(run));
    });
    run.end();
    EXPECT_EQ(run.start(), 0);
    plat::set_system_fault_seam(nullptr);
  }

  // Stale for good: the work file, opened anew for a piece of work (its number let go, as a
  // folder that came back leaves it), answers "stale" at every open through the whole wait.
  const std::string office = office_with_work_file() + "DataBase/";
  OnFileServer server;
  Program run;
  run.copy_database(office);
  run.login("keiri", "pw");
  open_from_list(run, "PX40K02", CONFIRMABLE, QUIET);
  run.then([&] {
    plat::close_file(app::state().WORK_FILENO);
    plat::set_system_fault_seam([](const plat::SystemCall& call) {
      return call.kind == Kind::Open && ends_with(call.path, "PX40.WRK") ? plat::SystemFault{ESTALE, false}
                                                                         : plat::SystemFault{};
    });
    run.env.boxes.clear();
  });
  // The step after the key waits for the box: the wait runs on the clock of the script.
  run.fkey(12).until([&] { return !lost_fixture::told(run).empty(); }, 1000).then([&] {
    plat::set_system_fault_seam(nullptr);
    EXPECT_EQ(lost_fixture::told(run),
              std::vector<std::string>{"処理記録ファイルを読み書きできなかったため、処理できませんでした。何も保存していません。\r"
                                       ".\\DataBase\\PX40.WRK\r"
                                       "ファイルサーバーがこのファイルを古い名前のまま示し続けたため、開けませんでした。\r"
                                       "エラー番号: 1101\r"
                                       "しばらくしてからもう一度やり直してください。"});
  });
  run.end();
  EXPECT_EQ(run.start(), 0);
}

}  // namespace
