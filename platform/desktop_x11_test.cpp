// The desktop platform at a real X display (Xvfb with openbox, the user's keys and clicks given by
// xdotool): what the display server gives a window of ours that the program has destroyed or
// hidden since, and keys held back for a press that went to another window.
//
// Each case runs in a child (this binary again on the session's display, one disabled test). The
// user acts from the child's event loop, but some of its input it gives while the loop stands
// still: xdotool runs to its end and openbox acts on the click before the program goes on, so
// what the display server gave the program meanwhile waits unread until the program has closed a
// window, as on a busy machine where the user's input comes after a box the program has answered.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/testing/testsupport.h"

namespace plat {
namespace {

constexpr int LIMIT_MS = 30000;  // for a window, the focus or the window manager's answer

// What xdotool prints, without the line end.
std::string xdotool_output(const std::vector<std::string>& args) {
  std::string out = testsupport::run_program("xdotool", args, {}, LIMIT_MS).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Gives the user's input, xdotool's commands one a line, and returns once xdotool has given it all
// (its end): the program's events wait meanwhile.
void give(const std::vector<std::string>& lines) {
  static int n = 0;
  std::string script;
  for (const std::string& l : lines) script += l + "\n";
  const std::string file = testsupport::working_folder() + "/user" + std::to_string(++n) + ".xdo";
  ASSERT_EQ(write_whole_file(file, script), 0);
  const testsupport::ChildRun run = testsupport::run_program("xdotool", {file}, {}, LIMIT_MS);
  ASSERT_EQ(run.code, 0) << run.output;
}

// openbox acts on a click (a focus change, the press let go on to the window) before it handles
// a request made after it, and handles requests in their order: once the number of desktops
// asked for after the click is in force, the press has gone to the window it was given to.
void wait_for_window_manager() {
  static int desktops = 4;
  const std::string wanted = std::to_string(++desktops);
  give({"set_num_desktops " + wanted});
  ASSERT_TRUE(testsupport::wait_until([&] { return xdotool_output({"get_num_desktops"}) == wanted; }, LIMIT_MS))
      << "openbox never answered";
}

std::string id_of(QWidget* w) { return std::to_string(static_cast<unsigned long long>(w->winId())); }

// Waits, the program's events running, until `w` is the window with the keyboard for the window
// manager and for the program.
bool becomes_active(QWidget* w) {
  return testsupport::wait_until(
      [w] {
        testsupport::process_events(20);
        return w->isActiveWindow() && xdotool_output({"getactivewindow"}) == id_of(w);
      },
      LIMIT_MS);
}

// The main window shown at its own size and made the active window, its events taken.
void show_main_window(DesktopEnv& e) {
  e.show();
  ASSERT_TRUE(testsupport::wait_until(
      [&] {
        testsupport::process_events(20);
        return testsupport::window_place(e).exposed;
      },
      LIMIT_MS));
  give({"windowactivate --sync " + id_of(e.main_window())});
  ASSERT_TRUE(becomes_active(e.main_window())) << "the main window never became the active window";
}

std::string drain(Env& e) {
  std::string out;
  for (int b; (b = e.read_key()) >= 0;) out.push_back(static_cast<char>(b));
  return out;
}

// xdotool's --sync waits for the pointer to move: to where it stands already it waits in vain
// (15 s). No two clicks here go to the same place.
std::string point(QPoint p) { return "mousemove --sync " + std::to_string(p.x()) + " " + std::to_string(p.y()); }

// A window of ours over the main window's view with a field that takes keys and a button: a box's
// stand-in.
std::unique_ptr<QDialog> window_over_the_view(DesktopEnv& e, QSize size) {
  auto w = std::make_unique<QDialog>(e.main_window());
  w->setWindowTitle("Window of ours");
  auto* layout = new QVBoxLayout(w.get());  // owned by the window, as the widgets are
  layout->addWidget(new QLineEdit(w.get()));
  layout->addWidget(new QPushButton("Button", w.get()));
  w->resize(size);
  w->show();
  return w;
}

// Keys and a click the display server gave a window of ours: while Qt knows the window, they stay
// its own; once the program has destroyed it (the user gave them after the box, while the server
// still showed it), they are the main window's, the click where it lay on the main window's view.
TEST(RealDesktop, DISABLED_WhatReachesAGoneWindowIsTheMainWindows) {
  DesktopEnv e;
  show_main_window(e);
  std::unique_ptr<QDialog> box = window_over_the_view(e, QSize(240, 120));
  ASSERT_TRUE(becomes_active(box.get())) << "the window never became the active window";
  auto* field = box->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);

  auto* button = box->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

  give({"type Ab", point(button->mapToGlobal(button->rect().center())), "click 1"});
  wait_for_window_manager();
  testsupport::sync_with_display();
  EXPECT_EQ(field->text(), QString("Ab")) << "keys for a window Qt knows were taken from it";
  EXPECT_EQ(clicks, 1) << "a click on a window Qt knows was taken from it";
  EXPECT_EQ(drain(e), "");
  EXPECT_EQ(e.take_press(), 0);

  // Its field, on the main window's view (somewhere else than the button: see point).
  const QPoint clicked = field->mapToGlobal(field->rect().center());
  const testsupport::WindowPlace main = testsupport::window_place(e);
  const QPoint on_view(clicked.x() - main.view_x, clicked.y() - main.view_y);
  ASSERT_TRUE(QRect(0, 0, main.view_w, main.view_h).contains(on_view)) << "the window is not over the view";
  give({"type De", point(clicked), "click 1"});
  wait_for_window_manager();
  box.reset();
  testsupport::sync_with_display();
  EXPECT_EQ(drain(e), "De");
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  const MouseState m = e.peek_mouse();
  EXPECT_EQ(m.x, on_view.x());
  EXPECT_EQ(m.y, on_view.y());
  const MouseState released = e.read_mouse();
  EXPECT_EQ(released.buttons, 0) << "the press's release never reached the main window";
}

// The user presses the button down on a window of ours that the program closes meanwhile, moves
// the pointer and lets the button go once the window has gone: the press, the move and the
// release are the main window's, whether the program read the press while the window was hidden
// or only once it was gone. (Qt gives a release and the moves after a press to the widget that
// took the press, and drops them once that widget has gone with its window.)
TEST(RealDesktop, DISABLED_APressOnAWindowThatGoesBringsItsRelease) {
  DesktopEnv e;
  show_main_window(e);
  for (const bool read_while_hidden : {true, false}) {
    SCOPED_TRACE(read_while_hidden ? "the press read while the window was hidden" : "the press read once it was gone");
    std::unique_ptr<QDialog> box = window_over_the_view(e, QSize(240, 120));
    ASSERT_TRUE(becomes_active(box.get())) << "the window never became the active window";
    auto* field = box->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const testsupport::WindowPlace main = testsupport::window_place(e);
    // A place of the field, another in each round (see point), and where the pointer goes then.
    const QPoint pressed = field->mapToGlobal(field->rect().center()) + QPoint(read_while_hidden ? 0 : 12, 0);
    const QPoint let_go = pressed + QPoint(5, 3);
    give({point(pressed), "mousedown 1"});
    wait_for_window_manager();
    box->hide();
    if (read_while_hidden) testsupport::sync_with_display();
    box.reset();
    testsupport::sync_with_display();
    give({point(let_go), "mouseup 1"});
    wait_for_window_manager();
    testsupport::sync_with_display();

    EXPECT_EQ(e.take_press(), MOUSE_LEFT);
    EXPECT_EQ(e.peek_mouse().x, pressed.x() - main.view_x);
    const MouseState released = e.read_mouse();
    EXPECT_EQ(released.buttons, 0) << "the press's release never reached the main window";
    EXPECT_EQ(released.x, let_go.x() - main.view_x) << "the move before the release never reached the main window";
    EXPECT_EQ(released.y, let_go.y() - main.view_y);
    EXPECT_EQ(e.take_press(), 0);
  }
}

// A box up in front of the main window; the user's click reached a window of ours that the program
// has hidden since (a box it closed before): the click lay on the main window, under the box in
// front, and is passed over as a press on the main window is then, never left for the program.
TEST(RealDesktop, DISABLED_APressOnAHiddenWindowUnderABoxIsPassedOver) {
  DesktopEnv e;
  show_main_window(e);
  // Larger than the box, which comes up in the middle of the main window: its corner is clear.
  std::unique_ptr<QDialog> closed = window_over_the_view(e, QSize(560, 320));
  ASSERT_TRUE(becomes_active(closed.get())) << "the window never became the active window";
  const QPoint clicked = closed->geometry().topLeft() + QPoint(20, 20);
  enum { WAIT_FOR_BOX, CLICKED, DONE };
  auto phase = std::make_shared<int>(WAIT_FOR_BOX);
  auto saw = std::make_shared<std::string>();
  auto ticks = std::make_shared<int>(0);
  QDialog* hidden = closed.get();
  testsupport::every(20, [phase, saw, ticks, hidden, clicked] {
    QWidget* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible()) box = w;
    if (*phase == WAIT_FOR_BOX) {
      if (box == nullptr || !box->windowHandle() || !box->windowHandle()->isExposed()) {
        if (++*ticks < LIMIT_MS / 20) return true;
        *saw = "the box never came up";
        testsupport::close_box();
        return false;
      }
      if (box->frameGeometry().contains(clicked)) {
        *saw = "the box covers the point clicked";
        testsupport::close_box();
        return false;
      }
      give({point(clicked), "click 1"});
      wait_for_window_manager();
      hidden->hide();
      *phase = CLICKED;
      return true;
    }
    testsupport::sync_with_display();
    *phase = DONE;
    testsupport::close_box();
    return false;
  });
  EXPECT_EQ(e.message_box("?", Buttons::Ok, Icon::Information, "Box in front"), ANSWER_OK);
  EXPECT_EQ(*saw, "");
  EXPECT_EQ(*phase, DONE);
  EXPECT_EQ(e.take_press(), 0) << "the press on the hidden window reached the program under the box";
}

// A key typed while a button is held down on another window (the main window's title bar, which
// is the window manager's) is held back for the press, which never comes here; the key's release,
// typed with the button up, lets it go: the program need not wait for more input to read it.
// Auto-repeat is off, so a held key gives no second press and release of its own.
TEST(RealDesktop, DISABLED_AKeysReleaseLetsTheKeysHeldForAPressGo) {
  DesktopEnv e;
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
  ASSERT_EQ(xcb_request_check(c, xcb_change_keyboard_control_checked(c, XCB_KB_AUTO_REPEAT_MODE, &off)), nullptr);
  show_main_window(e);
  const testsupport::WindowPlace main = testsupport::window_place(e);
  const QPoint title_bar(main.frame_x + main.frame_w / 2, main.frame_y + (main.view_y - main.frame_y) / 2);

  give({point(title_bar), "mousedown 1", "keydown a", "mouseup 1"});
  testsupport::sync_with_display();
  EXPECT_EQ(drain(e), "") << "the key typed with the button down was not held for the press";
  give({"keyup a"});
  testsupport::sync_with_display();
  EXPECT_EQ(drain(e), "a");
  EXPECT_EQ(e.take_press(), 0);
}

// Each case under a session of its own.
class RealDesktopInput : public ::testing::TestWithParam<const char*> {};

TEST_P(RealDesktopInput, GoesWhereTheUserGaveIt) {
  testsupport::XSession x;
  if (!x.ok()) GTEST_SKIP() << "no X session with a window manager: " << x.why_not();
  if (!testsupport::program_found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const testsupport::ChildRun run =
      testsupport::run_test_under(x, std::string("RealDesktop.DISABLED_") + GetParam(), {}, 120000);
  EXPECT_EQ(run.code, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(RealDesktop, RealDesktopInput,
                         ::testing::Values("WhatReachesAGoneWindowIsTheMainWindows",
                                           "APressOnAWindowThatGoesBringsItsRelease",
                                           "APressOnAHiddenWindowUnderABoxIsPassedOver",
                                           "AKeysReleaseLetsTheKeysHeldForAPressGo"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace plat
