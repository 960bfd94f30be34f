// What the master scenarios share: each master's controls as a user finds them (key field, 確定,
// mode radios, function-key buttons, the sets each state releases), a small fixture of stored
// records, and script steps that bring a master into a state the way a user does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/schema.h"
#include "platform/cp932.h"
#include "tests/scenario.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace masters_fixture {

inline std::string cp(const char* utf8) { return plat::from_utf8(utf8); }

struct MasterSpec {
  const char* id;
  const char* menu;   // the menu item that opens it
  const char* title;  // UTF-8
  int16_t key, confirm;
  std::array<int16_t, 4> radios;  // 新規, 更新, 照会, 削除
  int16_t esc, f1, f8, f9, f10, f12;
  std::vector<int16_t> protect_all;
  std::array<std::vector<int16_t>, 4> release;  // states 1 to 4
  std::array<int16_t, 2> focus;                 // states 1 and 2
  const char* key_missing;                      // the key's required-field message
  int16_t first_required;                       // the body's first required control
  const char* first_missing;                    // and its message
  const app::TableDef* table;
  const char* stored_key;   // typed to reach the stored record of the fixture
  const char* unknown_key;  // typed to reach no record
};

inline std::vector<int16_t> ids(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int16_t> out;
  for (auto [from, to] : ranges)
    for (int i = from; i <= to; ++i) out.push_back(static_cast<int16_t>(i));
  return out;
}

inline const MasterSpec BUSYO{
    "PX40M01", "BusyoMaster", "部署マスタ", 3, 4, {5, 6, 7, 8}, 13, 14, 15, 16, 17, 18,
    ids({{3, 8}, {11, 11}, {13, 18}}),
    {ids({{3, 8}, {13, 14}}), ids({{11, 11}, {17, 18}}), ids({{15, 15}}), ids({{16, 17}})},
    {3, 11}, "部署コードが未入力です。", 11, "部署名称が未入力です。", &app::BUSYOMASTER, "01", "99"};

inline const MasterSpec TANTOU{
    "PX40M03", "BusyoTantou", "部署別承認担当者マスタ", 4, 5, {6, 7, 8, 9}, 21, 22, 23, 24, 25, 26,
    ids({{4, 9}, {12, 12}, {14, 15}, {17, 18}, {20, 26}}),
    {ids({{4, 9}, {21, 22}}), ids({{12, 12}, {14, 15}, {17, 18}, {20, 20}, {25, 26}}), ids({{23, 23}}),
     ids({{24, 24}})},
    {4, 12}, "部署コードが未入力です。", 12, "承認者コードが未入力です。", &app::SYONINTANTOUMASTER, "01", "99"};

inline const MasterSpec SYAIN{
    "PX40M02", "SyainMaster", "社員マスタ", 6, 7, {8, 9, 10, 11}, 57, 58, 59, 60, 61, 62,
    ids({{6, 11}, {14, 15}, {17, 17}, {19, 19}, {21, 22}, {24, 30}, {32, 34}, {36, 36}, {38, 38},
         {40, 40}, {42, 42}, {45, 45}, {48, 55}, {57, 62}}),
    {ids({{6, 11}, {57, 58}}),
     ids({{14, 15}, {17, 17}, {19, 19}, {21, 22}, {24, 30}, {32, 34}, {36, 36}, {38, 38}, {40, 40},
          {42, 42}, {45, 45}, {48, 55}, {61, 62}}),
     ids({{59, 59}}), ids({{60, 61}})},
    {6, 14}, "社員コードが未入力です。", 14, "社員名（姓）が未入力です。", &app::SYAINMASTER, "E1", "E9"};

inline const MasterSpec* const MASTERS[] = {&BUSYO, &TANTOU, &SYAIN};

inline int16_t& hwnd_of(const MasterSpec& m) {
  app::AppState& st = app::state();
  if (m.table == &app::BUSYOMASTER) return st.PX40M01_HWND;
  if (m.table == &app::SYAINMASTER) return st.PX40M02_HWND;
  return st.PX40M03_HWND;
}

// The state the master's protect pattern shows: 1 to 4, or 0 when it is none of them.
inline int state_of(const MasterSpec& m) {
  std::vector<int16_t> released;
  for (int16_t id : m.protect_all)
    if (VMR_GETPROTECT(id) == 0) released.push_back(id);
  for (int n = 0; n < 4; ++n) {
    std::vector<int16_t> want = m.release[static_cast<size_t>(n)];
    std::sort(want.begin(), want.end());
    if (released == want) return n + 1;
  }
  return 0;
}

// The mode the radios show (1 to 4, 0 for none).
inline int mode_of(const MasterSpec& m) {
  for (size_t i = 0; i < 4; ++i)
    if (VMR_GETCHECK(m.radios[i]) == 1) return static_cast<int>(i + 1);
  return 0;
}

// A control's text without its padding.
inline std::string text_of(int16_t id) { return plat::trim_right(VMR_GETWINDOWTEXT(id)); }

// An employee with everything the employee master requires.
inline app::SyainMasterRecord complete_employee(const std::string& code, const char* sei, const char* mei,
                                                const std::string& busyo, const std::string& login,
                                                const std::string& password) {
  app::SyainMasterRecord e = scenario::employee(code, sei, mei, busyo, login, password);
  e.KINMUSTARTHH = "09";
  e.KINMUSTARTMM = "00";
  e.KINMUENDHH = "18";
  e.KINMUENDMM = "00";
  e.KYUYOTANKA = 250000;
  return e;
}

// The fixture: departments 01 and 02, employees E1 and E2, the approvers of department 01.
inline void seed_fixture() {
  scenario::seed(app::BUSYOMASTER, {app::BusyoMasterRecord{"01", cp("総務部")}.encode(),
                                    app::BusyoMasterRecord{"02", cp("営業部")}.encode()});
  app::SyainMasterRecord e1 = complete_employee("E1", "山田", "太郎", "01", "yamada", "pw");
  app::SyainMasterRecord e2 = complete_employee("E2", "佐藤", "花子", "02", "sato", "pw2");
  e1.BUSYONAME = cp("総務部");
  e2.BUSYONAME = cp("営業部");
  scenario::seed(app::SYAINMASTER, {e1.encode(), e2.encode()});
  scenario::seed(app::SYONINTANTOUMASTER, {scenario::approvers("01", {{"E1", "山田太郎"}}).encode()});
}

// The DataBase folder of an office seeded with the fixture, made once per test binary: a test that
// runs the office many times copies it (scenario::Program::copy_database).
inline const std::string& seeded_office() {
  static const std::string db = [] {
    scenario::Program setup;
    seed_fixture();
    return setup.folder + "DataBase/";
  }();
  return db;
}

// Opens the master from the menu (the run starts without the login: every menu usable).
inline void open_master(scenario::Program& run, const MasterSpec& m) {
  run.menu(m.menu).then([&m] {
    ASSERT_NE(hwnd_of(m), 0);
    ASSERT_EQ(state_of(m), 1);
  });
}

// Types the key into the key field (state 1, its focus), chooses the mode and presses 確定.
inline void confirm_key(scenario::Program& run, const MasterSpec& m, const std::string& key_utf8, int mode) {
  if (!key_utf8.empty()) run.type(key_utf8);
  run.click(m.radios[static_cast<size_t>(mode - 1)]).click(m.confirm);
}

// Every record of the master's table.
inline std::vector<std::string> stored(const MasterSpec& m) { return scenario::all_records(*m.table); }

}  // namespace masters_fixture
