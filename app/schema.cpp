// CREATEDATABASE and the table definitions (tabled in schema.h).
//
// The steps, in order: the folder; the check that no table lost its index (missing, or holding
// nothing) while its data file still holds records, and that the catalogue is there when tables
// are (nothing is touched before they pass); the opening of the catalogue; the check that it
// lists every table whose files are there, and that every table it lists still has them (a
// table it lists was made: its two files gone, or holding nothing, are what a sync tool, an
// antivirus or a half-done restore leaves, and made anew it would be an empty table in the place
// of the company's records); the registration of every table it does not list; the index header
// and key definitions of each such table. Every result of the database library is checked: a
// half-made database never runs on.
//
// A first start makes its catalogue under NEW_CATALOGUE_PATH and puts it in place only once the
// seven tables are made (QDB_PLACE_DATABASE): a catalogue in place always lists tables that were
// made, and a first start killed half-way leaves no catalogue in place but that one, beside
// tables that hold no record, which the next start makes anew. (A table made and never written
// is an index file with its header and key definitions and an empty data file: never an index
// that holds nothing.)
#include "app/schema.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "app/appstate.h"
#include "app/lostfolder.h"
#include "app/records.h"
#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "vmrdb/qdb.h"
#include "vmrgui/vmrgui.h"

namespace app {

namespace {

// A key part on the field `member` of its record, as the record's table places it; its
// position in the key is given by key().
template <class R, class M>
consteval KeyPart part(const char* name, M R::*member) {
  const Field f = field_of(member);
  return {name, 0, static_cast<int16_t>(f.width), static_cast<int16_t>(f.at + 1)};
}

// A key of parts that follow each other in the 64-byte key, from its first byte.
std::vector<KeyPart> key(std::initializer_list<KeyPart> parts) {
  std::vector<KeyPart> out(parts);
  int16_t at = 1;
  for (KeyPart& p : out) {
    p.key_position = at;
    at = static_cast<int16_t>(at + p.length);
  }
  return out;
}

using Ctl = ControlMasterRecord;
using Busyo = BusyoMasterRecord;
using Syain = SyainMasterRecord;
using Tantou = SyoninTantouMasterRecord;
using Entry = ShinseiTranRecord;
using Zangyou = ZangyouShinseiTranRecord;
using Kin = KinShinseiTranRecord;

}  // namespace

const TableDef CONTROLMASTER{"CONTROLMASTER", "PX40CTL", Ctl::LENGTH, {key({part("CONTROLNAME", &Ctl::CONTROLNAME)})}};
const TableDef BUSYOMASTER{"BUSYOMASTER", "PX40M01", Busyo::LENGTH, {key({part("BUSYOCODE", &Busyo::BUSYOCODE)})}};
const TableDef SYAINMASTER{"SYAINMASTER",
                           "PX40M02",
                           Syain::LENGTH,
                           {key({part("SYAINCODE", &Syain::SYAINCODE)}), key({part("SYAINKANA", &Syain::SYAINKANA)}),
                            key({part("LOGINNAME", &Syain::LOGINNAME)})}};
const TableDef SYONINTANTOUMASTER{"SYONINTANTOUMASTER", "PX40M03", Tantou::LENGTH,
                                  {key({part("BUSYOCODE", &Tantou::BUSYOCODE)})}};
const TableDef SHINSEITRAN{"SHINSEITRAN", "PX40T00", Entry::LENGTH,
                           {key({part("SHINSEINUMBER", &Entry::SHINSEINUMBER)}),
                            key({part("SYAINNUMBER", &Entry::SYAINNUMBER)})}};
const TableDef ZANGYOUSHINSEITRAN{"ZANGYOUSHINSEITRAN", "PX40T01", Zangyou::LENGTH,
                                  {key({part("SHINSEINUMBER", &Zangyou::SHINSEINUMBER)}),
                                   key({part("SYAINNUMBER", &Zangyou::SYAINNUMBER)})}};
// A money form is keyed by its number (or its applicant) and then its kind.
const TableDef KINSHINSEITRAN{"KINSHINSEITRAN", "PX40T02", Kin::LENGTH,
                              {key({part("SHINSEINUMBER", &Kin::SHINSEINUMBER), part("DENPYOTYPE", &Kin::DENPYOTYPE)}),
                               key({part("SYAINNUMBER", &Kin::SYAINNUMBER), part("DENPYOTYPE", &Kin::DENPYOTYPE)})}};

const std::array<const TableDef*, 7> TABLES = {&CONTROLMASTER,  &BUSYOMASTER,        &SYAINMASTER,
                                               &SYONINTANTOUMASTER, &SHINSEITRAN, &ZANGYOUSHINSEITRAN,
                                               &KINSHINSEITRAN};

std::string data_path(const TableDef& t) { return std::string(DATABASE_FOLDER) + "\\" + t.base; }

namespace {

constexpr const char* SECRETS_SECTION = "VARNEL";

// The key of section VARNEL: its built-in default when no settings file exists at all, else the
// file's value (empty when the key is missing or empty there); nullopt (with the file's state in
// `file`) when a settings file exists but is not whole, whose secrets nothing may replace.
std::optional<std::string> setting(const char* key, const char* fallback, plat::SettingsFileState& file) {
  plat::CheckedSetting s = plat::read_setting_checked(VMRGUI_INI, SECRETS_SECTION, key);
  file = std::move(s.file);
  if (!file.exists) return std::string(fallback);
  if (file.fault != plat::SettingsFault::None) return std::nullopt;
  return std::move(s.value);
}

// A built-in login's setting; the empty text, which no login matches, when the file is not
// whole or does not name the login.
std::string login_setting(const char* key, const char* fallback) {
  plat::SettingsFileState file;
  return setting(key, fallback, file).value_or(std::string());
}

// Ends the start-up over a settings file that is not whole: the file and the reason.
[[noreturn]] void stop_on_settings(const plat::SettingsFileState& file) {
  const FrameTexts& t = texts();
  const std::string at_line = std::to_string(file.line) + t.SETTINGS_LINE;
  std::string reason;
  switch (file.fault) {
    case plat::SettingsFault::NoPermission: reason = t.SETTINGS_NO_PERMISSION; break;
    case plat::SettingsFault::FolderClosed: reason = t.SETTINGS_FOLDER_CLOSED; break;
    case plat::SettingsFault::NotAFolder: reason = t.SETTINGS_NOT_A_FOLDER; break;
    case plat::SettingsFault::NotAFile: reason = t.SETTINGS_NOT_A_FILE; break;
    case plat::SettingsFault::LinkNowhere: reason = t.SETTINGS_LINK_NOWHERE; break;
    case plat::SettingsFault::TooLarge: reason = t.SETTINGS_TOO_LARGE; break;
    case plat::SettingsFault::Empty: reason = t.SETTINGS_EMPTY; break;
    case plat::SettingsFault::Utf16: reason = t.SETTINGS_UTF16; break;
    case plat::SettingsFault::NulBytes: reason = at_line + t.SETTINGS_NUL; break;
    case plat::SettingsFault::Cut: reason = at_line + t.SETTINGS_CUT; break;
    case plat::SettingsFault::KeyOutsideSection: reason = at_line + t.SETTINGS_KEY_OUTSIDE; break;
    case plat::SettingsFault::SectionSpelling: reason = at_line + t.SETTINGS_SECTION_SPELLING; break;
    case plat::SettingsFault::RepeatedSection:
      reason = at_line + t.SETTINGS_SECTION + file.header + t.SETTINGS_REPEATED;
      break;
    case plat::SettingsFault::NoSection: reason = t.SETTINGS_NO_SECTION; break;
    case plat::SettingsFault::ReadFailed:
    case plat::SettingsFault::None: reason = t.SETTINGS_READ_FAILED; break;
  }
  plat::msgbox(t.SETTINGS_UNREADABLE + file.path + "\r" + reason + "\r" + t.SETTINGS_FIX, plat::Buttons::Ok,
               plat::Icon::Stop, t.VARNEL);
  plat::end_program(1);
}

// Ends the start-up over a folder or file the program cannot write. (This and the two stops
// below first tell a DataBase folder whose file server cannot be reached: its client answers
// every look as if nothing were there, and no write gets through.)
[[noreturn]] void stop_unwritable(const std::string& what, const std::string& path) {
  stop_if_folder_lost();
  const FrameTexts& t = texts();
  plat::msgbox(what + path + "\r" + t.CHECK_PERMISSIONS, plat::Buttons::Ok, plat::Icon::Stop, t.VARNEL);
  plat::end_program(1);
}

// Ends the start-up: the database is not what the program can run on.
[[noreturn]] void stop(const std::string& table, const char* step) {
  stop_if_folder_lost();
  const FrameTexts& t = texts();
  std::string text = t.DB_NOT_READY + "\r" + t.DB_TABLE + table + "\r" + t.DB_STEP + step + "\r" +
                     t.DB_CANNOT_GO_ON;
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, t.VARNEL);
  plat::end_program(1);
}

// The length of the file at `path`: -1 when it is missing, or cannot be looked at (then it
// may hold anything, and the library's open tells what it is).
int64_t length_of(const std::string& path) {
  if (!plat::file_exists(path)) return -1;
  const int fn = plat::free_file();
  if (fn == 0 || plat::open_binary(fn, path, plat::Share::Shared, false) != 0) return -1;
  plat::FileGuard guard(fn);
  return plat::file_length(fn);
}

// What the start finds of one of a table's files: missing, holding nothing, or holding bytes
// (or it cannot be looked at: then it may hold records, and they must not be lost).
enum class Held { Missing, Empty, Bytes };
Held held_in(const std::string& path) {
  if (!plat::file_exists(path)) return Held::Missing;
  return length_of(path) == 0 ? Held::Empty : Held::Bytes;
}

// Ends the start-up over tables it cannot run on: the lines that name them, then what to do.
[[noreturn]] void stop_on_tables(const std::vector<std::string>& lines, const std::string& help) {
  stop_if_folder_lost();
  const FrameTexts& x = texts();
  std::string text;
  for (const std::string& l : lines) text += l + "\r";
  plat::msgbox(text + help, plat::Buttons::Ok, plat::Icon::Stop, x.VARNEL);
  plat::end_program(1);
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

std::string DATABASE_PASSWORD() {
  static const char* const BUILT_IN = "708964";
  plat::SettingsFileState file;
  std::optional<std::string> v = setting("DATABASE_PASSWORD", BUILT_IN, file);
  if (!v) stop_on_settings(file);
  // Not a way in: a catalogue made with another password is refused by its own check.
  return v->empty() ? std::string(BUILT_IN) : *v;
}
std::string GUEST_LOGIN_WORD() { return login_setting("GUEST_LOGIN_WORD", "plomb"); }
std::string ADMIN_LOGIN_NAME() { return login_setting("ADMIN_LOGIN_NAME", "pxadmin"); }
std::string ADMIN_LOGIN_PASSWORD() { return login_setting("ADMIN_LOGIN_PASSWORD", "qorvelantupinex"); }

void check_working_folder() {
  const FrameTexts& t = texts();
  // Absolute paths: the box names what the user can find.
  const std::string work = plat::working_folder();
  if (!plat::may_write(work)) stop_unwritable(t.FOLDER_NOT_WRITABLE, work);
  const std::string folder = work + "DataBase";
  if (!plat::dir_exists(folder)) return;
  if (!plat::may_write(folder)) stop_unwritable(t.DATABASE_FOLDER_NOT_WRITABLE, folder);
  std::vector<std::string> files{folder + "/PX40.QDB", folder + "/PX40.QDB.NEW", folder + "/PX40.WRK"};
  for (const TableDef* table : TABLES) {
    files.push_back(folder + "/" + table->base + ".IDX");
    files.push_back(folder + "/" + table->base + ".DAT");
  }
  // Every file the program opens for writing; one still to be made is written by the folder.
  for (const std::string& f : files)
    if (plat::file_exists(f) && !plat::may_write(f)) stop_unwritable(t.DATABASE_FILE_NOT_WRITABLE, f);
}

void check_shared_folder() {
  const FrameTexts& t = texts();
  const std::string work = plat::working_folder();
  const std::string folder = plat::dir_exists(work + "DataBase") ? work + "DataBase" : work;
  const plat::ShareCheck check = plat::check_sharing(folder);
  std::string why;
  switch (check.fault) {
    case plat::ShareFault::None: return;
    case plat::ShareFault::ProbeFile: why = t.SHARE_PROBE_FILE + check.detail + t.SHARE_END; break;
    case plat::ShareFault::LockFailed: why = t.SHARE_LOCK_FAILED + check.detail + t.SHARE_END; break;
    case plat::ShareFault::LockNotSeen: why = t.SHARE_LOCK_NOT_SEEN; break;
    case plat::ShareFault::LocalLocks: why = t.SHARE_LOCAL_LOCKS + check.detail + t.SHARE_END; break;
    case plat::ShareFault::ClientCache:
      why = t.SHARE_CLIENT_CACHE + check.detail + t.SHARE_END + t.SHARE_CACHE_FIX;
      break;
    case plat::ShareFault::VolumeHidden:
      why = t.SHARE_VOLUME_HIDDEN + check.detail + t.SHARE_END + t.SHARE_VOLUME_FIX;
      break;
    case plat::ShareFault::FuseLocks: why = t.SHARE_FUSE + check.detail + t.SHARE_END + t.SHARE_FUSE_FIX; break;
    case plat::ShareFault::ClientWriteback:
      why = t.SHARE_WRITEBACK + check.detail + t.SHARE_END + t.SHARE_WRITEBACK_FIX;
      break;
    case plat::ShareFault::ClientUnread: why = t.SHARE_CLIENT_UNREAD + check.detail + t.SHARE_END; break;
    case plat::ShareFault::Lost: stop_on_lost_folder();
  }
  plat::msgbox(t.FOLDER_NOT_SHARED + folder + "\r" + why + "\r" + t.SHARE_FIX, plat::Buttons::Ok, plat::Icon::Stop,
               t.VARNEL);
  plat::end_program(1);
}

void check_settings_file() {
  const plat::SettingsFileState file = plat::inspect_settings_file(VMRGUI_INI, SECRETS_SECTION);
  if (file.exists && file.fault != plat::SettingsFault::None) stop_on_settings(file);
}

void CREATEDATABASE() {
  if (!plat::dir_exists(DATABASE_FOLDER)) {
    // A file (or anything else) under the folder's name is not made into a folder: words, not
    // the internal error a failed mkdir would give.
    if (plat::name_taken(DATABASE_FOLDER)) {
      const FrameTexts& x = texts();
      plat::msgbox(x.DATABASE_NOT_FOLDER + plat::working_folder() + "DataBase\r" + x.DATABASE_NOT_FOLDER_HELP,
                   plat::Buttons::Ok, plat::Icon::Stop, x.VARNEL);
      plat::end_program(1);
    }
    const int rc = plat::make_dir(DATABASE_FOLDER);
    if (rc != 0) plat::raise_error(rc, "CREATEDATABASE");
  }

  // A table whose index is gone would be made anew, and making it empties its data file. When
  // that file holds records they are the company's forms: stop before anything is changed. An
  // index file that holds nothing is as lost as a missing one (the library reads no table from
  // it).
  const FrameTexts& x = texts();
  struct Found {
    const TableDef* table;
    Held idx, dat;
    bool fresh;  // made anew, unless the catalogue lists it
  };
  std::vector<Found> found;
  std::vector<std::string> lost;
  for (const TableDef* t : TABLES) {
    const std::string idx = data_path(*t) + ".IDX";
    Found f{t, held_in(idx), held_in(data_path(*t) + ".DAT"), false};
    if (f.idx != Held::Bytes && f.dat == Held::Bytes)
      lost.push_back((f.idx == Held::Missing ? x.INDEX_LOST : x.INDEX_EMPTY) + idx);
    f.fresh = f.idx != Held::Bytes && f.dat != Held::Bytes;
    found.push_back(f);
  }
  if (!lost.empty()) stop_on_tables(lost, x.INDEX_LOST_HELP);
  // Tables there already need the catalogue that lists them: a new one would not. (Anything in
  // the catalogue's place counts as one: its open names what it is.) A first start that did not
  // finish left its own catalogue, and the tables it made hold no record: they are made anew.
  const bool had_catalogue = plat::name_taken(CATALOGUE_PATH);
  if (!had_catalogue && plat::name_taken(NEW_CATALOGUE_PATH))
    for (Found& f : found) f.fresh = f.fresh || f.dat != Held::Bytes;
  const auto fresh_count = std::count_if(found.begin(), found.end(), [](const Found& f) { return f.fresh; });
  if (!had_catalogue && fresh_count != static_cast<std::ptrdiff_t>(TABLES.size()))
    stop_on_tables({x.CATALOGUE_LOST + CATALOGUE_PATH}, x.CATALOGUE_LOST_HELP);

  const std::string password = DATABASE_PASSWORD();
  const char* const catalogue = had_catalogue ? CATALOGUE_PATH : NEW_CATALOGUE_PATH;
  if (!had_catalogue && vmrdb::QDB_CREATE_DATABASE(catalogue, password) != -1) stop("PX40.QDB", "QDB_CREATE_DATABASE");
  // Opened first, so that a wrong password writes nothing, and that what the catalogue lists is
  // known before a table is registered.
  if (vmrdb::QDB_OPEN_DATABASE(catalogue, password) != -1) stop("PX40.QDB", "QDB_OPEN_DATABASE");
  // A table whose files are there but that the catalogue does not list (its entry zeroed or
  // overwritten) cannot be read at all: the catalogue is damaged.
  std::vector<std::string> unlisted;
  for (const Found& f : found)
    if (!f.fresh && vmrdb::QDB_OPEN_RECORD(f.table->name) != -1)
      unlisted.push_back(x.DB_TABLE + f.table->name + " (" + data_path(*f.table) + ")");
  if (!unlisted.empty()) {
    unlisted.insert(unlisted.begin(), x.CATALOGUE_UNLISTED + CATALOGUE_PATH);
    stop_on_tables(unlisted, x.CATALOGUE_LOST_HELP);
  }
  // A table the catalogue lists was made, and its files were there: both gone, or both holding
  // nothing, or the one gone and the other emptied, its records are lost, not new.
  std::vector<std::string> gone;
  for (const Found& f : found) {
    if (!f.fresh || vmrdb::QDB_OPEN_RECORD(f.table->name) != -1) continue;
    const std::string base = data_path(*f.table);
    gone.push_back(x.DB_TABLE + f.table->name);
    gone.push_back((f.idx == Held::Missing ? x.INDEX_LOST : x.INDEX_EMPTY) + base + ".IDX");
    gone.push_back((f.dat == Held::Missing ? x.DATA_LOST : x.DATA_EMPTY) + base + ".DAT");
  }
  if (!gone.empty()) {
    gone.insert(gone.begin(), x.TABLE_FILES_GONE + CATALOGUE_PATH);
    stop_on_tables(gone, x.TABLE_FILES_GONE_HELP);
  }
  for (const Found& f : found)
    if (f.fresh && vmrdb::QDB_INSERT_DATABASE(catalogue, f.table->name, data_path(*f.table)) != -1)
      stop(f.table->name, "QDB_INSERT_DATABASE");
  for (const Found& f : found)
    if (f.fresh) create_table(*f.table);
  if (!had_catalogue && vmrdb::QDB_PLACE_DATABASE(CATALOGUE_PATH) != -1) stop("PX40.QDB", "QDB_PLACE_DATABASE");
}

}  // namespace app
