/*
 * Builds the single table of the money forms' screen texts, converting each UTF-8 literal with
 * plat::from_utf8 once and handing the result out by reference. form_texts builds the table on its
 * first call and returns that same object on every later call.
 */
#include "forms/moneyform_texts.h"

#include "platform/cp932.h"

namespace forms {

namespace {

FormTexts make_texts() {
  // Every field goes through this one conversion, so a text added here without t would stay UTF-8.
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  FormTexts x;
  x.DATE_LABEL = t("申 請 日");
  x.APPROVERS_LABEL = t("承認担当");
  x.CALENDAR_BUTTON = t("…");
  x.HEADING_TEKIYOU = t("　　　　　　　適　　　用");
  x.HEADING_TANKA = t(" 単  価");
  x.HEADING_SURYOU = t("数量");
  x.HEADING_KINGAKU = t(" 金  額");
  // FormWording takes its fields in declaration order: the four labels, then the three check
  // messages, so swapping two arguments swaps their places.
  x.REQUEST = FormWording{t("申請番号"), t("申請内容"), t("申請者名"), t("申請額計"),
                          t("申請番号が未入力です。"),
                          t("新規の場合、申請書番号は入力を行わないでください。"), t("申請日が未入力です。")};
  x.SETTLEMENT = FormWording{t("精算番号"), t("精算内容"), t("精算者名"), t("精算額計"),
                             t("精算番号が未入力です。"),
                             t("新規の場合、精算書番号は入力を行わないでください。"), t("精算日が未入力です。")};
  x.NO_TEKIYOU = t("適用が未入力です。");
  x.NO_TANKA = t("金額が未入力です。");
  x.DECISION_UNDECIDED = t("未承認");
  x.DECISION_APPROVED = t("承認済");
  x.DECISION_REJECTED = t("却下");
  x.LINE_OUT_OF_RANGE_1 = t("明細");
  x.LINE_OUT_OF_RANGE_2 = t("行目の金額が扱える範囲を超えています。\r単価か数量を見直してください。");
  x.TOTAL_OUT_OF_RANGE = t("が扱える範囲を超えています。\r明細の金額を見直してください。");
  x.ENTRY_MOVED_ON = t("この伝票は一覧に表示された後に承認などで状態が変わったため、"
                       "変更も削除もできません。\r何も保存していません。");
  // Each TryAgainText pairs what failed with the advice to retry.
  x.ENTRY_UNREADABLE = {t("申請データを読み込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
  x.REGISTER_FAILED_UNDONE = {t("申請データに書き込めなかったため、伝票の保存を取り消しました。"
                                "入力した内容は画面に残っています。"),
                              t("しばらくしてからもう一度やり直してください。")};
  x.REGISTER_UNREAD_UNDONE = {t("申請データを読み込めなかったため、伝票の保存を取り消しました。"
                                "入力した内容は画面に残っています。"),
                              t("しばらくしてからもう一度やり直してください。")};
  x.WRITE_LEFT = t("伝票を保存できず、途中まで書き込んだ内容もまだ元に戻せていません。何も保存していません。\r"
                   "次にこの伝票を処理するときか、次にVarnelを起動したときに元に戻します。");
  x.FORM_WRITE_FAILED = {t("伝票に書き込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
  x.LINE_NAME = t("明細");
  x.LINE_PRICE_NAME = t("行目の単価");
  x.LINE_QUANTITY_NAME = t("行目の数量");
  x.FORM_CHANGED = t("この伝票は画面を開いた後に変更されたか削除されたため、処理できません。\r"
                     "何も保存していません。");
  x.FORM_UNREADABLE = {t("伝票のデータを読み込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
  return x;
}

}  // namespace

const FormTexts& form_texts() {
  // A function-local static is made only on the first call.
  static const FormTexts x = make_texts();
  return x;
}

}  // namespace forms
