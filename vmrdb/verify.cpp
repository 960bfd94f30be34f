// The look at a table's files before it is used: what the structure shows, checked whole once
// for each state of the files (their stamps), so that a table that a copy, a cut, a swapped
// file or a failing disk damaged (damage no writer of ours leaves: a writer that ended in the
// middle of a batch leaves the in-use flag set, and the repair rebuilds) is never read as a
// smaller or an empty one, nor written into.
//
// A table's files are sound when:
//   - every key's tree, walked from its root, reaches only nodes of the index file (18 up to
//     the last record), each at most once in all the trees, none empty but a root, its used
//     slots first and their keys in key order, no key above the bound of the entry that leads
//     down to it, and no deeper than the 4096 levels of a path;
//   - every node of the index file is reached by one of the trees;
//   - every live data entry points at a record of the data file that is not zero bytes and
//     builds the entry's key (unscrambled with the entry's index, the same for all the
//     record's entries), and lists it once under its key;
//   - the keys agree on the records: a record listed under one key is listed under every key.
// A data record that no key lists is no damage (a record refused for a duplicate key stays so),
// unless no key lists any: trees emptied beside a data file that holds records.
//
// What is wrong decides what helps. The rebuild of the index that follows a writer that
// ended (repair.cpp) keeps every record that a key lists and whose key it builds; it helps
// when every record of the data file that is not zero bytes is such a record, and no entry
// points at a record that is gone (past the end of the data file, or zero bytes). Otherwise
// records are gone or were changed, and only a copy of the DataBase folder brings them back.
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
    const char* v = plat::file_view(fn, viewed);
    if (v && viewed >= length) return v;
    error = plat::ERR_DEVICE_IO;
    return nullptr;
  }
  error = plat::get_bytes(fn, 0, static_cast<size_t>(length), buffer);
  if (error == 0 && static_cast<int64_t>(buffer.size()) < length) error = plat::ERR_INPUT_PAST_END;
  return error == 0 ? buffer.data() : nullptr;
}

bool zero_bytes(const char* p, size_t n) {
  return n == 0 || (p[0] == '\0' && std::memcmp(p, p + 1, n - 1) == 0);
}

// One live data entry met in a walk.
struct Met {
  int32_t record;
  int16_t key;
  uint8_t scramble;
  const unsigned char* entry_key;
  int32_t node;
  int16_t slot;
};

}  // namespace

namespace detail {

std::optional<Damage> check_table(int64_t index_length, int64_t data_length) {
  QdbState& S = qdb_state();
  const Texts& t = texts();
  const std::string idx = trimmed(S.INDEX_PATH), dat = trimmed(S.DATA_PATH);
  const IndexHeader& h = S.HEADER_BUFFER;
  const int reclen = h.record_length;
  const int keys = std::clamp<int>(h.key_count, 0, MAX_KEYS);
  const bool scrambled = h.scramble_flag == 1;
  std::string index_buffer, data_buffer;
  int error = 0;
  const char* iv = whole_file(S.INDEX_FILENO, S.TABLE_ON_SERVER, index_length, index_buffer, error);
  if (!iv) check_file(error != 0 ? error : plat::ERR_DEVICE_IO, S.INDEX_FILENO, "QDB_OPEN");
  const char* dv = whole_file(S.DATA_FILENO, S.TABLE_ON_SERVER, data_length, data_buffer, error);
  if (error != 0) check_file(error, S.DATA_FILENO, "QDB_OPEN");
  const int64_t records = index_length / INDEX_RECORD_LENGTH;
  const int64_t whole = data_length / reclen;
  auto node = [&](int64_t n) { return NodeView{reinterpret_cast<const unsigned char*>(iv) + (n - 1) * INDEX_RECORD_LENGTH}; };
  std::array<KeyDefinition, MAX_KEYS + 1> kd;
  for (int k = 1; k <= keys; ++k)
    kd[k] = KeyDefinition::decode({iv + static_cast<size_t>(k) * INDEX_RECORD_LENGTH, INDEX_RECORD_LENGTH});

  std::vector<uint8_t> reached(static_cast<size_t>(records) + 1, 0);
  std::vector<uint16_t> listed(static_cast<size_t>(whole) + 1, 0);
  std::vector<Met> met;
  bool past_end = false, gone = false, broken = false;
  struct Level {
    int32_t node;
    int slot;
    const unsigned char* bound;  // the key of the entry that leads down here (nullptr at a root)
  };
  std::vector<Level> path;
  for (int k = 1; k <= keys; ++k) {
    const unsigned char* previous = nullptr;
    path.assign(1, Level{kd[k].root_node, 0, nullptr});
    reached[static_cast<size_t>(kd[k].root_node)] = 1;
    // A fault is noted and the walk goes on past it: what the other keys still list decides
    // whether the rebuild helps.
    while (!path.empty()) {
      Level& at = path.back();
      const NodeView nd = node(at.node);
      if (at.slot == NODE_SLOTS || nd.empty_slot(at.slot)) {
        // An empty slot ends the used ones: none may follow, and only a root may be empty.
        for (int i = at.slot + 1; i < NODE_SLOTS; ++i) broken = broken || !nd.empty_slot(i);
        broken = broken || (at.slot == 0 && path.size() > 1);
        path.pop_back();
        continue;
      }
      const int i = at.slot++;
      const unsigned char* key = nd.key(i);
      if ((previous && std::memcmp(key, previous, KEY_LENGTH) < 0) ||
          (at.bound && std::memcmp(key, at.bound, KEY_LENGTH) > 0))
        broken = true;
      if (const int32_t child = nd.child(i); child != 0) {
        if (child < FIRST_NODE || child > records || reached[static_cast<size_t>(child)] ||
            path.size() >= static_cast<size_t>(PATH_LEVELS)) {
          broken = true;
          continue;
        }
        reached[static_cast<size_t>(child)] = 1;
        path.push_back(Level{child, 0, key});
        continue;
      }
      previous = key;
      const int32_t r = nd.data(i);
      if (r == 0) continue;  // a dead entry
      if (r < 0 || r > whole) {
        past_end = true;
        continue;
      }
      if (zero_bytes(dv + static_cast<size_t>(r - 1) * reclen, static_cast<size_t>(reclen))) {
        gone = true;
        continue;
      }
      uint16_t& keys_of = listed[static_cast<size_t>(r)];
      if (keys_of & (1u << k)) {
        broken = true;
        continue;
      }
      keys_of = static_cast<uint16_t>(keys_of | 1u << k);
      met.push_back({r, static_cast<int16_t>(k), nd.scramble(i), key, at.node, static_cast<int16_t>(i)});
    }
  }
  if (past_end || gone) return Damage{t.data_broken, t.records_gone, dat, false};
  for (int64_t n = FIRST_NODE; n <= records && !broken; ++n) broken = !reached[static_cast<size_t>(n)];

  // Every entry's record builds its key: each record unscrambled once for each index its
  // entries hold.
  std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) {
    return a.record != b.record ? a.record < b.record : a.scramble < b.scramble;
  });
  std::vector<uint8_t> kept(static_cast<size_t>(whole) + 1, 0);  // 1: the rebuild keeps it
  bool unbuilt = false;
  std::string plain;
  for (size_t a = 0; a < met.size(); ++a) {
    const Met& m = met[a];
    if (a == 0 || met[a - 1].record != m.record || met[a - 1].scramble != m.scramble) {
      plain.assign(dv + static_cast<size_t>(m.record - 1) * reclen, static_cast<size_t>(reclen));
      if (scrambled && m.scramble >= 1 && m.scramble <= 8) QDB_CONV_SEQ(plain, m.scramble);
    }
    const bool builds = (!scrambled || (m.scramble >= 1 && m.scramble <= 8)) && builds_key(kd[m.key], plain, m.entry_key);
    unbuilt = unbuilt || !builds;
    if (builds) kept[static_cast<size_t>(m.record)] = 1;
  }
  const uint16_t all_keys = static_cast<uint16_t>(((1u << keys) - 1) << 1);
  bool disagree = false;
  for (int64_t r = 1; r <= whole && !disagree; ++r)
    disagree = listed[static_cast<size_t>(r)] != 0 && listed[static_cast<size_t>(r)] != all_keys;
  // Trees that list nothing beside a data file that holds records were emptied: read so, the
  // table would pass for a new one.
  if (keys > 0 && met.empty()) {
    for (int64_t r = 1; r <= whole; ++r)
      if (!zero_bytes(dv + static_cast<size_t>(r - 1) * reclen, static_cast<size_t>(reclen)))
        return Damage{t.index_broken, t.records_unlisted, idx, false};
  }
  if (!unbuilt && !disagree && !broken) {
    // A batch that deletes or updates records finds their entries where this look met them,
    // instead of walking the entries of each key value up to them.
    std::array<std::vector<QdbState::SeenEntry>*, MAX_KEYS + 1> seen{};
    for (int k = 1; k <= keys; ++k) seen[static_cast<size_t>(k)] = &entries_met(k);
    for (const Met& m : met) note_met(*seen[static_cast<size_t>(m.key)], m.record, m.node, m.slot);
    return std::nullopt;
  }
  // The rebuild keeps a record that an entry lists under a key it builds: it helps when that
  // is every record the data file holds.
  for (int64_t r = 1; r <= whole; ++r)
    if (!kept[static_cast<size_t>(r)] && !zero_bytes(dv + static_cast<size_t>(r - 1) * reclen, static_cast<size_t>(reclen)))
      return Damage{t.data_broken, t.records_changed, dat, false};
  return Damage{t.index_broken, broken ? t.nodes_broken : unbuilt ? t.entries_changed : t.keys_disagree, idx, true};
}

}  // namespace detail

}  // namespace vmrdb
