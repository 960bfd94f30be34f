// The application's database: the folder "DataBase" under the working folder, its catalogue
// PX40.QDB and seven tables (index file <base>.IDX and data file <base>.DAT each), every table
// stored scrambled. Record layouts: app/records.h.
//
// | table              | base    | length | keys: field (key position, length, record position) |
// | CONTROLMASTER      | PX40CTL |    288 | 1: CONTROLNAME (1, 32, 1)                            |
// | BUSYOMASTER        | PX40M01 |     42 | 1: BUSYOCODE (1, 2, 1)                               |
// | SYAINMASTER        | PX40M02 |    234 | 1: SYAINCODE (1, 8, 1); 2: SYAINKANA (1, 20, 29);    |
// |                    |         |        | 3: LOGINNAME (1, 16, 49)                             |
// | SYONINTANTOUMASTER | PX40M03 |     86 | 1: BUSYOCODE (1, 2, 1)                               |
// | SHINSEITRAN        | PX40T00 |    102 | 1: SHINSEINUMBER (1, 8, 1); 2: SYAINNUMBER (1, 8, 9) |
// | ZANGYOUSHINSEITRAN | PX40T01 |    317 | 1: SHINSEINUMBER (1, 8, 1); 2: SYAINNUMBER (1, 8, 9) |
// | KINSHINSEITRAN     | PX40T02 |    521 | 1: SHINSEINUMBER (1, 8, 1), DENPYOTYPE (9, 1, 37);   |
// |                    |         |        | 2: SYAINNUMBER (1, 8, 9), DENPYOTYPE (9, 1, 37)      |
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

struct KeyPart {
  const char* field;
  int16_t key_position;  // 1-based, within the 64-byte key
  int16_t length;
  int16_t record_position;  // 1-based, within the record
};

struct TableDef {
  const char* name;  // catalogue name
  const char* base;  // file base name under DataBase
  int16_t record_length;
  std::vector<std::vector<KeyPart>> keys;  // keys[0] is key 1
};

extern const TableDef CONTROLMASTER, BUSYOMASTER, SYAINMASTER, SYONINTANTOUMASTER, SHINSEITRAN,
    ZANGYOUSHINSEITRAN, KINSHINSEITRAN;
// The seven tables in the order the database is made.
extern const std::array<const TableDef*, 7> TABLES;

// Paths, CP932, relative to the working folder.
inline constexpr const char* DATABASE_FOLDER = ".\\DataBase";
inline constexpr const char* CATALOGUE_PATH = ".\\DataBase\\PX40.QDB";
// The catalogue of a first start while it makes the tables: put in place under CATALOGUE_PATH
// once every table it lists is made, so that a catalogue in place says its tables were made.
inline constexpr const char* NEW_CATALOGUE_PATH = ".\\DataBase\\PX40.QDB.NEW";
// ".\DataBase\" + base (the data path registered in the catalogue, without extension).
std::string data_path(const TableDef& t);

// The application settings of section VARNEL of VMRGUI.INI. Secrets: never logged or shown.
// Where no settings file exists at all, each has its built-in default. A file that exists gives
// its own values: a login it does not name (the key missing or empty) is the empty text, which
// no login matches, and a missing database password is the built-in one (the catalogue checks
// it). A file that exists but is not whole gives nothing: the database password then ends the
// program after the box of check_settings_file, and the built-in logins are the empty text.
std::string DATABASE_PASSWORD();
std::string GUEST_LOGIN_WORD();
std::string ADMIN_LOGIN_NAME();
std::string ADMIN_LOGIN_PASSWORD();

// Start-up checks, made before anything is touched; each ends the program (code 1) after a box
// that names the path.
// The working folder, and the database folder and its files where they exist, can be written.
void check_working_folder();
// The desktops that share the database folder (or the working folder, where it is still to be
// made) can lock its files against each other: a lock taken there is seen from a second open,
// the file system it really lies on (through bind mounts) keeps no locks to this machine and no
// copies of the files on it, and a FUSE file system is one whose locks reach the other clients.
void check_shared_folder();
// Where anything stands in the settings file's place (or its folder cannot be looked into), it
// is a whole settings file this user can read, every key under a section, with section VARNEL
// written as the reader finds it: otherwise the office's secrets would silently give way to the
// built-in ones. The box names the file and what is wrong with it.
void check_settings_file();

// Makes sure the folder, the catalogue and the seven tables exist, and opens the catalogue for
// the rest of the run. Whatever it cannot do ends the program after one box that names the table,
// the step, the file that failed and the error (a folder that cannot be looked at or made: the
// folder and the error; a file in the folder's place: words naming it; a catalogue the database's
// box named: that box alone). What it makes new it makes only where no name is there, and it
// removes only what its look saw: a name found taken sends it to look again (the top of
// schema.cpp). Before anything is touched it ends the program, naming the files,
// over a table whose index file is gone or holds nothing while its data file holds records, and
// over tables without their catalogue; once the catalogue is open, over tables it does not list
// whose files are there, and over tables it lists whose two files are gone or hold nothing, or
// whose data file alone is gone (the catalogue says they were made). Only a table the catalogue
// does not list is made anew. What it makes it makes under the start's hold, which a second
// desktop starting meanwhile waits for (the top of schema.cpp); a wait that runs out ends the
// program after a box saying that another desktop is making the database.
void CREATEDATABASE();

namespace testing {
// Called at each look (n, from 1) while another start holds the start's hold, for tests that
// start a second desktop while a first one makes the database.
void set_start_hold_hook(std::function<void(int look)> hook);
}  // namespace testing

}  // namespace app
