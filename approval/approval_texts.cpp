#include "approval/approval_texts.h"

#include "forms/moneyform_texts.h"
#include "platform/cp932.h"

namespace approval {

namespace {

ApprovalTexts make_texts() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  ApprovalTexts x;
  x.SETTLE_LABEL = t("仮払精算");
  x.ADVANCE_BOX = t("仮払い申請");
  x.ADVANCE_AMOUNT = t("仮払い金額");
  x.SETTLED_AMOUNT = t("仮払い精算額");
  x.BALANCE = t("精算残高");
  x.BUTTON_REJECT = t("F8:却下");
  x.BUTTON_APPROVE = t("F12:承認");
  x.BUTTON_CONFIRM = t("F12:確定");
  x.ZERO_QUESTION = t("精算金額が０円になっています。０円精算を行いますか");
  x.NOT_LOADED = t("この伝票のデータを読み込めなかったため、処理できません。\r何も保存していません。");
  x.NOT_APPROVER = t("この伝票の承認担当者ではないため、承認も却下もできません。\r何も保存していません。");
  x.ENTRY_MOVED_ON = t("この伝票は一覧に表示された後に状態が変わったため、処理できません。\r"
                       "何も保存していません。");
  x.ENTRY_UNREADABLE = {t("申請データを読み込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
  // The entry screens refuse a changed form, and tell a form they cannot read or a failed write
  // of it, in the same words; the rows are theirs, as the forms lie below these screens.
  x.FORM_CHANGED = forms::form_texts().FORM_CHANGED;
  x.FORM_UNREADABLE = forms::form_texts().FORM_UNREADABLE;
  x.BALANCE_OUT_OF_RANGE = t("精算残高が扱える範囲を超えています。\r仮払い精算額を見直してください。");
  x.FORM_WRITE_FAILED = forms::form_texts().FORM_WRITE_FAILED;
  x.REGISTER_WRITE_FAILED = {t("申請データに書き込めませんでした。何も保存していません。"), t("しばらくしてからもう一度やり直してください。")};
  x.WRITE_LEFT = t("伝票に書き込めず、途中まで書き込んだ内容もまだ元に戻せていません。何も保存していません。\r"
                   "次にこの伝票を処理するときか、次にVarnelを起動したときに元に戻します。");
  return x;
}

}  // namespace

const ApprovalTexts& approval_texts() {
  static const ApprovalTexts x = make_texts();
  return x;
}

}  // namespace approval
