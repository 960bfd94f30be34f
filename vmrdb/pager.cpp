// The pager (its interface and guarantees: pager.h): the node pages of a table's index file and
// what one open keeps of them, read in place through the file's mapping on a local disk, or read
// once the table is held and kept for this open on a file server; the trial copy of an
// insertion's nodes; node and header writes held until the batch's end; the key definitions
// decoded since the open; the write clock.
//
// The bytes of a node: layout.h; what its entries mean, and the order in which the tree writes
// nodes: tree.cpp. A node write of bytes the file already holds is left out; it changes nothing
// a kill could leave behind.
#include "vmrdb/pager.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

std::string IndexNode::encode() const {
  std::string r(INDEX_RECORD_LENGTH, '\0');
  put_i32(r, NODE_PARENT.at, PARENT_NODE);
  for (int i = 0; i < NODE_SLOTS; ++i) {
    std::memcpy(r.data() + NODE_KEY.of(i), ENTRY_KEY[i].data(), NODE_KEY.width);
    put_i32(r, NODE_CHILD.of(i), CHILD_NODE[i]);
    put_i32(r, NODE_DATA.of(i), DATA_RECORD[i]);
    put_u8(r, NODE_SCRAMBLE.of(i), SCRAMBLE_INDEX[i]);
  }
  return r;
}

IndexNode IndexNode::decode(std::string_view r) {
  IndexNode n;
  decode_into(r, n);
  return n;
}

void IndexNode::decode_into(std::string_view r, IndexNode& n) {
  static_assert(sizeof(n.ENTRY_KEY) == NODE_KEY.end() - NODE_KEY.at, "keys lie back to back");
  n.PARENT_NODE = get_i32(r, NODE_PARENT.at);
  std::memcpy(n.ENTRY_KEY.data(), r.data() + NODE_KEY.at, sizeof(n.ENTRY_KEY));
  for (int i = 0; i < NODE_SLOTS; ++i) {
    n.CHILD_NODE[i] = get_i32(r, NODE_CHILD.of(i));
    n.DATA_RECORD[i] = get_i32(r, NODE_DATA.of(i));
    n.SCRAMBLE_INDEX[i] = get_u8(r, NODE_SCRAMBLE.of(i));
  }
}

void IndexNode::set_key(int i, std::string_view k) {
  for (size_t b = 0; b < KEY_LENGTH; ++b) ENTRY_KEY[i][b] = b < k.size() ? static_cast<uint8_t>(k[b]) : 0;
}

bool IndexNode::empty_slot(int i) const {
  static const std::array<uint8_t, KEY_LENGTH> zero{};
  return ENTRY_KEY[i] == zero;
}

void IndexNode::clear_slot(int i) {
  ENTRY_KEY[i].fill(0);
  CHILD_NODE[i] = 0;
  DATA_RECORD[i] = 0;
  SCRAMBLE_INDEX[i] = 0;
}

void IndexNode::open_slot(int i) {
  for (int j = NODE_SLOTS - 2; j >= i; --j) {
    ENTRY_KEY[j + 1] = ENTRY_KEY[j];
    CHILD_NODE[j + 1] = CHILD_NODE[j];
    DATA_RECORD[j + 1] = DATA_RECORD[j];
    SCRAMBLE_INDEX[j + 1] = SCRAMBLE_INDEX[j];
  }
}

void IndexNode::close_slot(int i) {
  for (int j = i; j < NODE_SLOTS - 1; ++j) {
    ENTRY_KEY[j] = ENTRY_KEY[j + 1];
    CHILD_NODE[j] = CHILD_NODE[j + 1];
    DATA_RECORD[j] = DATA_RECORD[j + 1];
    SCRAMBLE_INDEX[j] = SCRAMBLE_INDEX[j + 1];
  }
  clear_slot(NODE_SLOTS - 1);
}

namespace detail {

namespace {

PagerState& pager() { return qdb_state().pager; }

// Keeps `bytes` as index record n of the batch: a write that reaches the file at
// commit_index_writes, and that this open's reads see meanwhile.
void hold_index_record(int64_t n, std::string_view bytes) {
  PagerState& P = pager();
  // A write of the batch counts as one from now on: a failure before it reaches the file leaves
  // nothing of it behind, but the caller's later writes still need the flag.
  keep_index_record(n, bytes);
  const size_t at = static_cast<size_t>(n);
  if (at >= P.node_dirty.size()) P.node_dirty.resize(at + 1 + P.node_dirty.size() / 2, 0);
  if (!P.node_dirty[at]) {
    P.node_dirty[at] = 1;
    if (n == 1)
      P.header_dirty = true;
    else
      P.dirty_nodes.push_back(static_cast<int32_t>(n));
  }
}

bool is_held(const PagerState& P, int64_t n) {
  return static_cast<size_t>(n) < P.node_dirty.size() && P.node_dirty[static_cast<size_t>(n)];
}

// Notes `bytes` as what the file holds of node n before the batch rewrites it.
void note_before(PagerState& P, int64_t n, const unsigned char* bytes) {
  const size_t at = static_cast<size_t>(n);
  if (at >= P.before_slot.size()) P.before_slot.resize(at + 1 + P.before_slot.size() / 2, 0);
  if (P.before_slot[at] == 0) {
    P.before.emplace_back();
    P.before_slot[at] = static_cast<uint32_t>(P.before.size());
  }
  std::memcpy(P.before[P.before_slot[at] - 1].data(), bytes, INDEX_RECORD_LENGTH);
}

// What the file held of node n before the batch rewrote it; nullptr when not noted.
const unsigned char* before_of(const PagerState& P, int64_t n) {
  const size_t at = static_cast<size_t>(n);
  if (at >= P.before_slot.size() || P.before_slot[at] == 0) return nullptr;
  return P.before[P.before_slot[at] - 1].data();
}

// Writes `bytes` into index record n from its byte `from` on, as one write: a piece of a node
// whose whole new content this open keeps already (as put_rec writes a whole record).
void put_index_piece(int64_t n, int from, std::string_view bytes) {
  QdbState& S = qdb_state();
  before_table_write();
  write_hook();
  check_file(plat::put_bytes(S.INDEX_FILENO, (n - 1) * INDEX_RECORD_LENGTH + from, bytes), S.INDEX_FILENO, "QDB");
  S.INDEX_UNFLUSHED = true;
}

// The kept copy of index record n (one the pager keeps: held, or read on a file server).
const unsigned char* kept_record(const PagerState& P, int64_t n) {
  return P.kept[P.kept_slot[static_cast<size_t>(n)] - 1].data();
}

// Index record n that the file ends inside: its bytes from `from` on (`length` the file's
// length), padded with zero bytes, in a copy that stays as it is until the next forget_pages.
const unsigned char* partial_record(PagerState& P, int64_t n, const char* view, int64_t from, int64_t length) {
  std::string bytes(view + from, static_cast<size_t>(length - from));
  bytes.resize(INDEX_RECORD_LENGTH, '\0');
  for (const auto& [record, copy] : P.partial_records)
    if (record == n && copy == bytes) return reinterpret_cast<const unsigned char*>(copy.data());
  return reinterpret_cast<const unsigned char*>(P.partial_records.emplace_back(n, std::move(bytes)).second.data());
}

// Node n was checked (its own rules) in this open, or written by it.
bool checked_now(const std::vector<uint32_t>& marks, int64_t n) {
  return static_cast<size_t>(n) < marks.size() && marks[static_cast<size_t>(n)] == pager().generation;
}
void mark_now(std::vector<uint32_t>& marks, int64_t n) {
  const size_t at = static_cast<size_t>(n);
  if (at >= marks.size()) marks.resize(at + 1 + marks.size() / 2, 0);
  marks[at] = pager().generation;
}

// The rules of a sound tree that node n shows by itself (the look at the whole table checks
// them of every node a tree reaches, verify.cpp): used slots first; the key of an entry that is
// no child entry (a data entry, live or dead) at or below the key after it; a live entry's
// record inside the data file.
void check_node(int64_t n, NodeView nd) {
  const QdbState& S = qdb_state();
  const int64_t records = S.HEADER_BUFFER.record_length > 0 ? S.data_length / S.HEADER_BUFFER.record_length : 0;
  bool ended = false;
  for (int i = 0; i < NODE_SLOTS; ++i) {
    if (nd.empty_slot(i)) {
      ended = true;
      continue;
    }
    if (ended) throw DamageMet{__LINE__};
    if (i > 0 && nd.child(i - 1) == 0 && std::memcmp(nd.key(i), nd.key(i - 1), KEY_LENGTH) < 0) throw DamageMet{__LINE__};
    if (nd.child(i) == 0 && (nd.data(i) < 0 || nd.data(i) > records)) throw DamageMet{__LINE__};
  }
  mark_now(pager().node_checked, n);
}

}  // namespace

void forget_pages() {
  PagerState& P = pager();
  P.reach = false;
  // A log belongs to one walk of one open.
  P.visit_log = nullptr;
  P.held_data.clear();
  P.held_data_of.clear();
  P.dirty_nodes.clear();
  P.node_dirty.clear();
  P.header_dirty = false;
  P.fresh_from = 0;
  P.index_view = nullptr;
  P.index_view_records = 0;
  P.data_view = nullptr;
  P.data_view_records = 0;
  P.partial_records.clear();
  P.keydef_cached.fill(false);
  P.node_writes = 0;
  ++P.generation;
  P.trial = false;
  P.trial_nodes.clear();
  P.kept.clear();
  P.kept_slot.clear();
  P.before.clear();
  P.before_slot.clear();
}

int64_t read_index_head(bool held, plat::FileStamp* stamp) {
  QdbState& S = qdb_state();
  PagerState& P = S.pager;
  if (S.TABLE_ON_SERVER) {
    if (held) check_file(plat::refresh_file(S.INDEX_FILENO), S.INDEX_FILENO, "QDB_OPEN");
    plat::FileStamp taken;
    check_file(plat::file_stamp(S.INDEX_FILENO, taken), S.INDEX_FILENO, "QDB_OPEN");
    const int64_t length = taken.size;
    if (stamp) *stamp = taken;
    P.index_records = (length + INDEX_RECORD_LENGTH - 1) / INDEX_RECORD_LENGTH;
    // Once the table is held, the key definitions come with the header in the same read (the
    // open compares them with those of the last look, and the work reads them): one trip to the
    // server instead of one for each.
    const int64_t records = held ? FIRST_NODE - 1 : 1;
    std::string head;
    check_file(plat::get_bytes(S.INDEX_FILENO, 0, static_cast<size_t>(records * INDEX_RECORD_LENGTH), head),
               S.INDEX_FILENO, "QDB_OPEN");
    // A header cut short reads as zero bytes past the end, as in place: the checks refuse it.
    if (!head.empty()) {
      const unsigned char* kept = keep_index_record(1, std::string_view(head).substr(0, INDEX_RECORD_LENGTH));
      S.HEADER_BUFFER = IndexHeader::decode({reinterpret_cast<const char*>(kept), INDEX_RECORD_LENGTH});
    }
    for (int64_t n = 2; n <= records && static_cast<int64_t>(head.size()) >= n * INDEX_RECORD_LENGTH; ++n)
      keep_index_record(n, std::string_view(head).substr(static_cast<size_t>((n - 1) * INDEX_RECORD_LENGTH), INDEX_RECORD_LENGTH));
    return length;
  }
  // Before the table is held the header serves only to open the data file: the length the
  // open found does (the file never shrinks), and is not asked again.
  // A look that fails is the file's error, never an empty index (which the open would tell as
  // one that lost its records).
  int64_t length = 0;
  int error = 0;
  P.index_view = held ? plat::file_view(S.INDEX_FILENO, length, error, stamp)
                      : plat::file_view_as_opened(S.INDEX_FILENO, length, error);
  check_file(error, S.INDEX_FILENO, "QDB_OPEN");
  P.index_view_records = length / INDEX_RECORD_LENGTH;
  P.index_records = (length + INDEX_RECORD_LENGTH - 1) / INDEX_RECORD_LENGTH;
  if (const unsigned char* head = index_record(1))
    S.HEADER_BUFFER = IndexHeader::decode({reinterpret_cast<const char*>(head), INDEX_RECORD_LENGTH});
  return length;
}

void begin_writes_at(int32_t n) { pager().fresh_from = n; }

void write_data_records(int32_t n, int32_t count, std::string_view bytes) {
  QdbState& S = qdb_state();
  PagerState& P = S.pager;
  P.held_data.push_back({n, count, std::string(bytes)});
  for (int32_t r = n; r < n + count; ++r) P.held_data_of[r] = static_cast<uint32_t>(P.held_data.size());
  // The data file's length as this open's writes make it.
  S.data_length = std::max<int64_t>(S.data_length, static_cast<int64_t>(n + count - 1) * S.HEADER_BUFFER.record_length);
}

void write_data_record(int32_t n, std::string_view bytes) { write_data_records(n, 1, bytes); }

std::string index_head() {
  std::string head;
  head.reserve(static_cast<size_t>(FIRST_NODE - 1) * INDEX_RECORD_LENGTH);
  for (int64_t n = 1; n < FIRST_NODE; ++n) {
    const unsigned char* p = index_record(n);
    if (p)
      head.append(reinterpret_cast<const char*>(p), INDEX_RECORD_LENGTH);
    else
      head.append(INDEX_RECORD_LENGTH, '\0');
  }
  std::fill(head.begin() + HEADER_NEXT_FREE_NODE.at, head.begin() + HEADER_NEXT_FREE_NODE.end(), '\0');
  return head;
}

void check_as_reached(bool on) { pager().reach = on; }

bool checking_as_reached() { return pager().reach; }

void tree_fault(int code, int line) {
  const PagerState& P = pager();
  if (P.reach && !P.trial) throw DamageMet{line};
  throw TreeError{code, line};
}

const unsigned char* keep_index_record(int64_t n, std::string_view bytes) {
  PagerState& P = pager();
  const size_t at = static_cast<size_t>(n);
  if (at >= P.kept_slot.size()) P.kept_slot.resize(at + 1 + P.kept_slot.size() / 2, 0);
  uint32_t& slot = P.kept_slot[at];
  if (slot == 0) {
    P.kept.emplace_back();  // a deque: the records kept before stay where they are
    slot = static_cast<uint32_t>(P.kept.size());
  }
  auto& record = P.kept[slot - 1];
  if (bytes.data() == reinterpret_cast<const char*>(record.data())) return record.data();  // the batch's own held copy
  const size_t n_bytes = std::min(bytes.size(), record.size());
  std::memcpy(record.data(), bytes.data(), n_bytes);
  std::memset(record.data() + n_bytes, 0, record.size() - n_bytes);
  return record.data();
}

bool NodeView::empty_slot(int i) const {
  static const std::array<unsigned char, KEY_LENGTH> zero{};
  return std::memcmp(key(i), zero.data(), KEY_LENGTH) == 0;
}

const unsigned char* index_record(int64_t n) {
  QdbState& S = qdb_state();
  PagerState& P = S.pager;
  if (n < 1 || n > P.index_records || S.INDEX_FILENO == 0) return nullptr;
  // A node the batch under way changed: as it holds it, not yet in the file.
  if (static_cast<size_t>(n) < P.node_dirty.size() && P.node_dirty[static_cast<size_t>(n)]) return kept_record(P, n);
  if (S.TABLE_ON_SERVER) {
    // Read once the table is held, kept for this open (which alone writes the table meanwhile
    // and keeps its writes here too), and never read in place: a mapping of a file that
    // another client cuts would end the program.
    if (static_cast<size_t>(n) < P.kept_slot.size() && P.kept_slot[static_cast<size_t>(n)] != 0) return kept_record(P, n);
    read_hook();
    std::string bytes;
    check_file(plat::get_bytes(S.INDEX_FILENO, (n - 1) * INDEX_RECORD_LENGTH, INDEX_RECORD_LENGTH, bytes),
               S.INDEX_FILENO, "QDB");
    // The open found the file whole and this long: a record read short was cut away since, by
    // someone who does not take the table's locks.
    if (bytes.size() < INDEX_RECORD_LENGTH) check_file(plat::ERR_INPUT_PAST_END, S.INDEX_FILENO, "QDB");
    return keep_index_record(n, bytes);
  }
  if (n > P.index_view_records) {
    // Written since the view was taken: the file has grown.
    int64_t length = 0;
    int error = 0;
    P.index_view = plat::file_view(S.INDEX_FILENO, length, error);
    check_file(error, S.INDEX_FILENO, "QDB");
    P.index_view_records = length / INDEX_RECORD_LENGTH;
    if (n > P.index_view_records) {
      // The file ends inside record n (a write cut short): its missing bytes read as zero.
      const int64_t from = (n - 1) * INDEX_RECORD_LENGTH;
      if (!P.index_view || from >= length) return nullptr;
      return partial_record(P, n, P.index_view, from, length);
    }
  }
  return reinterpret_cast<const unsigned char*>(P.index_view) + (n - 1) * INDEX_RECORD_LENGTH;
}

std::string_view data_record(int32_t n, std::string& scratch) {
  QdbState& S = qdb_state();
  PagerState& P = S.pager;
  const int64_t reclen = S.HEADER_BUFFER.record_length;
  if (n < 1 || reclen < 1 || S.DATA_FILENO == 0) return {};
  if (const auto held = P.held_data.empty() ? P.held_data_of.end() : P.held_data_of.find(n); held != P.held_data_of.end()) {
    const PagerState::HeldData& h = P.held_data[held->second - 1];
    return std::string_view(h.bytes).substr(static_cast<size_t>(n - h.first) * static_cast<size_t>(reclen),
                                            static_cast<size_t>(reclen));
  }
  if (S.TABLE_ON_SERVER) {
    read_hook();
    check_file(plat::get_bytes(S.DATA_FILENO, (n - 1) * reclen, static_cast<size_t>(reclen), scratch), S.DATA_FILENO,
               "QDB");
    if (scratch.empty()) return {};
    scratch.resize(static_cast<size_t>(reclen), '\0');
    return scratch;
  }
  if (n > P.data_view_records) {
    int64_t length = 0;
    int error = 0;
    P.data_view = plat::file_view(S.DATA_FILENO, length, error);
    check_file(error, S.DATA_FILENO, "QDB");
    P.data_view_records = length / reclen;
    if (n > P.data_view_records) {
      const int64_t from = (n - 1) * reclen;
      if (!P.data_view || from >= length) return {};
      scratch.assign(P.data_view + from, static_cast<size_t>(length - from));
      scratch.resize(static_cast<size_t>(reclen), '\0');
      return scratch;
    }
  }
  return {P.data_view + (n - 1) * reclen, static_cast<size_t>(reclen)};
}

NodeView node_at(int32_t n, int line) {
  PagerState& P = pager();
  if (P.trial) {
    for (auto& [no, node] : P.trial_nodes)
      if (no == n) return NodeView{reinterpret_cast<const unsigned char*>(node.data())};
  }
  // Records 1 to 17 are the header and the key definitions: a node number below them is damage.
  const unsigned char* p = n >= FIRST_NODE ? index_record(n) : nullptr;
  if (!p) {
    if (P.reach) throw DamageMet{line};
    throw TreeError{ERR_RECORD, line};
  }
  // Checked at its first read in an open that checks as it reaches; the batch's own writes are
  // what it made of nodes it checked.
  if (P.reach && !checked_now(P.node_checked, n)) check_node(n, NodeView{p});
  if (P.visit_log) P.visit_log->push_back(n);
  // A walk looks at a key first and then at its child number (NODE_CHILD) further on: both
  // lines are asked for at once (a deep walk waits mostly for memory).
  __builtin_prefetch(p + NODE_CHILD.at);
  return NodeView{p};
}

NodeView root_at(int32_t n, int line) {
  const NodeView nd = node_at(n, line);
  const QdbState& S = qdb_state();
  if (S.pager.reach && !S.pager.trial && (nd.parent() != 0 || (nd.empty_slot(0) && S.data_length > 0)))
    throw DamageMet{line};
  return nd;
}

namespace {

// The node that an entry with key `bound` of node `parent_node` led to, read as nd: at its first
// read in an open that checks as it reaches, it holds an entry, none above the bound, and names
// that node its parent (the rules of a node reached through a child entry, as the look at the
// whole table checks them).
void check_bound(int32_t n, NodeView nd, const unsigned char* bound, int32_t parent_node, int line) {
  PagerState& P = pager();
  if (!P.reach || P.trial || checked_now(P.node_bounded, n)) return;
  if (nd.empty_slot(0) || nd.parent() != parent_node) throw DamageMet{line};
  for (int i = 0; i < NODE_SLOTS && !nd.empty_slot(i); ++i)
    if (std::memcmp(nd.key(i), bound, KEY_LENGTH) > 0) throw DamageMet{line};
  mark_now(P.node_bounded, n);
}

}  // namespace

NodeView child_at(NodeView parent, int32_t parent_node, int i, int line) {
  const int32_t n = parent.child(i);
  const NodeView nd = node_at(n, line);
  check_bound(n, nd, parent.key(i), parent_node, line);
  return nd;
}

void read_child_or_throw(int32_t n, const uint8_t* bound, int32_t parent_node, IndexNode& out, int line) {
  const NodeView nd = node_at(n, line);
  check_bound(n, nd, bound, parent_node, line);
  nd.decode(out);
}

void read_node_or_throw(int32_t n, IndexNode& out, int line) { node_at(n, line).decode(out); }

bool read_node(int32_t n, IndexNode& out) {
  try {
    read_node_or_throw(n, out, 0);
    return true;
  } catch (const TreeError&) {
    return false;
  }
}

void write_node(int32_t n, const IndexNode& node) {
  PagerState& P = pager();
  std::string record = node.encode();
  if (P.trial) {
    for (auto& [no, held] : P.trial_nodes)
      if (no == n) {
        held = std::move(record);
        return;
      }
    P.trial_nodes.emplace_back(n, std::move(record));
    return;
  }
  // Writing the bytes the file holds already changes nothing.
  const unsigned char* now = index_record(n);
  if (now && std::memcmp(now, record.data(), INDEX_RECORD_LENGTH) == 0) return;
  // The first rewrite of a node that was there: what the file holds of it decides the order of
  // the pieces of the rewrite (commit_index_writes).
  if (now && n >= FIRST_NODE && n < P.fresh_from && !is_held(P, n)) note_before(P, n, now);
  hold_index_record(n, record);
  if (P.reach) {
    mark_now(P.node_checked, n);
    mark_now(P.node_bounded, n);
  }
  if (n > P.index_records) P.index_records = n;
  if (n >= 0) {
    if (static_cast<size_t>(n) >= P.node_written.size()) P.node_written.resize(static_cast<size_t>(n) + 1 + P.node_written.size() / 2);
    P.node_written[static_cast<size_t>(n)] = static_cast<uint64_t>(P.generation) << 32 | ++P.node_writes;
  }
}

void write_header() {
  QdbState& S = qdb_state();
  if (S.pager.trial) return;
  hold_index_record(1, S.HEADER_BUFFER.encode());
  if (S.pager.index_records < 1) S.pager.index_records = 1;
}

void commit_index_writes() {
  QdbState& S = qdb_state();
  PagerState& P = S.pager;
  // The batch's data records first, as it wrote them: one write each (a run in one), in order.
  // The data file is flushed below before any index write that may list them.
  for (const PagerState::HeldData& h : P.held_data) {
    if (h.count == 1)
      put_rec(S.DATA_FILENO, h.first, h.bytes);
    else
      put_run(S.DATA_FILENO, h.first, h.count, h.bytes);
  }
  P.held_data.clear();
  P.held_data_of.clear();
  if (P.dirty_nodes.empty() && !P.header_dirty) return;
  auto held = [&P](int64_t n) {
    return std::string_view(reinterpret_cast<const char*>(kept_record(P, n)), INDEX_RECORD_LENGTH);
  };
  // The records the entries point at are on the disk before any entry is: a power cut never
  // keeps an entry of a record it tore or lost.
  flush_written_data();
  // The nodes the batch handed out lie where no reader goes until a node that was there leads
  // to them: they (and the header that counts them) are on the disk before any such node is
  // rewritten, and so are the entries a split moves into them before the node they left.
  bool fresh = P.header_dirty, before = false;
  if (P.header_dirty) put_rec(S.INDEX_FILENO, 1, held(1));
  for (const int32_t n : P.dirty_nodes) {
    if (n >= P.fresh_from) {
      put_rec(S.INDEX_FILENO, n, held(n));
      fresh = true;
    } else {
      before = true;
    }
  }
  if (fresh && before) flush_written_index();
  // A rewrite in place that moves entries over a sector boundary can be torn there by a power
  // cut so that an entry that stays in the node lies in no piece (its slot on one side before
  // the move, after it on the other): such a rewrite goes in steps, the index flushed between
  // them, each step's pieces chosen so that every state a power cut leaves keeps every such
  // entry where the repair finds it (rewrite_steps). The steps of all rewrites are taken
  // together, the last one by every rewrite; most rewrites need one step.
  struct Rewrite {
    int32_t n;
    std::vector<unsigned> steps;
  };
  std::vector<Rewrite> rewrites;
  size_t steps = 1;
  const bool scrambled = S.HEADER_BUFFER.scramble_flag == 1;
  for (const int32_t n : P.dirty_nodes) {
    if (n >= P.fresh_from) continue;
    const unsigned char* was = before_of(P, n);
    rewrites.push_back({n, was ? rewrite_steps(n, was, kept_record(P, n), scrambled) : std::vector<unsigned>{}});
    steps = std::max(steps, rewrites.back().steps.size());
  }
  for (size_t step = 0; step < steps; ++step) {
    if (step > 0) flush_written_index();
    for (const Rewrite& r : rewrites) {
      if (r.steps.size() <= 1) {
        if (step + 1 == steps) put_rec(S.INDEX_FILENO, r.n, held(r.n));
        continue;
      }
      const size_t first = steps - r.steps.size();
      if (step < first) continue;
      const unsigned pieces = r.steps[step - first];
      const NodePieces c = node_pieces(r.n);
      const int bounds[4] = {0, c.cut1, c.cut2, INDEX_RECORD_LENGTH};
      // Pieces next to one another go in one write.
      for (int p = 0; p < 3;) {
        if (!(pieces & 1u << p)) {
          ++p;
          continue;
        }
        int q = p;
        while (q + 1 < 3 && (pieces & 1u << (q + 1))) ++q;
        const size_t from = static_cast<size_t>(bounds[p]), to = static_cast<size_t>(bounds[q + 1]);
        put_index_piece(r.n, bounds[p], held(r.n).substr(from, to - from));
        p = q + 1;
      }
    }
  }
  // Read in place from now on (a file server's open keeps what it wrote as it read).
  for (const int32_t n : P.dirty_nodes) P.node_dirty[static_cast<size_t>(n)] = 0;
  if (P.header_dirty) P.node_dirty[1] = 0;
  P.dirty_nodes.clear();
  P.header_dirty = false;
  P.before.clear();
  std::fill(P.before_slot.begin(), P.before_slot.end(), 0);
}

NodePieces node_pieces(int64_t n) {
  const int cut1 = SECTOR_BYTES - static_cast<int>((n - 1) * INDEX_RECORD_LENGTH % SECTOR_BYTES);
  return {cut1, cut1 + SECTOR_BYTES};
}

bool slot_in_one_sector(int64_t n, int i, bool scrambled) {
  const NodePieces c = node_pieces(n);
  auto piece = [&c](int at) { return at < c.cut1 ? 0 : at < c.cut2 ? 1 : 2; };
  const int number = NODE_DATA.of(i);
  if (piece(number) != piece(number + NODE_DATA.width - 1)) return false;
  return !scrambled || piece(NODE_SCRAMBLE.of(i)) == piece(number);
}

std::vector<unsigned> rewrite_steps(int64_t n, const unsigned char* was, const unsigned char* now, bool scrambled) {
  const NodePieces c = node_pieces(n);
  const int bounds[4] = {0, c.cut1, c.cut2, INDEX_RECORD_LENGTH};
  std::vector<int> changed;
  for (int p = 2; p >= 0; --p)
    if (std::memcmp(was + bounds[p], now + bounds[p], static_cast<size_t>(bounds[p + 1] - bounds[p])) != 0)
      changed.push_back(p);
  const std::vector<unsigned> whole{7};
  if (changed.size() < 2) return whole;
  // The entries that stay: a data entry of the node before that the node after holds too.
  const NodeView old_node{was}, new_node{now};
  std::vector<int> stay;
  for (int i = 0; i < NODE_SLOTS; ++i) {
    if (old_node.empty_slot(i) || old_node.child(i) != 0 || old_node.data(i) == 0) continue;
    for (int j = 0; j < NODE_SLOTS; ++j)
      if (new_node.child(j) == 0 && new_node.data(j) == old_node.data(i) &&
          std::memcmp(new_node.key(j), old_node.key(i), KEY_LENGTH) == 0) {
        stay.push_back(i);
        break;
      }
  }
  if (stay.empty()) return whole;
  std::array<bool, NODE_SLOTS> in_one_sector;
  for (int j = 0; j < NODE_SLOTS; ++j) in_one_sector[static_cast<size_t>(j)] = slot_in_one_sector(n, j, scrambled);
  // Does the node as `t` holds it keep every entry that stays where the repair finds it: its
  // record number in a slot that one sector holds whole (with its scramble index), or in any
  // slot with its key whole in some slot?
  auto keeps_all = [&](const unsigned char* t) {
    const NodeView v{t};
    for (const int i : stay) {
      const int32_t d = old_node.data(i);
      int key_there = -1;
      bool found = false;
      for (int j = 0; j < NODE_SLOTS && !found; ++j) {
        if (v.data(j) != d) continue;
        if (in_one_sector[static_cast<size_t>(j)]) {
          found = true;
        } else {
          if (key_there < 0) {
            key_there = 0;
            for (int k = 0; k < NODE_SLOTS && !key_there; ++k)
              key_there = !v.empty_slot(k) && std::memcmp(v.key(k), old_node.key(i), KEY_LENGTH) == 0;
          }
          found = key_there == 1;
        }
      }
      if (!found) return false;
    }
    return true;
  };
  // Plans: each changed piece given a step, every step some piece; the fewest steps that keep
  // everything in every state a power cut leaves of them (the steps before one whole, that one
  // in any part, the rest not begun). Later pieces first where plans tie.
  const int k = static_cast<int>(changed.size());
  std::array<unsigned char, INDEX_RECORD_LENGTH> t;
  for (int m = 1; m <= k; ++m) {
    int assignments = 1;
    for (int i = 0; i < k; ++i) assignments *= m;
    for (int a = 0; a < assignments; ++a) {
      std::vector<unsigned> plan(static_cast<size_t>(m), 0);
      for (int i = 0, code = a; i < k; ++i, code /= m)
        plan[static_cast<size_t>(m - 1 - code % m)] |= 1u << changed[static_cast<size_t>(i)];
      if (std::find(plan.begin(), plan.end(), 0u) != plan.end()) continue;
      bool safe = true;
      for (int step = 0; step < m && safe; ++step) {
        const unsigned block = plan[static_cast<size_t>(step)];
        for (unsigned part = block;; part = (part - 1) & block) {
          unsigned written = part;
          for (int earlier = 0; earlier < step; ++earlier) written |= plan[static_cast<size_t>(earlier)];
          std::memcpy(t.data(), was, INDEX_RECORD_LENGTH);
          for (int p = 0; p < 3; ++p) {
            const size_t from = static_cast<size_t>(bounds[p]), to = static_cast<size_t>(bounds[p + 1]);
            if (written & 1u << p) std::memcpy(t.data() + from, now + from, to - from);
          }
          safe = keeps_all(t.data());
          if (!safe || part == 0) break;
        }
      }
      if (safe) return m == 1 ? whole : plan;
    }
  }
  // Not met (every entry moves over the cuts only upwards, so the last piece first, then the one
  // before, always keeps them): the pieces one at a time, the last first.
  std::vector<unsigned> plan;
  for (const int p : changed) plan.push_back(1u << p);
  return plan;
}

const KeyDefinition& key_definition(int k) {
  QdbState& S = qdb_state();
  PagerState& P = S.pager;
  // The callers name the keys of the open table's header: 1 up to its key count.
  if (k < 1 || k > MAX_KEYS) plat::raise_error(ERR_BOUNDS, "QDB");
  if (!P.keydef_cached[k]) {
    if (const unsigned char* p = index_record(k + 1))
      P.keydef_cache[k] = KeyDefinition::decode({reinterpret_cast<const char*>(p), INDEX_RECORD_LENGTH});
    else
      P.keydef_cache[k] = KeyDefinition::decode(get_rec(S.INDEX_FILENO, k + 1));
    P.keydef_cached[k] = true;
  }
  return P.keydef_cache[k];
}

void load_key_definition(int k, KeyDefinition& out) {
  if (k >= 1 && k <= MAX_KEYS)
    out = key_definition(k);
  else
    out = KeyDefinition::decode(get_rec(qdb_state().INDEX_FILENO, k + 1));
}

void begin_trial() {
  PagerState& P = pager();
  P.trial = true;
  P.trial_nodes.clear();
}

void end_trial() {
  PagerState& P = pager();
  P.trial = false;
  P.trial_nodes.clear();
}

bool in_trial() { return pager().trial; }

uint32_t open_generation() { return pager().generation; }

uint32_t node_writes() { return pager().node_writes; }

bool written_since(int32_t n, uint32_t writes) {
  const PagerState& P = pager();
  const size_t at = static_cast<size_t>(n);
  return at < P.node_written.size() && P.node_written[at] > (static_cast<uint64_t>(P.generation) << 32 | writes);
}

VisitLog::VisitLog(std::vector<int32_t>& log) { pager().visit_log = &log; }
VisitLog::~VisitLog() { pager().visit_log = nullptr; }

void note_visit(int32_t n) {
  if (std::vector<int32_t>* log = pager().visit_log) log->push_back(n);
}

}  // namespace detail

}  // namespace vmrdb
