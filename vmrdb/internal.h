// The state of the record database library and the helpers its modules share (not for callers:
// they use qdb.h). The pager, under the key trees, has an interface of its own: pager.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/coding.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/pager.h"
#include "vmrdb/qdb.h"

namespace vmrdb::detail {

// A box of the library that came up while it held a table: shown once the table is released.
struct PendingBox {
  std::string text, caption;
  int buttons = 0, icon = 0;
};

// The working memory of a selection's scan (select.cpp: a scan runs on the one open table, never
// two at a time), kept from one selection to the next so that a selection fills no new memory;
// emptied (clear) when a scan ends, however it ends.
struct ScanMemory {
  // An entry of the range met in the tree: its data record, scramble index and key.
  struct Hit {
    int32_t record;
    uint8_t scramble;
    std::array<unsigned char, KEY_LENGTH> key;
  };
  std::vector<Hit> hits;      // a window of entries met, in key order
  std::vector<size_t> order;  // the window's hits in record order
  std::vector<bool> present;  // by hit: its record was read
  std::string records;        // by hit, its record as read (only those present)
  std::string run;            // a run of the data file as one read took it
  // By data record, whether this scan copied it (all false between scans), and the records
  // marked, to put the marks back.
  std::vector<bool> copied_records;
  std::vector<int32_t> copied_list;
  std::string rec, out;  // a record as copied; records to be written to the transaction file
  void clear() {
    for (const int32_t r : copied_list) copied_records[static_cast<size_t>(r)] = false;
    hits.clear();
    order.clear();
    present.clear();
    copied_list.clear();
    out.clear();
  }
};

// The library's state: one database and one current table. Private to the library's modules;
// callers reach it only through the QDB_* procedures (tests through vmrdb::testing).
struct QdbState {
  CatalogueEntry ENTRY_BUFFER;
  IndexNode NODE_BUFFER;
  KeyDefinition KEYDEF_BUFFER;
  std::string EMPTY_BUFFER = std::string(INDEX_RECORD_LENGTH, '\0');
  IndexHeader HEADER_BUFFER;
  CatalogueHeader CATALOGUE_HEADER_BUFFER;
  // TABLE_CONTROL
  std::string INDEX_PATH = std::string(PATH_FIELD_LENGTH, ' ');
  std::string DATA_PATH = std::string(PATH_FIELD_LENGTH, ' ');
  std::string TRAN_PATH = std::string(PATH_FIELD_LENGTH, ' ');
  int16_t INDEX_FILENO = 0;
  int16_t DATA_FILENO = 0;
  int16_t TRAN_FILENO = 0;
  int32_t CURSOR_NODE = 0;
  int16_t CURSOR_POS = 0;
  std::vector<int32_t> PATH_NODE = std::vector<int32_t>(PATH_LEVELS, 0);
  std::vector<int16_t> PATH_POS = std::vector<int16_t>(PATH_LEVELS, 0);
  int16_t PATH_LEVEL = 0;
  // end of TABLE_CONTROL
  int16_t CATALOGUE_FILENO = 0;
  int16_t CATALOGUE_BLOCK = 0;

  // Kept apart from INDEX_FILENO so that a close never reaches a number that table creation
  // closed and the platform may have handed out again: QDB_CREATE_HEAD set up an index file.
  bool KEY_FILE_READY = false;
  // The open that loaded TABLE_CONTROL was QDB_LOCK_OPEN (data and transaction files held).
  bool LOCK_HELD = false;
  // This open set the in-use flag: at its first write to the index or data file, and on the
  // disk before that write.
  bool FLAG_SET = false;
  // The index or data file was written (or a write was tried) since the open: the close
  // flushes them to the disk before it clears the flag; a failure leaves the flag for repair.
  bool TABLE_WRITTEN = false;
  // The latest batch issued a write to its table's files (QDB_LAST_BATCH_WROTE); set with
  // TABLE_WRITTEN, cleared only when the next batch begins.
  bool batch_wrote = false;
  // A new batch's transaction file is being cut to nothing (QDB_CREATE_TRAN): a write, though
  // the table's flag is not set yet.
  bool TRAN_CUT = false;
  // The key whose value another record holds, where the latest batch kept one record per value
  // of it and was refused for it (BatchStop::taken_key); 0 otherwise. Cleared when a batch begins.
  int16_t batch_taken_key = 0;
  // Written since their last flush to the disk.
  bool DATA_UNFLUSHED = false, INDEX_UNFLUSHED = false;
  // The files of the open table were taken as sound at the open (a look at them whole, their
  // stamps, or the checks as the work reaches them: verify.cpp).
  bool VERIFIED_OPEN = false;
  // Tables whose files were taken as sound (by table: the hash of the index path): the stamps
  // of their files then, or as this process's own finished batches left them since; whether
  // they were looked at whole in that state (else they changed since that look as batches
  // change a table, and are checked as each work reaches them); and the index records 1 to 17
  // of that look (index_head: a batch changes none of them).
  struct VerifiedTable {
    size_t table = 0;
    plat::FileStamp index, data;
    bool whole = false;
    std::string head;
  };
  std::vector<VerifiedTable> verified;
  int64_t whole_looks = 0;  // looks at a table's files whole so far
  // The damage told last: the table, the state of its files, and when (platform ticks).
  struct ToldDamage {
    size_t table = 0;
    plat::FileStamp index, data;
    int64_t tick = 0;
  };
  ToldDamage told;
  // The repair that failed last: its table (the hash of its data path) and when.
  ToldDamage told_repair;
  // The catalogue as QDB_OPEN_DATABASE opened it (boxes name it).
  std::string CATALOGUE_PATH;
  // The short locks of the callers held now (QDB_TABLE_LOCK): the table's name and the lock's
  // byte in the catalogue, given back by it without a look-up of the table.
  std::vector<std::pair<std::string, int64_t>> short_locks;
  // A repair holds the table's data file under this number (0: none).
  int16_t REPAIR_FILENO = 0;
  // The last failed file operation of the library: its error and the file (empty: no file).
  int failed_error = 0;
  std::string failed_file;
  // Boxes that came up while a table was held, in order.
  std::vector<PendingBox> pending_boxes;
  // Boxes the library has shown or holds to show, ever (QDB_BOXES_TOLD).
  int64_t boxes_told = 0;
  // The callers' tellings under way (QDB_BEGIN_TELLING), and the files named in a box of a
  // failure since the latest began, each with its error.
  int tellings = 0;
  std::vector<std::pair<std::string, int>> files_told;
  // A batch issued a write to a table's files since the latest telling began (QDB_TELLING_WROTE).
  bool telling_wrote = false;
  // What each telling that a later one began inside had noted when it did (its files told and
  // whether it wrote), outermost first: given back to it, with what the inner one noted, when
  // the inner one ends.
  struct OuterTelling {
    std::vector<std::pair<std::string, int>> files_told;
    bool wrote = false;
  };
  std::vector<OuterTelling> outer_tellings;
  // A folder that could not be reached: kept from the box for the caller (QDB_KEEP_FOLDER_LOST),
  // and what was met since the keeping began.
  bool keep_folder_lost = false;
  FolderLost folder_lost = FolderLost::No;
  // The open table's folder is a file server's (plat::FolderCache::Client: each desktop reads a
  // copy of its own), and so is the catalogue's. Decided once per folder (`server_folders`).
  // Such a table is read with plain reads once it is held, nothing of it is mapped, and what
  // was read is kept for this open only (the pager); the catalogue's in-use flag is read afresh
  // from the server whenever it decides something.
  bool TABLE_ON_SERVER = false;
  bool CATALOGUE_ON_SERVER = false;
  std::vector<std::pair<std::string, bool>> server_folders;
  // Tables on a file server whose files' names were looked at as the server has them, since the
  // catalogue was opened: by table name (padded), the block and data path of its entry then
  // (catalogue.cpp, QDB_OPEN_RECORD).
  struct NamesLooked {
    std::string table;
    int16_t block = 0;
    std::string data_path;
  };
  std::vector<NamesLooked> names_looked;
  // Bytes of the open table's data file: its length once the table was held, and as this
  // open's writes made it since (no other writer holds the table meanwhile).
  int64_t data_length = 0;
  // The pages of the open table's files and what this open keeps of them (pager.h).
  PagerState pager;
  // The trial placement of an insertion near the depth limit (on the pager's trial copy): the
  // deepest level it reached, and whether it failed.
  int trial_deepest = 0;
  bool trial_failed = false;
  // The last tree procedure struck an internal error.
  bool internal_error = false;
  // Positionings made by the check before an insertion, which the placement of the same key
  // takes over instead of walking the tree again, unless a node it looked at was written since
  // its `taken`-th node write (the pager's write clock).
  struct Positioning {
    int key_number = 0;
    IndexKey key;
    std::vector<int32_t> visited;
    uint32_t taken = 0;
    std::vector<int32_t> path_node;
    std::vector<int16_t> path_pos;
    int16_t level = 0;
    int32_t cursor_node = 0;
    int16_t cursor_pos = 0;
    IndexNode node;
    KeyDefinition keydef;
  };
  std::vector<Positioning> positionings;
  // Where the walks over equal keys, and the look at a sound table's files whole, met the
  // live entry of a data record, by table (the last few used), key number and data record;
  // `generation` is the open that noted it (within one open the first in key order counts).
  // Only a place to look: the entry is used when the node holds it now, read after the table
  // was taken, and an entry of an earlier open only where nothing else in the index can hold
  // it (see find_entry_of_record). Deleting many records of one key value walks its entries
  // at most once instead of once per record, and a run of batches once instead of once per
  // batch; after the look, not at all.
  struct SeenEntry {
    uint32_t generation = 0;
    int32_t node = 0;
    int16_t slot = 0;
  };
  struct SeenTable {
    size_t table = 0;
    uint64_t used = 0;
    std::array<std::vector<SeenEntry>, MAX_KEYS + 1> entries;
  };
  std::vector<SeenTable> seen_tables;
  uint64_t seen_clock = 0;
  // Deep descents by table and key (nodes and slots from the root down), with the open that
  // made each (the pager's generation) and its count of node writes then. Within the open that
  // made it, a later positioning on the same key takes over the levels above the first node
  // written since: only this open writes the held table, and a node not written descends
  // alike. A descent of an earlier open is only a guess of the nodes a descent will read, which
  // it asks the memory for all at once; what is read decides.
  struct Descent {
    size_t table = 0;
    uint32_t generation = 0;
    int key_number = 0;
    std::array<char, KEY_LENGTH> key{};
    uint32_t taken = 0;
    std::vector<int32_t> node;
    std::vector<int16_t> pos;
  };
  size_t table_id = 0;  // of the open table (its index path)
  std::vector<Descent> descents;
  size_t next_descent = 0;
  // The working memory of a selection's scan (ScanMemory).
  ScanMemory scan;
  // Key definitions as the last open of each table found them, by data path and key number:
  // the bounds of a selection are built from them while the table's flag is clear (select.cpp).
  struct BoundKey {
    std::string data_path;
    int key_number = 0;
    KeyDefinition keydef;
    int record_length = 0;  // the table's, then
  };
  std::vector<BoundKey> bound_keys;
  // Outcome of the latest selection (Failed before any), and the records its scan copied.
  SelectOutcome last_select = SelectOutcome::Failed;
  int last_select_error = 0;   // QDB_LAST_SELECT_ERROR
  // What made the library give a table up in the latest work: set, cleared and read only through
  // forget_abandoned, note_abandoned and last_abandoned (table.cpp).
  struct Abandoned {
    int error = 0;
    bool reading = false;
  } abandoned;
  int64_t scan_copied = 0;
  // Where the records the latest selection copied lie in the data file (the offset of each, in
  // the order of the transaction file); empty when it copied none.
  std::vector<int64_t> last_select_places;
};

// The library's one state, made at its first use.
inline QdbState& qdb_state() {
  static QdbState state;
  return state;
}

// --- little-endian fields of a byte record
using plat::get_i16;
using plat::get_i32;
using plat::get_u8;
using plat::put_i16;
using plat::put_i32;
using plat::put_u8;
// Copies text into rec at off, padded with `fill` or cut to n bytes.
inline void put_text(std::string& rec, size_t off, std::string_view text, size_t n, char fill) {
  for (size_t i = 0; i < n; ++i) rec[off + i] = i < text.size() ? text[i] : fill;
}

// Text padded with blanks or cut to n bytes.
std::string pad(std::string_view text, size_t n);
// Trimmed of half-width and full-width blanks.
std::string trimmed(std::string_view text);
// Unsigned byte order of two keys; a proper prefix is lower.
int compare_keys(std::string_view a, std::string_view b);

// --- messages of the library (texts kept in CP932)
// The library's own texts, converted once.
struct Texts {
  std::string disk_full, io_error, error_number, not_a_file, record_length, key_count, index_cut, data_size,
      other_table, index_damaged, repair_failed, catalogue_damaged, index_empty;
  // What the look at a table's files found (verify.cpp), and what helps.
  std::string index_broken, data_broken, header_broken, records_gone, records_changed, nodes_broken,
      entries_changed, keys_disagree, records_unlisted, records_lost, ask_rebuild, restore_backup, transaction_cut;
  std::string folder_lost;  // the file server of a file cannot be reached
  // The file server kept giving, under the file's name, a file it no longer has (plat::ERR_STALE_NAME
  // past the wait): another desktop replaced or removed it.
  std::string stale_name;
};
const Texts& texts();
// Shows a box of the library, or, while a table is held, keeps it for when it is released.
void show_box(const std::string& text, int buttons, int icon, const std::string& caption);
// Shows the boxes kept while a table was held (none is held any more).
void show_pending_boxes();
// Is a table file held (open) by the library?
bool table_held();
// A question of the library (caption "VmrDB", Yes and No), asked while no table is held: true
// for Yes.
bool ask_yes(const std::string& text);
// Tests of the tree procedures on index files they made by hand take them as sound.
bool files_taken_as_sound();
// Tests of the checks as a work reaches a table take this process's batches for another's.
bool own_batches_as_others();
// A box of the library with the stop icon and an OK button (caption "VmrDB").
void show_stop_box(const std::string& text);
// A box naming a file: the words, then the file on a line of its own.
void show_file_box(const std::string& words, std::string_view file);
// The box of a failed file operation: no space, a folder that cannot be reached, or another
// error, and the file. A folder that cannot be reached is noted (`written`: by a batch that had
// begun writing its table) and, while its caller keeps it, not shown.
void show_failed_file(int error, std::string_view file, bool written = false);
// Within a caller's telling (QDB_BEGIN_TELLING), has `file` been named failing with `error`
// already (a full disk: any file)? Always false outside a telling.
bool named_in_telling(std::string_view file, int error);
// As named_in_telling, noting the file and error when not.
bool told_already(std::string_view file, int error);
// The box of `file` failing with `error` is kept back: told in this telling already. Counted as
// told (QDB_BOXES_TOLD), as its user has been.
bool kept_back(std::string_view file, int error);
void show_wrong_password(bool catalogue);
[[noreturn]] void end_program_now();
// The internal-error box of the tree procedures.
void show_internal_error(int code, int line, int level);
// A path that does not fit a 128-byte path field.
void show_path_too_long(std::string_view path);

// --- file access of the library; every write passes the test hook first
void write_hook();
// Called by a table open between reading the index header and taking the data file.
void open_hook();
// Called before the pager reads an index or data record of a table on a file server.
void read_hook();
void put_rec(int fn, int64_t recno, std::string_view rec);
// Writes `count` whole records from recno on, back to back in `records`, as one write.
void put_run(int fn, int64_t recno, int64_t count, std::string_view records);
std::string get_rec(int fn, int64_t recno);
// Flush the data / index file to the disk when it was written since its last flush.
void flush_written_data();
void flush_written_index();
// Raises the platform's run-time error for a failed file operation.
void check(int err, const char* place);
// As check, noting the file (open as fn, or named) for the box that tells the failure.
void check_file(int err, int fn, const char* place);
void check_path(int err, std::string_view path, const char* place);
// The path of a file the library holds open as fn (empty for another number).
std::string file_of(int fn);
// Sets the open table's in-use flag and flushes it to the disk, once per open: a batch calls it
// before its first write to the index or data file.
void set_flag_before_writing();
// Before a write to the open table's index or data file: the flag set (as above), and the write
// noted for the batch (QDB_LAST_BATCH_WROTE) and the caller's telling (QDB_TELLING_WROTE).
void before_table_write();
// Writes the in-use flag byte of the current table's catalogue entry.
void write_flag(uint8_t flag);
// The catalogue entry of the current table as the file holds it now.
void reread_entry();
// Flushes what a batch wrote, clears the flag it set, closes the table's files and shows the
// boxes kept meanwhile; raises the run-time error of a failed flush.
void release_table();
// Releases a table after a failed operation: files closed, the flag cleared when nothing of
// the table was written and left for repair otherwise; then the box of the failure (`error`
// with the noted file) and the boxes kept meanwhile.
void abandon_table(int error);
// --- what stopped the latest work (table.cpp): the error of the file that made the library give
// a table up (abandon_table, or a repair that failed: the table was refused), and whether that
// file failed a read of it (an open, a read or a look, before the work's first write to the table,
// or in the repair's reading of the old table) rather than a write. A work begins with nothing
// noted: a batch from the making of its transaction file on (QDB_CREATE_TRAN, and again as it is
// applied), a read at each of its steps (read_step, a selection); QDB_LAST_BATCH_STOP and
// QDB_LAST_SELECT_ERROR answer from it.
// A work begins: nothing stopped it yet.
void forget_abandoned();
// `error`, of a file that failed a read (`reading`) or a write, made the library give the table up.
void note_abandoned(int error, bool reading);
// What the latest work noted: error 0 where nothing stopped it; `reading` only with an error.
BatchStop last_abandoned();
// Is `e` a file operation that failed (noted with its file by check_path and check_file), or a
// folder that cannot be reached, met anywhere: what the work of a caller gives up, told, rather
// than the program? The other run-time errors of the library end the program as before (an
// open whose waits for another desktop's hold of a file ran out, a bound no table has).
bool file_failed(const plat::RuntimeError& e);
// Runs the work of a caller's selection, batch, key bound, transaction file or short lock: a
// file that failed anywhere in it (file_failed), where nothing else catches it (the catalogue's
// reads, the open, a transaction file's look), gives the table up as abandon_table does, which
// tells the failure with its file, and answers `failed`, as a read that fails once the table
// is open does; any other error goes on up as before.
template <class R, class F>
R unless_file_failed(R failed, F&& work) {
  QdbState& S = qdb_state();
  S.failed_error = 0;  // what an earlier call noted is not this work's
  S.failed_file.clear();
  try {
    return work();
  } catch (const plat::RuntimeError& e) {
    if (!file_failed(e)) throw;
    abandon_table(e.number);
    return failed;
  }
}

// Runs a step of a read that is not its selection (a key bound, the open of the selection's
// transaction file) as unless_file_failed does, noting for QDB_LAST_SELECT_ERROR the error of a
// file that failed it (0 when the step did not fail, or failed for anything else): the read stops
// there, as at a selection that a file failed.
float read_step(const std::function<float()>& work);

// Is the folder that holds `path` (a file's path, CP932) a file server's? Decided once per
// folder (plat::folder_cache); raises the error of a look at its kind that fails, with `path`.
bool on_server(std::string_view path);
// Does the file server hold the name `path` (a file's path, CP932) now, whatever this client kept
// of it (plat::look_at_name)? Raises the error of a look that fails, with `path`.
bool server_has_name(const std::string& path);
// Reads the catalogue entry of the current table into `out` as the catalogue file holds it now
// (afresh from the server for a catalogue on one); the platform's error, 0 when read.
int fetch_entry(CatalogueEntry& out);
// The damage of a table (or a failed repair) is told once for what one piece of work asks of
// it (a selection opens the table three times): the same files in the same state within a
// second (in platform ticks) are not told again.
constexpr int64_t TOLD_TICKS = 100;

// --- the look at a table's files (verify.cpp)
// What is wrong with a table's files: the words of the file's state and of what was found,
// the file, and whether the rebuild of the index keeps every record (else: a backup).
struct Damage {
  std::string words, what, file;
  bool repairable = false;
};
// Checks the held table's files whole (index_length and data_length: their lengths, whole
// records, as the open found them); nullopt when they are sound. Raises the run-time error of
// a file that cannot be read.
std::optional<Damage> check_table(int64_t index_length, int64_t data_length);
// What an open looks at of the held table (the protocol at the top of verify.cpp): nothing (its
// files as they were when taken as sound), its files as the work reaches them, or its files
// whole (check_table).
enum class Look { None, AsReached, Whole };
// Decides it from the stamps of the held table's files, the index's length and its records 1 to
// 17 as the pager holds them, against what the last look at the table found; `work`: the open of
// a selection, a batch or a short read of the library (the others look whole at every change).
Look look_needed(const plat::FileStamp& index, const plat::FileStamp& data, int64_t index_length, bool work);
// The open table's files are taken as sound in this state: looked at whole (`whole`, with the
// index records 1 to 17 of that look), or changed as batches change a table since such a look;
// nullopt: as the open took them (a finished batch of this process), where an open took them.
void note_sound(const plat::FileStamp& index, const plat::FileStamp& data, std::optional<bool> whole,
                const std::string& head = std::string());
// The open table's files are no longer taken as sound: its next open looks at them whole.
void forget_sound();
// Opens the table of data_path for a selection, a batch or a short read of the library (its
// key bounds, its transaction file), which check the table as they reach it; as QDB_OPEN and
// QDB_LOCK_OPEN otherwise.
int16_t open_for_work(const std::string& data_path, bool lock);
// After a work met damage (DamageMet, pager.h), before it wrote anything: the table's files are
// closed and no longer taken as sound, and the boxes kept meanwhile are shown. The work runs
// again: its open looks at the table whole and tells the damage, or finds the table sound.
void leave_on_damage();

// --- repair (repair.cpp)
enum class Probe { Free, Repaired, Held, Missing, Failed };
// The in-use flag of the current table is set: when no process holds the table (its writer
// ended), takes it, reads the flag again and, still set, repairs the table. Free: found clear;
// Repaired; Held by a live process; Missing: no data file (nothing done); Failed: a box has
// told why (nothing more written). Ends the program for an index of another database.
// `forced`: the rebuild the user asked for over damage, made whether the flag is set or not.
Probe repair_if_free(const std::string& data_path, bool forced = false);
// Why an open refuses a table, and which of its files the box names. A damaged header (the
// index's record length, key count, next free node or key roots, or a password copy that is
// no catalogue's) ends the program: nothing of the table can be read or rebuilt without it.
struct Refusal {
  std::string words;
  bool data_file = false;
  bool header = false;
};
// Checks an index header against its files and the catalogue entry (index_records: whole
// records of the index file, -1 not to look; data_length: bytes of the data file, -1 likewise).
std::optional<Refusal> refusal_of(const IndexHeader& h, int64_t index_records, int64_t data_length);
// Does a password copy that is not the open catalogue's belong to another catalogue (it
// unscrambles, with some pair of indices, to a text padded with blanks)? Else it is damaged.
bool another_catalogues(const std::string& password_copy);
// Ends the program over a damaged index header: a box with the words, the file and what helps
// (a backup), then exit code 1. The caller has released what it held.
[[noreturn]] void end_on_damaged_header(const std::string& words, const std::string& file);
// Trimmed of blanks (half- and full-width) and zero bytes at both ends.
std::string trimmed_name(std::string_view text);

// --- keys
// The 64-byte key of a plain record under a key definition.
IndexKey build_key(const KeyDefinition& kd, std::string_view record);
// The same into key[0..63].
void build_key(const KeyDefinition& kd, std::string_view record, char* key);
// A stored record of zero bytes: what deletion leaves.
bool deleted_record(std::string_view stored);
// Does the plain record build this 64-byte key under the definition? An entry whose record
// does not is stale: a writer killed in an update or a split left it behind.
bool builds_key(const KeyDefinition& kd, std::string_view record, const uint8_t* key);

// --- the transaction file
// The records of the open table's transaction file, read in whole (a last record the file
// ends inside padded with zero bytes).
std::string transaction_records();
// Closes, deletes and opens the transaction file again, empty and shared.
void empty_transaction_file();
// Transaction file path of a data path in the private temporary folder.
std::string transaction_path(std::string_view data_path);
// The transaction file a selection of the table filled, opened on its own (select.cpp); 0: unknown.
int selection_file(const std::string& table_name);

// --- insertion of one key (tree.cpp); used by insertion and by update
// Places key K of key number k for data record d with scramble index s.
void place_key(int k, const IndexKey& key, int32_t d, uint8_t s);
// Checks that placing these keys of one record stays within the 4096 levels of the path and
// (with unique flags) adds no duplicate; -1 fine, 0 duplicate, 1 too deep (the box shown).
int check_placement(const std::vector<std::pair<int, IndexKey>>& keys);

// The live data entry at the cursor, read in place.
struct CursorEntry {
  const unsigned char* key = nullptr;  // 64 bytes
  int32_t record = 0;
  uint8_t scramble = 0;
};
CursorEntry cursor_entry();
// Moves the cursor to the next live data entry as QDB_FINDNEXT does, but leaves NODE_BUFFER
// alone (a long walk copies no node); false at the end or on an internal error (shown).
bool step_to_next_entry();

// Positions on the live entry of key k that holds data record n under key K: node and slot,
// or false when there is none. `earlier`: where an earlier open met that entry may be looked
// at first, which the caller allows only when no other tree of the table can hold a live entry
// of record n under K (the entry found there is then the one of key k's tree).
bool find_entry_of_record(int k, const IndexKey& key, int32_t n, int32_t& node, int& slot, bool earlier = false);
// Where walks of the open table's key k met the entries of its records (by data record), and
// the note of one such entry (the first met in this open counts): a search for the entry of a
// record looks there first. The look at the whole table notes every entry of a sound one.
std::vector<QdbState::SeenEntry>& entries_met(int k);
void note_met(std::vector<QdbState::SeenEntry>& seen, int32_t record, int32_t node, int slot);

}  // namespace vmrdb::detail
