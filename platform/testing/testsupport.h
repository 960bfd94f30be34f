// What the shared test main offers every test, and the helpers through which tests outside the
// platform layer reach the system: variables of the environment, folders, pictures, the event
// loop of the desktop platform and a desktop under a real window manager. Tests of the other
// libraries use these instead of including Qt or POSIX headers themselves.
//
// Paths here are system paths (UTF-8, "/").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace plat {
class DesktopEnv;
class Surface;
}  // namespace plat

namespace testsupport {

// --- the test process

// The project's source folder (fixtures live under tests/fixtures/ and beside the code).
std::string source_dir();
// Where tests save screenshots for a person to look at: <build>/screenshots (created).
std::string screenshot_dir();
// The fresh folder of this test process. Its "work" folder is the working directory, its
// "tmp" folder is TEMP, its "home" folder is HOME (XDG_CONFIG_HOME is home/.config) and its
// "runtime" folder is XDG_RUNTIME_DIR, so nothing a test does lands outside it.
std::string fresh_dir();
// A new empty folder under the fresh folder, named after `stem` and made unique.
std::string new_folder(const std::string& stem);

// --- variables of the environment

std::optional<std::string> variable(const std::string& name);
void set_variable(const std::string& name, const std::string& value);
void unset_variable(const std::string& name);

// Gives a variable a value (or, with nullopt, removes it) for the life of the object, then
// puts back what was there before.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, std::optional<std::string> value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// --- folders and files

// The working directory / makes `path` the working directory (false when it cannot).
std::string working_folder();
bool set_working_folder(const std::string& path);
// Makes `path` the working directory for the life of the object, then goes back.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& path);
  ~ScopedWorkingFolder();
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::string old_;
};

// Creates the folder and every missing parent.
void make_folders(const std::string& path);
// Removes a file or a whole folder tree; a missing one is no error.
void remove_tree(const std::string& path);
// Removes everything inside a folder and keeps the folder.
void empty_folder(const std::string& path);
bool path_exists(const std::string& path);
// The names of the entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> folder_entries(const std::string& path);
// Lets the owner read, write and run the file.
void make_executable(const std::string& path);
// A named pipe at `path` / a symbolic link at `path` to `target` (which need not exist); false
// when it cannot be made.
bool make_fifo(const std::string& path);
bool make_link(const std::string& target, const std::string& path);
// Looks every 10 ms until `done` answers true, at most `limit_ms`: what it answered last.
bool wait_until(const std::function<bool()>& done, int limit_ms = 60000);

// For its life, this machine's client of the file server that holds the paths (system form) for
// which `served` answers true dies while a call of the file layer is in flight, as measured on
// GlusterFS with the client process killed while the server held a call
// (plat::set_system_fault_seam): the layer's calls about those paths go on until `in_flight`
// answers true for one, which is carried out and then fails with ECONNABORTED; every later one
// fails with ENOTCONN and is not carried out. `in_flight` is asked with each call about them, in
// order. Its end gives the client back.
class LostClient {
 public:
  LostClient(std::function<bool(std::string_view path)> served,
             std::function<bool(const plat::SystemCall& call)> in_flight);
  ~LostClient();
  LostClient(const LostClient&) = delete;
  LostClient& operator=(const LostClient&) = delete;
  // Has the call in flight come?
  bool lost() const { return *lost_; }

 private:
  std::shared_ptr<bool> lost_ = std::make_shared<bool>(false);
};

// The calls of the file layer about a file on a full disk that the disk refuses (ENOSPC, nothing
// made): a write, a flush or a cut, and a call that makes a name not there (SystemCall::creates:
// a new file or folder takes room, and a real disk refuses it, where an open of a file that is
// there goes on). Reads, looks and removals go on. Every full disk of the tests is this one.
bool full_disk_refuses(const plat::SystemCall& call);

// For its life, the disk that holds the paths (system form) for which `served` answers true fills
// up or starts failing at the write of the file layer for which `first` answers true, and stays so
// (plat::set_system_fault_seam): that write and every later one fails, with ENOSPC and nothing of
// it written (Full: the calls full_disk_refuses, a new file's making among them) or with EIO after
// it was written (Failing: a write, flush or truncation); reads go on. `first` is asked with each
// such call about those paths, in order.
class StuckDisk {
 public:
  enum class Fault { Full, Failing };
  StuckDisk(std::function<bool(std::string_view path)> served, Fault fault,
            std::function<bool(const plat::SystemCall& call)> first);
  ~StuckDisk();
  StuckDisk(const StuckDisk&) = delete;
  StuckDisk& operator=(const StuckDisk&) = delete;
  // Has the first failing write come?
  bool stuck() const { return *stuck_; }

 private:
  std::shared_ptr<bool> stuck_ = std::make_shared<bool>(false);
};

// --- pictures

// A picture as 0xRRGGBB values, row by row.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
constexpr uint32_t rgb_of(int r, int g, int b) {
  return static_cast<uint32_t>((r << 16) | (g << 8) | b);
}

// The surface as it looks through its palette.
Picture surface_picture(const plat::Surface& s);
// Saves a picture as PNG; false when it cannot be written.
bool save_png(const Picture& p, const std::string& path);

// --- the desktop platform (QT_QPA_PLATFORM decides where its windows go)

// Runs the event loop for about `ms` milliseconds: windows show, resize and repaint.
void process_events(int ms);
// What the main window's view paints (the surface and anything painted over it).
Picture view_picture(plat::DesktopEnv& env);
// The whole screen as the display shows it, window-manager frames included.
Picture screen_picture();

// Where the main window is and what the screen offers it, in screen pixels.
struct WindowPlace {
  int frame_x = 0, frame_y = 0, frame_w = 0, frame_h = 0;  // the window with its frame
  int view_x = 0, view_y = 0, view_w = 0, view_h = 0;      // the drawing area
  int available_w = 0, available_h = 0;                    // the screen less panels and docks
  bool maximised = false;
  bool exposed = false;  // mapped and visible on the display
};
WindowPlace window_place(plat::DesktopEnv& env);
// Takes the main window out of its maximised state, as the user's restore button does.
void restore_window(plat::DesktopEnv& env);
// Runs step on the event loop every `ms` milliseconds, whenever the code lets the loop run (it
// waits, pauses or shows a box), until step returns false: a user acting on a program that runs
// in this same process.
void every(int ms, std::function<bool()> step);
// What the main window went through, in the order the program handled it: 'a' it became the
// window with the keyboard (the window system's focus), 'p' and 'r' a button was pressed / let
// go in it. Kept from the making of the object on.
class MainWindowLog {
 public:
  explicit MainWindowLog(plat::DesktopEnv& env);
  ~MainWindowLog();
  MainWindowLog(const MainWindowLog&) = delete;
  MainWindowLog& operator=(const MainWindowLog&) = delete;
  const std::string& events() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
// Takes every event the display has sent the program up to now (a round trip to the display
// server) and handles them.
void sync_with_display();
// The text (UTF-8) of the message box on the screen, "" when none is showing.
std::string box_text();
// Closes the message box on the screen as its close box does; false when none is showing.
bool close_box();

// --- a desktop under a real window manager

// A virtual X server (Xvfb) with the openbox window manager running on it, for behaviour that
// only a window manager shows. Both are stopped when the object goes out of scope. When either
// cannot be started (not installed, no free display), ok() is false and why_not() says why.
// `focus_new`: false makes a desktop that does not give the focus to new windows (openbox's
// focusNew off), as desktops with focus-stealing prevention refuse it to strangers.
class XSession {
 public:
  explicit XSession(int width = 1280, int height = 1024, bool focus_new = true);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const;
  const std::string& why_not() const;
  // ":n"
  const std::string& display() const;
  // The window manager's process id (a test stops it to be a window manager slow to answer).
  long long manager_pid() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether a program of that name is found on PATH.
bool program_found(const std::string& name);
// The path of this test binary, to start it again with one of its disabled tests.
std::string this_program();
// Does any process of this user hold the file at `path` open now?
bool held_open_by_any_process(const std::string& path);

// A program run in the background (argv[0] found on PATH), for tools that act on the display
// as a user does; stopped when the object goes out of scope.
class Background {
 public:
  explicit Background(const std::vector<std::string>& argv);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // Whether it still runs, looked at now (also where the event loop does not run meanwhile).
  bool running() const;
  // Its exit code once it has ended, -1 while it runs or when it could not start or crashed.
  int code() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// How a program run by run_test_under ended: its exit code (-1 when it did not start, crashed
// or was stopped at the time limit) and what it wrote to stdout and stderr.
struct ChildRun {
  int code = -1;
  std::string output;
};

// Runs the disabled test `test_name` ("Suite.DISABLED_Name") of this same test binary on the
// session's display (QT_QPA_PLATFORM=xcb), with the extra variables given, and waits for it (at
// most `limit_ms`). The child gets a fresh folder of its own like any test process.
ChildRun run_test_under(const XSession& session, const std::string& test_name,
                        const std::vector<std::pair<std::string, std::string>>& variables = {},
                        int limit_ms = 60000);

// Runs `program` with `arguments` in the test's folder, its environment that of the test with
// `variables` set (a value) or removed (std::nullopt), and waits for it (at most `limit_ms`).
ChildRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::optional<std::string>>>& variables,
                     int limit_ms = 60000);

// A program started in the background in `folder` (the test's working folder when empty), with
// the test's environment and `variables` set or removed as run_program sets them, left to run
// while the test acts on it; stopped when the object goes out of scope.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::optional<std::string>>>& variables,
                 const std::string& folder = "");
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  // Whether it still runs, looked at now (also where the event loop does not run meanwhile).
  bool running() const;
  // Does the program hold the file at `path` open now?
  bool holds_open(const std::string& path) const;
  // Sends it the signal (SIGTERM, SIGHUP, SIGINT...).
  void send(int signal_number);
  // Waits for its end (at most limit_ms): its exit code (-1 when it did not end by itself, was
  // ended by a signal or never started) and what it wrote.
  ChildRun wait(int limit_ms = 60000);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// --- processes of the test's own (forked copies of the test process)

// How a forked copy ended: its exit code, or the signal that ended it.
struct ChildEnd {
  bool exited = false;
  int code = -1;    // when exited
  int signal = 0;   // when ended by a signal
};

// Ends this process at once, as a kill (SIGKILL) does: nothing more of it runs, no clean-up, its
// writes made so far stay (the system's cache outlives it), its locks go. kill_signal() is the
// signal a ChildEnd then reports.
[[noreturn]] void kill_this_process();
int kill_signal();

// Asks every program this process started and that still runs to end (SIGTERM): a test that
// gives up ends a helper program it waits for, which ends through its own end.
void end_child_programs();

// Runs each body in a forked copy of the test process, all at once, and waits for every copy;
// a copy ends with the body's result as its exit code. In the copies nothing but the body runs
// (no test framework, no clean-up of the parent's).
std::vector<ChildEnd> run_in_children(const std::vector<std::function<int()>>& bodies);

// Words that forked copies of the test process say to each other, each as it comes to a point:
// made before the copies are forked (run_in_children), a word said in any of them, or in the test
// process, is heard in all at once. A wait for a word sleeps in the kernel until it is said (a
// futex in memory the copies share), so it spends no processor on a busy machine and goes on the
// moment the word comes; a copy killed at any point leaves the others able to go on. A word is
// at most 59 bytes; at most 256 different words are said during the object's life.
class Words {
 public:
  Words();
  ~Words();
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  void say(std::string_view word) const;
  bool heard(std::string_view word) const;
  // Waits until one of `words` is said (true), at most `limit_ms` (false).
  bool wait_any(const std::vector<std::string>& words, int limit_ms = 60000) const;
  // Waits until every one of `words` is said (true), at most `limit_ms` (false): copies that
  // each say their word and then wait for all of them set off together, within microseconds.
  bool wait_all(const std::vector<std::string>& words, int limit_ms = 60000) const;

  struct Shared;

 private:
  bool wait(const std::function<bool()>& done, int limit_ms) const;
  Shared* shared_ = nullptr;
};

// A forked copy that runs `setup` (true: ready) and then waits until the object goes out of
// scope, which kills it. ready() tells what setup answered.
class WaitingChild {
 public:
  explicit WaitingChild(const std::function<bool()>& setup);
  ~WaitingChild();
  WaitingChild(const WaitingChild&) = delete;
  WaitingChild& operator=(const WaitingChild&) = delete;
  bool ready() const { return ready_; }

 private:
  int pid_ = -1;
  bool ready_ = false;
};


}  // namespace testsupport
