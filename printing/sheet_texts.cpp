/*
 * Builds the settlement sheet's text table once, passing every UTF-8 literal through
 * plat::from_utf8 into one SheetTexts that sheet_texts hands out by const reference.
 */
#include "printing/sheet_texts.h"

#include "platform/cp932.h"

namespace printing {

namespace {

// Every entry goes through here, so the table holds only converted bytes.
std::string t(const char* utf8) { return plat::from_utf8(utf8); }

SheetTexts make_sheet_texts() {
  SheetTexts x;
  x.PAPER_KEY = t("精算書印刷");
  // Seven values fill the std::array<std::string, 7> of the header; a shorter braced list would
  // leave the last entries empty.
  x.PAPER_VALUES = {t("Ａ４横"), t("Ａ５横"), t("Ａ６横"), t("Ｂ５横"),
                    t("Ｂ６横"), t("Ａ４縦"), t("Ｂ５縦")};
  x.FONT = t("ＭＳ 明朝");
  x.NUMBER_LABEL = t("精算番号");
  x.DATE_LABEL = t("申請日");
  x.NAME_LABEL = t("申請者名");
  x.PURPOSE_LABEL = t("申請目的");
  x.CONTENT_LABEL = t("申請内容");
  x.TEKIYOU_HEADING = t("　　　　　　適　　　　　　用　　　　　　");
  x.TANKA_HEADING = t(" 単　価");
  x.SURYOU_HEADING = t("数量");
  x.KINGAKU_HEADING = t(" 金　額");
  // Ends with a carriage return and a label, so the caller appends the number.
  x.NOT_READ = t("精算書を読み込めなかったため、精算書印刷を行いません。\r申請番号: ");
  x.NOT_WRITTEN = t("精算書の印刷ファイル PX40P01.qpr を書き込めなかったため、精算書印刷を行いません。");
  x.NOT_WRITTEN_PLACE = t("作業フォルダの書き込みの権限と空き容量を確かめてください。");
  x.NOT_WRITTEN_FULL = t("作業フォルダのディスクの空き容量が足りません。");
  x.NOT_WRITTEN_ERROR = t("ファイルの読み書きでエラーが発生しました。エラー番号: ");
  x.NO_PRINTER = t("印刷プログラム VMRPR が見つかりません。");
  x.PRINTER_FAILED = t("印刷プログラム VMRPR を起動できませんでした。");
  x.SHEET_KEPT = t("精算書は作業フォルダの PX40P01.qpr に書き出してあります。");
  return x;
}

}  // namespace

const SheetTexts& sheet_texts() {
  // A function-local static: built on the first call, once even if several threads call first,
  // then shared by every caller.
  static const SheetTexts x = make_sheet_texts();
  return x;
}

}  // namespace printing
