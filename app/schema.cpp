// CREATEDATABASE and the table definitions (tabled in schema.h).
//
// The look, which writes nothing: the folder; the check that no table lost its index (missing,
// or holding nothing) while its data file still holds records, and that the catalogue is there
// when tables are; the opening of the catalogue in place; the check that it lists every table
// whose files are there, and that every table it lists still has them (a table it lists was
// made: its files gone, or holding nothing, are what a sync tool, an antivirus or a half-done
// restore leaves, and made anew it would be an empty table in the place of the company's records;
// a data file gone beside its index is as lost, for every table made has its data file). Then,
// only where the look asks for it: the registration of every table the catalogue does not list;
// the index header and key definitions of each such table. Every result of the database library
// is checked: a half-made database never runs on.
//
// A first start makes its catalogue under NEW_CATALOGUE_PATH and puts it in place only once the
// seven tables are made (QDB_PLACE_DATABASE): a catalogue in place always lists tables that were
// made, and a first start killed half-way leaves no catalogue in place but that one, beside
// tables that hold no record, which the next start makes anew (its catalogue, listing no table
// yet, put in place first: see the making below). (A table made and never written
// is an index file with its header and key definitions and an empty data file: never an index
// that holds nothing.) A later start that makes tables the catalogue in place does not list
// makes them the same way, under a copy of that catalogue as NEW_CATALOGUE_PATH, and lists them
// in the catalogue in place only once they are made (make_database): a look never takes a table
// for made before it is whole, and a start killed half-way leaves the copy beside the catalogue,
// so that the next start makes anew the tables not listed whose data files hold no record.
//
// Every look at a name or a length of the folder asks the disk or file server as it is now, as
// far as this machine's client of it lets it (plat::look_at_name): a client of a file server
// answers "not there" from what it kept of an earlier look for as long as it is mounted to (a
// negative-lookup timeout), and a length from its attribute cache, while another desktop may have
// made or written the file since; a look taken from such a cache would make the database again
// over another desktop's, or stop a new office with a damage box. A look that fails is told as
// such (the lost folder, or the file or folder and the error), never taken for a missing or
// empty file. And since no look can be made to ask past every client's kept "not there" (below),
// a look that would stop the start over names it found nothing under asks, on a file server, the
// folder's listing first, which its client reads from the server: a name listed there was made
// by another desktop a moment ago, and the folder is looked at again (look_at_folder); where the
// client still hides it, the start says that another desktop is making the database, never that
// files were lost.
//
// The making. The look cannot be made to ask past every client's kept "not there" (an NFS client
// keeps trusting it for a name to be made, leaving the making to the server's refusal), so the
// making is safe whatever the look missed: every file it makes new (a catalogue, a copy of one, a
// table's two files) it makes only where no name is there (vmrdb::Making::NewOnly, an exclusive
// creation), the catalogue is put in place only where none is (plat::place_file), and it removes
// only files its look under the hold saw (a catalogue of a making as a name alone, never emptied
// in place: it may be a catalogue's second name, plat::place_file). A first start that saw
// tables of a making to remove puts its catalogue in place first, so that a catalogue its look
// missed is met before anything is removed. A name found taken (make_database hands it back)
// says that the look missed a file another desktop made: the start looks again, the server
// having answered for that name, and opens or finishes what is there. A stale "not there" so
// costs a look, never another desktop's database. The same name taken twice is no missed file
// but something the look does not take for one (a folder, a link that names nothing), told with
// the name and error 58; a look again that would stop the start over missing files may be
// seeing what the client still hides, and says that another desktop made the database, to be
// started again, not that files were lost.
//
// The start's hold. Desktops that start at the same moment on one DataBase folder (an office's
// first morning on a shared folder) must not make the database together: each would write its
// own catalogue over the other's, register the tables twice and empty the other's index files,
// and their looks would take each other's half-made files for lost ones. So whatever the start
// makes is made by one desktop at a time, under the start's hold: an open-file-description lock
// on one byte of the work file (WORK_FILE_PATH, app/work.h) at START_HOLD_AT, which no piece of
// work takes. The work file, because it stays: a lock on a file that is renamed or removed (the
// catalogue of a first start, an index a repair replaces, a data file a table's making empties
// anew) does not hold across desktops of a file server. The protocol:
//   1. Every start looks without the hold. A look that finds the database whole (the catalogue
//      in place, every table it lists there, nothing to make) ends the matter, and nothing is
//      written: a catalogue in place is never replaced, so the first start was over by then.
//   2. A start that has something to make takes the hold (the work file made first when missing,
//      and its folder flushed), waiting while another desktop holds it, and looks again under
//      it, the catalogue opened again: the other desktop may have made the database meanwhile
//      (then it opens what was made) or have been killed half-way (then it finishes that making
//      as any next start does). It lets the hold go once the catalogue in place lists every
//      table and no catalogue of a making stands beside it.
//   3. A start whose look found something to stop over takes the hold in the same way and looks
//      again, since another desktop's making may be what it saw, but only where the work file
//      is there: every desktop that makes anything makes the work file before, so without one
//      nobody has made anything yet, and the look stands. So a start that stops writes nothing.
//      (A catalogue in place that cannot be opened is told at once: no start's making leaves
//      one.)
//   4. A name the making found taken makes the start look again under the hold (above), as
//      often as names are found taken for the first time.
//   5. The hold is waited for by the platform's clock, looked at every 10 ms, for START_WAIT_TICKS
//      (30 seconds: a first start on a file server takes longer than the database's five seconds
//      for a held table). Held longer, the start ends with a box that says another desktop is
//      making the database and to start again. A start lets the hold go before it tells what it
//      stops over; a step of the making that fails is told while it holds it, and the end of
//      the program lets it go, as the end of a killed desktop's process does.
#include "app/schema.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "app/appstate.h"
#include "app/lostfolder.h"
#include "app/records.h"
#include "app/texts.h"
#include "app/work.h"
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

// Ends the start-up over tables it cannot run on: the lines that name them, then what to do. No
// lines: the database's own box has told what stopped the start (a catalogue it could not read,
// with the file and the error), and nothing is added to it. A folder lost meanwhile, as the
// database kept it from its boxes, is told instead.
[[noreturn]] void stop_on_tables(const std::vector<std::string>& lines, const std::string& help) {
  if (vmrdb::QDB_FOLDER_LOST() != vmrdb::FolderLost::No) stop_on_lost_folder();
  stop_if_folder_lost();
  if (lines.empty()) plat::end_program(1);
  const FrameTexts& x = texts();
  std::string text;
  for (const std::string& l : lines) text += l + "\r";
  plat::msgbox(text + help, plat::Buttons::Ok, plat::Icon::Stop, x.VARNEL);
  plat::end_program(1);
}

// The lines of a step of the database's making that failed: the table and the step.
std::vector<std::string> not_ready(const std::string& table, const char* step) {
  const FrameTexts& t = texts();
  return {t.DB_NOT_READY, t.DB_TABLE + table, t.DB_STEP + step};
}

// Ends the start-up over one file or folder that failed it: the line naming it, the error, and
// that the start cannot go on.
[[noreturn]] void stop_naming(const std::string& line, int error) {
  const FrameTexts& x = texts();
  stop_on_tables({line, error_lines(error)}, x.DB_CANNOT_GO_ON);
}

// The DataBase folder as the start's boxes name it: where the user finds it.
std::string database_folder_named() { return plat::working_folder() + "DataBase"; }

// Ends the start-up over a disk that has no room for what it was making, naming the file or
// folder it could not make or write: a full disk is put right by making room, not by the
// permissions or the state of the folder, nor by a table or a step of the making.
[[noreturn]] void stop_on_full_disk(const std::string& where) {
  const FrameTexts& x = texts();
  stop_on_tables({x.START_DISK_FULL + where}, x.START_DISK_FULL_HELP);
}

// Ends the start-up: the database is not what the program can run on (a step of its making
// failed, with the file that failed and its error where they are known; a file server that
// cannot be reached is the lost folder's box, a disk without room the full disk's).
[[noreturn]] void stop(const std::string& table, const char* step, int error = 0, const std::string& file = {}) {
  if (error == plat::ERR_DEVICE_UNAVAILABLE) stop_on_lost_folder();
  if (error == plat::ERR_DISK_FULL) stop_on_full_disk(file.empty() ? database_folder_named() : file);
  std::vector<std::string> lines = not_ready(table, step);
  if (!file.empty()) lines.push_back(texts().DB_FILE + file);
  if (error != 0) lines.push_back(error_lines(error));
  stop_on_tables(lines, texts().DB_CANNOT_GO_ON);
}
void stop_on_error(const std::string& table, const char* step, int error, const std::string& file = {}) {
  if (error != 0) stop(table, step, error, file);
}

// Ends the start-up over a file of the DataBase folder that could not be looked at or read:
// the lost folder's one box where the file server cannot be reached, else the file and error.
[[noreturn]] void stop_on_look(const std::string& path, int error) {
  if (error == plat::ERR_DEVICE_UNAVAILABLE) stop_on_lost_folder();
  stop_naming(texts().DB_FILE_NOT_LOOKED + path, error);
}

// What is under the DataBase folder's name `path` (relative or absolute), looked at as look_at
// looks at a file. A look that fails ends the start naming the folder and the error (the lost
// folder's box where its file server cannot be reached; look_failed_at_database_folder): a folder
// that cannot be looked at is not one that is not there, to be made again and again.
[[noreturn]] void look_failed_at_database_folder(int error) {
  if (error == plat::ERR_DEVICE_UNAVAILABLE) stop_on_lost_folder();
  stop_naming(texts().DB_FOLDER_NOT_LOOKED + database_folder_named(), error);
}
plat::NameLook look_at_database_folder(const std::string& path) {
  plat::NameLook seen;
  if (const int error = plat::look_at_name(path, plat::Links::Follow, seen)) look_failed_at_database_folder(error);
  return seen;
}

// What the start finds under a name of the DataBase folder, as the disk or file server holds it
// now (plat::look_at_name): another desktop may have made or written the file a moment ago, and
// this machine's client of a file server may answer from what it kept of an earlier look, "not
// there" or an old length. A look that fails ends the start, as the lost folder where the file
// server cannot be reached, else in a box naming the file: what the file holds is not known, and
// must not be taken for nothing.
plat::NameLook look_at(const std::string& path, plat::Links links) {
  plat::NameLook seen;
  if (const int error = plat::look_at_name(path, links, seen)) stop_on_look(path, error);
  return seen;
}

// Is anything at all under the name (a link not followed)? A name found with nothing under it is
// noted in `missing`.
bool taken(const std::string& path, std::vector<std::string>& missing) {
  if (look_at(path, plat::Links::Refuse).kind != plat::NameLook::Kind::Missing) return true;
  missing.push_back(path);
  return false;
}

// What the start finds of one of a table's files: no regular file there (a link followed),
// a file that holds nothing, or one that holds bytes. A name found with nothing under it (nor a
// link that names something) is noted in `missing`.
enum class Held { Missing, Empty, Bytes };
Held held_in(const std::string& path, std::vector<std::string>& missing) {
  const plat::NameLook seen = look_at(path, plat::Links::Follow);
  if (seen.kind == plat::NameLook::Kind::Missing) missing.push_back(path);
  if (seen.kind != plat::NameLook::Kind::File) return Held::Missing;
  return seen.length == 0 ? Held::Empty : Held::Bytes;
}

// The file that failed with `error`, as the library noted it, else `fallback`.
std::string failed_file(int error, const std::string& fallback) {
  const vmrdb::FailedFile f = vmrdb::QDB_LAST_FAILED_FILE();
  return f.error == error && !f.file.empty() ? f.file : fallback;
}

// A name a step of the making was to make new and found there already (plat::ERR_FILE_EXISTS
// from a NewOnly making of the library, or from the start's own exclusive making): the look had
// missed a file another desktop made, as a client of a file server may miss it (files.h, above
// plat::look_at_name). Nothing under that name was removed or written over.
struct TakenName {
  std::string table;
  const char* step;
  std::string file;
};
// What a making came to: nullopt, made; else the name it found taken, where it stopped.
using Made = std::optional<TakenName>;

// Runs a step of the database's making, `table` and `step` naming it, `file` the file it works on
// (where the library does not name the one that failed). A result other than the library's -1,
// or a file that fails the step (a write, a read, a look, a full disk: the library raises its
// run-time error and notes the file), ends the start in one box that names them, the file and
// the error, never as an unexpected error; where the library told the failure in a box of its
// own (a catalogue that is not one), that box is the one. A folder that cannot be reached goes on
// to the start's one box of it (unless_folder_lost_at_start). A name the step was to make new and
// found taken is handed back.
template <class F>
Made making(const std::string& table, const char* step, const std::string& file, F&& call) {
  const int64_t told = vmrdb::QDB_BOXES_TOLD();
  int error = 0;
  std::string failed = file;
  try {
    if (call() == -1) return std::nullopt;
  } catch (const plat::RuntimeError& e) {
    if (e.number == plat::ERR_DEVICE_UNAVAILABLE) throw;
    error = e.number;
    failed = failed_file(error, file);
  }
  if (error == plat::ERR_FILE_EXISTS) return TakenName{table, step, failed};
  if (error == 0 && vmrdb::QDB_BOXES_TOLD() != told) stop_on_tables({}, {});
  stop(table, step, error, error != 0 ? failed : std::string());
}

// Does the open catalogue list the table? A read of the catalogue that fails, or a look at the
// table's files the look-up makes on a file server, ends the start as a look that fails does,
// naming the file that failed (the library notes it).
bool listed(const TableDef& t) {
  try {
    return vmrdb::QDB_OPEN_RECORD(t.name) == -1;
  } catch (const plat::RuntimeError& e) {
    stop_on_look(failed_file(e.number, CATALOGUE_PATH), e.number);
  }
}

// Makes the table's index and data files new, with its keys, where no file is under their names.
Made create_table(const TableDef& t) {
  const std::string idx = data_path(t) + ".IDX";
  vmrdb::IndexHeader h;
  h.table_name = plat::pad_bytes(t.name, 256);
  h.path = plat::pad_bytes(data_path(t), 256);
  h.key_count = static_cast<int32_t>(t.keys.size());
  h.record_length = t.record_length;
  h.scramble_flag = 1;
  if (Made m = making(t.name, "QDB_CREATE_HEAD", idx,
                      [&] { return vmrdb::QDB_CREATE_HEAD(t.name, h, vmrdb::Making::NewOnly); }))
    return m;
  for (size_t k = 0; k < t.keys.size(); ++k) {
    vmrdb::KeyDefinition kd;
    for (size_t s = 0; s < t.keys[k].size(); ++s) {
      const KeyPart& p = t.keys[k][s];
      kd.set_name(static_cast<int>(s), p.field);
      kd.key_positions[s] = p.key_position;
      kd.lengths[s] = p.length;
      kd.record_positions[s] = p.record_position;
    }
    if (Made m = making(t.name, "QDB_CREATE_KEY", idx,
                        [&] { return vmrdb::QDB_CREATE_KEY(static_cast<int16_t>(k + 1), kd); }))
      return m;
  }
  return std::nullopt;
}

// Removes a file of the table `table` (or the catalogue's) that the look saw, for the making to
// put a new one in its place (or the copy of the catalogue the making is done with): only what
// the look saw or the making made is ever removed, and one gone already is no matter. A removal
// that fails ends the start naming the file.
void remove_seen(const std::string& table, const std::string& path) {
  if (const int error = plat::delete_file(path); error != plat::ERR_FILE_NOT_FOUND)
    stop_on_error(table, "delete_file", error, path);
}

// What a look found of one table.
struct Found {
  const TableDef* table;
  Held idx, dat;
  bool fresh;  // made anew, unless the catalogue lists it
};

// What a look at the DataBase folder decides: the database is whole (and its catalogue open);
// something is to be made (the tables found fresh, and the catalogue where none was in place);
// the start stops over what it found, which another desktop's making may explain; or it stops
// over a catalogue in place that cannot be opened, which nothing a start makes explains.
struct Look {
  enum class Verdict { Whole, Make, Stop, Refused };
  Verdict verdict = Verdict::Whole;
  bool had_catalogue = false;
  bool new_beside = false;  // a catalogue of a making (NEW_CATALOGUE_PATH) stands in the folder
  std::vector<Found> found;
  std::vector<std::string> lines;  // Stop, Refused: what the box names, then
  std::string help;                // what to do
  // The names the look found nothing under (of a Stop: what it may rest on, as a client of a
  // file server may answer "not there" for a file another desktop made).
  std::vector<std::string> missing;
};

// A look that stops the start (Stop or Refused), with its lines and what to do.
Look stopping(Look::Verdict verdict, std::vector<std::string> lines, std::string help) {
  Look look;
  look.verdict = verdict;
  look.lines = std::move(lines);
  look.help = std::move(help);
  return look;
}

// Looks at the DataBase folder once, writing nothing (look_at_folder). A catalogue in place is
// opened for the rest of the run, once (`catalogue_open`: by this look or an earlier one).
Look look_once(bool& catalogue_open) {
  // A table whose index is gone would be made anew, and making it empties its data file. When
  // that file holds records they are the company's forms: stop before anything is changed. An
  // index file that holds nothing is as lost as a missing one (the library reads no table from
  // it).
  const FrameTexts& x = texts();
  Look look;
  // A stop, with the names it may rest on.
  const auto stop_here = [&look](std::vector<std::string> lines, std::string help) {
    Look s = stopping(Look::Verdict::Stop, std::move(lines), std::move(help));
    s.missing = std::move(look.missing);
    return s;
  };
  std::vector<std::string> lost;
  for (const TableDef* t : TABLES) {
    const std::string idx = data_path(*t) + ".IDX";
    Found f{t, held_in(idx, look.missing), held_in(data_path(*t) + ".DAT", look.missing), false};
    if (f.idx != Held::Bytes && f.dat == Held::Bytes)
      lost.push_back((f.idx == Held::Missing ? x.INDEX_LOST : x.INDEX_EMPTY) + idx);
    f.fresh = f.idx != Held::Bytes && f.dat != Held::Bytes;
    look.found.push_back(f);
  }
  if (!lost.empty()) return stop_here(std::move(lost), x.INDEX_LOST_HELP);
  // Tables there already need the catalogue that lists them: a new one would not. (Anything in
  // the catalogue's place counts as one: its open names what it is.) A first start that did not
  // finish left its own catalogue, and the tables it made hold no record: they are made anew.
  look.had_catalogue = taken(CATALOGUE_PATH, look.missing);
  look.new_beside = taken(NEW_CATALOGUE_PATH, look.missing);
  if (!look.had_catalogue) {
    if (look.new_beside)
      for (Found& f : look.found) f.fresh = f.fresh || f.dat != Held::Bytes;
    if (!std::all_of(look.found.begin(), look.found.end(), [](const Found& f) { return f.fresh; }))
      return stop_here({x.CATALOGUE_LOST + CATALOGUE_PATH}, x.CATALOGUE_LOST_HELP);
    look.verdict = Look::Verdict::Make;
    return look;
  }
  // Opened before anything is registered, so that a wrong password writes nothing, and that what
  // the catalogue lists is known.
  if (!catalogue_open) {
    const int64_t told = vmrdb::QDB_BOXES_TOLD();
    if (vmrdb::QDB_OPEN_DATABASE(CATALOGUE_PATH, DATABASE_PASSWORD()) != -1) {
      // The database's box has named the catalogue and what is wrong with it (a read that failed,
      // with its error; a file that is no catalogue): that is the start's one box.
      if (vmrdb::QDB_BOXES_TOLD() != told) return stopping(Look::Verdict::Refused, {}, {});
      return stopping(Look::Verdict::Refused, not_ready("PX40.QDB", "QDB_OPEN_DATABASE"), x.DB_CANNOT_GO_ON);
    }
    catalogue_open = true;
  }
  // A table whose files are there but that the catalogue does not list (its entry zeroed or
  // overwritten) cannot be read at all: the catalogue is damaged. Unless a later start was making
  // it (its catalogue of the making beside this one): a table whose data file holds no record
  // is then one that making had begun, and it is made anew.
  std::vector<std::string> unlisted;
  for (Found& f : look.found) {
    if (f.fresh || listed(*f.table)) continue;
    if (look.new_beside && f.dat != Held::Bytes) {
      f.fresh = true;
      continue;
    }
    unlisted.push_back(x.DB_TABLE + f.table->name + " (" + data_path(*f.table) + ")");
  }
  if (!unlisted.empty()) {
    unlisted.insert(unlisted.begin(), x.CATALOGUE_UNLISTED + CATALOGUE_PATH);
    return stop_here(std::move(unlisted), x.CATALOGUE_LOST_HELP);
  }
  // A table the catalogue lists was made, and its files were there: both gone, or both holding
  // nothing, or the one gone and the other emptied, its records are lost, not new. So are they
  // where its data file alone is gone: every table made has one, empty until a record comes.
  std::vector<std::string> gone;
  for (const Found& f : look.found) {
    const bool data_gone = f.idx == Held::Bytes && f.dat == Held::Missing;
    if (!(f.fresh || data_gone) || !listed(*f.table)) continue;
    const std::string base = data_path(*f.table);
    gone.push_back(x.DB_TABLE + f.table->name);
    if (!data_gone) gone.push_back((f.idx == Held::Missing ? x.INDEX_LOST : x.INDEX_EMPTY) + base + ".IDX");
    gone.push_back((f.dat == Held::Missing ? x.DATA_LOST : x.DATA_EMPTY) + base + ".DAT");
  }
  if (!gone.empty()) {
    gone.insert(gone.begin(), x.TABLE_FILES_GONE + CATALOGUE_PATH);
    return stop_here(std::move(gone), x.TABLE_FILES_GONE_HELP);
  }
  // Only a table the catalogue does not list, and whose files are not there or were being made,
  // is left fresh. A catalogue of a making beside a whole database is what is left of a making
  // that listed its tables and stopped before it removed that catalogue: it goes.
  if (look.new_beside || std::any_of(look.found.begin(), look.found.end(), [](const Found& f) { return f.fresh; }))
    look.verdict = Look::Verdict::Make;
  return look;
}

// Does the DataBase folder's listing, as its disk or file server gives it now, show a name the
// stopping look `look` found nothing under? Then the look was answered from what this machine's
// client of a file server kept (files.cpp, above plat::look_at_name), and another desktop made
// the file since. Only a file server's folder is listed: a local disk's look is the disk's. A
// look at the folder's kind or a listing that fails ends the start naming the folder and the
// error (the lost folder's box where the server cannot be reached).
bool listing_shows_missing(const Look& look) {
  if (look.verdict != Look::Verdict::Stop || look.missing.empty()) return false;
  plat::FolderCache cache = plat::FolderCache::Client;
  if (const int error = plat::folder_cache(DATABASE_FOLDER, cache)) look_failed_at_database_folder(error);
  if (cache == plat::FolderCache::Machine) return false;
  std::vector<std::string> listed;
  if (const int error = plat::listed_files(DATABASE_FOLDER, listed)) look_failed_at_database_folder(error);
  for (const std::string& path : look.missing)
    if (std::find(listed.begin(), listed.end(), path.substr(path.find_last_of("\\/") + 1)) != listed.end()) return true;
  return false;
}

// Looks at the DataBase folder, writing nothing (look_once). A look that would stop over a name it
// found nothing under, which the folder's listing shows, is looked again: its client has now
// answered for the folder as the server has it. Where the look again still stops so, the client
// still hides what another desktop made a moment ago, and the start is told as one that met
// another desktop's making, to be started again: never with words of lost files or a restore.
Look look_at_folder(bool& catalogue_open) {
  Look look = look_once(catalogue_open);
  if (!listing_shows_missing(look)) return look;
  look = look_once(catalogue_open);
  if (!listing_shows_missing(look)) return look;
  return stopping(Look::Verdict::Stop, {texts().START_BUSY}, texts().START_AGAIN);
}

// The start's hold (the top of this file): its byte of the work file, and how long it is waited
// for (in ticks of 10 ms).
constexpr int64_t START_HOLD_AT = INT64_C(0x7FFFFFFC00000000);
constexpr int64_t START_WAIT_TICKS = 3000;

std::function<void(int)> g_start_hold_hook;

// The start's hold while it is held: the work file's number (0: not held), whose close lets it go.
struct StartHold {
  int fn = 0;
  StartHold() = default;
  StartHold(const StartHold&) = delete;
  StartHold& operator=(const StartHold&) = delete;
  ~StartHold() { let_go(); }
  void let_go() {
    if (fn != 0) plat::close_file(fn);
    fn = 0;
  }
};

// How long the start makes again what several desktops making it at once may leave unmade (in
// ticks of 10 ms): make_database_folder, take_start_hold.
constexpr int64_t MAKE_AGAIN_TICKS = 500;

// Makes the DataBase folder where it is not there, looked at as the disk or file server holds it.
// And made again until a look finds it, for a while: another desktop's first start may make it
// between the look and the making, and a file server may answer each of several desktops that
// make the folder at once that it is there already, and then have none (measured on GlusterFS,
// three desktops at once: every one told EEXIST, the folder seen for a moment by one of them and
// then gone). A look that fails, and a making that fails otherwise, end the start naming the
// folder and the error.
void make_database_folder() {
  const FrameTexts& x = texts();
  const int64_t asked = plat::env().ticks();
  for (;;) {
    const plat::NameLook seen = look_at_database_folder(DATABASE_FOLDER);
    if (seen.kind == plat::NameLook::Kind::Folder) return;
    const bool again = plat::env().ticks() - asked < MAKE_AGAIN_TICKS;
    // A file (or anything else) under the folder's name is not made into a folder: words, not
    // the error of the failed making. A regular file is told at once; anything else once it
    // stays, since such a making may show the folder under its name for a moment, gone at the
    // next look.
    if (seen.kind == plat::NameLook::Kind::File || (seen.kind == plat::NameLook::Kind::Other && !again)) {
      plat::msgbox(x.DATABASE_NOT_FOLDER + database_folder_named() + "\r" + x.DATABASE_NOT_FOLDER_HELP,
                   plat::Buttons::Ok, plat::Icon::Stop, x.VARNEL);
      plat::end_program(1);
    }
    if (seen.kind == plat::NameLook::Kind::Missing) {
      const int rc = plat::make_dir(DATABASE_FOLDER);
      if (rc == 0) return;
      if (rc == plat::ERR_DEVICE_UNAVAILABLE) stop_on_lost_folder();
      if (rc == plat::ERR_DISK_FULL) stop_on_full_disk(database_folder_named());
      // Refused as there already, or otherwise: looked at again while others may be making it.
      if (rc != plat::ERR_FILE_ACCESS || !again) stop_naming(x.DB_FOLDER_NOT_MADE + database_folder_named(), rc);
    }
    plat::env().sleep10(1);
  }
}

// Takes the start's hold into `hold`, waiting while another desktop has it. To make something
// (`make`), the work file is made when missing, and a hold that cannot be taken ends the start
// after a box; to look again before a stop, a missing work file says that nobody has made
// anything, and nothing is held (nor where it cannot be taken: the stop stands). Held through the
// whole wait, the start ends after a box that says another desktop is making the database.
void take_start_hold(StartHold& hold, bool make) {
  const FrameTexts& x = texts();
  // The work file is looked at as the file server has it first: another desktop may have made it
  // a moment ago. Not to make anything, a work file that is not there (or cannot be opened) holds
  // nothing.
  const bool there = look_at(WORK_FILE_PATH, plat::Links::Refuse).kind != plat::NameLook::Kind::Missing;
  if (!make && !there) return;
  // Made again, for a while, where a file server answers the making as several desktops making
  // the file at once may leave it: the folder gone again (make_database_folder), or the file told
  // as made already by another desktop while it cannot be opened yet (measured on GlusterFS: a
  // creating open answered EEXIST).
  const auto unmade = [](int e) {
    return e == plat::ERR_FILE_NOT_FOUND || e == plat::ERR_PATH_NOT_FOUND || e == plat::ERR_FILE_EXISTS;
  };
  const int64_t asked = plat::env().ticks();
  int error = 0;
  int fn = open_work_file(make, error);
  while (make && fn == 0 && unmade(error) && plat::env().ticks() - asked < MAKE_AGAIN_TICKS) {
    plat::env().sleep10(1);
    make_database_folder();
    fn = open_work_file(make, error);
  }
  if (fn == 0) {
    if (make && error == plat::ERR_DISK_FULL) stop_on_full_disk(WORK_FILE_PATH);
    if (make) stop_naming(x.WORK_FILE_UNUSABLE + WORK_FILE_PATH, error);
    return;
  }
  error = take_work_lock(fn, START_HOLD_AT, START_WAIT_TICKS, [](int look) {
    if (g_start_hold_hook) g_start_hold_hook(look);
  });
  if (error == 0) {
    hold.fn = fn;
    return;
  }
  plat::close_file(fn);
  if (error == plat::ERR_FILE_ACCESS) stop_on_tables({x.START_BUSY}, x.START_AGAIN);
  if (make) stop_naming(x.WORK_FILE_UNUSABLE + WORK_FILE_PATH, error);
}

// Writes the catalogue in place, byte for byte, as the catalogue of a later start's making
// (NEW_CATALOGUE_PATH), whole and on the disk with its name before any table is made under it:
// its stored password goes into the tables made, which the catalogue in place must take as its
// own. The copy is a file made new, never one written over: a copy the look saw (`seen`) is
// removed first (a name only: a copy left beside the catalogue may be the catalogue's own file
// under a second name, QDB_PLACE_DATABASE), and the name is made only where none is there, else
// handed back. A step that fails ends the start after a box naming the file.
Made copy_catalogue(bool seen) {
  const size_t size = static_cast<size_t>(vmrdb::CATALOGUE_BLOCK_LENGTH) * vmrdb::CATALOGUE_BLOCKS;
  const auto failed = [](int error, const char* file) { stop_on_error("PX40.QDB", "copy_catalogue", error, file); };
  std::string bytes;
  {
    const int fn = plat::free_file();
    failed(fn == 0 ? plat::ERR_TOO_MANY_FILES
                   : plat::open_binary(fn, CATALOGUE_PATH, plat::Share::Shared, false, plat::Links::Refuse),
           CATALOGUE_PATH);
    plat::FileGuard guard(fn);
    plat::FolderCache cache = plat::FolderCache::Client;
    failed(plat::folder_cache(CATALOGUE_PATH, cache), CATALOGUE_PATH);
    if (cache == plat::FolderCache::Client) failed(plat::refresh_file(fn), CATALOGUE_PATH);
    failed(plat::get_bytes(fn, 0, size, bytes), CATALOGUE_PATH);
    if (bytes.size() != size) failed(plat::ERR_INPUT_PAST_END, CATALOGUE_PATH);
  }
  if (seen) remove_seen("PX40.QDB", NEW_CATALOGUE_PATH);
  const int fn = plat::free_file();
  const int made = fn == 0 ? plat::ERR_TOO_MANY_FILES : plat::create_new_file(fn, NEW_CATALOGUE_PATH);
  if (made == plat::ERR_FILE_EXISTS) return TakenName{"PX40.QDB", "copy_catalogue", NEW_CATALOGUE_PATH};
  failed(made, NEW_CATALOGUE_PATH);
  plat::FileGuard guard(fn);
  failed(plat::put_bytes(fn, 0, bytes), NEW_CATALOGUE_PATH);
  failed(plat::flush_file(fn, true), NEW_CATALOGUE_PATH);
  failed(plat::flush_folder_of(NEW_CATALOGUE_PATH), NEW_CATALOGUE_PATH);
  return std::nullopt;
}

// Makes, under the start's hold, what the look found to make, and nothing else: every file it
// makes new it makes only where no name is there (a NewOnly making), and it removes only what the
// look saw: a catalogue of a making as a name alone (a file that is a catalogue in place under a
// second name keeps that name), a table's files only once it knows that no other desktop's
// database stands in the folder. A name it finds taken is handed back at once (the look missed a
// file another desktop made): nothing of that desktop's was removed or written over, and the
// caller looks again.
//
// A first start makes its catalogue under NEW_CATALOGUE_PATH, registers and makes the seven
// tables there and puts it in place (QDB_PLACE_DATABASE), where no catalogue is, as the last step.
// Where the look saw files of the tables to make anew (what a first start killed half-way left),
// the catalogue's name comes first: the new catalogue, listing no table, is put in place before
// anything is removed, so that a catalogue the look missed (another desktop's database, whose
// tables may be what it saw) is met as a name taken; then the tables are made as a later start
// makes them. A later start makes the tables the catalogue in place does not list under a copy
// of that catalogue as NEW_CATALOGUE_PATH, which stands while they are made and lists them; only
// once they are made are they listed in the catalogue in place (which stays the file every
// desktop has open), and the copy goes. So a catalogue in place lists only tables that were made,
// and a start stopped anywhere leaves the copy beside it, which the next start's look takes for a
// making to finish: the tables not listed whose data files hold no record are made anew.
Made make_database(const Look& look) {
  const std::string password = DATABASE_PASSWORD();
  std::vector<const Found*> fresh;
  bool files_seen = false;  // of a table to make anew
  for (const Found& f : look.found) {
    if (!f.fresh) continue;
    fresh.push_back(&f);
    files_seen = files_seen || f.idx != Held::Missing || f.dat != Held::Missing;
  }
  const auto open = [&password](const char* catalogue, const char* named) {
    return making(named, "QDB_OPEN_DATABASE", catalogue,
                  [&] { return vmrdb::QDB_OPEN_DATABASE(catalogue, password); });
  };
  const auto register_in = [&fresh](const char* catalogue) -> Made {
    for (const Found* f : fresh) {
      const TableDef& t = *f->table;
      if (Made m = making(t.name, "QDB_INSERT_DATABASE", catalogue,
                          [&] { return vmrdb::QDB_INSERT_DATABASE(catalogue, t.name, data_path(t)); }))
        return m;
    }
    return std::nullopt;
  };
  const auto make_tables = [&fresh]() -> Made {
    for (const Found* f : fresh) {
      const std::string base = data_path(*f->table);
      if (f->idx != Held::Missing) remove_seen(f->table->name, base + ".IDX");
      if (f->dat != Held::Missing) remove_seen(f->table->name, base + ".DAT");
      if (Made m = create_table(*f->table)) return m;
    }
    return std::nullopt;
  };
  const auto place = [] {
    return making("PX40.QDB", "QDB_PLACE_DATABASE", CATALOGUE_PATH,
                  [] { return vmrdb::QDB_PLACE_DATABASE(CATALOGUE_PATH, vmrdb::Making::NewOnly); });
  };
  Made m;
  bool new_beside = look.new_beside;
  if (!look.had_catalogue) {
    if (new_beside) remove_seen("PX40.QDB", NEW_CATALOGUE_PATH);
    if ((m = making("PX40.QDB", "QDB_CREATE_DATABASE", NEW_CATALOGUE_PATH, [&] {
           return vmrdb::QDB_CREATE_DATABASE(NEW_CATALOGUE_PATH, password, vmrdb::Making::NewOnly);
         })) ||
        (m = open(NEW_CATALOGUE_PATH, "PX40.QDB")))
      return m;
    if (!files_seen) {
      if ((m = register_in(NEW_CATALOGUE_PATH)) || (m = make_tables())) return m;
      return place();
    }
    // The catalogue's name is this start's now: nothing beside it is another desktop's.
    if ((m = place())) return m;
    new_beside = false;
  }
  if (!fresh.empty()) {
    if ((m = copy_catalogue(new_beside)) || (m = open(NEW_CATALOGUE_PATH, "PX40.QDB.NEW")) ||
        (m = register_in(NEW_CATALOGUE_PATH)) || (m = make_tables()) || (m = register_in(CATALOGUE_PATH)) ||
        (m = open(CATALOGUE_PATH, "PX40.QDB")))
      return m;
  }
  remove_seen("PX40.QDB.NEW", NEW_CATALOGUE_PATH);
  stop_on_error("PX40.QDB.NEW", "flush_folder_of", plat::flush_folder_of(NEW_CATALOGUE_PATH), NEW_CATALOGUE_PATH);
  return std::nullopt;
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
  // Looked at first, as the disk or file server has them: a look that fails is told as such, not
  // as a folder or file that cannot be written.
  if (look_at_database_folder(folder).kind != plat::NameLook::Kind::Folder) return;
  bool allowed = false;
  if (const int error = plat::write_allowed(folder, allowed)) look_failed_at_database_folder(error);
  if (!allowed) stop_unwritable(t.DATABASE_FOLDER_NOT_WRITABLE, folder);
  std::vector<std::string> files{folder + "/PX40.QDB", folder + "/PX40.QDB.NEW", folder + "/PX40.WRK"};
  for (const TableDef* table : TABLES) {
    files.push_back(folder + "/" + table->base + ".IDX");
    files.push_back(folder + "/" + table->base + ".DAT");
  }
  // Every file the program opens for writing; one still to be made is written by the folder. This
  // check runs before the start's hold, while another desktop's start may be making the database:
  // a file can go between the look and the check (a first start's catalogue put in place under
  // its own name, a later start's copy of the catalogue removed), and the check answers "not
  // allowed" for a name with nothing under it. So a refusal is told only of a file still there
  // after it; one gone is a file still to be made, as if the look had not found it.
  for (const std::string& f : files) {
    if (look_at(f, plat::Links::Follow).kind != plat::NameLook::Kind::File) continue;
    if (const int error = plat::write_allowed(f, allowed)) stop_on_look(f, error);
    if (!allowed && look_at(f, plat::Links::Follow).kind == plat::NameLook::Kind::File)
      stop_unwritable(t.DATABASE_FILE_NOT_WRITABLE, f);
  }
}

void check_shared_folder() {
  const FrameTexts& t = texts();
  const std::string work = plat::working_folder();
  const bool made = look_at_database_folder(work + "DataBase").kind == plat::NameLook::Kind::Folder;
  const std::string folder = made ? work + "DataBase" : work;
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
    // A folder that takes no new file is no matter of locks: told as one that cannot be written,
    // or whose disk is full.
    case plat::ShareFault::ReadOnly:
      stop_unwritable(made ? t.DATABASE_FOLDER_NOT_WRITABLE : t.FOLDER_NOT_WRITABLE, folder);
    case plat::ShareFault::DiskFull: stop_on_full_disk(folder);
    // Nor is a file of the check that fails as a failing disk does: told with the file and the
    // error, as a file of the database that could not be looked at.
    case plat::ShareFault::FileFailed:
      stop_on_tables({t.SHARE_FILE_FAILED + check.detail, t.ERROR_NUMBER + std::to_string(check.error)},
                     t.SHARE_FILE_FAILED_HELP);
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
  make_database_folder();
  bool catalogue_open = false;
  Look look = look_at_folder(catalogue_open);
  if (look.verdict == Look::Verdict::Whole) return;
  StartHold hold;
  if (look.verdict != Look::Verdict::Refused) {
    take_start_hold(hold, look.verdict == Look::Verdict::Make);
    // The catalogue is opened again for the look under the hold: a later start may have listed
    // tables in it while this one waited.
    catalogue_open = false;
    if (hold.fn != 0) look = look_at_folder(catalogue_open);
  }
  // A name the making found taken was made by another desktop beyond what this machine's client
  // of the file server showed the look: the folder is looked at again (the server has answered
  // for that name now) and what is there is opened or finished. The same name taken twice is no
  // look that missed it, but a name held by something else than the file the look takes it for.
  std::vector<std::string> taken;
  while (look.verdict == Look::Verdict::Make) {
    const Made m = make_database(look);
    if (!m) break;
    if (std::find(taken.begin(), taken.end(), m->file) != taken.end())
      stop(m->table, m->step, plat::ERR_FILE_EXISTS, m->file);
    taken.push_back(m->file);
    catalogue_open = false;
    look = look_at_folder(catalogue_open);
    // What it would stop over may be what the client still hides of the other desktop's making:
    // told as that making, to be started again once the client shows it.
    if (look.verdict == Look::Verdict::Stop) look = stopping(Look::Verdict::Stop, {texts().START_BUSY}, texts().START_AGAIN);
  }
  hold.let_go();
  if (look.verdict == Look::Verdict::Stop || look.verdict == Look::Verdict::Refused)
    stop_on_tables(look.lines, look.help);
}

namespace testing {
void set_start_hold_hook(std::function<void(int)> hook) { g_start_hold_hook = std::move(hook); }
}  // namespace testing

}  // namespace app
