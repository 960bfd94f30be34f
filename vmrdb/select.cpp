// Key bounds and range selection: the records of a key range, in key order and plain, copied
// into the table's transaction file.
//
// A selection's scan (search) runs in steps, one procedure each: begin_scan; for each range
// position_on_range, hold_transaction_file and gather_range, which copies the entries it
// gathers out a window at a time (copy_out: order_by_record, read_hit_records, copy_hits);
// then finish_scan (nothing_found when no range had an entry).
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {

// Leaves the table's transaction file empty, so a failed selection never shows the records
// of an earlier one.
void leave_empty_transaction(const std::string& data_path) {
  std::string path = transaction_path(data_path);
  if (path.size() > PATH_FIELD_LENGTH) return;
  // A file that cannot be removed is emptied by the open below all the same.
  if (plat::file_exists(path)) (void)plat::delete_file(path);
  int fn = plat::free_file();
  if (plat::open_binary(fn, path, plat::Share::Shared, true, plat::Links::Refuse) == 0) plat::close_file(fn);
}

// The key definition of `key_number` as the last open of the table at `data_path` found it;
// null when no open of this process read it yet.
const KeyDefinition* bound_key(const std::string& data_path, int key_number) {
  for (const QdbState::BoundKey& b : qdb_state().bound_keys)
    if (b.key_number == key_number && b.data_path == data_path) return &b.keydef;
  return nullptr;
}

// Keeps the key definition the open table has now for the bounds of later selections.
void note_bound_key(const std::string& data_path, int key_number) {
  if (key_number < 1 || key_number > MAX_KEYS) return;
  QdbState& S = qdb_state();
  const KeyDefinition& kd = key_definition(key_number);
  for (QdbState::BoundKey& b : S.bound_keys)
    if (b.key_number == key_number && b.data_path == data_path) {
      b.keydef = kd;
      b.record_length = S.HEADER_BUFFER.record_length;
      return;
    }
  // A few keys of a few tables (the application has seven tables): the oldest goes first.
  constexpr size_t KEPT = 32;
  if (S.bound_keys.size() == KEPT) S.bound_keys.erase(S.bound_keys.begin());
  S.bound_keys.push_back({data_path, key_number, kd, S.HEADER_BUFFER.record_length});
}

int16_t search(int16_t key_number, std::span<const KeyRange> ranges, bool ext);

float select(const std::string& table_name, int16_t key_number, std::span<const KeyRange> ranges, bool ext) {
  QdbState& S = qdb_state();
  // Failed until the scan has ended, so that an error raised on the way leaves it so.
  S.last_select = SelectOutcome::Failed;
  S.last_select_places.clear();
  if (!qdb_ok(QDB_OPEN_RECORD(table_name))) return 0;
  const std::string data_path = trimmed(S.ENTRY_BUFFER.data_path);
  auto fail = [&] {
    QDB_CLOSE();
    leave_empty_transaction(data_path);
    return 0.0f;
  };
  // Damage met on the way (a table changed since its last look, checked as the scan reaches
  // it) stops the scan: it runs once more, through an open that looks at the table whole, which
  // tells the damage (or finds the table sound).
  bool found = false;
  for (int round = 0;; ++round) {
    S.failed_error = 0;
    S.failed_file.clear();
    bool scanning = false;
    try {
      // A refused open has named what is in the way; the selection leaves it as it is.
      if (const int16_t opened = open_for_work(data_path, true); opened == QDB_REFUSED) {
        QDB_CLOSE();
        if (round > 0) leave_empty_transaction(data_path);  // not the scan that met the damage
        return 0;
      } else if (!qdb_opened(opened)) {
        return fail();
      }
      note_bound_key(data_path, key_number);
      if (!ext && S.data_length <= 0) {  // no record in the data file
        S.last_select = SelectOutcome::Empty;
        return fail();
      }
      scanning = true;
      found = qdb_positioned(search(key_number, ranges, ext));
      break;
    } catch (const DamageMet&) {
      leave_on_damage();
      if (round > 0) return fail();
    } catch (const plat::RuntimeError& e) {
      // A file that cannot be read, met by the scan or by the open: the table is released
      // before the box tells it, and the selection leaves nothing. (What else ends an open, a
      // wait for another desktop that ran out, still ends the program.)
      if (!scanning && !file_failed(e)) throw;
      abandon_table(e.number);
      leave_empty_transaction(data_path);
      return 0;
    }
  }
  // The tree procedures flag an internal error of their last call; a scan that ended on one
  // stopped early, whatever it copied.
  if (S.internal_error)
    S.last_select = SelectOutcome::Failed;
  else if (found && S.scan_copied > 0)
    S.last_select = SelectOutcome::Records;
  else
    S.last_select = SelectOutcome::Empty;
  // A scan that found nothing left the transaction file empty already.
  QDB_CLOSE();
  return found ? -1 : 0;
}

// Does the record keep every field of the key within that field's part of the bounds?
bool fields_in_bounds(const KeyDefinition& kd, std::string_view rec, const IndexKey& lower,
                      const IndexKey& upper) {
  for (int s = 0; s < KEY_SLOTS; ++s) {
    int kpos = kd.key_positions[s];
    if (kpos == 0) break;
    int rpos = kd.record_positions[s];
    int len = std::max<int>(kd.lengths[s], 0);
    auto part = [len](std::string_view text, int pos) {
      if (pos < 1 || static_cast<size_t>(pos - 1) >= text.size()) return std::string_view();
      return text.substr(pos - 1, len);
    };
    std::string_view field = part(rec, rpos);
    if (compare_keys(part(lower, kpos), field) > 0) return false;
    if (compare_keys(part(upper, kpos), field) < 0) return false;
  }
  return true;
}

using Hit = ScanMemory::Hit;

// The entries of a range are gathered a window at a time, then copied out.
constexpr size_t WINDOW = 4096;
// The records to be written go to the transaction file once they reach this size.
constexpr size_t WRITE_AT = size_t{1} << 18;

// One scan of a selection: what its steps share.
struct Scan {
  QdbState& S;
  ScanMemory& memory;
  std::string tran;  // the transaction file
  int reclen = 0;
  bool ext = false;      // the field test of QDB_EXTSEARCH
  bool checked = false;  // the table is checked as the scan reaches it (checking_as_reached)
  // Reading through a gap of up to 16 KB costs less than a read of its own: records skipped
  // inside one read, and records of one read at most.
  int64_t gap = 0, span = 0;
  int64_t written = 0;  // records written to the transaction file
};

// Step 1: the scan over the held table, in the library's scan memory (kept from one scan to the
// next, emptied at each end: a scan allocates nothing once the first has grown it). The
// transaction file gets the selected records and nothing else. The open holds it (not shared)
// under a selection: it is written over in place and cut to the records written, which nobody
// can tell from a new file (and spares cutting a file to nothing and growing it again, which
// waits for the disk when its pages are being written out); a file the open does not hold is
// deleted.
Scan begin_scan(bool ext) {
  QdbState& S = qdb_state();
  Scan scan{S, S.scan, trimmed(S.TRAN_PATH), S.HEADER_BUFFER.record_length, ext, checking_as_reached()};
  S.scan_copied = 0;
  if (S.TRAN_FILENO <= 0) {
    if (plat::file_exists(scan.tran)) check_path(plat::delete_file(scan.tran), scan.tran, "QDB_SEARCH");
  }
  scan.gap = std::max<int64_t>(1, 16384 / scan.reclen);
  scan.span = std::max<int64_t>(1, (1 << 20) / scan.reclen);
  scan.memory.hits.reserve(WINDOW);
  return scan;
}

// Writes the records gathered for the transaction file after those written before.
void write_out(Scan& scan) {
  std::string& out = scan.memory.out;
  if (out.empty()) return;
  check_file(plat::put_bytes(scan.S.TRAN_FILENO, scan.written * scan.reclen, out), scan.S.TRAN_FILENO, "QDB_SEARCH");
  scan.written += static_cast<int64_t>(out.size()) / scan.reclen;
  out.clear();
}

// Step 2: the cursor on the first live entry at or above the range's lower bound; false when
// there is none.
bool position_on_range(const Scan& scan, int16_t key_number, const KeyRange& range) {
  if (QDB_FINDFIRST(key_number, range.lower) == -1) return false;
  // An entry without a record under the cursor: on to the next live one.
  if (scan.S.NODE_BUFFER.DATA_RECORD[scan.S.CURSOR_POS] <= 0 && QDB_FINDNEXT() == -1) return false;
  return true;
}

// Step 3: the transaction file held open for the records, at the first range that has entries.
void hold_transaction_file(Scan& scan) {
  if (scan.S.TRAN_FILENO > 0) return;
  const int fn = plat::free_file();
  check_path(plat::open_random(fn, scan.tran, scan.reclen, plat::Share::Shared, true, plat::Links::Refuse), scan.tran,
             "QDB_SEARCH");
  scan.S.TRAN_FILENO = static_cast<int16_t>(fn);
}

// Step 4a: the window's hits in record order (records of a key often lie in key order already,
// stored as their keys grew).
void order_by_record(Scan& scan) {
  const std::vector<Hit>& hits = scan.memory.hits;
  std::vector<size_t>& order = scan.memory.order;
  order.resize(hits.size());
  for (size_t h = 0; h < hits.size(); ++h) order[h] = h;
  const auto by_record = [&](size_t a, size_t b) { return hits[a].record < hits[b].record; };
  if (!std::is_sorted(order.begin(), order.end(), by_record)) std::sort(order.begin(), order.end(), by_record);
}

// Step 4b: the data records of the window's hits, in record order, neighbours (records of one
// key range often lie side by side) in one read, into memory.records by hit; memory.present
// tells which were there. (Records read once are read rather than mapped: the first look at
// each page of a mapping costs more than a read.) A record past the end of the data file is
// missing.
void read_hit_records(Scan& scan) {
  ScanMemory& m = scan.memory;
  const std::vector<Hit>& hits = m.hits;
  const std::vector<size_t>& order = m.order;
  const int reclen = scan.reclen;
  // Only the records present are read from it: it needs no filling.
  const size_t bytes = hits.size() * static_cast<size_t>(reclen);
  if (m.records.size() < bytes) m.records.resize(bytes);
  m.present.assign(hits.size(), false);
  for (size_t a = 0; a < order.size();) {
    const int64_t first = hits[order[a]].record;
    size_t b = a + 1;
    while (b < order.size() && hits[order[b]].record - hits[order[b - 1]].record <= scan.gap &&
           hits[order[b]].record - first < scan.span)
      ++b;
    if (first < 1 && scan.checked) throw DamageMet{__LINE__};
    if (first >= 1) {
      const int64_t count = hits[order[b - 1]].record - first + 1;
      check_file(plat::get_bytes(scan.S.DATA_FILENO, (first - 1) * reclen, static_cast<size_t>(count * reclen), m.run),
                 scan.S.DATA_FILENO, "QDB");
      for (size_t c = a; c < b; ++c) {
        const size_t at = static_cast<size_t>(hits[order[c]].record - first) * reclen;
        if (at + reclen > m.run.size()) {  // past the end of the file
          if (scan.checked) throw DamageMet{__LINE__};
          continue;
        }
        std::memcpy(m.records.data() + order[c] * reclen, m.run.data() + at, static_cast<size_t>(reclen));
        m.present[order[c]] = true;
      }
    }
    a = b;
  }
}

// Step 4c: the window's records, in key order and plain, to the transaction file. What a writer
// killed half-way leaves behind is passed over: an entry whose record is missing or deleted
// (zero bytes) or no longer builds the entry's key (an update or a deletion cut short), and a
// record met a second time or a key below the range (a split cut short leaves part of a node
// reachable twice). A sound tree has none of the first three, and a table checked as the scan
// reaches it (whose writers' remains were repaired before the open) takes them for damage.
// With the field test, a record whose key fields are not each within their part of the bounds
// is passed over too.
void copy_hits(Scan& scan, const KeyRange& range) {
  QdbState& S = scan.S;
  ScanMemory& m = scan.memory;
  const int reclen = scan.reclen;
  for (size_t h = 0; h < m.hits.size(); ++h) {
    const Hit& hit = m.hits[h];
    if (!m.present[h]) continue;
    if (static_cast<size_t>(hit.record) >= m.copied_records.size())
      m.copied_records.resize(static_cast<size_t>(hit.record) + 1 + m.copied_records.size() / 2);
    if (m.copied_records[static_cast<size_t>(hit.record)]) continue;
    m.rec.assign(m.records, h * reclen, static_cast<size_t>(reclen));
    if (deleted_record(m.rec)) {
      if (scan.checked) throw DamageMet{__LINE__};
      continue;
    }
    if (S.HEADER_BUFFER.scramble_flag == 1) QDB_CONV_SEQ(m.rec, hit.scramble);
    if (!builds_key(S.KEYDEF_BUFFER, m.rec, hit.key.data())) {
      if (scan.checked) throw DamageMet{__LINE__};
      continue;
    }
    if (scan.ext && !fields_in_bounds(S.KEYDEF_BUFFER, m.rec, range.lower, range.upper)) continue;
    m.copied_records[static_cast<size_t>(hit.record)] = true;
    m.copied_list.push_back(hit.record);
    m.out += m.rec;
    ++S.scan_copied;
    if (m.out.size() >= WRITE_AT) write_out(scan);
  }
  m.hits.clear();
}

// A window of hits copied out under the bounds of its range (4a to 4c); the window is empty
// again.
void copy_out(Scan& scan, const KeyRange& range) {
  order_by_record(scan);
  read_hit_records(scan);
  copy_hits(scan, range);
}

// Step 4: the range's entries from the cursor on up to its upper bound (those below its lower
// bound passed over) gathered a window at a time, each window copied out (copy_out).
void gather_range(Scan& scan, const KeyRange& range) {
  std::vector<Hit>& hits = scan.memory.hits;
  for (CursorEntry e = cursor_entry(); e.key; e = cursor_entry()) {
    const std::string_view key(reinterpret_cast<const char*>(e.key), KEY_LENGTH);
    if (compare_keys(key, range.upper) > 0) break;
    if (compare_keys(key, range.lower) >= 0) {
      hits.push_back({e.record, e.scramble, {}});
      std::memcpy(hits.back().key.data(), e.key, KEY_LENGTH);
      if (hits.size() == WINDOW) copy_out(scan, range);
    }
    if (!step_to_next_entry()) break;
  }
  copy_out(scan, range);
}

// Step 5: the rest written and the transaction file cut to what was written: one call, where
// asking the length first is one more. The caller takes the records from this file: its close
// is the last of its writes, and a close that fails leaves the selection failed rather than
// short. The scan's result: -1 for QDB_EXTSEARCH when no record passed, else 0.
int16_t finish_scan(Scan& scan) {
  QdbState& S = scan.S;
  write_out(scan);
  // The records went out in the order they were marked copied.
  S.last_select_places.clear();
  for (const int32_t r : scan.memory.copied_list) S.last_select_places.push_back(int64_t{r - 1} * scan.reclen);
  check_file(plat::truncate_file(S.TRAN_FILENO, scan.written * scan.reclen), S.TRAN_FILENO, "QDB_SEARCH");
  const int fn = S.TRAN_FILENO;
  S.TRAN_FILENO = 0;
  check_path(plat::close_file(fn), scan.tran, "QDB_SEARCH");
  if (scan.ext && S.scan_copied == 0) return -1;
  return 0;
}

// No range had an entry at or above its lower bound: a transaction file the open holds is left
// empty; -1.
int16_t nothing_found(const Scan& scan) {
  if (scan.S.TRAN_FILENO > 0) check_file(plat::truncate_file(scan.S.TRAN_FILENO, 0), scan.S.TRAN_FILENO, "QDB_SEARCH");
  return -1;
}

// The scan of a selection on the held table, in the steps above: the ranges one after the
// other, nothing at or above a range's lower bound ending that range.
int16_t search(int16_t key_number, std::span<const KeyRange> ranges, bool ext) {
  Scan scan = begin_scan(ext);
  // The marks of the records copied go back to false, and the memory is emptied, however the
  // scan ends.
  struct Unmark {
    ScanMemory& memory;
    ~Unmark() { memory.clear(); }
  } unmark{scan.memory};
  bool scanned = false;
  for (const KeyRange& range : ranges) {
    if (!position_on_range(scan, key_number, range)) continue;
    hold_transaction_file(scan);
    scanned = true;
    gather_range(scan, range);
  }
  if (!scanned) return nothing_found(scan);
  return finish_scan(scan);
}

// The work of QDB_SET_KEYS.
float set_keys(const std::string& table_name, int16_t key_number, IndexKey& key, const std::vector<std::string>& names,
               const std::vector<std::string>& values, int16_t mode) {
  QdbState& S = qdb_state();
  key.assign(KEY_LENGTH, mode == 1 ? '\0' : '\xFF');
  if (!qdb_ok(QDB_OPEN_RECORD(table_name))) return 0;
  const std::string data_path = trimmed(S.ENTRY_BUFFER.data_path);
  // A table's keys are defined when it is made and never change; the definition an earlier
  // open read serves while the flag is clear. A set flag (a writer ended half-way, or one holds
  // the table) sends the bound through the open, which waits for the writer or repairs; a
  // table made unreadable since is found by the selection's own open.
  const KeyDefinition* known = S.ENTRY_BUFFER.in_use == 0 ? bound_key(data_path, key_number) : nullptr;
  bool opened = false;
  if (known) {
    S.KEYDEF_BUFFER = *known;
  } else {
    if (!qdb_opened(open_for_work(data_path, false))) return 0;
    opened = true;
    load_key_definition(key_number, S.KEYDEF_BUFFER);
    note_bound_key(data_path, key_number);
  }
  auto done = [opened](float result) {
    if (opened) QDB_CLOSE();
    return result;
  };
  const KeyDefinition& kd = S.KEYDEF_BUFFER;
  for (size_t j = 0; j < KEY_SLOTS && j < names.size(); ++j) {
    if (names[j].empty()) break;
    const std::string name = pad(names[j], 32);
    const std::string value = j < values.size() ? values[j] : std::string();
    for (int s = 0; s < KEY_SLOTS; ++s) {
      const std::string_view slot_name(kd.field_names[s].data(), 32);
      if (slot_name == name) {
        int kpos = kd.key_positions[s];
        if (kpos >= 1 && kpos <= KEY_LENGTH) {
          size_t n = std::min({static_cast<size_t>(std::max<int>(kd.lengths[s], 0)), value.size(),
                               static_cast<size_t>(KEY_LENGTH - (kpos - 1))});
          key.replace(static_cast<size_t>(kpos - 1), n, value.substr(0, n));
        }
        break;
      }
      if (trimmed(slot_name).empty()) return done(0);
    }
  }
  return done(-1);
}

}  // namespace

// Builds a lower (mode 1) or upper bound of key `key_number` from field names and values;
// -1 built, 0 table unknown or not openable, or a name met a blank slot. A bound that a file
// failed (the table opened for its key definition, the catalogue read) names it for
// QDB_LAST_SELECT_ERROR: the read it begins stops there.
float QDB_SET_KEYS(const std::string& table_name, int16_t key_number, IndexKey& key,
                   const std::vector<std::string>& names, const std::vector<std::string>& values,
                   int16_t mode) {
  return read_step([&] { return set_keys(table_name, key_number, key, names, values, mode); });
}

namespace detail {

float read_step(const std::function<float()>& work) {
  forget_abandoned();
  const float result = unless_file_failed(0.0f, work);
  // Both steps answer 0 for a failure (a bound -1, a file number otherwise); whichever catch gave
  // the table up, it was given up through abandon_table, or refused by a repair that a file failed.
  qdb_state().last_select_error = result != 0 ? 0 : last_abandoned().error;
  return result;
}

}  // namespace detail

namespace {

// Runs a selection as a caller's work (unless_file_failed), noting for QDB_LAST_SELECT_ERROR
// the error of a file that failed it: whichever of its catches gave the table up, it was given
// up through abandon_table, or refused by a repair that a file failed.
template <class F>
float selection(F&& work) {
  forget_abandoned();
  const float result = unless_file_failed(0.0f, work);
  QdbState& S = qdb_state();
  S.last_select_error = S.last_select == SelectOutcome::Failed ? last_abandoned().error : 0;
  return result;
}

}  // namespace

// Copies the records whose key-k value lies between the bounds into the transaction file;
// -1 done (possibly none), 0 no selection (the transaction file is then empty).
float QDB_SELECT_RECORDS(const std::string& table_name, int16_t key_number, const IndexKey& lower,
                         const IndexKey& upper) {
  const KeyRange range{lower, upper};
  return selection([&] { return select(table_name, key_number, {&range, 1}, false); });
}

// As QDB_SELECT_RECORDS over several ranges in one hold of the table: the records of each
// range in turn (a record met again is copied once); -1 done (possibly none), 0 no selection.
float QDB_SELECT_RANGES(const std::string& table_name, int16_t key_number, const std::vector<KeyRange>& ranges) {
  return selection([&] { return select(table_name, key_number, ranges, false); });
}

// As QDB_SELECT_RECORDS, keeping also every key field within its own part of the bounds;
// 0 also when no record passed.
float QDB_EXT_SELECT_RECORDS(const std::string& table_name, int16_t key_number,
                             const IndexKey& lower, const IndexKey& upper) {
  const KeyRange range{lower, upper};
  return selection([&] { return select(table_name, key_number, {&range, 1}, true); });
}

namespace detail {

// The transaction file of a table this process selected from before, opened without opening
// the table (the file is this desktop's own; the open would only find its path and record
// length again); its file number, buffered, or 0 when the table is unknown, or was not
// selected from yet, or the file does not open (the caller then opens the table).
int selection_file(const std::string& table_name) {
  QdbState& S = qdb_state();
  if (!qdb_ok(QDB_OPEN_RECORD(table_name))) return 0;
  const std::string data_path = trimmed(S.ENTRY_BUFFER.data_path);
  int reclen = 0;
  for (const QdbState::BoundKey& b : S.bound_keys)
    if (b.data_path == data_path) reclen = b.record_length;
  const std::string tran = transaction_path(data_path);
  if (reclen <= 0 || tran.size() > PATH_FIELD_LENGTH) return 0;
  const int fn = plat::free_file();
  if (plat::open_random(fn, tran, reclen, plat::Share::Shared, true, plat::Links::Refuse) != 0) return 0;
  if (plat::buffer_file(fn) != 0) {
    plat::close_file(fn);
    return 0;
  }
  return fn;
}

}  // namespace detail

SelectOutcome QDB_LAST_SELECT_OUTCOME() { return qdb_state().last_select; }
int QDB_LAST_SELECT_ERROR() { return qdb_state().last_select_error; }

int64_t QDB_LAST_SELECT_PLACE(int64_t i) {
  const std::vector<int64_t>& places = qdb_state().last_select_places;
  if (i < 1 || i > static_cast<int64_t>(places.size())) return -1;
  return places[static_cast<size_t>(i - 1)];
}

// The scan of a selection on the locked table; 0 done, -1 nothing at or above the lower bound.
int16_t QDB_SEARCH(int16_t key_number, const IndexKey& lower, const IndexKey& upper) {
  const KeyRange range{lower, upper};
  return search(key_number, {&range, 1}, false);
}

// The scan with the field test; 0 at least one record copied, -1 otherwise.
int16_t QDB_EXTSEARCH(int16_t key_number, const IndexKey& lower, const IndexKey& upper) {
  const KeyRange range{lower, upper};
  return search(key_number, {&range, 1}, true);
}

}  // namespace vmrdb
