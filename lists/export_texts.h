// The texts of the export dialog PX40X01, its CSV file and the settlement sheet, kept in one
// table each and converted from the UTF-8 of the sources to CP932 once, at first use. Texts in
// "quotes" of the system are used exactly; the messages of failures the system did not tell
// are ours.
#pragma once

#include <array>
#include <string>

#include "app/formkinds.h"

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
  // --- failures the system did not tell (ours); the path follows on its own line
  std::string CANNOT_WRITE;    // the export file could not be created or written
  std::string CANNOT_READ;     // the register or a form could not be read
  std::string NO_OPENER;       // no program opened the written file
  // --- the CSV file
  std::string HEADING;         // line 1, without its CR LF
  // The money kinds' names, by position (app/formkinds.h).
  std::array<std::string, app::MONEY_KIND_COUNT> KIND_NAMES;
  std::string ADVANCE;         // "仮払い額"
  std::string ADVANCE_SETTLED; // "仮払い精算額"
};

struct SheetTexts {
  std::string PAPER_KEY;       // "精算書印刷": settings key of section APPLICATION
  // The paper values in the order of the paper table (Ａ４横 ... Ｂ５縦), full-width.
  std::array<std::string, 7> PAPER_VALUES;
  std::string FONT;            // "ＭＳ 明朝"
  std::string NUMBER_LABEL;    // "精算番号"
  std::string DATE_LABEL;      // "申請日"
  std::string NAME_LABEL;      // "申請者名"
  std::string PURPOSE_LABEL;   // "申請目的"
  std::string CONTENT_LABEL;   // "申請内容"
  std::string TEKIYOU_HEADING; // "　　　　　　適　　　　　　用　　　　　　"
  std::string TANKA_HEADING;   // " 単　価"
  std::string SURYOU_HEADING;  // "数量"
  std::string KINGAKU_HEADING; // " 金　額"
  // --- failures the system did not tell (ours)
  std::string NOT_READ;        // the settlement could not be read; its number follows
  std::string NOT_WRITTEN;     // the sheet file could not be written
  std::string NO_PRINTER;      // VMRPR is not installed beside the program
  std::string PRINTER_FAILED;  // VMRPR could not be started
  std::string SHEET_KEPT;      // where the written sheet stays
};

const ExportTexts& export_texts();
const SheetTexts& sheet_texts();

}  // namespace lists
