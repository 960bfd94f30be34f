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
// The file formats are documented where they are owned: catalogue.cpp (catalogue file),
// table.cpp (index header, key definitions, data and transaction files), tree.cpp (index
// nodes). The records below are their in-memory forms; encode/decode are explicit.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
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
// QDB_OPEN and QDB_LOCK_OPEN: 0 opened (1 / 2 a missing index / data file, QDB_REFUSED).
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

// A box of the library that came up while it held a table: shown once the table is released.
struct PendingBox {
  std::string text, caption;
  int buttons = 0, icon = 0;
};

// The module state of the library: one database and one current table.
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
  // A batch's index writes wait in memory (`read_nodes`, as a file server's reads do) and reach
  // the file at its end in an order a power cut cannot turn against the records
  // (commit_index_writes): the data file first, then the nodes the batch handed out (numbers
  // from FRESH_FROM on) with the header, then the nodes that were there before. In the order of
  // their first write; whether the header waits too.
  std::vector<int32_t> dirty_nodes;
  std::vector<uint8_t> node_dirty;
  bool header_dirty = false;
  int32_t FRESH_FROM = 0;
  // Written since their last flush to the disk.
  bool DATA_UNFLUSHED = false, INDEX_UNFLUSHED = false;
  // The files of the open table were found sound at the open (by their stamps or a look).
  bool VERIFIED_OPEN = false;
  // Tables whose files were found sound (by table: the hash of the index path), with the
  // stamps of their files then, or as this process's own finished batches left them since.
  struct VerifiedTable {
    size_t table = 0;
    plat::FileStamp index, data;
  };
  std::vector<VerifiedTable> verified;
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
  // A repair holds the table's data file under this number (0: none).
  int16_t REPAIR_FILENO = 0;
  // The last failed file operation of the library: its error and the file (empty: no file).
  int failed_error = 0;
  std::string failed_file;
  // Boxes that came up while a table was held, in order.
  std::vector<PendingBox> pending_boxes;
  // The open table's folder is a file server's (plat::FolderCache::Client: each desktop reads a
  // copy of its own), and so is the catalogue's. Decided once per folder (`server_folders`).
  // Such a table is read with plain reads once it is held, nothing of it is mapped, and what
  // was read is kept for this open only (`read_nodes`, by index record: `read_node_slot` holds
  // 1 + the place in read_nodes, 0 for none); the catalogue's in-use flag is read afresh from
  // the server whenever it decides something.
  bool TABLE_ON_SERVER = false;
  bool CATALOGUE_ON_SERVER = false;
  std::vector<std::pair<std::string, bool>> server_folders;
  std::deque<std::array<unsigned char, INDEX_RECORD_LENGTH>> read_nodes;
  std::vector<uint32_t> read_node_slot;
  // On a local disk the open table's index and data files are read in place (plat::file_view):
  // the machine's one cache of the files, never stale, so nothing read from them is kept
  // decoded across opens. `index_records` counts the records of the index file as this open
  // wrote it; a view is taken again when a record lies past what it showed.
  const char* index_view = nullptr;
  int64_t index_view_records = 0;
  int64_t index_records = 0;
  // Bytes of the open table's data file: its length once the table was held, and as this
  // open's writes made it since (no other writer holds the table meanwhile).
  int64_t data_length = 0;
  const char* data_view = nullptr;
  int64_t data_view_records = 0;
  // Key definitions decoded since the open.
  std::array<KeyDefinition, MAX_KEYS + 1> keydef_cache;
  std::array<bool, MAX_KEYS + 1> keydef_cached{};
  // Trial run of an insertion: node writes go to `trial_nodes` (encoded) instead of the file.
  bool trial = false;
  std::vector<std::pair<int32_t, std::string>> trial_nodes;
  int trial_deepest = 0;
  bool trial_failed = false;
  // The last tree procedure struck an internal error.
  bool internal_error = false;
  // Positionings made by the check before an insertion, which the placement of the same key
  // takes over instead of walking the tree again; one is dropped as soon as a node it looked
  // at is written.
  struct Positioning {
    int key_number = 0;
    IndexKey key;
    std::vector<int32_t> visited;
    std::vector<int32_t> path_node;
    std::vector<int16_t> path_pos;
    int16_t level = 0;
    int32_t cursor_node = 0;
    int16_t cursor_pos = 0;
    IndexNode node;
    KeyDefinition keydef;
  };
  std::vector<Positioning> positionings;
  // Where the walks over equal keys met the live entry of a data record, by table (the last
  // few used), key number and data record; `generation` is the open that noted it (within
  // one open the first in key order counts). Only a place to look: the entry is used when the
  // node holds it now, read after the table was taken, and an entry of an earlier open only
  // where nothing else in the index can hold it (see find_entry_of_record). Deleting many
  // records of one key value walks its entries once instead of once per record, and a run of
  // batches once instead of once per batch.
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
  uint32_t generation = 1;
  // Deep descents by table and key (nodes and slots from the root down), and by node the
  // count of node writes of this open at its last write (upper half: the open's generation).
  // Within the open that made it, a later positioning on the same key takes over the levels
  // above the first node written since: only this open writes the held table, and a node not
  // written descends alike. A descent of an earlier open is only a guess of the nodes a
  // descent will read, which it asks the memory for all at once; what is read decides.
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
  std::vector<uint64_t> node_written;
  uint32_t node_writes = 0;
  std::vector<int32_t>* visit_log = nullptr;
  // The buffers of a selection's scan, kept from one selection to the next so that a
  // selection fills no new memory (records as read, a run of the data file, and by data
  // record whether it was copied: all false between selections).
  std::string scan_records, scan_run;
  std::vector<bool> scan_copied_records;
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
  int64_t scan_copied = 0;
};

namespace detail {
extern QdbState* g_state;
QdbState& make_state();
}  // namespace detail

// The library's one state, zeroed at first use.
inline QdbState& qdb_state() { return detail::g_state ? *detail::g_state : detail::make_state(); }

// --- record scrambler
uint8_t QDB_MAKE_SEQ(std::string& text);
uint8_t QDB_MAKE_SEQ2(std::string& text, uint8_t index);
uint8_t QDB_CONV_SEQ(std::string& text, uint8_t index);

// --- catalogue
[[nodiscard]] int16_t QDB_CREATE_DATABASE(const std::string& path, const std::string& password);
[[nodiscard]] int16_t QDB_INSERT_DATABASE(const std::string& path, const std::string& table_name,
                                          const std::string& data_path);
[[nodiscard]] int16_t QDB_OPEN_DATABASE(const std::string& path, const std::string& password);
[[nodiscard]] float QDB_OPEN_RECORD(const std::string& table_name);

// --- table creation, open and close
[[nodiscard]] int16_t QDB_CREATE_HEAD(const std::string& table_name, IndexHeader& header);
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
[[nodiscard]] int16_t QDB_SEARCH(int16_t key_number, const IndexKey& lower, const IndexKey& upper);
[[nodiscard]] int16_t QDB_EXTSEARCH(int16_t key_number, const IndexKey& lower, const IndexKey& upper);

// --- transaction files and batches
[[nodiscard]] float QDB_OPEN_TRAN(const std::string& table_name);
[[nodiscard]] float QDB_CREATE_TRAN(const std::string& table_name);
[[nodiscard]] float QDB_INSERT_RECORDS(const std::string& table_name);
[[nodiscard]] float QDB_UPDATE_RECORDS(const std::string& table_name);
[[nodiscard]] float QDB_DELETE_RECORDS(const std::string& table_name);
[[nodiscard]] float QDB_UPDATE(int16_t unused);
[[nodiscard]] float QDB_DELETE(int16_t unused);

// --- short locks of the callers (tablelock.cpp)
// Takes the short lock of a table against other processes, trying every 10 ms for up to
// wait_steps further steps: -1 held, 0 not held (not in the catalogue, or held elsewhere).
[[nodiscard]] int16_t QDB_TABLE_LOCK(const std::string& table_name, int wait_steps);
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
// Called right before the library shows a box (a test looks at what is held at that moment).
void set_box_hook(std::function<void()> hook);
// While on, an open takes a table's files as sound without looking at their structure: for
// tests of the tree procedures on index files they make by hand.
void take_files_as_sound(bool on);
// Forgets which tables' files were found sound: the next open of each looks at them whole.
void forget_sound_files();
}  // namespace testing

}  // namespace vmrdb
