#include "platform/scripted.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace plat {
namespace {

std::string drain(Env& e) {
  std::string out;
  for (int b; (b = e.read_key()) >= 0;) out.push_back(static_cast<char>(b));
  return out;
}

TEST(Env, FunctionKeysDefaultToPrefixAndCodeAndHoldAtMost15Bytes) {
  ScriptedEnv e;
  EXPECT_EQ(e.function_key(1), std::string("\x01\x65"));
  EXPECT_EQ(e.function_key(12), std::string("\x01\x70"));
  e.fkey(5);
  EXPECT_EQ(drain(e), std::string("\x01\x69"));
  e.define_function_key(3, "0123456789abcdefghij");
  EXPECT_EQ(e.function_key(3), "0123456789abcde");
  e.define_function_key(13, "x");  // no such key: nothing changes
  EXPECT_EQ(e.function_key(13), "");
  e.fkey(3);
  EXPECT_EQ(drain(e), "0123456789abcde");
  EXPECT_EQ(e.read_key(), -1);
}

TEST(Env, MouseReportsMovementSinceThePreviousReading) {
  ScriptedEnv e;
  e.mouse_move(10, 20);
  MouseState m = e.read_mouse();
  EXPECT_EQ(m.x, 10);
  EXPECT_EQ(m.dx, 10);
  EXPECT_EQ(m.dy, 20);
  e.mouse_move(13, 18);
  EXPECT_EQ(e.peek_mouse().x, 13);
  m = e.read_mouse();
  EXPECT_EQ(m.dx, 3);
  EXPECT_EQ(m.dy, -2);
  m = e.read_mouse();
  EXPECT_EQ(m.dx, 0);
  EXPECT_EQ(m.dy, 0);
}

// Keys, presses and program events are taken in the order they came, whenever the code looks.
TEST(Env, TheStreamKeepsKeysPressesAndProgramEventsInTheirOrder) {
  ScriptedEnv e;
  e.keys("a");
  e.click(40, 50);
  e.keys("b");
  e.program_event({ProgramEvent::Menu, "BuppinKounyu"});
  e.keys("c");
  EXPECT_FALSE(e.program_event_pending());
  EXPECT_EQ(e.read_key(), 'a');
  EXPECT_EQ(e.read_key(), -1);  // the press stands first
  EXPECT_FALSE(e.take_program_event().has_value());
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  EXPECT_EQ(e.read_key(), 'b');
  ASSERT_TRUE(e.program_event_pending());
  EXPECT_EQ(e.read_key(), -1);
  EXPECT_EQ(e.take_program_event()->name, "BuppinKounyu");
  EXPECT_EQ(e.read_key(), 'c');
  EXPECT_EQ(e.take_press(), 0);
}

// A press is down for every look of the code until the code takes its release: pressed and let
// go between two looks, it still acts as a click; the release and the moves around it are taken
// by following the pointer, past the keys typed meanwhile, which keep their place.
TEST(Env, APressStaysDownUntilItsReleaseIsTaken) {
  ScriptedEnv e;
  e.mouse_move(40, 50);
  e.mouse_buttons(MOUSE_LEFT);
  e.mouse_move(45, 52);
  e.keys("x");
  e.mouse_move(60, 70);
  e.mouse_buttons(0);
  e.keys("y");
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  for (int look = 0; look < 3; ++look) {
    const MouseState m = e.peek_mouse();
    EXPECT_EQ(m.buttons, MOUSE_LEFT);
    EXPECT_EQ(m.x, 40);  // where it was pressed, until the code follows the pointer
  }
  EXPECT_EQ(e.read_key(), 'x');  // typed while the button was held
  e.follow_pointer();
  EXPECT_EQ(e.peek_mouse().buttons, 0);
  EXPECT_EQ(e.peek_mouse().x, 60);  // where it was let go
  EXPECT_EQ(e.read_key(), 'y');

  // A key typed after the release waits behind it until the release is taken.
  e.mouse_buttons(MOUSE_LEFT);
  e.mouse_buttons(0);
  e.keys("z");
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  EXPECT_EQ(e.read_key(), -1);
  e.follow_pointer();
  EXPECT_EQ(e.read_key(), 'z');

  // The right and middle buttons act at their press alone.
  e.mouse_buttons(MOUSE_RIGHT);
  e.mouse_buttons(0);
  e.keys("w");
  EXPECT_EQ(e.take_press(), MOUSE_RIGHT);
  EXPECT_EQ(e.peek_mouse().buttons, 0);
  EXPECT_EQ(e.read_key(), 'w');

  // A hovering pointer has no order to keep: a look takes its moves.
  e.mouse_move(7, 8);
  EXPECT_EQ(e.peek_mouse().x, 7);
}

// A window in front of the main window takes whole keys from the front of the stream: a
// function key's string and a two-byte character as one key, past program events (which keep
// their place); the presses given to the main window meanwhile are passed over, and a release
// still ends a press the code had seen.
TEST(Env, AWindowInFrontTakesWholeKeysAndLeavesProgramEvents) {
  ScriptedEnv e;
  e.mouse_move(40, 50);
  e.mouse_buttons(MOUSE_LEFT);
  e.mouse_buttons(0);
  e.keys("\r");
  e.program_event({ProgramEvent::Menu, "BuppinKounyu"});
  e.fkey(12);
  e.keys_utf8("あx");
  std::vector<std::pair<std::string, int>> taken;
  while (auto k = e.take_key_for_window()) taken.emplace_back(k->bytes, k->function_key);
  EXPECT_EQ(taken, (std::vector<std::pair<std::string, int>>{
                       {"\r", 0}, {e.function_key(12), 12}, {from_utf8("あ"), 0}, {"x", 0}}));
  EXPECT_EQ(e.take_press(), 0);
  EXPECT_EQ(e.take_program_event()->name, "BuppinKounyu");

  // The press the code took before the window came up ends with its release.
  e.mouse_buttons(MOUSE_LEFT);
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  e.mouse_buttons(0);
  EXPECT_FALSE(e.take_key_for_window().has_value());
  EXPECT_EQ(e.peek_mouse().buttons, 0);
}

// A key whose second byte has not arrived stays where it is until it has.
TEST(Env, AWindowInFrontWaitsForAKeysLastByte) {
  ScriptedEnv e;
  for (const std::string& whole : {e.function_key(3), from_utf8("漢")}) {
    e.keys(whole.substr(0, 1));
    EXPECT_FALSE(e.take_key_for_window().has_value());
    e.keys(whole.substr(1));
    const auto k = e.take_key_for_window();
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->bytes, whole);
  }
}

// Boxes answered with the keyboard come up late, and take the keys typed before and after they
// came, in order; what they leave stays in the stream.
TEST(Env, BoxesAnsweredWithTheKeyboard) {
  struct Case {
    const char* name;
    Buttons buttons;
    std::string typed_before, typed_after;  // at once, and 5 ticks after the box was asked for
    int answer;
    std::string left;
  } cases[] = {
      {"Return typed ahead", Buttons::YesNo, "\rXY", "", ANSWER_YES, "XY"},
      {"Return typed once it is up", Buttons::YesNo, "", "\rZ", ANSWER_YES, "Z"},
      {"Escape: No", Buttons::YesNo, "\x1b\r", "", ANSWER_NO, "\r"},
      {"Escape: Cancel", Buttons::YesNoCancel, "\x1b", "", ANSWER_CANCEL, ""},
      {"Escape: OK", Buttons::Ok, "\x1b", "", ANSWER_OK, ""},
      {"Tab, then Space", Buttons::YesNo, "\t ", "", ANSWER_NO, ""},
      {"Right twice and Left", Buttons::YesNoCancel, "\x1c\x1c\x1d\r", "", ANSWER_NO, ""},
      {"letters change nothing", Buttons::OkCancel, "ab", "\r", ANSWER_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEnv e;
    e.boxes_take_keys(20);
    e.keys(c.typed_before);
    e.at(5, [&] { e.keys(c.typed_after); });
    EXPECT_EQ(e.message_box("?", c.buttons, Icon::Question, ""), c.answer);
    EXPECT_GE(e.ticks(), 20);
    EXPECT_EQ(drain(e), c.left);
    ASSERT_EQ(e.boxes.size(), 1u);
    EXPECT_EQ(e.boxes[0].answer, c.answer);
  }
  // A box no key ever answers fails the test instead of waiting for ever.
  ScriptedEnv e;
  e.boxes_take_keys(0);
  e.set_idle_limit(50);
  EXPECT_THROW(e.message_box("?", Buttons::YesNo, Icon::Question, ""), ScriptExhausted);
}

// A wait blocks until something new arrives, the time is up or the drawing area takes a new
// size; nothing is taken by the wait itself.
TEST(Env, AWaitEndsWhenInputArrives) {
  ScriptedEnv e;
  e.at(30, [&] { e.keys("k"); });
  e.wait_for_input(-1);
  EXPECT_EQ(e.ticks(), 30);
  EXPECT_TRUE(e.key_pending());
  e.wait_for_input(50);  // the key already there is nothing new
  EXPECT_EQ(e.ticks(), 35);
  e.at(40, [&] { e.window_manager_resize(800, 600); });
  e.wait_for_input(-1);
  EXPECT_EQ(e.ticks(), 40);
  EXPECT_TRUE(e.take_area_change());
  EXPECT_FALSE(e.take_area_change());
  EXPECT_EQ(e.read_key(), 'k');
}

TEST(Env, ProgramEventsWaitInOrderUntilTaken) {
  ScriptedEnv e;
  e.program_event({ProgramEvent::Menu, "BuppinKounyu"});
  e.program_event({ProgramEvent::Close, ""});
  EXPECT_TRUE(e.program_event_pending());
  e.sleep10(3);  // waiting never delivers them
  EXPECT_EQ(e.take_program_event()->name, "BuppinKounyu");
  EXPECT_EQ(e.take_program_event()->kind, ProgramEvent::Close);
  EXPECT_FALSE(e.take_program_event().has_value());
}

TEST(Env, TheEnvInForce) {
  {
    ScriptedEnv e;
    set_env(&e);
    EXPECT_TRUE(has_env());
    EXPECT_EQ(&env(), &e);
  }
  EXPECT_FALSE(has_env());  // a destroyed Env is no longer in force
}

// A child process that takes the lock and holds it until told to end through a pipe (its
// lock is then left behind as by a crash).
struct LockHolder {
  pid_t pid = -1;
  int to_child = -1;
  bool got = false;
  explicit LockHolder(const std::string& name) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      char r = acquire_single_instance(name) ? 'y' : 'n';
      (void)!write(up[1], &r, 1);
      (void)!read(down[0], &r, 1);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    to_child = down[1];
    char r = 0;
    got = read(up[0], &r, 1) == 1 && r == 'y';
    close(up[0]);
  }
  void end() {
    close(to_child);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

TEST(Env, SingleInstanceLockPerProgramNameSurvivesACrash) {
  const std::string name = "single-" + std::to_string(getpid());
  LockHolder other(name);
  ASSERT_TRUE(other.got);
  EXPECT_FALSE(acquire_single_instance(name));  // held by a running process
  EXPECT_TRUE(acquire_single_instance(name + "-other"));
  other.end();  // gone without unlocking
  EXPECT_TRUE(acquire_single_instance(name));
  EXPECT_TRUE(acquire_single_instance(name));  // this process holds it already
  // Given back while the test's folder, which holds the lock files, is still there.
  testing::release_single_instance(name);
  testing::release_single_instance(name + "-other");
}

TEST(Scripted, ActionsRunWhenTheVirtualClockReachesThem) {
  ScriptedEnv e;
  std::vector<int64_t> ran;
  e.at(0, [&] { ran.push_back(e.ticks()); });
  e.at(5, [&] {
    ran.push_back(e.ticks());
    e.at(7, [&] { ran.push_back(e.ticks()); });
  });
  e.at(3, [&] { e.keys("ab"); });
  EXPECT_EQ(ran, (std::vector<int64_t>{0}));
  e.sleep10(4);
  EXPECT_EQ(drain(e), "ab");
  e.sleep10(10);
  EXPECT_EQ(ran, (std::vector<int64_t>{0, 5, 7}));
  EXPECT_EQ(e.ticks(), 14);
}

TEST(Scripted, NowIsTheStartPlusVirtualTime) {
  ScriptedEnv e;
  e.clock_start = LocalTime{2026, 12, 31, 23, 59, 58, 4};
  e.sleep10(250);  // 2.5 s
  LocalTime t = e.now();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.weekday, 5);  // a Friday
  ScriptedEnv d;
  EXPECT_EQ(d.now().weekday, 1);  // the default start, 2026-12-14, is a Monday
}

TEST(Scripted, ClickPressesNowAndReleasesTwoTicksLater) {
  ScriptedEnv e;
  e.click(40, 50);
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  EXPECT_EQ(e.peek_mouse().x, 40);
  e.sleep10(1);
  e.follow_pointer();
  EXPECT_EQ(e.peek_mouse().buttons, MOUSE_LEFT);
  e.sleep10(1);
  e.follow_pointer();
  EXPECT_EQ(e.peek_mouse().buttons, 0);
}

TEST(Scripted, KeysUtf8ArriveAsCp932) {
  ScriptedEnv e;
  e.keys_utf8("日A");
  EXPECT_EQ(drain(e), from_utf8("日A"));
}

TEST(Scripted, GuardTurnsEndlessWaitingIntoAFailure) {
  ScriptedEnv e;
  e.set_idle_limit(100);
  e.keys("x");
  // Waiting for a key that never comes: sleeping.
  auto wait_for_key = [&] {
    for (;;) {
      if (e.read_key() == 'q') return;
      e.sleep10(1);
    }
  };
  EXPECT_THROW(wait_for_key(), ScriptExhausted);
  EXPECT_LE(e.ticks(), 102);

  // The guard waits while the script still holds something.
  ScriptedEnv f;
  f.set_idle_limit(10);
  f.at(500, [&] { f.keys("q"); });
  EXPECT_NO_THROW({
    while (f.read_key() != 'q') f.sleep10(1);
  });
  EXPECT_EQ(f.ticks(), 500);

  // A loop that never sleeps.
  ScriptedEnv g;
  EXPECT_THROW(
      {
        while (g.read_key() < 0) {
        }
      },
      ScriptExhausted);
  ScriptedEnv h;
  EXPECT_THROW(
      {
        while (!h.take_program_event()) {
        }
      },
      ScriptExhausted);
  ScriptedEnv m;
  EXPECT_THROW(
      {
        while (m.read_mouse().buttons == 0) {
        }
      },
      ScriptExhausted);
}

// A button held with no release to come: waiting for the release fails; a scheduled release
// keeps the guard waiting until it comes.
TEST(Scripted, GuardDoesNotWaitForAReleaseThatNeverComes) {
  auto wait_for_release = [](ScriptedEnv& e) {
    ASSERT_EQ(e.take_press(), MOUSE_LEFT);
    while (e.read_mouse().buttons != 0) e.wait_for_input(-1);
  };
  ScriptedEnv held;
  held.set_idle_limit(50);
  held.mouse_buttons(MOUSE_LEFT);
  EXPECT_THROW(wait_for_release(held), ScriptExhausted);
  EXPECT_LE(held.ticks(), 52);

  ScriptedEnv released;
  released.set_idle_limit(50);
  released.mouse_buttons(MOUSE_LEFT);
  released.at(300, [&] { released.mouse_buttons(0); });
  EXPECT_NO_THROW(wait_for_release(released));
  EXPECT_EQ(released.ticks(), 300);

  // Input the waiting loop never reads is no script still running either.
  struct Case {
    const char* what;
    std::function<void(ScriptedEnv&)> queue;
  };
  const Case unread[] = {
      {"a key", [](ScriptedEnv& e) { e.keys("x"); }},
      {"a program event", [](ScriptedEnv& e) { e.program_event(ProgramEvent{ProgramEvent::Menu, "M"}); }},
  };
  for (const Case& c : unread) {
    SCOPED_TRACE(c.what);
    ScriptedEnv e;
    e.set_idle_limit(50);
    e.mouse_buttons(MOUSE_LEFT);
    c.queue(e);
    EXPECT_THROW(wait_for_release(e), ScriptExhausted);
    EXPECT_LE(e.ticks(), 52);
  }
}

TEST(Scripted, BoxesAreLoggedAndAnsweredInOrderThenByTheirFirstButton) {
  ScriptedEnv e;
  e.answer_boxes({ANSWER_NO});
  const std::string text = from_utf8("削除します。\rよろしいですか");
  EXPECT_EQ(e.message_box(text, Buttons::YesNo, Icon::Question, ""), ANSWER_NO);
  EXPECT_EQ(e.message_box("x", Buttons::YesNo, Icon::Question, "Varnel"), ANSWER_YES);
  EXPECT_EQ(e.message_box("y", Buttons::OkCancel, Icon::Stop, "Varnel"), ANSWER_OK);
  set_env(&e);
  EXPECT_EQ(msgbox("z", Buttons::Ok, Icon::None, "c"), ANSWER_OK);
  set_env(nullptr);
  ASSERT_EQ(e.boxes.size(), 4u);
  EXPECT_EQ(e.boxes[0].text, text);
  EXPECT_EQ(e.boxes[0].answer, ANSWER_NO);
  EXPECT_EQ(e.boxes[0].icon, Icon::Question);
  EXPECT_EQ(e.boxes[1].caption, "Varnel");
  EXPECT_EQ(e.boxes[2].buttons, Buttons::OkCancel);
  EXPECT_EQ(e.boxes[3].caption, "c");

  // A loop that answers the same default box for ever fails too.
  ScriptedEnv f;
  f.set_idle_limit(50);
  EXPECT_THROW(
      {
        while (f.message_box("again", Buttons::Ok, Icon::Stop, "") == ANSWER_OK) {
        }
      },
      ScriptExhausted);
}

TEST(Scripted, FileDialogsAnswerInOrderThenCancel) {
  ScriptedEnv e;
  e.answer_file_dialogs({std::string("out.csv"), std::nullopt});
  FileDialogRequest r;
  r.save = true;
  r.filter = "CSV (*.csv)|*.csv";
  EXPECT_EQ(e.file_dialog(r), std::optional<std::string>("out.csv"));
  EXPECT_EQ(e.file_dialog(r), std::nullopt);
  EXPECT_EQ(e.file_dialog(r), std::nullopt);
  ASSERT_EQ(e.file_dialogs.size(), 3u);
  EXPECT_TRUE(e.file_dialogs[0].save);
  EXPECT_EQ(e.file_dialogs[0].filter, r.filter);
}

// Paths as the system names them: one CP932 holds comes back in CP932; one it cannot hold is
// refused with the desktop's box, and the same dialog takes the next answer.
TEST(Scripted, FileDialogsRefuseANameCP932CannotHoldAsTheDesktopDoes) {
  ScriptedEnv e;
  e.answer_file_dialogs_utf8({"/d/表.csv", "/d/한국.csv", "/d/〜/a.csv", "/d/ok.csv", "/d/한.csv", std::nullopt});
  FileDialogRequest r;
  r.save = true;
  r.title = from_utf8("申請書エクスポート");
  EXPECT_EQ(e.file_dialog(r), std::optional<std::string>(from_utf8("/d/表.csv")));
  EXPECT_TRUE(e.boxes.empty());
  EXPECT_EQ(e.file_dialog(r), std::optional<std::string>("/d/ok.csv"));
  EXPECT_EQ(e.file_dialog(r), std::nullopt);
  EXPECT_EQ(e.file_dialogs.size(), 3u);
  ASSERT_EQ(e.boxes.size(), 3u);
  for (const BoxShown& b : e.boxes) {
    EXPECT_EQ(b.caption, r.title);
    EXPECT_EQ(b.icon, Icon::Stop);
    EXPECT_EQ(b.buttons, Buttons::Ok);
  }
  // CP932's form of the text: the characters are left out, their codes stay.
  EXPECT_EQ(e.boxes[0].text, from_utf8("ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。\r"
                                       "扱えない文字：（U+D55C）、（U+AD6D）\r"
                                       "名前には、シフトJISで表せる文字だけを使ってください。"));
  EXPECT_EQ(e.boxes[1].text.substr(0, e.boxes[1].text.find('\r')),
            from_utf8("フォルダ名に、このシステムで扱えない文字があるため、この場所は使えません。"));
}

// The characters the refusal names: each once, in their order, at most eight; a byte that is no
// UTF-8 as the replacement character.
TEST(Env, RefusedNameTextNamesEachCharacterOnce) {
  struct Case {
    const char* path;
    const char* named;  // the second line
  } cases[] = {
      {"/d/한한a한.csv", "扱えない文字：한（U+D55C）"},
      {"/d/가나다라마바사아자.csv",
       "扱えない文字：가（U+AC00）、나（U+B098）、다（U+B2E4）、라（U+B77C）、마（U+B9C8）、바（U+BC14）、"
       "사（U+C0AC）、아（U+C544）ほか"},
      {"/d/😀表.csv", "扱えない文字：😀（U+1F600）"},
      {"/d/a\xff.csv", "扱えない文字：\uFFFD（U+FFFD）"},
  };
  for (const Case& c : cases) {
    const std::string text = refused_name_text(c.path);
    const size_t first = text.find('\r') + 1;
    EXPECT_EQ(text.substr(first, text.find('\r', first) - first), c.named) << c.path;
  }
}

TEST(Scripted, FakeProgramsMatchByFullPathOrByName) {
  ScriptedEnv e;
  std::vector<std::string> got;
  e.fake_program("VmrClDlg", [&](const std::vector<std::string>& args) {
    got = args;
    return 0;
  });
  e.fake_program("/opt/varnel/VMRPR", [](const std::vector<std::string>&) { return 7; });
  EXPECT_EQ(e.run_and_wait("/usr/lib/varnel/VmrClDlg", {"/tmp/x/VMRCALIF.TMP"}), 0);
  EXPECT_EQ(got, std::vector<std::string>{"/tmp/x/VMRCALIF.TMP"});
  EXPECT_EQ(e.run_and_wait("/opt/varnel/VMRPR", {"PREVIEW", "PX40P01.qpr"}), 7);
  EXPECT_EQ(e.run_and_wait("/elsewhere/VMRPR", {}), -1);  // neither the path nor the name
  EXPECT_EQ(e.run_and_wait("\\opt\\varnel\\VmrClDlg", {}), 0);
  // As on the desktop, only a full path starts anything: a bare or relative name would be
  // looked up on PATH or in the working folder there.
  got.clear();
  for (const char* name : {"VmrClDlg", "./VmrClDlg", "Bin\\VmrClDlg", "C:\\Bin\\VmrClDlg", ""}) {
    EXPECT_EQ(e.run_and_wait(name, {"x"}), -1) << name;
    EXPECT_TRUE(got.empty()) << name;
  }
  ASSERT_EQ(e.started.size(), 9u);
  EXPECT_EQ(e.started[1], (std::vector<std::string>{"/opt/varnel/VMRPR", "PREVIEW", "PX40P01.qpr"}));
  EXPECT_EQ(e.started[4], (std::vector<std::string>{"VmrClDlg", "x"}));
  EXPECT_TRUE(e.open_document("a.pdf", false));
  EXPECT_EQ(e.documents_opened.at(0), (std::pair<std::string, bool>{"a.pdf", false}));
}

TEST(Scripted, WindowSizes) {
  ScriptedEnv e(800, 600);
  int w, h;
  e.drawing_area_size(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  e.outer_size(w, h);
  EXPECT_EQ(w, 808);
  EXPECT_EQ(h, 626);
  e.maximize_window();
  e.drawing_area_size(w, h);
  EXPECT_EQ(w, e.max_w);
  EXPECT_EQ(e.surface().height(), e.max_h);
  e.resize_drawing_area(500, 300);
  EXPECT_EQ(e.surface().width(), 500);
  EXPECT_FALSE(e.maximized);
}

// The menu bar as a user meets it: a greyed menu, an unusable bar and an open form refuse the
// item; separators and unknown names are no items.
TEST(Scripted, MenuItemsPostTheirEventOnlyWhereTheUserCouldChooseThem) {
  ScriptedEnv e;
  e.set_menu_bar({{"AppMenu", "App", {{"EndProgram", "End", false}}},
                  {"SinseiMenu", "Forms", {{"ZangyouSinsei", "Overtime", false}, {"sep01", "", true},
                                            {"BuppinKounyu", "Goods", false}}}});
  e.enable_menu("SinseiMenu", false);
  struct Case {
    const char* item;
    bool posted;
  };
  for (const Case c : {Case{"EndProgram", true}, Case{"BuppinKounyu", false}, Case{"sep01", false},
                       Case{"NoSuchItem", false}, Case{"", false}})
    EXPECT_EQ(e.choose_menu(c.item), c.posted) << c.item;
  EXPECT_FALSE(e.menu_enabled("SinseiMenu"));
  EXPECT_TRUE(e.menu_enabled("AppMenu"));
  e.enable_menu("SinseiMenu", true);
  EXPECT_TRUE(e.choose_menu("BuppinKounyu"));
  e.set_menu_bar_usable(false);
  EXPECT_FALSE(e.choose_menu("EndProgram"));
  e.set_menu_bar_usable(true);
  std::vector<std::string> posted;
  while (auto ev = e.take_program_event()) posted.push_back(ev->name);
  EXPECT_EQ(posted, (std::vector<std::string>{"EndProgram", "BuppinKounyu"}));
}

// As on the desktop: the keys typed ahead of a helper and those given while it runs are handed
// over to it; presses are dropped; its menu bar and close box do nothing meanwhile, while a menu
// command chosen before it started keeps its place.
TEST(Scripted, KeysGivenWhileAHelperRunsAreHandedOverAndTheMenuAndCloseBoxRefused) {
  ScriptedEnv e;
  e.set_menu_bar({{"AppMenu", "App", {{"EndProgram", "End", false}, {"About", "About", false}}}});
  ASSERT_TRUE(e.choose_menu("About"));
  e.keys("a");
  bool menu_refused = false, close_refused = false;
  e.fake_program("/opt/helper", [&](const std::vector<std::string>&) {
    e.keys("x");
    e.fkey(12);
    e.mouse_buttons(MOUSE_LEFT);
    menu_refused = !e.choose_menu("EndProgram");
    close_refused = !e.close_main_window();
    return 0;
  });
  EXPECT_EQ(e.run_and_wait("/opt/helper", {}), 0);
  EXPECT_EQ(e.handed_keys, (std::vector<std::string>{"a", "x", e.function_key(12)}));
  EXPECT_TRUE(menu_refused);
  EXPECT_TRUE(close_refused);
  EXPECT_FALSE(e.key_pending());
  EXPECT_EQ(e.take_press(), 0);
  e.keys("y");  // after the wait the window takes keys again
  ASSERT_TRUE(e.program_event_pending());
  EXPECT_EQ(e.take_program_event()->name, "About");
  EXPECT_FALSE(e.program_event_pending());
  EXPECT_EQ(e.read_key(), 'y');
  EXPECT_TRUE(e.choose_menu("EndProgram"));
}

TEST(Scripted, AModalFormStaysOpenUntilItsButtonAgreesOrItsCloseBox) {
  ScriptedEnv e;
  int presses = 0;
  FormDef form;
  form.caption = "About";
  form.width = 100;
  form.height = 60;
  form.button.on_press = [&presses] { return ++presses == 2; };  // the first press is refused
  e.at(5, [&] {
    EXPECT_TRUE(e.form_open);
    e.press_form_button();
  });
  e.at(10, [&] { e.press_form_button(); });
  e.show_modal_form(form, [](FormCanvas& c) { c.line(0, 0, c.width() - 1, 0, Rgb{255, 0, 0}); });
  EXPECT_EQ(presses, 2);
  EXPECT_FALSE(e.form_open);
  EXPECT_EQ(e.forms_shown, (std::vector<std::string>{"About"}));
  EXPECT_EQ(e.last_form->pixel(99, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(e.last_form->pixel(50, 30), (Rgb{0, 0, 0}));

  e.at(e.ticks() + 3, [&] { e.close_form(); });
  e.show_modal_form(form, [](FormCanvas&) {});
  EXPECT_EQ(presses, 2);
  EXPECT_FALSE(e.form_open);
}

}  // namespace
}  // namespace plat
