// The helpers of testsupport.h on the system and on Qt.
#include "platform/testing/testsupport.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <filesystem>

#include "platform/desktop.h"
#include "platform/surface.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {
std::string g_fresh;
}  // namespace

// Called once by the test main, before any test: from here on the process is a test process,
// and its durable flushes of files on this machine's disks or memory stop short of the sync
// (plat::testing::syncs_to_disk). No test asks a file to outlive a power cut or a crash of the
// machine: the durable-flush, trace and fault seams stand for those (the power-cut explorer
// builds every disk state a cut could leave). A real sync with the fresh folders on a disk waits
// behind every other writer of that disk: a walk that makes a few hundred flushes per second of
// its processor time spent most of its time in them beside a writer syncing large files (see
// scripts/tests-under-load.sh, --disk-waits). Each flush the code asks for is still made up to
// the sync itself: traced, asked of the seams and counted, failed where a test fails it, as
// before. The shared-folder test's files lie on a real file server, where the sync is part of
// what it tests, and are synced still.
void set_fresh_dir(const std::string& dir) {
  g_fresh = dir;
  plat::testing::syncs_to_disk(false);
}

std::string source_dir() { return VARNEL_SOURCE_DIR; }

std::string screenshot_dir() {
  std::string d = std::string(VARNEL_BINARY_DIR) + "/screenshots";
  make_folders(d);
  return d;
}

std::string fresh_dir() { return g_fresh; }

std::string new_folder(const std::string& stem) {
  static std::atomic<int> count{0};
  for (;;) {
    const std::string d = g_fresh + "/" + stem + "-" + std::to_string(++count);
    std::error_code ec;
    if (fs::create_directory(d, ec)) return d;
    if (ec) return d;  // the caller's first use of it fails and says so
  }
}

// --- variables

std::optional<std::string> variable(const std::string& name) {
  const char* v = getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void set_variable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void unset_variable(const std::string& name) { unsetenv(name.c_str()); }

ScopedVariable::ScopedVariable(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), old_(variable(name_)) {
  if (value) {
    set_variable(name_, *value);
  } else {
    unset_variable(name_);
  }
}

ScopedVariable::~ScopedVariable() {
  if (old_) {
    set_variable(name_, *old_);
  } else {
    unset_variable(name_);
  }
}

// --- folders

std::string working_folder() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

bool set_working_folder(const std::string& path) {
  std::error_code ec;
  fs::current_path(path, ec);
  return !ec;
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& path) : old_(working_folder()) {
  set_working_folder(path);
}

ScopedWorkingFolder::~ScopedWorkingFolder() { set_working_folder(old_); }

void make_folders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void empty_folder(const std::string& path) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) {
    std::error_code rec;
    fs::remove_all(e.path(), rec);
  }
}

bool path_exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> folder_entries(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void make_executable(const std::string& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
}

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool make_link(const std::string& target, const std::string& path) {
  std::error_code ec;
  fs::create_symlink(target, path, ec);
  return !ec;
}

bool wait_until(const std::function<bool()>& done, int limit_ms) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (done()) return true;
    if (clock.elapsed() > limit_ms) return done();
    QThread::msleep(10);
  }
}

LostClient::LostClient(std::function<bool(std::string_view)> served,
                       std::function<bool(const plat::SystemCall&)> in_flight) {
  plat::set_system_fault_seam([served = std::move(served), in_flight = std::move(in_flight),
                               lost = lost_](const plat::SystemCall& call) {
    if (!served(call.path)) return plat::SystemFault{};
    if (*lost) return plat::SystemFault{ENOTCONN, false};
    if (!in_flight(call)) return plat::SystemFault{};
    *lost = true;
    return plat::SystemFault{ECONNABORTED, true};
  });
}

LostClient::~LostClient() { plat::set_system_fault_seam(nullptr); }

bool full_disk_refuses(const plat::SystemCall& call) {
  using Kind = plat::SystemCall::Kind;
  if (call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate) return true;
  if (!call.creates) return false;
  // Asked before the call is made: a name that is there is opened, not made (a link counts as
  // there: the call then meets it as the system would).
  const std::string path(call.path);
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

StuckDisk::StuckDisk(std::function<bool(std::string_view)> served, Fault fault,
                     std::function<bool(const plat::SystemCall&)> first) {
  plat::set_system_fault_seam([served = std::move(served), first = std::move(first), fault,
                               stuck = stuck_](const plat::SystemCall& call) {
    using Kind = plat::SystemCall::Kind;
    const bool write = fault == Fault::Full
                           ? full_disk_refuses(call)
                           : call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate;
    if (!write || !served(call.path)) return plat::SystemFault{};
    if (!*stuck && !first(call)) return plat::SystemFault{};
    *stuck = true;
    return fault == Fault::Full ? plat::SystemFault{ENOSPC, false} : plat::SystemFault{EIO, true};
  });
}

StuckDisk::~StuckDisk() { plat::set_system_fault_seam(nullptr); }

// --- pictures

namespace {

Picture from_image(const QImage& source) {
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  Picture p;
  p.width = img.width();
  p.height = img.height();
  p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < p.width; ++x) p.rgb[static_cast<size_t>(y) * p.width + x] = row[x] & 0xFFFFFF;
  }
  return p;
}

}  // namespace

Picture surface_picture(const plat::Surface& s) {
  Picture p;
  p.width = s.width();
  p.height = s.height();
  p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const plat::Rgb c = s.palette(s.pixel(x, y));
      p.rgb[static_cast<size_t>(y) * p.width + x] = rgb_of(c.r, c.g, c.b);
    }
  return p;
}

bool save_png(const Picture& p, const std::string& path) {
  if (p.width <= 0 || p.height <= 0) return false;
  QImage img(p.width, p.height, QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < p.width; ++x) row[x] = 0xFF000000u | p.at(x, y);
  }
  return img.save(QString::fromStdString(path), "PNG");
}

// --- the desktop platform

void process_events(int ms) {
  QElapsedTimer t;
  t.start();
  // Between events the process sleeps, leaving the processor to the window manager and the X
  // server it waits on; a timer at the time left wakes the last wait.
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  do {
    end.start(static_cast<int>(std::max<qint64>(1, ms - t.elapsed())));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  } while (t.elapsed() < ms);
}

Picture view_picture(plat::DesktopEnv& env) { return from_image(env.view()->grab().toImage()); }

Picture screen_picture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return from_image(screen->grabWindow(0).toImage());
}

WindowPlace window_place(plat::DesktopEnv& env) {
  QMainWindow* win = env.main_window();
  QWidget* view = env.view();
  WindowPlace w;
  const QRect f = win->frameGeometry();
  w.frame_x = f.x();
  w.frame_y = f.y();
  w.frame_w = f.width();
  w.frame_h = f.height();
  const QPoint at = view->mapToGlobal(QPoint(0, 0));
  w.view_x = at.x();
  w.view_y = at.y();
  w.view_w = view->width();
  w.view_h = view->height();
  if (QScreen* s = win->screen()) {
    w.available_w = s->availableGeometry().width();
    w.available_h = s->availableGeometry().height();
  }
  w.maximised = win->isMaximized();
  w.exposed = win->windowHandle() != nullptr && win->windowHandle()->isExposed();
  return w;
}

void restore_window(plat::DesktopEnv& env) { env.main_window()->showNormal(); }

void every(int ms, std::function<bool()> step) {
  // Owned by the application object; it deletes itself once the step is done.
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
    if (step()) return;
    timer->stop();
    timer->deleteLater();
  });
  timer->start(ms);
}

struct MainWindowLog::Impl : QObject {
  std::string events;
  QPointer<QWindow> window;
  // The window system's events reach the windows (the main window's, and one of a widget inside
  // it that has a window of its own) before any widget.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!window || !o->isWindowType()) return false;
    auto* w = static_cast<QWindow*>(o);
    if (w != window && !window->isAncestorOf(w, QWindow::ExcludeTransients)) return false;
    if (e->type() == QEvent::FocusIn && w == window) events += 'a';
    if (e->type() == QEvent::MouseButtonPress) events += 'p';
    if (e->type() == QEvent::MouseButtonRelease) events += 'r';
    return false;
  }
};

MainWindowLog::MainWindowLog(plat::DesktopEnv& env) : impl_(std::make_unique<Impl>()) {
  impl_->window = env.main_window()->windowHandle();
  QCoreApplication::instance()->installEventFilter(impl_.get());
}

MainWindowLog::~MainWindowLog() = default;

const std::string& MainWindowLog::events() const { return impl_->events; }

void sync_with_display() {
  QGuiApplication::sync();
  QCoreApplication::processEvents();
}

namespace {
QMessageBox* shown_box() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}
}  // namespace

std::string box_text() {
  QMessageBox* box = shown_box();
  return box != nullptr ? box->text().toStdString() : "";
}

bool close_box() {
  QMessageBox* box = shown_box();
  if (box == nullptr) return false;
  box->close();
  return true;
}

}  // namespace testsupport
