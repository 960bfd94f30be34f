// The exchange with the calendar program, against fake programs on the scripted platform.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "platform/testing/testsupport.h"
#include "vmrcal/vmrcal.h"

namespace {

std::string J(const char* utf8) { return plat::from_utf8(utf8); }

// A private TEMP and a folder of the running program, both fresh for each test.
class CalendarClient : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::new_folder("vmrcal");
    testsupport::make_folders(root_ + "/temp");
    testsupport::make_folders(root_ + "/prog/Bin");
    temp_.emplace("TEMP", root_ + "/temp");
    plat::testing::set_program_folder(root_ + "/prog/");
    plat::set_env(&env_);
    request_.x = 360;
    request_.y = 220;
    QCLND_SETTITLENAME(request_, J("申請日"));
    ASSERT_EQ(QCLND_SETDATE(request_, "2026/12/14"), CALENDAR_OK);
    request_.unused[100] = 'k';
  }
  void TearDown() override {
    plat::set_system_fault_seam(nullptr);
    plat::close_all_files();
    plat::set_env(nullptr);
    plat::testing::set_program_folder(std::nullopt);
    temp_.reset();
    testsupport::remove_tree(root_);
  }

  // An (empty) program file where the client looks for the calendar program.
  std::string install_program(const std::string& sub) {
    const std::string p = root_ + "/prog/" + (sub.empty() ? "" : sub + "/") + CALENDAR_PROGRAM;
    EXPECT_EQ(plat::write_whole_file(p, ""), 0);
    return p;
  }

  // A fake calendar: remembers the request it was given and answers with `answer` (none when
  // nullopt), as VmrClDlg does, in one write of the whole record.
  void fake_calendar(std::optional<CALENDAR_REQUEST> answer, int exit_code = 0) {
    env_.fake_program(CALENDAR_PROGRAM, [this, answer, exit_code](const std::vector<std::string>& args) {
      calendar_running_ = true;
      EXPECT_EQ(args.size(), 1u);
      const int fn = plat::free_file();
      EXPECT_EQ(plat::open_random(fn, args.at(0), CALENDAR_RECORD_LEN, plat::Share::Shared), 0);
      std::string rec;
      EXPECT_EQ(plat::get_record(fn, 1, rec), 0);
      seen_ = calendar_request_decode(rec);
      if (answer) {
        EXPECT_EQ(plat::put_record(fn, 1, calendar_request_encode(*answer)), 0);
      }
      EXPECT_EQ(plat::close_file(fn), 0);
      calendar_running_ = false;
      return exit_code;
    });
  }

  std::string interface_path() { return plat::temp_folder() + CALENDAR_IF_FILE; }

  std::string root_;
  std::optional<testsupport::ScopedVariable> temp_;
  plat::ScriptedEnv env_;
  CALENDAR_REQUEST request_;
  std::optional<CALENDAR_REQUEST> seen_;
  bool calendar_running_ = false;  // the fake calendar's calls on the file are its own
};

TEST_F(CalendarClient, WritesTheRequestAndPassesTheInterfaceFileAsTheOneArgument) {
  const std::string program = install_program("");
  fake_calendar(std::nullopt);
  EXPECT_EQ(QCLND_DIALOG(request_, {}, CALENDAR_KIND_ERA), 0);  // the fake answers nothing

  ASSERT_EQ(env_.started.size(), 1u);
  EXPECT_EQ(env_.started[0], (std::vector<std::string>{program, interface_path()}));
  EXPECT_EQ(interface_path().rfind('/'), plat::temp_folder().size() - 1);
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->status, CALENDAR_PENDING);
  EXPECT_EQ(seen_->kind, CALENDAR_KIND_ERA);
  EXPECT_EQ(seen_->x, 360);
  EXPECT_EQ(seen_->y, 220);
  EXPECT_EQ(seen_->date, "2026/12/14");
  EXPECT_EQ(seen_->title, J("申請日") + std::string(34, ' '));
  EXPECT_EQ(seen_->unused[100], 'k');
  std::string file;
  ASSERT_TRUE(plat::read_whole_file(interface_path(), file));
  EXPECT_EQ(file.size(), 1024u);
}

struct AnswerCase {
  const char* name;
  std::optional<uint8_t> status;  // nullopt: the program ends without answering
  bool escape;
  int16_t result;
  int64_t ticks;  // time spent polling after the program ended
  const char* date;
  int exit_code = 0;  // -1: the program died (or never ran) as far as the platform can tell
  size_t boxes = 0;
};

TEST_F(CalendarClient, AnswersOfTheProgram) {
  const AnswerCase cases[] = {
      {"chosen", CALENDAR_CHOSEN, false, CALENDAR_OK, 0, "2027/01/05"},
      {"cancelled", CALENDAR_CANCELLED, false, 0, 0, "2027/01/05"},
      {"no answer", std::nullopt, false, 0, 10, "2026/12/14"},
      {"no answer, Escape held", std::nullopt, true, 0, 0, "2026/12/14"},
      {"chosen, Escape held", CALENDAR_CHOSEN, true, CALENDAR_OK, 0, "2027/01/05"},
      // The answer travels only through the file: one written before the program died stands.
      {"chosen, then died", CALENDAR_CHOSEN, false, CALENDAR_OK, 0, "2027/01/05", -1},
      {"cancelled, then died", CALENDAR_CANCELLED, false, 0, 0, "2027/01/05", -1},
      {"died without answer", std::nullopt, false, 0, 0, "2026/12/14", -1, 1},
  };
  install_program("");
  for (const auto& c : cases) {
    CALENDAR_REQUEST req = request_;
    std::optional<CALENDAR_REQUEST> answer;
    if (c.status) {
      answer = req;
      answer->status = *c.status;
      answer->date = "2027/01/05";
      answer->year = 2027;
      answer->month = 1;
      answer->day = 5;
    }
    fake_calendar(answer, c.exit_code);
    env_.set_escape(c.escape);
    const int64_t before = env_.ticks();
    const size_t boxes_before = env_.boxes.size();
    EXPECT_EQ(QCLND_DIALOG(req, {}, CALENDAR_KIND_WESTERN), c.result) << c.name;
    EXPECT_EQ(env_.ticks() - before, c.ticks) << c.name;
    EXPECT_EQ(req.date, c.date) << c.name;
    EXPECT_EQ(req.status, c.status.value_or(CALENDAR_PENDING)) << c.name;
    if (c.status) {
      EXPECT_EQ(req.year, 2027) << c.name;
    }
    EXPECT_EQ(env_.boxes.size() - boxes_before, c.boxes) << c.name;
    EXPECT_FALSE(plat::is_open(1)) << c.name;  // the interface file is closed again
  }
}

TEST_F(CalendarClient, ProgramIsLookedForBesideTheRunningProgramThenInItsBin) {
  const std::string in_bin = install_program("Bin");
  fake_calendar(std::nullopt);
  EXPECT_EQ(QCLND_DIALOG(request_, {}, CALENDAR_KIND_ERA), 0);  // the fake answers nothing
  const std::string beside = install_program("");
  EXPECT_EQ(QCLND_DIALOG(request_, {}, CALENDAR_KIND_ERA), 0);  // the fake answers nothing
  ASSERT_EQ(env_.started.size(), 2u);
  EXPECT_EQ(env_.started[0][0], in_bin);
  EXPECT_EQ(env_.started[1][0], beside);
}

TEST_F(CalendarClient, MissingProgramIsToldAndNotWaitedFor) {
  // A program of that name in the working folder does not count.
  int16_t rc = 0;
  {
    testsupport::ScopedWorkingFolder in_temp(root_ + "/temp");
    EXPECT_EQ(plat::write_whole_file(CALENDAR_PROGRAM, ""), 0);
    fake_calendar(CALENDAR_REQUEST{});
    env_.set_idle_limit(5);
    rc = QCLND_DIALOG(request_, {}, CALENDAR_KIND_ERA);
  }

  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(env_.started.empty());
  ASSERT_EQ(env_.boxes.size(), 1u);
  EXPECT_EQ(env_.boxes[0].text, J("カレンダープログラム VmrClDlg が見つかりません"));
  EXPECT_EQ(env_.boxes[0].icon, plat::Icon::Stop);
  EXPECT_EQ(env_.ticks(), 0);
}

TEST_F(CalendarClient, ProgramThatCannotStartIsTold) {
  install_program("");  // present, but nothing runs it: the start fails
  env_.set_idle_limit(5);
  EXPECT_EQ(QCLND_DIALOG(request_, {}, CALENDAR_KIND_ERA), 0);
  ASSERT_EQ(env_.boxes.size(), 1u);
  EXPECT_EQ(env_.boxes[0].text, J("カレンダープログラム VmrClDlg を起動できません"));
  EXPECT_EQ(env_.ticks(), 0);
}

// The interface file failing at each call the exchange makes on it (the calendar's own calls
// are not the exchange's), with a full disk and with EIO, the calendar answering a date or
// nothing: one box naming the file and why, 0, the request's date as it was, the file closed;
// the next request, the file serving again, gets its answer. No file number left is told alike.
TEST_F(CalendarClient, AFailingInterfaceFileIsToldAndTheNextRequestWorks) {
  using Kind = plat::SystemCall::Kind;
  install_program("");
  const std::string file = plat::os_path(interface_path());
  std::vector<Kind> calls;  // the exchange's calls on the file, close aside
  size_t fail_at = 0;       // 1 and on: the call that fails
  int error = 0;
  plat::set_system_fault_seam([&](const plat::SystemCall& call) {
    if (calendar_running_ || call.path != file || call.kind == Kind::Close) return plat::SystemFault{};
    calls.push_back(call.kind);
    return calls.size() == fail_at ? plat::SystemFault{error, false} : plat::SystemFault{};
  });
  const auto count = [&](Kind kind) { return std::count(calls.begin(), calls.end(), kind); };
  const std::string full = J("ディスクの空き容量が足りません") + "\r" + interface_path();
  const auto failed = [&](const char* number) {
    return J("ファイルの読み書きでエラーが発生しました") + "\r" + interface_path() + "\r" + J("エラー番号: ") + number;
  };

  for (const bool answers : {true, false}) {
    CALENDAR_REQUEST chosen = request_;
    chosen.status = CALENDAR_CHOSEN;
    chosen.date = "2027/01/05";
    fake_calendar(answers ? std::optional(chosen) : std::nullopt);
    const int16_t answered = answers ? CALENDAR_OK : 0;
    const std::string date = answers ? "2027/01/05" : "2026/12/14";
    calls.clear();
    fail_at = 0;
    CALENDAR_REQUEST req = request_;
    ASSERT_EQ(QCLND_DIALOG(req, {}, CALENDAR_KIND_ERA), answered);
    // The walk reaches the open, its look, the write and every read (a second one after no answer).
    EXPECT_EQ(count(Kind::Open), 1);
    EXPECT_GE(count(Kind::Look), 1);
    EXPECT_GE(count(Kind::Write), 1);
    EXPECT_EQ(count(Kind::Read), answers ? 1 : 2);
    const size_t exchange = calls.size();

    for (size_t at = 1; at <= exchange; ++at) {
      for (const int e : {ENOSPC, EIO}) {
        const Kind kind = calls.at(at - 1);
        SCOPED_TRACE(::testing::Message() << (answers ? "answered, " : "no answer, ") << "call " << at << " (kind "
                                        << static_cast<int>(kind) << ") fails with errno " << e);
        calls.clear();
        fail_at = at;
        error = e;
        const size_t boxes = env_.boxes.size(), started = env_.started.size();
        req = request_;
        EXPECT_EQ(QCLND_DIALOG(req, {}, CALENDAR_KIND_ERA), 0);
        EXPECT_EQ(req.date, "2026/12/14");
        ASSERT_EQ(env_.boxes.size(), boxes + 1);
        EXPECT_EQ(env_.boxes.back().text, e == ENOSPC ? full : failed("57"));
        EXPECT_EQ(env_.boxes.back().icon, plat::Icon::Stop);
        EXPECT_FALSE(plat::is_open(1));
        // The calendar is started only for a request written.
        EXPECT_EQ(env_.started.size() - started, kind == Kind::Read ? 1u : 0u);

        calls.clear();
        fail_at = 0;
        req = request_;
        EXPECT_EQ(QCLND_DIALOG(req, {}, CALENDAR_KIND_ERA), answered);
        EXPECT_EQ(req.date, date);
        EXPECT_EQ(env_.boxes.size(), boxes + 1);
      }
    }
  }

  // Every file number taken: the file cannot be opened, which is told as a failed open.
  const size_t started = env_.started.size();
  for (int fn = plat::free_file(); fn != 0; fn = plat::free_file())
    ASSERT_EQ(plat::open_random(fn, root_ + "/temp/other", 16), 0);
  CALENDAR_REQUEST req = request_;
  EXPECT_EQ(QCLND_DIALOG(req, {}, CALENDAR_KIND_ERA), 0);
  EXPECT_EQ(req.date, "2026/12/14");
  EXPECT_EQ(env_.boxes.back().text, failed("67"));
  EXPECT_EQ(env_.started.size(), started);
}

}  // namespace
