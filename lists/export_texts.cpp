/*
 * Builds the export dialog's text table on the first call of export_texts and returns that same
 * object on every later call. Each text is written here in UTF-8 and converted by plat::from_utf8.
 * Callers read the table only through a const reference.
 */
#include "lists/export_texts.h"

#include "app/formkinds.h"
#include "platform/cp932.h"

namespace lists {

namespace {

std::string t(const char* utf8) { return plat::from_utf8(utf8); }

ExportTexts make_export_texts() {
  ExportTexts x;
  x.TITLE = t("申請書エクスポート");
  x.FILE_LABEL = t("ファイル名");
  x.CHOOSER = t("…");
  x.TARGET_LABEL = t("対象データ");
  x.STATUS_BOXES = {t("未承認申請書"), t("承認中申請書"), t("承認済申請書"), t("仮払中申請書"),
                    t("申請書完了分"), t("申請書却下分"), t("精算書（未清算）")};
  x.DATE_LABEL = t("対象申請日");
  x.DATE_TO = t("～");
  x.EXPORT_BUTTON = t("エクスポート");
  x.FILE_FILTER = t("CSVﾌｧｲﾙ(*.CSV)|*.CSV");
  x.CALENDAR_TITLE = t("申請日");
  x.NO_FILE = t("ファイル名を設定してください");
  x.CLOSE_QUESTION = t("ダイアログを閉じます。よろしいですか");
  x.CANNOT_WRITE = t("エクスポートファイルを書き込めませんでした。\r"
                     "保存先と書き込みの権限を確かめてください。");
  x.WRITE_ERROR = t("エクスポートファイルの読み書きでエラーが発生したため、書き込めませんでした。");
  x.DISK_FULL = t("保存先のディスクの空き容量が足りないため、エクスポートファイルを書き込めませんでした。\r"
                  "空き容量を確保してから、もう一度やり直してください。");
  x.EARLIER_KEPT = t("同じ名前の以前のファイルは、元のまま残っています。");
  x.CANNOT_READ = {t("申請書を読み込めなかったため、エクスポートを中止しました。"), t("しばらくしてからもう一度やり直してください。")};
  x.NO_OPENER = t("エクスポートしたファイルを開くプログラムが見つかりませんでした。\r"
                  "ファイルは次の場所に書き出してあります。");
  const char* const heading[] = {"申請番号", "社員番号", "社員名", "申請日", "伝票種別", "備考１",
                                 "備考２",   "適用",     "単価",   "数量",   "合計"};
  // Each column name becomes a quoted field followed by a comma, so with these 11 names the
  // heading reads "申請番号","社員番号",…,"合計", and ends in a comma.
  for (const char* h : heading) x.HEADING += "\"" + t(h) + "\",";
  // KIND_NAMES[p] takes the name of the p-th money kind, so its positions match
  // app::MONEY_KINDS().
  for (size_t p = 0; p < app::MONEY_KIND_COUNT; ++p) x.KIND_NAMES[p] = t(app::MONEY_KINDS()[p].name);
  x.ADVANCE = t("仮払い額");
  x.ADVANCE_SETTLED = t("仮払い精算額");
  return x;
}

}  // namespace

const ExportTexts& export_texts() {
  static const ExportTexts x = make_export_texts();
  return x;
}

}  // namespace lists
