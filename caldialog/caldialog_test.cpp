// VmrClDlg for real on the offscreen display: interface files in, the user's clicks through
// QTest, answers read back from the file.
#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QAbstractItemView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "caldialog/calform.h"
#include "caldialog/vmrcldlg.h"
#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

std::string J(const char* utf8) { return plat::from_utf8(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

void close_every_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->close();
}

// Runs act on the first visible top-level window that `match` accepts, as soon as it shows
// (polled every 10 ms). A window that never shows fails the test after 5 s and every window is
// closed, so nothing hangs.
void when_shown(std::function<bool(QWidget*)> match, const std::string& what,
                std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, match, what, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && match(w)) {
        timer->stop();
        timer->deleteLater();
        act(w);
        return;
      }
    }
    if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << what << " never showed";
      close_every_window();
    }
  });
  timer->start(10);
}

// The same for the window named `name`.
void when_shown(const char* name, std::function<void(QWidget*)> act) {
  when_shown([name](QWidget* w) { return w->objectName() == name; }, name, std::move(act));
}

// A caption that shows empty: the window system is given a title that is not empty (it would
// show the program's name) and holds nothing but blanks.
bool shows_empty(const QString& title) { return !title.isEmpty() && title.trimmed().isEmpty(); }

CalendarForm& form(QWidget* w) { return *static_cast<CalendarForm*>(w); }

QColor grid_pixel(CalendarForm& f, int x, int y) { return f.picture.toImage().pixelColor(x, y); }

void screenshot(QWidget* w, const char* name) {
  const std::string path = testsupport::screenshot_dir() + "/" + name + ".png";
  EXPECT_TRUE(w->grab().save(QString::fromStdString(path))) << path;
}

void click_day(CalendarForm& f, int day) {
  const DAY_CELL& c = f.day_cells[static_cast<size_t>(day)];
  ASSERT_NE(c.right, 0) << day;
  QTest::mouseClick(f.grid, Qt::LeftButton, {}, QPoint(c.left + 8, c.top + 8));
}

// Chooses a list item the way the user does (the change event comes from the user only).
void choose(QComboBox* list, int index) {
  while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
  while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
}

class CalendarProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_env(&env_);
    path_ = testsupport::fresh_dir() + "/tmp/VMRCALIF.TMP";
    fs::remove(path_);
  }
  void TearDown() override {
    close_every_window();
    plat::close_all_files();
    plat::set_env(nullptr);
  }

  // A request as the calendar library writes it; the unused bytes carry a pattern that must
  // come back unchanged.
  CALENDAR_REQUEST request(uint8_t kind, const std::string& date) {
    CALENDAR_REQUEST r;
    r.status = CALENDAR_PENDING;
    r.kind = kind;
    r.x = 300;
    r.y = 200;
    if (!date.empty()) r.date = date;
    QCLND_SETTITLENAME(r, J("申請日"));
    for (size_t i = 0; i < r.unused.size(); ++i) r.unused[i] = static_cast<char>(i * 7 + 1);
    return r;
  }

  void write_request(const CALENDAR_REQUEST& r) {
    ASSERT_EQ(plat::write_whole_file(path_, calendar_request_encode(r)), 0);
  }

  std::string file_bytes() {
    std::string bytes;
    EXPECT_TRUE(plat::read_whole_file(path_, bytes));
    return bytes;
  }

  CALENDAR_REQUEST answer() { return calendar_request_decode(file_bytes()); }

  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "VmrClDlg");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return vmrcldlg_main(static_cast<int>(args.size()), argv.data());
  }

  // Runs the program on a request of `kind` at `date`; `act` works the window once it shows.
  CALENDAR_REQUEST ask(uint8_t kind, const std::string& date, std::function<void(CalendarForm&)> act) {
    write_request(request(kind, date));
    when_shown(kind == CALENDAR_KIND_ERA ? "FORM3" : "FORM2", [act](QWidget* w) { act(form(w)); });
    EXPECT_EQ(run({path_}), 0);
    return answer();
  }

  plat::ScriptedEnv env_;  // its clock says 2026-12-14
  std::string path_;
};

TEST_F(CalendarProgram, WesternCalendarShowsTheRequestAndAnswersTheChosenDay) {
  const CALENDAR_REQUEST sent = request(CALENDAR_KIND_WESTERN, "2026/12/13");
  const CALENDAR_REQUEST got = ask(CALENDAR_KIND_WESTERN, "2026/12/13", [this](CalendarForm& f) {
    EXPECT_EQ(f.windowTitle(), Q("申請日"));
    EXPECT_EQ(f.pos(), QPoint(300, 200));
    EXPECT_EQ(f.frameGeometry().size(), QSize(280, 260));
    EXPECT_EQ(QFontInfo(f.grid_font).family(), "IPAMincho");
    EXPECT_EQ(f.year_list->count(), 191);
    EXPECT_EQ(f.year_list->currentText(), "2026");
    EXPECT_EQ(f.month_list->currentText(), "12");
    // the 1st in the Tuesday column, 31 days in five rows, the 13th highlighted
    EXPECT_EQ(f.day_cells[1].left, 80);
    EXPECT_EQ(f.day_cells[1].column, 2);
    EXPECT_EQ(f.day_cells[31].top, 100);
    const DAY_CELL& d13 = f.day_cells[13];
    EXPECT_EQ(grid_pixel(f, d13.left - 3, d13.top + 1), QColor(128, 128, 128));
    EXPECT_EQ(grid_pixel(f, f.day_cells[12].left - 3, d13.top + 1), QColor(255, 255, 255));
    EXPECT_EQ(grid_pixel(f, 1, 1), QColor(128, 128, 128));  // header band
    screenshot(&f, "FORM2");
    // Nothing is answered while the window is open.
    EXPECT_EQ(answer().status, CALENDAR_PENDING);

    click_day(f, 20);
    EXPECT_EQ(grid_pixel(f, d13.left - 3, d13.top + 1), QColor(255, 255, 255));
    EXPECT_EQ(grid_pixel(f, f.day_cells[20].left - 3, f.day_cells[20].top + 1), QColor(128, 128, 128));
    QTest::mouseClick(f.grid, Qt::LeftButton, {}, QPoint(4, 4));  // the header picks nothing
    QTest::mouseClick(f.ok_button, Qt::LeftButton);
  });
  EXPECT_EQ(got.status, CALENDAR_CHOSEN);
  EXPECT_EQ(got.date, "2026/12/20");
  EXPECT_EQ(got.year, 2026);
  EXPECT_EQ(got.month, 12);
  EXPECT_EQ(got.day, 20);
  EXPECT_EQ(got.weekday, 0);  // a Sunday
  EXPECT_EQ(got.kind, sent.kind);
  EXPECT_EQ(got.x, sent.x);
  EXPECT_EQ(got.title, sent.title);
  EXPECT_EQ(got.unused, sent.unused);
  EXPECT_EQ(file_bytes().size(), 1024u);
  EXPECT_TRUE(env_.boxes.empty());
}

struct WesternCase {
  const char* date;  // as sent; "" for a request made without a date (ten zero bytes)
  const char* year_item;  // shown in the year list, "" when it has none
  const char* month_item;
  int days;  // of the shown month
  const char* answered;
};

TEST_F(CalendarProgram, WesternCalendarOpensAtTheRequestedOrTodaysDate) {
  const WesternCase cases[] = {
      {"2000/02/10", "2000", "2", 29, "2000/02/10"},
      {"1900/02/10", "1900", "2", 28, "1900/02/10"},
      {"2005/04/31", "2005", "4", 30, "2005/04/01"},  // a day the month lacks: the 1st
      {"2026/05/00", "2026", "5", 31, "2026/05/01"},
      {"1850/06/15", "", "6", 30, "1850/06/15"},      // outside the list, drawn all the same
      {"", "2026", "12", 31, "2026/12/14"},           // no date: today
      {"abcd/ef/gh", "2026", "12", 31, "2026/12/14"},  // unreadable: today
      {"0000/00/00", "2026", "12", 31, "2026/12/14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const CALENDAR_REQUEST got = ask(CALENDAR_KIND_WESTERN, c.date, [&c](CalendarForm& f) {
      EXPECT_EQ(f.year_list->currentText(), c.year_item);
      EXPECT_EQ(f.month_list->currentText(), c.month_item);
      EXPECT_NE(f.day_cells[static_cast<size_t>(c.days)].right, 0);
      if (c.days < 31) {
        EXPECT_EQ(f.day_cells[static_cast<size_t>(c.days) + 1].right, 0);
      }
      QTest::mouseClick(f.ok_button, Qt::LeftButton);
    });
    EXPECT_EQ(got.status, CALENDAR_CHOSEN);
    EXPECT_EQ(got.date, c.answered);
  }
}

TEST_F(CalendarProgram, WesternMonthChangeKeepsTheDayOrFallsBackToTheFirst) {
  const CALENDAR_REQUEST got = ask(CALENDAR_KIND_WESTERN, "2026/01/31", [](CalendarForm& f) {
    choose(f.month_list, 1);  // February has no 31st
    EXPECT_EQ(vmrcldlg_state().record.date, "2026/02/01");
    click_day(f, 28);
    choose(f.month_list, 4);  // May: a Friday the 1st and 31 days take a sixth row
    EXPECT_EQ(f.day_cells[31].top, 120);
    choose(f.year_list, 2027 - 1860);
    EXPECT_EQ(vmrcldlg_state().record.date, "2027/05/28");
    f.close();  // the close box
  });
  EXPECT_EQ(got.status, CALENDAR_CANCELLED);
  EXPECT_EQ(got.date, "2027/05/28");  // the last date shown, also when cancelled
  EXPECT_EQ(got.weekday, 5);
}

TEST_F(CalendarProgram, EraCalendarShowsTheEraAndAnswersTheWesternDate) {
  const CALENDAR_REQUEST got = ask(CALENDAR_KIND_ERA, "2019/04/30", [](CalendarForm& f) {
    EXPECT_EQ(f.windowTitle(), Q("申請日"));
    EXPECT_EQ(f.pos(), QPoint(300, 200));
    EXPECT_EQ(f.era_list->count(), 5);
    EXPECT_EQ(f.era_list->currentText(), Q("平成"));
    EXPECT_EQ(f.year_list->count(), 31);
    EXPECT_EQ(f.year_list->currentText(), "31");
    EXPECT_EQ(f.month_list->currentText(), "4");
    screenshot(&f, "FORM3");

    // A drawing never changes the era: May 2019 under 平成 31.
    choose(f.month_list, 4);
    EXPECT_EQ(f.era_list->currentText(), Q("平成"));
    EXPECT_EQ(f.year_list->currentText(), "31");
    EXPECT_EQ(vmrcldlg_state().record.date, "2019/05/30");

    // Another era blanks the grid; nothing can be picked until a year is chosen.
    choose(f.era_list, 4);
    EXPECT_EQ(f.year_list->count(), 32);
    EXPECT_EQ(f.year_list->currentIndex(), -1);
    EXPECT_EQ(grid_pixel(f, 20, 25), QColor(255, 255, 255));
    QTest::mouseClick(f.grid, Qt::LeftButton, {}, QPoint(24, 28));
    choose(f.month_list, 5);
    EXPECT_EQ(vmrcldlg_state().record.date, "2019/05/30");

    choose(f.year_list, 7);  // 令和 8
    EXPECT_EQ(vmrcldlg_state().record.date, "2026/06/30");
    QTest::mouseClick(f.cancel_button, Qt::LeftButton);
  });
  EXPECT_EQ(got.status, CALENDAR_CANCELLED);
  EXPECT_EQ(got.date, "2026/06/30");
  EXPECT_EQ(got.year, 2026);
  EXPECT_EQ(got.month, 6);
  EXPECT_EQ(got.day, 30);
}

struct EraCase {
  const char* date;
  const char* era;  // "" when no era is selected
  const char* year_item;
  const char* month_item;
};

TEST_F(CalendarProgram, EraCalendarOpensInTheEraOfTheDate) {
  const EraCase cases[] = {
      {"1868/01/01", "明治", "1", "1"},  {"1912/07/29", "明治", "45", "7"},
      {"1912/07/30", "大正", "1", "7"},  {"1926/12/24", "大正", "15", "12"},
      {"1926/12/25", "昭和", "1", "12"}, {"1989/01/07", "昭和", "64", "1"},
      {"1989/01/08", "平成", "1", "1"},  {"2019/04/30", "平成", "31", "4"},
      {"2019/05/01", "令和", "1", "5"},  {"2050/12/31", "令和", "32", "12"},
      {"1867/12/31", "", "", "12"},      {"", "令和", "8", "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const CALENDAR_REQUEST got = ask(CALENDAR_KIND_ERA, c.date, [&c](CalendarForm& f) {
      EXPECT_EQ(f.era_list->currentText(), Q(c.era));
      EXPECT_EQ(f.year_list->currentText(), c.year_item);
      EXPECT_EQ(f.month_list->currentText(), c.month_item);
      QTest::mouseClick(f.ok_button, Qt::LeftButton);
    });
    EXPECT_EQ(got.status, CALENDAR_CHOSEN);
    EXPECT_EQ(got.date, *c.date ? std::string(c.date) : std::string("2026/12/14"));
  }
}

// The caption is the title without its padding; a title cut at 40 bytes inside a two-byte
// character shows no half character; a blank title shows an empty caption.
TEST_F(CalendarProgram, CaptionIsTheTitleWithoutPaddingOrAHalfCharacter) {
  struct CaptionCase {
    std::string title;  // as the library stores it
    QString caption;
  };
  const std::string a38(38, 'A'), a39(39, 'A');
  const CaptionCase cases[] = {
      {plat::pad_bytes(J("精算日"), 40), Q("精算日")},
      {plat::pad_bytes(J("精算日　"), 40), Q("精算日")},
      {plat::pad_bytes(a38 + J("申請"), 40), QString::fromStdString(a38) + Q("申")},
      {plat::pad_bytes(a39 + J("申請"), 40), QString::fromStdString(a39)},
      {std::string(40, ' '), Q(" ")},  // no title: an empty caption, given as one blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    CALENDAR_REQUEST r = request(CALENDAR_KIND_WESTERN, "2026/12/13");
    r.title = c.title;
    write_request(r);
    when_shown("FORM2", [&c](QWidget* w) {
      EXPECT_EQ(w->windowTitle().toStdString(), c.caption.toStdString());
      QTest::mouseClick(form(w).ok_button, Qt::LeftButton);
    });
    EXPECT_EQ(run({path_}), 0);
    EXPECT_EQ(answer().title, c.title);
  }
}

TEST_F(CalendarProgram, EraYearAndMonthChosenByHand) {
  const CALENDAR_REQUEST got = ask(CALENDAR_KIND_ERA, "1880/03/12", [](CalendarForm& f) {
    choose(f.year_list, 9);  // 明治 10
    choose(f.month_list, 3);
    f.close();
  });
  EXPECT_EQ(got.status, CALENDAR_CANCELLED);
  EXPECT_EQ(got.date, "1877/04/12");
}

TEST_F(CalendarProgram, MissingOrEmptyInterfaceFileIsToldAndNothingWritten) {
  QTimer guard;  // a window would be a fault: close it
  QObject::connect(&guard, &QTimer::timeout, [] {
    ADD_FAILURE() << "a window opened";
    close_every_window();
  });
  guard.start(3000);

  run({path_});  // names no file: an empty one is left there
  ASSERT_EQ(env_.boxes.size(), 1u);
  EXPECT_EQ(env_.boxes[0].text, J("インタフェースの受け渡しが正しくありません"));
  EXPECT_EQ(env_.boxes[0].caption, "");
  EXPECT_EQ(env_.boxes[0].icon, plat::Icon::Stop);
  EXPECT_EQ(env_.boxes[0].buttons, plat::Buttons::Ok);
  EXPECT_EQ(fs::file_size(path_), 0u);

  run({path_});  // empty
  EXPECT_EQ(env_.boxes.size(), 2u);
  EXPECT_EQ(fs::file_size(path_), 0u);

  ASSERT_EQ(plat::write_whole_file(path_, std::string(100, '\x01')), 0);  // no whole record
  run({path_});
  EXPECT_EQ(env_.boxes.size(), 3u);
  EXPECT_EQ(file_bytes(), std::string(100, '\x01'));
}

TEST_F(CalendarProgram, UnknownKindOpensNothingAndWritesNothing) {
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [] {
    ADD_FAILURE() << "a window opened";
    close_every_window();
  });
  guard.start(3000);
  for (uint8_t kind : {0, 3, 255}) {
    const std::string sent = calendar_request_encode(request(kind, "2026/12/13"));
    ASSERT_EQ(plat::write_whole_file(path_, sent), 0);
    EXPECT_EQ(run({path_}), 0);
    EXPECT_EQ(file_bytes(), sent) << int(kind);
  }
  EXPECT_TRUE(env_.boxes.empty());
}

TEST_F(CalendarProgram, LauncherOpensEitherCalendarAtTodayAndTouchesNoFile) {
  const auto before = std::distance(fs::directory_iterator(fs::current_path()), {});
  bool opened = false;
  when_shown("MAINFORM", [&opened](QWidget* main) {
    EXPECT_EQ(main->windowTitle(), "MAINFORM");
    EXPECT_EQ(main->frameGeometry(), QRect(110, 110, 648, 459));
    for (const char* name : {"BUTTON1", "BUTTON6"}) {
      auto* b = main->findChild<QPushButton*>(name);
      EXPECT_NE(b, nullptr) << name;
      if (b) {
        EXPECT_EQ(b->geometry().size(), QSize(96, 40));
        EXPECT_EQ(b->text(), Q(std::string(name) == "BUTTON1" ? "カレンダー" : "和暦カレンダ"));
      }
    }
    when_shown("FORM3", [&opened](QWidget* w) {
      CalendarForm& f = form(w);
      opened = true;
      EXPECT_TRUE(shows_empty(f.windowTitle())) << f.windowTitle().toStdString();
      EXPECT_EQ(f.pos(), QPoint(226, 191));
      EXPECT_EQ(f.era_list->currentText(), Q("令和"));
      EXPECT_EQ(f.year_list->currentText(), "8");
      EXPECT_EQ(vmrcldlg_state().record.date, "2026/12/14");
      QTest::mouseClick(f.ok_button, Qt::LeftButton);
    });
    QTest::mouseClick(main->findChild<QPushButton*>("BUTTON6"), Qt::LeftButton);
    EXPECT_TRUE(main->isVisible());
    main->close();
  });
  EXPECT_EQ(run({}), 0);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::current_path()), {}), before);
}

// Every list opens as the rows that fit its height in the layout (146 pixels for the first
// list of a window, 142 for the others), not as a list the height of the screen.
TEST_F(CalendarProgram, DropDownListsOpenAtTheirHeightInTheLayout) {
  struct ListCase {
    const char* name;
    int height;
  };
  for (uint8_t kind : {CALENDAR_KIND_WESTERN, CALENDAR_KIND_ERA}) {
    const bool era = kind == CALENDAR_KIND_ERA;
    const std::vector<ListCase> lists =
        era ? std::vector<ListCase>{{"COMBO5", 146}, {"COMBO3", 142}, {"COMBO4", 142}}
            : std::vector<ListCase>{{"COMBO1", 146}, {"COMBO2", 142}};
    ask(kind, "2026/12/13", [&](CalendarForm& f) {
      for (const ListCase& c : lists) {
        SCOPED_TRACE(c.name);
        auto* list = f.findChild<QComboBox*>(c.name);
        ASSERT_NE(list, nullptr);
        list->showPopup();
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        const int row = list->view()->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        EXPECT_LE(popup->height(), c.height);
        if (list->count() * row > c.height) {
          EXPECT_GT(popup->height(), c.height - row);  // as many whole rows as fit
        }
        // The chosen item is among the rows shown.
        const QRect item = list->view()->visualRect(list->view()->currentIndex());
        EXPECT_TRUE(list->view()->viewport()->rect().contains(item)) << item.y();
        if (std::string(c.name) == "COMBO1") {
          // The window with its open year list, for a person to look at.
          QImage shot = f.grab().toImage();
          QPainter p(&shot);
          p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - f.mapToGlobal(QPoint(0, 0)),
                       popup->grab());
          p.end();
          EXPECT_TRUE(shot.save(
              QString::fromStdString(testsupport::screenshot_dir() + "/FORM2_year_list.png")));
        }
        list->hidePopup();
      }
      QTest::mouseClick(f.ok_button, Qt::LeftButton);
    });
  }
}

// An empty caption of a box shows empty on the desktop too (the platform's message box).
TEST_F(CalendarProgram, DesktopBoxWithoutCaptionShowsEmpty) {
  plat::DesktopEnv desktop;
  plat::set_env(&desktop);
  bool seen = false;
  when_shown([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, "the box",
             [&seen](QWidget* w) {
               seen = true;
               auto* box = static_cast<QMessageBox*>(w);
               EXPECT_EQ(box->text(), Q("インタフェースの受け渡しが正しくありません"));
               EXPECT_TRUE(shows_empty(box->windowTitle())) << box->windowTitle().toStdString();
               box->buttons().front()->click();
             });
  EXPECT_EQ(run({path_}), 0);  // names no file: the box, then the end
  EXPECT_TRUE(seen);
}

// Anything thrown while the calendar opens (here running out of memory as the clock is read
// for a request without a date) ends the program with the internal-error box and code 1, and
// nothing is answered.
TEST_F(CalendarProgram, FailureWhileOpeningEndsWithTheInternalErrorBox) {
  struct NoMemoryClock : plat::ScriptedEnv {
    plat::LocalTime now() override { throw std::bad_alloc(); }
  } failing;
  plat::set_env(&failing);
  const std::string sent = calendar_request_encode(request(CALENDAR_KIND_WESTERN, ""));
  ASSERT_EQ(plat::write_whole_file(path_, sent), 0);
  EXPECT_EQ(run({path_}), 1);
  ASSERT_EQ(failing.boxes.size(), 1u);
  EXPECT_NE(plat::to_utf8(failing.boxes[0].text).find("エラー番号: 7"), std::string::npos);
  EXPECT_EQ(file_bytes(), sent);
  plat::set_env(&env_);
}

// The calendar library starts the real program, which finds a kind it does not know and ends
// without answering: the library must give up instead of waiting for Escape.
TEST(CalendarExchange, RealProgramEndingWithoutAnswer) {
  plat::DesktopEnv desktop;
  plat::set_env(&desktop);
  plat::testing::set_program_folder(std::string(VMRCLDLG_FOLDER));
  CALENDAR_REQUEST r;
  ASSERT_EQ(QCLND_SETDATE(r, "2026/12/13"), -1);
  EXPECT_EQ(QCLND_DIALOG(r, {}, 3), 0);
  EXPECT_EQ(r.status, CALENDAR_PENDING);
  EXPECT_EQ(r.kind, 3);
  EXPECT_EQ(r.date, "2026/12/13");
  plat::testing::set_program_folder(std::nullopt);
  plat::set_env(nullptr);
}

// The weekday is counted year by year from year 1; every first of a month of the lists agrees
// with the calendar library of the language.
TEST(CalendarGrid, FirstWeekdayOfEveryMonthOfTheLists) {
  using namespace std::chrono;
  for (int y = 1860; y <= 2050; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      const weekday wd{sys_days{year{y} / month{m} / 1}};
      ASSERT_EQ(first_weekday(y, static_cast<int>(m)), static_cast<int>(wd.iso_encoding()))
          << y << "/" << m;
    }
  }
}

}  // namespace
