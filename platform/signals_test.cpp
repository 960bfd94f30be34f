// An end signal as the desktop platform meets it: the helper program waited for is asked to end,
// (End) stands before everything else in the input stream, an open box or window is closed as
// its close box would, and nothing is started or shown afterwards.
#include "platform/signals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace plat {
namespace {

// The end signals caught for one test, and the system's default actions again after it.
struct CaughtEndSignals {
  CaughtEndSignals() { catch_end_signals(); }
  ~CaughtEndSignals() { testing::release_end_signals(); }
};

// Runs the event loop until `done`, for 20 s at most (a guard against a hang, not a time the
// test expects).
bool loop_until(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST(EndSignals, TheHelperWaitedForIsAskedToEndAndNothingIsStartedOrShownAfterwards) {
  CaughtEndSignals caught;
  DesktopEnv e;
  e.post_program_event(ProgramEvent{ProgramEvent::Menu, "Before"});
  // (other tests of this process start helpers in the same working folder)
  QFile::remove("ready");
  QFile::remove("started");
  // The signal comes once the helper has set its trap, which then tells it came (code 7).
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&watch] {
    if (!QFile::exists("ready")) return;
    watch.stop();
    std::raise(SIGTERM);
  });
  watch.start(10);
  // The helper keeps no child of its own (which would outlive it), and gives up by itself after
  // some seconds of counting (code 3) should the signal never come.
  const char* helper = "trap 'exit 7' TERM; : > ready; i=0; while [ $i -lt 20000000 ]; do i=$((i+1)); done; exit 3";
  EXPECT_EQ(e.run_and_wait("/bin/sh", {"-c", helper}), 7);
  ASSERT_EQ(end_signal(), SIGTERM);

  // The end first, then what was there before it; once.
  std::optional<ProgramEvent> first = e.take_program_event();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, ProgramEvent::End);
  std::optional<ProgramEvent> second = e.take_program_event();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "Before");
  e.note_end_signal();
  EXPECT_FALSE(e.program_event_pending());

  EXPECT_EQ(e.run_and_wait("/bin/sh", {"-c", ": > started"}), -1);
  EXPECT_FALSE(QFile::exists("started"));
  struct Case {
    Buttons buttons;
    int answer;
  };
  for (const Case& c : {Case{Buttons::Ok, ANSWER_OK}, Case{Buttons::OkCancel, ANSWER_CANCEL},
                        Case{Buttons::YesNo, ANSWER_NO}, Case{Buttons::YesNoCancel, ANSWER_CANCEL}})
    EXPECT_EQ(e.message_box("?", c.buttons, Icon::Question, ""), c.answer);
  EXPECT_EQ(e.file_dialog(FileDialogRequest{}), std::nullopt);
  EXPECT_FALSE(e.open_document("ready", false));
  QFile::remove("ready");
}

TEST(EndSignals, OpenBoxesAndWindowsAreClosedAsTheirCloseBoxWouldAndLaterOnesAsTheyShow) {
  CaughtEndSignals caught;
  DesktopEnv e;
  QWidget window;  // a side program's own window
  window.show();
  // The question on the screen when the signal comes: closed with its way out.
  QTimer::singleShot(0, [] { std::raise(SIGHUP); });
  EXPECT_EQ(e.message_box("?", Buttons::YesNo, Icon::Question, ""), ANSWER_NO);
  EXPECT_TRUE(loop_until([&] { return !window.isVisible(); }));
  QWidget later;
  later.show();
  EXPECT_TRUE(loop_until([&] { return !later.isVisible(); }));
}

}  // namespace
}  // namespace plat
