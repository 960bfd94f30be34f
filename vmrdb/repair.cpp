// Repair of a table that a writer left in the middle of a batch (a kill, a power cut, a disk
// that filled up): the in-use flag it set before its first write is still set, and no process
// holds the table. The first opener that finds it so repairs it before anything else.
//
// Which records are live. A record is live when its data record lies whole in the data file,
// is not zero bytes, builds no key of 64 zero bytes, and a node of the index file holds its number
// in a data slot: one whose record number a sector of the disk holds whole with its scramble
// index (the record is taken as the slot names it), or else one beside a key the record builds
// (unscrambled with that slot's index, or any in a scrambled table) in any slot of the same node.
// The nodes are those the trees of the table's keys reach and those no tree reaches; a tree of a
// key beyond the key count, which nothing keeps up to date, counts only through its keys. Nothing
// else is live. Every record number a node on the disk holds names a record of the table: a
// batch's records are on the disk (flushed) before any node that lists them is written, a
// deletion's dead entries are on the disk before it zeroes its records, and the repair zeroes
// only records its new index lists nowhere. So after a kill or a power cut a record an insert
// under way appended is kept whole (once one of its entries reached the disk) or zeroed, an
// update under way keeps the record's stored content under the keys it builds (or E1, a rewrite
// torn at a sector: bytes of both contents), a delete under way is gone once its entries were
// dead on the disk; and a record of an earlier batch keeps its number in its node, with its key
// where the sector does not say its scramble index, whatever part of a rewrite of the node
// reached the disk (pager.cpp writes a rewrite in the steps that keep it so).
//
// The repair builds every key's tree anew from the live records, in key order (records of one
// key value in the order that key's old tree listed them, then newest first), into a new index
// file: the header and the key definitions as they were byte for byte but the next free node,
// the roots at their old node numbers (a root never moves) and the other nodes packed after
// the last root, each node filled to FILL entries. The new file is made in the table's folder
// (created where nothing is, never through a link), flushed, and renamed over the index, and
// the folder flushed: a repair stopped at any point leaves the old index (with the flag set,
// so the next open repairs again) or the new one. Then the data records that are not live
// (what a killed insert or delete left) become zero bytes, a last record cut short becomes a
// whole one of zero bytes, the data file is flushed, and only then the flag is cleared.
//
// repair() runs the phases in that order, one procedure each: open_old_index, read_old_index,
// read_old_data, find_live_records, place_new_index, zero_dead_records,
// finish_data_and_clear_flag. repair_if_free (at the end) decides whether a table needs one.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {

// Entries per built node: two slots stay free, so a node takes two insertions before it is
// split, and a parent two splits of its children sideways before they go downwards.
constexpr int FILL = 12;
// Bytes of the new index written at once.
constexpr size_t CHUNK = size_t{1} << 20;
constexpr uint32_t UNRANKED = std::numeric_limits<uint32_t>::max();

// Why the repair stops: the words of the cause and the file, the error of a file that failed (0
// for what the repair found), and whether it failed a read (an open, a read or a look of the old
// table or the catalogue) rather than a write.
struct Failure {
  std::string cause;
  std::string file;
  int error = 0;
  bool reading = false;
};

std::string cause_of(int error) {
  const Texts& t = texts();
  if (error == plat::ERR_DISK_FULL) return t.disk_full;
  if (error == plat::ERR_NOT_REGULAR_FILE) return t.not_a_file;
  return (error == plat::ERR_STALE_NAME ? t.stale_name : t.io_error) + " (" + t.error_number + std::to_string(error) + ")";
}

void must(int error, const std::string& file) {
  if (error != 0) throw Failure{cause_of(error), file, error};
}
void must_read(int error, const std::string& file) {
  if (error != 0) throw Failure{cause_of(error), file, error, true};
}

// One entry of a tree being built.
struct Entry {
  std::array<char, KEY_LENGTH> key;
  int32_t record;
  uint8_t scramble;
  uint32_t rank;  // place among the old tree's entries of this key (UNRANKED: not listed there)
};

// n items shared out among g groups, the first n % g of them one larger.
struct Share {
  int64_t n, g;
  int64_t start(int64_t j) const { return j * (n / g) + std::min(j, n % g); }
  int64_t group_of(int64_t i) const {
    const int64_t q = n / g, r = n % g;
    return i < r * (q + 1) ? i / (q + 1) : r + (i - r * (q + 1)) / q;
  }
};

// Node records of the index being built, gathered into chunks and written at their offsets.
class NewIndex {
 public:
  NewIndex(int fn, std::string path) : fn_(fn), path_(std::move(path)) {}
  // Starts node record n (all zero bytes); the writer fills it through `at`.
  char* node(int64_t n) {
    if (buffer_.empty() || n != first_ + static_cast<int64_t>(buffer_.size() / INDEX_RECORD_LENGTH) ||
        buffer_.size() + INDEX_RECORD_LENGTH > CHUNK)
      flush(n);
    buffer_.append(INDEX_RECORD_LENGTH, '\0');
    return buffer_.data() + buffer_.size() - INDEX_RECORD_LENGTH;
  }
  void flush(int64_t next_first = 0) {
    if (!buffer_.empty()) {
      write_hook();
      must(plat::put_bytes(fn_, (first_ - 1) * INDEX_RECORD_LENGTH, buffer_), path_);
    }
    buffer_.clear();
    first_ = next_first;
  }

 private:
  int fn_;
  std::string path_;
  std::string buffer_;
  int64_t first_ = 0;
};

// A little-endian i32 at `at`.
void put_i32_at(char* at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) at[b] = static_cast<char>(u >> (8 * b));
}
// Fills slot `slot` of a node record being built.
void put_entry(char* node, int slot, const char* key, int32_t child, int32_t record, uint8_t scramble) {
  std::memcpy(node + NODE_KEY.of(slot), key, NODE_KEY.width);
  put_i32_at(node + NODE_CHILD.of(slot), child);
  put_i32_at(node + NODE_DATA.of(slot), record);
  node[NODE_SCRAMBLE.of(slot)] = static_cast<char>(scramble);
}
void put_parent(char* node, int32_t parent) { put_i32_at(node + NODE_PARENT.at, parent); }

// The tree of one key over its sorted entries: the root at its own number, the levels below
// it numbered from `first` on (level 0 holds the data entries). Returns the root record; the
// other nodes go to `out`.
std::string build_tree(const std::vector<Entry>& e, int32_t root, int64_t first, NewIndex& out) {
  std::string root_record(INDEX_RECORD_LENGTH, '\0');
  const int64_t count = static_cast<int64_t>(e.size());
  if (count <= FILL) {
    for (int64_t i = 0; i < count; ++i)
      put_entry(root_record.data(), static_cast<int>(i), e[i].key.data(), 0, e[i].record, e[i].scramble);
    return root_record;
  }
  // Level sizes from the data nodes up, until a level fits in the root.
  std::vector<Share> level;
  std::vector<int64_t> base;
  for (int64_t items = count, at = first; items > FILL;) {
    const int64_t nodes = (items + FILL - 1) / FILL;
    level.push_back({items, nodes});
    base.push_back(at);
    at += nodes;
    items = nodes;
  }
  const int top = static_cast<int>(level.size()) - 1;
  // The entry that ends the subtree of item i of level l (its bound).
  auto last_entry = [&](int l, int64_t i) {
    for (; l >= 0; --l) i = level[l].start(i + 1) - 1;
    return i;
  };
  for (int l = 0; l <= top; ++l) {
    for (int64_t j = 0; j < level[l].g; ++j) {
      char* node = out.node(base[l] + j);
      put_parent(node, l == top ? root : static_cast<int32_t>(base[l + 1] + level[l + 1].group_of(j)));
      const int64_t from = level[l].start(j), to = level[l].start(j + 1);
      for (int64_t i = from; i < to; ++i) {
        const int slot = static_cast<int>(i - from);
        if (l == 0)
          put_entry(node, slot, e[i].key.data(), 0, e[i].record, e[i].scramble);
        else
          put_entry(node, slot, e[last_entry(l - 1, i)].key.data(), static_cast<int32_t>(base[l - 1] + i), 0, 0);
      }
    }
  }
  for (int64_t i = 0; i < level[top].g; ++i)
    put_entry(root_record.data(), static_cast<int>(i), e[last_entry(top, i)].key.data(),
              static_cast<int32_t>(base[top] + i), 0, 0);
  return root_record;
}

// The bytes of the file open as fn (`length` of them): in place on a local disk, read whole
// with plain reads on a file server once this client's copy was made current (nothing of a
// file there is mapped). nullptr for an empty file; Failure for one that cannot be looked at,
// mapped or read.
const char* file_bytes(int fn, const std::string& path, bool server, int64_t& length, std::string& buffer) {
  if (!server) {
    int error = 0;
    const char* view = plat::file_view(fn, length, error);
    must_read(error, path);
    return view;
  }
  must_read(plat::refresh_file(fn), path);
  must_read(plat::file_length(fn, length), path);
  must_read(plat::get_bytes(fn, 0, static_cast<size_t>(length), buffer), path);
  // The table is held: a file read shorter than it is was cut by someone outside its locks.
  if (static_cast<int64_t>(buffer.size()) < length) must_read(plat::ERR_INPUT_PAST_END, path);
  return buffer.empty() ? nullptr : buffer.data();
}

// Non-root nodes of a tree over `count` entries.
int64_t nodes_below_root(int64_t count) {
  int64_t total = 0;
  for (int64_t items = count; items > FILL; items = (items + FILL - 1) / FILL) total += (items + FILL - 1) / FILL;
  return total;
}

// What the repair reads of a table: its old index and its data file, whole, in place on a local
// disk (the bytes of a file server's files in the buffers).
struct OldTable {
  std::string idx, dat, fresh;
  bool server = false;
  std::string index_bytes, data_bytes;
  const char* iv = nullptr;  // the index file, ilen bytes
  int64_t ilen = 0;
  int64_t node_records = 0;  // records of the index file, a last one cut short counted
  IndexHeader header;
  int keys = 0, reclen = 0;
  std::array<KeyDefinition, MAX_KEYS + 1> kd;
  int32_t last_root = FIRST_NODE - 1;  // the highest root kept (a record before the built nodes)
  const char* dv = nullptr;  // the data file, dlen bytes, `whole` records
  int64_t dlen = 0, whole = 0;
  bool scrambled = false;
  // A copy of the record the index file ends inside (see node_record).
  std::string partial;
};

// Index record n of the old index (a record the file ends inside reads as zero bytes past its
// end, in a copy that stays as it is until the next such record is asked for).
const unsigned char* node_record(OldTable& t, int64_t n) {
  const int64_t from = (n - 1) * INDEX_RECORD_LENGTH;
  if (from + INDEX_RECORD_LENGTH <= t.ilen) return reinterpret_cast<const unsigned char*>(t.iv + from);
  t.partial.assign(t.iv + from, static_cast<size_t>(t.ilen - from));
  t.partial.resize(INDEX_RECORD_LENGTH, '\0');
  return reinterpret_cast<const unsigned char*>(t.partial.data());
}

// Closes what the repair holds: it ends the program over a damaged header next.
void release_before_end(plat::FileGuard& index_guard, int data_fn) {
  plat::close_file(index_guard.release());
  plat::close_file(data_fn);
  qdb_state().REPAIR_FILENO = 0;
}

// Phase 1: opens the index file: its file number, 0 when there is none. A file server's client
// may give the index an earlier repair replaced for a moment after (see open_table), by a name it
// kept. Through such a name GlusterFS answers the open, or its lock, "not there" while the old
// index is still open anywhere, and "stale" once it is not (plat::open_past_stale_name looks the
// name up then), and an open that gets through may give the old file, which has lost its name.
// On a file server "not there" asks the server (plat::look_at_name): a name it does not hold is
// a missing index, at once; a name it holds, and one that gave a file that lost its name, is
// looked up and opened again every 10 ms, plat::STALE_NAME_TICKS at most. (Nothing refuses the index
// otherwise: every open of it shares it, and the repair holds the table.)
int open_old_index(const OldTable& t) {
  const int ifn = plat::free_file();
  // The clock starts at the first open that found no file it could keep (the common path reads
  // no clock, and so needs no platform Env).
  int64_t from = -1;
  const auto waited = [&] {
    if (from < 0) from = plat::env().ticks();
    return plat::env().ticks() - from >= plat::STALE_NAME_TICKS;
  };
  const auto looked_up = [&] {
    plat::NameLook seen;
    must_read(plat::look_at_name(t.idx, plat::Links::Refuse, seen), t.idx);
    return seen.kind != plat::NameLook::Kind::Missing;
  };
  const auto removed = [&] {
    bool gone = false;
    if (const int e = plat::file_removed(ifn, gone)) {
      plat::close_file(ifn);
      must_read(e, t.idx);
    }
    return gone;
  };
  for (;;) {
    const int opened = plat::open_past_stale_name(t.idx, [&] {
      return plat::open_binary(ifn, t.idx, plat::Share::Shared, false, plat::Links::Refuse);
    });
    if (opened == plat::ERR_FILE_NOT_FOUND && !(t.server && !waited() && looked_up())) return 0;
    if (opened == 0 && !removed()) return ifn;
    if (opened == 0) {
      plat::close_file(ifn);
      if (waited()) must_read(plat::ERR_STALE_NAME, t.idx);
      if (t.server) (void)looked_up();
    } else if (opened != plat::ERR_FILE_NOT_FOUND) {
      must_read(opened, t.idx);
    }
    plat::env().sleep10(1);
  }
}

// Phase 2: reads the old index whole and what the new one keeps of it: the header and the
// sixteen key definitions byte for byte (without them there is nothing to build from), and the
// roots. A header of another database or a damaged one ends the program; Failure otherwise.
void read_old_index(OldTable& t, plat::FileGuard& index_guard, int data_fn) {
  QdbState& S = qdb_state();
  t.iv = file_bytes(index_guard.get(), t.idx, t.server, t.ilen, t.index_bytes);
  if (!t.iv || t.ilen < static_cast<int64_t>(FIRST_NODE - 1) * INDEX_RECORD_LENGTH)
    throw Failure{texts().index_damaged, t.idx};
  t.header = IndexHeader::decode({t.iv, INDEX_RECORD_LENGTH});
  const bool foreign = t.header.password_copy != S.CATALOGUE_HEADER_BUFFER.stored_password;
  const std::optional<Refusal> refused = refusal_of(t.header, -1, -1);
  if (foreign || (refused && refused->header)) {
    release_before_end(index_guard, data_fn);
    if (foreign && another_catalogues(t.header.password_copy)) {
      show_wrong_password(false);
      end_program_now();
    }
    end_on_damaged_header(foreign ? texts().header_broken : refused->words, t.idx);
  }
  if (refused) throw Failure{refused->words, t.idx};
  t.reclen = t.header.record_length;
  t.keys = t.header.key_count;
  t.node_records = (t.ilen + INDEX_RECORD_LENGTH - 1) / INDEX_RECORD_LENGTH;
  for (int k = 1; k <= MAX_KEYS; ++k)
    t.kd[k] = KeyDefinition::decode({t.iv + static_cast<size_t>(k) * INDEX_RECORD_LENGTH, INDEX_RECORD_LENGTH});
  for (int k = 1; k <= MAX_KEYS; ++k) {
    const int32_t root = t.kd[k].root_node;
    if (k > t.keys) {
      // A key beyond the key count: nothing maintains its tree, its root is kept as it is.
      if (root >= FIRST_NODE && root <= t.node_records) t.last_root = std::max(t.last_root, root);
      continue;
    }
    bool shared = false;
    for (int j = 1; j < k; ++j) shared = shared || t.kd[j].root_node == root;
    if (root < FIRST_NODE || root > t.node_records || shared) {
      release_before_end(index_guard, data_fn);
      end_on_damaged_header(texts().index_damaged, t.idx);
    }
    t.last_root = std::max(t.last_root, root);
  }
}

// Phase 3: reads the data file whole.
void read_old_data(OldTable& t, int data_fn) {
  t.dv = file_bytes(data_fn, t.dat, t.server, t.dlen, t.data_bytes);
  if (!t.dv && t.dlen > 0) throw Failure{cause_of(plat::ERR_DEVICE_IO), t.dat};
  t.whole = t.dlen / t.reclen;
  t.scrambled = t.header.scramble_flag == 1;
}

// Which records are live: the scramble index of each (-1: not live), its place in each old
// tree, and the live records in the order they were found.
struct LiveRecords {
  std::vector<int16_t> scramble_of;
  std::vector<std::vector<uint32_t>> rank;
  std::vector<int32_t> live;
  std::string plain;          // scratch: a record unscrambled (plain_of)
  char built[KEY_LENGTH]{};  // scratch: a key built
};

// Data record n unscrambled with index s, in l.plain.
const std::string& plain_of(const OldTable& t, LiveRecords& l, int64_t n, int s) {
  l.plain.assign(t.dv + (n - 1) * t.reclen, static_cast<size_t>(t.reclen));
  if (t.scrambled) QDB_CONV_SEQ(l.plain, static_cast<uint8_t>(s));
  return l.plain;
}

// A record some key would list under a key of 64 zero bytes cannot be listed (the format reads
// such an entry as an empty slot): no insertion stores one, and what builds one is a record
// torn or zeroed in part.
bool every_key_built(const OldTable& t, LiveRecords& l, const std::string& rec) {
  for (int k = 1; k <= t.keys; ++k) {
    build_key(t.kd[k], rec, l.built);
    if (std::all_of(l.built, l.built + KEY_LENGTH, [](char c) { return c == '\0'; })) return false;
  }
  return true;
}

// The scramble index with which record n (unscrambled) builds, under key k, the key of slot i of
// the node, or -1. A node rewrite torn at a sector boundary can hold the keys of one version
// beside the record numbers and indices of the other (slots shifted by an insertion): a record
// whose own entry does not match is taken when it builds the key of any slot of the same node
// (whichever its child number, which may be of the other version too), with the index of one of
// its slots (any, in a scrambled table).
int match(const OldTable& t, LiveRecords& l, NodeView node, int i, int k, int32_t n) {
  const char* stored = t.dv + (n - 1) * t.reclen;
  if (std::all_of(stored, stored + t.reclen, [](char c) { return c == '\0'; })) return -1;
  const int known = l.scramble_of[n];
  const int own = t.scrambled ? node.scramble(i) : 0;
  if ((known < 0 || known == own) && (!t.scrambled || (own >= 1 && own <= 8)) &&
      builds_key(t.kd[k], plain_of(t, l, n, own), node.key(i)))
    return own;
  for (int s = t.scrambled ? 1 : 0; s <= (t.scrambled ? 8 : 0); ++s) {
    if (known >= 0 && s != known) continue;
    build_key(t.kd[k], plain_of(t, l, n, s), l.built);
    for (int j = 0; j < NODE_SLOTS; ++j)
      if (!node.empty_slot(j) && std::memcmp(l.built, node.key(j), KEY_LENGTH) == 0) return s;
  }
  return -1;
}

// Record n is live with scramble index s (already live: true), unless a key it builds is one
// that cannot be listed.
bool take(const OldTable& t, LiveRecords& l, int32_t n, int s) {
  if (l.scramble_of[n] >= 0) return true;
  if (!every_key_built(t, l, plain_of(t, l, n, s))) return false;
  l.scramble_of[n] = static_cast<int16_t>(s);
  l.live.push_back(n);
  return true;
}

// Phase 4: the live records, found through every key's tree, then through every node's record
// numbers. `reached`: by index record, whether a tree reached it.
LiveRecords find_live_records(OldTable& t) {
  LiveRecords l;
  l.scramble_of.assign(static_cast<size_t>(t.whole) + 1, -1);
  l.rank.resize(static_cast<size_t>(t.keys) + 1);
  std::vector<uint8_t> visited, reached(static_cast<size_t>(t.node_records) + 1, 0);
  std::vector<std::pair<int32_t, int>> path;
  for (int k = 1; k <= t.keys && t.whole > 0; ++k) {
    l.rank[k].assign(static_cast<size_t>(t.whole) + 1, UNRANKED);
    uint32_t next_rank = 0;
    visited.assign(static_cast<size_t>(t.node_records) + 1, 0);
    path.clear();
    path.emplace_back(t.kd[k].root_node, 0);
    visited[t.kd[k].root_node] = reached[t.kd[k].root_node] = 1;
    while (!path.empty()) {
      auto& [n, slot] = path.back();
      const NodeView node{node_record(t, n)};
      if (slot >= NODE_SLOTS || node.empty_slot(slot)) {
        path.pop_back();
        continue;
      }
      const int i = slot++;
      if (const int32_t child = node.child(i); child != 0) {
        // A node met twice (a split cut short, or damage) is walked once.
        if (child >= FIRST_NODE && child <= t.node_records && !visited[child]) {
          visited[child] = reached[child] = 1;
          path.emplace_back(child, 0);
        }
        continue;
      }
      const int32_t n_data = node.data(i);
      if (n_data < 1 || n_data > t.whole || l.rank[k][n_data] != UNRANKED) continue;
      const int s = match(t, l, node, i, k, n_data);
      if (s < 0 || !take(t, l, n_data, s)) continue;
      l.rank[k][n_data] = next_rank++;
    }
  }
  // Then every node, reached or not, every slot. A node no tree reaches holds entries of the batch
  // under way's splits whose new parent never reached the disk (a repaired index, and a finished
  // batch, leave none). A node rewritten in place that a power cut tore holds pieces of two
  // versions: a record number can lie in a slot past the first empty key (the keys of the
  // version before an insertion, the numbers of the one after it), or beside keys that are not
  // its record's (its key cut at a sector boundary). Every record number a node on the disk holds
  // names a record of the table (a batch's records are on the disk before any entry lists them,
  // and a record is zeroed only once no entry lists it), so a number in a slot that one sector
  // holds whole, with its scramble index, is taken as it is (pager.h, slot_in_one_sector; the
  // batch's writes keep every entry of an earlier batch so, or whole beside its key). Under
  // which key does not matter: the trees are built from the records. The trees of keys beyond
  // the key count, which nothing keeps up to date, count only where their keys match.
  std::vector<uint8_t> stale(static_cast<size_t>(t.node_records) + 1, 0);
  for (int k = t.keys + 1; k <= MAX_KEYS && t.keys > 0 && t.whole > 0; ++k) {
    const int32_t root = t.kd[k].root_node;
    if (root < FIRST_NODE || root > t.node_records || reached[static_cast<size_t>(root)]) continue;
    std::vector<int32_t> todo{root};
    stale[static_cast<size_t>(root)] = 1;
    while (!todo.empty()) {
      const NodeView node{node_record(t, todo.back())};
      todo.pop_back();
      for (int i = 0; i < NODE_SLOTS && !node.empty_slot(i); ++i) {
        const int32_t child = node.child(i);
        if (child < FIRST_NODE || child > t.node_records || reached[static_cast<size_t>(child)] ||
            stale[static_cast<size_t>(child)])
          continue;
        stale[static_cast<size_t>(child)] = 1;
        todo.push_back(child);
      }
    }
  }
  for (int64_t n = FIRST_NODE; n <= t.node_records && t.keys > 0 && t.whole > 0; ++n) {
    const NodeView node{node_record(t, n)};
    for (int i = 0; i < NODE_SLOTS; ++i) {
      if (stale[static_cast<size_t>(n)] && node.empty_slot(i)) break;
      const int32_t n_data = node.data(i);
      if (n_data < 1 || n_data > t.whole || l.scramble_of[n_data] >= 0) continue;
      if (stale[static_cast<size_t>(n)]) {
        if (node.child(i) != 0) continue;
      } else if (slot_in_one_sector(n, i, t.scrambled)) {
        const int s = t.scrambled ? node.scramble(i) : 0;
        const char* stored = t.dv + (n_data - 1) * t.reclen;
        const bool zero = std::all_of(stored, stored + t.reclen, [](char c) { return c == '\0'; });
        if (!zero && (!t.scrambled || (s >= 1 && s <= 8)) && take(t, l, n_data, s)) continue;
      }
      for (int k = 1; k <= t.keys; ++k)
        if (const int s = match(t, l, node, i, k, n_data); s >= 0 && take(t, l, n_data, s)) break;
    }
  }
  return l;
}

// Every key's entries of the live records (by key number), in the order the records were found.
std::vector<std::vector<Entry>> entries_of(const OldTable& t, LiveRecords& l) {
  std::vector<std::vector<Entry>> entries(static_cast<size_t>(t.keys) + 1);
  for (auto& e : entries) e.reserve(l.live.size());
  for (const int32_t n : l.live) {
    const std::string& rec = plain_of(t, l, n, l.scramble_of[n]);
    for (int k = 1; k <= t.keys; ++k) {
      Entry e;
      build_key(t.kd[k], rec, e.key.data());
      e.record = n;
      e.scramble = static_cast<uint8_t>(l.scramble_of[n]);
      e.rank = l.rank[k][n];
      entries[k].push_back(e);
    }
  }
  return entries;
}

// Phase 5: builds every key's tree anew from the live records into a new index file beside the
// old one, flushes it and renames it over the old one. A failure before the rename deletes the
// new file.
void place_new_index(OldTable& t, LiveRecords& l) {
  // Every key's entries, sorted; then the trees, each written as it is built.
  std::vector<std::vector<Entry>> entries = entries_of(t, l);
  const int64_t first = t.last_root + 1;
  const int64_t per_key = nodes_below_root(static_cast<int64_t>(l.live.size()));
  const int64_t next_free = first + per_key * t.keys;
  if (next_free > std::numeric_limits<int32_t>::max()) throw Failure{texts().index_damaged, t.idx};

  (void)plat::delete_file(t.fresh);  // what a repair stopped before its rename left
  const int nfn = plat::free_file();
  must(plat::create_new_file(nfn, t.fresh, t.idx), t.fresh);
  plat::FileGuard fresh_guard(nfn);
  bool placed = false;
  struct Leftover {
    const std::string& path;
    plat::FileGuard& guard;
    const bool& placed;
    ~Leftover() {
      if (placed) return;
      plat::close_file(guard.release());
      (void)plat::delete_file(path);
    }
  } leftover{t.fresh, fresh_guard, placed};

  NewIndex out(nfn, t.fresh);
  std::vector<std::string> roots(static_cast<size_t>(t.keys) + 1);
  for (int k = 1; k <= t.keys; ++k) {
    std::vector<Entry>& e = entries[k];
    std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) {
      if (const int c = std::memcmp(a.key.data(), b.key.data(), KEY_LENGTH); c != 0) return c < 0;
      if (a.rank != b.rank) return a.rank < b.rank;
      return a.record > b.record;
    });
    roots[k] = build_tree(e, t.kd[k].root_node, first + per_key * (k - 1), out);
    std::vector<Entry>().swap(e);
  }
  out.flush();
  // Records 1 to the last root: the header with its new next free node, the key definitions
  // as they were, the roots, and zero bytes where no root lies (or the old record of a root
  // of a key beyond the key count, which nothing maintains).
  std::string head(t.iv, static_cast<size_t>(FIRST_NODE - 1) * INDEX_RECORD_LENGTH);
  IndexHeader h = t.header;
  h.next_free_node = static_cast<int32_t>(next_free);
  const std::string encoded = h.encode();
  // Only the next free node changes: the other header bytes stay as the file held them.
  std::memcpy(head.data() + HEADER_NEXT_FREE_NODE.at, encoded.data() + HEADER_NEXT_FREE_NODE.at,
              HEADER_NEXT_FREE_NODE.width);
  for (int64_t n = FIRST_NODE; n <= t.last_root; ++n) {
    std::string rec(INDEX_RECORD_LENGTH, '\0');
    for (int k = MAX_KEYS; k >= 1; --k)
      if (t.kd[k].root_node == n) {
        if (k <= t.keys)
          rec = roots[k];
        else
          rec.assign(reinterpret_cast<const char*>(node_record(t, n)), INDEX_RECORD_LENGTH);
      }
    head += rec;
  }
  write_hook();
  must(plat::put_bytes(nfn, 0, head), t.fresh);
  must(plat::flush_file(nfn, true), t.fresh);
  must(plat::close_file(fresh_guard.release()), t.fresh);
  write_hook();
  must(plat::replace_file(t.fresh, t.idx), t.idx);
  placed = true;
}

// Phase 6: the data records that are not live become zero bytes (a run of them at a time).
void zero_dead_records(const OldTable& t, const LiveRecords& l, int data_fn) {
  std::string zeros;
  for (int64_t n = 1; n <= t.whole;) {
    const char* stored = t.dv + (n - 1) * t.reclen;
    if (l.scramble_of[n] >= 0 || std::all_of(stored, stored + t.reclen, [](char c) { return c == '\0'; })) {
      ++n;
      continue;
    }
    int64_t end = n + 1;
    while (end <= t.whole && l.scramble_of[end] < 0 && static_cast<size_t>((end - n + 1) * t.reclen) <= CHUNK) ++end;
    zeros.assign(static_cast<size_t>((end - n) * t.reclen), '\0');
    write_hook();
    must(plat::put_bytes(data_fn, (n - 1) * t.reclen, zeros), t.dat);
    n = end;
  }
}

// Phase 7: a record cut short (the disk filled up while it was appended) is no record: it
// becomes whole zero bytes, padded to its length. The data file is flushed, and only then the
// flag cleared and flushed.
void finish_data_and_clear_flag(const OldTable& t, int data_fn) {
  QdbState& S = qdb_state();
  if (t.dlen % t.reclen != 0) {
    write_hook();
    must(plat::put_bytes(data_fn, t.whole * t.reclen, std::string(static_cast<size_t>(t.reclen), '\0')), t.dat);
  }
  must(plat::flush_file(data_fn, true), t.dat);
  try {
    write_flag(0);
    check_file(plat::flush_file(S.CATALOGUE_FILENO, true), S.CATALOGUE_FILENO, "QDB");
  } catch (const plat::RuntimeError& e) {
    throw Failure{cause_of(e.number), S.CATALOGUE_PATH, e.number};
  }
}

// Repairs the table of data_path whose data file this process holds (data_fn, not shared), in
// the phases above. False when its index file is missing (nothing done). Throws Failure.
bool repair(const std::string& data_path, int data_fn) {
  OldTable t;
  t.idx = data_path + ".IDX";
  t.dat = data_path + ".DAT";
  t.fresh = data_path + ".IDX.NEW";
  t.server = on_server(data_path);
  const int ifn = open_old_index(t);
  if (ifn == 0) return false;
  plat::FileGuard index_guard(ifn);
  read_old_index(t, index_guard, data_fn);
  read_old_data(t, data_fn);
  LiveRecords l = find_live_records(t);
  if (t.keys > 0) {
    place_new_index(t, l);
    zero_dead_records(t, l, data_fn);
  }
  finish_data_and_clear_flag(t, data_fn);
  return true;
}

// Has the caller's telling named, before this repair met it, the repair's failing `file` with
// `error` (a full disk: any file), or one of the files a batch of the table writes (its index or
// data file, or the catalogue that holds its flag) failing so? Counted as told when so, as a box
// kept back is; else the failure is noted in the telling, to be told now. Asked before the
// failure is noted: noted first, it answered itself (a full disk matches any file noted, and the
// catalogue is one of the table's files), and a repair that failed in a later key press than the
// batch that left it was never told.
bool told_before_else_noted(const std::string& data_path, const std::string& file, int error) {
  QdbState& S = qdb_state();
  if (named_in_telling(file, error) || named_in_telling(data_path + ".IDX", error) ||
      named_in_telling(data_path + ".DAT", error) || named_in_telling(S.CATALOGUE_PATH, error)) {
    ++S.boxes_told;
    return true;
  }
  (void)told_already(file, error);
  return false;
}

}  // namespace

namespace detail {

Probe repair_if_free(const std::string& data_path, bool forced) {
  QdbState& S = qdb_state();
  const std::string dat = data_path + ".DAT";
  const int fn = plat::free_file();
  const int err = plat::open_binary(fn, dat, plat::Share::Exclusive, false, plat::Links::Refuse);
  if (err == plat::ERR_FILE_ACCESS) return Probe::Held;
  if (err == plat::ERR_FILE_NOT_FOUND) return Probe::Missing;
  if (err != 0) {
    note_abandoned(err, true);
    show_failed_file(err, dat);
    return Probe::Failed;
  }
  S.REPAIR_FILENO = static_cast<int16_t>(fn);
  Probe result = Probe::Repaired;
  std::string failure, lost, failed_file;
  int failed_error = 0;
  bool failed_reading = false;
  try {
    // Read again under the held table: another opener may have repaired it meanwhile.
    try {
      reread_entry();
    } catch (const plat::RuntimeError& e) {
      if (!file_failed(e)) throw;
      throw Failure{cause_of(e.number), S.failed_file.empty() ? S.CATALOGUE_PATH : S.failed_file, e.number, true};
    }
    if (forced && S.ENTRY_BUFFER.in_use != 1) {
      // A rebuild asked for over damage: the flag first, so that a rebuild cut short is
      // finished by the next open as any other.
      write_flag(1);
      check_file(plat::flush_file(S.CATALOGUE_FILENO, true), S.CATALOGUE_FILENO, "QDB");
    }
    if (S.ENTRY_BUFFER.in_use != 1)
      result = Probe::Free;
    else if (!repair(data_path, fn))
      result = Probe::Missing;
  } catch (const Failure& f) {
    failure = texts().repair_failed + "\r" + f.cause + "\r" + f.file;
    failed_file = f.file;
    failed_error = f.error;
    failed_reading = f.reading;
    if (f.error == plat::ERR_DEVICE_UNAVAILABLE) lost = f.file;
    result = Probe::Failed;
  } catch (const plat::RuntimeError& e) {
    failure = texts().repair_failed + "\r" + cause_of(e.number) + "\r" + S.CATALOGUE_PATH;
    failed_file = S.CATALOGUE_PATH;
    failed_error = e.number;
    if (e.number == plat::ERR_DEVICE_UNAVAILABLE) lost = S.failed_file.empty() ? S.CATALOGUE_PATH : S.failed_file;
    result = Probe::Failed;
  }
  plat::close_file(fn);
  S.REPAIR_FILENO = 0;
  S.failed_error = 0;  // told here: no failure of the open that called the repair
  S.failed_file.clear();
  // The work that called the repair was refused for that file: its caller asks what failed
  // (QDB_LAST_SELECT_ERROR, QDB_LAST_BATCH_STOP), as for a file that failed the work itself; a
  // repair stopped by a full disk is no damage of the table.
  if (result == Probe::Failed && failed_error != 0) note_abandoned(failed_error, failed_reading);
  // A folder that cannot be reached is told (or kept for the caller) as everywhere else: no
  // repair can be made or judged without it.
  if (!lost.empty()) {
    show_failed_file(plat::ERR_DEVICE_UNAVAILABLE, lost);
    failure.clear();
  }
  // One piece of work opens a table several times (a selection: three): a repair that failed
  // is told once for it, not at each open; nor where the caller's telling named the file failing
  // with that error already (a batch's write that failed, left for this repair), or the table's
  // index or data file or the catalogue so: the new index that a full disk fails after it failed
  // the batch (at the table or at its flag in the catalogue) is the same failure, told once.
  // Within a telling the telling decides for a file that failed: the second that the repair's
  // last box holds off would keep it from the user's next key press, however soon it comes.
  if (!failure.empty() && !(failed_error != 0 && told_before_else_noted(data_path, failed_file, failed_error))) {
    const size_t table = std::hash<std::string>()(data_path);
    const bool just_told = S.told_repair.table == table && plat::env().ticks() - S.told_repair.tick < TOLD_TICKS;
    if (!just_told || (S.tellings != 0 && failed_error != 0)) show_stop_box(failure);
    S.told_repair = {table, {}, {}, plat::env().ticks()};
  }
  show_pending_boxes();
  return result;
}

}  // namespace detail

}  // namespace vmrdb
