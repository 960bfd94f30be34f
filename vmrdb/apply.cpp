// Transaction files handed to callers, and the batches applied from them: insertion (tree.cpp),
// update and deletion.
//
// Order of writes, chosen so that a writer killed at any point never loses a stored record and
// a power cut (which keeps what was flushed and of later writes any part) never lists a record
// torn or deleted: a batch's writes are held and reach the files at its end, its data records
// first and flushed before any index write (commit_index_writes in pager.cpp); a batch that
// stops before its end (damage met as it reaches the table, a read that failed) has written
// nothing. An update enters the new entries of the keys whose value changes (unless a stopped
// run already did), makes the old entries dead and rewrites the data record; the record reaches
// the disk first, and the repair of an update cut short lists it under the keys its content
// builds. A deletion makes the entries of all its records dead, flushes them, and only then
// zeroes the records.
// Every lookup of a record happens before its first write, so a record that cannot be found
// changes nothing but stale key-1 entries met on the way (made dead; no reader lists them).
//
// One record per value. A batch may keep one record per value of keys its caller names
// (QDB_INSERT_RECORDS_ONE_PER_VALUE, QDB_UPDATE_RECORDS_ONE_PER_VALUE): the library's own answer
// to two desktops that both found a code free and then both store it, which no read before the
// batch can give, as the other's batch may come between that read and this one. It is decided
// under the batch's hold of the table, after the open's repair and before the batch's first
// write, by looking only (a stale entry met is passed over, not made dead), so a refused batch
// writes nothing at all: neither the refused record nor anything of the records before it (the
// stored unique flag's path, tree.cpp, appends the refused record, which a later repair that
// rebuilds the trees from the data file would list again). The stored flag is not used: other
// desktops read the key definitions as the tables were made.
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {

float open_transaction(const std::string& table_name, bool fresh) {
  QdbState& S = qdb_state();
  if (fresh) S.batch_taken_key = 0;  // a batch begins
  if (!fresh)
    if (const int fn = selection_file(table_name); fn > 0) return static_cast<float>(fn);
  if (!qdb_ok(QDB_OPEN_RECORD(table_name))) return 0;
  if (!qdb_opened(open_for_work(trimmed(S.ENTRY_BUFFER.data_path), false))) return 0;
  // The open has the transaction file open already, shared and with the record length the
  // caller needs: hand that number over instead of closing and opening the file again.
  const int fn = S.TRAN_FILENO;
  const std::string tran = trimmed(S.TRAN_PATH);
  S.TRAN_FILENO = 0;
  QDB_CLOSE();
  // A new batch starts from an empty file: cut to nothing rather than deleted and created
  // (after a finished batch it is empty already).
  int64_t length = 0;
  int e = fresh ? plat::file_length(fn, length) : 0;
  S.TRAN_CUT = e == 0 && length != 0;
  if (S.TRAN_CUT) e = plat::truncate_file(fn, 0);
  // The caller reads or writes it record by record and closes it before the next selection
  // or batch of the table: its reads and writes go through buffers.
  if (e == 0) e = plat::buffer_file(fn);
  if (e != 0) {
    plat::close_file(fn);  // the caller gets no file number to close
    check_path(e, tran, fresh ? "QDB_CREATE_TRAN" : "QDB_OPEN_TRAN");
  }
  S.TRAN_CUT = false;
  return static_cast<float>(fn);
}

// The first of `keys` whose value a record of the open table's batch would store a second time
// (the top of this file); 0 when none. `update`: the batch updates.
int16_t taken_key(const std::vector<int16_t>& keys, bool update);

float apply(const std::string& table_name, float (*operation)(int16_t), const std::vector<int16_t>& one_per_value) {
  QdbState& S = qdb_state();
  S.batch_wrote = false;
  forget_abandoned();
  // Damage met on the way (a table changed since its last look, checked as the batch reaches
  // it) stops the batch before it has written anything: it runs once more, through an open that
  // looks at the table whole, which tells the damage (or finds the table sound).
  for (int round = 0; round < 2; ++round) {
    if (!qdb_ok(QDB_OPEN_RECORD(table_name))) return 0;
    if (!qdb_opened(open_for_work(trimmed(S.ENTRY_BUFFER.data_path), true))) {
      QDB_CLOSE();
      return 0;
    }
    // A batch is whole records: a transaction file that ends inside one was cut short on its
    // way (its disk filled up), and what it holds is not what the caller meant. Nothing is
    // applied.
    int64_t length = 0;
    check_file(plat::file_length(S.TRAN_FILENO, length), S.TRAN_FILENO, "QDB");
    if (length % S.HEADER_BUFFER.record_length != 0) {
      const std::string tran = trimmed(S.TRAN_PATH);
      QDB_CLOSE();
      show_file_box(texts().transaction_cut, tran);
      return 0;
    }
    S.failed_error = 0;
    S.failed_file.clear();
    // A write that fails (no space, an error of the disk) leaves the batch to the repair of the
    // next open: the table is released with its flag still set and the user told what happened.
    try {
      // A value taken refuses the batch before its first write: released with nothing written.
      if (!one_per_value.empty()) S.batch_taken_key = taken_key(one_per_value, operation == QDB_UPDATE);
      if (S.batch_taken_key != 0) {
        release_table();
        return 0;
      }
      const float r = operation(1);
      release_table();
      return qdb_ok(r) ? -1 : 0;
    } catch (const DamageMet&) {
      leave_on_damage();
    } catch (const plat::RuntimeError& e) {
      abandon_table(e.number);
      return 0;
    }
  }
  return 0;
}

// The whole transaction file of the open table.
std::vector<std::string> read_batch() {
  QdbState& S = qdb_state();
  const int reclen = S.HEADER_BUFFER.record_length;
  const std::string all = transaction_records();
  std::vector<std::string> batch;
  for (size_t at = 0; at < all.size(); at += static_cast<size_t>(reclen)) batch.push_back(all.substr(at, reclen));
  return batch;
}

void make_dead(int32_t node_no, int slot) {
  IndexNode node;
  if (!read_node(node_no, node)) return;
  node.DATA_RECORD[slot] = 0;
  write_node(node_no, node);
}

// The stored record that batch records with key-1 value K stand for: its data record n, the
// scramble index s and place (node, slot) of its key-1 entry, and its plain content. A live
// entry of K whose record is deleted or builds another key is stale (a writer killed in a
// split left a twin of an entry that a deletion then took out): it is made dead on the way. A
// table checked as the batch reaches it holds none (the repair of a writer's remains comes
// before any open uses a table): there it is damage.
struct Located {
  int32_t n = 0;
  uint8_t s = 0;
  int32_t node = 0;
  int slot = 0;
  std::string plain;
};
bool locate(const IndexKey& K, Located& at) {
  QdbState& S = qdb_state();
  for (;;) {
    if (!qdb_positioned(QDB_FINDFIRST(1, K))) return false;
    if (S.NODE_BUFFER.DATA_RECORD[S.CURSOR_POS] == 0 && !qdb_positioned(QDB_FINDNEXT())) return false;
    const IndexNode& nd = S.NODE_BUFFER;
    if (nd.key(S.CURSOR_POS) != K) return false;
    at = {nd.DATA_RECORD[S.CURSOR_POS], nd.SCRAMBLE_INDEX[S.CURSOR_POS], S.CURSOR_NODE, S.CURSOR_POS, {}};
    std::string scratch;
    if (const std::string_view stored = data_record(at.n, scratch); !stored.empty()) {
      at.plain.assign(stored);
      if (!deleted_record(at.plain)) {
        if (S.HEADER_BUFFER.scramble_flag == 1) QDB_CONV_SEQ(at.plain, at.s);
        if (builds_key(key_definition(1), at.plain, reinterpret_cast<const uint8_t*>(K.data()))) return true;
      }
    }
    if (checking_as_reached()) throw DamageMet{__LINE__};
    make_dead(at.node, at.slot);
  }
}


int key_count() { return std::clamp<int>(qdb_state().HEADER_BUFFER.key_count, 0, MAX_KEYS); }

// The most records a deletion zeroes in one write.
constexpr size_t ZEROED_RUN = 1024;

// May a lookup of record n's entry under key k and K start where an earlier open met it? Only
// when no other tree of the table can hold a live entry of the record under K: no other key
// builds K from what the record holds (`contents`: as stored, and as an update is writing
// it), and no tree lies beyond the key count (nothing keeps such a tree up to date).
bool only_tree_of(int k, const IndexKey& K, std::initializer_list<std::string_view> contents) {
  const int keys = key_count();
  for (int j = keys + 1; j <= MAX_KEYS; ++j)
    if (key_definition(j).root_node != 0) return false;
  char built[KEY_LENGTH];
  for (int j = 1; j <= keys; ++j) {
    if (j == k) continue;
    for (std::string_view content : contents) {
      build_key(key_definition(j), content, built);
      if (std::memcmp(built, K.data(), KEY_LENGTH) == 0) return false;
    }
  }
  return K.size() == KEY_LENGTH;
}

// Is the value of key `kd` that `record` builds made of blanks only: every field of the key
// half- or full-width blanks or zero bytes (a field left empty)?
bool blank_value(const KeyDefinition& kd, std::string_view record) {
  for (int s = 0; s < KEY_SLOTS; ++s) {
    const int rpos = kd.record_positions[s], len = kd.lengths[s];
    if (rpos == 0) break;
    if (rpos < 0 || kd.key_positions[s] < 1 || len <= 0 || static_cast<size_t>(rpos - 1) >= record.size()) continue;
    if (!trimmed_name(record.substr(static_cast<size_t>(rpos - 1), static_cast<size_t>(len))).empty()) return false;
  }
  return true;
}

// The stored record of the live entry `e` at the cursor, plain, when it builds K under key k;
// nullopt for an entry a writer left stale (its record deleted, outside the data file or building
// another value), which a table checked as the batch reaches it does not hold: there it is
// damage. Reads only.
std::optional<std::string> record_building(int k, const IndexKey& K, const CursorEntry& e) {
  std::string scratch;
  const std::string_view stored = data_record(e.record, scratch);
  if (!stored.empty() && !deleted_record(stored)) {
    std::string plain(stored);
    if (qdb_state().HEADER_BUFFER.scramble_flag == 1) QDB_CONV_SEQ(plain, e.scramble);
    if (builds_key(key_definition(k), plain, reinterpret_cast<const uint8_t*>(K.data()))) return plain;
  }
  if (checking_as_reached()) throw DamageMet{__LINE__};
  return std::nullopt;
}

// Calls `each` with every stored record that holds K under key k (live entries whose record
// builds it), in key order, until it answers true; true when one did. Reads only.
bool any_record_of(int k, const IndexKey& K, const std::function<bool(const std::string&)>& each) {
  if (!qdb_positioned(QDB_FINDFIRST(static_cast<int16_t>(k), K))) return false;
  CursorEntry e = cursor_entry();
  // The walk may stop on a slot without a live entry (a dead one, an empty one that ends its
  // node): the entries of K, if any, come next.
  if (e.record == 0) {
    if (!step_to_next_entry()) return false;
    e = cursor_entry();
  }
  while (e.key != nullptr && std::memcmp(e.key, K.data(), KEY_LENGTH) == 0) {
    if (const std::optional<std::string> plain = record_building(k, K, e); plain && each(*plain)) return true;
    if (!step_to_next_entry()) return false;
    e = cursor_entry();
  }
  return false;
}

// A value of key k that a record of the batch takes, and that record's key-1 value (an update's;
// empty for an insert, whose records are all new).
struct Claim {
  int16_t k;
  IndexKey value, own;
};

int16_t taken_key(const std::vector<int16_t>& keys, bool update) {
  const int count = key_count();
  const KeyDefinition& kd1 = key_definition(1);
  std::vector<Claim> claimed;  // by the batch's earlier records
  for (const std::string& rec : read_batch()) {
    const IndexKey own = update ? build_key(kd1, rec) : IndexKey();
    std::optional<std::string> stored;
    if (update) {
      // The record the update replaces, as locate finds it, looking only. One not stored ends
      // the update there (QDB_UPDATE answers 0): the records after it are not written.
      (void)any_record_of(1, own, [&](const std::string& plain) {
        stored = plain;
        return true;
      });
      if (!stored) return 0;
    }
    for (const int16_t k : keys) {
      if (k < 1 || k > count) continue;
      const KeyDefinition& kd = key_definition(k);
      if (blank_value(kd, rec)) continue;
      IndexKey value = build_key(kd, rec);
      if (stored && build_key(kd, *stored) == value) continue;  // an update that keeps its value
      // A record of the update's own key-1 value holds it for the record updated.
      const auto another = [&](const IndexKey& theirs) { return !update || theirs != own; };
      const bool taken =
          std::any_of(claimed.begin(), claimed.end(),
                      [&](const Claim& c) { return c.k == k && c.value == value && another(c.own); }) ||
          any_record_of(k, value, [&](const std::string& plain) { return another(build_key(kd1, plain)); });
      if (taken) return k;
      claimed.push_back({k, std::move(value), own});
    }
  }
  return 0;
}

}  // namespace

// The open table's transaction file as the last selection left it; its file number, 0 on
// failure. The caller closes it.
float QDB_OPEN_TRAN(const std::string& table_name) {
  return read_step([&] { return open_transaction(table_name, false); });
}

// A new, empty transaction file for a batch; its file number, 0 on failure. The batch begins
// here: what stops it is answered from here on (QDB_LAST_BATCH_STOP).
float QDB_CREATE_TRAN(const std::string& table_name) {
  forget_abandoned();
  return unless_file_failed(0.0f, [&] { return open_transaction(table_name, true); });
}

namespace {

// A batch's apply, from its beginning: what stopped the latest is not this one's.
float apply_batch(const std::string& table_name, float (*operation)(int16_t),
                  const std::vector<int16_t>& one_per_value = {}) {
  qdb_state().batch_taken_key = 0;
  return unless_file_failed(0.0f, [&] { return apply(table_name, operation, one_per_value); });
}

}  // namespace

// Inserts the batch of the transaction file; -1 all inserted, 0 otherwise.
float QDB_INSERT_RECORDS(const std::string& table_name) { return apply_batch(table_name, QDB_INSERT); }

// Replaces the stored records with the batch's key-1 values; -1 all replaced, 0 otherwise.
float QDB_UPDATE_RECORDS(const std::string& table_name) { return apply_batch(table_name, QDB_UPDATE); }

// As QDB_INSERT_RECORDS, one record per value of `keys` (qdb.h).
float QDB_INSERT_RECORDS_ONE_PER_VALUE(const std::string& table_name, const std::vector<int16_t>& keys) {
  return apply_batch(table_name, QDB_INSERT, keys);
}

// As QDB_UPDATE_RECORDS, one record per value of `keys` (qdb.h).
float QDB_UPDATE_RECORDS_ONE_PER_VALUE(const std::string& table_name, const std::vector<int16_t>& keys) {
  return apply_batch(table_name, QDB_UPDATE, keys);
}

bool QDB_LAST_BATCH_WROTE() { return qdb_state().batch_wrote; }

BatchStop QDB_LAST_BATCH_STOP() {
  BatchStop stop = last_abandoned();
  stop.taken_key = qdb_state().batch_taken_key;
  return stop;
}

// Deletes the stored records with the batch's key-1 values; -1 all deleted, 0 otherwise.
float QDB_DELETE_RECORDS(const std::string& table_name) { return apply_batch(table_name, QDB_DELETE); }

// Rewrites, record by record, the stored record found through key 1 and brings its entries
// under the other keys up to date; -1 all done (transaction file emptied), 0 at the first
// record whose key-1 value is not stored (or whose new keys cannot be placed).
float QDB_UPDATE(int16_t) {
  QdbState& S = qdb_state();
  const bool scrambled = S.HEADER_BUFFER.scramble_flag == 1;
  const int keys = key_count();
  struct Change {
    int k;
    IndexKey old_key, new_key;
    bool entered;
  };
  Located at;
  for (const std::string& rec : read_batch()) {
    if (!locate(build_key(key_definition(1), rec), at)) return 0;
    const int32_t n = at.n;
    std::vector<Change> changes;
    std::vector<std::pair<int, IndexKey>> placing;
    for (int k = 2; k <= keys; ++k) {
      const KeyDefinition& kd = key_definition(k);
      IndexKey before = build_key(kd, at.plain), after = build_key(kd, rec);
      if (before == after) continue;
      // A writer stopped after it entered the new key but before it rewrote the record left
      // that entry behind: running the update again must not enter it twice.
      int32_t node = 0;
      int slot = 0;
      const bool entered = find_entry_of_record(k, after, n, node, slot, only_tree_of(k, after, {at.plain, rec}));
      if (!entered) placing.emplace_back(k, after);
      changes.push_back({k, std::move(before), std::move(after), entered});
    }
    if (!placing.empty() && check_placement(placing) != -1) return 0;
    for (const Change& c : changes)
      if (!c.entered) place_key(c.k, c.new_key, n, at.s);
    // The old entries go before the record is rewritten: while the stored record still holds
    // the old values, a writer stopped anywhere here leaves an update that, run again, finds
    // every old entry it has still to take out.
    for (const Change& c : changes) {
      int32_t node = 0;
      int slot = 0;
      if (find_entry_of_record(c.k, c.old_key, n, node, slot, only_tree_of(c.k, c.old_key, {at.plain, rec})))
        make_dead(node, slot);
      else if (checking_as_reached())
        throw DamageMet{__LINE__};  // a sound table lists every record under every key
    }
    std::string copy = rec;
    if (scrambled) QDB_MAKE_SEQ2(copy, at.s);
    write_data_record(n, copy);
  }
  empty_transaction_file();
  return -1;
}

// Deletes, record by record, the stored record found through key 1: its entries under every
// key become dead and its data record zero bytes; -1 all done (transaction file emptied), 0 at
// the first record that is not found.
float QDB_DELETE(int16_t) {
  QdbState& S = qdb_state();
  const int flag = S.HEADER_BUFFER.scramble_flag;
  const int keys = flag == 0 || flag == 1 ? key_count() : 1;
  const int reclen = S.HEADER_BUFFER.record_length;
  Located at;
  std::vector<std::pair<int32_t, int>> entries;
  std::vector<int32_t> gone;
  bool whole = true;
  for (const std::string& rec : read_batch()) {
    if (!locate(build_key(key_definition(1), rec), at)) {
      whole = false;
      break;
    }
    // The other keys' entries are found by the keys the stored record builds. A key that
    // does not list the record (a writer killed while it inserted or updated it) is passed
    // over: the keys that do list it still lose it.
    entries.clear();
    for (int k = 2; k <= keys; ++k) {
      int32_t node = 0;
      int slot = 0;
      const IndexKey K = build_key(key_definition(k), at.plain);
      if (find_entry_of_record(k, K, at.n, node, slot, only_tree_of(k, K, {at.plain})))
        entries.emplace_back(node, slot);
      else if (checking_as_reached())
        throw DamageMet{__LINE__};  // a sound table lists every record under every key
    }
    for (const auto& [node, slot] : entries) make_dead(node, slot);
    make_dead(at.node, at.slot);
    gone.push_back(at.n);
  }
  // Every entry of the records is dead on the disk before any of them is zeroed: a power cut
  // that keeps part of a zeroing (a record's first sector and not its last) keeps no entry that
  // would list what is left of it. The records found before one that is not stay deleted.
  commit_index_writes();
  flush_written_index();
  // Records that follow one another in the batch and in the file are zeroed in one write: no
  // flush lies between their writes, so a kill or a power cut keeps of it nothing that the
  // writes one by one could not leave.
  std::string zeros;
  for (size_t a = 0; a < gone.size();) {
    size_t b = a + 1;
    while (b < gone.size() && gone[b] == gone[b - 1] + 1 && b - a < ZEROED_RUN) ++b;
    if (b - a == 1) {
      write_data_record(gone[a], std::string(reclen, '\0'));
    } else {
      zeros.assign((b - a) * static_cast<size_t>(reclen), '\0');
      write_data_records(gone[a], static_cast<int32_t>(b - a), zeros);
    }
    a = b;
  }
  if (!whole) return 0;
  empty_transaction_file();
  return -1;
}

}  // namespace vmrdb
