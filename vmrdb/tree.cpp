// The key trees of a table: their walks and edits over 14-entry nodes (the node pages:
// pager.cpp; their layout: layout.h), the one cursor, positioning, and insertion with its node splits.
//
// An entry with a child leads down (its key bounds the subtree from above); without a child
// it is a live data entry (record not 0) or a dead one left by a deletion (record 0). Used
// entries fill slots 0 upward in non-decreasing key order. Trees are not height-balanced: a
// node whose parent is full is split downwards.
//
// Order of writes, chosen so that a writer killed at any point leaves every entry that was
// stored before reachable, and a power cut (any part of the writes since a flush) loses none:
// a batch's node writes are held and reach the file at its end (commit_index_writes in
// pager.cpp), the records first, then the nodes the batch handed out with the header that
// counts them (a number is never handed out twice), flushed, then the nodes that were there, in
// the order of their first write: a split node's parent before the split node, children
// re-pointed at a new parent last (until then they name a node that does not lead to them, and a
// later split of such a child goes downwards, as it does under a full parent, so the key order
// holds). A split moves entries only into new nodes: a sideways split keeps the lower half in
// place and moves the upper half out, a downward split and a root's tail move all they move.
// What a kill leaves between the parent write and the split node's write is reachable twice;
// what a power cut leaves of a torn rewrite of the split node is in the new node, on the disk.
#include <algorithm>

#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/internal.h"

namespace vmrdb {

using namespace detail;

namespace {

// A stored 64-byte key against k.
int key_cmp(const unsigned char* entry, const IndexKey& k) {
  int c = std::memcmp(entry, k.data(), std::min<size_t>(KEY_LENGTH, k.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  if (k.size() == KEY_LENGTH) return 0;
  return k.size() < KEY_LENGTH ? 1 : -1;
}
int key_cmp(const IndexNode& n, int i, const IndexKey& k) { return key_cmp(n.ENTRY_KEY[i].data(), k); }
int key_cmp(NodeView n, int i, const IndexKey& k) { return key_cmp(n.key(i), k); }

void note_level(int level) {
  QdbState& S = qdb_state();
  if (in_trial() && level > S.trial_deepest) S.trial_deepest = level;
}

void record_cursor(int32_t N, int i, int L) {
  QdbState& S = qdb_state();
  S.CURSOR_NODE = N;
  S.CURSOR_POS = static_cast<int16_t>(i);
  S.PATH_NODE[L] = N;
  S.PATH_POS[L] = static_cast<int16_t>(i);
  S.PATH_LEVEL = static_cast<int16_t>(L);
}

// Puts (N, i) on the path at level L and goes one level down; a path that would pass the
// level limit is the bounds error, reported at the caller's line.
void descend(int32_t N, int i, int& L, int line) {
  QdbState& S = qdb_state();
  if (L + 1 >= PATH_LEVELS) {
    // No tree a writer leaves is this deep (an insertion that would go deeper is refused).
    L = L + 1;
    tree_fault(ERR_BOUNDS, line);
  }
  S.PATH_NODE[L] = N;
  S.PATH_POS[L] = static_cast<int16_t>(i);
  S.PATH_LEVEL = static_cast<int16_t>(L);
  ++L;
}

void internal_error(const TreeError& e, int level) {
  QdbState& S = qdb_state();
  S.internal_error = true;
  if (in_trial()) {
    S.trial_failed = true;
    return;
  }
  show_internal_error(e.code, e.line, level);
}

// Asks the memory for the lines of a node a walk reads first: its first two lines of 64 bytes
// (the parent and the first keys) and the one of its child numbers.
void prefetch_node(const unsigned char* p) {
  constexpr int LINE = 64;
  __builtin_prefetch(p);
  __builtin_prefetch(p + LINE);
  __builtin_prefetch(p + NODE_CHILD.at);
}

// A walk in key order climbs a deep path level by level, each time into the subtree after
// the one it came from: those subtrees, some levels ahead, are asked for before they are read.
constexpr int WALK_AHEAD = 16;
void prefetch_next_subtree(QdbState& S, int l) {
  // A table on a file server is not in memory to be asked for: a look ahead would be a read.
  if (S.TABLE_ON_SERVER || l < 0 || l >= PATH_LEVELS) return;
  const int i = S.PATH_POS[l] + 1;
  const unsigned char* p = i < NODE_SLOTS ? index_record(S.PATH_NODE[l]) : nullptr;
  if (!p) return;
  if (const unsigned char* q = index_record(NodeView{p}.child(i))) {
    prefetch_node(q);
  }
}

// Deep trees only: a descent of a few levels costs less than looking for a kept one.
constexpr int KEPT_DESCENT_LEVELS = 16;
constexpr size_t KEPT_DESCENTS = 64;

QdbState::Descent* kept_descent(QdbState& S, int k, const IndexKey& K) {
  if (K.size() != KEY_LENGTH) return nullptr;
  for (QdbState::Descent& d : S.descents)
    if (d.table == S.table_id && d.key_number == k && std::memcmp(d.key.data(), K.data(), KEY_LENGTH) == 0) return &d;
  return nullptr;
}

// Asks the memory for the nodes a descent will read, from level `from` on, all at once: a deep
// descent otherwise waits for each node in turn.
void prefetch_descent(const QdbState::Descent& d, size_t from) {
  if (qdb_state().TABLE_ON_SERVER) return;  // as prefetch_next_subtree
  for (size_t l = from; l < d.node.size(); ++l) {
    if (const unsigned char* p = index_record(d.node[l])) {
      prefetch_node(p);
    }
  }
}

// Takes over the levels of a descent on K that this open kept above the first node written
// since: the path is restored down to that node, which becomes N at level L.
void resume_descent(QdbState& S, int k, const IndexKey& K, int32_t& N, int& L) {
  const QdbState::Descent* d = kept_descent(S, k, K);
  if (!d || d->node.empty() || d->node[0] != N) return;
  if (d->generation != open_generation()) {
    prefetch_descent(*d, 0);
    return;
  }
  size_t l = 0;
  while (l + 1 < d->node.size() && !written_since(d->node[l], d->taken)) ++l;
  for (size_t j = 0; j < l; ++j) {
    S.PATH_NODE[j] = d->node[j];
    S.PATH_POS[j] = d->pos[j];
    note_visit(d->node[j]);
  }
  prefetch_descent(*d, l);
  if (l == 0) return;
  S.PATH_LEVEL = static_cast<int16_t>(l - 1);
  L = static_cast<int>(l);
  N = d->node[l];
}

// Keeps the descent that ended at level L (the path in PATH_NODE / PATH_POS) when it is deep.
void keep_descent(QdbState& S, int k, const IndexKey& K, int L) {
  if (L < KEPT_DESCENT_LEVELS || K.size() != KEY_LENGTH) return;
  QdbState::Descent* d = kept_descent(S, k, K);
  if (!d) {
    if (S.descents.size() < KEPT_DESCENTS) {
      d = &S.descents.emplace_back();
    } else {
      d = &S.descents[S.next_descent];
      S.next_descent = (S.next_descent + 1) % KEPT_DESCENTS;
    }
    d->table = S.table_id;
    d->key_number = k;
    std::memcpy(d->key.data(), K.data(), KEY_LENGTH);
  }
  d->generation = open_generation();
  d->taken = node_writes();
  d->node.assign(S.PATH_NODE.begin(), S.PATH_NODE.begin() + L + 1);
  d->pos.assign(S.PATH_POS.begin(), S.PATH_POS.begin() + L);
}

int16_t find_first(int16_t k, const IndexKey& K, bool insertion) {
  QdbState& S = qdb_state();
  int16_t result = 0;
  S.internal_error = false;
  std::fill(S.PATH_NODE.begin(), S.PATH_NODE.begin() + 128, 0);
  std::fill(S.PATH_POS.begin(), S.PATH_POS.begin() + 128, 0);
  int L = 0;
  if (S.INDEX_FILENO == 0) return 3;
  int32_t N = 0;
  int i = 0;
  // The walk reads the nodes in place; NODE_BUFFER gets the node the walk ends in.
  NodeView nd;
  bool climbed = false;
  try {
    load_key_definition(k, S.KEYDEF_BUFFER);
    N = S.KEYDEF_BUFFER.root_node;
    if (!in_trial()) resume_descent(S, k, K, N, L);
    nd = L == 0 ? root_at(N, __LINE__) : node_at(N, __LINE__);
    note_level(L);
    for (;;) {
      int c = -key_cmp(nd, i, K);  // K against ENTRY_KEY(i)
      if (c <= 0) {
        if (nd.child(i) != 0) {
          descend(N, i, L, __LINE__);
          note_level(L);
          const NodeView child = child_at(nd, N, i, __LINE__);
          N = nd.child(i);
          nd = child;
          i = 0;
          continue;
        }
        if (nd.data(i) != 0) break;
        if (insertion && c == 0) break;
        if (c < 0) break;
        if (i == 13) {
          nd.decode(S.NODE_BUFFER);
          record_cursor(N, i, L);
          return QDB_FINDNEXT();
        }
        ++i;
        continue;
      }
      if (nd.empty_slot(i)) {
        if (i == 0) break;
        if (nd.child(i - 1) != 0 || nd.data(i - 1) != 0) break;
        // Dead entries end the node: the walk goes on after the child entry it came down
        // through, in the nearest ancestor that has a slot after it. Where none has (the dead
        // entries end the whole tree), the walk is at the end of the tree and stops here, as
        // it does at such an empty slot of the root: nothing lies at or above K.
        int up = L - 1;
        while (up >= 0 && S.PATH_POS[up] + 1 == NODE_SLOTS) --up;
        if (up < 0) break;
        climbed = true;
        L = up;
        N = S.PATH_NODE[L];
        i = S.PATH_POS[L] + 1;
        nd = node_at(N, __LINE__);
        continue;
      }
      if (i == 13) {
        result = -1;
        break;
      }
      ++i;
    }
    nd.decode(S.NODE_BUFFER);
    record_cursor(N, i, L);
    if (!climbed && !in_trial()) keep_descent(S, k, K, L);
    if (L >= KEPT_DESCENT_LEVELS)  // a walk may follow
      for (int l = L - 1; l >= L - WALK_AHEAD; --l) prefetch_next_subtree(S, l);
    return result;
  } catch (const TreeError& e) {
    if (nd.p) nd.decode(S.NODE_BUFFER);
    internal_error(e, L);
    if (L >= 0 && L < PATH_LEVELS) record_cursor(N, std::min(i, 13), L);
    return -1;
  }
}

// The step of QDB_FINDNEXT without the copy into NODE_BUFFER: moves the cursor path to the
// next live data entry and returns its node, or an empty view at the end; `last` is the last
// node looked at (left as it was when no other node is looked at). Throws TreeError.
NodeView step_next(QdbState& S, int& L, NodeView& last) {
  int32_t N = S.PATH_NODE[L];
  int i = S.PATH_POS[L] + 1;
  int32_t loaded = -1;
  NodeView nd;
  for (;;) {
    if (i <= 13) {
      if (N != loaded) {
        nd = node_at(N, __LINE__);
        last = nd;
        loaded = N;
      }
      if (!nd.empty_slot(i)) {
        if (nd.child(i) != 0) {
          descend(N, i, L, __LINE__);
          const NodeView child = child_at(nd, N, i, __LINE__);
          N = nd.child(i);
          nd = child;
          last = nd;
          loaded = N;
          i = 0;
          continue;
        }
        if (nd.data(i) != 0) {
          record_cursor(N, i, L);
          return nd;
        }
        ++i;
        continue;
      }
    }
    --L;
    if (L < 0) return {};
    prefetch_next_subtree(S, L - WALK_AHEAD);
    i = S.PATH_POS[L] + 1;
    N = S.PATH_NODE[L];
  }
}

}  // namespace

namespace detail {

CursorEntry cursor_entry() {
  QdbState& S = qdb_state();
  const unsigned char* p = index_record(S.CURSOR_NODE);
  if (!p || S.CURSOR_POS < 0 || S.CURSOR_POS >= NODE_SLOTS) return {};
  const NodeView nd{p};
  return {nd.key(S.CURSOR_POS), nd.data(S.CURSOR_POS), nd.scramble(S.CURSOR_POS)};
}

bool step_to_next_entry() {
  QdbState& S = qdb_state();
  S.internal_error = false;
  int L = S.PATH_LEVEL;
  if (S.INDEX_FILENO == 0 || L < 0 || L >= PATH_LEVELS) {
    internal_error(TreeError{ERR_BOUNDS, __LINE__}, L);
    return false;
  }
  NodeView last;
  try {
    return step_next(S, L, last).p != nullptr;
  } catch (const TreeError& e) {
    internal_error(e, L);
    return false;
  }
}

}  // namespace detail

// Positions the cursor on the first entry of key k's tree not below K (dead entries equal to
// K passed over); 0, -1 (full node below K, end, internal error), 3 no table open.
int16_t QDB_FINDFIRST(int16_t key_number, const IndexKey& key) { return find_first(key_number, key, false); }

// As QDB_FINDFIRST, but stops on a dead entry equal to K (the place insertion reuses).
int16_t QDB_INSERT_FINDFIRST(int16_t key_number, const IndexKey& key) {
  return find_first(key_number, key, true);
}

// Moves the cursor to the next live data entry in key order; 0, -1 at the end or on an
// internal error, 3 no table open.
int16_t QDB_FINDNEXT() {
  QdbState& S = qdb_state();
  S.internal_error = false;
  int L = S.PATH_LEVEL;
  if (S.INDEX_FILENO == 0) return 3;
  if (L < 0 || L >= PATH_LEVELS) {
    internal_error(TreeError{ERR_BOUNDS, __LINE__}, L);
    return -1;
  }
  NodeView last;
  try {
    const NodeView nd = step_next(S, L, last);
    if (last.p) last.decode(S.NODE_BUFFER);
    return nd.p ? 0 : -1;
  } catch (const TreeError& e) {
    if (last.p) last.decode(S.NODE_BUFFER);
    internal_error(e, L);
    return -1;
  }
}

// Carries a new largest key down the right-hand edge below the cursor: raises the bound of
// the last child entry and descends while that child has room.
void QDB_SHIFT_IN(const IndexKey& key) {
  QdbState& S = qdb_state();
  int p = S.CURSOR_POS;
  if (p == 0 || p >= NODE_SLOTS || !S.NODE_BUFFER.empty_slot(p)) return;
  int level = S.PATH_LEVEL;
  for (;;) {
    int32_t child = S.NODE_BUFFER.CHILD_NODE[p - 1];
    if (child == 0) return;
    const std::array<uint8_t, KEY_LENGTH> bound = S.NODE_BUFFER.ENTRY_KEY[p - 1];
    S.NODE_BUFFER.set_key(p - 1, key);
    write_node(S.CURSOR_NODE, S.NODE_BUFFER);
    read_child_or_throw(child, bound.data(), S.CURSOR_NODE, S.NODE_BUFFER, __LINE__);
    S.CURSOR_NODE = child;
    note_level(++level);
    if (level >= PATH_LEVELS) throw TreeError{ERR_BOUNDS, __LINE__};
    if (S.NODE_BUFFER.full()) return;
    p = 0;
    while (p < NODE_SLOTS && !S.NODE_BUFFER.empty_slot(p)) ++p;
    S.CURSOR_POS = static_cast<int16_t>(p);
    // A child entry leads to a node that holds entries: an empty one is damage, and its slot
    // before the first is no slot.
    if (p == 0) throw TreeError{ERR_BOUNDS, __LINE__};
  }
}

// Points the listed nodes at their new parent; the list comes back all 0.
void QDB_REFRESH_FROM(std::array<int32_t, NODE_SLOTS>& list, int32_t parent) {
  for (auto& no : list) {
    if (no == 0) continue;
    IndexNode child;
    read_node_or_throw(no, child, __LINE__);
    if (child.PARENT_NODE != parent) {
      child.PARENT_NODE = parent;
      write_node(no, child);
    }
    no = 0;
  }
}

namespace {

// Copies slots [from, from + count) of src into dst starting at slot 0; the rest empty.
IndexNode half_of(const IndexNode& src, int from, int count, int32_t parent) {
  IndexNode n;
  n.PARENT_NODE = parent;
  for (int i = 0; i < count; ++i) {
    n.ENTRY_KEY[i] = src.ENTRY_KEY[from + i];
    n.CHILD_NODE[i] = src.CHILD_NODE[from + i];
    n.DATA_RECORD[i] = src.DATA_RECORD[from + i];
    n.SCRAMBLE_INDEX[i] = src.SCRAMBLE_INDEX[from + i];
  }
  return n;
}

std::array<int32_t, NODE_SLOTS> children_of(const IndexNode& n) {
  std::array<int32_t, NODE_SLOTS> list{};
  for (int i = 0; i < NODE_SLOTS; ++i) list[i] = n.CHILD_NODE[i];
  return list;
}

// Splits the full node in NODE_BUFFER (node CURSOR_NODE): sideways into a parent with room,
// downwards, or the tail of a root down into one new node.
void split_node() {
  QdbState& S = qdb_state();
  const IndexNode N = S.NODE_BUFFER;
  const int32_t self = S.CURSOR_NODE;
  const std::string sep = N.key(6);
  const int32_t n = S.HEADER_BUFFER.next_free_node;
  enum { Sideways, Downward, RootTail } kind = Downward;
  IndexNode parent;
  int at = 0;
  int m = 0;
  if (N.PARENT_NODE != 0) {
    read_node_or_throw(N.PARENT_NODE, parent, __LINE__);
    // A writer killed before it re-pointed the children of a split node leaves them naming
    // their grandparent (or the split node). Such a node only goes downwards: a separator
    // placed in a node that does not lead to it would break the key order.
    int me = -1;
    for (int i = 0; i < NODE_SLOTS && !parent.empty_slot(i); ++i)
      if (parent.CHILD_NODE[i] == self) me = i;
    if (me >= 0 && !parent.full()) {
      kind = Sideways;
      for (at = 0; at < NODE_SLOTS; ++at) {
        if (parent.empty_slot(at)) break;
        int c = key_cmp(parent, at, sep);
        if (c > 0) break;
        if (c == 0) {
          kind = Downward;
          break;
        }
      }
      // The separator goes in the place of the entry that leads here: no key of the parent
      // between them.
      if (at != me) kind = Downward;
    }
  } else {
    for (int i = 0; i < NODE_SLOTS; ++i)
      if (N.CHILD_NODE[i] != 0) m = i + 1;
    if (m >= 2 && m <= 11) kind = RootTail;
  }

  if (kind == Sideways) {
    // The upper half moves to the new node and the lower half stays where it is, in the same
    // slots: a rewrite of this node that a power cut tears can lose nothing that stays, and what
    // moves is on the disk in its new node before this one is rewritten (commit_index_writes).
    S.HEADER_BUFFER.next_free_node = n + 1;
    write_header();
    IndexNode right = half_of(N, 7, 7, N.PARENT_NODE);
    write_node(n, right);
    parent.open_slot(at + 1);
    parent.ENTRY_KEY[at + 1] = parent.ENTRY_KEY[at];
    parent.CHILD_NODE[at + 1] = n;
    parent.DATA_RECORD[at + 1] = 0;
    parent.SCRAMBLE_INDEX[at + 1] = 0;
    parent.set_key(at, sep);
    write_node(N.PARENT_NODE, parent);
    IndexNode left = half_of(N, 0, 7, N.PARENT_NODE);
    write_node(self, left);
    auto list = children_of(right);
    QDB_REFRESH_FROM(list, n);
  } else if (kind == Downward) {
    S.HEADER_BUFFER.next_free_node = n + 2;
    write_header();
    IndexNode low = half_of(N, 0, 7, self);
    IndexNode high = half_of(N, 7, 7, self);
    write_node(n, low);
    write_node(n + 1, high);
    IndexNode top;
    top.PARENT_NODE = N.PARENT_NODE;
    top.ENTRY_KEY[0] = N.ENTRY_KEY[6];
    top.CHILD_NODE[0] = n;
    top.ENTRY_KEY[1] = N.ENTRY_KEY[13];
    top.CHILD_NODE[1] = n + 1;
    write_node(self, top);
    auto list = children_of(low);
    QDB_REFRESH_FROM(list, n);
    list = children_of(high);
    QDB_REFRESH_FROM(list, n + 1);
  } else {
    S.HEADER_BUFFER.next_free_node = n + 1;
    write_header();
    IndexNode tail = half_of(N, m, NODE_SLOTS - m, self);
    write_node(n, tail);
    IndexNode root = N;
    for (int i = m; i < NODE_SLOTS; ++i) root.clear_slot(i);
    root.ENTRY_KEY[m] = N.ENTRY_KEY[13];
    root.CHILD_NODE[m] = n;
    write_node(self, root);
  }
}

}  // namespace

namespace {

// Positions as QDB_INSERT_FINDFIRST(k, K) would, through a positioning the check kept when
// one is still valid.
void insert_findfirst(int k, const IndexKey& K) {
  QdbState& S = qdb_state();
  if (!in_trial()) {
    for (auto it = S.positionings.begin(); it != S.positionings.end();) {
      if (it->key_number != k || it->key != K) {
        ++it;
        continue;
      }
      // A node it looked at written since: the tree may have changed on its way.
      if (std::any_of(it->visited.begin(), it->visited.end(), [&](int32_t n) { return written_since(n, it->taken); })) {
        it = S.positionings.erase(it);
        continue;
      }
      S.internal_error = false;
      std::copy(it->path_node.begin(), it->path_node.end(), S.PATH_NODE.begin());
      std::copy(it->path_pos.begin(), it->path_pos.end(), S.PATH_POS.begin());
      S.PATH_LEVEL = it->level;
      S.CURSOR_NODE = it->cursor_node;
      S.CURSOR_POS = it->cursor_pos;
      S.NODE_BUFFER = it->node;
      S.KEYDEF_BUFFER = it->keydef;
      S.positionings.erase(it);
      return;
    }
  }
  // Not examined: a full node whose keys all lie below K leaves the cursor on its slot 13,
  // where the placement splits it; an internal error is flagged in S.internal_error.
  (void)QDB_INSERT_FINDFIRST(static_cast<int16_t>(k), K);
}

void place_key_impl(int k, const IndexKey& K, int32_t d, uint8_t s) {
  QdbState& S = qdb_state();
  insert_findfirst(k, K);
  if (S.internal_error) throw TreeError{ERR_BOUNDS, __LINE__};
  IndexNode& nd = S.NODE_BUFFER;
  int pos = S.CURSOR_POS;
  if (key_cmp(nd, pos, K) == 0) {
    if (nd.DATA_RECORD[pos] == 0 && nd.CHILD_NODE[pos] == 0) nd.close_slot(pos);
  } else {
    QDB_SHIFT_IN(K);
  }
  while (S.NODE_BUFFER.full()) {
    split_node();
    // As above: the split made room, only an internal error counts.
    (void)QDB_FINDFIRST(static_cast<int16_t>(k), K);
    if (S.internal_error) throw TreeError{ERR_BOUNDS, __LINE__};
    QDB_SHIFT_IN(K);
  }
  IndexNode& node = S.NODE_BUFFER;
  pos = S.CURSOR_POS;
  node.open_slot(pos);
  node.set_key(pos, K);
  node.CHILD_NODE[pos] = 0;
  node.DATA_RECORD[pos] = d;
  node.SCRAMBLE_INDEX[pos] = s;
  write_node(S.CURSOR_NODE, node);
}

}  // namespace

namespace detail {

void place_key(int k, const IndexKey& K, int32_t d, uint8_t s) {
  try {
    place_key_impl(k, K, d, s);
  } catch (const TreeError& e) {
    plat::raise_error(e.code, "QDB_INSERT");
  }
}

int check_placement(const std::vector<std::pair<int, IndexKey>>& keys) {
  QdbState& S = qdb_state();
  S.positionings.clear();
  for (const auto& [k, K] : keys) {
    if (K.find_first_not_of('\0') == std::string::npos) return 0;  // not to be told from an empty slot
    std::vector<int32_t> visited;
    const uint32_t taken = node_writes();
    int16_t r = 0;
    {
      const VisitLog logging(visited);
      r = QDB_INSERT_FINDFIRST(static_cast<int16_t>(k), K);
    }
    if (S.internal_error) return 1;  // the box is shown
    if (S.PATH_LEVEL >= 0 && S.PATH_LEVEL < PATH_LEVELS) {
      QdbState::Positioning p;
      p.key_number = k;
      p.key = K;
      p.visited = std::move(visited);
      p.taken = taken;
      p.level = S.PATH_LEVEL;
      const int kept = std::max(128, S.PATH_LEVEL + 1);  // as much as a positioning sets
      p.path_node.assign(S.PATH_NODE.begin(), S.PATH_NODE.begin() + kept);
      p.path_pos.assign(S.PATH_POS.begin(), S.PATH_POS.begin() + kept);
      p.cursor_node = S.CURSOR_NODE;
      p.cursor_pos = S.CURSOR_POS;
      p.node = S.NODE_BUFFER;
      p.keydef = S.KEYDEF_BUFFER;
      S.positionings.push_back(std::move(p));
    }
    const IndexNode& nd = S.NODE_BUFFER;
    int pos = S.CURSOR_POS;
    if (r == 0 && key_cmp(nd, pos, K) == 0 && nd.DATA_RECORD[pos] != 0 && S.KEYDEF_BUFFER.unique_flag == 1)
      return 0;
    // Each split of the placement deepens at most the path below it by one level, and the
    // new key can only travel down the last-child chain of the node reached.
    int chain = 0;
    for (NodeView walk{index_record(S.CURSOR_NODE)}; walk.p;) {
      int last = -1;
      for (int i = 0; i < NODE_SLOTS; ++i)
        if (!walk.empty_slot(i)) last = i;
      if (last < 0 || walk.child(last) == 0) break;
      walk.p = index_record(walk.child(last));
      if (++chain > PATH_LEVELS) break;
    }
    if (S.PATH_LEVEL + 2 * chain + 2 < PATH_LEVELS) continue;
    // Close to the limit: place the key on a trial copy of the touched nodes.
    const int32_t next_free = S.HEADER_BUFFER.next_free_node;
    begin_trial();
    S.trial_deepest = 0;
    S.trial_failed = false;
    try {
      place_key_impl(k, K, 1, 0);
    } catch (const TreeError&) {
      S.trial_failed = true;
    }
    end_trial();
    S.HEADER_BUFFER.next_free_node = next_free;
    if (S.trial_failed || S.trial_deepest >= PATH_LEVELS) {
      S.internal_error = true;
      show_internal_error(ERR_BOUNDS, __LINE__, S.trial_deepest);
      return 1;
    }
  }
  return -1;
}

// The places where walks met the entries of the open table's records under key k.
static std::vector<QdbState::SeenEntry>& seen_of(QdbState& S, int k) {
  QdbState::SeenTable* t = nullptr;
  for (QdbState::SeenTable& c : S.seen_tables)
    if (c.table == S.table_id) t = &c;
  if (!t) {
    // A few tables at a time: a program that works on many forgets the one used longest ago.
    constexpr size_t SEEN_TABLES = 4;
    if (S.seen_tables.size() < SEEN_TABLES) {
      t = &S.seen_tables.emplace_back();
    } else {
      t = &*std::min_element(S.seen_tables.begin(), S.seen_tables.end(),
                             [](const auto& a, const auto& b) { return a.used < b.used; });
      *t = QdbState::SeenTable();
    }
    t->table = S.table_id;
  }
  t->used = ++S.seen_clock;
  return t->entries[static_cast<size_t>(k)];
}

std::vector<QdbState::SeenEntry>& entries_met(int k) { return seen_of(qdb_state(), k); }

void note_met(std::vector<QdbState::SeenEntry>& seen, int32_t record, int32_t node, int slot) {
  if (record <= 0) return;
  if (static_cast<size_t>(record) >= seen.size()) seen.resize(static_cast<size_t>(record) + 1 + seen.size() / 2);
  QdbState::SeenEntry& e = seen[static_cast<size_t>(record)];
  if (e.generation == open_generation()) return;  // the first one in key order counts
  e = {open_generation(), node, static_cast<int16_t>(slot)};
}

bool find_entry_of_record(int k, const IndexKey& K, int32_t n, int32_t& node, int& slot, bool earlier) {
  QdbState& S = qdb_state();
  std::vector<QdbState::SeenEntry>* seen = k >= 1 && k <= MAX_KEYS && n > 0 ? &seen_of(S, k) : nullptr;
  // An entry met before is taken when its node holds the record under K now: read after the
  // table was taken (on a file server too), so what decides is current. The place itself may
  // be of an earlier open (another desktop may have written the table since, or a repair put
  // a new index in place): a live entry of record n under K is then still the one of key k,
  // as the caller made sure that no other tree can hold one, and a sound index holds one such
  // entry per tree, reachable from its root (a writer that ended before it could finish left
  // the flag set, and the repair builds every tree anew).
  if (seen && static_cast<size_t>(n) < seen->size() && (*seen)[n].generation != 0 &&
      ((*seen)[n].generation == open_generation() || earlier)) {
    const QdbState::SeenEntry e = (*seen)[n];
    if (const unsigned char* p =
            e.node >= FIRST_NODE && e.slot >= 0 && e.slot < NODE_SLOTS ? index_record(e.node) : nullptr) {
      // In an open that checks as it reaches, the node keeps a node's own rules before its
      // entry is taken.
      const NodeView held = checking_as_reached() ? node_at(e.node, __LINE__) : NodeView{p};
      if (held.child(e.slot) == 0 && held.data(e.slot) == n && key_cmp(held, e.slot, K) == 0) {
        node = e.node;
        slot = e.slot;
        return true;
      }
    }
  }
  auto note = [&](int32_t record) {
    if (seen) note_met(*seen, record, S.CURSOR_NODE, S.CURSOR_POS);
  };
  if (!qdb_positioned(QDB_FINDFIRST(static_cast<int16_t>(k), K))) return false;
  // Equal keys can be many (thousands under one value): walk them in place and decode only
  // the node the walk ends in.
  NodeView nd{index_record(S.CURSOR_NODE)};
  if (!nd.p) return false;
  NodeView last;
  bool found = true;
  int L = S.PATH_LEVEL;
  try {
    if (key_cmp(nd, S.CURSOR_POS, K) == 0) note(nd.data(S.CURSOR_POS));
    while (nd.data(S.CURSOR_POS) != n) {
      L = S.PATH_LEVEL;
      nd = step_next(S, L, last);
      if (!nd.p || key_cmp(nd, S.CURSOR_POS, K) != 0) {
        found = false;
        break;
      }
      note(nd.data(S.CURSOR_POS));
    }
  } catch (const TreeError& e) {
    if (last.p) last.decode(S.NODE_BUFFER);
    internal_error(e, L);
    return false;
  }
  if (last.p) last.decode(S.NODE_BUFFER);
  if (!found || key_cmp(nd, S.CURSOR_POS, K) != 0) return false;
  node = S.CURSOR_NODE;
  slot = S.CURSOR_POS;
  return true;
}

}  // namespace detail

// Appends every record of the transaction file to the data file and enters it under every
// key; -1 all stored, 0 a record refused (duplicate under a unique key, a key of zero bytes,
// or a path beyond the tree's 4096 levels) with the batch left in the transaction file.
float QDB_INSERT(int16_t) {
  QdbState& S = qdb_state();
  const int reclen = S.HEADER_BUFFER.record_length;
  const int key_count = std::clamp<int>(S.HEADER_BUFFER.key_count, 0, MAX_KEYS);
  int32_t next = static_cast<int32_t>((S.data_length + reclen - 1) / reclen) + 1;
  const std::string batch = transaction_records();
  const int64_t count = static_cast<int64_t>(batch.size()) / reclen;
  std::vector<std::pair<int, IndexKey>> keys;
  {
    for (int64_t t = 0; t < count; ++t) {
      std::string_view rec = std::string_view(batch).substr(static_cast<size_t>(t) * reclen, reclen);
      std::string copy(rec);
      uint8_t s = 0;
      if (S.HEADER_BUFFER.scramble_flag == 1) s = QDB_MAKE_SEQ(copy);
      keys.clear();
      for (int k = 1; k <= key_count; ++k) keys.emplace_back(k, build_key(key_definition(k), rec));
      // A record refused for a duplicate key (or a key of zero bytes) stays in the data file
      // without an entry, as it was appended before its keys were looked at; one refused for
      // the depth of the tree leaves nothing written.
      const int placement = check_placement(keys);
      if (placement == 0) write_data_record(next, copy);
      if (placement != -1) return 0;
      write_data_record(next, copy);
      for (const auto& [k, K] : keys) place_key(k, K, next, s);
      ++next;
    }
  }
  empty_transaction_file();
  return -1;
}

}  // namespace vmrdb

