// The record helpers (contracts in dbio.h).
#include "app/dbio.h"

#include <algorithm>

#include "app/appstate.h"
#include "app/texts.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "vmrdb/qdb.h"

namespace app {

namespace {

// Builds the low (mode 1) or high (mode 2) key of `key` from the values.
bool build_key(const TableDef& t, int key, const std::vector<KeyValue>& values, int16_t mode,
               vmrdb::IndexKey& out) {
  std::vector<std::string> names, texts;
  for (const KeyValue& v : values) {
    names.push_back(v.field);
    texts.push_back(v.value);
  }
  // The library reads the names up to the first empty one.
  names.emplace_back();
  texts.emplace_back();
  return vmrdb::QDB_SET_KEYS(t.name, static_cast<int16_t>(key), out, names, texts, mode) == -1;
}

// Holds SHINSEITRN_FILENO while the register's selection is open, and clears it at the end.
struct RegisterFileNumber {
  bool is_register;
  RegisterFileNumber(const TableDef& t, int fn) : is_register(&t == &SHINSEITRAN) {
    if (is_register) state().SHINSEITRN_FILENO = static_cast<int16_t>(fn);
  }
  ~RegisterFileNumber() {
    if (is_register) state().SHINSEITRN_FILENO = 0;
  }
};

// A box of the record helpers' own about `file` failing with `error`, counted with the
// database's (app/unreadable.h) so that a caller that tells what the helpers did not tells it
// once; kept back (counted all the same) where this key press named the file with that error.
void tell_transaction_file(const std::string& text, const std::string& file, int error) {
  ++state().RECORD_BOXES_TOLD;
  if (!vmrdb::QDB_FIRST_TOLD(file, error)) return;
  plat::msgbox(text, plat::Buttons::Ok, plat::Icon::Stop, texts().VARNEL);
}

// Empties a read's transaction file when the read is over, before it is closed: the file holds
// the records in plain (the employee master's passwords among them), and the private folder is
// no place to keep them once they were taken.
struct EmptiedAfterRead {
  int fn;
  ~EmptiedAfterRead() { (void)plat::truncate_file(fn, 0); }  // a read has no one to tell
};

}  // namespace

std::string transaction_file(const TableDef& t) {
  return plat::temp_folder() + t.base + ".TRN";
}

namespace {

// Tells that the transaction file of a selection of `t` could not be looked at or read back:
// the table may be sound, and the failure is the file's, named as a failed write of it is.
void tell_read_back_failed(const TableDef& t, int error) {
  const FrameTexts& x = texts();
  const std::string file = transaction_file(t);
  tell_transaction_file(x.READ_FAILED + "\r" + file + "\r" + x.ERROR_NUMBER + std::to_string(error), file, error);
}

}  // namespace

ReadResult read_records(const TableDef& t, int key, const std::vector<KeyValue>& values, std::vector<int64_t>* places) {
  ReadResult result;
  if (places != nullptr) places->clear();
  vmrdb::IndexKey low, high;
  // A step that a file failed says so (QDB_LAST_SELECT_ERROR), the key bounds and the
  // transaction file's open as the selection: the table may be sound.
  if (!build_key(t, key, values, 1, low) || !build_key(t, key, values, 2, high)) {
    result.error = vmrdb::QDB_LAST_SELECT_ERROR();
    return result;
  }
  const float selected = vmrdb::QDB_SELECT_RECORDS(t.name, static_cast<int16_t>(key), low, high);
  const vmrdb::SelectOutcome outcome = vmrdb::QDB_LAST_SELECT_OUTCOME();
  if (outcome == vmrdb::SelectOutcome::Failed) {
    result.error = vmrdb::QDB_LAST_SELECT_ERROR();
    return result;
  }
  if (selected != -1 || outcome == vmrdb::SelectOutcome::Empty) {
    result.outcome = ReadOutcome::None;
    return result;
  }
  const int fn = static_cast<int>(vmrdb::QDB_OPEN_TRAN(t.name));
  if (fn <= 0) {
    result.error = vmrdb::QDB_LAST_SELECT_ERROR();
    return result;
  }
  plat::FileGuard guard(fn);
  EmptiedAfterRead emptied{fn};
  RegisterFileNumber hold(t, fn);
  const auto failed = [&](int error) {
    result.records.clear();
    if (places != nullptr) places->clear();
    result.error = error;
    tell_read_back_failed(t, error);
    return result;
  };
  int64_t count = 0;
  if (const int error = plat::record_count(fn, count); error != 0) return failed(error);
  std::string rec;
  for (int64_t n = 1; n <= count; ++n) {
    if (const int error = plat::get_record(fn, n, rec); error != 0) return failed(error);
    result.records.push_back(rec);
    // The library's latest selection is this read's own: none runs between it and here.
    if (places != nullptr) places->push_back(vmrdb::QDB_LAST_SELECT_PLACE(n));
  }
  result.outcome = result.records.empty() ? ReadOutcome::None : ReadOutcome::Records;
  return result;
}

namespace {

// Records read at once by a Selection: some 256 KB, more than the buffered file's own block, so
// a block goes from the file straight into the selection's buffer.
constexpr size_t SELECTION_BLOCK_BYTES = 256 * 1024;

}  // namespace

Selection::Selection(const TableDef& t, int key, const std::vector<KeyValue>& low, const std::vector<KeyValue>& high)
    : table_(t) {
  vmrdb::IndexKey low_key, high_key;
  if (!build_key(t, key, low, 1, low_key) || !build_key(t, key, high, 2, high_key)) return;
  take(vmrdb::QDB_SELECT_RECORDS(t.name, static_cast<int16_t>(key), low_key, high_key));
}

Selection::Selection(const TableDef& t, int key, const std::vector<std::vector<KeyValue>>& each) : table_(t) {
  std::vector<vmrdb::KeyRange> ranges(each.size());
  for (size_t i = 0; i < each.size(); ++i)
    if (!build_key(t, key, each[i], 1, ranges[i].lower) || !build_key(t, key, each[i], 2, ranges[i].upper)) return;
  take(vmrdb::QDB_SELECT_RANGES(t.name, static_cast<int16_t>(key), ranges));
}

void Selection::take(float selected) {
  const vmrdb::SelectOutcome outcome = vmrdb::QDB_LAST_SELECT_OUTCOME();
  if (outcome == vmrdb::SelectOutcome::Failed) return;
  if (selected != -1 || outcome == vmrdb::SelectOutcome::Empty) {
    outcome_ = ReadOutcome::None;
    return;
  }
  const int fn = static_cast<int>(vmrdb::QDB_OPEN_TRAN(table_.name));
  if (fn <= 0) return;
  fn_ = fn;
  if (&table_ == &SHINSEITRAN) state().SHINSEITRN_FILENO = static_cast<int16_t>(fn);
  reclen_ = static_cast<size_t>(plat::record_length(fn));
  if (reclen_ == 0) return;
  if (const int error = plat::record_count(fn, count_); error != 0) {
    count_ = 0;
    tell_read_back_failed(table_, error);
    return;
  }
  outcome_ = count_ == 0 ? ReadOutcome::None : ReadOutcome::Records;
}

Selection::~Selection() {
  if (fn_ <= 0) return;
  // What the selection copied is taken: it does not stay in the private temporary folder.
  (void)plat::truncate_file(fn_, 0);
  plat::close_file(fn_);
  if (&table_ == &SHINSEITRAN) state().SHINSEITRN_FILENO = 0;
}

std::string_view Selection::record(int64_t n) {
  if (outcome_ != ReadOutcome::Records || n < 1 || n > count_) return {};
  const int64_t in_block = static_cast<int64_t>(block_.size() / reclen_);
  if (n < first_ || n >= first_ + in_block) {
    // Blocks lie at fixed places, so a reading backwards finds each whole as one forwards does.
    const int64_t per_block = std::max<int64_t>(1, static_cast<int64_t>(SELECTION_BLOCK_BYTES / reclen_));
    first_ = (n - 1) / per_block * per_block + 1;
    const int64_t records = std::min(per_block, count_ - first_ + 1);
    if (const int error = plat::get_bytes(fn_, (first_ - 1) * static_cast<int64_t>(reclen_),
                                          static_cast<size_t>(records) * reclen_,
                        block_);
        error != 0) {
      block_.clear();
      outcome_ = ReadOutcome::Failed;
      tell_read_back_failed(table_, error);
      return {};
    }
    block_.resize(static_cast<size_t>(records) * reclen_, '\0');
  }
  return std::string_view(block_).substr(static_cast<size_t>(n - first_) * reclen_, reclen_);
}

bool write_records(const TableDef& t, WriteOp op, const std::vector<std::string>& records, WriteStop* stop,
                   const std::vector<int16_t>& one_per_value) {
  if (stop != nullptr) *stop = WriteStop{};
  int error = 0;
  {
    const int fn = static_cast<int>(vmrdb::QDB_CREATE_TRAN(t.name));
    if (fn <= 0) {
      // Its table's open, or the file's own making, failed: the library's box named the file.
      if (stop != nullptr) {
        const vmrdb::BatchStop s = vmrdb::QDB_LAST_BATCH_STOP();
        stop->error = s.error;
        stop->reading = s.reading;
      }
      return false;
    }
    plat::FileGuard guard(fn);
    for (size_t i = 0; i < records.size() && error == 0; ++i)
      error = plat::put_record(fn, static_cast<int64_t>(i + 1), records[i]);
    // The file gathers its writes: the close makes the last of them, and a full disk meets them
    // there as well as at a write. Only a file written and closed whole is a batch.
    const int closed = plat::close_file(guard.release());
    if (error == 0) error = closed;
  }
  if (error != 0) {
    const std::string file = transaction_file(t);
    (void)plat::delete_file(file);  // what part of the batch reached it goes, records in plain
    const FrameTexts& x = texts();
    // This batch wrote nothing; whether the database holds nothing of the user's action is
    // another matter where a batch before it (of the same key press) wrote: then the screen's
    // box after this one says what was and was not saved, and this one does not speak of it.
    const std::string words = (error == plat::ERR_DISK_FULL ? x.SAVE_DISK_FULL : x.SAVE_WRITE_FAILED) +
                              (vmrdb::QDB_TELLING_WROTE() ? std::string() : x.SAVE_NOTHING_WRITTEN);
    tell_transaction_file(error == plat::ERR_DISK_FULL
                              ? words + "\r" + file
                              : words + "\r" + file + "\r" + x.ERROR_NUMBER + std::to_string(error),
                          file, error);
    if (stop != nullptr) stop->error = error;
    return false;
  }
  bool applied = false;
  const bool one_per = !one_per_value.empty();
  switch (op) {
    case WriteOp::Insert:
      applied = (one_per ? vmrdb::QDB_INSERT_RECORDS_ONE_PER_VALUE(t.name, one_per_value)
                         : vmrdb::QDB_INSERT_RECORDS(t.name)) == -1;
      break;
    case WriteOp::Update:
      applied = (one_per ? vmrdb::QDB_UPDATE_RECORDS_ONE_PER_VALUE(t.name, one_per_value)
                         : vmrdb::QDB_UPDATE_RECORDS(t.name)) == -1;
      break;
    case WriteOp::Delete: applied = vmrdb::QDB_DELETE_RECORDS(t.name) == -1; break;
  }
  // The library's answer for this batch, read before anything else can ask it for another.
  if (stop != nullptr && !applied) {
    const vmrdb::BatchStop s = vmrdb::QDB_LAST_BATCH_STOP();
    *stop = WriteStop{vmrdb::QDB_LAST_BATCH_WROTE(), s.error, s.reading, s.taken_key};
  }
  // The library empties the file after a batch it applied; a batch it did not apply would stay
  // in it in plain, so the file goes.
  if (!applied) (void)plat::delete_file(transaction_file(t));  // missing already: as good
  return applied;
}

}  // namespace app
