// CREATEDATABASE and the table definitions (tabled in schema.h).
//
// The steps, in order: the folder; the check that no table lost its index while its data file
// still holds records (nothing is touched before it passes); the catalogue when it is missing;
// the registration of every table whose index file is missing; the opening of the catalogue;
// the index header and key definitions of each registered table. Every result of the database
// library is checked: a half-made database never runs on.
#include "app/schema.h"

#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/qdb.h"
#include "vmrgui/vmrgui.h"

namespace app {

const TableDef CONTROLMASTER{"CONTROLMASTER", "PX40CTL", 288, {{{"CONTROLNAME", 1, 32, 1}}}};
const TableDef BUSYOMASTER{"BUSYOMASTER", "PX40M01", 42, {{{"BUSYOCODE", 1, 2, 1}}}};
const TableDef SYAINMASTER{"SYAINMASTER",
                           "PX40M02",
                           234,
                           {{{"SYAINCODE", 1, 8, 1}}, {{"SYAINKANA", 1, 20, 29}}, {{"LOGINNAME", 1, 16, 49}}}};
const TableDef SYONINTANTOUMASTER{"SYONINTANTOUMASTER", "PX40M03", 86, {{{"BUSYOCODE", 1, 2, 1}}}};
const TableDef SHINSEITRAN{"SHINSEITRAN", "PX40T00", 102,
                           {{{"SHINSEINUMBER", 1, 8, 1}}, {{"SYAINNUMBER", 1, 8, 9}}}};
const TableDef ZANGYOUSHINSEITRAN{"ZANGYOUSHINSEITRAN", "PX40T01", 317,
                                  {{{"SHINSEINUMBER", 1, 8, 1}}, {{"SYAINNUMBER", 1, 8, 9}}}};
const TableDef KINSHINSEITRAN{
    "KINSHINSEITRAN",
    "PX40T02",
    521,
    {{{"SHINSEINUMBER", 1, 8, 1}, {"DENPYOTYPE", 9, 1, 37}}, {{"SYAINNUMBER", 1, 8, 9}, {"DENPYOTYPE", 9, 1, 37}}}};

const std::array<const TableDef*, 7> TABLES = {&CONTROLMASTER,  &BUSYOMASTER,        &SYAINMASTER,
                                               &SYONINTANTOUMASTER, &SHINSEITRAN, &ZANGYOUSHINSEITRAN,
                                               &KINSHINSEITRAN};

std::string data_path(const TableDef& t) { return std::string(DATABASE_FOLDER) + "\\" + t.base; }

namespace {

// The key of section VARNEL, or its default when the key is missing or empty.
std::string setting(const char* key, const char* fallback) {
  std::string v = GETINI(VMRGUI_INI, "VARNEL", key);
  return v.empty() ? std::string(fallback) : v;
}

// Ends the start-up: the database is not what the program can run on.
[[noreturn]] void stop(const std::string& table, const char* step) {
  const FrameTexts& t = texts();
  std::string text = t.DB_NOT_READY + "\r" + t.DB_TABLE + table + "\r" + t.DB_STEP + step + "\r" +
                     t.DB_CANNOT_GO_ON;
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, t.VARNEL);
  plat::end_program(1);
}

// True when the data file exists and holds at least one byte, or cannot be looked at (then
// it may hold records, and they must not be lost).
bool data_file_holds_records(const std::string& path) {
  if (!plat::file_exists(path)) return false;
  const int fn = plat::free_file();
  if (fn == 0) return true;
  if (plat::open_binary(fn, path, plat::Share::Shared, false) != 0) return true;
  plat::FileGuard guard(fn);
  return plat::file_length(fn) != 0;
}

void create_table(const TableDef& t) {
  vmrdb::IndexHeader h;
  h.table_name = plat::pad_bytes(t.name, 256);
  h.path = plat::pad_bytes(data_path(t), 256);
  h.key_count = static_cast<int32_t>(t.keys.size());
  h.record_length = t.record_length;
  h.scramble_flag = 1;
  if (vmrdb::QDB_CREATE_HEAD(t.name, h) != -1) stop(t.name, "QDB_CREATE_HEAD");
  for (size_t k = 0; k < t.keys.size(); ++k) {
    vmrdb::KeyDefinition kd;
    for (size_t s = 0; s < t.keys[k].size(); ++s) {
      const KeyPart& p = t.keys[k][s];
      kd.set_name(static_cast<int>(s), p.field);
      kd.key_positions[s] = p.key_position;
      kd.lengths[s] = p.length;
      kd.record_positions[s] = p.record_position;
    }
    if (vmrdb::QDB_CREATE_KEY(static_cast<int16_t>(k + 1), kd) != -1) stop(t.name, "QDB_CREATE_KEY");
  }
}

}  // namespace

std::string DATABASE_PASSWORD() { return setting("DATABASE_PASSWORD", "708964"); }
std::string GUEST_LOGIN_WORD() { return setting("GUEST_LOGIN_WORD", "plomb"); }
std::string ADMIN_LOGIN_NAME() { return setting("ADMIN_LOGIN_NAME", "pxadmin"); }
std::string ADMIN_LOGIN_PASSWORD() { return setting("ADMIN_LOGIN_PASSWORD", "qorvelantupinex"); }

void CREATEDATABASE() {
  if (!plat::dir_exists(DATABASE_FOLDER)) {
    const int rc = plat::make_dir(DATABASE_FOLDER);
    if (rc != 0) plat::raise_error(rc, "CREATEDATABASE");
  }

  // A table whose index is gone would be made anew, and making it empties its data file. When
  // that file holds records they are the company's forms: stop before anything is changed.
  std::vector<const TableDef*> fresh;
  for (const TableDef* t : TABLES) {
    if (plat::file_exists(data_path(*t) + ".IDX")) continue;
    const std::string dat = data_path(*t) + ".DAT";
    if (data_file_holds_records(dat)) {
      const FrameTexts& x = texts();
      plat::msgbox(x.INDEX_LOST + data_path(*t) + ".IDX\r" + x.INDEX_LOST_HELP, plat::Buttons::Ok,
                   plat::Icon::Stop, x.VARNEL);
      plat::end_program(1);
    }
    fresh.push_back(t);
  }

  const std::string password = DATABASE_PASSWORD();
  if (!plat::file_exists(CATALOGUE_PATH) && vmrdb::QDB_CREATE_DATABASE(CATALOGUE_PATH, password) != -1)
    stop("PX40.QDB", "QDB_CREATE_DATABASE");
  for (const TableDef* t : fresh)
    if (vmrdb::QDB_INSERT_DATABASE(CATALOGUE_PATH, t->name, data_path(*t)) != -1)
      stop(t->name, "QDB_INSERT_DATABASE");
  if (vmrdb::QDB_OPEN_DATABASE(CATALOGUE_PATH, password) != -1) stop("PX40.QDB", "QDB_OPEN_DATABASE");
  for (const TableDef* t : fresh) create_table(*t);
}

}  // namespace app
