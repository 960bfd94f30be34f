// Helpers shared by the modules of the record database library (not for callers).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/coding.h"
#include "vmrdb/qdb.h"

namespace vmrdb::detail {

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
      other_table, index_damaged, repair_failed, catalogue_damaged;
  // What the look at a table's files found (verify.cpp), and what helps.
  std::string index_broken, data_broken, header_broken, records_gone, records_changed, nodes_broken,
      entries_changed, keys_disagree, records_unlisted, ask_rebuild, restore_backup, transaction_cut;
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
// A box of the library with the stop icon and an OK button (caption "VmrDB").
void show_stop_box(const std::string& text);
// A box naming a file: the words, then the file on a line of its own.
void show_file_box(const std::string& words, std::string_view file);
// The box of a failed file operation: no space, or another error, and the file.
void show_failed_file(int error, std::string_view file);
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
void put_rec(int fn, int64_t recno, std::string_view rec);
std::string get_rec(int fn, int64_t recno);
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

// --- the open table's files, read in place
// An index node read in place: the fields of IndexNode without decoding the record.
struct NodeView {
  const unsigned char* p = nullptr;
  static int32_t i32(const unsigned char* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
  }
  int32_t parent() const { return i32(p); }
  const unsigned char* key(int i) const { return p + 4 + KEY_LENGTH * i; }
  int32_t child(int i) const { return i32(p + 900 + 4 * i); }
  int32_t data(int i) const { return i32(p + 956 + 4 * i); }
  uint8_t scramble(int i) const { return p[1012 + i]; }
  bool empty_slot(int i) const;
  void decode(IndexNode& out) const {
    IndexNode::decode_into({reinterpret_cast<const char*>(p), INDEX_RECORD_LENGTH}, out);
  }
};
// Index record n of the open table in place, nullptr when n lies outside the file.
const unsigned char* index_record(int64_t n);
// Data record n of the open table in place (in `scratch` when the file ends inside it);
// empty when n lies outside the data file.
std::string_view data_record(int32_t n, std::string& scratch);
// Keeps index record n as read or written by this open of a table on a file server.
const unsigned char* keep_index_record(int64_t n, std::string_view bytes);
// Is the folder that holds `path` (a file's path, CP932) a file server's? Decided once per
// folder (plat::folder_cache).
bool on_server(std::string_view path);
// Reads the catalogue entry of the current table into `out` as the catalogue file holds it now
// (afresh from the server for a catalogue on one); the platform's error, 0 when read.
int fetch_entry(CatalogueEntry& out);
// What stops a tree procedure: the code of the internal-error box (a record outside the file,
// or a bound passed) and the line.
constexpr int ERR_RECORD = 63;
constexpr int ERR_BOUNDS = 9;
struct TreeError {
  int code;
  int line;
};
// Node n as the open table holds it now, read in place: the trial copy, or the index file.
// Valid until the next write of a trial node or the next open; TreeError (ERR_RECORD, line)
// when n lies outside the file.
NodeView node_at(QdbState& S, int32_t n, int line);
// Node n decoded into out, as node_at reads it.
void read_node_or_throw(int32_t n, IndexNode& out, int line);
// Reads node n into out; false (and the error code and line) when n lies outside the file.
bool read_node(int32_t n, IndexNode& out);
// Node and header writes of a batch: held (hold_index_record) until commit_index_writes.
void write_node(int32_t n, const IndexNode& node);
const KeyDefinition& key_definition(int key_number);
void write_header();
void hold_index_record(int64_t n, std::string_view bytes);
// Writes what the batch holds of the index, in the order that keeps its records through a
// power cut: the data file flushed first, the nodes the batch handed out and the header, the
// index flushed when nodes that were there follow, then those. Raises the run-time error of a
// failed write or flush.
void commit_index_writes();
// Flush the data / index file to the disk when it was written since its last flush.
void flush_written_data();
void flush_written_index();
void clear_cache();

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

}  // namespace vmrdb::detail
