// The windows in front of the main window at a real desktop (Xvfb with openbox, the user's clicks
// and keys given by xdotool): a helper program's window (VMRPR's preview, VmrClDlg's calendar)
// comes up as the active window in front of the main window, also where the window manager
// refuses the focus to new windows, and the main window takes nothing meanwhile (its close box,
// its client area); the helper stays in front when the main window is clicked, and the main
// window made the active window all the same gives the activation back to it; a box stays the
// active window when the main window is clicked; a click given after a box, which the display
// server still gave the box, acts whole on the button of ours it lay over.
//
// The program runs in a child (this binary again on the session's display, one disabled test);
// the user is a timer of the child that looks at the active window and hands its clicks and keys
// to xdotool, and lets xdotool end before it gives more or goes on (see given). The helpers are
// the programs as built.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
#include "vmrgui/controls.h"
#include "vmrgui/input/draw.h"
#include "vmrgui/input/events.h"
#include "vmrgui/input/state.h"
#include "vmrgui/pump.h"
#include "vmrgui/vmrgui.h"

namespace {

constexpr int TICK_MS = 20;
constexpr int LIMIT_TICKS = 1500;  // 30 s at least for what the user waits for (ticks come late on a busy machine)
const std::string MAIN_TITLE = "Varnel main window";

// What a tool of the display prints, without the line end.
std::string tool_output(const std::vector<std::string>& argv) {
  const testsupport::ChildRun r =
      testsupport::run_program(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), {}, 10000);
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The window that has the keyboard, as the window manager tells it, and its name.
std::string active_window() { return tool_output({"xdotool", "getactivewindow"}); }
std::string active_window_name() { return tool_output({"xdotool", "getactivewindow", "getwindowname"}); }
std::string main_window_id() { return tool_output({"xdotool", "search", "--name", "^" + MAIN_TITLE + "$"}); }
bool maximised(const std::string& window) {
  return tool_output({"xprop", "-id", window, "_NET_WM_STATE"}).find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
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

// Whether xdotool has given all of the user's input: it has ended. Stopped before that (its object
// dropped or replaced) it leaves the key or button it pressed last held down on the display. A
// helper closes at the press of Alt+F4, while xdotool has still to let F4 go: the window
// manager's grab of Alt+F4, which lasts until F4 is let go, would then take every key typed
// afterwards, the next helper's Alt+F4 included, and that helper would never close.
bool given(const std::unique_ptr<testsupport::Background>& input) { return !input || !input->running(); }

// xdotool's --sync waits for the pointer to move: to the place where it stands already it waits
// in vain (15 s) before it goes on. Each click of these tests therefore goes somewhere else than
// the one before it.
std::string at(int x, int y) { return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y); }

// Points of the main window's client area clear of the windows in front (near its lower left
// corner; `n` chooses one of them), and its close box (the right end of openbox's title bar), in
// screen pixels.
std::string client_point(plat::DesktopEnv& desk, int n = 0) {
  const testsupport::WindowPlace p = testsupport::window_place(desk);
  return at(p.view_x + 20 + 40 * n, p.view_y + p.view_h - 20);
}
std::string close_box(plat::DesktopEnv& desk) {
  const testsupport::WindowPlace p = testsupport::window_place(desk);
  return at(p.frame_x + p.frame_w - 12, p.frame_y + 10);
}

// Runs `step` every tick while the code waits, until it answers false. Where the limit passes
// first, `give_up` closes what the code waits for, so that the test fails instead of hanging.
void user(std::function<bool()> step, std::function<void()> give_up) {
  auto ticks = std::make_shared<int>(0);
  testsupport::every(TICK_MS, [step, give_up, ticks] {
    if (++*ticks < LIMIT_TICKS) return step();
    give_up();
    return false;
  });
}

// The window manager has acted on a click on the main window once the program has the click's
// release and the window manager has answered a request made after it (a number of desktops):
// openbox runs what the click does (a focus change included) before it gives the click to the
// window, and handles the requests it gets in their order (one the program made at the press, for
// its window's activation, too). The program's log then holds every activation the click gave it
// once the display's events up to then are taken (sync_with_display).
struct Settling {
  int desktops = 0;  // the number of desktops asked for last
  std::unique_ptr<testsupport::Background> request;
};
// A number of desktops never asked for before in the session: one already in force would pass
// for an answer.
int new_number_of_desktops() {
  static int asked = 4;
  return ++asked;
}
bool click_arrived(const testsupport::MainWindowLog& log) { return log.events().find('r') != std::string::npos; }
void ask_window_manager(Settling& s) {
  s.desktops = new_number_of_desktops();
  s.request = xdotool({"set_num_desktops " + std::to_string(s.desktops)});
}
bool window_manager_answered(const Settling& s) {
  if (tool_output({"xdotool", "get_num_desktops"}) != std::to_string(s.desktops)) return false;
  testsupport::sync_with_display();
  return true;
}

// xdotool types through a keyboard of its own (the display server's XTEST device). At the first
// key it gives in a session the server tells every client that the keyboard's map changed, and
// openbox then makes all its key bindings anew, grab after grab, each a round trip: a key that
// comes meanwhile goes to the window with the focus instead of to openbox, and an Alt+F4 given so
// reached the print utility's preview itself, which it does not close. A user's keyboard is the
// session's from its start. The user here lets the desktop take the keyboard before any key it
// gives: a Shift, which nothing acts on, and openbox's answer to a request made after it (openbox
// handles what it gets in its order, the map's change first).
void let_the_desktop_take_the_keyboard() {
  Settling keyboard;
  keyboard.desktops = new_number_of_desktops();
  keyboard.request = xdotool({"key shift", "set_num_desktops " + std::to_string(keyboard.desktops)});
  ASSERT_TRUE(testsupport::wait_until([&] { return given(keyboard.request) && window_manager_answered(keyboard); }))
      << "openbox never answered after the first key";
}

// The main window shown, maximised, with a menu, and made the active window by a click as the
// user working in it does. The click is passed over: it was the user's way into the window.
void open_main_window(plat::DesktopEnv& desk) {
  desk.set_menu_bar({{"AppMenu", "App", {{"EndProgram", "End", false}}}});
  desk.set_window_title(MAIN_TITLE);
  desk.maximize_window();
  std::unique_ptr<testsupport::Background> click = xdotool({client_point(desk, 1), "click 1"});
  bool pressed = false;
  ASSERT_TRUE(testsupport::wait_until([&] {
    testsupport::process_events(TICK_MS);
    if (!pressed) pressed = desk.take_press() != 0;
    if (pressed) desk.read_mouse();
    return pressed && desk.peek_mouse().buttons == 0;
  })) << "the click never reached the main window";
  ASSERT_TRUE(testsupport::wait_until([&] { return active_window_name() == MAIN_TITLE; }))
      << "the main window never became the active window";
  let_the_desktop_take_the_keyboard();
}

// A helper of ours started from the main window: it must come up as the active window. The user
// then restores it if it came up maximised (the main window shows again beside it), clicks the
// main window's close box and its client area, which must leave the helper in front: the main
// window takes neither the press nor the close, and where it was made the active window all the
// same it gives the activation back to the helper. The focus then set on the main window past the
// window manager (as a program can set it) comes back to the helper too. The user closes the
// helper's window with Alt+F4. Nothing of that may reach the program.
//
// The user waits for each of these with a limit of its own; where one passes, it says what it
// waited for and which window was active, and ends the helper.
void expect_helper_in_front(plat::DesktopEnv& desk, const std::string& program, const std::vector<std::string>& args,
                            const std::string& caption_utf8) {
  SCOPED_TRACE(program);
  // Shared with the timer, which may outlive this call.
  struct Seen {
    enum Phase { WAIT_FOR_HELPER, RESTORING, CLICKED, SETTLING, IN_FRONT, FOCUS_SET, GIVEN_BACK, CLOSING, DONE };
    Phase phase = WAIT_FOR_HELPER;
    int ticks = 0;            // spent in this phase
    std::string gave_up;      // what the user waited for in vain, and what it saw then
    bool came_up = false;
    std::string helper;       // its window
    int restores = 0;         // double clicks given on its title bar
    Settling settling;
    std::string main_window;  // the main window's log once the clicks have arrived
    std::string active_then;  // the active window's name then
    bool in_front = false;    // the helper the active window after the clicks
    bool given_back = false;  // and again after the focus was set on the main window
    std::unique_ptr<testsupport::MainWindowLog> log;
    std::unique_ptr<testsupport::Background> input;
    void go(Phase p) {
      phase = p;
      ticks = 0;
    }
  };
  static constexpr const char* waited_for[] = {
      "the helper's window to come up as the active window",
      "the helper's window to be restored",
      "the clicks on the main window to arrive",
      "the window manager's answer after the clicks",
      "the helper's window to be the active window after the clicks",
      "the main window to take the focus set on it",
      "the helper's window to be the active window with the input focus again after that",
      "the helper's end after Alt+F4",
  };
  auto seen = std::make_shared<Seen>();
  plat::DesktopEnv* d = &desk;
  auto click_main_window = [seen, d] {
    seen->log = std::make_unique<testsupport::MainWindowLog>(*d);
    seen->input = xdotool({close_box(*d), "click 1", client_point(*d), "click 1"});
    seen->go(Seen::CLICKED);
  };
  // A double click on the title bar restores a maximised window under openbox. The number of
  // desktops asked for after it tells when openbox has handled it: a double click that it did not
  // take for one (the machine too slow between the clicks) is given again, a little aside from
  // the last one.
  auto restore = [seen, d] {
    const testsupport::WindowPlace p = testsupport::window_place(*d);
    seen->input = xdotool({at(p.available_w / 2 + 20 * (seen->restores++ % 2), 8), "click --repeat 2 1",
                           "set_num_desktops " + std::to_string(seen->settling.desktops = new_number_of_desktops())});
    seen->go(Seen::RESTORING);
  };
  testsupport::every(TICK_MS, [seen, d, caption_utf8, click_main_window, restore] {
    if (seen->phase == Seen::DONE) return false;
    if (++seen->ticks > LIMIT_TICKS) {
      seen->gave_up = std::string("the user waited in vain for ") + waited_for[seen->phase] +
                      "; the active window was \"" + active_window_name() + "\"";
      seen->go(Seen::DONE);
      testsupport::end_child_programs();
      return false;
    }
    if (!given(seen->input)) return true;
    switch (seen->phase) {
      case Seen::WAIT_FOR_HELPER:
        seen->helper = active_window();
        if (tool_output({"xdotool", "getwindowname", seen->helper}) != caption_utf8) return true;
        seen->came_up = true;
        if (maximised(seen->helper))
          restore();
        else
          click_main_window();
        return true;
      case Seen::RESTORING:
        if (!maximised(seen->helper)) {
          click_main_window();
        } else if (tool_output({"xdotool", "get_num_desktops"}) == std::to_string(seen->settling.desktops)) {
          restore();
        }
        return true;
      case Seen::CLICKED:
        if (!click_arrived(*seen->log)) return true;
        ask_window_manager(seen->settling);
        seen->go(Seen::SETTLING);
        return true;
      case Seen::SETTLING:
        if (!window_manager_answered(seen->settling)) return true;
        seen->main_window = seen->log->events();
        seen->active_then = active_window_name();
        seen->go(Seen::IN_FRONT);
        return true;
      case Seen::IN_FRONT:
        if (active_window_name() != caption_utf8) return true;
        seen->in_front = true;
        seen->log = std::make_unique<testsupport::MainWindowLog>(*d);
        seen->input = xdotool({"windowfocus " + main_window_id()});
        seen->go(Seen::FOCUS_SET);
        return true;
      case Seen::FOCUS_SET:
        if (seen->log->events().find('a') == std::string::npos) return true;
        seen->go(Seen::GIVEN_BACK);
        return true;
      case Seen::GIVEN_BACK:
        // The active window as openbox names it lags behind a focus set past it: just after the
        // focus came to the main window it may still name the helper, and an Alt+F4 given then
        // closed the main window, which refuses it. The helper holds the input focus too once it
        // has it back, and openbox takes that in before any key given after it.
        if (active_window_name() != caption_utf8 || tool_output({"xdotool", "getwindowfocus"}) != seen->helper)
          return true;
        seen->given_back = true;
        seen->input = xdotool({"key alt+F4"});
        seen->go(Seen::CLOSING);
        return true;
      case Seen::CLOSING:
      case Seen::DONE:
        return true;
    }
    return true;
  });
  const int code = desk.run_and_wait(program, args);
  seen->go(Seen::DONE);
  EXPECT_TRUE(testsupport::wait_until([seen] { return given(seen->input); })) << "xdotool never ended";
  EXPECT_EQ(seen->gave_up, "");
  EXPECT_TRUE(seen->came_up) << "the helper's window never was the active window";
  EXPECT_EQ(seen->main_window.find('p'), std::string::npos) << "the main window took the press: " << seen->main_window;
  EXPECT_TRUE(seen->in_front) << "the helper's window was not the active window after the clicks (the main window's log "
                              << seen->main_window << ", the active window \"" << seen->active_then << "\")";
  EXPECT_TRUE(seen->given_back) << "the main window kept the focus set on it";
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

// Two desktops, a test each: openbox as it comes, and openbox that gives new windows no focus.
// Both helpers run in the one session, the calendar after the preview: the second helper must
// come up in front and close although the first was closed before it. The preview's maximised
// state is read with xprop: without it a maximised window would pass for a normal one and the
// clicks would land on the wrong close box.
class RealDesktopFocus : public ::testing::TestWithParam<bool> {};

TEST_P(RealDesktopFocus, HelpersComeUpInFrontOfTheMainWindow) {
  const bool focus_new = GetParam();
  testsupport::XSession x(1280, 1024, focus_new);
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  if (!testsupport::program_found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  if (!testsupport::program_found("xprop")) GTEST_SKIP() << "xprop (x11-utils) is not installed";
  const testsupport::ChildRun run = testsupport::run_test_under(x, "RealDesktop.DISABLED_HelpersComeUpInFront", {}, 120000);
  EXPECT_EQ(run.code, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(RealDesktop, RealDesktopFocus, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "FocusNewOn" : "FocusNewOff"; });

// A box up, the user clicks the main window: the main window is neither activated nor given the
// press, the box stays the active window (and keeps the keys: the Return typed afterwards answers
// it).
TEST(RealDesktop, DISABLED_ABoxStaysActiveWhenTheMainWindowIsClicked) {
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  open_main_window(desk);
  const std::string caption = "Question box";
  // Shared with the timer, which may outlive this test's body.
  struct Seen {
    enum { WAIT_FOR_BOX, CLICKED, SETTLING, DONE } phase = WAIT_FOR_BOX;
    Settling settling;
    std::string main_window;  // the main window's log once the click has arrived
    bool stayed = false;      // the box the active window then
    std::unique_ptr<testsupport::MainWindowLog> log;
    std::unique_ptr<testsupport::Background> input;
  };
  auto seen = std::make_shared<Seen>();
  plat::DesktopEnv* d = &desk;
  user(
      [seen, d, caption] {
        if (!given(seen->input)) return true;
        switch (seen->phase) {
          case Seen::WAIT_FOR_BOX:
            if (active_window_name() != caption) return true;
            seen->log = std::make_unique<testsupport::MainWindowLog>(*d);
            seen->input = xdotool({client_point(*d), "click 1"});
            seen->phase = Seen::CLICKED;
            return true;
          case Seen::CLICKED:
            if (!click_arrived(*seen->log)) return true;
            ask_window_manager(seen->settling);
            seen->phase = Seen::SETTLING;
            return true;
          case Seen::SETTLING:
            if (!window_manager_answered(seen->settling)) return true;
            seen->main_window = seen->log->events();
            seen->stayed = active_window_name() == caption;
            seen->input = xdotool({"key Return"});
            seen->phase = Seen::DONE;
            return false;
          case Seen::DONE:
            return false;
        }
        return false;
      },
      [] { testsupport::close_box(); });
  EXPECT_EQ(desk.message_box("?", plat::Buttons::OkCancel, plat::Icon::Question, caption), plat::ANSWER_OK);
  EXPECT_TRUE(testsupport::wait_until([seen] { return given(seen->input); })) << "xdotool never ended";
  EXPECT_EQ(seen->main_window, "r") << "the main window took the press ('p') or the activation ('a')";
  EXPECT_TRUE(seen->stayed) << "the box was not the active window after the click";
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

// A box answered by a Return the user typed ahead, and the click the user gave after it on a
// button of ours that the box covered, while the display server still showed the box: the press
// reaches the box's window once the program has hidden the box, and the release comes once it
// has gone (the program stands still while the Return and the press are given, as a busy one
// does). The click is the main window's whole, press, move and release: the button acts, and
// the pointer is up afterwards.
TEST(RealDesktop, DISABLED_AClickGivenAfterABoxActsOnTheButtonItCovered) {
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  vmrgui::reset_state();
  VMR_SYSTEMINITIALIZE();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, COLOUR_GREY, COLOUR_WHITE, BOX_FILL);
  desk.set_window_title(MAIN_TITLE);
  desk.show();
  ASSERT_TRUE(testsupport::wait_until([&] {
    testsupport::process_events(TICK_MS);
    return testsupport::window_place(desk).exposed;
  })) << "the main window never came up";
  // A field that has the focus, and a button as wide as the dialog across the middle of the
  // view, where the box comes up.
  VMR_CREATEDIALOG(1, 1, static_cast<int16_t>(right - 2), static_cast<int16_t>(bottom - 2), 14, 0, 8, "Dialog");
  constexpr int16_t FIELD = 1, BUTTON = 2;
  int16_t c = 2, r = 1;
  VMR_CREATE_FIELD(FIELD, c, r, 10, 15, 0, 2, 0);
  c = 1;
  r = static_cast<int16_t>(bottom / 2 - 2);
  VMR_CREATE_BUTTON(BUTTON, c, r, static_cast<int16_t>(right - 6), 15, 0, 108, "Button");
  desk.flush();
  const vmrgui::ObjectRecord button = vmrgui::state().OBJECT_TABLE[BUTTON];
  const std::string caption = "Box over the button";

  // Shared with the timer, which may outlive this test's body.
  struct Seen {
    enum Phase { WAIT_FOR_BOX, ANSWERED, RELEASED, SETTLING, ENDING, DONE };
    Phase phase = WAIT_FOR_BOX;
    int ticks = 0;
    std::string gave_up;  // what the user waited for in vain, and what it saw then
    bool box_answered = false;
    bool loop_ended = false;  // the screen's loop took the user's end
    int x = 0, y = 0;  // where the user pressed, on the screen
    Settling settling;
    std::unique_ptr<testsupport::Background> input;
    void go(Phase p) {
      phase = p;
      ticks = 0;
    }
  };
  static constexpr const char* waited_for[] = {
      "the box to come up as the active window over the button",
      "the Return and the press to be given and the program to take the box's answer",
      "the pointer's move and release to be given", "the window manager's answer after the release",
      "the screen's loop to take the end (a button that took the press still waits for its release)"};
  auto seen = std::make_shared<Seen>();
  plat::DesktopEnv* d = &desk;
  testsupport::every(TICK_MS, [seen, d, caption, b = button] {
    if (seen->phase == Seen::DONE) return false;
    if (++seen->ticks > LIMIT_TICKS) {
      seen->gave_up = std::string("the user waited in vain for ") + waited_for[seen->phase] +
                      "; the active window was \"" + active_window_name() + "\"";
      // A button that took a press waits for its release: nothing the user can give ends that
      // wait (the release of a later click comes after its press, which the wait leaves alone).
      // The test fails at once, saying why, instead of at its time limit.
      if (seen->phase == Seen::ENDING) {
        ADD_FAILURE() << seen->gave_up;
        std::fflush(stdout);
        std::_Exit(1);
      }
      seen->go(Seen::DONE);
      testsupport::close_box();
      d->post_program_event(plat::ProgramEvent{plat::ProgramEvent::Menu, "End"});
      return false;
    }
    if (!given(seen->input)) return true;
    switch (seen->phase) {
      case Seen::WAIT_FOR_BOX: {
        if (testsupport::box_text().empty() || active_window_name() != caption) return true;
        // The middle of the button where the box lies over it.
        const std::string box = tool_output({"xdotool", "getactivewindow", "getwindowgeometry", "--shell"});
        auto value = [&box](const std::string& name) {
          const size_t at = box.find(name + "=");
          return at == std::string::npos ? -1 : std::stoi(box.substr(at + name.size() + 1));
        };
        const testsupport::WindowPlace p = testsupport::window_place(*d);
        const int upper = std::max(value("Y"), p.view_y + b.Y1 + 2);
        const int lower = std::min(value("Y") + value("HEIGHT"), p.view_y + b.Y2 - 2);
        if (value("X") < 0 || upper >= lower) {
          seen->gave_up = "the box does not lie over the button: " + box;
          seen->go(Seen::DONE);
          testsupport::close_box();
          d->post_program_event(plat::ProgramEvent{plat::ProgramEvent::Menu, "End"});
          return false;
        }
        seen->x = value("X") + value("WIDTH") / 2;
        seen->y = (upper + lower) / 2;
        // The shell's parent is this program: stopped, its display connection only queues the
        // Return and the press, and the box, still shown, gets the press. The program goes on
        // once openbox has let the press go on to the box (it does so before it handles the
        // request made after it; a program that went on before would take the box away from
        // under the press), or has not answered for 30 s.
        const std::string desktops = std::to_string(seen->settling.desktops = new_number_of_desktops());
        const std::string file = testsupport::working_folder() + "/answer.xdo";
        EXPECT_EQ(plat::write_whole_file(file, "key Return\n" + at(seen->x, seen->y) + "\nmousedown 1\nset_num_desktops " +
                                                   desktops + "\n"),
                  0);
        seen->input = std::make_unique<testsupport::Background>(std::vector<std::string>{
            "sh", "-c",
            "kill -STOP $PPID; xdotool '" + file + "'; code=$?; n=0; until [ \"$(xdotool get_num_desktops)\" = " +
                desktops + " ] || [ $n -ge 1500 ]; do n=$((n + 1)); sleep 0.02; done; kill -CONT $PPID; exit $code"});
        seen->go(Seen::ANSWERED);
        return true;
      }
      case Seen::ANSWERED:
        if (!seen->box_answered) return true;
        seen->input = xdotool({at(seen->x + 4, seen->y + 2), "mouseup 1"});
        seen->go(Seen::RELEASED);
        return true;
      case Seen::RELEASED:
        ask_window_manager(seen->settling);
        seen->go(Seen::SETTLING);
        return true;
      case Seen::SETTLING:
        if (!window_manager_answered(seen->settling)) return true;
        // All the user gave is in the program's stream: the end comes after it.
        d->post_program_event(plat::ProgramEvent{plat::ProgramEvent::Menu, "End"});
        seen->go(Seen::ENDING);
        return true;
      case Seen::ENDING:
        return !seen->loop_ended;
      case Seen::DONE:
        return false;
    }
    return false;
  });
  EXPECT_EQ(desk.message_box("The click after this box goes to the button under it.", plat::Buttons::Ok,
                             plat::Icon::Information, caption),
            plat::ANSWER_OK);
  seen->box_answered = true;
  // The screen's loop until the user's end: the button acts on the release.
  int clicks = 0;
  std::vector<int> events;
  for (int i = 0; i < 100; ++i) {
    VMR_INPUT();
    if (VMR_GETEVENTFIELD() == BUTTON) events.push_back(VMR_GETEVENTCODE());
    if (VMR_GETEVENTFIELD() == BUTTON && VMR_GETEVENTCODE() == VMR_EV_CLICK) ++clicks;
    if (VMR_GETEVENTCODE() == VMR_EV_LOSTFOCUS && VMR_GETLASTKEYSTATE() == VMR_KEY_EVENT) break;
  }
  seen->loop_ended = true;
  EXPECT_TRUE(testsupport::wait_until([seen] { return given(seen->input); })) << "xdotool never ended";
  EXPECT_EQ(seen->gave_up, "");
  EXPECT_TRUE(desk.take_program_event().has_value()) << "the screen's loop ended before the user's end";
  EXPECT_EQ(clicks, 1) << "the button's events: " << testing::PrintToString(events);
  EXPECT_EQ(desk.peek_mouse().buttons, 0) << "the pointer stayed down";
  plat::set_env(nullptr);
}

TEST(RealDesktop, AClickGivenAfterABoxActsOnTheButtonItCovered) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  if (!testsupport::program_found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const testsupport::ChildRun run =
      testsupport::run_test_under(x, "RealDesktop.DISABLED_AClickGivenAfterABoxActsOnTheButtonItCovered", {}, 120000);
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
