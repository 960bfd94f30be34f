// VmrClDlg: the calendar program that answers the calendar library through its interface file
// (the record is described at the top of vmrcal/vmrcal.h). Its windows are plain Qt widgets:
// FORM2 the Western calendar, FORM3 the Japanese-era calendar, MAINFORM the launcher shown
// when the program is started without an interface file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QDialog>
#include <QFont>
#include <QPixmap>

#include "vmrcal/vmrcal.h"

class QComboBox;
class QLabel;
class QPushButton;

// The program's state: the one record buffer that both calendar windows read their request
// from and keep their selection in.
struct VMRCLDLG_STATE {
  bool has_request = false;  // false in the launcher: the buffer then holds no request
  CALENDAR_REQUEST record;
};
VMRCLDLG_STATE& vmrcldlg_state();

// The cell of one day in the month grid, in grid pixels; all zero for a day the shown month
// does not have.
struct DAY_CELL {
  int16_t left = 0, top = 0, right = 0, bottom = 0, column = 0;
};

// FORM2 (era == false) or FORM3 (era == true). Objects carry the names of the layout ("FORM2",
// "COMBO1", "PICTURE1", "BUTTON3"...), so they can be found by name.
class CalendarForm : public QDialog {
 public:
  CalendarForm(bool era, QWidget* owner);

  bool era;
  QComboBox* era_list = nullptr;  // COMBO5 (FORM3 only)
  QComboBox* year_list = nullptr;  // COMBO1 / COMBO3
  QComboBox* month_list = nullptr;  // COMBO2 / COMBO4
  QLabel* grid = nullptr;  // PICTURE1 / PICTURE2
  QPushButton* cancel_button = nullptr;  // BUTTON2 / BUTTON4 "ｷｬﾝｾﾙ"
  QPushButton* ok_button = nullptr;  // BUTTON3 / BUTTON5 "決定"
  QPixmap picture;  // what is drawn on the grid; it stays until drawn over
  QFont grid_font;
  std::array<DAY_CELL, 32> day_cells{};  // index 1 to 31
  bool framed = false;  // the sunken frame around the grid is drawn

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// Opens FORM2 or FORM3 modally (owner may be null) and returns when it has closed; the answer
// is then in the record buffer.
void run_calendar_form(bool era, QWidget* owner);

// Draws the month the date text names, selects its year and month in the lists and its day
// in the grid, and keeps the selection in the record buffer (DRAW_ERA_CALENDAR for FORM3).
void DRAW_CALENDAR(CalendarForm& form, const std::string& date);

// Today as YYYY/MM/DD, by the platform's clock.
std::string today_text();

// The date the calendar opens at: the request's date, or today when it is empty or does not
// read as a year, a month 1 to 12 and a day.
std::string initial_date_text();

// Weekday of the first of a month, 1 Monday .. 7 Sunday, counted from year 1.
int first_weekday(int year, int month);
