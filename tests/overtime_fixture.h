// The office the overtime scenarios run in, and what they look at: department 01 with its
// approvers 2001 (slot 1) and 2002 (slot 2, slot 3 empty), the applicant 1001, both approvers
// with approval authority (2002 with accounting authority too), and 3001, an employee with
// approval authority who is no approver of department 01. Stored requests and register entries
// as the screens leave them; the rows of the current list; the boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/screens.h"
#include "platform/cp932.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace overtime_fixture {

using scenario::Program;
using scenario::entries_stored;
using scenario::entry_of;
using scenario::expect_box;
using scenario::form_of;
using scenario::forms_stored;
using scenario::remove_entry;
using scenario::restatus;
using Ids = std::vector<int>;

inline std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

inline const std::string VARNEL = "Varnel";

inline void seed_office() {
  app::BusyoMasterRecord b;
  b.BUSYOCODE = "01";
  b.BUSYONAME = plat::from_utf8("総務部");
  scenario::seed(app::BUSYOMASTER, {b.encode()});
  app::SyainMasterRecord sato = scenario::employee("2001", "佐藤", "一郎", "01", "sato", "pw");
  sato.SYONINKENGEN = 1;
  app::SyainMasterRecord suzuki = scenario::employee("2002", "鈴木", "次郎", "01", "suzuki", "pw");
  suzuki.SYONINKENGEN = 1;
  suzuki.KEIRIKENGEN = 1;
  app::SyainMasterRecord tanaka = scenario::employee("3001", "田中", "三郎", "02", "tanaka", "pw");
  tanaka.SYONINKENGEN = 1;
  scenario::seed(app::SYAINMASTER, {scenario::employee("1001", "山田", "太郎", "01", "yamada", "pw").encode(),
                                    sato.encode(), suzuki.encode(), tanaka.encode()});
  scenario::seed(app::SYONINTANTOUMASTER,
                 {scenario::approvers("01", {{"2001", "佐藤一郎"}, {"2002", "鈴木次郎"}}).encode()});
}

// --- records

inline std::vector<app::ZangyouShinseiTranRecord> requests_stored() {
  std::vector<app::ZangyouShinseiTranRecord> out;
  for (const std::string& r : scenario::all_records(app::ZANGYOUSHINSEITRAN))
    out.push_back(app::ZangyouShinseiTranRecord::decode(r));
  return out;
}

inline std::optional<app::ZangyouShinseiTranRecord> request_of(const std::string& number) {
  for (const app::ZangyouShinseiTranRecord& r : requests_stored())
    if (r.SHINSEINUMBER == number) return r;
  return std::nullopt;
}

// Every stored request's bytes, in number order.
inline std::vector<std::string> request_bytes() { return scenario::all_records(app::ZANGYOUSHINSEITRAN); }
inline std::vector<std::string> entry_bytes() { return scenario::all_records(app::SHINSEITRAN); }

// A stored request of the applicant 1001 as the entry screen writes it: 2.5 hours, two reason
// lines, approvers 2001 and 2002.
inline app::ZangyouShinseiTranRecord request(const std::string& number, std::array<uint8_t, 3> decisions = {0, 0, 0}) {
  app::ZangyouShinseiTranRecord r;
  r.SHINSEINUMBER = number;
  r.SYAINNUMBER = "1001";
  r.SYAINNAME = plat::from_utf8("山田太郎");
  r.SHINSEIDATE = "2026/12/01";
  r.ZANGYOUJIKAN = 2.5f;
  r.ZANGYOURIYUU = {plat::from_utf8("月末の締め処理"), plat::from_utf8("請求書の確認"), ""};
  r.SYONINCODE = {"2001", "2002", ""};
  r.SYONINNAME = {plat::from_utf8("佐藤一郎"), plat::from_utf8("鈴木次郎"), ""};
  r.SYONINSTATUS = decisions;
  return r;
}

// The register entry of a request as the screens leave it.
inline app::ShinseiTranRecord entry(const app::ZangyouShinseiTranRecord& r, uint8_t status,
                                    std::array<uint8_t, 3> acted = {0, 0, 0}) {
  app::ShinseiTranRecord e;
  e.SHINSEINUMBER = r.SHINSEINUMBER;
  e.SYAINNUMBER = r.SYAINNUMBER;
  e.SYAINNAME = r.SYAINNAME;
  e.SHINSEIID = "PX40T01";
  e.SHINSEINAIYOU = plat::from_utf8("残業申請書");
  e.SHINSEISTATUS = status;
  e.SYONINCODE = r.SYONINCODE;
  e.SYONINFLAG = acted;
  return e;
}

// Seeds a request and its register entry.
inline void seed_request(const app::ZangyouShinseiTranRecord& r, uint8_t status, std::array<uint8_t, 3> acted = {0, 0, 0}) {
  scenario::seed(app::ZANGYOUSHINSEITRAN, {r.encode()});
  scenario::seed(app::SHINSEITRAN, {entry(r, status, acted).encode()});
}

// --- the screen

inline std::string text(int id) { return VMR_GETWINDOWTEXT(static_cast<int16_t>(id)); }
inline int check(int id) { return VMR_GETCHECK(static_cast<int16_t>(id)); }

// The released controls among `ids` on the current level, in id order.
inline Ids released_of(const Ids& ids) {
  Ids out;
  for (int id : ids)
    if (VMR_GETPROTECT(static_cast<int16_t>(id)) == 0) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

// The ids 1 to 300 in use on the current level.
inline Ids controls_in_use() {
  Ids out;
  for (int id = 1; id <= 300; ++id)
    if (vmrgui::state().OBJECT_TABLE[static_cast<size_t>(id)].IN_USE == 1) out.push_back(id);
  return out;
}

// The request numbers of the current list's rows, in order.
inline std::vector<std::string> list_numbers() {
  std::vector<std::string> out;
  for (int16_t i = 0;; ++i) {
    const std::string r = VMR_GETTEXT(7, i);
    if (r.empty()) return out;
    out.push_back(r.substr(0, 8));
  }
}

// --- a hand-over no list makes: the menu item 物品購入申請 (open request "PX40T02", usable for
// every employee) stands in for a list that hands `number` and `view_only` to the screen
// `target` (a view-only approval, a row the user would not be offered).
struct Launch {
  std::string target, number;
  int16_t view_only = 0;
};

inline Launch& launch() {
  static Launch l;
  return l;
}

inline void launch_create() {
  app::AppState& st = app::state();
  st.SELECTED_REQUEST_NUMBER = launch().number;
  st.VIEW_ONLY_FLAG = launch().view_only;
  (void)app::open_screen(launch().target);
}

// Call after the Program is made (it registers the real screens).
inline void hand_over_through_menu(const std::string& target, const std::string& number, int16_t view_only) {
  launch() = Launch{target, number, view_only};
  app::register_screen("PX40T02", launch_create, nullptr);
}
inline const char* const LAUNCH_MENU = "BuppinKounyu";

}  // namespace overtime_fixture
