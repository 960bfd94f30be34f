// The look at a table's files before it is used, so that a table that a copy, a cut, a swapped
// file or a failing disk damaged (damage no writer of ours leaves: a writer that ended in the
// middle of a batch leaves the in-use flag set, and the repair rebuilds) is never read as a
// smaller or an empty one, nor written into where it is damaged.
//
// What an open looks at (look_needed), once it holds the table and found its flag clear:
//   - the files whole (check_table, the rules below): at the program's first open of the table;
//     whenever what the open finds cannot have come from finished batches on the files of the
//     last look: another index or data file than then (a repair, a copy put in place), a file
//     shorter than then, a time of change earlier than then, index records 1 to 17 (the header
//     and the key definitions, which no batch changes but for the next free node) other than
//     then, an index longer or shorter than its next free node says; after the look found damage
//     (until a look finds the table sound); after a work met damage (below); and, at every change
//     of the files, for the library's opens that callers make themselves (QDB_OPEN and
//     QDB_LOCK_OPEN, after which they walk the trees on their own);
//   - nothing: the files as the last look left them, or as this process's own finished batches
//     left them since (a finished batch keeps a sound table sound);
//   - the files as the work reaches them, for a selection, a batch and the library's short reads
//     (key bounds, transaction files), when the files changed since the last look as batches
//     change them (other desktops' batches; a finished batch keeps the crash model's order, and
//     a sound table sound). Nothing more is read for it: every node the work reads is checked at
//     its first read in the open (pager.cpp: used slots first, a data entry's key at or below
//     the next key, live records inside the data file, a child that holds entries, none above
//     the key of the entry leading to it, and names the node of that entry its parent, a root
//     that names no parent, no root empty beside a data file that holds records, no path deeper
//     than 4096 levels), and every entry whose record it takes (the record not zero
//     bytes and building the entry's key; an update's or deletion's record listed under each
//     key). A rule broken throws DamageMet before anything read is used and before anything is
//     written (a batch holds its writes until its end): the work runs again, and its open looks
//     at the files whole and tells the damage as the look at the first open does.
// So damage that leaves one of these signs is found at the next open, and damage in a part of a
// table that a work reaches is found by that work; bytes changed in place where no work reaches,
// while other desktops' batches change the same files (by a program outside the table's locks,
// or a failing disk), are found at the next start of the program.
//
// A table's files are sound when (one procedure below for each rule, in the order they run):
//   - walk_trees: every key's tree, walked from its root, reaches only nodes of the index file
//     (18 up to the last record), each at most once in all the trees, none empty but a root,
//     its used slots first and their keys in key order, no key above the bound of the entry
//     that leads down to it, and no deeper than the 4096 levels of a path; each node names as
//     its parent the node whose entry leads to it, a root none (a split reads, rewrites and
//     enters its separator in the node a full node names: a number past the file ends every
//     insertion that splits there, another node's number breaks that node); every live data
//     entry points at a record inside the data file that is not zero bytes, and lists it once
//     under its key;
//   - every_node_reached: every node of the index file is reached by one of the trees;
//   - check_entries_built: every live data entry's record builds the entry's key (unscrambled
//     with the entry's index);
//   - keys_agree: a record listed under one key is listed under every key;
//   - trees_emptied: trees that list nothing beside a data file that holds records were
//     emptied (read so, the table would pass for a new one).
// A data record that no key lists is no damage otherwise (a record refused for a duplicate key
// stays so). check_table runs the look in steps, one procedure each: read_files, walk_trees,
// apply_rules (the other rules), then note_entries_met for sound files or verdict (below).
//
// What is wrong decides what helps (verdict). The rebuild of the index (repair.cpp) keeps a
// record that a live entry lists under a key the record builds, whether a tree reaches that
// entry's node or none does (a child entry that leads nowhere leaves the node it led to
// unreached, and its entries are still read), unless the record builds a key of zero bytes under
// some key. When every record of the data file that is not zero bytes is so kept, and no entry
// points at a record that is gone (past the end of the data file, or zero bytes), the damage is
// the index's and the rebuild is offered. Otherwise records are gone, or were changed, or no
// entry holds them any more (the scramble index of a record is kept only in its entries), and
// only a copy of the DataBase folder brings them back.
#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {

// The bytes of the file open as fn (`length` of them): in place on a local disk, read whole on
// a file server (this client's copy was made current when the table was held). nullptr with
// length 0 for an empty file; nullptr with the error for a file that cannot be read.
const char* whole_file(int fn, bool server, int64_t length, std::string& buffer, int& error) {
  error = 0;
  if (length <= 0) return nullptr;
  if (!server) {
    int64_t viewed = 0;
    const char* v = plat::file_view(fn, viewed, error);
    if (v && viewed >= length) return v;
    if (error == 0) error = plat::ERR_DEVICE_IO;  // shorter than the open found it
    return nullptr;
  }
  error = plat::get_bytes(fn, 0, static_cast<size_t>(length), buffer);
  if (error == 0 && static_cast<int64_t>(buffer.size()) < length) error = plat::ERR_INPUT_PAST_END;
  return error == 0 ? buffer.data() : nullptr;
}

bool zero_bytes(const char* p, size_t n) {
  return n == 0 || (p[0] == '\0' && std::memcmp(p, p + 1, n - 1) == 0);
}

// The held table's files as the look reads them.
struct Files {
  const char* iv = nullptr;  // the index file, `records` records
  const char* dv = nullptr;  // the data file, `whole` records
  int64_t records = 0, whole = 0;
  int reclen = 0, keys = 0;
  bool scrambled = false;
  std::array<KeyDefinition, MAX_KEYS + 1> kd;

  NodeView node(int64_t n) const {
    return NodeView{reinterpret_cast<const unsigned char*>(iv) + (n - 1) * INDEX_RECORD_LENGTH};
  }
  bool deleted(int64_t r) const {
    return zero_bytes(dv + static_cast<size_t>(r - 1) * reclen, static_cast<size_t>(reclen));
  }
  // Record r unscrambled with `scramble` into `plain`; false for an index no table has.
  bool plain_record(int64_t r, uint8_t scramble, std::string& plain) const {
    plain.assign(dv + static_cast<size_t>(r - 1) * reclen, static_cast<size_t>(reclen));
    if (!scrambled) return true;
    if (scramble < 1 || scramble > 8) return false;
    QDB_CONV_SEQ(plain, scramble);
    return true;
  }
};

// One live data entry met in a walk.
struct Met {
  int32_t record;
  int16_t key;
  uint8_t scramble;
  const unsigned char* entry_key;
  int32_t node;
  int16_t slot;
};

// What the walk of every key's tree found.
struct Walk {
  std::vector<uint8_t> reached;  // by index record: a tree reached it
  std::vector<uint16_t> listed;  // by data record: the keys that list it (bit k)
  std::vector<Met> met;
  bool past_end = false;  // an entry of a record past the end of the data file
  bool gone = false;      // an entry of a record of zero bytes
  bool broken = false;    // the trees' structure
};

// Step 2 of the look: walks every key's tree from its root. A fault is noted and the walk goes on past it: what
// the other keys still list decides whether the rebuild helps.
void walk_trees(const Files& f, Walk& w) {
  w.reached.assign(static_cast<size_t>(f.records) + 1, 0);
  w.listed.assign(static_cast<size_t>(f.whole) + 1, 0);
  struct Level {
    int32_t node;
    int slot;
    const unsigned char* bound;  // the key of the entry that leads down here (nullptr at a root)
  };
  std::vector<Level> path;
  for (int k = 1; k <= f.keys; ++k) {
    const unsigned char* previous = nullptr;
    path.assign(1, Level{f.kd[k].root_node, 0, nullptr});
    w.reached[static_cast<size_t>(f.kd[k].root_node)] = 1;
    if (f.node(f.kd[k].root_node).parent() != 0) w.broken = true;
    while (!path.empty()) {
      Level& at = path.back();
      const NodeView nd = f.node(at.node);
      if (at.slot == NODE_SLOTS || nd.empty_slot(at.slot)) {
        // An empty slot ends the used ones: none may follow, and only a root may be empty.
        for (int i = at.slot + 1; i < NODE_SLOTS; ++i) w.broken = w.broken || !nd.empty_slot(i);
        w.broken = w.broken || (at.slot == 0 && path.size() > 1);
        path.pop_back();
        continue;
      }
      const int i = at.slot++;
      const unsigned char* key = nd.key(i);
      const bool in_order = !previous || std::memcmp(key, previous, KEY_LENGTH) >= 0;
      const bool within_bound = !at.bound || std::memcmp(key, at.bound, KEY_LENGTH) <= 0;
      if (!in_order || !within_bound) w.broken = true;
      if (const int32_t child = nd.child(i); child != 0) {
        if (child < FIRST_NODE || child > f.records || w.reached[static_cast<size_t>(child)] ||
            path.size() >= static_cast<size_t>(PATH_LEVELS)) {
          w.broken = true;
          continue;
        }
        w.reached[static_cast<size_t>(child)] = 1;
        if (f.node(child).parent() != at.node) w.broken = true;
        path.push_back(Level{child, 0, key});
        continue;
      }
      previous = key;
      const int32_t r = nd.data(i);
      if (r == 0) continue;  // a dead entry
      if (r < 0 || r > f.whole) {
        w.past_end = true;
        continue;
      }
      if (f.deleted(r)) {
        w.gone = true;
        continue;
      }
      uint16_t& keys_of = w.listed[static_cast<size_t>(r)];
      if (keys_of & (1u << k)) {
        w.broken = true;
        continue;
      }
      keys_of = static_cast<uint16_t>(keys_of | 1u << k);
      w.met.push_back({r, static_cast<int16_t>(k), nd.scramble(i), key, at.node, static_cast<int16_t>(i)});
    }
  }
}

bool every_node_reached(const Files& f, const Walk& w) {
  for (int64_t n = FIRST_NODE; n <= f.records; ++n)
    if (!w.reached[static_cast<size_t>(n)]) return false;
  return true;
}

// Does every entry's record build its key? `kept` (by data record) gets the scramble index of
// an entry that lists the record under a key it builds (-1: none). Each record is unscrambled
// once for each index its entries hold.
bool check_entries_built(const Files& f, Walk& w, std::vector<int16_t>& kept) {
  std::sort(w.met.begin(), w.met.end(), [](const Met& a, const Met& b) {
    return a.record != b.record ? a.record < b.record : a.scramble < b.scramble;
  });
  kept.assign(static_cast<size_t>(f.whole) + 1, -1);
  bool all = true;
  bool readable = false;
  std::string plain;
  for (size_t a = 0; a < w.met.size(); ++a) {
    const Met& m = w.met[a];
    if (a == 0 || w.met[a - 1].record != m.record || w.met[a - 1].scramble != m.scramble)
      readable = f.plain_record(m.record, m.scramble, plain);
    const bool builds = readable && builds_key(f.kd[m.key], plain, m.entry_key);
    all = all && builds;
    if (builds) kept[static_cast<size_t>(m.record)] = m.scramble;
  }
  return all;
}

bool keys_agree(const Files& f, const Walk& w) {
  const uint16_t all_keys = static_cast<uint16_t>(((1u << f.keys) - 1) << 1);
  for (int64_t r = 1; r <= f.whole; ++r) {
    const uint16_t keys_of = w.listed[static_cast<size_t>(r)];
    if (keys_of != 0 && keys_of != all_keys) return false;
  }
  return true;
}

bool trees_emptied(const Files& f, const Walk& w) {
  if (f.keys == 0 || !w.met.empty()) return false;
  for (int64_t r = 1; r <= f.whole; ++r)
    if (!f.deleted(r)) return true;
  return false;
}

// Does the rebuild keep every record of the data file that is not zero bytes? `kept` comes in
// with the records an entry of a tree lists under a key they build; the entries of nodes no tree
// reaches are read as the rebuild reads them, and a record that builds a key of zero bytes
// under some key (which no entry can hold) is not kept.
bool rebuild_keeps_every_record(const Files& f, const Walk& w, std::vector<int16_t>& kept) {
  std::string plain;
  for (int64_t n = FIRST_NODE; n <= f.records; ++n) {
    if (w.reached[static_cast<size_t>(n)]) continue;
    const NodeView nd = f.node(n);
    for (int i = 0; i < NODE_SLOTS && !nd.empty_slot(i); ++i) {
      const int32_t r = nd.data(i);
      if (nd.child(i) != 0 || r < 1 || r > f.whole || kept[static_cast<size_t>(r)] >= 0 || f.deleted(r)) continue;
      if (!f.plain_record(r, nd.scramble(i), plain)) continue;
      for (int k = 1; k <= f.keys && kept[static_cast<size_t>(r)] < 0; ++k)
        if (builds_key(f.kd[k], plain, nd.key(i))) kept[static_cast<size_t>(r)] = nd.scramble(i);
    }
  }
  char key[KEY_LENGTH];
  for (int64_t r = 1; r <= f.whole; ++r) {
    if (f.deleted(r)) continue;
    const int16_t scramble = kept[static_cast<size_t>(r)];
    if (scramble < 0 || !f.plain_record(r, static_cast<uint8_t>(scramble), plain)) return false;
    for (int k = 1; k <= f.keys; ++k) {
      build_key(f.kd[k], plain, key);
      if (zero_bytes(key, KEY_LENGTH)) return false;
    }
  }
  return true;
}

// The look noted of the open table, or nullptr.
QdbState::VerifiedTable* verified_table() {
  QdbState& S = qdb_state();
  for (QdbState::VerifiedTable& v : S.verified)
    if (v.table == S.table_id) return &v;
  return nullptr;
}

// Can finished batches have taken a file from the stamp `was` to `now`? The same file, no shorter
// (a batch appends records and nodes, and zeroes or rewrites them in place), and its times of
// change not set back: a copy put in place with its old times (a restore that keeps them) sets
// them back by far more than the two seconds allowed, which are for file servers that take
// the times from the clocks of the desktops that write (those of an office differ by less).
bool moved_on(const plat::FileStamp& was, const plat::FileStamp& now) {
  constexpr int64_t CLOCKS_DIFFER_NS = INT64_C(2'000'000'000);
  return was.dev == now.dev && was.ino == now.ino && now.size >= was.size &&
         now.mtime_ns >= was.mtime_ns - CLOCKS_DIFFER_NS && now.ctime_ns >= was.ctime_ns - CLOCKS_DIFFER_NS;
}

// Does the open table hold index records 1 to 17 as `head` (from index_head) does, the next free
// node apart?
bool head_unchanged(const std::string& head) {
  constexpr Place NEXT_FREE = HEADER_NEXT_FREE_NODE;
  if (head.size() != static_cast<size_t>(FIRST_NODE - 1) * INDEX_RECORD_LENGTH) return false;
  for (int64_t n = 1; n < FIRST_NODE; ++n) {
    const unsigned char* p = index_record(n);
    const char* was = head.data() + (n - 1) * INDEX_RECORD_LENGTH;
    if (!p) return false;
    if (n > 1) {
      if (std::memcmp(p, was, INDEX_RECORD_LENGTH) != 0) return false;
    } else if (std::memcmp(p, was, NEXT_FREE.at) != 0 ||
               std::memcmp(p + NEXT_FREE.end(), was + NEXT_FREE.end(), INDEX_RECORD_LENGTH - NEXT_FREE.end()) != 0) {
      return false;
    }
  }
  return true;
}

// Step 1 of the look: the held table's files as it reads them, whole (in place on a local disk,
// in the buffers on a file server), and the key definitions of its keys. Raises the run-time
// error of a file that cannot be read.
Files read_files(int64_t index_length, int64_t data_length, std::string& index_buffer, std::string& data_buffer) {
  QdbState& S = qdb_state();
  const IndexHeader& h = S.HEADER_BUFFER;
  Files f;
  f.reclen = h.record_length;
  f.keys = std::clamp<int>(h.key_count, 0, MAX_KEYS);
  f.scrambled = h.scramble_flag == 1;
  int error = 0;
  f.iv = whole_file(S.INDEX_FILENO, S.TABLE_ON_SERVER, index_length, index_buffer, error);
  if (!f.iv) check_file(error != 0 ? error : plat::ERR_DEVICE_IO, S.INDEX_FILENO, "QDB_OPEN");
  f.dv = whole_file(S.DATA_FILENO, S.TABLE_ON_SERVER, data_length, data_buffer, error);
  if (error != 0) check_file(error, S.DATA_FILENO, "QDB_OPEN");
  f.records = index_length / INDEX_RECORD_LENGTH;
  f.whole = data_length / f.reclen;
  for (int k = 1; k <= f.keys; ++k)
    f.kd[k] = KeyDefinition::decode({f.iv + static_cast<size_t>(k) * INDEX_RECORD_LENGTH, INDEX_RECORD_LENGTH});
  return f;
}

// What the rules after the walk found (each true where the files keep it, but `emptied`), and
// by data record the scramble index of an entry that lists it under a key it builds (-1: none).
struct Rules {
  bool structure = false;  // the walk found the trees sound and every node reached
  bool built = false;      // check_entries_built
  bool agree = false;      // keys_agree
  bool emptied = false;    // trees_emptied
  std::vector<int16_t> kept;
  bool sound() const { return structure && built && agree && !emptied; }
};

// Step 3 of the look, after the walk (step 2): the other rules, in the order of the top of this
// file.
Rules apply_rules(const Files& f, Walk& w) {
  Rules r;
  r.structure = !w.broken && every_node_reached(f, w);
  r.built = check_entries_built(f, w, r.kept);
  r.agree = keys_agree(f, w);
  r.emptied = trees_emptied(f, w);
  return r;
}

// Step 4 of a look that found the files sound: a batch that deletes or updates records finds
// their entries where this look met them, instead of walking the entries of each key value up
// to them.
void note_entries_met(const Files& f, const Walk& w) {
  std::array<std::vector<QdbState::SeenEntry>*, MAX_KEYS + 1> seen{};
  for (int k = 1; k <= f.keys; ++k) seen[static_cast<size_t>(k)] = &entries_met(k);
  for (const Met& m : w.met) note_met(*seen[static_cast<size_t>(m.key)], m.record, m.node, m.slot);
}

// Step 4 of a look that found damage, the verdict: the index's damage, which the rebuild
// mends, or records that only a copy of the folder brings back (see the top of this file).
Damage verdict(const Files& f, const Walk& w, Rules& r) {
  const QdbState& S = qdb_state();
  const Texts& t = texts();
  const std::string idx = trimmed(S.INDEX_PATH), dat = trimmed(S.DATA_PATH);
  const std::string& what = !r.structure ? t.nodes_broken
                            : !r.built   ? t.entries_changed
                            : !r.agree   ? t.keys_disagree
                                         : t.records_unlisted;
  if (rebuild_keeps_every_record(f, w, r.kept)) return Damage{t.index_broken, what, idx, true};
  if (!r.built) return Damage{t.data_broken, t.records_changed, dat, false};
  return Damage{t.index_broken, r.emptied ? t.records_unlisted : t.records_lost, idx, false};
}

}  // namespace

namespace detail {

Look look_needed(const plat::FileStamp& index, const plat::FileStamp& data, int64_t index_length, bool work) {
  const QdbState::VerifiedTable* v = verified_table();
  if (!v) return Look::Whole;
  if (v->index == index && v->data == data) return v->whole ? Look::None : work ? Look::AsReached : Look::Whole;
  if (!work || !moved_on(v->index, index) || !moved_on(v->data, data)) return Look::Whole;
  // A finished batch leaves every node it counted in the file, and no other.
  const int64_t counted = static_cast<int64_t>(qdb_state().HEADER_BUFFER.next_free_node) - 1;
  if (index_length != counted * INDEX_RECORD_LENGTH) return Look::Whole;
  return head_unchanged(v->head) ? Look::AsReached : Look::Whole;
}

void note_sound(const plat::FileStamp& index, const plat::FileStamp& data, std::optional<bool> whole,
                const std::string& head) {
  QdbState& S = qdb_state();
  if (QdbState::VerifiedTable* v = verified_table()) {
    v->index = index;
    v->data = data;
    if (whole) v->whole = *whole;
    if (whole && *whole) v->head = head;
    return;
  }
  if (!whole || !*whole) return;
  // A few tables at a time (the application has seven): the oldest goes first.
  constexpr size_t KEPT = 16;
  if (S.verified.size() == KEPT) S.verified.erase(S.verified.begin());
  S.verified.push_back({S.table_id, index, data, true, head});
}

void forget_sound() {
  QdbState& S = qdb_state();
  // The table of INDEX_PATH (an open may end before it takes the table's id).
  const size_t table = std::hash<std::string>()(S.INDEX_PATH);
  std::erase_if(S.verified, [table](const QdbState::VerifiedTable& v) { return v.table == table; });
}

std::optional<Damage> check_table(int64_t index_length, int64_t data_length) {
  std::string index_buffer, data_buffer;
  const Files f = read_files(index_length, data_length, index_buffer, data_buffer);
  Walk w;
  walk_trees(f, w);
  // An entry of a record that is gone: only a copy of the folder brings it back.
  if (w.past_end || w.gone)
    return Damage{texts().data_broken, texts().records_gone, trimmed(qdb_state().DATA_PATH), false};
  Rules r = apply_rules(f, w);
  if (r.sound()) {
    note_entries_met(f, w);
    return std::nullopt;
  }
  return verdict(f, w, r);
}

}  // namespace detail

}  // namespace vmrdb
