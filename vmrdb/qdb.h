// The record database library: a catalogue of tables, per table an index file with up to
// sixteen key trees and a data file of fixed-length records (stored scrambled when the table
// asks for it), and a transaction file per table in the private temporary folder through which
// whole records travel to and from the callers.
//
// Results follow the library's conventions: -1 success and 0 failure, except the tree
// procedures and scans (0 positioned, -1 failure or end, 3 no table open), the table opens
// (0, or 1 / 2 for a missing index / data file, 3 refused), QDB_CLOSE (always 0) and the
// transaction-file opens (a file number, 0 for failure). Every result that tells success is
// [[nodiscard]]; callers test it with the named tests below (qdb_ok, qdb_opened,
// qdb_positioned) rather than with the number.
//
// The files' bytes (catalogue, index header, key definitions and nodes, data and transaction
// files) are stated once, in layout.h, from which every reader and writer of the library takes
// its offsets. The records below are their in-memory forms; encode/decode are explicit. The
// library's state and its modules' interfaces are its own (internal.h, pager.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vmrdb {

// A 64-byte key, compared byte by byte as unsigned values.
using IndexKey = std::string;

// What the latest selection found: records, nothing (nothing in the range, or a table with an
// empty data file), or a failure (a table not in the catalogue, an open that failed, a failed
// scan). The selections answer 0 for both of the last two; this tells them apart.
enum class SelectOutcome { Records, Empty, Failed };

constexpr int CATALOGUE_BLOCK_LENGTH = 512;
constexpr int CATALOGUE_BLOCKS = 501;
constexpr int INDEX_RECORD_LENGTH = 1026;
constexpr int KEY_LENGTH = 64;
constexpr int NODE_SLOTS = 14;
constexpr int KEY_SLOTS = 26;
constexpr int MAX_KEYS = 16;
constexpr int FIRST_NODE = 18;
constexpr int PATH_LEVELS = 4096;
constexpr int PATH_FIELD_LENGTH = 128;

// The tests of success, one per family of results.
// -1 / 0: the catalogue, table creation, key bounds, selections and batches.
constexpr bool qdb_ok(float result) { return result == -1; }
// QDB_OPEN and QDB_LOCK_OPEN: 0 opened (1 / 2 a missing index / data file, 1 also an index that
// holds no record, which a box names; QDB_REFUSED).
constexpr bool qdb_opened(int16_t result) { return result == 0; }
// The open result of a table whose files do not belong together, that are not regular files,
// or that needed a repair that failed: a box has named the file, nothing was written.
constexpr int16_t QDB_REFUSED = 3;
// The tree procedures and the scans: 0 positioned (-1 failure or end, 3 no table open).
constexpr bool qdb_positioned(int16_t result) { return result == 0; }

struct CatalogueHeader {
  uint8_t first_index = 0;
  uint8_t second_index = 0;
  std::string stored_password = std::string(254, ' ');  // 254 bytes, scrambled twice
  std::string encode() const;
  static CatalogueHeader decode(std::string_view block);
};

struct CatalogueEntry {
  std::string table_name = std::string(254, ' ');  // 254 bytes
  std::string data_path = std::string(254, ' ');   // 254 bytes
  uint8_t in_use = 0;
  std::string encode() const;
  static CatalogueEntry decode(std::string_view block);
};

struct IndexHeader {
  std::string table_name = std::string(256, '\0');  // 256 bytes
  std::string path = std::string(256, '\0');        // 256 bytes
  int32_t key_count = 0;
  int32_t next_free_node = 0;
  int16_t record_length = 0;
  uint8_t scramble_flag = 0;
  std::string password_copy = std::string(254, '\0');  // 254 bytes
  std::string unused = std::string(249, '\0');         // 249 bytes, kept as the creator left them
  std::string encode() const;
  static IndexHeader decode(std::string_view record);
};

struct KeyDefinition {
  std::array<std::array<char, 32>, KEY_SLOTS> field_names{};  // 32 bytes each
  std::array<int16_t, KEY_SLOTS> key_positions{};
  std::array<int16_t, KEY_SLOTS> lengths{};
  std::array<int16_t, KEY_SLOTS> record_positions{};
  int32_t root_node = 0;
  int16_t unique_flag = 0;
  std::array<char, 32> unused{};
  std::string name(int slot) const { return std::string(field_names[slot].data(), 32); }
  // Field name of a slot, padded with blanks or cut to 32 bytes.
  void set_name(int slot, std::string_view name);
  std::string encode() const;
  static KeyDefinition decode(std::string_view record);
};

struct IndexNode {
  int32_t PARENT_NODE = 0;
  std::array<std::array<uint8_t, KEY_LENGTH>, NODE_SLOTS> ENTRY_KEY{};
  std::array<int32_t, NODE_SLOTS> CHILD_NODE{};
  std::array<int32_t, NODE_SLOTS> DATA_RECORD{};
  std::array<uint8_t, NODE_SLOTS> SCRAMBLE_INDEX{};
  std::string encode() const;
  static IndexNode decode(std::string_view record);
  // As decode, into an existing node (no temporary of 1 KB).
  static void decode_into(std::string_view record, IndexNode& n);
  std::string key(int i) const { return std::string(reinterpret_cast<const char*>(ENTRY_KEY[i].data()), KEY_LENGTH); }
  void set_key(int i, std::string_view k);
  bool empty_slot(int i) const;
  bool full() const { return !empty_slot(NODE_SLOTS - 1); }
  void clear_slot(int i);
  // Moves slots i..12 up by one (slot 13 is lost), leaving slot i to be filled.
  void open_slot(int i);
  // Moves slots i+1..13 down by one over slot i; slot 13 becomes empty.
  void close_slot(int i);
  bool operator==(const IndexNode&) const = default;
};

// --- record scrambler
uint8_t QDB_MAKE_SEQ(std::string& text);
uint8_t QDB_MAKE_SEQ2(std::string& text, uint8_t index);
uint8_t QDB_CONV_SEQ(std::string& text, uint8_t index);

// --- how a making takes the names it makes
// How QDB_CREATE_DATABASE, QDB_CREATE_HEAD and QDB_PLACE_DATABASE take a file already under a
// name they make: Over writes over it (QDB_CREATE_HEAD removes it first, QDB_PLACE_DATABASE
// renames over it); NewOnly makes the name only where none is there, as the disk or file server
// answers (plat::open_random_new, plat::place_file), and raises run-time error
// plat::ERR_FILE_EXISTS, the name noted as the failed file (QDB_LAST_FAILED_FILE), where one is:
// for a caller whose look at the folder may have missed a file another process made meanwhile.
enum class Making { Over, NewOnly };

// --- catalogue
[[nodiscard]] int16_t QDB_CREATE_DATABASE(const std::string& path, const std::string& password,
                                          Making how = Making::Over);
[[nodiscard]] int16_t QDB_INSERT_DATABASE(const std::string& path, const std::string& table_name,
                                          const std::string& data_path);
[[nodiscard]] int16_t QDB_OPEN_DATABASE(const std::string& path, const std::string& password);
[[nodiscard]] float QDB_OPEN_RECORD(const std::string& table_name);
// Puts the open catalogue, made and filled under another name of the folder of `path`, in place
// under `path` (renamed, the folder flushed: after a power cut the one name or the other holds
// it whole) and names it so from now on: a database whose catalogue stands under its name has
// every table the catalogue lists made. -1, or 0 when no catalogue is open; a failed rename is
// a run-time error.
[[nodiscard]] int16_t QDB_PLACE_DATABASE(const std::string& path, Making how = Making::Over);

// --- table creation, open and close
[[nodiscard]] int16_t QDB_CREATE_HEAD(const std::string& table_name, IndexHeader& header,
                                      Making how = Making::Over);
[[nodiscard]] int16_t QDB_CREATE_KEY(int16_t key_number, KeyDefinition& keydef);
[[nodiscard]] int16_t QDB_OPEN(const std::string& data_path);
[[nodiscard]] int16_t QDB_LOCK_OPEN(const std::string& data_path);
int16_t QDB_CLOSE();

// --- index tree
[[nodiscard]] int16_t QDB_FINDFIRST(int16_t key_number, const IndexKey& key);
[[nodiscard]] int16_t QDB_INSERT_FINDFIRST(int16_t key_number, const IndexKey& key);
[[nodiscard]] int16_t QDB_FINDNEXT();
[[nodiscard]] float QDB_INSERT(int16_t unused);
void QDB_SHIFT_IN(const IndexKey& key);
void QDB_REFRESH_FROM(std::array<int32_t, NODE_SLOTS>& list, int32_t parent);

// --- keys and selection
[[nodiscard]] float QDB_SET_KEYS(const std::string& table_name, int16_t key_number, IndexKey& key,
                                 const std::vector<std::string>& names,
                                 const std::vector<std::string>& values, int16_t mode);
[[nodiscard]] float QDB_SELECT_RECORDS(const std::string& table_name, int16_t key_number,
                                       const IndexKey& lower, const IndexKey& upper);
struct KeyRange {
  IndexKey lower, upper;
};
[[nodiscard]] float QDB_SELECT_RANGES(const std::string& table_name, int16_t key_number,
                                      const std::vector<KeyRange>& ranges);
[[nodiscard]] float QDB_EXT_SELECT_RECORDS(const std::string& table_name, int16_t key_number,
                                           const IndexKey& lower, const IndexKey& upper);
// The outcome of the latest QDB_SELECT_RECORDS or QDB_EXT_SELECT_RECORDS of this process.
SelectOutcome QDB_LAST_SELECT_OUTCOME();
// Where the latest step of a read failed for a file of its table or the catalogue that failed
// (a read, a look, an open or a write, the repair's its open set off among them: a failing or
// full disk, no descriptor left, a folder that cannot be reached), the platform's error, which
// the library's box named with the file; 0
// where it failed for anything else (damage, a table the catalogue does not list) or did not
// fail. The steps of a read: its key bounds (QDB_SET_KEYS), the selection that Failed, the open
// of the selection's transaction file (QDB_OPEN_TRAN); each sets it.
[[nodiscard]] int QDB_LAST_SELECT_ERROR();
// Where record i (from 1) of the transaction file the latest selection of this process filled
// lies in its table's data file: the offset of its stored bytes; -1 when that selection copied
// no record i. The scrambler shifts each byte by a table byte chosen by its place in the record
// alone, so byte j of the plain record is stored at offset + j.
[[nodiscard]] int64_t QDB_LAST_SELECT_PLACE(int64_t i);
[[nodiscard]] int16_t QDB_SEARCH(int16_t key_number, const IndexKey& lower, const IndexKey& upper);
[[nodiscard]] int16_t QDB_EXTSEARCH(int16_t key_number, const IndexKey& lower, const IndexKey& upper);

// --- transaction files and batches
[[nodiscard]] float QDB_OPEN_TRAN(const std::string& table_name);
[[nodiscard]] float QDB_CREATE_TRAN(const std::string& table_name);
[[nodiscard]] float QDB_INSERT_RECORDS(const std::string& table_name);
[[nodiscard]] float QDB_UPDATE_RECORDS(const std::string& table_name);
[[nodiscard]] float QDB_DELETE_RECORDS(const std::string& table_name);
// As QDB_INSERT_RECORDS and QDB_UPDATE_RECORDS, but the batch keeps one record per value of each
// of the keys `keys` names (key numbers of the table; others are passed over), decided while the
// batch holds the table, after the open's repair of what a writer left and before the batch's
// first write: a record of the batch whose value of such a key another record holds is refused,
// and with it the whole batch, which then writes nothing (QDB_LAST_BATCH_WROTE false) and
// answers 0, QDB_LAST_BATCH_STOP naming the key (the first of `keys` whose value is taken, for
// the first record refused). Holds the value: a live entry of it whose record, stored now,
// builds it (an entry whose record is deleted or builds another value is a writer's stale one,
// passed over as the update's lookup passes over it), or an earlier record of the same batch.
// For an update only a value the record changes is looked at, and a record of the same key-1
// value does not count (the record updated, or another under its own key-1 value); an update
// whose key-1 value is not stored is left to fail as QDB_UPDATE_RECORDS fails. A value built
// from blanks only (half- or full-width blanks and zero bytes in every field of the key: a field
// left empty) is never taken. The key definitions' stored unique flag plays no part: it stays as
// the tables were made, and the index file's format with it.
[[nodiscard]] float QDB_INSERT_RECORDS_ONE_PER_VALUE(const std::string& table_name, const std::vector<int16_t>& keys);
[[nodiscard]] float QDB_UPDATE_RECORDS_ONE_PER_VALUE(const std::string& table_name, const std::vector<int16_t>& keys);
// Did the latest QDB_INSERT_RECORDS, QDB_UPDATE_RECORDS or QDB_DELETE_RECORDS of this process
// issue a write to its table's index or data file? false for a batch that stopped before its
// first (the table could not be opened, damage met on the way, a lookup that failed: its writes
// are held until its end), which left the table as it was; true from the first write on, whether
// that write reached the file or not (a full disk, a file server's client that died with the call
// in flight).
[[nodiscard]] bool QDB_LAST_BATCH_WROTE();
// Where a file failed the latest batch, from the making of its transaction file (QDB_CREATE_TRAN)
// to the end of its QDB_INSERT_RECORDS, QDB_UPDATE_RECORDS or QDB_DELETE_RECORDS (an open, a read,
// a look or a write of its table, the catalogue or its transaction file, or of the repair an open
// set off, which the library's box named with the file): the platform's error, and whether that
// file failed a read (before the batch's first write, or the repair's reading of the old table)
// rather than a write. error 0 where no file failed it (it was applied, or stopped for what the
// files hold). A full disk fails no read: before the batch's first write it refused the making of
// its transaction file. taken_key: the key whose value another record holds, where a batch that
// keeps one record per value of it (QDB_INSERT_RECORDS_ONE_PER_VALUE,
// QDB_UPDATE_RECORDS_ONE_PER_VALUE) was refused for it; 0 otherwise.
struct BatchStop {
  int error = 0;
  bool reading = false;
  int16_t taken_key = 0;
};
[[nodiscard]] BatchStop QDB_LAST_BATCH_STOP();
[[nodiscard]] float QDB_UPDATE(int16_t unused);
[[nodiscard]] float QDB_DELETE(int16_t unused);

// --- a file that fails, a DataBase folder that cannot be reached
// A selection, batch, key bound, transaction file or short lock whose work meets a file that
// fails anywhere, its open and the catalogue included (a read, a look, a write: a failing disk,
// a full one), fails as after a failed write: the table's files closed, a batch that had begun
// writing left for the repair of the next open, a box naming the file and the error; the program
// goes on. (A file another desktop holds past the open's waits still ends it.) So does run-time
// error plat::ERR_DEVICE_UNAVAILABLE (the folder's file server, or this machine's client of it,
// gone), whose box names the file too, unless a caller keeps the loss to tell it in its own
// words, as only it knows what its user lost: from QDB_KEEP_FOLDER_LOST(true) to
// QDB_KEEP_FOLDER_LOST(false) no box, and QDB_FOLDER_LOST() tells what was met since the keeping
// began.
enum class FolderLost {
  No,
  Unwritten,  // met only where nothing of a table was written yet
  Written,    // met by a batch that had begun writing its table (its records either way)
};
void QDB_KEEP_FOLDER_LOST(bool keep);
FolderLost QDB_FOLDER_LOST();

// The latest file operation of this process that the library raised as a run-time error (the
// making calls raise theirs: a failing or full disk, a name NewOnly found taken): its error and
// the file as the library names it (empty where the library does not know the file's name), for a
// caller that tells the failure in its own box.
struct FailedFile {
  int error = 0;
  std::string file;
};
FailedFile QDB_LAST_FAILED_FILE();

// --- what the library told
// How many boxes the library has put before the user in this process (a failure or damage it
// met, the rebuild question), each counted as it comes up: one held while a table is held is
// shown before the call that met it returns. A caller that tells a failure in its own words
// compares the counts before and after its call, so that what the library named already is not
// told twice. (A damage box the library leaves out, having told the same files a moment ago,
// is not counted; a failure's box kept back in a caller's telling, below, is.)
[[nodiscard]] int64_t QDB_BOXES_TOLD();

// --- one box per failed file in a caller's telling
// A caller may tell what one action of its user sets off as one telling, from QDB_BEGIN_TELLING()
// to QDB_END_TELLING(): within it the box of a file that fails again with the same error (a
// failed write, then the read of what is stored; each table read under a catalogue that cannot be
// read) is kept back, and so is a box of the caller's own about it (QDB_FIRST_TOLD). A box kept
// back is counted in QDB_BOXES_TOLD all the same, as its user has been told. A full disk is one
// failure whatever file it stops (the DataBase folder and the private temporary folder may share
// the disk): told once, naming the first file it stopped, and kept back for every file after it. A
// telling begun inside another starts afresh (a new action of the user) and is part of it: when it
// ends, the outer telling has back what it noted, with what the inner one noted (its files told,
// a batch that wrote). Outside any telling every failure is told.
void QDB_BEGIN_TELLING();
void QDB_END_TELLING();
// For a box of the caller's own that names `file` failing with `error`: true when it is the first
// of that file and error in the telling (the caller shows it; noted), false when the file was
// named with that error already, or a full disk was told (the caller keeps its box back). Always
// true outside a telling.
[[nodiscard]] bool QDB_FIRST_TOLD(std::string_view file, int error);
// Has a batch issued a write to a table's index or data file (QDB_LAST_BATCH_WROTE) since the
// latest telling began? false outside a telling. A caller that tells a batch it stopped before
// the library was asked to apply it says that nothing reached the database only while this is
// false: a batch before it in the same action of the user may have written.
[[nodiscard]] bool QDB_TELLING_WROTE();
// Has a box of the latest telling named a full disk (error 61: the library's, or a caller's that
// QDB_FIRST_TOLD let through), or one from a telling begun inside it? false outside a telling. A
// caller whose own box would advise waiting advises making room instead: the disk stays full.
[[nodiscard]] bool QDB_TELLING_DISK_FULL();

// --- short locks of the callers (tablelock.cpp)
// Takes the short lock of a table against other processes, trying every 10 ms for up to
// wait_steps ticks of 10 ms of the platform's clock: -1 held, 0 not held (not in the catalogue,
// held elsewhere, or, at once and told with the catalogue, a lock that failed otherwise).
[[nodiscard]] int16_t QDB_TABLE_LOCK(const std::string& table_name, int wait_steps);
// Gives back the short lock this program holds of the table (nothing when it holds none), with no
// look-up of the table; a folder that cannot be reached raises nothing (its lock goes with the
// client), and is told.
void QDB_TABLE_UNLOCK(const std::string& table_name);

namespace testing {
// Back to the state of a fresh program: library state zeroed, random source at its seed,
// no file views kept. Files the library holds are closed first.
void reset();
void reset_random_source();
// Called before every write the library makes to a catalogue, index or data file (the kill
// test stops a writer at a chosen write).
void set_write_hook(std::function<void()> hook);
// Called by every table open after it has read the index header and before it takes the
// data file (a test lets another writer work in between).
void set_open_hook(std::function<void()> hook);
// Called before every read of an index or data record that the library makes of a table on a
// file server (a test cuts a file under a held table).
void set_read_hook(std::function<void()> hook);
// Called right before the library shows a box (a test looks at what is held at that moment).
void set_box_hook(std::function<void()> hook);
// While on, an open takes a table's files as sound without looking at their structure: for
// tests of the tree procedures on index files they make by hand.
void take_files_as_sound(bool on);
// Forgets which tables' files were found sound: the next open of each looks at them whole.
void forget_sound_files();
// How often an open has looked at a table's files whole since the library's state was new.
int64_t whole_looks();
// While on, this process's finished batches leave their tables as another desktop's batches
// would: the next open finds the files changed since it took them as sound.
void take_own_batches_as_others(bool on);

// What the library holds, for tests that look at it or act between its steps as another
// process would. Copies: nothing of the library's state is handed out.
// The file numbers it holds open (0: none) and the current table's catalogue block.
struct Files {
  int16_t CATALOGUE_FILENO = 0, INDEX_FILENO = 0, DATA_FILENO = 0, TRAN_FILENO = 0, REPAIR_FILENO = 0;
  int16_t CATALOGUE_BLOCK = 0;
};
Files files();
// The current table: its catalogue entry as the library last read it, and its files as its
// last open named them (trimmed).
struct Table {
  CatalogueEntry entry;
  std::string index_file, data_file, transaction_file;
};
Table table();
// The header of the open catalogue.
CatalogueHeader catalogue_header();
// The current entry's in-use flag, as the library last read it, becomes clear (the catalogue
// keeps its byte): the entry as read just before another process set the flag.
void forget_in_use_flag();
// The tree cursor as the last tree procedure left it: node, slot and level of the path, and the
// key and data record of the entry at the cursor.
struct Cursor {
  int32_t node = 0;
  int16_t pos = 0, level = 0;
  std::string key;
  int32_t record = 0;
};
Cursor cursor();
}  // namespace testing

}  // namespace vmrdb
