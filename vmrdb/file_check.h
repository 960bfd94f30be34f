// A structural check of a table's files for the tests, made on their bytes with a walk of its
// own (not the library's): every node reached once, from one root; every entry in key order
// within its parent's bound; parents named right; no node that no tree reaches; every live
// entry pointing at a whole record that builds its key; every live record listed once under
// every key; no record that looks live (not zero bytes) and no key lists.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "vmrdb/qdb.h"

namespace vmrdb::test {

struct FileCheck {
  std::vector<std::string> problems;  // empty: sound
  int64_t live_records = 0;
  int64_t dead_entries = 0;
  int depth = 0;  // deepest level of a data entry
};

namespace file_check_detail {

inline int32_t i32(std::string_view b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
inline int16_t i16(std::string_view b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                                    static_cast<unsigned char>(b[at + 1]) << 8));
}

// The key a plain record builds under the key definition held in `def` (1026 bytes).
inline std::string key_of(std::string_view def, std::string_view record) {
  std::string key(64, '\0');
  for (int s = 0; s < 26; ++s) {
    const int rpos = i16(def, 936 + 2 * s), kpos = i16(def, 832 + 2 * s), len = i16(def, 884 + 2 * s);
    if (rpos == 0) break;
    for (int i = 0; i < len && rpos - 1 + i < static_cast<int>(record.size()) && kpos - 1 + i < 64; ++i)
      key[static_cast<size_t>(kpos - 1 + i)] = record[static_cast<size_t>(rpos - 1 + i)];
  }
  return key;
}

}  // namespace file_check_detail

// Checks the table whose files are data_path + ".IDX" and ".DAT".
inline FileCheck check_table_files(const std::string& data_path) {
  using namespace file_check_detail;
  FileCheck out;
  auto problem = [&out](const std::string& p) {
    if (out.problems.size() < 20) out.problems.push_back(p);
  };
  std::string idx, dat;
  if (!plat::read_whole_file(data_path + ".IDX", idx) || !plat::read_whole_file(data_path + ".DAT", dat)) {
    problem("files missing");
    return out;
  }
  constexpr size_t R = 1026;
  if (idx.size() % R != 0 || idx.size() < 17 * R) {
    problem("index of " + std::to_string(idx.size()) + " bytes");
    return out;
  }
  const int64_t records = static_cast<int64_t>(idx.size() / R);
  const int keys = i32(idx, 512), next_free = i32(idx, 516), reclen = i16(idx, 520);
  const bool scrambled = static_cast<unsigned char>(idx[522]) == 1;
  if (next_free != records + 1) problem("next free node " + std::to_string(next_free) + ", records " + std::to_string(records));
  if (reclen < 1 || dat.size() % static_cast<size_t>(reclen) != 0) {
    problem("data file of " + std::to_string(dat.size()) + " bytes");
    return out;
  }
  const int64_t whole = static_cast<int64_t>(dat.size()) / reclen;
  auto node = [&](int64_t n) { return std::string_view(idx).substr(static_cast<size_t>(n - 1) * R, R); };
  auto stored = [&](int64_t n) {
    return std::string_view(dat).substr(static_cast<size_t>(n - 1) * reclen, static_cast<size_t>(reclen));
  };
  auto plain = [&](int64_t n, int s) {
    std::string r(stored(n));
    if (scrambled) QDB_CONV_SEQ(r, static_cast<uint8_t>(s));
    return r;
  };
  auto zero = [](std::string_view s) { return s.find_first_not_of('\0') == std::string_view::npos; };

  std::vector<int> reached(static_cast<size_t>(records) + 1, 0);
  std::vector<std::map<int32_t, int>> listed(static_cast<size_t>(keys) + 1);
  for (int k = 1; k <= keys; ++k) {
    const std::string_view def = node(k + 1);
    const int32_t root = i32(def, 988);
    std::string previous;  // the last key met in key order
    // Depth-first in key order, a node's slots in turn and each child at its place: every key
    // lies between the one met before it and its parent's bound.
    auto walk = [&](auto&& self, int32_t n, int32_t parent, std::string_view bound, int depth) -> void {
      auto where = [&] { return "key " + std::to_string(k) + " node " + std::to_string(n); };
      if (n < 18 || n > records) {
        problem(where() + ": outside the index");
        return;
      }
      if (reached[static_cast<size_t>(n)]++) {
        problem(where() + ": reached twice");
        return;
      }
      const std::string_view b = node(n);
      if (i32(b, 0) != parent) problem(where() + ": names parent " + std::to_string(i32(b, 0)));
      bool ended = false;
      for (int i = 0; i < 14; ++i) {
        const std::string_view key = b.substr(4 + 64 * static_cast<size_t>(i), 64);
        const int32_t child = i32(b, 900 + 4 * static_cast<size_t>(i)), data = i32(b, 956 + 4 * static_cast<size_t>(i));
        const int s = static_cast<unsigned char>(b[1012 + static_cast<size_t>(i)]);
        if (zero(key)) {
          ended = true;
          if (i == 0 && parent != 0) problem(where() + ": empty");
          continue;
        }
        if (ended) problem(where() + ": a used slot after an empty one");
        if (key < std::string_view(previous)) problem(where() + ": key out of order at slot " + std::to_string(i));
        if (!bound.empty() && key > bound) problem(where() + ": key above its parent's bound");
        if (child != 0) {
          self(self, child, n, key, depth + 1);
          previous = key;
          continue;
        }
        previous = key;
        if (data == 0) {
          ++out.dead_entries;
          continue;
        }
        out.depth = std::max(out.depth, depth);
        if (data < 1 || data > whole) {
          problem(where() + ": entry of record " + std::to_string(data) + " outside the data file");
          continue;
        }
        const std::string r = plain(data, s);
        if (zero(stored(data)))
          problem(where() + ": live entry of zeroed record " + std::to_string(data));
        else if (key_of(def, r) != key)
          problem(where() + ": entry of record " + std::to_string(data) + " that does not build its key");
        ++listed[static_cast<size_t>(k)][data];
      }
    };
    walk(walk, root, 0, std::string_view(), 0);
  }
  for (int64_t n = 18; n <= records; ++n)
    if (!reached[static_cast<size_t>(n)]) problem("node " + std::to_string(n) + " reached by no tree");
  // Every live record listed once under every key, and nothing else looks live.
  std::set<int32_t> live;
  for (int k = 1; k <= keys; ++k)
    for (const auto& [n, times] : listed[static_cast<size_t>(k)]) {
      if (times != 1) problem("record " + std::to_string(n) + " listed " + std::to_string(times) + " times under key " + std::to_string(k));
      live.insert(n);
    }
  for (int k = 1; k <= keys; ++k)
    for (const int32_t n : live)
      if (!listed[static_cast<size_t>(k)].count(n)) problem("record " + std::to_string(n) + " missing under key " + std::to_string(k));
  for (int64_t n = 1; n <= whole; ++n)
    if (!live.count(static_cast<int32_t>(n)) && !zero(stored(n)))
      problem("record " + std::to_string(n) + " looks live but no key lists it");
  out.live_records = static_cast<int64_t>(live.size());
  return out;
}

}  // namespace vmrdb::test
