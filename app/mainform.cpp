// MAINFORM and FORMMENU. The menu table below is the bar as the user sees it: each item with
// its procedure, which the window-event handler finds by the item's name.
#include "app/mainform.h"

#include "app/appstate.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrgui/vmrgui.h"

namespace app {

namespace {

// One row of a menu; a separator carries a null caption and a null procedure, so
// HANDLE_WINDOW_EVENT can never run it even when its name matches an event.
struct Item {
  const char* name;     // item name; the separator's name for a separator
  const char* caption;  // UTF-8; nullptr for a separator
  void (*on)();
};

// One menu of the bar; its name is what AUTHORITY_MENUS uses to grey or enable the whole menu, so
// the five authority names here must stay equal to those.
struct Menu {
  const char* name;
  const char* caption;  // UTF-8, "&" before the access key
  std::vector<Item> items;
};

// The table is built on the first call and kept for the program's life; FORMMENU and
// HANDLE_WINDOW_EVENT both walk it, so the bar's order and the lookup by name always agree.
const std::vector<Menu>& menu_table() {
  static const std::vector<Menu> table = {
      {"AppMenu", "アプリケーション(&A)", {{"EndProgram", "プログラム終了", ENDPROGRAM_ON}}},
      {"SinseiMenu",
       "申請書(&O)",
       {{"ZangyouSinsei", "残業申請書", ZANGYOUSINSEI_ON},
        {"sep0103", nullptr, nullptr},
        {"BuppinKounyu", "物品購入申請", BUPPINKOUNYU_ON},
        {"SyoumouKounyu", "消耗品購入申請書", SYOUMOUKOUNYU_ON},
        {"sep0102", nullptr, nullptr},
        {"RyohiShinsei", "出張旅費申請書", RYOHISHINSEI_ON},
        {"Koutsuhi", "交通費申請書", KOUTSUHI_ON},
        {"sepa0103", nullptr, nullptr},
        {"KaribaraiShinsei", "仮払い申請書", KARIBARAISHINSEI_ON},
        {"sep01", nullptr, nullptr},
        {"ShinseiList", "申請書一覧", SHINSEILIST_ON}}},
      {"SeisanMenu",
       "精算書(&S)",
       {{"BuppinSeisan", "物品購入精算書", BUPPINSEISAN_ON},
        {"SyoumouhinSeisan", "消耗品購入精算書", SYOUMOUHINSEISAN_ON},
        {"sepa0301", nullptr, nullptr},
        {"RyohiSeisan", "出張旅費精算書", RYOHISEISAN_ON},
        {"KoutsuhiSeisan", "交通費精算書", KOUTSUHISEISAN_ON},
        {"sepa0204", nullptr, nullptr},
        {"KaribaraiSeisan", "仮払い精算書", KARIBARAISEISAN_ON},
        {"sepa0302", nullptr, nullptr},
        {"SeisanIchiran", "精算書一覧表", SEISANICHIRAN_ON}}},
      {"MasterMenu",
       "ﾏｽﾀｰﾒﾝﾃ(&M)",
       {{"BusyoMaster", "部署マスタ", BUSYOMASTER_ON},
        {"SyainMaster", "社員マスタ", SYAINMASTER_ON},
        {"BusyoTantou", "部署別承認担当者マスタ", BUSYOTANTOU_ON}}},
      {"SyouninMenu",
       "承認(&J)",
       {{"SyouninMachiIchiran", "未承認申請書一覧", SYOUNINMACHIICHIRAN_ON},
        {"sepa21", nullptr, nullptr},
        {"SyouninIchiran", "承認済申請一覧", SYOUNINICHIRAN_ON},
        {"KyakkaIchiran", "却下済申請一覧", KYAKKAICHIRAN_ON}}},
      {"KeiriMenu",
       "経理(&M)",
       {{"KeiriSyoninIchiran", "承認済申請書／精算書一覧", KEIRISYONINICHIRAN_ON},
        {"Miseisan", "仮払い未清算一覧", MISEISAN_ON},
        {"Seisanzumi", "完了済み申請書一覧", SEISANZUMI_ON},
        {"sep0401", nullptr, nullptr},
        {"ExportShin", "申請書エクスポート", EXPORTSHIN_ON}}},
      {"HelpMenu", "ヘルプ(&H)", {{"Copyright", "著作権表示", COPYRIGHT_ON}}},
  };
  return table;
}

// Only records the screen id; the screen is opened later by whoever reads OPEN_REQUEST, so a
// second item chosen before then replaces the first request.
void ask_for(const char* screen_id) { state().OPEN_REQUEST = screen_id; }

}  // namespace

// Built once from menu_table: each UTF-8 caption is turned into CP932, and a separator gets an
// empty caption with its separator flag set.
const std::vector<plat::MenuDef>& FORMMENU() {
  static const std::vector<plat::MenuDef> bar = [] {
    std::vector<plat::MenuDef> out;
    for (const Menu& m : menu_table()) {
      plat::MenuDef d{m.name, plat::from_utf8(m.caption), {}};
      for (const Item& i : m.items)
        d.items.push_back(plat::MenuItemDef{i.name, i.caption ? plat::from_utf8(i.caption) : "", i.caption == nullptr});
      out.push_back(std::move(d));
    }
    return out;
  }();
  return bar;
}

void MAINFORM_START() {
  plat::Env& env = plat::env();
  plat::Surface& s = env.surface();
  // One colour per row, in order: row 0 gets 1, row 1 gets 0, row 2 gets 15, row 3 gets 1 and row
  // 4 gets 0.
  static const int colours[5] = {1, 0, 15, 1, 0};
  // Each line runs from column 0 to the last column, so it spans the full width whatever the
  // window's size.
  for (int y = 0; y < 5; ++y) s.line(0, y, s.width() - 1, y, colours[y]);
  env.flush();
  env.set_window_title(texts().VARNEL);
}

void MAINFORM_QUERYCLOSE() {
  const int answer =
      plat::msgbox(texts().CLOSE_QUESTION, plat::Buttons::YesNo, plat::Icon::Question, texts().VARNEL);
  // Any answer other than Yes returns without closing, leaving every screen as it was.
  if (answer == plat::ANSWER_YES) plat::end_program(0);
}

// Left empty on purpose: the screen library already handles the double click on a list row.
void MAINFORM_DBLCLICK() {}

void ENDPROGRAM_ON() { plat::end_program(0); }
void ZANGYOUSINSEI_ON() { ask_for("PX40T01"); }
void BUPPINKOUNYU_ON() { ask_for("PX40T02"); }
void SYOUMOUKOUNYU_ON() { ask_for("PX40T05"); }
void RYOHISHINSEI_ON() { ask_for("PX40T03"); }
void KOUTSUHI_ON() { ask_for("PX40T04"); }
void KARIBARAISHINSEI_ON() { ask_for("PX40T06"); }
void SHINSEILIST_ON() { ask_for("PX40L01"); }
void BUPPINSEISAN_ON() { ask_for("PX40T22"); }
void SYOUMOUHINSEISAN_ON() { ask_for("PX40T25"); }
void RYOHISEISAN_ON() { ask_for("PX40T23"); }
void KOUTSUHISEISAN_ON() { ask_for("PX40T24"); }
void KARIBARAISEISAN_ON() { ask_for("PX40T26"); }
void SEISANICHIRAN_ON() { ask_for("PX40L21"); }
void BUSYOMASTER_ON() { ask_for("PX40M01"); }
void SYAINMASTER_ON() { ask_for("PX40M02"); }
void BUSYOTANTOU_ON() { ask_for("PX40M03"); }
void SYOUNINMACHIICHIRAN_ON() { ask_for("PX40L02"); }
void SYOUNINICHIRAN_ON() { ask_for("PX40L03"); }
void KYAKKAICHIRAN_ON() { ask_for("PX40L04"); }
void KEIRISYONINICHIRAN_ON() { ask_for("PX40L11"); }
void MISEISAN_ON() { ask_for("PX40L12"); }
void SEISANZUMI_ON() { ask_for("PX40L13"); }
void EXPORTSHIN_ON() { ask_for("PX40X01"); }

// Close asks the question first, End ends at once, and Menu looks the item up by name across every
// menu.
void HANDLE_WINDOW_EVENT(const plat::ProgramEvent& e) {
  switch (e.kind) {
    case plat::ProgramEvent::Close:
      MAINFORM_QUERYCLOSE();
      return;
    case plat::ProgramEvent::End:
      // An end signal: the program's own end, without the close question (nobody is there to
      // answer it at a logout).
      plat::end_program(0);
    case plat::ProgramEvent::Menu:
      for (const Menu& m : menu_table())
        for (const Item& i : m.items)
          if (i.on != nullptr && e.name == i.name) {
            i.on();
            return;
          }
      return;
    default:
      return;
  }
}

// Checks for pending events again after each handled one, so events queued by a handler are run in
// the same call; when a take yields nothing, the loop simply checks again.
void PROCESS_WINDOW_EVENTS() {
  plat::Env& env = plat::env();
  while (env.program_event_pending())
    if (std::optional<plat::ProgramEvent> e = env.take_program_event()) HANDLE_WINDOW_EVENT(*e);
}

}  // namespace app
