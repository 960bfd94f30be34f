// The pager of the record database library: the records of the open table's index file (its
// header, key definitions and nodes) and of its data file as one open of the table reads and
// writes them. The key trees (tree.cpp) and the batches (apply.cpp) reach those records only
// through the procedures below. Apart from it, each while it holds the table: the look at a
// table before it is used (verify.cpp) and the repair (repair.cpp) read its files whole, and a
// selection reads the runs of data records it copies out with plain reads of its own, on every
// disk (select.cpp). The bytes of the index records (header, key definitions, nodes): layout.h.
//
// What the pager guarantees:
//   - reads see the table as this open holds it: on a local disk in place, through the files'
//     shared mappings (plat::file_view, the machine's one cache of them, never stale); on a file
//     server with plain reads once the table is held, each record kept for this open only;
//   - in an open that checks the table as the work reaches it (its files changed since they were
//     last looked at whole, as other desktops' finished batches change them: verify.cpp), every
//     node a work reads keeps the rules of a sound tree that one node and the entry leading to
//     it can show (among them that it names as its parent the node whose entry led to it, and a
//     root none), checked at its first read in the open; one that breaks them throws DamageMet
//     before anything read of it is used;
//   - a batch's writes (data records, nodes and header) are held in memory and seen by its
//     reads, and reach the files only at commit_index_writes, in the order that keeps the records
//     through a power cut (the data records in the order they were written, then the index): a
//     batch that stops before it (damage met, a failed read) has written nothing; a node write of
//     the bytes the node holds already is left out;
//   - a record it hands out stays readable until the next forget_pages (a trial node: until its
//     next trial write); after a write of that record it may show it before or after the write,
//     so a caller that writes reads again;
//   - the write clock: by node, which write of this open changed it last, so that what a caller
//     kept of earlier reads (a positioning, a descent) can be told current or not.
// Nothing it keeps is used across opens but the generation a caller notes beside its own keeps.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "vmrdb/layout.h"
#include "vmrdb/qdb.h"

namespace vmrdb::detail {

// The pager's part of the library's state (QdbState::pager): only pager.cpp reads or writes it.
struct PagerState {
  // A batch's index writes, held until commit_index_writes: the nodes in the order of their first
  // write, by index record whether it is held, and whether the header is. Nodes numbered from
  // `fresh_from` on are the ones this open handed out.
  std::vector<int32_t> dirty_nodes;
  std::vector<uint8_t> node_dirty;
  bool header_dirty = false;
  int32_t fresh_from = 0;
  // What the file held of each node that was there before the batch first rewrote it: by index
  // record, 1 + its place in `before`, 0 for none. commit_index_writes orders the pieces of each
  // rewrite by what it changes.
  std::deque<std::array<unsigned char, INDEX_RECORD_LENGTH>> before;
  std::vector<uint32_t> before_slot;
  // Index records kept for this open (the held writes, and every record read on a file server):
  // by record, 1 + its place in `kept`, 0 for none. A deque: a record kept stays where it is.
  std::deque<std::array<unsigned char, INDEX_RECORD_LENGTH>> kept;
  std::vector<uint32_t> kept_slot;
  // The views in place of the index and data files, with the whole records they showed;
  // `index_records` counts the records of the index file as this open wrote it (a view is taken
  // again when a record lies past what it showed).
  const char* index_view = nullptr;
  int64_t index_view_records = 0;
  int64_t index_records = 0;
  const char* data_view = nullptr;
  int64_t data_view_records = 0;
  // Copies of an index record the file ends inside, padded with zero bytes, by record: each
  // stays as it was handed out until the next forget_pages.
  std::deque<std::pair<int64_t, std::string>> partial_records;
  // Key definitions decoded since the open.
  std::array<KeyDefinition, MAX_KEYS + 1> keydef_cache;
  std::array<bool, MAX_KEYS + 1> keydef_cached{};
  // The trial copy: node writes go to `trial_nodes` (encoded) instead of the batch's writes.
  bool trial = false;
  std::vector<std::pair<int32_t, std::string>> trial_nodes;
  // The write clock: the open's generation (one per forget_pages), the count of node writes of
  // this open, and by node the write that changed it last (upper half: the generation).
  uint32_t generation = 1;
  uint32_t node_writes = 0;
  std::vector<uint64_t> node_written;
  // Where node_at notes the nodes it reads (nullptr: nowhere): a VisitLog's while it lives.
  std::vector<int32_t>* visit_log = nullptr;
  // This open checks what it reaches (check_as_reached), and by node the generation in which
  // its own rules and the bound of the entry that led to it were checked.
  bool reach = false;
  std::vector<uint32_t> node_checked, node_bounded;
  // A batch's data writes, held until commit_index_writes in the order they were made (one
  // record, or a run of records back to back), and by data record the latest that holds it
  // (1 + its place). A deque: a write held stays where it is (data_record hands out its bytes).
  struct HeldData {
    int32_t first = 0, count = 0;
    std::string bytes;
  };
  std::deque<HeldData> held_data;
  std::unordered_map<int32_t, uint32_t> held_data_of;
};

// --- one open of a table
// Forgets what was kept of the table opened before (views, kept and held records, decoded key
// definitions, the trial copy) and starts a new generation: a table is being opened or closed.
void forget_pages();
// Reads the open table's index header into HEADER_BUFFER; the index file's length. In place on a
// local disk; with plain reads on a file server, there made current first when the table is
// `held` (before that the header serves only to open the data file: it is read again once the
// table is held). `stamp`, when given, gets the index file's stamp from the same look (size -1
// where a local empty file had nothing to view).
int64_t read_index_head(bool held, plat::FileStamp* stamp = nullptr);
// The open found the index's next free node `n`: nodes from n on are the ones its batches hand
// out, which commit_index_writes puts on the disk before the nodes that were there.
void begin_writes_at(int32_t n);

// --- records of the open table
// Index record n in place (the batch's held copy once it wrote it), nullptr when n lies outside
// the file.
const unsigned char* index_record(int64_t n);
// Data record n as the batch wrote it last, else in place (in `scratch` when the file ends
// inside it or the table is on a file server); empty when n lies outside the data file.
std::string_view data_record(int32_t n, std::string& scratch);
// Keeps `bytes` as index record n for this open (a file server's read or write); the kept copy.
const unsigned char* keep_index_record(int64_t n, std::string_view bytes);
// Writes data record n: held until commit_index_writes, which writes it before anything of the
// index (the records are on the disk before the entries that list them).
void write_data_record(int32_t n, std::string_view bytes);
// Writes `count` adjacent data records from n on, whole and back to back in `bytes`, as one
// write (as write_data_record each, in their order, with no flush between them).
void write_data_records(int32_t n, int32_t count, std::string_view bytes);
// The index records 1 to 17 (header and key definitions) as the open table holds them, with the
// next free node (the one field a batch changes) as zero bytes.
std::string index_head();

// --- checks as a work reaches the table (an open whose files changed since their last look)
// What a work met that a sound table does not hold (or, for an empty root beside records, may
// not): the work stops before it has written anything, and the table is looked at whole.
struct DamageMet {
  int line;
};
// This open checks what the work reaches (set by the open, off at the next forget_pages).
void check_as_reached(bool on);
bool checking_as_reached();
// A fault of a tree met by a walk: DamageMet in an open that checks as it reaches (outside the
// trial copy), else the internal error (TreeError code, line).
[[noreturn]] void tree_fault(int code, int line);

// --- nodes
// An index node read in place: the fields of IndexNode without decoding the record.
struct NodeView {
  const unsigned char* p = nullptr;
  static int32_t i32(const unsigned char* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
  }
  int32_t parent() const { return i32(p + NODE_PARENT.at); }
  const unsigned char* key(int i) const { return p + NODE_KEY.of(i); }
  int32_t child(int i) const { return i32(p + NODE_CHILD.of(i)); }
  int32_t data(int i) const { return i32(p + NODE_DATA.of(i)); }
  uint8_t scramble(int i) const { return p[NODE_SCRAMBLE.of(i)]; }
  bool empty_slot(int i) const;
  void decode(IndexNode& out) const {
    IndexNode::decode_into({reinterpret_cast<const char*>(p), INDEX_RECORD_LENGTH}, out);
  }
};
// What stops a tree procedure: the code of the internal-error box (a record outside the file,
// or a bound passed) and the line.
constexpr int ERR_RECORD = 63;
constexpr int ERR_BOUNDS = 9;
struct TreeError {
  int code;
  int line;
};
// Node n as the open table holds it now: the trial copy, or the index file in place; noted in
// the visit log. Throws TreeError (ERR_RECORD, line) when n is no node of the file. In an open
// that checks as it reaches, a node of the file read for the first time must keep its used
// slots first, the key of each entry that is no child entry at or below the key after it, and
// its live records inside the data file; else (or when n is no node) DamageMet.
NodeView node_at(int32_t n, int line);
// Node n reached as the root of a tree: as node_at; there a root that names a parent (a split
// would take that node for one), or that holds nothing beside a data file that holds records, is
// taken for damage (trees emptied; the look at the whole table tells it from a table whose
// records were all deleted and repaired).
NodeView root_at(int32_t n, int line);
// The node that entry i of `parent` (node `parent_node`) leads to: as node_at; there, at its
// first read, it must hold an entry, no key above the entry's, and name `parent_node` its parent
// (a split reads and rewrites the node a child names).
NodeView child_at(NodeView parent, int32_t parent_node, int i, int line);
// As child_at, for a child read through a decoded parent (node `parent_node`) whose entry had
// key `bound`.
void read_child_or_throw(int32_t n, const uint8_t* bound, int32_t parent_node, IndexNode& out, int line);
// Node n decoded into out, as node_at reads it (TreeError likewise).
void read_node_or_throw(int32_t n, IndexNode& out, int line);
// Node n decoded into out; false when n is no node of the file.
bool read_node(int32_t n, IndexNode& out);
// Writes node n: into the trial copy during a trial, else held for commit_index_writes.
void write_node(int32_t n, const IndexNode& node);
// Writes HEADER_BUFFER as index record 1, held as node writes are (nothing during a trial).
void write_header();
// Puts what the batch holds of the index on the file, in the order that keeps its records
// through a power cut: the data file flushed first, the nodes the batch handed out and the
// header, the index flushed when nodes that were there follow, then those in the order of their
// first write, each rewrite in the steps its pieces need (rewrite_steps), the index flushed
// between two steps. Raises the run-time error of a failed write or flush.
void commit_index_writes();

// --- where the disk's sectors cut a node
// A power cut keeps of a write whole sectors of 512 bytes of the file, each as it was before the
// write or after it. Index record n lies at (n - 1) x 1026 in the file: two sector boundaries fall
// inside it (at cut1 and cut2 bytes into it), which make three pieces of it.
constexpr int SECTOR_BYTES = 512;
struct NodePieces {
  int cut1, cut2;  // 0 < cut1 < cut2 < INDEX_RECORD_LENGTH
};
NodePieces node_pieces(int64_t n);
// Does one sector hold slot i's record number of node n whole, and in a scrambled table its
// scramble index with it? Then what a power cut keeps of a rewrite of the node shows them both
// as the one version or the other (the repair takes such a slot's record as it is).
bool slot_in_one_sector(int64_t n, int i, bool scrambled);
// The steps in which a rewrite of node n from `was` to `now` reaches the disk, the pieces of each
// (bit p: piece p), as few as keep every entry that stays in the node (a record of an earlier
// batch) where the repair finds it in any state a power cut leaves of the steps: one step (the
// record written whole) unless the rewrite moves entries across a cut in a way that some state
// would lose one.
std::vector<unsigned> rewrite_steps(int64_t n, const unsigned char* was, const unsigned char* now, bool scrambled);

// --- key definitions
// Key definition k (1..MAX_KEYS) of the open table, decoded once per open.
const KeyDefinition& key_definition(int k);
// Index record k + 1 decoded as a key definition into out, for any key number a caller names
// (1..MAX_KEYS as key_definition; another as the file holds it now).
void load_key_definition(int k, KeyDefinition& out);

// --- the trial copy of an insertion
// Node writes from now until end_trial go to a copy of their own, which node_at reads; the
// batch's writes and the header are not touched.
void begin_trial();
// The trial copy is dropped.
void end_trial();
bool in_trial();

// --- the write clock
// The generation of this open (a new one at each forget_pages).
uint32_t open_generation();
// The count of node writes of this open so far.
uint32_t node_writes();
// Was node n written by this open after its first `writes` node writes?
bool written_since(int32_t n, uint32_t writes);
// While it lives, node_at notes every node it reads in `log`. The log ends with it however the
// walk ends (damage met, an internal error, a failed read): a walk that stopped half-way must not
// leave the pager writing into a log its caller has given up.
struct VisitLog {
  explicit VisitLog(std::vector<int32_t>& log);
  ~VisitLog();
  VisitLog(const VisitLog&) = delete;
  VisitLog& operator=(const VisitLog&) = delete;
};
// Notes node n in the visit log, as read by a caller that took it from an earlier read.
void note_visit(int32_t n);

}  // namespace vmrdb::detail
