// A user at a real desktop (Xvfb with openbox, the keyboard and the mouse driven by xdotool, ten
// milliseconds a key) types ahead of a busy program: the login, an employee in the employee master
// and a goods-purchase request, with clicks and Returns between the fields, each screen's input
// given in one go, the F12 that asks the question and the Return that answers it included, and
// what comes after the question. What is stored must be exactly what was typed where it was
// typed, and the keys after a question must land where they would have, typed once its box was up.
//
// Busy two ways: a program that handles every event slowly (every pump call pauses), and a
// program stopped (SIGSTOP) while the F12, the Return and the keys after them are queued, then
// continued: all of them reach the program at once, before its question is even asked. With the
// stopped program, the window manager too is stopped while a click on a field and the keys after
// it are given, as a window manager that answers late on a busy machine: it holds the press back
// (it acts on clicks in a window) while the keys go on to the program.
//
// The program runs in a child (this binary again, on the session's display, with one disabled
// test); the user is a timer of that child that waits for each screen and hands its input to
// xdotool in the background, so the program reads the display while the user types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/varnelapp.h"
#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "platform/testing/testsupport.h"
#include "programs/screens.h"
#include "tests/scenario.h"
#include "vmrdb/qdb.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

namespace {

constexpr const char* RUN_FOLDER = "VARNEL_DESKTOP_RUN";
constexpr const char* MANAGER_PID = "VARNEL_DESKTOP_MANAGER_PID";
// Every call of the event pump first waits this long: the user types faster than the program
// handles its events, so the input piles up in the program's stream.
constexpr int HANDLING_PAUSE_MS = 40;
constexpr int STAGE_LIMIT_MS = 30000;

// Controls of the screens the user works in.
constexpr int LOGIN_NAME = 3, LOGIN_BUTTON = 8;
constexpr int SYAIN_KEY = 6, SYAIN_CONFIRM = 7, SYAIN_NEW = 8, SYAIN_MEI = 15, SYAIN_START_HOUR = 36,
              SYAIN_WAGE = 45;
constexpr int ENTRY_CONFIRM = 6, ENTRY_PURPOSE = 12, ENTRY_TANKA1 = 16, ENTRY_SURYOU2 = 20;

// The office: department 01, yamada (master maintenance and requests) and an approver.
void seed_office() {
  scenario::seed_small_office();
  vmrdb::testing::reset();
  plat::close_all_files();
}

// --- the user, in the child

// One stage of the user: it waits until `ready` holds, then gives its input (xdotool's commands,
// one a line, typed ahead in one go) and, when `menu` names an item, chooses it. `stopped`: the
// program is stopped while xdotool gives the input, and continued once it has given it all;
// `manager_stopped`: so is the window manager.
struct Stage {
  const char* what;
  std::function<bool()> ready;
  std::function<std::vector<std::string>()> input;
  const char* menu = nullptr;
  bool stopped = false;
  bool manager_stopped = false;
};

class User {
 public:
  User(plat::DesktopEnv& desk, std::vector<Stage> stages) : desk_(desk), stages_(std::move(stages)) {}

  // Called by the timer: false once every stage is done. A user who gave up ends the helper
  // program and closes the boxes that still stand in the way of the end.
  bool step() {
    if (!failure_.empty()) return testsupport::close_box();
    if (typing_ && typing_->running()) return true;
    if (typing_ && typing_->code() != 0) return give_up("xdotool failed");
    typing_.reset();
    if (next_ == stages_.size()) return false;
    const Stage& s = stages_[next_];
    if (!s.ready()) {
      waited_ += TICK_MS;
      return waited_ < STAGE_LIMIT_MS || give_up(std::string("the program never showed: ") + s.what);
    }
    waited_ = 0;
    ++next_;
    if (s.input) {
      std::string script;
      for (const std::string& line : s.input()) script += line + "\n";
      const std::string file = testsupport::working_folder() + "/stage" + std::to_string(next_) + ".xdo";
      if (plat::write_whole_file(file, script) != 0) return give_up("the script cannot be written");
      if (s.stopped) {
        // The shell's parent is this program: stopped, its display connection only queues what
        // the user gives, and all of it comes at once when it goes on.
        typing_ = std::make_unique<testsupport::Background>(std::vector<std::string>{
            "sh", "-c", "kill -STOP $PPID; xdotool '" + file + "'; code=$?; kill -CONT $PPID; exit $code"});
      } else if (s.manager_stopped) {
        const std::string wm = testsupport::variable(MANAGER_PID).value_or("0");
        typing_ = std::make_unique<testsupport::Background>(std::vector<std::string>{
            "sh", "-c", "kill -STOP " + wm + "; xdotool '" + file + "'; code=$?; kill -CONT " + wm + "; exit $code"});
      } else {
        typing_ = std::make_unique<testsupport::Background>(std::vector<std::string>{"xdotool", file});
      }
    }
    if (s.menu != nullptr) desk_.post_program_event(plat::ProgramEvent{plat::ProgramEvent::Menu, s.menu});
    return true;
  }

  bool done() const { return next_ == stages_.size() && failure_.empty(); }
  const std::string& failure() const { return failure_; }

  static constexpr int TICK_MS = 20;

 private:
  bool give_up(const std::string& why) {
    failure_ = why;
    // What the screen showed, for a person to look at.
    testsupport::save_png(testsupport::screen_picture(), testsupport::screenshot_dir() + "/desktop_input_gave_up.png");
    next_ = stages_.size();
    typing_.reset();
    // A helper program the program waits for (the calendar) ends too.
    testsupport::end_child_programs();
    desk_.post_program_event(plat::ProgramEvent{plat::ProgramEvent::Menu, "EndProgram"});
    return true;
  }

  plat::DesktopEnv& desk_;
  std::vector<Stage> stages_;
  size_t next_ = 0;
  int waited_ = 0;
  std::unique_ptr<testsupport::Background> typing_;
  std::string failure_;
};

// xdotool's lines: a click in the middle of control id of the current level, text typed and
// keys pressed, ten milliseconds a key.
std::vector<std::string> click(plat::DesktopEnv& desk, int id) {
  const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[id];
  const testsupport::WindowPlace p = testsupport::window_place(desk);
  return {"mousemove --sync " + std::to_string(p.view_x + (o.X1 + o.X2) / 2) + " " +
              std::to_string(p.view_y + (o.Y1 + o.Y2) / 2),
          "click 1"};
}
std::vector<std::string> type(const std::string& text) { return {"type --delay 10 \"" + text + "\""}; }
std::vector<std::string> keys(std::initializer_list<const char*> names) {
  std::string line = "key --delay 10";
  for (const char* n : names) line += std::string(" ") + n;
  return {line};
}
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool current(int16_t hwnd) { return hwnd != 0 && VMR_GETHWND() == hwnd; }
// The text a control of the current level holds once its input has ended, trimmed.
std::string text_of(int id) { return plat::trim(vmrgui::state().CONTROL_TEXT[id]); }

// The stages both users share. `stop`: the input of the employee master from F12 on, and of the
// request from F12 on, given as stages of their own while the program is stopped; otherwise
// everything of a screen is given in one go to a program that handles its events slowly.
std::vector<Stage> stages(plat::DesktopEnv& desk, bool stop) {
  // Kept by value in the stages, which outlive this call.
  const app::AppState* st = &app::state();
  plat::DesktopEnv* d = &desk;
  auto at = [d](int id) { return click(*d, id); };
  // F12, the Return for the question, and the next employee's code with a Tab to end its input.
  auto save_employee = [] { return join({keys({"F12", "Return"}), type("E8"), keys({"Tab"})}); };
  // F12, the Return for the question, two letters the form in key entry cannot take, and the
  // Escape that closes it.
  auto save_request = [] { return join({keys({"F12", "Return"}), type("XY"), keys({"Escape"})}); };
  std::vector<Stage> out = {
      {"the login dialog",
       [st, d] { return current(st->PX40LIN_HWND) && testsupport::window_place(*d).exposed; },
       [at] { return join({at(LOGIN_NAME), type("yamada"), keys({"Return"}), type("pw"), at(LOGIN_BUTTON)}); }},
      {"the main window after the login", [st] { return st->PX40LIN_HWND == 0; }, nullptr, "SyainMaster"},
      // The new employee: the key, 新規 and 確定 clicked; the family name, a click on the given
      // name, its text, Tab to the kana; a click on the start hour, then the four time fields and
      // the wage typed through.
      {"the employee master", [st] { return current(st->PX40M02_HWND); },
       [at, stop, save_employee] {
         std::vector<std::string> in =
             join({at(SYAIN_KEY), type("E7"), at(SYAIN_NEW), at(SYAIN_CONFIRM), type("Tanaka"), at(SYAIN_MEI),
                   type("Jiro"), keys({"Tab"}), type("TANAKA"), at(SYAIN_START_HOUR), type("09001800250000"),
                   keys({"Return"})});
         return stop ? in : join({in, save_employee()});
       }},
  };
  if (stop)
    out.push_back({"the employee master filled in",
                   [st] { return current(st->PX40M02_HWND) && text_of(SYAIN_WAGE) == "250000"; }, save_employee,
                   nullptr, true});
  out.push_back({"the employee master after the save, the next code typed",
                 [st] {
                   return current(st->PX40M02_HWND) && testsupport::box_text().empty() && text_of(SYAIN_KEY) == "E8";
                 },
                 [] { return keys({"Escape"}); }});
  out.push_back({"the main window again", [st] { return st->PX40M02_HWND == 0; }, nullptr, "BuppinKounyu"});
  if (stop) {
    // The request: 確定 and the purpose clicked, Return over the second purpose line, the first
    // item; then, the window manager stopped, a click on its price, Tab and Return through the
    // rest.
    out.push_back({"the goods-purchase request", [st] { return current(st->PX40T02_HWND); }, [at] {
                     return join({at(ENTRY_CONFIRM), at(ENTRY_PURPOSE), type("Meeting room"), keys({"Return", "Return"}),
                                  type("Desk")});
                   }});
    out.push_back({"the request's purpose entered",
                   [st] { return current(st->PX40T02_HWND) && text_of(ENTRY_PURPOSE) == "Meeting room"; },
                   [at] {
                     return join({at(ENTRY_TANKA1), type("12000"), keys({"Tab"}), type("2"), keys({"Return"}),
                                  type("Chair"), keys({"Tab"}), type("5000"), keys({"Tab"}), type("1"), keys({"Tab"})});
                   },
                   nullptr, false, true});
    out.push_back({"the goods-purchase request filled in",
                   [st] { return current(st->PX40T02_HWND) && text_of(ENTRY_SURYOU2) == "1"; }, save_request, nullptr,
                   true});
  } else {
    // The request: 確定 and the purpose clicked, F12 before the first item (the check's box,
    // answered with Return), the first item, a click on its price, Tab and Return through the
    // rest, then the save.
    out.push_back({"the goods-purchase request", [st] { return current(st->PX40T02_HWND); }, [at, save_request] {
                     return join({at(ENTRY_CONFIRM), at(ENTRY_PURPOSE), type("Meeting room"), keys({"F12", "Return"}),
                                  type("Desk"), at(ENTRY_TANKA1), type("12000"), keys({"Tab"}), type("2"),
                                  keys({"Return"}), type("Chair"), keys({"Tab"}), type("5000"), keys({"Tab"}),
                                  type("1"), keys({"Tab"}), save_request()});
                   }});
  }
  out.push_back({"the main window after the request", [st] { return st->PX40T02_HWND == 0; }, nullptr, "EndProgram"});
  return out;
}

// The overtime request: 確定 clicked, then, with the program stopped, the "…" beside 申請日
// clicked and keys typed for the calendar that opens: Tab Tab to the month, Up to the month
// before, Tab Tab to 決定, Space, and a "7" after it. The calendar takes them all (the date a
// month earlier is chosen), and none of them reaches the form, before or after.
constexpr int OVERTIME_CONFIRM = 7, OVERTIME_DATE = 12, OVERTIME_CALENDAR = 42, OVERTIME_REASON = 15;

// The same day a month earlier, as the calendar picks it (a day the month lacks becomes the 1st).
std::string month_before(const std::string& date) {
  int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(5, 2)), d = std::stoi(date.substr(8, 2));
  if (--m == 0) {
    m = 12;
    --y;
  }
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) d = 1;
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
  return text;
}

std::vector<Stage> calendar_stages(plat::DesktopEnv& desk) {
  const app::AppState* st = &app::state();
  plat::DesktopEnv* d = &desk;
  auto at = [d](int id) { return click(*d, id); };
  auto chosen = std::make_shared<std::string>();
  return {
      {"the login dialog",
       [st, d] { return current(st->PX40LIN_HWND) && testsupport::window_place(*d).exposed; },
       [at] { return join({at(LOGIN_NAME), type("yamada"), keys({"Return"}), type("pw"), at(LOGIN_BUTTON)}); }},
      {"the main window after the login", [st] { return st->PX40LIN_HWND == 0; }, nullptr, "ZangyouSinsei"},
      {"the overtime request", [st] { return current(st->PX40T01_HWND); }, [at] { return at(OVERTIME_CONFIRM); }},
      {"the overtime request's date",
       [st, chosen] {
         if (!current(st->PX40T01_HWND) || text_of(OVERTIME_DATE).size() != 10) return false;
         *chosen = month_before(text_of(OVERTIME_DATE));
         return true;
       },
       [at] {
         return join({at(OVERTIME_CALENDAR), keys({"Tab", "Tab", "Up", "Tab", "Tab", "space"}), type("7")});
       },
       nullptr, true},
      {"the date chosen in the calendar, nothing typed into the form",
       [st, d, chosen] {
         return current(st->PX40T01_HWND) && text_of(OVERTIME_DATE) == *chosen && !d->key_pending() &&
                text_of(OVERTIME_REASON).empty() && text_of(OVERTIME_REASON + 1).empty() &&
                text_of(OVERTIME_REASON + 2).empty();
       },
       nullptr, "EndProgram"},
  };
}

// Runs the program on the session's display with the user of these stages.
void run_user(bool stop, bool calendar = false) {
  const std::optional<std::string> folder = testsupport::variable(RUN_FOLDER);
  ASSERT_TRUE(folder.has_value());
  testsupport::ScopedWorkingFolder in(*folder);
  register_all_screens();
  if (!stop) vmrgui::testing::set_handling_pause(HANDLING_PAUSE_MS);
  // The calendar program as built.
  const std::string calendar_program = VMRCLDLG_PROGRAM;
  plat::testing::set_program_folder(calendar_program.substr(0, calendar_program.rfind('/') + 1));
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  User user(desk, calendar ? calendar_stages(desk) : stages(desk, stop));
  testsupport::every(User::TICK_MS, [&] { return user.step(); });
  const int code = plat::run_program([] {
    app::VARNELAPP_MAIN("varnelapp");
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(user.done()) << user.failure();
  plat::set_env(nullptr);
  plat::testing::set_program_folder(std::nullopt);
}

TEST(RealDesktop, DISABLED_AUserTypesAheadOfAProgramThatHandlesItsEventsSlowly) { run_user(false); }

TEST(RealDesktop, DISABLED_AUserTypesWhileTheProgramIsStopped) { run_user(true); }

TEST(RealDesktop, DISABLED_AUserTypesAheadOfTheCalendar) { run_user(true, true); }

// --- the parent: the session, the run and the records

// Runs the user's disabled test under a fresh session and checks what the program stored.
void expect_typed_records(const char* user_test) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  if (!testsupport::program_found("xdotool"))
    GTEST_SKIP() << "xdotool is not installed (Debian package xdotool; scripts/setup.sh installs it)";
  const std::string folder = testsupport::new_folder("desktop_input");
  {
    testsupport::ScopedWorkingFolder in(folder);
    seed_office();
  }
  const testsupport::ChildRun run =
      testsupport::run_test_under(x, std::string("RealDesktop.") + user_test,
                                  {{RUN_FOLDER, folder}, {MANAGER_PID, std::to_string(x.manager_pid())}}, 180000);
  ASSERT_EQ(run.code, 0) << run.output;

  testsupport::ScopedWorkingFolder in(folder);
  plat::ScriptedEnv quiet;
  plat::set_env(&quiet);
  app::CREATEDATABASE();
  std::vector<std::string> codes;
  std::optional<app::SyainMasterRecord> tanaka;
  for (const std::string& r : scenario::all_records(app::SYAINMASTER)) {
    const app::SyainMasterRecord e = app::SyainMasterRecord::decode(r);
    codes.push_back(plat::trim(e.SYAINCODE));
    if (codes.back() == "E7") tanaka = e;
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"1001", "2001", "E7"}));  // E8 was only typed
  ASSERT_TRUE(tanaka.has_value());
  EXPECT_EQ(plat::trim(tanaka->SYAINSEI), "Tanaka");
  EXPECT_EQ(plat::trim(tanaka->SYAINMEI), "Jiro");
  EXPECT_EQ(plat::trim(tanaka->SYAINKANA), "TANAKA");
  EXPECT_EQ(tanaka->KINMUSTARTHH, "09");
  EXPECT_EQ(tanaka->KINMUSTARTMM, "00");
  EXPECT_EQ(tanaka->KINMUENDHH, "18");
  EXPECT_EQ(tanaka->KINMUENDMM, "00");
  EXPECT_EQ(tanaka->KYUYOTANKA, 250000);

  const std::vector<app::KinShinseiTranRecord> forms = scenario::forms_stored();
  ASSERT_EQ(forms.size(), 1u);
  const app::KinShinseiTranRecord& k = forms[0];
  EXPECT_EQ(plat::trim(k.MOKUTEKI[0]), "Meeting room");
  EXPECT_EQ(plat::trim(k.MOKUTEKI[1]), "");
  EXPECT_EQ(plat::trim(k.TEKIYOU[0]), "Desk");
  EXPECT_EQ(plat::trim(k.TEKIYOU[1]), "Chair");
  EXPECT_EQ(k.TANKA[0], 12000);
  EXPECT_EQ(k.SURYOU[0], 2);
  EXPECT_EQ(k.TANKA[1], 5000);
  EXPECT_EQ(k.SURYOU[1], 1);
  EXPECT_EQ(k.GOUKEIKINGAKU, 29000);
  ASSERT_EQ(scenario::entries_stored().size(), 1u);
  EXPECT_EQ(scenario::entries_stored()[0].SHINSEINUMBER, k.SHINSEINUMBER);
  vmrdb::testing::reset();
  plat::close_all_files();
  plat::set_env(nullptr);
}

TEST(RealDesktop, WhatTheUserTypedAheadIsStoredWhereItWasTyped) {
  expect_typed_records("DISABLED_AUserTypesAheadOfAProgramThatHandlesItsEventsSlowly");
}

// F12, the Return for the question and the keys after it queued while the program is stopped;
// a click and the keys after it given while the window manager is stopped.
TEST(RealDesktop, KeysQueuedWhileTheProgramIsStoppedAnswerTheQuestion) {
  expect_typed_records("DISABLED_AUserTypesWhileTheProgramIsStopped");
}

// The click on "…" and the keys for the calendar queued while the program is stopped: the
// calendar takes them, the form none (the stages check both).
TEST(RealDesktop, KeysTypedAheadOfTheCalendarGoToTheCalendar) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  if (!testsupport::program_found("xdotool"))
    GTEST_SKIP() << "xdotool is not installed (Debian package xdotool; scripts/setup.sh installs it)";
  const std::string folder = testsupport::new_folder("desktop_calendar");
  {
    testsupport::ScopedWorkingFolder in(folder);
    seed_office();
  }
  const testsupport::ChildRun run = testsupport::run_test_under(x, "RealDesktop.DISABLED_AUserTypesAheadOfTheCalendar",
                                                                {{RUN_FOLDER, folder}}, 180000);
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
