// The preview window FORM2: one page of the loaded document in the picture PICTURE1, the page
// buttons, the print button, the scroll bar of the zoomed view and the menu FORMMENU2. Pages
// are drawn by PRINTOUT into PREVIEW_BITMAP; the window only copies the visible part of it.
//
// Every event procedure runs through `procedure`, which keeps an exception (a run-time error
// that ends the program, a test's exhausted script) from crossing Qt's event dispatch and
// hands it to the event loop, which ends with it.
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/surface.h"
#include "printutil/about.h"
#include "printutil/preview.h"
#include "printutil/seqreader.h"
#include "printutil/texts.h"
#include "printutil/vmrpr_state.h"

namespace vmrpr {

namespace {

std::exception_ptr g_pending;  // an exception of an event procedure, for the event loop

template <typename Fn>
void procedure(Fn fn) {
  if (g_pending) return;
  try {
    fn();
  } catch (...) {
    g_pending = std::current_exception();
  }
}

std::string cp(const char* utf8) { return plat::from_utf8(utf8); }
int round_away(double v) { return static_cast<int>(std::round(v)); }

void text_at(QPainter& p, int x, int y, const QString& s) {
  p.drawText(QPointF(x, y + QFontMetricsF(p.font(), p.device()).ascent()), s);
}

// PICTURE1: shows what was last copied into it, with a sunken border.
class Picture : public QWidget {
 public:
  explicit Picture(QWidget* parent) : QWidget(parent) { setObjectName("PICTURE1"); }
  QImage shown;
  std::function<void()> on_click;
  std::function<void(int)> on_wheel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, shown);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(Qt::white);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click)
      on_click();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (on_wheel) on_wheel(e->angleDelta().y());
    e->accept();
  }
};

// The client area: the rules, the notice and the grey field behind the picture.
class Client : public QWidget {
 public:
  explicit Client(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor grey(128, 128, 128);
    for (int y : {0, 22, 48}) {
      p.fillRect(0, y, 3001, 1, grey);
      p.fillRect(0, y + 1, 2001, 1, Qt::white);
    }
    p.fillRect(QRect(QPoint(0, 50), QPoint(3000, 2000)), grey);
    QFont f(QString::fromStdString(plat::font_family_for("ＭＳ 明朝")));
    f.setPointSize(16);
    p.setFont(f);
    p.setPen(QColor(255, 0, 0));
    const QString notice = QString::fromUtf8(COPYRIGHT_NOTICE_UTF8);
    text_at(p, 8, 4, notice);
    text_at(p, 9, 4, notice);
  }
};

class PreviewWindow : public QMainWindow {
 public:
  PreviewWindow();

  Client* client = nullptr;
  Picture* picture = nullptr;
  QScrollBar* vscroll = nullptr;
  QPushButton* button1 = nullptr;
  QPushButton* button2 = nullptr;
  QPushButton* button3 = nullptr;
  std::map<std::string, QAction*> items;  // menu items by name
  bool closed = false;
  bool started = false;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

std::unique_ptr<PreviewWindow> g_form;

PreviewWindow& form() { return *g_form; }

// The three check marks follow the settings of the shared state (a document may set V600dpi).
void show_checks() {
  const VmrprState& st = state();
  form().items["V600dpi"]->setChecked(st.V600DPI_CHECKED);
  form().items["PrevHighWrite"]->setChecked(st.PREV_HIGH_WRITE_CHECKED);
  form().items["TraceSeq"]->setChecked(st.TRACE_SEQ_CHECKED);
}

void outer_size(int& w, int& h) {
  const QRect frame = form().frameGeometry();
  w = frame.width();
  h = frame.height();
}

// Copies the part of PREVIEW_BITMAP that starts `offset` pixels down into the picture.
void copy_to_picture(int offset) {
  Picture& pic = *form().picture;
  QImage shown(std::max(1, pic.width()), std::max(1, pic.height()), QImage::Format_RGB32);
  shown.fill(Qt::white);
  QPainter p(&shown);
  p.drawImage(QPoint(0, 0), state().PREVIEW_BITMAP,
              QRect(0, offset, shown.width(), shown.height()));
  p.end();
  pic.shown = shown;
  pic.update();
}

void show_current_page(int offset = 0) {
  VmrprState& st = state();
  int16_t first = st.CURRENT_PAGE, last = st.CURRENT_PAGE;
  PRINTOUT(1, first, last);
  copy_to_picture(offset);
}

bool zoomed() { return form().picture->width() > form().picture->height(); }

// The picture, centred left of the scroll bar. A page wider than the room there (a landscape
// page, or the zoomed view, in a window wide for its height: 1280 x 1024 maximised) is drawn
// smaller, in the same proportions, from the left margin: kept at its size and place it would
// run under the scroll bar and past the window, and its right edge would never be seen.
void place_picture(double w, double pw, double ph) {
  Picture& pic = *form().picture;
  const double room = w - 64;
  if (pw >= room && pw > 0) {
    const double shrink = std::max(0.0, room) / pw;
    pw *= shrink;
    ph *= shrink;
  }
  pic.move(round_away((w - pw) / 2 - 24), 72);
  pic.resize(std::max(1, round_away(pw)), std::max(1, round_away(ph)));
}

void WINDOWRESIZE() {
  const VmrprState& st = state();
  int W = 0, H = 0;
  outer_size(W, H);
  const float w = static_cast<float>(W) - 8, h = static_cast<float>(H) - 152;
  const bool landscape_view = st.DOCUMENT_LOADED == 0 || st.PAPER_TYPE == 1;
  const double r = landscape_view ? 1.4 : 0.71;
  place_picture(w, h * r, h);
  QScrollBar& bar = *form().vscroll;
  bar.move(round_away(w - 16), 50);
  bar.resize(bar.width(), std::max(0, round_away(h + 56)));
  bar.setEnabled(!landscape_view);
}

void FORM2_RESIZE() {
  WINDOWRESIZE();
  if (state().DOCUMENT_LOADED == 1) show_current_page();
}

void BUTTON2_ON() {
  VmrprState& st = state();
  ++st.CURRENT_PAGE;
  show_current_page();
  form().button1->setEnabled(true);
  form().button2->setEnabled(st.DOCUMENT.last_page > st.CURRENT_PAGE);
  form().client->setFocus();
}

void BUTTON1_ON() {
  VmrprState& st = state();
  --st.CURRENT_PAGE;
  show_current_page();
  form().button2->setEnabled(true);
  form().button1->setEnabled(st.CURRENT_PAGE >= 1);
  form().client->setFocus();
}

void PICTURE1_CLICK() {
  const VmrprState& st = state();
  if (st.DOCUMENT_LOADED == 0 || st.PAPER_TYPE == 1) return;
  int W = 0, H = 0;
  outer_size(W, H);
  const float w = static_cast<float>(W) - 8, h = static_cast<float>(H) - 152;
  const double pw = zoomed() ? 0.71 * h : 1.4 * h;
  place_picture(w, pw, h);
  show_current_page();
  form().vscroll->setEnabled(zoomed());
}

void VSCROLL1_CHANGE() { copy_to_picture(form().vscroll->value() * 8); }

void MOUSEWHEEL(int d) {
  QScrollBar& bar = *form().vscroll;
  if (!bar.isEnabled()) return;
  if (d > 32767) d -= 65536;
  bar.setValue(round_away(bar.value() - d * 0.05));
  VSCROLL1_CHANGE();
}

std::string working_folder() { return plat::from_utf8(QDir::currentPath().toStdString()) + "/"; }

void enable_document_items(bool on) {
  for (const char* name : {"RenameSave", "SaveBMPFile", "PrintDocMenu"})
    form().items[name]->setEnabled(on);
}

void show_loaded_document() {
  VmrprState& st = state();
  form().button1->setEnabled(false);
  form().button2->setEnabled(st.DOCUMENT.last_page != 0);
  form().button3->setEnabled(true);
  st.DOCUMENT_LOADED = 1;
  WINDOWRESIZE();
  st.CURRENT_PAGE = 0;
  show_current_page();
  if (st.PAPER_TYPE == 0) form().vscroll->setEnabled(false);
  enable_document_items(true);
}

void OPENFILE_ON() {
  VmrprState& st = state();
  plat::FileDialogRequest req;
  req.save = false;
  req.title = cp("ファイルを開く");
  req.filter = cp("VMRPRﾌｧｲﾙ(*.QPR)|*.QPR|全てのﾌｧｲﾙ(*.*)|*.*");
  req.initial_dir = working_folder();
  std::optional<std::string> path = plat::env().file_dialog(req);
  if (!path) return;
  st.CURRENT_DOCUMENT_PATH = *path;
  std::string file = *path;
  const int16_t ok = QPRGETOPENPRINTER(file);
  show_checks();
  if (ok == 0) {
    plat::msgbox(text::LOAD_FAILED(), plat::Buttons::Ok, plat::Icon::Stop,
                 text::OPEN_FILE_CAPTION());
    return;
  }
  show_loaded_document();
}

// True when both names reach the same file (a save onto the open document).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(plat::os_path(a), plat::os_path(b), ec) && !ec;
}

void RENAMESAVE_ON() {
  const VmrprState& st = state();
  plat::FileDialogRequest req;
  req.save = true;
  req.title = cp("名前を付けて保存");
  req.filter = cp("QPRシーケンス(*.QPR)|*.QPR|すべてのファイル(*.*)|*.*");
  req.initial_dir = working_folder();
  req.overwrite_prompt = true;
  std::optional<std::string> target = plat::env().file_dialog(req);
  if (!target) return;
  // Deleting the target first would destroy the only copy of the document.
  if (same_file(*target, st.CURRENT_DOCUMENT_PATH)) return;
  if (plat::file_exists(*target)) {
    if (int err = plat::delete_file(*target); err != 0) plat::raise_error(err, "RENAMESAVE_ON");
  }
  if (int err = plat::copy_file(st.CURRENT_DOCUMENT_PATH, *target); err != 0)
    plat::raise_error(err, "RENAMESAVE_ON");
}

void SAVEBMPFILE_ON() {
  const VmrprState& st = state();
  const std::string caption = cp("ビットマップファイル保存");
  std::string name;
  for (;;) {
    plat::FileDialogRequest req;
    req.save = true;
    req.title = caption;
    req.filter = cp("BitmapFile(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*");
    req.initial_dir = working_folder();
    req.overwrite_prompt = false;
    std::optional<std::string> chosen = plat::env().file_dialog(req);
    if (!chosen) return;
    name = *chosen;
    const std::string trimmed = plat::trim(name);
    const std::string tail = trimmed.size() >= 4 ? trimmed.substr(trimmed.size() - 4) : trimmed;
    if (plat::upper_ascii(tail) != ".BMP") name += ".bmp";
    if (!plat::file_exists(name)) break;
    const int answer = plat::msgbox(cp("指定のファイルは既に存在しています。上書き保存しますか"),
                                    plat::Buttons::YesNoCancel, plat::Icon::Question, caption);
    if (answer == plat::ANSWER_YES) break;
    if (answer == plat::ANSWER_NO) continue;
    return;
  }
  const int wb = st.PREVIEW_BITMAP.width();
  int w = 0, h = 0;
  if (st.PAPER_TYPE == 1) {
    w = wb;
    h = round_away(0.71 * wb);
  } else if (zoomed()) {
    w = wb;
    h = round_away(1.4 * wb);
  } else {
    w = form().picture->width();
    h = form().picture->height();
  }
  QImage out(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(QPoint(0, 0), st.PREVIEW_BITMAP, QRect(0, 0, out.width(), out.height()));
  p.end();
  const QString path = QString::fromStdString(plat::os_path(name));
  if (!out.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
    plat::raise_error(plat::ERR_FILE_ACCESS, "SAVEBMPFILE_ON");
}

void BUTTON3_ON() {
  VmrprState& st = state();
  if (st.NOTICE_WINDOW != nullptr) {
    st.NOTICE_WINDOW->show();
    st.NOTICE_WINDOW->activateWindow();
    QCoreApplication::processEvents();
  }
  // Copies: a dialog's range is for this job only. The last page is that of the document on
  // show, which a later failed open does not replace.
  int16_t first = 0, last = st.DOCUMENT.last_page;
  PRINTOUT(st.VIRTUAL_DPI_PRINT == 0 ? 0 : 2, first, last);
  if (st.NOTICE_WINDOW != nullptr) st.NOTICE_WINDOW->hide();
}

void V600DPI_ON() {
  VmrprState& st = state();
  st.V600DPI_CHECKED = !st.V600DPI_CHECKED;
  st.VIRTUAL_DPI_PRINT = st.V600DPI_CHECKED ? -1 : 0;
  show_checks();
}

void PREVHIGHWRITE_ON() {
  VmrprState& st = state();
  st.PREV_HIGH_WRITE_CHECKED = !st.PREV_HIGH_WRITE_CHECKED;
  show_checks();
  if (st.DOCUMENT_LOADED == 1) show_current_page();
  form().client->setFocus();
}

void TRACESEQ_ON() {
  state().TRACE_SEQ_CHECKED = !state().TRACE_SEQ_CHECKED;
  show_checks();
}

void COPYRIGHT_ON() { FORM3_SHOW(&form()); }

// The bitmap is sized for the largest picture any screen allows, not for the window as it is
// now: a maximise that arrives after the start must not leave the zoomed view cut short.
int preview_bitmap_width() {
  int w0 = form().picture->width();
  for (QScreen* screen : QGuiApplication::screens()) {
    const double h = screen->availableGeometry().height() - 152.0;
    w0 = std::max(w0, round_away(1.4 * h));
  }
  return std::max(1, w0);
}

void FORM2_START() {
  VmrprState& st = state();
  PreviewWindow& f = form();
  f.showMaximized();
  f.setWindowTitle(QString::fromUtf8("ＶＭＲＰＲ：プリントユーティリティ（フリーソフト）"));
  f.vscroll->setEnabled(false);
  f.button1->setEnabled(false);
  f.button2->setEnabled(false);
  f.button3->setEnabled(false);
  WINDOWRESIZE();
  const int w0 = preview_bitmap_width();
  st.PREVIEW_BITMAP = QImage(w0, round_away(1.5 * w0), QImage::Format_RGB32);
  st.PREVIEW_BITMAP.fill(Qt::white);
  enable_document_items(false);
  st.DOCUMENT_LOADED = 0;
  copy_to_picture(0);
  f.started = true;
  // The notice says that a document is printing: it shows only while one prints (BUTTON3_ON), not
  // behind a preview that prints nothing.
  if (st.NOTICE_WINDOW != nullptr) st.NOTICE_WINDOW->hide();
}

PreviewWindow::PreviewWindow() {
  setObjectName("FORM2");
  resize(648, 459);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    move(desk.x() + (desk.width() - 648) / 2, desk.y() + (desk.height() - 459) / 2);
  }
  client = new Client(this);
  setCentralWidget(client);

  picture = new Picture(client);
  picture->setGeometry(8, 64, 96, 88);
  picture->on_click = [] { procedure(PICTURE1_CLICK); };
  picture->on_wheel = [](int d) { procedure([d] { MOUSEWHEEL(d); }); };

  vscroll = new QScrollBar(Qt::Vertical, client);
  vscroll->setObjectName("VSCROLL1");
  vscroll->setGeometry(104, 64, 16, 88);
  vscroll->setRange(0, 32767);
  vscroll->setSingleStep(1);
  vscroll->setPageStep(16);
  QObject::connect(vscroll, &QScrollBar::valueChanged, [] { procedure(VSCROLL1_CHANGE); });

  QFont button_font(QString::fromStdString(plat::font_family_for("ＭＳ Ｐゴシック")));
  button_font.setPointSize(10);
  auto make_button = [&](const char* name, const char* caption, int x, void (*on)()) {
    auto* b = new QPushButton(QString::fromUtf8(caption), client);
    b->setObjectName(name);
    b->setFont(button_font);
    b->setGeometry(x, 24, 80, 24);
    QObject::connect(b, &QPushButton::clicked, [on] { procedure(on); });
    return b;
  };
  button1 = make_button("BUTTON1", "前ページ", 0, BUTTON1_ON);
  button2 = make_button("BUTTON2", "次ページ", 80, BUTTON2_ON);
  button3 = make_button("BUTTON3", "印刷", 160, BUTTON3_ON);

  QMenuBar* bar = menuBar();
  bar->setObjectName("FORMMENU2");
  auto add_item = [&](QMenu* menu, const char* name, const char* caption, void (*on)(),
                      bool checkable = false) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    a->setCheckable(checkable);
    // The check follows the state (show_checks), never Qt's own toggling.
    QObject::connect(a, &QAction::triggered, [on] {
      procedure(on);
      if (g_form) procedure(show_checks);
    });
    items[name] = a;
  };
  QMenu* file = bar->addMenu(QString::fromUtf8("ファイル(&F)"));
  file->setObjectName("FileMenu");
  add_item(file, "OpenFile", "ﾌｧｲﾙを開く", OPENFILE_ON);
  file->addSeparator()->setObjectName("Filler01");
  add_item(file, "RenameSave", "名前を付けて保存", RENAMESAVE_ON);
  add_item(file, "SaveBMPFile", "BMPﾌｧｲﾙとして保存", SAVEBMPFILE_ON);
  file->addSeparator()->setObjectName("filler02");
  add_item(file, "PrintDocMenu", "印刷", BUTTON3_ON);
  QMenu* settings = bar->addMenu(QString::fromUtf8("設定(&S)"));
  settings->setObjectName("SetteiMenu");
  add_item(settings, "V600dpi", "仮想dpiでの印刷", V600DPI_ON, true);
  add_item(settings, "PrevHighWrite", "プレビューをフォントサイズ優先で描画", PREVHIGHWRITE_ON,
           true);
  settings->addSeparator()->setObjectName("filler11");
  add_item(settings, "TraceSeq", "QPRシーケンスのトレース", TRACESEQ_ON, true);
  QMenu* help = bar->addMenu(QString::fromUtf8("ヘルプ(&H)"));
  help->setObjectName("HelpMenu");
  add_item(help, "Copyright", "著作権表示", COPYRIGHT_ON);
}

void PreviewWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (started) procedure(FORM2_RESIZE);
}

void PreviewWindow::closeEvent(QCloseEvent* e) {
  // FORM2_QUERYCLOSE never refuses; FORM2_END ends the program through the event loop.
  e->accept();
  closed = true;
}

void PreviewWindow::wheelEvent(QWheelEvent* e) {
  const int d = e->angleDelta().y();
  procedure([d] { MOUSEWHEEL(d); });
  e->accept();
}

}  // namespace

void FORM2_OPEN() {
  VmrprState& st = state();
  g_form.reset();
  g_pending = nullptr;
  st.V600DPI_CHECKED = false;
  st.PREV_HIGH_WRITE_CHECKED = false;
  st.TRACE_SEQ_CHECKED = false;
  g_form = std::make_unique<PreviewWindow>();
  // Previewing for varnelapp, the window stands in front of varnelapp's.
  plat::keep_in_front_of_starter(g_form.get());
  st.FORM2 = g_form.get();
  FORM2_START();
}

void FORM2_CLOSE() {
  g_form.reset();
  state().FORM2 = nullptr;
}

void FORM2_SHOW_LOADED_DOCUMENT() {
  if (!g_form) return;
  show_checks();
  show_loaded_document();
}

int VMRPR_EVENT_LOOP() {
  struct CloseForm {
    ~CloseForm() { FORM2_CLOSE(); }
  } close_form;
  // Waits until the desktop has something for the window (a key, a click, a repaint, a timer):
  // a preview left open on the screen uses no processor time while nobody touches it.
  while (g_form && !g_form->closed && !g_pending) {
    plat::env().wait_for_window_events();
    QCoreApplication::processEvents();
  }
  if (g_pending) std::rethrow_exception(std::exchange(g_pending, nullptr));
  return 0;
}

void preview_picture_size(int& w, int& h) {
  w = h = 0;
  if (!g_form) return;
  w = g_form->picture->width();
  h = g_form->picture->height();
}

void preview_set_scroll(bool enabled, int maximum) {
  if (!g_form) return;
  QScrollBar& bar = *g_form->vscroll;
  const QSignalBlocker quiet(bar);  // the page is not drawn yet: nothing to copy
  bar.setEnabled(enabled);
  if (!enabled) return;
  bar.setRange(0, std::max(0, maximum));
  bar.setSingleStep(1);
  bar.setPageStep(8);
  bar.setValue(0);
}

}  // namespace vmrpr
