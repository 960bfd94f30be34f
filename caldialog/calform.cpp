// The two calendar windows of VmrClDlg, FORM2 (Western) and FORM3 (Japanese era), and the
// month grid they share. Whatever is shown as selected is kept in the record buffer at every
// moment, so the answer is whatever the user last saw highlighted.
#include "caldialog/calform.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/cp932.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/surface.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kLightGrey(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kNavy(0, 0, 128);

constexpr int kFirstListYear = 1860;
constexpr int kLastListYear = 2050;
constexpr int kOuterWidth = 280, kOuterHeight = 260;
// The grid's place in the window's layout; it is shown 2 pixels further in, inside its frame.
const QRect kGridDesign(16, 40, 240, 144);
// Heights of the open drop-down lists: the first list of a window, and the others.
constexpr int kLongListHeight = 146, kShortListHeight = 142;

QFont system_font(const char* name_utf8, int point_size) {
  QFont f(QString::fromStdString(plat::font_family_for(name_utf8)));
  f.setPointSize(point_size);
  return f;
}

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Text is drawn transparently with its top-left corner at (x, y).
void put_text(QPainter& p, int x, int y, const QString& text, const QColor& ink) {
  p.setPen(ink);
  p.drawText(x, y + p.fontMetrics().ascent(), text);
}

// The window caption: the request's title without its padding.
QString caption_text() {
  const VMRCLDLG_STATE& st = vmrcldlg_state();
  if (!st.has_request) return {};
  std::string title = st.record.title.substr(0, st.record.title.find('\0'));
  // The library cuts a long title at 40 bytes, which may split its last two-byte character.
  title.resize(plat::whole_char_length(title));
  return QString::fromStdString(plat::to_utf8(plat::trim_right(title)));
}

// Year, month and day of a date text split at "/": a missing month or day reads as 1, an
// empty part as 0.
void split_date(const std::string& text, int& year, int& month, int& day) {
  const size_t s1 = text.find('/');
  year = calendar_part_value(text.substr(0, s1));
  month = day = 1;
  if (s1 == std::string::npos) return;
  const size_t s2 = text.find('/', s1 + 1);
  month = calendar_part_value(text.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1));
  if (s2 != std::string::npos) day = calendar_part_value(text.substr(s2 + 1));
}

std::string last_digits(const char* zeros, int value, size_t n) {
  const std::string s = zeros + std::to_string(value);
  return s.substr(s.size() - n);
}

void store_selection(int year, int month, int day, int column) {
  CALENDAR_REQUEST& r = vmrcldlg_state().record;
  r.date = last_digits("0000", year, 4) + "/" + last_digits("00", month, 2) + "/" +
           last_digits("00", day, 2);
  r.year = static_cast<int16_t>(year);
  r.month = static_cast<uint8_t>(month);
  r.day = static_cast<uint8_t>(day);
  r.weekday = static_cast<uint8_t>(column);  // 0 Sunday .. 6 Saturday
}

QRect highlight_rect(const DAY_CELL& c) { return QRect(c.left - 4, c.top, 25, 16); }

// A day's number at its usual place: single digits 6 pixels in.
void put_day(QPainter& p, int day, const DAY_CELL& c, const QColor& ink) {
  put_text(p, day <= 9 ? c.left + 6 : c.left, c.top, QString::number(day), ink);
}

// White grid with the weekday header, no days.
void clear_grid(QPainter& p) {
  p.fillRect(0, 0, 257, 257, kWhite);
  p.fillRect(0, 0, 257, 17, kGrey);
  put_text(p, 16, 0, q("日"), kRed);
  const QString weekdays = q("月火水木金");
  for (int i = 0; i < 5; ++i) put_text(p, 48 + 32 * i, 0, weekdays.mid(i, 1), kWhite);
  put_text(p, 208, 0, q("土"), kNavy);
}

// COMBO5_CHANGE: the year list of the chosen era, nothing selected and nothing pickable.
void era_changed(CalendarForm& f) {
  f.year_list->clear();
  const int era = f.era_list->currentIndex();
  if (era >= 0)
    for (int n = 1; n <= calendar_era(era).years; ++n) f.year_list->addItem(QString::number(n));
  f.year_list->setCurrentIndex(-1);
  {
    QPainter p(&f.picture);
    p.setFont(f.grid_font);
    clear_grid(p);
  }
  f.grid->setPixmap(f.picture);
  f.day_cells.fill(DAY_CELL{});
}

// COMBO1/COMBO2 and COMBO3/COMBO4_CHANGE: draw the chosen month, keeping the selected day.
void list_changed(CalendarForm& f) {
  const CALENDAR_REQUEST& r = vmrcldlg_state().record;
  int year = r.year;  // the shown year when the year list has no item for it
  if (f.era) {
    const int era = f.era_list->currentIndex();
    if (era >= 0) {
      // A fresh era's year list has nothing chosen yet: the grid waits for a year.
      if (f.year_list->currentIndex() < 0) return;
      year = calendar_era(era).base + f.year_list->currentText().toInt();
    }
  } else if (f.year_list->currentIndex() >= 0) {
    year = f.year_list->currentText().toInt();
  }
  const int month = f.month_list->currentIndex() + 1;
  DRAW_CALENDAR(f, std::to_string(year) + "/" + last_digits("00", month, 2) + "/" +
                       last_digits("00", r.day, 2));
}

// PICTURE1/PICTURE2_MOUSEDOWN: the day whose highlight area holds the point becomes selected.
void grid_pressed(CalendarForm& f, QPoint at) {
  int hit = 0;
  for (int i = 1; i <= 31 && !hit; ++i) {
    const DAY_CELL& c = f.day_cells[static_cast<size_t>(i)];
    if (c.right != 0 && highlight_rect(c).contains(at)) hit = i;
  }
  if (!hit) return;
  const CALENDAR_REQUEST& r = vmrcldlg_state().record;
  QPainter p(&f.picture);
  p.setFont(f.grid_font);
  if (r.day >= 1 && r.day <= 31) {
    const DAY_CELL& old = f.day_cells[r.day];
    if (old.right != 0) {
      p.fillRect(highlight_rect(old), kWhite);
      put_day(p, r.day, old, kBlack);
    }
  }
  const DAY_CELL& c = f.day_cells[static_cast<size_t>(hit)];
  p.fillRect(highlight_rect(c), kGrey);
  put_day(p, hit, c, kWhite);
  p.end();
  f.grid->setPixmap(f.picture);
  store_selection(r.year, r.month, hit, c.column);
}

// Opens the list as at most list_height pixels, as many whole rows as fit. Without the style
// sheet's combobox-popup 0 the Fusion style ignores the number of rows and opens a list the
// height of the screen.
void fit_list_height(QComboBox* c, int list_height) {
  c->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  c->addItem(QStringLiteral("0"));  // a row to measure; every row is one line of the font
  const int row = std::max(1, c->view()->sizeHintForRow(0));
  c->clear();
  const QMargins frame = c->view()->parentWidget()->contentsMargins();
  const int rows =
      (list_height - frame.top() - frame.bottom() - 2 * c->view()->frameWidth()) / row;
  c->setMaxVisibleItems(std::max(1, rows));
}

QComboBox* make_list(QWidget* parent, const char* name, int x, int width, int list_height) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(false);
  c->setFont(system_font("ＭＳ 明朝", 12));
  c->setGeometry(x, 8, width, 24);
  fit_list_height(c, list_height);
  QPalette pal = c->palette();
  pal.setColor(QPalette::Base, kWhite);
  pal.setColor(QPalette::Button, kWhite);
  pal.setColor(QPalette::Text, kBlack);
  pal.setColor(QPalette::ButtonText, kBlack);
  c->setPalette(pal);
  return c;
}

void make_label(QWidget* parent, const char* name, const char* text, int x) {
  auto* l = new QLabel(q(text), parent);
  l->setObjectName(name);
  l->setFont(system_font("ＭＳ Ｐゴシック", 10));
  l->setGeometry(x, 16, 24, 16);
}

QPushButton* make_button(QWidget* parent, const char* name, const char* text, int x) {
  auto* b = new QPushButton(q(text), parent);
  b->setObjectName(name);
  b->setFont(system_font("ＭＳ Ｐゴシック", 9));
  b->setGeometry(x, 200, 80, 24);
  b->setAutoDefault(false);  // the window handles no keys of its own
  return b;
}

// Sets the outer size, now that the window frame is known.
void fit_outer_size(CalendarForm& f) {
  const QSize frame = f.frameGeometry().size() - f.geometry().size();
  const QSize client(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  if (f.era)
    f.setFixedSize(client);
  else
    f.resize(client);
}

// A display server that places windows itself leaves the window elsewhere than asked (the
// position read back differs): the window is then centred on its screen instead. Checked once
// the window runs, so that no event is handled before the first drawing.
void centre_if_misplaced(CalendarForm& f, QPoint asked) {
  if (f.pos() == asked) return;
  QScreen* screen = f.screen() ? f.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  f.move(area.center() - QPoint(f.frameGeometry().width() / 2, f.frameGeometry().height() / 2));
}

// FORM2_START / FORM3_START.
void form_start(CalendarForm& f) {
  const VMRCLDLG_STATE& st = vmrcldlg_state();
  f.setWindowTitle(plat::window_caption(caption_text()));
  f.framed = true;
  f.grid->move(kGridDesign.left() + 2, kGridDesign.top() + 2);
  f.grid_font = QFont(QString::fromStdString(plat::font_family_for("ＭＳ 明朝")));
  f.grid_font.setPixelSize(16);

  if (f.era)
    for (int i = 0; i < CALENDAR_ERA_COUNT; ++i) f.era_list->addItem(q(calendar_era(i).name_utf8));
  else
    for (int y = kFirstListYear; y <= kLastListYear; ++y) f.year_list->addItem(QString::number(y));
  for (int m = 1; m <= 12; ++m) f.month_list->addItem(QString::number(m));

  const std::string initial = st.has_request ? initial_date_text() : today_text();
  const QPoint at = st.has_request ? QPoint(st.record.x, st.record.y)
                                   : (f.era ? QPoint(226, 191) : QPoint(132, 132));
  if (f.era) {
    int y = 0, m = 0, d = 0;
    split_date(initial, y, m, d);
    f.era_list->setCurrentIndex(calendar_era_index(y, m, d));
    era_changed(f);
  }
  f.resize(kOuterWidth, kOuterHeight);
  f.move(at);
  f.show();
  fit_outer_size(f);
  DRAW_CALENDAR(f, initial);
  QTimer::singleShot(100, &f, [&f, at] { centre_if_misplaced(f, at); });
}

}  // namespace

VMRCLDLG_STATE& vmrcldlg_state() {
  static VMRCLDLG_STATE state;
  return state;
}

CalendarForm::CalendarForm(bool is_era, QWidget* owner) : QDialog(owner), era(is_era) {
  setObjectName(era ? "FORM3" : "FORM2");
  setWindowTitle(era ? "FORM3" : "VMRDIALOG");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kLightGrey);
  pal.setColor(QPalette::WindowText, kBlack);
  setPalette(pal);

  if (era) {
    era_list = make_list(this, "COMBO5", 16, 64, kLongListHeight);
    year_list = make_list(this, "COMBO3", 80, 48, kShortListHeight);
    make_label(this, "TEXT3", "年", 144);
    month_list = make_list(this, "COMBO4", 168, 48, kShortListHeight);
    make_label(this, "TEXT4", "月", 232);
  } else {
    year_list = make_list(this, "COMBO1", 16, 64, kLongListHeight);
    make_label(this, "TEXT1", "年", 96);
    month_list = make_list(this, "COMBO2", 128, 48, kShortListHeight);
    make_label(this, "TEXT2", "月", 192);
  }
  grid = new QLabel(this);
  grid->setObjectName(era ? "PICTURE2" : "PICTURE1");
  grid->setGeometry(kGridDesign);
  picture = QPixmap(kGridDesign.size());
  picture.fill(kLightGrey);
  grid->setPixmap(picture);
  grid->installEventFilter(this);
  cancel_button = make_button(this, era ? "BUTTON4" : "BUTTON2", "ｷｬﾝｾﾙ", 96);
  ok_button = make_button(this, era ? "BUTTON5" : "BUTTON3", "決定", 184);

  // Choices of the user only: a list selected by the program raises no change.
  if (era)
    connect(era_list, &QComboBox::activated, this, [this] { era_changed(*this); });
  connect(year_list, &QComboBox::activated, this, [this] { list_changed(*this); });
  connect(month_list, &QComboBox::activated, this, [this] { list_changed(*this); });
  // The buttons close without passing through the close query, so their status stands.
  connect(ok_button, &QPushButton::clicked, this, [this] {
    vmrcldlg_state().record.status = CALENDAR_CHOSEN;
    done(QDialog::Accepted);
  });
  connect(cancel_button, &QPushButton::clicked, this, [this] {
    vmrcldlg_state().record.status = CALENDAR_CANCELLED;
    done(QDialog::Rejected);
  });
}

void CalendarForm::closeEvent(QCloseEvent* e) {
  vmrcldlg_state().record.status = CALENDAR_CANCELLED;
  QDialog::closeEvent(e);
}

void CalendarForm::keyPressEvent(QKeyEvent* e) {
  // Escape would reject a dialog; this window leaves keys to its controls.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CalendarForm::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  if (!framed) return;
  // The sunken two-pixel frame around the grid. The dark lines stop one pixel short of the
  // outlines' far corners, which leaves the white corner at the top right.
  const int l = kGridDesign.left(), t = kGridDesign.top();
  const int w = kGridDesign.width(), h = kGridDesign.height();
  QPainter p(this);
  p.setPen(kWhite);
  p.drawRect(l, t, w + 3, h + 3);
  p.setPen(kLightGrey);
  p.drawRect(l + 1, t + 1, w + 1, h + 1);
  p.setPen(kGrey);
  p.drawLine(l, t, l + w + 2, t);
  p.drawLine(l, t, l, t + h + 2);
  p.setPen(kBlack);
  p.drawLine(l + 1, t + 1, l + w + 1, t + 1);
  p.drawLine(l + 1, t + 1, l + 1, t + h + 1);
}

bool CalendarForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grid && e->type() == QEvent::MouseButtonPress) {
    grid_pressed(*this, static_cast<QMouseEvent*>(e)->position().toPoint());
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void run_calendar_form(bool era, QWidget* owner) {
  CalendarForm form(era, owner);
  form_start(form);
  form.exec();
}

int first_weekday(int year, int month) {
  int w = 1;
  auto add = [&w](int n) {
    w += n;
    if (w >= 8) w -= 7;
  };
  for (int i = 1; i < year; ++i) add(calendar_leap_year(i) ? 2 : 1);
  for (int j = 1; j < month; ++j) add(calendar_month_days(year, j) - 28);
  return w;
}

void DRAW_CALENDAR(CalendarForm& f, const std::string& date) {
  int year = 0, month = 0, day = 0;
  split_date(date, year, month, day);
  if (month < 1 || month > 12) month = 1;  // never asked for: show January of that year
  const int length = calendar_month_days(year, month);

  QPainter p(&f.picture);
  p.setFont(f.grid_font);
  clear_grid(p);
  const int w = first_weekday(year, month);
  int c = w == 7 ? 0 : w;
  int x = 16 + 32 * c, y = 20;
  for (int i = 1; i <= length; ++i) {
    DAY_CELL& cell = f.day_cells[static_cast<size_t>(i)];
    cell = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 16),
            static_cast<int16_t>(y + 15), static_cast<int16_t>(c)};
    put_day(p, i, cell, kBlack);
    x += 32;
    if (++c == 7) {
      c = 0;
      x = 16;
      y += 20;
    }
  }
  for (int i = length + 1; i <= 31; ++i) f.day_cells[static_cast<size_t>(i)] = DAY_CELL{};

  if (f.era) {
    const int era = f.era_list->currentIndex();
    const int item = era >= 0 ? year - calendar_era(era).first_year : -1;
    f.year_list->setCurrentIndex(item >= 0 && item < f.year_list->count() ? item : -1);
  } else {
    const int item = year - kFirstListYear;
    f.year_list->setCurrentIndex(item >= 0 && item < f.year_list->count() ? item : -1);
  }
  f.month_list->setCurrentIndex(month - 1);

  if (day < 1 || day > length) day = 1;
  const DAY_CELL& sel = f.day_cells[static_cast<size_t>(day)];
  p.fillRect(highlight_rect(sel), kGrey);
  put_text(p, sel.left, sel.top, QString::fromStdString(last_digits("  ", day, 2)), kWhite);
  p.end();
  f.grid->setPixmap(f.picture);
  store_selection(year, month, day, sel.column);
}

std::string today_text() {
  const plat::LocalTime t = plat::env().now();
  return last_digits("0000", t.year, 4) + "/" + last_digits("00", t.month, 2) + "/" +
         last_digits("00", t.day, 2);
}

std::string initial_date_text() {
  const std::string& date = vmrcldlg_state().record.date;
  auto digits = [&date](size_t from, size_t n) {
    size_t i = from;
    while (i < from + n && date[i] == ' ') ++i;
    return i < from + n && date[i] >= '0' && date[i] <= '9';
  };
  // A request made without a date holds zero bytes, which would read as the year 0.
  if (date.size() != CALENDAR_DATE_LEN || date[4] != '/' || date[7] != '/' || !digits(0, 4) ||
      !digits(5, 2) || !digits(8, 2))
    return today_text();
  int year = 0, month = 0, day = 0;
  split_date(date, year, month, day);
  if (year < 1 || month < 1 || month > 12) return today_text();
  return date;
}
