// CREATEDATABASE and the table definitions (tabled in schema.h).
//
// The steps, in order: the folder; the check that no table lost its index (missing, or holding
// nothing) while its data file still holds records, and that the catalogue is there when tables
// are (nothing is touched before they pass); the catalogue when it is missing; the opening of
// the catalogue; the check that it lists every table whose files are there; the registration of
// every table whose index was lost and that it does not list; the index header and key
// definitions of each such table. Every result of the database library is checked: a half-made
// database never runs on.
#include "app/schema.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "app/appstate.h"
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

// Ends the start-up over a folder or file the program cannot write.
[[noreturn]] void stop_unwritable(const std::string& what, const std::string& path) {
  const FrameTexts& t = texts();
  plat::msgbox(what + path + "\r" + t.CHECK_PERMISSIONS, plat::Buttons::Ok, plat::Icon::Stop, t.VARNEL);
  plat::end_program(1);
}

// Ends the start-up: the database is not what the program can run on.
[[noreturn]] void stop(const std::string& table, const char* step) {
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

// True when the data file exists and holds at least one byte, or cannot be looked at (then
// it may hold records, and they must not be lost).
bool data_file_holds_records(const std::string& path) {
  return plat::file_exists(path) && length_of(path) != 0;
}

// Ends the start-up over tables it cannot run on: the lines that name them, then what to do.
[[noreturn]] void stop_on_tables(const std::vector<std::string>& lines, const std::string& help) {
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
  std::vector<std::string> files{folder + "/PX40.QDB", folder + "/PX40.WRK"};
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
  // it), and a start killed while it made the file leaves one so.
  const FrameTexts& x = texts();
  std::vector<const TableDef*> fresh;
  std::vector<std::string> lost;
  for (const TableDef* t : TABLES) {
    const std::string idx = data_path(*t) + ".IDX";
    const bool missing = !plat::file_exists(idx);
    if (!missing && length_of(idx) != 0) continue;
    if (data_file_holds_records(data_path(*t) + ".DAT"))
      lost.push_back((missing ? x.INDEX_LOST : x.INDEX_EMPTY) + idx);
    else
      fresh.push_back(t);
  }
  if (!lost.empty()) stop_on_tables(lost, x.INDEX_LOST_HELP);
  // Tables there already need the catalogue that lists them: a new one would not. (Anything in
  // the catalogue's place counts as one: its open names what it is.)
  const bool had_catalogue = plat::name_taken(CATALOGUE_PATH);
  if (!had_catalogue && fresh.size() != TABLES.size())
    stop_on_tables({x.CATALOGUE_LOST + CATALOGUE_PATH}, x.CATALOGUE_LOST_HELP);

  const std::string password = DATABASE_PASSWORD();
  if (!had_catalogue && vmrdb::QDB_CREATE_DATABASE(CATALOGUE_PATH, password) != -1)
    stop("PX40.QDB", "QDB_CREATE_DATABASE");
  // Opened first, so that a wrong password writes nothing, and that what the catalogue lists is
  // known before a table is registered.
  if (vmrdb::QDB_OPEN_DATABASE(CATALOGUE_PATH, password) != -1) stop("PX40.QDB", "QDB_OPEN_DATABASE");
  // A table whose files are there but that the catalogue does not list (its entry zeroed or
  // overwritten) cannot be read at all: the catalogue is damaged.
  std::vector<std::string> unlisted;
  for (const TableDef* t : TABLES)
    if (std::find(fresh.begin(), fresh.end(), t) == fresh.end() && vmrdb::QDB_OPEN_RECORD(t->name) != -1)
      unlisted.push_back(x.DB_TABLE + t->name + " (" + data_path(*t) + ")");
  if (!unlisted.empty()) {
    unlisted.insert(unlisted.begin(), x.CATALOGUE_UNLISTED + CATALOGUE_PATH);
    stop_on_tables(unlisted, x.CATALOGUE_LOST_HELP);
  }
  // A table made anew is registered unless the catalogue lists it already (its index was lost).
  for (const TableDef* t : fresh)
    if (vmrdb::QDB_OPEN_RECORD(t->name) != -1 && vmrdb::QDB_INSERT_DATABASE(CATALOGUE_PATH, t->name, data_path(*t)) != -1)
      stop(t->name, "QDB_INSERT_DATABASE");
  for (const TableDef* t : fresh) create_table(*t);
}

}  // namespace app
