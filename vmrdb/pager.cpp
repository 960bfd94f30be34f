// The node pages of a table's index file and what one open keeps of them (the pager): a node
// read in place through the file's mapping on a local disk, or read once the table is held and
// kept for this open on a file server; the trial copy of an insertion's nodes; node and header
// writes; the key definitions decoded since the open. The tree's walks and edits (tree.cpp)
// reach the file only through here.
//
// IndexNode, index records 18 onward (1026 bytes, little-endian; node number = record number):
//   | offset        | size | field                                                    |
//   |             0 |    4 | PARENT_NODE, i32: parent node, 0 for a root              |
//   |  4 + 64 x i   |   64 | ENTRY_KEY(i), i = 0..13: 64 zero bytes = empty slot      |
//   | 900 + 4 x i   |    4 | CHILD_NODE(i), i32: child subtree, 0 = none              |
//   | 956 + 4 x i   |    4 | DATA_RECORD(i), i32: data record, 0 = none               |
//   | 1012 + i      |    1 | SCRAMBLE_INDEX(i), u8: table the record is stored with   |
// What the entries mean, and the order in which the tree writes nodes: tree.cpp. A node write
// of bytes the file already holds is left out; it changes nothing a kill could leave behind.
#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

std::string IndexNode::encode() const {
  std::string r(INDEX_RECORD_LENGTH, '\0');
  put_i32(r, 0, PARENT_NODE);
  for (int i = 0; i < NODE_SLOTS; ++i) {
    std::memcpy(r.data() + 4 + 64 * i, ENTRY_KEY[i].data(), 64);
    put_i32(r, 900 + 4 * i, CHILD_NODE[i]);
    put_i32(r, 956 + 4 * i, DATA_RECORD[i]);
    put_u8(r, 1012 + i, SCRAMBLE_INDEX[i]);
  }
  return r;
}

IndexNode IndexNode::decode(std::string_view r) {
  IndexNode n;
  decode_into(r, n);
  return n;
}

void IndexNode::decode_into(std::string_view r, IndexNode& n) {
  static_assert(sizeof(n.ENTRY_KEY) == NODE_SLOTS * KEY_LENGTH, "keys lie back to back");
  n.PARENT_NODE = get_i32(r, 0);
  std::memcpy(n.ENTRY_KEY.data(), r.data() + 4, sizeof(n.ENTRY_KEY));
  for (int i = 0; i < NODE_SLOTS; ++i) {
    n.CHILD_NODE[i] = get_i32(r, 900 + 4 * i);
    n.DATA_RECORD[i] = get_i32(r, 956 + 4 * i);
    n.SCRAMBLE_INDEX[i] = get_u8(r, 1012 + i);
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

void clear_cache() {
  QdbState& S = qdb_state();
  S.dirty_nodes.clear();
  S.node_dirty.clear();
  S.header_dirty = false;
  S.FRESH_FROM = 0;
  S.index_view = nullptr;
  S.index_view_records = 0;
  S.data_view = nullptr;
  S.data_view_records = 0;
  S.keydef_cached.fill(false);
  S.positionings.clear();
  S.node_writes = 0;
  S.table_id = std::hash<std::string>()(S.INDEX_PATH);
  ++S.generation;
  S.trial = false;
  S.trial_nodes.clear();
  S.read_nodes.clear();
  S.read_node_slot.clear();
}

const unsigned char* keep_index_record(int64_t n, std::string_view bytes) {
  QdbState& S = qdb_state();
  const size_t at = static_cast<size_t>(n);
  if (at >= S.read_node_slot.size()) S.read_node_slot.resize(at + 1 + S.read_node_slot.size() / 2, 0);
  uint32_t& slot = S.read_node_slot[at];
  if (slot == 0) {
    S.read_nodes.emplace_back();  // a deque: the records kept before stay where they are
    slot = static_cast<uint32_t>(S.read_nodes.size());
  }
  auto& record = S.read_nodes[slot - 1];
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
  if (n < 1 || n > S.index_records || S.INDEX_FILENO == 0) return nullptr;
  // A node the batch under way changed: as it holds it, not yet in the file.
  if (static_cast<size_t>(n) < S.node_dirty.size() && S.node_dirty[static_cast<size_t>(n)])
    return S.read_nodes[S.read_node_slot[static_cast<size_t>(n)] - 1].data();
  if (S.TABLE_ON_SERVER) {
    // Read once the table is held, kept for this open (which alone writes the table meanwhile
    // and keeps its writes here too), and never read in place: a mapping of a file that
    // another client cuts would end the program.
    if (static_cast<size_t>(n) < S.read_node_slot.size() && S.read_node_slot[static_cast<size_t>(n)] != 0)
      return S.read_nodes[S.read_node_slot[static_cast<size_t>(n)] - 1].data();
    std::string bytes;
    check_file(plat::get_bytes(S.INDEX_FILENO, (n - 1) * INDEX_RECORD_LENGTH, INDEX_RECORD_LENGTH, bytes),
               S.INDEX_FILENO, "QDB");
    // The open found the file whole and this long: a record read short was cut away since, by
    // someone who does not take the table's locks.
    if (bytes.size() < INDEX_RECORD_LENGTH) check_file(plat::ERR_INPUT_PAST_END, S.INDEX_FILENO, "QDB");
    return keep_index_record(n, bytes);
  }
  if (n > S.index_view_records) {
    // Written since the view was taken: the file has grown.
    int64_t length = 0;
    S.index_view = plat::file_view(S.INDEX_FILENO, length);
    S.index_view_records = length / INDEX_RECORD_LENGTH;
    if (n > S.index_view_records) {
      // The file ends inside record n (a write cut short): its missing bytes read as zero.
      static std::string partial;
      const int64_t from = (n - 1) * INDEX_RECORD_LENGTH;
      if (!S.index_view || from >= length) return nullptr;
      partial.assign(S.index_view + from, static_cast<size_t>(length - from));
      partial.resize(INDEX_RECORD_LENGTH, '\0');
      return reinterpret_cast<const unsigned char*>(partial.data());
    }
  }
  return reinterpret_cast<const unsigned char*>(S.index_view) + (n - 1) * INDEX_RECORD_LENGTH;
}

std::string_view data_record(int32_t n, std::string& scratch) {
  QdbState& S = qdb_state();
  const int64_t reclen = S.HEADER_BUFFER.record_length;
  if (n < 1 || reclen < 1 || S.DATA_FILENO == 0) return {};
  if (S.TABLE_ON_SERVER) {
    check_file(plat::get_bytes(S.DATA_FILENO, (n - 1) * reclen, static_cast<size_t>(reclen), scratch), S.DATA_FILENO,
               "QDB");
    if (scratch.empty()) return {};
    scratch.resize(static_cast<size_t>(reclen), '\0');
    return scratch;
  }
  if (n > S.data_view_records) {
    int64_t length = 0;
    S.data_view = plat::file_view(S.DATA_FILENO, length);
    S.data_view_records = length / reclen;
    if (n > S.data_view_records) {
      const int64_t from = (n - 1) * reclen;
      if (!S.data_view || from >= length) return {};
      scratch.assign(S.data_view + from, static_cast<size_t>(length - from));
      scratch.resize(static_cast<size_t>(reclen), '\0');
      return scratch;
    }
  }
  return {S.data_view + (n - 1) * reclen, static_cast<size_t>(reclen)};
}

// Node n as the open table holds it now: the trial copy, or the index file in place.
NodeView node_at(QdbState& S, int32_t n, int line) {
  if (S.trial) {
    for (auto& [no, node] : S.trial_nodes)
      if (no == n) return NodeView{reinterpret_cast<const unsigned char*>(node.data())};
  }
  // Records 1 to 17 are the header and the key definitions: a node number below them is damage.
  const unsigned char* p = n >= FIRST_NODE ? index_record(n) : nullptr;
  if (!p) throw TreeError{ERR_RECORD, line};
  if (S.visit_log) S.visit_log->push_back(n);
  // A walk looks at a key first and then at its child number 900 bytes on: both lines are
  // asked for at once (a deep walk waits mostly for memory).
  __builtin_prefetch(p + 900);
  return NodeView{p};
}

// Node n decoded into out.
void read_node_or_throw(int32_t n, IndexNode& out, int line) { node_at(qdb_state(), n, line).decode(out); }

bool read_node(int32_t n, IndexNode& out) {
  try {
    read_node_or_throw(n, out, 0);
    return true;
  } catch (const TreeError&) {
    return false;
  }
}

void write_node(int32_t n, const IndexNode& node) {
  QdbState& S = qdb_state();
  std::string record = node.encode();
  if (S.trial) {
    for (auto& [no, held] : S.trial_nodes)
      if (no == n) {
        held = std::move(record);
        return;
      }
    S.trial_nodes.emplace_back(n, std::move(record));
    return;
  }
  // Writing the bytes the file holds already changes nothing.
  if (const unsigned char* now = index_record(n); now && std::memcmp(now, record.data(), INDEX_RECORD_LENGTH) == 0)
    return;
  std::erase_if(S.positionings, [n](const QdbState::Positioning& p) {
    return std::find(p.visited.begin(), p.visited.end(), n) != p.visited.end();
  });
  hold_index_record(n, record);
  if (n > S.index_records) S.index_records = n;
  if (n >= 0) {
    if (static_cast<size_t>(n) >= S.node_written.size()) S.node_written.resize(static_cast<size_t>(n) + 1 + S.node_written.size() / 2);
    S.node_written[static_cast<size_t>(n)] = static_cast<uint64_t>(S.generation) << 32 | ++S.node_writes;
  }
}

const KeyDefinition& key_definition(int k) {
  QdbState& S = qdb_state();
  if (k >= 1 && k <= MAX_KEYS) {
    if (!S.keydef_cached[k]) {
      if (const unsigned char* p = index_record(k + 1))
        S.keydef_cache[k] = KeyDefinition::decode({reinterpret_cast<const char*>(p), INDEX_RECORD_LENGTH});
      else
        S.keydef_cache[k] = KeyDefinition::decode(get_rec(S.INDEX_FILENO, k + 1));
      S.keydef_cached[k] = true;
    }
    return S.keydef_cache[k];
  }
  static KeyDefinition outside;
  outside = KeyDefinition::decode(get_rec(S.INDEX_FILENO, k + 1));
  return outside;
}

void write_header() {
  QdbState& S = qdb_state();
  if (S.trial) return;
  hold_index_record(1, S.HEADER_BUFFER.encode());
  if (S.index_records < 1) S.index_records = 1;
}

void hold_index_record(int64_t n, std::string_view bytes) {
  QdbState& S = qdb_state();
  // A write of the batch counts as one from now on: a failure before it reaches the file leaves
  // nothing of it behind, but the caller's later writes still need the flag.
  keep_index_record(n, bytes);
  const size_t at = static_cast<size_t>(n);
  if (at >= S.node_dirty.size()) S.node_dirty.resize(at + 1 + S.node_dirty.size() / 2, 0);
  if (!S.node_dirty[at]) {
    S.node_dirty[at] = 1;
    if (n == 1)
      S.header_dirty = true;
    else
      S.dirty_nodes.push_back(static_cast<int32_t>(n));
  }
}

void flush_written_data() {
  QdbState& S = qdb_state();
  if (!S.DATA_UNFLUSHED) return;
  check_file(plat::flush_file(S.DATA_FILENO, true), S.DATA_FILENO, "QDB");
  S.DATA_UNFLUSHED = false;
}

void flush_written_index() {
  QdbState& S = qdb_state();
  if (!S.INDEX_UNFLUSHED) return;
  check_file(plat::flush_file(S.INDEX_FILENO, true), S.INDEX_FILENO, "QDB");
  S.INDEX_UNFLUSHED = false;
}

void commit_index_writes() {
  QdbState& S = qdb_state();
  if (S.dirty_nodes.empty() && !S.header_dirty) return;
  auto held = [&S](int64_t n) {
    return std::string_view(reinterpret_cast<const char*>(S.read_nodes[S.read_node_slot[static_cast<size_t>(n)] - 1].data()),
                            INDEX_RECORD_LENGTH);
  };
  // The records the entries point at are on the disk before any entry is: a power cut never
  // keeps an entry of a record it tore or lost.
  flush_written_data();
  // The nodes the batch handed out lie where no reader goes until a node that was there leads
  // to them: they (and the header that counts them) are on the disk before any such node is
  // rewritten, and so are the entries a split moves into them before the node they left.
  bool fresh = S.header_dirty, before = false;
  if (S.header_dirty) put_rec(S.INDEX_FILENO, 1, held(1));
  for (const int32_t n : S.dirty_nodes) {
    if (n >= S.FRESH_FROM) {
      put_rec(S.INDEX_FILENO, n, held(n));
      fresh = true;
    } else {
      before = true;
    }
  }
  if (fresh && before) flush_written_index();
  for (const int32_t n : S.dirty_nodes)
    if (n < S.FRESH_FROM) put_rec(S.INDEX_FILENO, n, held(n));
  // Read in place from now on (a file server's open keeps what it wrote as it read).
  for (const int32_t n : S.dirty_nodes) S.node_dirty[static_cast<size_t>(n)] = 0;
  if (S.header_dirty) S.node_dirty[1] = 0;
  S.dirty_nodes.clear();
  S.header_dirty = false;
}

}  // namespace detail

}  // namespace vmrdb
