// The windows in front of the main window at a real desktop (Xvfb with openbox, the user's clicks
// and keys given by xdotool): a helper program's window (VMRPR's preview, VmrClDlg's calendar)
// comes up as the active window in front of the main window, also where the window manager
// refuses the focus to new windows, and the main window takes nothing meanwhile (its close box,
// its client area); a box stays the active window when the main window is clicked.
//
// The program runs in a child (this binary again on the session's display, one disabled test);
// the user is a timer of the child that looks at the active window and hands its clicks and keys
// to xdotool. The helpers are the programs as built.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testing/testsupport.h"
#include "vmrcal/vmrcal.h"

namespace {

constexpr int TICK_MS = 20;
constexpr int LIMIT_TICKS = 1500;  // 30 s for a window to come up
const std::string MAIN_TITLE = "Varnel main window";

// The name of the window that has the keyboard, as the window manager tells it.
std::string active_window_name() {
  const testsupport::ChildRun r = testsupport::run_program("xdotool", {"getactivewindow", "getwindowname"}, {}, 10000);
  std::string name = r.output;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

// xdotool's commands, one a line, given in the background.
std::unique_ptr<testsupport::Background> xdotool(const std::vector<std::string>& lines) {
  static int n = 0;
  std::string script;
  for (const std::string& l : lines) script += l + "\n";
  const std::string file = testsupport::working_folder() + "/user" + std::to_string(++n) + ".xdo";
  EXPECT_EQ(plat::write_whole_file(file, script), 0);
  return std::make_unique<testsupport::Background>(std::vector<std::string>{"xdotool", file});
}

std::string at(int x, int y) { return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y); }

// A point of the main window's client area clear of the windows in front (its lower left
// corner), and its close box (the right end of openbox's title bar), in screen pixels.
std::string client_point(plat::DesktopEnv& desk) {
  const testsupport::WindowPlace p = testsupport::window_place(desk);
  return at(p.view_x + 20, p.view_y + p.view_h - 20);
}
std::string close_box(plat::DesktopEnv& desk) {
  const testsupport::WindowPlace p = testsupport::window_place(desk);
  return at(p.frame_x + p.frame_w - 12, p.frame_y + 10);
}

// Runs `step` every tick while the code waits, until it answers false or the limit passes.
void user(std::function<bool()> step) {
  auto ticks = std::make_shared<int>(0);
  testsupport::every(TICK_MS, [step, ticks] { return ++*ticks < LIMIT_TICKS && step(); });
}

// The main window shown, maximised, with a menu, and made the active window by a click as the
// user working in it does.
void open_main_window(plat::DesktopEnv& desk) {
  desk.set_menu_bar({{"AppMenu", "App", {{"EndProgram", "End", false}}}});
  desk.set_window_title(MAIN_TITLE);
  desk.maximize_window();
  testsupport::process_events(100);
  std::unique_ptr<testsupport::Background> click = xdotool({client_point(desk), "click 1"});
  ASSERT_TRUE(testsupport::wait_until([&] { return active_window_name() == MAIN_TITLE; }, 30000))
      << "the main window never became the active window";
  // The click is passed over: it was the user's way into the window.
  testsupport::wait_until([&] { return !click->running(); });
  while (desk.take_press() != 0) desk.read_mouse();
}

// A helper of ours started from the main window: it must come up as the active window; the user
// then clicks the main window's close box and its client area, and closes the helper's window
// with Alt+F4. Nothing of that may reach the program.
void expect_helper_in_front(plat::DesktopEnv& desk, const std::string& program, const std::vector<std::string>& args,
                            const std::string& caption_utf8) {
  SCOPED_TRACE(program);
  // Shared with the timer, which may outlive this call.
  struct Seen {
    bool came_up = false;
    std::unique_ptr<testsupport::Background> clicks;
  };
  auto seen = std::make_shared<Seen>();
  plat::DesktopEnv* d = &desk;
  user([seen, d, caption_utf8] {
    if (seen->came_up) return false;
    if (active_window_name() != caption_utf8) return true;
    seen->came_up = true;
    seen->clicks = xdotool({close_box(*d), "click 1", client_point(*d), "click 1", "key alt+F4"});
    return false;
  });
  const int code = desk.run_and_wait(program, args);
  EXPECT_TRUE(seen->came_up) << "the helper's window never was the active window";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(desk.program_event_pending()) << "the close box acted while the helper was up";
  EXPECT_EQ(desk.take_press(), 0);
  EXPECT_FALSE(desk.key_pending());
  EXPECT_TRUE(desk.menu_bar_usable());
}

TEST(RealDesktop, DISABLED_HelpersComeUpInFront) {
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  open_main_window(desk);
  expect_helper_in_front(desk, VMRPR_PROGRAM, {"PREVIEW", testsupport::source_dir() + "/samples/settlement.qpr"},
                         "ＶＭＲＰＲ：プリントユーティリティ（フリーソフト）");

  CALENDAR_REQUEST request;
  request.status = CALENDAR_PENDING;
  request.kind = CALENDAR_KIND_ERA;
  request.x = 400;
  request.y = 300;
  QCLND_SETTITLENAME(request, plat::from_utf8("申請日"));
  ASSERT_EQ(QCLND_SETDATE(request, "2024/03/15"), CALENDAR_OK);
  const std::string file = testsupport::working_folder() + "/VMRCALIF.TMP";
  ASSERT_EQ(plat::write_whole_file(file, calendar_request_encode(request)), 0);
  expect_helper_in_front(desk, VMRCLDLG_PROGRAM, {file}, "申請日");
  std::string answer;
  ASSERT_TRUE(plat::read_whole_file(file, answer));
  EXPECT_EQ(calendar_request_decode(answer).status, CALENDAR_CANCELLED);
  plat::set_env(nullptr);
}

// The desktops: openbox as it comes, and openbox that gives new windows no focus.
TEST(RealDesktop, HelpersComeUpInFrontOfTheMainWindow) {
  for (const bool focus_new : {true, false}) {
    SCOPED_TRACE(focus_new ? "focusNew on" : "focusNew off");
    testsupport::XSession x(1280, 1024, focus_new);
    if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
    if (!testsupport::program_found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const testsupport::ChildRun run = testsupport::run_test_under(x, "RealDesktop.DISABLED_HelpersComeUpInFront", {}, 120000);
    EXPECT_EQ(run.code, 0) << run.output;
  }
}

// A box up, the user clicks the main window: the box stays the active window (and keeps the
// keys: the Return typed afterwards answers it).
TEST(RealDesktop, DISABLED_ABoxStaysActiveWhenTheMainWindowIsClicked) {
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  open_main_window(desk);
  const testsupport::WindowPlace p = testsupport::window_place(desk);
  const int cx = 20, cy = p.view_h - 20;  // where the click lands, in the drawing area
  const std::string caption = "Question box";
  // Shared with the timer, which may outlive this test's body.
  struct Seen {
    enum { WAIT_FOR_BOX, CLICKED, DONE } phase = WAIT_FOR_BOX;
    bool stayed = false;
    std::unique_ptr<testsupport::Background> input;
  };
  auto seen = std::make_shared<Seen>();
  plat::DesktopEnv* d = &desk;
  user([seen, d, caption, cx, cy] {
    switch (seen->phase) {
      case Seen::WAIT_FOR_BOX:
        if (active_window_name() != caption) return true;
        seen->input = xdotool({client_point(*d), "click 1"});
        seen->phase = Seen::CLICKED;
        return true;
      case Seen::CLICKED: {
        // The click has reached the program (its release moved the pointer the code sees), so
        // the window manager has acted on its press.
        if (seen->input->running()) return true;
        const plat::MouseState m = d->peek_mouse();
        if (m.x != cx || m.y != cy) return true;
        seen->stayed = true;
        for (int look = 0; look < 5 && seen->stayed; ++look) seen->stayed = active_window_name() == caption;
        seen->input = xdotool({"key Return"});
        seen->phase = Seen::DONE;
        return false;
      }
      case Seen::DONE:
        return false;
    }
    return false;
  });
  EXPECT_EQ(desk.message_box("?", plat::Buttons::OkCancel, plat::Icon::Question, caption), plat::ANSWER_OK);
  EXPECT_TRUE(seen->stayed) << "the main window took the activation from the box";
  EXPECT_EQ(desk.take_press(), 0);
  plat::set_env(nullptr);
}

TEST(RealDesktop, ABoxStaysTheActiveWindowWhenTheMainWindowIsClicked) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  if (!testsupport::program_found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const testsupport::ChildRun run =
      testsupport::run_test_under(x, "RealDesktop.DISABLED_ABoxStaysActiveWhenTheMainWindowIsClicked", {}, 120000);
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
