/*
 * Builds the list screens' text table at the first call of texts() and returns that one object
 * afterwards, each text converted from UTF-8 by plat::from_utf8.
 */
#include "lists/list_texts.h"

#include "app/records.h"
#include "platform/cp932.h"

namespace lists {

namespace {

ListTexts make_texts() {
  auto t = [](const char* utf8) { return plat::from_utf8(utf8); };
  ListTexts x;
  x.REGISTER_UNREADABLE = {t("申請データを読み込めませんでした。一覧には何も表示されません。"),
                           t("しばらくしてから一覧を開き直してください。")};
  x.HEADING = t("申請番号 申請ＩＤ 申請内容");
  // Indexed by the status code constants; any code given no text here stays an empty string.
  x.STATUS_TEXT[app::MISYONIN] = t(" 未承認");
  x.STATUS_TEXT[app::SYONINZUMI] = t(" 承認済");
  x.STATUS_TEXT[app::SYONINCHU] = t(" 承認中");
  x.STATUS_TEXT[app::KANRYOU] = t(" 完了");
  x.STATUS_TEXT[app::KARIBARAICHU] = t(" 仮払中");
  x.STATUS_TEXT[app::SEISANMACHI] = t(" 精算待");
  x.STATUS_TEXT[app::KYAKKA] = t(" 却下");
  return x;
}

}  // namespace

const ListTexts& texts() {
  static const ListTexts x = make_texts();
  return x;
}

}  // namespace lists
