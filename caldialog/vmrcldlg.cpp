// VmrClDlg start-up: reads the request from the interface file named on the command line,
// shows the calendar of its kind and writes the answer back in one write of the whole record;
// the exit code carries no answer. Without a command line it shows the launcher instead.
#include <string>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>

#include "caldialog/calform.h"
#include "caldialog/vmrcldlg.h"
#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/surface.h"

namespace {

// MAINFORM: opens either calendar by hand; closing it ends the program.
class Launcher : public QWidget {
 public:
  explicit Launcher(QEventLoop& loop) : loop_(loop) {
    setObjectName("MAINFORM");
    setWindowTitle("MAINFORM");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    add_button("BUTTON1", "カレンダー", 8, false);
    add_button("BUTTON6", "和暦カレンダ", 112, true);
    resize(648, 459);
    move(110, 110);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->accept();
    loop_.quit();
  }

 private:
  // BUTTON1_ON / BUTTON6_ON.
  void add_button(const char* name, const char* text, int x, bool era) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    QFont f(QString::fromStdString(plat::font_family_for("ＭＳ Ｐゴシック")));
    f.setPointSize(10);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, Qt::white);
    b->setPalette(pal);
    b->setGeometry(x, 8, 96, 40);
    connect(b, &QPushButton::clicked, this, [this, era] {
      hide();
      run_calendar_form(era, this);
      show();
    });
  }

  QEventLoop& loop_;
};

void run_launcher() {
  QEventLoop loop;
  Launcher launcher(loop);
  launcher.show();
  // 648 x 459 is the outer size: take the frame off the client area once it is known.
  const QSize frame = launcher.frameGeometry().size() - launcher.geometry().size();
  launcher.resize(QSize(648, 459) - frame);
  loop.exec();
}

void tell_bad_interface() {
  plat::msgbox(plat::from_utf8("インタフェースの受け渡しが正しくありません"), plat::Buttons::Ok,
               plat::Icon::Stop, "");
}

int run(const std::string& arg) {
  QCoreApplication::processEvents();
  VMRCLDLG_STATE& st = vmrcldlg_state();
  st = VMRCLDLG_STATE{};
  if (arg.empty()) {
    run_launcher();
    return 0;
  }

  bool lossless = true;
  const std::string path = plat::from_utf8(arg, &lossless);
  const int fn = plat::free_file();
  // A file that cannot be opened or holds no whole request gets the same message as an
  // empty one: there is nothing to answer.
  if (!lossless || fn == 0 ||
      plat::open_random(fn, path, CALENDAR_RECORD_LEN, plat::Share::Shared) != 0) {
    tell_bad_interface();
    return 0;
  }
  plat::FileGuard file(fn);
  std::string record;
  int64_t length = 0;
  if (plat::file_length(fn, length) != 0 || length < CALENDAR_RECORD_LEN || plat::get_record(fn, 1, record) != 0) {
    tell_bad_interface();
    return 0;
  }
  st.record = calendar_request_decode(record);
  st.has_request = true;
  if (st.record.kind != CALENDAR_KIND_WESTERN && st.record.kind != CALENDAR_KIND_ERA) return 0;

  run_calendar_form(st.record.kind == CALENDAR_KIND_ERA, nullptr);
  // One write of the whole record: the caller polls it and must see status and date together.
  if (const int rc = plat::put_record(fn, 1, calendar_request_encode(st.record)))
    plat::raise_error(rc, "VmrClDlg");
  return 0;
}

}  // namespace

int vmrcldlg_main(int argc, char** argv) {
  // A logout's SIGTERM closes the calendar as its close box would: the answer "cancelled" is
  // written and the program ends, so the main application waiting for it goes on. The
  // arguments are read once Qt has taken its own options out of them.
  return plat::run_desktop_program(
      argc, argv, {"VmrClDlg", [&argc, argv] { return run(plat::joined_arguments(argc, argv)); }, nullptr});
}
