// The texts of the export dialog PX40X01 and of its CSV file, in one table, written in UTF-8
// here and converted to CP932 once, at first use: the dialog's words, the messages of an export
// that failed, and the words the file holds.
#pragma once

#include <array>
#include <string>

#include "app/formkinds.h"
#include "app/texts.h"

namespace lists {

struct ExportTexts {
  // --- the dialog
  std::string TITLE;           // "申請書エクスポート": dialog title and save dialog title
  std::string FILE_LABEL;      // "ファイル名"
  std::string CHOOSER;         // "…": the three chooser buttons
  std::string TARGET_LABEL;    // "対象データ"
  std::array<std::string, 7> STATUS_BOXES;  // captions of the check boxes, ids 5 to 11
  std::string DATE_LABEL;      // "対象申請日"
  std::string DATE_TO;         // "～"
  std::string EXPORT_BUTTON;   // "エクスポート"
  std::string FILE_FILTER;     // one file type: "CSVﾌｧｲﾙ(*.CSV)" listing *.CSV
  std::string CALENDAR_TITLE;  // "申請日"
  std::string NO_FILE;         // "ファイル名を設定してください"
  std::string CLOSE_QUESTION;  // "ダイアログを閉じます。よろしいですか"
  // --- an export that failed; the path follows on its own line
  std::string CANNOT_WRITE;    // the export file could not be created or written (a folder
                               // missing, access refused)
  std::string WRITE_ERROR;     // ... because a read or write of it failed (its error follows)
  std::string DISK_FULL;       // ... because its disk is full
  std::string EARLIER_KEPT;    // after the path: the earlier file of that name is as it was
  app::TryAgainText CANNOT_READ;  // the register or a form could not be read
  std::string NO_OPENER;       // no program opened the written file
  // --- the CSV file
  std::string HEADING;         // line 1, without its CR LF
  // The money kinds' names, by position (app/formkinds.h).
  std::array<std::string, app::MONEY_KIND_COUNT> KIND_NAMES;
  std::string ADVANCE;         // "仮払い額"
  std::string ADVANCE_SETTLED; // "仮払い精算額"
};


const ExportTexts& export_texts();

}  // namespace lists
