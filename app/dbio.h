// The record helpers every screen reads and writes the tables with. A screen never holds a
// file number or tests a library result itself: these helpers own the transaction files
// (closed on every path, a thrown error included) and answer in named outcomes.
//
// A read is the library's protocol: the low and the high key built from the same field values
// (QDB_SET_KEYS), the selection of the range into the table's transaction file
// (QDB_SELECT_RECORDS), then the records read whole from that file (QDB_OPEN_TRAN), and, for a
// reader that asks, where each lies in the data file as that same selection found it
// (QDB_LAST_SELECT_PLACE, taken before any other selection can run). A write is a fresh
// transaction file (QDB_CREATE_TRAN) with the records from record 1 on, closed, then applied
// (QDB_INSERT_RECORDS, QDB_UPDATE_RECORDS or QDB_DELETE_RECORDS; the first two as
// ..._ONE_PER_VALUE where the caller keeps one record per value of some keys).
//
// A transaction file holds its records in plain: a read empties it once the records were taken;
// a write whose file could not be written whole, or whose batch the library did not apply,
// deletes it (the library empties it after a batch it applied). A transaction file that cannot
// be written whole or read back (a full or failing disk under the private temporary folder) is
// told by the helper in a box that names it and the error, the table being as it was; these
// boxes count with the library's own (app/unreadable.h), so no caller tells the failure again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/schema.h"

namespace app {

// A value of one key part: the field's name and its value, padded or cut to the part's length
// as the writer stored it (key_text).
struct KeyValue {
  std::string field;
  std::string value;
};

enum class ReadOutcome {
  Records,  // at least one record lies in the range
  None,     // nothing lies in the range (also a table that holds no record yet)
  Failed,   // the table could not be read
};

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::Failed;
  std::vector<std::string> records;  // whole records in key order, plain
  // Failed: the platform's error where a file failed the read at any of its steps (an open, a
  // read or a look of the table's files, the catalogue or the transaction file, at the key
  // bounds, the selection or the transaction file's open: a failing or full disk, no descriptor
  // left, a folder that cannot be reached), which a box has named with the file; 0 where the
  // table itself could not be read (damage, a table the catalogue does not list).
  int error = 0;
};

// The records whose key `key` holds exactly the given values (parts not named range over
// everything); every record of the table in key order when `values` is empty. While the
// register's selection is being read its file number stands in SHINSEITRN_FILENO. `places`,
// when given, gets by record where its stored bytes lie in the table's data file, as this read's
// own selection found them (QDB_LAST_SELECT_PLACE), and is empty unless records were read.
// Failed when the library did not select (it names most failures itself), or when the
// selection's transaction file could not be read back: a box names that file and its error.
[[nodiscard]] ReadResult read_records(const TableDef& t, int key, const std::vector<KeyValue>& values,
                                      std::vector<int64_t>* places = nullptr);

// The database library's transaction file of the table (the private temporary folder, the
// data file's base name + ".TRN").
std::string transaction_file(const TableDef& t);

// The records of a key range read in place: the library copies them into the table's
// transaction file (the selection), and they are read from it a block at a time into one buffer
// that is reused, so a reader that looks at each record once (a list, the export) holds one block
// whatever the table's size. Records are numbered 1 to count() in key order; any of them may be
// asked for, in any order (a block is read again when the record lies outside it).
//
// The selection holds the transaction file from its making to its end, where the file is
// emptied (no record stays in the private temporary folder) and closed; while the register's
// selection is held its file number stands in SHINSEITRN_FILENO. Hold one selection per table at
// a time.
class Selection {
 public:
  // Selects the records whose key `key` lies from the low values to the high values (a bound
  // built as read_records builds it: parts not named range over everything); both empty: every
  // record of the table.
  Selection(const TableDef& t, int key, const std::vector<KeyValue>& low, const std::vector<KeyValue>& high);
  // Selects the records whose key `key` holds exactly the values of any of `each` (bounds as
  // read_records builds them), those of each in turn, in one hold of the table.
  Selection(const TableDef& t, int key, const std::vector<std::vector<KeyValue>>& each);
  ~Selection();
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  // Records, None, or Failed (the selection failed, or a block could not be read since).
  ReadOutcome outcome() const { return outcome_; }
  int64_t count() const { return count_; }
  // Record n (1 to count()) as stored, its whole length (a record cut short by the end of the
  // file is completed with zero bytes); valid until the next call. Empty when it cannot be read
  // (outcome() is Failed from then on) or n lies outside 1 to count().
  std::string_view record(int64_t n);

 private:
  const TableDef& table_;
  ReadOutcome outcome_ = ReadOutcome::Failed;
  int fn_ = 0;
  size_t reclen_ = 0;
  int64_t count_ = 0;
  std::string block_;  // records first_ to first_ + block_.size() / reclen_ - 1
  int64_t first_ = 0;
  // Takes the selection the library made with `selected`.
  void take(float selected);
};

enum class WriteOp { Insert, Update, Delete };

// What stopped a write that was not applied (write_records).
struct WriteStop {
  // The batch issued a write to the table (QDB_LAST_BATCH_WROTE, taken as the library answers):
  // false when the library was never asked to apply it or stopped before its first write, so
  // that the table was not touched; true once a write was issued, whether or not it reached the
  // file.
  bool wrote = false;
  // The platform's error of the file that failed it, which a box has named: its transaction file
  // (the helper's box), or a file of the table, the catalogue or the repair the table's open set
  // off (the library's: QDB_LAST_BATCH_STOP). 0 where no file did (the table could not be opened
  // for what its files hold, a key-1 value not stored).
  int error = 0;
  // That file failed a read of the table (its open, a read or a look before the batch's first
  // write, or the repair's reading of the old table), not a write.
  bool reading = false;
  // The key of `one_per_value` whose value another record holds, which refused the batch before
  // its first write (QDB_LAST_BATCH_STOP's taken_key; no box); 0 otherwise.
  int taken_key = 0;
};

// Applies the records as one batch: insert adds them; update rewrites the stored records with
// the same key-1 values; delete removes them. An insert or update keeps one record per value of
// each key of `one_per_value`, decided under the table's hold as the batch is applied
// (QDB_INSERT_RECORDS_ONE_PER_VALUE, QDB_UPDATE_RECORDS_ONE_PER_VALUE): a value another record
// holds refuses the batch, which writes nothing. true when the library applied the whole batch;
// false when the transaction file could not be made, or written and closed whole (a box names
// it; no table is touched), the table could not be opened, (update, delete) a key-1 value is not
// stored, or a value was taken; `stop`, when given, then says what stopped it.
[[nodiscard]] bool write_records(const TableDef& t, WriteOp op, const std::vector<std::string>& records,
                                 WriteStop* stop = nullptr, const std::vector<int16_t>& one_per_value = {});

}  // namespace app
