// The frame's own texts (start-up, database, counter, main window, about box), kept in one
// table and converted from the UTF-8 of the sources to CP932 once, at first use. Texts in
// "quotes" of the system are used exactly; the others are ours.
#pragma once

#include <string>

namespace app {

struct FrameTexts {
  std::string VARNEL;            // "Varnel": caption of the frame's boxes, title of the window
  std::string ALREADY_RUNNING;   // a second copy, or a second copy of a screen
  std::string CLOSE_QUESTION;    // the main window's close question, three CR-ended lines
  // The database could not be made ready: the table, the step and what to do follow.
  std::string DB_NOT_READY;
  std::string DB_TABLE;          // "表: "
  std::string DB_STEP;           // "手順: "
  std::string DB_CANNOT_GO_ON;
  std::string INDEX_LOST;        // an index file is missing beside a data file with records
  std::string INDEX_LOST_HELP;
  std::string NUMBER_NOT_DRAWN;  // the form counter could not be read or written
  std::string ABOUT_CAPTION;     // "著作権表示"
  std::string ABOUT_BUTTON;      // "確認"
  std::string ABOUT_TITLE;       // "Varnel 0.2β"
  std::string ABOUT_LINE;        // the fixed line under the title
  std::string FONT_MINCHO;       // "ＭＳ 明朝"
  std::string FONT_PGOTHIC;      // "ＭＳ Ｐゴシック"
};

const FrameTexts& texts();

}  // namespace app
