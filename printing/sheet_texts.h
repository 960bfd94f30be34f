// The texts of the settlement sheet, in one table, written in UTF-8 here and converted to CP932
// once, at first use: the paper setting, the sheet's font, labels and headings, and the
// messages of a sheet that could not be made or printed.
#pragma once

#include <array>
#include <string>

namespace printing {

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
  // --- a sheet that could not be made or printed
  std::string NOT_READ;        // the settlement could not be read; its number follows
  std::string NOT_WRITTEN;     // the sheet file could not be written; what to look at follows:
  std::string NOT_WRITTEN_PLACE;  // its place refused it (access refused, a folder missing)
  std::string NOT_WRITTEN_FULL;   // the disk is full
  std::string NOT_WRITTEN_ERROR;  // a read or write of it failed; its error number follows
  std::string NO_PRINTER;      // VMRPR is not installed beside the program
  std::string PRINTER_FAILED;  // VMRPR could not be started
  std::string SHEET_KEPT;      // where the written sheet stays
};

const SheetTexts& sheet_texts();

}  // namespace printing
