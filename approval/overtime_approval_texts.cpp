/*
 * Builds the overtime approval's text table on first use, converting each UTF-8 literal once with
 * plat::from_utf8 and handing every caller the same static instance.
 */
#include "approval/overtime_approval_texts.h"

#include "app/formkinds.h"
#include "platform/cp932.h"

namespace approval {

const OvertimeApprovalTexts& overtime_approval_texts() {
  // The lambda initialises a function-local static, so the conversions run on the first call only,
  // and C++ runs that initialisation once even when calls overlap.
  static const OvertimeApprovalTexts x = [] {
    auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
    OvertimeApprovalTexts o;
    o.TITLE = t(app::OVERTIME_KIND().name);
    o.DATE_LABEL = t("申請日");
    o.NOT_READ = t("申請書を読み込めなかったため、承認も却下もできません。\r"
                   "画面を閉じて、もう一度開いてください。");
    o.NO_SLOT = t("この申請書の承認担当者ではないため、承認も却下もできません。");
    o.UNREADABLE = {t("申請データを読み込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
    o.MOVED_ON = t("この申請書は一覧に表示された後に承認などで状態が変わったため、"
                   "承認も却下もできません。\r何も保存していません。");
    o.CHANGED = t("この申請書は画面を開いた後に変更されたため、承認も却下もできません。\r"
                  "何も保存していません。一覧からもう一度開いて内容を確認してください。");
    o.NOT_WRITTEN = {t("申請書に書き込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
    o.REGISTER_FAILED_UNDONE = {t("申請データに書き込めなかったため、申請書への書き込みを取り消しました。"),
                                t("しばらくしてからもう一度やり直してください。")};
    o.WRITE_LEFT = t("申請書に書き込めず、途中まで書き込んだ内容もまだ元に戻せていません。何も保存していません。\r"
                     "次にこの申請書を処理するときか、次にVarnelを起動したときに元に戻します。");
    return o;
  }();
  return x;
}

}  // namespace approval
