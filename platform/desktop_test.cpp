#include "platform/desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtkeys.h"
#include "tests/testsupport.h"

namespace plat {
namespace {

std::string drain(Env& e) {
  std::string out;
  for (int b; (b = e.read_key()) >= 0;) out.push_back(static_cast<char>(b));
  return out;
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// The window of type T that shows (a box in front of the main window, or modal), nullptr when
// none does.
template <typename T>
T* shown_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
  return nullptr;
}

// Runs act on the window of type T as soon as it shows, looking every 10 ms: a box comes late on
// a loaded machine. One that never shows fails the test after 20 s, and whatever dialog is up
// then is closed, so nothing hangs.
template <typename T>
void when_shown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  QElapsedTimer* waited = new QElapsedTimer;
  waited->start();
  QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
    if (T* box = shown_window<T>()) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      act(box);
      return;
    }
    if (waited->elapsed() > 20000) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      ADD_FAILURE() << "the box never showed";
      if (QDialog* d = shown_window<QDialog>()) d->close();
    }
  });
  timer->start(10);
}

// A test that expects a box to be answered by keys alone closes a box still up after 20 s (its
// way out answers), so that it fails instead of hanging.
struct BoxWatch {
  QTimer timer;
  BoxWatch() {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] {
      ADD_FAILURE() << "the box was still up";
      if (QDialog* d = shown_window<QDialog>()) d->close();
    });
    timer.start(20000);
  }
};

TEST(DesktopKeys, KeyEventsBecomeQueueBytes) {
  DesktopEnv e;
  QWidget* v = e.view();
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::string want;
  } cases[] = {
      {"letter", Qt::Key_A, Qt::NoModifier, "a", "a"},
      {"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", "A"},
      {"ctrl+a", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), ""},
      {"alt+x", Qt::Key_X, Qt::AltModifier, "x", ""},
      {"typed kana", 0, Qt::NoModifier, QString::fromUtf8("ア"), from_utf8("ア")},
      {"half-width kana", 0, Qt::NoModifier, QString::fromUtf8("ｱ"), from_utf8("ｱ")},
      {"no CP932 form", 0, Qt::NoModifier, QString::fromUtf8("😀"), ""},
      {"F1", Qt::Key_F1, Qt::NoModifier, "", bytes({KEY_FN_PREFIX, KEY_FN_BASE + 1})},
      {"F5", Qt::Key_F5, Qt::NoModifier, "", bytes({KEY_FN_PREFIX, KEY_FN_BASE + 5})},
      {"F12", Qt::Key_F12, Qt::NoModifier, "", bytes({KEY_FN_PREFIX, KEY_FN_BASE + 12})},
      {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", bytes({KEY_BS})},
      {"tab", Qt::Key_Tab, Qt::NoModifier, "\t", bytes({KEY_TAB})},
      {"shift+tab", Qt::Key_Backtab, Qt::ShiftModifier, "", bytes({KEY_TAB})},
      {"home", Qt::Key_Home, Qt::NoModifier, "", bytes({KEY_HOME})},
      {"shift+home", Qt::Key_Home, Qt::ShiftModifier, "", bytes({KEY_CLEAR})},
      {"clear", Qt::Key_Clear, Qt::NoModifier, "", bytes({KEY_CLEAR})},
      {"return", Qt::Key_Return, Qt::NoModifier, "\r", bytes({KEY_ENTER})},
      {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", bytes({KEY_ENTER})},
      {"insert", Qt::Key_Insert, Qt::NoModifier, "", bytes({KEY_INSERT})},
      {"page up", Qt::Key_PageUp, Qt::NoModifier, "", bytes({KEY_PAGEUP})},
      {"page down", Qt::Key_PageDown, Qt::NoModifier, "", bytes({KEY_PAGEDOWN})},
      {"end", Qt::Key_End, Qt::NoModifier, "", bytes({KEY_END})},
      {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", bytes({KEY_ESC})},
      {"right", Qt::Key_Right, Qt::NoModifier, "", bytes({KEY_RIGHT})},
      {"left", Qt::Key_Left, Qt::NoModifier, "", bytes({KEY_LEFT})},
      {"up", Qt::Key_Up, Qt::NoModifier, "", bytes({KEY_UP})},
      {"down", Qt::Key_Down, Qt::NoModifier, "", bytes({KEY_DOWN})},
      {"delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", bytes({KEY_DELETE})},
      {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", ""},
  };
  for (const Case& c : cases) {
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
    QCoreApplication::sendEvent(v, &press);
    EXPECT_EQ(drain(e), c.want) << c.name;
    // A window in front takes the same key whole, and the key press it gets back gives the same
    // bytes again.
    QCoreApplication::sendEvent(v, &press);
    const std::optional<Env::WindowKey> k = e.take_key_for_window();
    if (c.want.empty()) {
      EXPECT_FALSE(k.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(k->bytes, c.want) << c.name;
    const KeyPress back = key_press_for_bytes(k->bytes, k->function_key);
    const KeyBytes again = key_press_bytes(back.key, back.modifiers, back.text);
    EXPECT_EQ(again.function_key != 0 ? e.function_key(again.function_key) : again.bytes, c.want) << c.name;
  }
  // Through QTest as a user would type, including the Tab that widgets like to keep.
  QTest::keyClicks(v, "Ab1");
  QTest::keyClick(v, Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(v, Qt::Key_F5);
  EXPECT_EQ(drain(e), "Ab1" + bytes({9, 1, 105}));
  // A redefined function key gives its string.
  e.define_function_key(2, "ab");
  QTest::keyClick(v, Qt::Key_F2);
  EXPECT_EQ(drain(e), "ab");
}

TEST(DesktopKeys, EscapeIsDownWhileHeld) {
  DesktopEnv e;
  QWidget* v = e.view();
  EXPECT_FALSE(e.escape_down());
  QTest::keyPress(v, Qt::Key_Escape);
  EXPECT_TRUE(e.escape_down());
  QTest::keyRelease(v, Qt::Key_Escape);
  EXPECT_FALSE(e.escape_down());
}

TEST(DesktopKeys, InputMethodCommitsEnterTheQueueButComposingTextDoesNot) {
  DesktopEnv e;
  e.surface().fill_box(0, 0, 639, 383, 15);
  e.show();
  QWidget* v = e.view();
  e.set_ime_cursor(40, 32, 16);
  EXPECT_EQ(v->inputMethodQuery(Qt::ImCursorRectangle).toRect(), QRect(40, 32, 1, 16));
  EXPECT_TRUE(v->inputMethodQuery(Qt::ImEnabled).toBool());

  const auto before = e.surface().pixels();
  QInputMethodEvent compose(QString::fromUtf8("にほん"), {});
  QCoreApplication::sendEvent(v, &compose);
  EXPECT_EQ(drain(e), "");
  // The composing text is painted over the view at the cursor, never into the surface.
  const QImage shot = v->grab().toImage();
  bool ink = false;
  for (int y = 32; y < 48; ++y)
    for (int x = 40; x < 80; ++x) ink |= qGray(shot.pixel(x, y)) < 128;
  EXPECT_TRUE(ink);
  EXPECT_EQ(e.surface().pixels(), before);

  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("日本"));
  QCoreApplication::sendEvent(v, &commit);
  EXPECT_EQ(drain(e), from_utf8("日本"));
  const QImage after = v->grab().toImage();
  for (int y = 32; y < 48; ++y)
    for (int x = 40; x < 80; ++x) ASSERT_EQ(after.pixel(x, y), qRgb(255, 255, 255));

  // Disabled or off for a field, hidden for a password.
  e.set_ime_mode(IME_DISABLE);
  EXPECT_FALSE(v->testAttribute(Qt::WA_InputMethodEnabled));
  e.set_ime_mode(IME_ON);
  EXPECT_TRUE(v->testAttribute(Qt::WA_InputMethodEnabled));
  e.set_ime_mode(IME_OFF);
  EXPECT_FALSE(v->testAttribute(Qt::WA_InputMethodEnabled));
  e.set_ime_mode(IME_HIRAGANA);
  e.set_password_input(true);
  EXPECT_FALSE(v->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(v->inputMethodHints() & Qt::ImhHiddenText);
  e.set_password_input(false);
  EXPECT_TRUE(v->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(DesktopKeys, CommittedTextWithoutACp932FormIsDropped) {
  KeyBytes k = committed_text_bytes(QString::fromUtf8("a😀b"));
  EXPECT_EQ(k.bytes, "ab");
  EXPECT_TRUE(k.dropped);
  k = committed_text_bytes(QString::fromUtf8("～①"));  // CP932, not plain Shift-JIS
  EXPECT_EQ(k.bytes, bytes({0x81, 0x60, 0x87, 0x40}));
  EXPECT_FALSE(k.dropped);
}

// Presses, releases and moves enter the stream in the order they came, with keys between them;
// a press is down for the code until it takes the release.
TEST(DesktopWindow, MouseAndCloseRequests) {
  DesktopEnv e;
  e.show();
  QWidget* v = e.view();
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  QTest::keyClicks(v, "a");
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(35, 41));
  QTest::keyClicks(v, "b");
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  MouseState m = e.peek_mouse();
  EXPECT_EQ(m.x, 30);
  EXPECT_EQ(m.y, 40);
  EXPECT_EQ(m.buttons, MOUSE_LEFT);
  EXPECT_EQ(e.read_key(), 'a');
  m = e.read_mouse();
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(m.x, 35);
  EXPECT_EQ(e.read_key(), 'b');

  // The second press of a double click comes as a double-click event: a press like the first.
  const QPoint at(60, 70);
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at);
  QMouseEvent second(QEvent::MouseButtonDblClick, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(v, &second);
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at);
  int presses = 0;
  while (e.take_press() == MOUSE_LEFT) {
    ++presses;
    e.follow_pointer();
  }
  EXPECT_EQ(presses, 2);

  EXPECT_FALSE(e.main_window()->close());  // refused: the program decides
  EXPECT_TRUE(e.main_window()->isVisible());
  auto ev = e.take_program_event();
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->kind, ProgramEvent::Close);
}

// A window manager that acts on clicks holds a press back while the keys typed after it come on:
// the keys say the button was down when they were typed. They wait for the press and follow it;
// a key typed with the button up, or another event of the pointer, shows that it went elsewhere,
// and they come in their order. A committed text after them waits with them.
TEST(DesktopWindow, KeysTypedAfterAPressTheWindowManagerHoldsComeAfterIt) {
  DesktopEnv e;
  e.show();
  QWidget* v = e.view();
  testing::read_key_states_as_x11(true);
  constexpr quint32 LEFT_DOWN = 0x100;
  const auto key = [v](char c, quint32 state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, 0, 0, state, QString(QChar(c)));
    QCoreApplication::sendEvent(v, &press);
  };
  const auto commit = [v](const char* text) {
    QInputMethodEvent ime;
    ime.setCommitString(QString::fromUtf8(text));
    QCoreApplication::sendEvent(v, &ime);
  };
  const QPoint at(30, 40);
  enum class Then { Press, KeyWithTheButtonUp, Move };
  for (const Then then : {Then::Press, Then::KeyWithTheButtonUp, Then::Move}) {
    SCOPED_TRACE(static_cast<int>(then));
    key('a', LEFT_DOWN);
    commit("b");
    key('c', LEFT_DOWN);
    EXPECT_FALSE(e.key_pending());
    switch (then) {
      case Then::Press:
        QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(e.read_key(), -1);
        EXPECT_EQ(e.take_press(), MOUSE_LEFT);
        EXPECT_EQ(drain(e), "abc");
        QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at);
        key('d', 0);
        EXPECT_EQ(e.read_mouse().buttons, 0);
        EXPECT_EQ(drain(e), "d");
        break;
      case Then::KeyWithTheButtonUp:
        key('d', 0);
        EXPECT_EQ(drain(e), "abcd");
        break;
      case Then::Move:
        QTest::mouseMove(v, at + QPoint(5, 5));
        EXPECT_EQ(drain(e), "abc");
        break;
    }
    EXPECT_EQ(e.take_press(), 0);
    e.follow_pointer();
    EXPECT_FALSE(e.key_pending());
  }
  testing::read_key_states_as_x11(false);
}

// A wait ends as soon as input comes, without a fixed step of its own, and ends anyway at its
// time limit; a new size of the window ends it too.
TEST(DesktopWindow, AWaitEndsWhenInputArrives) {
  DesktopEnv e;
  e.show();
  QWidget* v = e.view();
  QElapsedTimer t;
  t.start();
  QTimer::singleShot(30, [v] { QTest::keyClick(v, Qt::Key_Return); });
  e.wait_for_input(5000);
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_EQ(e.read_key(), KEY_ENTER);
  t.restart();
  e.wait_for_input(50);
  EXPECT_GE(t.elapsed(), 45);
  EXPECT_EQ(e.read_key(), -1);
  e.take_area_change();
  QTimer::singleShot(10, [&e] { e.main_window()->resize(e.main_window()->size() + QSize(40, 30)); });
  e.wait_for_input(5000);
  EXPECT_TRUE(e.take_area_change());
}

TEST(DesktopWindow, DrawingAreaFollowsTheRequestedSize) {
  DesktopEnv e;
  e.show();
  for (auto [w, h] : {std::pair{800, 500}, std::pair{1200, 900}, std::pair{320, 200}}) {
    e.resize_drawing_area(w, h);
    QCoreApplication::processEvents();
    int dw, dh;
    e.drawing_area_size(dw, dh);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(e.view()->size(), QSize(w, h));
    EXPECT_EQ(e.surface().width(), w);
    int ow, oh;
    e.outer_size(ow, oh);
    EXPECT_GE(ow, w);
    EXPECT_GE(oh, h);
  }
  e.maximize_window();
  QCoreApplication::processEvents();
  int dw, dh;
  e.drawing_area_size(dw, dh);
  EXPECT_EQ(QSize(dw, dh), e.view()->size());
  EXPECT_GT(dw, 0);
  e.resize_drawing_area(700, 400);
  QCoreApplication::processEvents();
  EXPECT_FALSE(e.main_window()->isMaximized());
  EXPECT_EQ(e.view()->size(), QSize(700, 400));
  e.set_window_title(from_utf8("Varnel 申請"));
  EXPECT_EQ(e.main_window()->windowTitle(), QString::fromUtf8("Varnel 申請"));
}

// The view shows the surface through the palette, changed palette entries included.
TEST(DesktopWindow, ViewShowsTheSurfaceThroughThePalette) {
  DesktopEnv e;
  e.show();
  Surface& s = e.surface();
  s.fill_box(0, 0, 639, 383, 14);
  s.fill_box(10, 10, 19, 19, 5);
  e.flush();
  QImage shot = e.view()->grab().toImage();
  EXPECT_EQ(shot.pixel(15, 15), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(25, 15), qRgb(192, 192, 192));
  s.set_palette(5, 1, 2, 3);
  e.flush();
  shot = e.view()->grab().toImage();
  EXPECT_EQ(shot.pixel(15, 15), qRgb(1, 2, 3));
}

TEST(DesktopWindow, ScreenshotWithJapaneseText) {
  DesktopEnv e;
  e.show();
  Surface& s = e.surface();
  s.set_font(from_utf8("ＭＳ ゴシック"), 16);
  s.fill_box(0, 0, 639, 383, 14);
  s.fill_box(20, 20, 400, 200, 15);
  s.outline_box(20, 20, 400, 200, 0);
  s.fill_box(21, 21, 399, 40, 10);
  s.text(28, 23, from_utf8("物品購入申請書 (PX40T02)"), 15);
  s.text(40, 60, from_utf8("申請番号: 00012345  ｶﾀｶﾅ"), 0);
  s.text(40, 84, from_utf8("部署「経理部」　金額 ￥１２，３４５"), 0);
  s.rounded_box(40, 140, 140, 170, 4, 14, 0);
  s.text(58, 147, from_utf8("F12:登録"), 0);
  s.sector(200, 155, 7, 0.5, 0.75, 14, 0);
  s.disc(260, 155, 7, 0);
  s.arc(300, 155, 7, 0.375, 0.875, 1);
  s.arc(300, 155, 7, 0.875, 0.375, 15);
  s.xor_box(330, 140, 390, 170, 15, true);
  e.flush();
  const QImage shot = e.view()->grab().toImage();

  // The window shows the surface through the palette, every pixel of it.
  ASSERT_EQ(shot.size(), QSize(s.width(), s.height()));
  int differing = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const Rgb c = s.palette(s.pixel(x, y));
      differing += shot.pixel(x, y) != qRgb(c.r, c.g, c.b);
    }
  EXPECT_EQ(differing, 0);
  // What the surface holds at known places: the title band right of its text, the text's ink
  // in its line (in the CJK face, not the boxes of a missing one), the disc's centre, and the
  // white box turned black under the exclusive-or.
  EXPECT_EQ(s.pixel(395, 38), 10);
  EXPECT_NE(resolved_font_family("ＭＳ ゴシック", 16).find("IPA"), std::string::npos);
  int ink = 0;
  for (int y = 60; y < 76; ++y)
    for (int x = 40; x < 40 + 16 * 8; ++x) ink += s.pixel(x, y) == 0;
  EXPECT_GT(ink, 100);
  EXPECT_EQ(s.pixel(260, 155), 0);
  EXPECT_EQ(s.pixel(360, 155), 0);
  EXPECT_EQ(s.pixel(329, 155), 15);
  // Kept in the build tree, for a look by eye.
  EXPECT_TRUE(shot.save(QString::fromStdString(testsupport::screenshot_dir() + "/desktop_view.png")));
}

TEST(DesktopServices, MessageBoxHasJapaneseButtons) {
  DesktopEnv e;
  QString seen_text, seen_title;
  QStringList labels;
  when_shown<QMessageBox>([&](QMessageBox* box) {
    seen_text = box->text();
    seen_title = box->windowTitle();
    for (QAbstractButton* b : box->buttons()) labels << b->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8("いいえ")) b->click();
  });
  int answer = e.message_box(from_utf8("登録します。\rよろしいですか"), Buttons::YesNo, Icon::Question,
                             "Varnel");
  EXPECT_EQ(answer, ANSWER_NO);
  EXPECT_EQ(seen_text, QString::fromUtf8("登録します。\nよろしいですか"));
  EXPECT_EQ(seen_title, "Varnel");
  EXPECT_TRUE(labels.contains(QString::fromUtf8("はい")));
  EXPECT_TRUE(labels.contains(QString::fromUtf8("いいえ")));

  when_shown<QMessageBox>([](QMessageBox* box) { box->defaultButton()->click(); });
  EXPECT_EQ(e.message_box("x", Buttons::OkCancel, Icon::Stop, ""), ANSWER_OK);
}

TEST(DesktopServices, FileDialogFiltersMatchAnyLetterCase) {
  const std::filesystem::path dir = std::filesystem::current_path() / "dialog_files";
  std::filesystem::create_directories(dir);
  for (const char* n : {"A.CSV", "b.csv", "c.Csv", "d.txt"}) std::ofstream(dir / n) << "x";
  DesktopEnv e;
  FileDialogRequest r;
  r.filter = from_utf8("CSV ファイル (*.csv)|*.csv|すべて (*.*)|*.*");
  r.initial_dir = dir.string();
  r.title = from_utf8("エクスポート");
  QStringList shown, filters;
  // The dialog's file list fills from a background thread, so a loaded machine can show it
  // empty at first: look again every 50 ms until the three files are there or 20 s have passed.
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = shown_window<QFileDialog>();
    if (!dlg) return;
    filters = dlg->nameFilters();
    shown.clear();
    if (auto* list = dlg->findChild<QListView*>("listView")) {
      QAbstractItemModel* m = list->model();
      for (int i = 0; i < m->rowCount(list->rootIndex()); ++i)
        shown << m->index(i, 0, list->rootIndex()).data().toString();
    }
    if (shown.size() < 3 && waited.elapsed() < 20000) return;
    poll.stop();
    dlg->findChild<QLineEdit*>("fileNameEdit")->setText("A.CSV");
    QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
  });
  poll.start();
  auto got = e.file_dialog(r);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (dir / "A.CSV").string());
  EXPECT_EQ(filters, (QStringList{QString::fromUtf8("CSV ファイル (*.csv)"), QString::fromUtf8("すべて (*)")}));
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"A.CSV", "b.csv", "c.Csv"}));
  // Qt keeps the dialog's state in its settings file: the test main has put the user's
  // configuration folder inside the test's own folder, so that is where it lands.
  EXPECT_TRUE(std::filesystem::exists(testsupport::fresh_dir() + "/home/.config/QtProject.conf"));
}

// The helper ends only once the window has painted five new frames while it ran: the test's
// timer, which only a live event loop runs, lets it go. A window that stopped painting would
// leave it to give up after 30 s with exit code 4.
TEST(DesktopServices, RunAndWaitPassesArgumentsAndKeepsTheWindowPainting) {
  DesktopEnv e;
  e.show();
  const std::string out = (std::filesystem::current_path() / "helper_args.txt").string();
  const std::string go = (std::filesystem::current_path() / "painted").string();
  std::filesystem::remove(out);
  std::filesystem::remove(go);
  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* ev) override {
      if (ev->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  e.view()->installEventFilter(&counter);
  int frame = 0;
  QTimer redraw;
  QObject::connect(&redraw, &QTimer::timeout, [&] {
    e.surface().fill_box(0, 0, 20, 20, (++frame) % 16);
    e.flush();
    if (frame >= 5 && paints >= 5 && !std::filesystem::exists(go)) std::ofstream(go) << "x";
  });
  redraw.start(20);
  const std::string wait_for_go =
      "i=0; while [ ! -e '" + go + "' ]; do [ $i -ge 1500 ] && exit 4; sleep 0.02; i=$((i+1)); done; ";
  const std::vector<std::string> args = {
      "-c", wait_for_go + "printf '%s\\n' \"$@\" > '" + out + "'; exit 3", "sh",
      "two words", from_utf8("日本語 ﾃｽﾄ"), "", "$HOME;*"};
  EXPECT_EQ(e.run_and_wait("/bin/sh", args), 3);
  redraw.stop();
  EXPECT_GE(frame, 5);
  EXPECT_GE(paints, 5);
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "two words\n日本語 ﾃｽﾄ\n\n$HOME;*\n");

  EXPECT_EQ(e.run_and_wait("/nonexistent/VMRPR", {"PREVIEW"}), -1);
  // Never through PATH or the working folder.
  EXPECT_EQ(e.run_and_wait("sh", {"-c", "exit 0"}), -1);
  ASSERT_EQ(write_whole_file("helper.sh", "#!/bin/sh\nexit 0\n"), 0);
  std::filesystem::permissions("helper.sh", std::filesystem::perms::owner_all);
  EXPECT_EQ(e.run_and_wait("helper.sh", {}), -1);
  EXPECT_EQ(e.run_and_wait("./helper.sh", {}), -1);
  EXPECT_EQ(e.run_and_wait((std::filesystem::current_path() / "helper.sh").string(), {}), 0);
  EXPECT_EQ(e.run_and_wait("/bin/sh", {"-c", "kill -9 $$"}), -1);
}

// A helper program of ours is in front of the main window: the keys typed ahead of it (after the
// input that started it) and those given to the main window while it runs are handed over to it
// on its standard input, in their order, and none comes back to the program afterwards; presses
// are dropped and a close request is refused, as under a box. The stand-in helper writes each
// byte it reads as two hexadecimal digits, a line each, and ends once it has read F3.
TEST(DesktopServices, RunAndWaitHandsTheKeysOverAndRefusesClicksAndCloseRequests) {
  DesktopEnv e;
  e.show();
  QWidget* v = e.view();
  const std::string started = (std::filesystem::current_path() / "started").string();
  const std::string got = (std::filesystem::current_path() / "handed.txt").string();
  std::filesystem::remove(started);
  std::filesystem::remove(got);
  QTest::keyClicks(v, "ab");  // typed ahead of the helper
  bool close_refused = false;
  QTimer typist;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    if (!std::filesystem::exists(started)) return;
    typist.stop();
    QTest::keyClicks(v, "ok");
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    close_refused = !e.main_window()->close();
    QTest::keyClick(v, Qt::Key_F3);
  });
  typist.start(10);
  const std::string script =
      "touch '" + started + "'; while b=$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' '); "
      "[ -n \"$b\" ]; do echo $b >> '" + got + "'; [ $b = 67 ] && exit 0; done; exit 1";
  EXPECT_EQ(e.run_and_wait("/bin/sh", {"-c", script}), 0);
  EXPECT_TRUE(close_refused);
  EXPECT_TRUE(e.main_window()->isVisible());
  std::ifstream in(got);
  std::string line, keys;
  // The records of the keys, without the marks of where the keyboard is ('O' 4f, 'Y' 59).
  while (std::getline(in, line))
    if (line != "4f" && line != "59") keys += line + " ";
  EXPECT_EQ(keys, "4b 01 61 4b 01 62 4b 01 6f 4b 01 6b 4b 02 01 67 ");
  // Nothing of it is left for the program; the window takes keys again.
  EXPECT_FALSE(e.program_event_pending());
  EXPECT_EQ(e.take_press(), 0);
  EXPECT_EQ(drain(e), "");
  QTest::keyClicks(v, "ok");
  EXPECT_EQ(drain(e), "ok");
}

// Does this process hold a descriptor of the pipe named `pipe` ("pipe:[inode]")?
bool holds_pipe(const std::string& pipe) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec).string() == pipe) return true;
  }
  return false;
}

// A helper that closes its standard input and runs on: the first keys handed over to it meet a
// broken pipe. The program neither dies of SIGPIPE nor stops waiting for the helper while its
// windows stay live: the test's timer, which only a live event loop runs, sees the program let go
// of the pipe, types on and lets the helper end (it gives up after 30 s with exit code 4).
// Nothing typed comes back to the program.
TEST(DesktopServices, RunAndWaitGoesOnWhenTheHelperClosesItsInput) {
  DesktopEnv e;
  e.show();
  QWidget* v = e.view();
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string pipe_file = (here / "stdin.txt").string(), go = (here / "go").string();
  std::filesystem::remove(pipe_file);
  std::filesystem::remove(go);
  enum { WAITING, TYPED, DONE } phase = WAITING;
  std::string pipe;
  QTimer typist;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    if (phase == WAITING) {
      std::ifstream in(pipe_file);
      if (!std::getline(in, pipe) || pipe.empty()) return;
      QTest::keyClicks(v, "ab");
      phase = TYPED;
    } else if (phase == TYPED && !holds_pipe(pipe)) {
      QTest::keyClicks(v, "cd");
      std::ofstream(go) << "x";
      phase = DONE;
    }
  });
  typist.start(10);
  const std::string script = "p=$(readlink /proc/$$/fd/0); exec 0<&-; echo \"$p\" > '" + pipe_file + ".new'; mv '" +
                             pipe_file + ".new' '" + pipe_file + "'; i=0; while [ ! -e '" + go +
                             "' ]; do [ $i -ge 1500 ] && exit 4; sleep 0.02; i=$((i+1)); done; exit 5";
  EXPECT_EQ(e.run_and_wait("/bin/sh", {"-c", script}), 5);
  typist.stop();
  EXPECT_EQ(phase, DONE);
  EXPECT_EQ(drain(e), "");
  EXPECT_FALSE(e.program_event_pending());
}

// --- a helper program's side: the keys its starter hands over on its standard input

// The standard input of this process is `fd` while the object lives.
struct StandardInput {
  int saved;
  explicit StandardInput(int fd) : saved(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StandardInput() {
    dup2(saved, STDIN_FILENO);
    close(saved);
  }
};

void write_records(int fd, const std::string& records) {
  ASSERT_EQ(write(fd, records.data(), records.size()), static_cast<ssize_t>(records.size()));
}

// Started by another of our programs: the keys handed over reach the window, in their order and
// also where the pipe cuts a record in two; the keys the window gets itself wait while the
// starter still has the keyboard, and come after the handed ones once it has lost it ('Y').
TEST(DesktopStarter, HandedKeysComeBeforeTheWindowsOwnUntilTheStarterLosesTheKeyboard) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  StandardInput in(p[0]);
  close(p[0]);
  testsupport::ScopedVariable handed("VARNEL_HANDED_KEYS", "1");
  {
    DesktopEnv e;
    e.serve_starter();
    EXPECT_FALSE(testsupport::variable("VARNEL_HANDED_KEYS").has_value()) << "meant for this program only";
    QLineEdit field;
    field.show();
    QTest::keyClicks(&field, "x");  // typed while the keyboard is still the starter's
    EXPECT_EQ(field.text(), "");
    write_records(p[1], std::string("K\x01" "aK\x01" "b", 6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == "ab"; }, 20000)) << field.text().toStdString();
    write_records(p[1], "Y");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == "abx"; }, 20000)) << field.text().toStdString();
    QTest::keyClicks(&field, "y");
    EXPECT_EQ(field.text(), "abxy");
    write_records(p[1], "K");
    QCoreApplication::processEvents();
    write_records(p[1], "\x01z");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == "abxyz"; }, 20000)) << field.text().toStdString();
    // The starter gone: the window's own keys go to it at once.
    close(p[1]);
    QCoreApplication::processEvents();
    QTest::keyClicks(&field, "!");
    EXPECT_EQ(field.text(), "abxyz!");
  }
}

// A handed key that opens a modal window (a box the helper asks a question with, in a loop of its
// own) is followed by the next handed keys into that window: the Return handed after the Space
// answers the box, and the key after it reaches the window again. The box is closed after 20 s
// if the keys never reach it, so that the test fails instead of hanging.
TEST(DesktopStarter, HandedKeysFollowIntoAModalWindowAKeyOpened) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  StandardInput in(p[0]);
  close(p[0]);
  testsupport::ScopedVariable handed("VARNEL_HANDED_KEYS", "1");
  DesktopEnv e;
  e.serve_starter();
  QWidget window;
  auto* button = new QPushButton("?", &window);
  auto* field = new QLineEdit(&window);
  int answer = -1;
  QObject::connect(button, &QPushButton::clicked, [&] {
    QMessageBox box(QMessageBox::Question, "", "?", QMessageBox::Ok | QMessageBox::Cancel, &window);
    box.setDefaultButton(QMessageBox::Ok);
    QTimer watchdog;
    int looks = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      if (++looks > 2000) box.reject();
    });
    watchdog.start(10);
    answer = box.exec();
  });
  window.show();
  button->setFocus();
  write_records(p[1], std::string("K\x01 K\x01\rK\x01\tK\x01z", 12));
  EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == "z"; }, 30000));
  EXPECT_EQ(answer, QMessageBox::Ok);
  close(p[1]);
}

// A program that no program of ours started is left as it is: without the variables; with them
// left in its environment but its standard input not the starter's pipe (a file, a terminal),
// whose bytes are no keys and whose mode stays as it was; with an owner window named where the
// display is not X11 (here the offscreen one), which has no window of another program to stand
// in front of. Its window takes its keys at once and stays a window of its own type.
TEST(DesktopStarter, AProgramNotStartedByOursTakesItsKeysAsUsual) {
  const std::string file = (std::filesystem::current_path() / "not_records").string();
  std::ofstream(file) << "K\x01z";
  struct Case {
    const char* what;
    std::optional<std::string> handed, owner;
  } cases[] = {{"no variables", std::nullopt, std::nullopt},
               {"keys asked for, input a file", "1", std::nullopt},
               {"an owner window off X11", std::nullopt, "12345"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    StandardInput in(fd);
    close(fd);
    const int mode = fcntl(STDIN_FILENO, F_GETFL);
    testsupport::ScopedVariable handed("VARNEL_HANDED_KEYS", c.handed);
    testsupport::ScopedVariable owner("VARNEL_OWNER_WINDOW", c.owner);
    DesktopEnv e;
    e.serve_starter();
    QWidget window;
    keep_in_front_of_starter(&window);
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(field, "q");
    EXPECT_EQ(field->text(), "q");
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), "q");
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_EQ(fcntl(STDIN_FILENO, F_GETFL), mode);
  }
}

// xdg-open is looked up on PATH; a stand-in there records the document it was given, but only
// once the test lets it go (and gives up after 30 s): a launcher waited for has finished when
// open_document returns, one not waited for has not.
// A stand-in for xdg-open, the shell script `body`, first on PATH while the object lives.
struct FakeOpener {
  std::filesystem::path bin = std::filesystem::current_path() / "fake_bin";
  std::optional<testsupport::ScopedVariable> path;
  explicit FakeOpener(const std::string& body) {
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << body;
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    path.emplace("PATH", bin.string() + ":" + testsupport::variable("PATH").value_or(""));
  }
};

TEST(DesktopServices, OpenDocumentWithAndWithoutWaitingForTheLauncher) {
  namespace fs = std::filesystem;
  const fs::path opened = fs::current_path() / "opened.txt";
  const fs::path go = fs::current_path() / "go";
  const FakeOpener opener("i=0\nwhile [ ! -e '" + go.string() + "' ]; do [ $i -ge 1500 ] && exit 4; sleep 0.02; " +
                          "i=$((i+1)); done\nprintf '%s' \"$1\" > '" + opened.string() + ".part'\nmv '" +
                          opened.string() + ".part' '" + opened.string() + "'\n");
  DesktopEnv e;
  const std::string doc = from_utf8("精算書 1.pdf");
  std::string got;

  // Waited for: the go comes from a timer, which runs only while open_document waits.
  fs::remove(go);
  QTimer::singleShot(0, [&go] { std::ofstream(go) << "x"; });
  EXPECT_TRUE(e.open_document(doc, true));
  EXPECT_TRUE(read_whole_file("opened.txt", got));
  EXPECT_EQ(got, "精算書 1.pdf");

  // Not waited for: nothing can be opened before the go, which comes after the return.
  fs::remove(opened);
  fs::remove(go);
  EXPECT_TRUE(e.open_document(doc, false));
  EXPECT_FALSE(fs::exists(opened));
  std::ofstream(go) << "x";
  for (int i = 0; i < 2000 && !fs::exists(opened); ++i) e.sleep10(1);
  EXPECT_TRUE(read_whole_file("opened.txt", got));
  EXPECT_EQ(got, "精算書 1.pdf");
}

// Where no program takes the file type, the launcher says so on its output for every way it
// tried: none of that reaches the terminal the program was started from (the caller tells the
// failure in a window), whether the launcher is waited for or not.
TEST(DesktopServices, TheLaunchersOutputStaysOffTheTerminal) {
  namespace fs = std::filesystem;
  const fs::path done = fs::current_path() / "launcher-done";
  const FakeOpener opener("echo 'launcher output'\necho 'launcher error' >&2\n: > '" + done.string() + "'\nexit 3\n");
  DesktopEnv e;
  // The test's own output and error output go to a file meanwhile.
  const std::string terminal = (fs::current_path() / "terminal.txt").string();
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = ::dup(1), saved_err = ::dup(2);
  const int file = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  ::dup2(file, 2);
  const bool waited = e.open_document("list.CSV", true);
  const bool waited_done = fs::exists(done);
  fs::remove(done);
  const bool detached = e.open_document("list.CSV", false);
  bool detached_done = false;
  for (int i = 0; i < 2000 && !(detached_done = fs::exists(done)); ++i) e.sleep10(1);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  ::close(file);

  EXPECT_FALSE(waited) << "the launcher failed";
  EXPECT_TRUE(waited_done);
  EXPECT_TRUE(detached) << "it started";
  EXPECT_TRUE(detached_done);
  std::string seen;
  EXPECT_TRUE(read_whole_file("terminal.txt", seen));
  EXPECT_EQ(seen.find("launcher"), std::string::npos) << seen;
}

// Every end of a program's work gives the runner's exit code and passes the program's own end
// once, with the DesktopEnv the start-up put in force still there; after it no Env is in force.
TEST(DesktopStartUp, EveryEndPassesTheProgramsOwnEndAndTakesTheEnvAway) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int code;
  };
  const Case cases[] = {
      {"its own result", [] { return 3; }, 3},
      {"an explicit end", []() -> int { end_program(5); }, 5},
      {"a run-time error", []() -> int { raise_error(75, "PLACE"); }, 1},
      {"an exception", []() -> int { throw std::logic_error("broken"); }, 1},
  };
  char name[] = "program";
  char* argv[] = {name, nullptr};
  int argc = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(has_env());
    bool desktop_in_body = false;
    int ends = 0;
    bool desktop_at_end = false;
    // The internal-error box of the failing ends, answered as the user would.
    if (c.code == 1) when_shown<QMessageBox>([](QMessageBox* box) { box->defaultButton()->click(); });
    const int code = run_desktop_program(argc, argv,
                                         {"program",
                                          [&] {
                                            desktop_in_body = has_env() && dynamic_cast<DesktopEnv*>(&env()) != nullptr;
                                            return c.body();
                                          },
                                          [&] {
                                            ++ends;
                                            desktop_at_end = has_env() && dynamic_cast<DesktopEnv*>(&env()) != nullptr;
                                          }});
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(desktop_in_body);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(desktop_at_end);
    EXPECT_FALSE(has_env());
  }
}

// Every button set with its Japanese texts, every icon, and the answer of each button.
TEST(DesktopServices, MessageBoxButtonSetsAndIcons) {
  struct Case {
    Buttons buttons;
    Icon icon;
    QStringList labels;
    const char* press;
    int answer;
    QMessageBox::Icon shown;
  } cases[] = {
      {Buttons::Ok, Icon::Stop, {"OK"}, "OK", ANSWER_OK, QMessageBox::Critical},
      {Buttons::YesNo, Icon::Question, {"はい", "いいえ"}, "はい", ANSWER_YES, QMessageBox::Question},
      {Buttons::YesNoCancel, Icon::Question, {"はい", "いいえ", "キャンセル"}, "キャンセル", ANSWER_CANCEL,
       QMessageBox::Question},
      {Buttons::YesNoCancel, Icon::Exclamation, {"はい", "いいえ", "キャンセル"}, "いいえ", ANSWER_NO,
       QMessageBox::Warning},
      {Buttons::OkCancel, Icon::Information, {"OK", "キャンセル"}, "キャンセル", ANSWER_CANCEL,
       QMessageBox::Information},
      {Buttons::Ok, Icon::None, {"OK"}, "OK", ANSWER_OK, QMessageBox::NoIcon},
  };
  DesktopEnv e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    QStringList labels;
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QString text;
    when_shown<QMessageBox>([&](QMessageBox* box) {
      shown = box->icon();
      text = box->text();
      for (QAbstractButton* b : box->buttons()) labels << b->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QString::fromUtf8(c.press)) b->click();
    });
    EXPECT_EQ(e.message_box(from_utf8("一行目\r二行目\r\n三行目"), c.buttons, c.icon, from_utf8("確認")),
              c.answer);
    QStringList want = c.labels;
    labels.sort();
    want.sort();
    EXPECT_EQ(labels, want);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(text, QString::fromUtf8("一行目\n二行目\n三行目"));
  }
}

TEST(DesktopServices, ClockAndSleep) {
  DesktopEnv e;
  const int64_t t0 = e.ticks();
  e.sleep10(5);
  EXPECT_GE(e.ticks() - t0, 4);
  LocalTime t = e.now();
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.weekday, 0);
  EXPECT_LE(t.weekday, 6);
  // Keys typed while sleeping reach the stream.
  QWidget* v = e.view();
  QTimer::singleShot(10, [v] { QTest::keyClick(v, Qt::Key_Return); });
  e.sleep10(5);
  EXPECT_EQ(e.read_key(), KEY_ENTER);
  // Program events wait in the stream while sleeping.
  e.post_program_event(ProgramEvent{ProgramEvent::Timer, "clock"});
  e.sleep10(2);
  EXPECT_TRUE(e.program_event_pending());
}

// The native menu bar: items post their program event; a greyed menu and an unusable bar take
// no choice.
TEST(DesktopMenu, ItemsPostTheirEventsAndGreyedMenusTakeNone) {
  DesktopEnv e;
  e.set_menu_bar({{"AppMenu", from_utf8("アプリケーション(&A)"), {{"EndProgram", from_utf8("プログラム終了"), false}}},
                  {"SinseiMenu", from_utf8("申請書(&O)"),
                   {{"ZangyouSinsei", from_utf8("残業申請書"), false}, {"sep0103", "", true},
                    {"BuppinKounyu", from_utf8("物品購入申請"), false}}}});
  QMainWindow* w = e.main_window();
  QMenuBar* bar = w->menuBar();
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), QString::fromUtf8("申請書(&O)"));
  QMenu* forms = w->findChild<QMenu*>("SinseiMenu");
  ASSERT_NE(forms, nullptr);
  EXPECT_EQ(forms->actions().size(), 3);
  EXPECT_TRUE(forms->actions()[1]->isSeparator());

  w->findChild<QAction*>("BuppinKounyu")->trigger();
  auto ev = e.take_program_event();
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->kind, ProgramEvent::Menu);
  EXPECT_EQ(ev->name, "BuppinKounyu");

  e.enable_menu("SinseiMenu", false);
  EXPECT_FALSE(forms->menuAction()->isEnabled());
  EXPECT_FALSE(e.menu_enabled("SinseiMenu"));
  e.enable_menu("SinseiMenu", true);
  EXPECT_TRUE(forms->menuAction()->isEnabled());
  e.set_menu_bar_usable(false);
  EXPECT_FALSE(bar->isEnabled());
  e.set_menu_bar_usable(true);
  EXPECT_TRUE(bar->isEnabled());
}

// A modal dialog makes the bar unusable for a while; when the bar comes back, the menus greyed
// before (or meanwhile) stay greyed and the others usable.
TEST(DesktopMenu, GreyedMenusStayGreyedWhenTheBarComesBack) {
  DesktopEnv e;
  e.set_menu_bar({{"AppMenu", from_utf8("アプリケーション(&A)"), {{"EndProgram", from_utf8("プログラム終了"), false}}},
                  {"SinseiMenu", from_utf8("申請書(&O)"), {{"ZangyouSinsei", from_utf8("残業申請書"), false}}},
                  {"KeiriMenu", from_utf8("経理(&M)"), {{"KakuninMiKeiri", from_utf8("未確認申請書一覧"), false}}}});
  QMainWindow* w = e.main_window();
  QMenu* app_menu = w->findChild<QMenu*>("AppMenu");
  QMenu* forms = w->findChild<QMenu*>("SinseiMenu");
  QMenu* accounts = w->findChild<QMenu*>("KeiriMenu");
  ASSERT_TRUE(app_menu && forms && accounts);
  e.enable_menu("SinseiMenu", false);
  e.set_menu_bar_usable(false);
  e.enable_menu("KeiriMenu", false);
  e.set_menu_bar_usable(true);
  EXPECT_TRUE(app_menu->menuAction()->isEnabled());
  EXPECT_FALSE(forms->menuAction()->isEnabled());
  EXPECT_FALSE(accounts->menuAction()->isEnabled());
  EXPECT_FALSE(e.menu_enabled("SinseiMenu"));
}

// --- windows in front of the main window

// Keys typed before a box is up (the program busy with the key that opens it) are the box's,
// in their order, exactly as if typed to it: the box is answered at once, and what it leaves
// stays for the program. A click on the main window meanwhile does nothing.
TEST(DesktopInFront, KeysTypedAheadAnswerTheBoxAndTheRestStays) {
  struct Case {
    const char* name;
    std::function<void(QWidget* view)> typed;
    Buttons buttons;
    int answer;
    std::string left;  // key bytes still in the stream afterwards
  } cases[] = {
      {"Return answers, the keys after it stay",
       [](QWidget* v) {
         QTest::keyClick(v, Qt::Key_Return);
         QTest::keyClicks(v, "XY");
       },
       Buttons::YesNo, ANSWER_YES, "XY"},
      {"Escape is the way out",
       [](QWidget* v) {
         QTest::keyClick(v, Qt::Key_Escape);
         QTest::keyClick(v, Qt::Key_Return);
       },
       Buttons::YesNo, ANSWER_NO, "\r"},
      {"a function key and a letter change nothing",
       [](QWidget* v) {
         QTest::keyClick(v, Qt::Key_F12);
         QTest::keyClicks(v, "q");
         QTest::keyClick(v, Qt::Key_Return);
       },
       Buttons::OkCancel, ANSWER_OK, ""},
      {"a click on the main window is passed over",
       [](QWidget* v) {
         QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
         QTest::keyClick(v, Qt::Key_Return);
       },
       Buttons::Ok, ANSWER_OK, ""},
  };
  DesktopEnv e;
  e.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.typed(e.view());
    BoxWatch watch;
    EXPECT_EQ(e.message_box("?", c.buttons, Icon::Question, ""), c.answer);
    EXPECT_EQ(e.take_press(), 0);
    EXPECT_EQ(drain(e), c.left);
  }
}

// The window system gives the main window the keys typed before the box took the focus (and
// any typed while the user clicked it): they reach the box all the same. Meanwhile the menu bar
// is unusable, the main window's close box does nothing and its clicks are passed over.
TEST(DesktopInFront, KeysGivenToTheMainWindowReachTheBox) {
  DesktopEnv e;
  e.set_menu_bar({{"AppMenu", from_utf8("アプリケーション(&A)"), {{"EndProgram", from_utf8("プログラム終了"), false}}}});
  e.show();
  QWindow* main = e.main_window()->windowHandle();
  ASSERT_NE(main, nullptr);
  bool bar_usable = true, closed = true;
  when_shown<QMessageBox>([&](QMessageBox*) {
    bar_usable = e.main_window()->menuBar()->isEnabled();
    closed = e.main_window()->close();
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    QTest::keyClick(main, Qt::Key_Escape);
  });
  BoxWatch watch;
  EXPECT_EQ(e.message_box("?", Buttons::YesNo, Icon::Question, ""), ANSWER_NO);
  EXPECT_FALSE(bar_usable);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(e.main_window()->menuBar()->isEnabled());
  EXPECT_FALSE(e.program_event_pending());
  EXPECT_EQ(e.take_press(), 0);
  EXPECT_EQ(drain(e), "");
}

// A box answered by a key typed ahead closes in the program at once, while the display server may
// still show it or give it the focus: the keys and the click that the user gave after the answer
// reach the box's window, hidden by then. They are the main window's, in their order, the click
// where it lay on the main window.
TEST(DesktopInFront, WhatReachesABoxAfterItClosedIsTheMainWindows) {
  DesktopEnv e;
  e.show();
  QPoint clicked_on_view;
  bool hidden = false;
  when_shown<QMessageBox>([&](QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Return);
    hidden = !box->isVisible();
    QTest::keyClicks(box, "De");
    QWidget* inside = box->buttons().front();
    const QPoint at(3, 4);
    const QPointF global = inside->mapToGlobal(QPointF(at));
    clicked_on_view = e.view()->mapFromGlobal(global.toPoint());
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent m(t, QPointF(at), global, Qt::LeftButton, t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(inside, &m);
    }
    QTest::keyClicks(box, "sk");
  });
  BoxWatch watch;
  EXPECT_EQ(e.message_box("?", Buttons::OkCancel, Icon::Question, ""), ANSWER_OK);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(e.read_key(), 'D');
  EXPECT_EQ(e.read_key(), 'e');
  EXPECT_EQ(e.take_press(), MOUSE_LEFT);
  const MouseState m = e.peek_mouse();
  EXPECT_EQ(m.x, clicked_on_view.x());
  EXPECT_EQ(m.y, clicked_on_view.y());
  e.follow_pointer();
  EXPECT_EQ(drain(e), "sk");
}

// A file name typed ahead of the file dialog, and the Return that accepts it: the name as typed,
// also where it begins with the name of a folder beside it (the dialog's completion must not
// take the folder for it).
TEST(DesktopInFront, AFileNameTypedAheadAnswersTheFileDialog) {
  const std::filesystem::path dir = std::filesystem::current_path() / "typed_ahead";
  std::filesystem::create_directories(dir / "t");
  std::filesystem::create_directories(dir / "tc");
  std::ofstream(dir / "A.CSV") << "x";
  struct Case {
    const char* typed;
    bool save;
    const char* chosen;
  } cases[] = {{"A.CSV", false, "A.CSV"}, {"A.CSV", true, "A.CSV"}, {"tc1.csv", true, "tc1.csv"},
               {"t1.csv", true, "t1.csv"}};
  DesktopEnv e;
  e.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QTest::keyClicks(e.view(), c.typed);
    QTest::keyClick(e.view(), Qt::Key_Return);
    QTest::keyClicks(e.view(), "z");
    FileDialogRequest r;
    r.save = c.save;
    r.overwrite_prompt = false;
    r.filter = from_utf8("すべて (*.*)|*.*");
    r.initial_dir = dir.string();
    BoxWatch watch;
    const std::optional<std::string> got = e.file_dialog(r);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (dir / c.chosen).string());
    EXPECT_EQ(drain(e), "z");
  }
}

// A native form in front of the main window, its picture painted, closed by its button: here by
// the Return given to the main window.
TEST(DesktopInFront, AFormTakesTheMainWindowsKeysUntilItsButton) {
  DesktopEnv e;
  e.show();
  FormDef form;
  form.caption = from_utf8("著作権表示");
  form.width = 200;
  form.height = 120;
  bool pressed = false;
  form.button = FormButtonDef{from_utf8("確認"), 110, 90, 80, 24, from_utf8("ＭＳ Ｐゴシック"), 12, [&pressed] {
                                pressed = true;
                                return true;
                              }};
  QString title, caption;
  QWindow* main = e.main_window()->windowHandle();
  when_shown<QDialog>([&](QDialog* d) {
    title = d->windowTitle();
    if (auto* button = d->findChild<QPushButton*>()) caption = button->text();
    QTest::keyClick(main, Qt::Key_Return);
  });
  BoxWatch watch;
  e.show_modal_form(form, [](FormCanvas& c) { c.line(0, 0, 10, 0, Rgb{255, 255, 255}); });
  EXPECT_TRUE(pressed);
  EXPECT_EQ(title, QString::fromUtf8("著作権表示"));
  EXPECT_EQ(caption, QString::fromUtf8("確認"));
  EXPECT_EQ(shown_window<QDialog>(), nullptr);
  EXPECT_EQ(drain(e), "");
}

// The name typed into the file dialog comes back as the user chose it: a "\\" is a character of
// it, and the folder of the same name beside it is not entered.
TEST(DesktopServices, FileDialogGivesTheChosenNameAsItIs) {
  const std::filesystem::path dir = std::filesystem::current_path() / "chosen_names";
  std::filesystem::create_directories(dir / "a");
  DesktopEnv e;
  FileDialogRequest r;
  r.save = true;
  r.initial_dir = dir.string();
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&poll] {
    auto* dlg = shown_window<QFileDialog>();
    if (!dlg) return;
    poll.stop();
    dlg->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromUtf8("a\\b.CSV"));
    QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
  });
  poll.start();
  const std::optional<std::string> got = e.file_dialog(r);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, dir.string() + "/a\\b.CSV");
  EXPECT_EQ(os_path(*got, PathKind::Chosen), dir.string() + "/a\\b.CSV");
}

// A path CP932 cannot hold, in the file's name or a folder's, typed or picked in the list, is
// refused in a box over the dialog that names its characters (before the overwrite question of a
// file that is there), and the dialog stays open with the name: the user puts it right, or
// cancels, which gives nothing.
TEST(DesktopInFront, FileDialogRefusesANameCP932CannotHoldAndStaysOpen) {
  const std::filesystem::path dir = std::filesystem::current_path() / "unheld_names";
  std::filesystem::create_directories(dir / "한국");
  std::ofstream(dir / "한.QPR") << "x";
  std::ofstream(dir / "ok.QPR") << "x";
  const QString folder = QString::fromStdString(dir.string());
  struct Case {
    const char* what;
    bool save;
    QString typed;       // put into the name field, "" to pick `picked` in the list
    const char* picked;
    QString then;        // typed after the refusal, "" to cancel
    const char* text;
  } cases[] = {
      {"a Korean name", true, QString::fromUtf8("한국.csv"), nullptr, QString("ok.csv"),
       "ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。\n"
       "扱えない文字：한（U+D55C）、국（U+AD6D）\n"
       "名前には、シフトJISで表せる文字だけを使ってください。"},
      {"a sign CP932 holds only as another", true, QString::fromUtf8("\u00A5100〜.CSV"), nullptr, QString(),
       "ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。\n"
       "扱えない文字：\u00A5（U+00A5）、〜（U+301C）\n"
       "名前には、シフトJISで表せる文字だけを使ってください。"},
      {"a folder", true, folder + QString::fromUtf8("/한국/a.csv"), nullptr, QString("ok.csv"),
       "フォルダ名に、このシステムで扱えない文字があるため、この場所は使えません。\n"
       "扱えない文字：한（U+D55C）、국（U+AD6D）\n"
       "名前には、シフトJISで表せる文字だけを使ってください。"},
      {"a folder and the name", true, QString::fromUtf8("한국/국어.csv"), nullptr, QString(),
       "ファイル名とフォルダ名に、このシステムで扱えない文字があるため、この名前と場所は使えません。\n"
       "扱えない文字：한（U+D55C）、국（U+AD6D）、어（U+C5B4）\n"
       "名前には、シフトJISで表せる文字だけを使ってください。"},
      {"a file there, to be opened", false, QString(), "한.QPR", QString("ok.QPR"),
       "ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。\n"
       "扱えない文字：한（U+D55C）\n"
       "名前には、シフトJISで表せる文字だけを使ってください。"},
      {"a file there, to be replaced", true, QString::fromUtf8("한.QPR"), nullptr, QString(),
       "ファイル名に、このシステムで扱えない文字があるため、この名前は使えません。\n"
       "扱えない文字：한（U+D55C）\n"
       "名前には、シフトJISで表せる文字だけを使ってください。"},
  };
  DesktopEnv e;
  e.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileDialogRequest r;
    r.save = c.save;
    r.title = from_utf8("申請書エクスポート");
    r.initial_dir = dir.string();
    std::vector<QString> texts, titles;
    std::vector<QMessageBox::Icon> icons;
    bool open_after_box = false;
    QString field_after_box;
    int step = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dlg = shown_window<QFileDialog>();
      auto* box = shown_window<QMessageBox>();
      if (waited.elapsed() > 20000) {
        ADD_FAILURE() << "stuck at step " << step;
        poll.stop();
        if (box) box->close();
        if (dlg) dlg->reject();
        return;
      }
      if (step == 0 && dlg && !box) {
        if (c.picked != nullptr) {
          // Picked in the list, as a double click does, once the list has filled.
          auto* list = dlg->findChild<QListView*>("listView");
          if (!list) return;
          QModelIndex found;
          for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i) {
            const QModelIndex at = list->model()->index(i, 0, list->rootIndex());
            if (at.data().toString() == QString::fromUtf8(c.picked)) found = at;
          }
          if (!found.isValid()) return;
          list->selectionModel()->select(found, QItemSelectionModel::ClearAndSelect);
          dlg->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromUtf8(c.picked));
        } else {
          dlg->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
        }
        step = 1;
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        return;
      }
      if (step == 1 && box) {
        texts.push_back(box->text());
        titles.push_back(box->windowTitle());
        icons.push_back(box->icon());
        step = 2;
        box->defaultButton()->click();
        return;
      }
      if (step == 2 && dlg && !box) {
        poll.stop();
        open_after_box = true;
        field_after_box = dlg->findChild<QLineEdit*>("fileNameEdit")->text();
        if (c.then.isEmpty()) {
          dlg->reject();
          return;
        }
        dlg->findChild<QLineEdit*>("fileNameEdit")->setText(c.then);
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
      }
    });
    poll.start();
    const std::optional<std::string> got = e.file_dialog(r);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QString::fromUtf8(c.text));
    EXPECT_EQ(titles[0], QString::fromUtf8("申請書エクスポート"));
    EXPECT_EQ(icons[0], QMessageBox::Critical);
    EXPECT_TRUE(open_after_box);
    EXPECT_EQ(field_after_box, c.picked ? QString::fromUtf8(c.picked) : c.typed);
    if (c.then.isEmpty()) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      EXPECT_EQ(got, std::optional<std::string>(dir.string() + "/" + c.then.toStdString()));
    }
    EXPECT_EQ(shown_window<QFileDialog>(), nullptr);
  }
}

}  // namespace
}  // namespace plat
