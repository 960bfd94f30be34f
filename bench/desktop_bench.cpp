// The program on a real desktop: a virtual X server (Xvfb, 1280 x 1024) with the openbox window
// manager, started here (both must be installed).
//
//   start  from starting varnelapp to its login dialog on the screen, in a working folder whose
//          database exists (made by one start first); median of --runs starts
//   idle   the processor time of a varnelapp that waits at its login dialog, over 10 s, and how
//          often it woke up meanwhile
//   key    a key typed into a field of a money form, from its arrival in the program to the end
//          of the repaint that shows it; the screens run in this process on the same display;
//          median of 200 keys
//
// Usage: desktop_bench [--only=start|idle|key] [--runs=10] [--program=<varnelapp to start>]
// Note the machine load (uptime) beside the figures.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "app/appstate.h"
#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/screens.h"
#include "app/varnelapp.h"
#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/errors.h"
#include "programs/screens.h"
#include "vmrdb/qdb.h"
#include "vmrgui/vmrgui.h"

namespace fs = std::filesystem;

namespace {

// The programs of the session talk on their own outputs; the figures are what this one prints.
void quiet() {
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0) return;
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  if (null > STDERR_FILENO) close(null);
}

// --- the session

struct Session {
  pid_t server = -1, manager = -1;
  std::string display;
  ~Session() {
    for (pid_t p : {manager, server}) {
      if (p <= 0) continue;
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
  }
};

// Xvfb chooses a free display and writes it to the descriptor given with -displayfd; openbox
// runs its start-up command once it manages the screen.
bool start_session(Session& s, const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  s.server = fork();
  if (s.server == 0) {
    close(fds[0]);
    quiet();
    execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(fds[1]).c_str(), "-screen", "0", "1280x1024x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) return false;
  s.display = ":" + number;
  setenv("DISPLAY", s.display.c_str(), 1);
  const std::string mark = folder + "/openbox-started";
  s.manager = fork();
  if (s.manager == 0) {
    quiet();
    execlp("openbox", "openbox", "--sm-disable", "--startup", ("touch " + mark).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 1500 && !fs::exists(mark); ++i) usleep(10000);
  return fs::exists(mark);
}

// --- the program started

// The screen's middle column, where the login dialog lies: it is on the screen when the column
// shows what it shows once the start has settled.
QImage middle_column() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen->grabWindow(0, screen->geometry().width() / 2, 200, 1, 700).toImage();
}

struct Started {
  QProcess process;
  double ms = -1;  // to the login dialog on the screen
};

// Starts the program in `folder` and waits until the middle column shows `settled` (at most
// 20 s); with an empty `settled`, until the column has kept one picture for a second, and that
// picture becomes `settled`. Only a picture that differs from the column before the start is the
// program's: on a busy machine the empty screen stays for more than a second after the start, and
// taken for the login dialog it would have every later start arrive at once.
void start_program(Started& run, const std::string& program, const std::string& folder, QImage& settled) {
  QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
  vars.insert("TEMP", QString::fromStdString(folder + "/tmp"));
  vars.insert("QT_QPA_PLATFORM", "xcb");
  run.process.setProcessEnvironment(vars);
  run.process.setWorkingDirectory(QString::fromStdString(folder));
  run.process.setProgram(QString::fromStdString(program));
  run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QImage before = middle_column();
  QElapsedTimer t;
  t.start();
  run.process.start();
  run.process.waitForStarted();
  QImage last;
  qint64 still_since = 0;
  while (t.elapsed() < 20000) {
    const QImage now = middle_column();
    if (now == before) {
      last = QImage();
    } else if (!settled.isNull()) {
      if (now == settled) {
        run.ms = t.nsecsElapsed() / 1e6;
        return;
      }
    } else if (now == last) {
      if (t.elapsed() - still_since > 1000) {
        settled = now;
        run.ms = t.nsecsElapsed() / 1e6;
        return;
      }
    } else {
      last = now;
      still_since = t.elapsed();
    }
    QThread::usleep(500);
  }
}

// Ends the program and waits until its window has left the screen (at most 5 s), so the next
// start is not taken for done by the picture of this one.
void stop_program(Started& run, const QImage& settled) {
  run.process.kill();
  run.process.waitForFinished();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && middle_column() == settled) QThread::msleep(5);
}

// The processor time (ms) of a process and the times its threads woke up, from /proc.
void usage(qint64 pid, double& cpu_ms, long& wakeups) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  const double tick_ms = 1000.0 / sysconf(_SC_CLK_TCK);
  cpu_ms = f.size() > 12 ? (std::stod(f[11]) + std::stod(f[12])) * tick_ms : -1;
  wakeups = 0;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string l; std::getline(status, l);)
      if (l.rfind("voluntary_ctxt_switches:", 0) == 0) wakeups += std::stol(l.substr(24));
  }
}

void bench_start(const std::string& program, const std::string& folder, int runs) {
  QImage settled;
  {
    Started first;  // makes the database and finds the settled picture
    start_program(first, program, folder, settled);
    stop_program(first, settled);
    if (settled.isNull()) {
      std::printf("start: the login dialog never settled on the screen\n");
      return;
    }
  }
  const std::string load_before = bench::load();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    Started run;
    start_program(run, program, folder, settled);
    stop_program(run, settled);
    if (run.ms >= 0) ms.push_back(run.ms);
  }
  const bench::Stat s = bench::stat_of(ms);
  std::printf("start to the login dialog on the screen: median %.0f ms (%.0f to %.0f, %zu of %d starts); "
              "load before %s, after %s\n",
              s.median, s.low, s.high, ms.size(), runs, load_before.c_str(), bench::load().c_str());
}

void bench_idle(const std::string& program, const std::string& folder) {
  const std::string load_before = bench::load();
  QImage settled;
  Started run;
  start_program(run, program, folder, settled);
  QThread::sleep(1);
  double cpu0 = 0, cpu1 = 0;
  long wake0 = 0, wake1 = 0;
  usage(run.process.processId(), cpu0, wake0);
  QThread::sleep(10);
  usage(run.process.processId(), cpu1, wake1);
  stop_program(run, settled);
  std::printf("idle at the login dialog for 10 s: %.0f ms of processor time, %ld wake-ups; load before %s, after %s\n",
              cpu1 - cpu0, wake1 - wake0, load_before.c_str(), bench::load().c_str());
}

// --- a key on a money form, in this process

// Times from a key's arrival at the view to the end of the first paint after it.
class KeyClock : public QObject {
 public:
  std::vector<double> ms;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      arrived_.start();
      waiting_ = true;
      return false;
    }
    if (e->type() != QEvent::Paint || !waiting_) return false;
    o->event(e);  // the paint itself, timed to its end
    ms.push_back(arrived_.nsecsElapsed() / 1e6);
    waiting_ = false;
    return true;
  }

 private:
  QElapsedTimer arrived_;
  bool waiting_ = false;
};

void seed_office() {
  app::BusyoMasterRecord b;
  b.BUSYOCODE = "01";
  b.BUSYONAME = plat::from_utf8("総務部");
  app::SyainMasterRecord e;
  e.SYAINCODE = "1001";
  e.SYAINSEI = plat::from_utf8("山田");
  e.SYAINMEI = plat::from_utf8("太郎");
  e.BUSYOCODE = "01";
  e.LOGINNAME = "yamada";
  e.PASSWORD = "pw";
  e.LOGINKYOKA = 1;
  app::SyoninTantouMasterRecord a{};
  a.BUSYOCODE.assign(b.BUSYOCODE);
  a.SYONINCODE[0] = "2001";
  a.SYONINNAME[0] = plat::from_utf8("佐藤一郎");
  if (!app::write_records(app::BUSYOMASTER, app::WriteOp::Insert, {b.encode()}) ||
      !app::write_records(app::SYAINMASTER, app::WriteOp::Insert, {e.encode()}) ||
      !app::write_records(app::SYONINTANTOUMASTER, app::WriteOp::Insert, {a.encode()}))
    std::printf("key: the office could not be written\n");
}

void send_key(QWidget* view, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(view, &release);
}

void click(QWidget* view, int id) {
  const vmrgui::ObjectRecord& o = vmrgui::state().OBJECT_TABLE[id];
  const QPointF at((o.X1 + o.X2) / 2.0, (o.Y1 + o.Y2) / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(view, &release);
}

void bench_key(const std::string& folder) {
  const std::string load_before = bench::load();
  fs::current_path(folder);
  plat::DesktopEnv desk;
  plat::set_env(&desk);
  register_all_screens();
  app::register_screen("PX40LIN", nullptr, nullptr);  // no login: the login state is set below
  KeyClock clock;
  desk.view()->installEventFilter(&clock);
  constexpr int ENTRY_CONFIRM = 6, ENTRY_PURPOSE = 12, KEYS = 200;
  int step = 0, sent = 0;
  // The user, on a timer: the office, the form from the menu, 確定 and the purpose field
  // clicked, then a letter and a back space in turn, every 30 ms.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    app::AppState& st = app::state();
    switch (step) {
      case 0:
        seed_office();
        st.LOGIN_SYAINCODE = "1001";
        st.LOGIN_SYAINNAME = plat::from_utf8("山田太郎");
        st.LOGIN_BUSYOCODE = "01";
        desk.post_program_event({plat::ProgramEvent::Menu, "BuppinKounyu"});
        ++step;
        return;
      case 1:
        if (st.PX40T02_HWND == 0 || VMR_GETHWND() != st.PX40T02_HWND) return;
        click(desk.view(), ENTRY_CONFIRM);
        ++step;
        return;
      case 2:
        click(desk.view(), ENTRY_PURPOSE);
        ++step;
        clock.ms.clear();
        return;
      case 3:
        if (sent < KEYS) {
          if (sent % 2 == 0) {
            send_key(desk.view(), Qt::Key_A, "a");
          } else {
            send_key(desk.view(), Qt::Key_Backspace, QString());
          }
          ++sent;
          return;
        }
        ++step;
        desk.post_program_event({plat::ProgramEvent::Menu, "EndProgram"});
        return;
      default:
        return;
    }
  });
  user.start(30);
  plat::run_program([] {
    app::VARNELAPP_MAIN("varnelapp");
    return 0;
  });
  std::vector<double>& ms = clock.ms;
  const bench::Stat s = bench::stat_of(ms);
  std::printf("a key on a money form, arrival to the end of its repaint: median %.2f ms (%.2f to %.2f, %zu keys); "
              "load before %s, after %s\n",
              s.median, s.low, s.high, ms.size(), load_before.c_str(), bench::load().c_str());
  plat::set_env(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string only, program = VARNELAPP_PATH;
  int runs = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--only=", 0) == 0) only = a.substr(7);
    if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
    if (a.rfind("--program=", 0) == 0) program = fs::absolute(a.substr(10)).string();
  }
  char tmpl[] = "/tmp/varnel-desktop-bench-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) return 1;
  const std::string base = made;
  Session session;
  if (!start_session(session, base)) {
    std::printf("Xvfb with openbox could not be started\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 1);
  std::printf("display %s, program %s\n", session.display.c_str(), program.c_str());
  std::fflush(stdout);
  for (const char* name : {"start", "idle", "key"}) {
    const std::string folder = base + "/" + name;
    fs::create_directories(folder + "/tmp");
    setenv("TEMP", (folder + "/tmp").c_str(), 1);
    if (!only.empty() && only != name) continue;
    // A program of its own for each figure: the key benchmark runs the screens here.
    const pid_t child = fork();
    if (child == 0) {
      int qargc = 1;
      char* qargv[] = {argv[0], nullptr};
      QApplication qapp(qargc, qargv);
      if (std::string(name) == "start") bench_start(program, folder, runs);
      if (std::string(name) == "idle") bench_idle(program, folder);
      if (std::string(name) == "key") bench_key(folder);
      std::fflush(stdout);
      _exit(0);
    }
    waitpid(child, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
