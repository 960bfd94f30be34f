// The power-cut explorer: what a power cut can leave of a table, and whether the next open
// makes of it what the crash model promises. For the tests (a sample with a fixed seed) and
// the full run (bench/powercut_bench.cpp).
//
// The tables are shaped like the application's seven (record lengths and keys copied below as
// test data): one, two and three keys, scrambled or plain. A mixed workload (36 batches: inserts
// at either edge of the key range and inside it, runs into one gap, a key deleted before put back,
// updates that move records under keys 2 and 3, deletes; some 100 records, so nodes split every
// way) runs once with the file layer's trace seam on: every write, truncation and durable flush
// of the catalogue, the index and the data file is recorded. A power cut after any event leaves,
// of each file, what its last flush made durable, and of its writes since any part in any order:
//   - whole writes: none of them, all, random subsets, or all with the last one torn at a
//     512-byte sector boundary (a kill keeps them all);
//   - sector pieces: each 512-byte sector of each write since the flush kept or lost;
//   - torn writes: each write since the flush lost, kept, or kept only up to a sector boundary or
//     only from one on (its first or its last sectors).
// Each such disk state is written into the DataBase folder and opened (the in-use flag, set
// and flushed before a batch's first write, makes the open repair), every key read whole and
// compared with a model: the finished batches exactly, each record of the batch under way as
// it was before the batch or after it, nothing that no batch wrote; and the files checked by
// the structural check of file_check.h. A record the batch under way was rewriting in place
// that comes back torn (bytes of the old and the new content) is counted apart: E1, which needs
// a copy or a checksum the format lacks.
//
// A second workload records a repair itself (of a table left by a power cut in a splitting
// insert) and explores the power cuts inside it in the same way; a rename there reaches the
// disk only with the flush of its folder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/scripted.h"
#include "vmrdb/file_check.h"
#include "vmrdb/qdb.h"

namespace vmrdb::test::powercut {

constexpr int SECTOR = 512;
const std::string CATALOGUE = ".\\DataBase\\PC.QDB";
const std::string TABLE = "PC";
const std::string DATA_PATH = ".\\DataBase\\PC";
const std::string PASSWORD = "pc";

// A field of a key: where it goes in the key and where it lies in the record (from 1).
struct Part {
  int key_pos, length, rec_pos;
};
// The shape of a table: its record length and its keys (keys[0] is key 1).
struct Shape {
  std::string name;
  int reclen;
  std::vector<std::vector<Part>> keys;
};
// The application's seven tables as this library sees them (copied as test data: the library
// knows nothing of the application). Key 1's first field holds a record's code; a second field
// of key 1 a value the code decides; key 2's first field a group, key 3's a name, which updates
// change.
inline const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"CONTROLMASTER", 288, {{{1, 32, 1}}}},
      {"BUSYOMASTER", 42, {{{1, 2, 1}}}},
      {"SYAINMASTER", 234, {{{1, 8, 1}}, {{1, 20, 29}}, {{1, 16, 49}}}},
      {"SYONINTANTOUMASTER", 86, {{{1, 2, 1}}}},
      {"SHINSEITRAN", 102, {{{1, 8, 1}}, {{1, 8, 9}}}},
      {"ZANGYOUSHINSEITRAN", 317, {{{1, 8, 1}}, {{1, 8, 9}}}},
      {"KINSHINSEITRAN", 521, {{{1, 8, 1}, {9, 1, 37}}, {{1, 8, 9}, {9, 1, 37}}}},
  };
  return all;
}
inline const Shape* shape_named(const std::string& name) {
  for (const Shape& s : shapes())
    if (s.name == name) return &s;
  return nullptr;
}
inline int key_count(const Shape& s) { return static_cast<int>(s.keys.size()); }

// The three files of the table's database (and the repair's new index).
enum class File { Catalogue, Index, Data, NewIndex, None };
inline File file_of(const std::string& os_path) {
  auto ends = [&](const char* tail) {
    const std::string t(tail);
    return os_path.size() >= t.size() && os_path.compare(os_path.size() - t.size(), t.size(), t) == 0;
  };
  if (ends("/PC.QDB")) return File::Catalogue;
  if (ends("/PC.IDX")) return File::Index;
  if (ends("/PC.DAT")) return File::Data;
  if (ends("/PC.IDX.NEW")) return File::NewIndex;
  return File::None;
}
inline std::string path_of(File f) {
  switch (f) {
    case File::Catalogue: return CATALOGUE;
    case File::Index: return DATA_PATH + ".IDX";
    case File::Data: return DATA_PATH + ".DAT";
    case File::NewIndex: return DATA_PATH + ".IDX.NEW";
    case File::None: break;
  }
  return {};
}
constexpr File FILES[] = {File::Catalogue, File::Index, File::Data, File::NewIndex};

struct Event {
  plat::FileEvent::Kind kind;
  File file;
  int64_t offset;
  std::string bytes;
  File to;  // Rename
};

// Codes are written in the code field in base 62 ("0-9A-Za-z", in byte order), padded with
// '0' in front: the order of the codes is the order of the keys, in a field of two bytes too.
constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline std::string code_text(int code, int width) {
  std::string t(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0 && code > 0; --i, code /= 62) t[static_cast<size_t>(i)] = DIGITS[code % 62];
  return t;
}
inline void put_field(std::string& r, const Part& p, const std::string& value) {
  for (int i = 0; i < p.length && p.rec_pos - 1 + i < static_cast<int>(r.size()); ++i)
    r[static_cast<size_t>(p.rec_pos - 1 + i)] = i < static_cast<int>(value.size()) ? value[static_cast<size_t>(i)] : ' ';
}

// A record of the shape: the code in key 1's first field (a second field of key 1 follows from
// the code), the group in key 2's first field, the name in key 3's, and every other byte drawn
// from `payload` (two payloads give other bytes nearly everywhere: a torn record shows bytes of
// both versions).
inline std::string record(const Shape& s, int code, int group, int name, const std::string& payload) {
  uint32_t h = 2166136261u;
  for (const char c : payload) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  std::string r(static_cast<size_t>(s.reclen), '.');
  for (size_t i = 0; i < r.size(); ++i) r[i] = DIGITS[(h + i * 131) % 62];
  if (s.keys.size() > 1) put_field(r, s.keys[1][0], "G" + std::to_string(group));
  if (s.keys.size() > 2) put_field(r, s.keys[2][0], "N" + std::to_string(100 + name % 900));
  for (size_t p = 1; p < s.keys[0].size(); ++p) put_field(r, s.keys[0][p], std::string(1, static_cast<char>('A' + code % 3)));
  put_field(r, s.keys[0][0], code_text(code, s.keys[0][0].length));
  return r;
}
inline int code_of(const Shape& s, const std::string& r) {
  const Part& p = s.keys[0][0];
  int code = 0;
  for (int i = 0; i < p.length && p.rec_pos - 1 + i < static_cast<int>(r.size()); ++i) {
    const char* at = std::strchr(DIGITS, r[static_cast<size_t>(p.rec_pos - 1 + i)]);
    code = code * 62 + (at && *at ? static_cast<int>(at - DIGITS) : 0);
  }
  return code;
}
// The key a record builds under key k, as the library builds it.
inline std::string key_of(const Shape& s, int k, const std::string& r) {
  std::string key(64, '\0');
  for (const Part& p : s.keys[static_cast<size_t>(k - 1)])
    for (int i = 0; i < p.length && p.rec_pos - 1 + i < static_cast<int>(r.size()) && p.key_pos - 1 + i < 64; ++i)
      key[static_cast<size_t>(p.key_pos - 1 + i)] = r[static_cast<size_t>(p.rec_pos - 1 + i)];
  return key;
}

using Model = std::map<int, std::string>;  // by code

struct Op {
  enum Kind { Insert, Update, Delete } kind;
  std::vector<std::string> records;
};

// 36 batches on some 100 records: twelve rounds of an insert, an update of four records (moved
// under keys 2 and 3) and a delete of three. The inserts take turns: codes above every code (the
// right edge), codes in gaps between codes (inside the range: entries shifted in their nodes),
// codes below every code (the left edge: splits downwards), and a run of codes into one gap, a
// code deleted earlier among them (its dead entry taken again).
inline std::vector<Op> workload(const Shape& s) {
  std::vector<Op> ops;
  std::mt19937 rng(37);
  Model live;
  std::vector<int> deleted;
  for (int b = 0; b < 12; ++b) {
    Op ins{Op::Insert, {}};
    const int count = b < 4 ? 12 : 7;
    std::vector<int> codes;
    auto fresh = [&](int c) {
      return c > 0 && !live.count(c) && std::find(codes.begin(), codes.end(), c) == codes.end() &&
             std::find(deleted.begin(), deleted.end(), c) == deleted.end();
    };
    if (live.empty() || b % 4 == 0) {
      for (int c = live.empty() ? 2000 : live.rbegin()->first; static_cast<int>(codes.size()) < count;)
        if (fresh(c += 10)) codes.push_back(c);
    } else if (b % 4 == 2) {
      for (int c = live.begin()->first; static_cast<int>(codes.size()) < count;)
        if (fresh(c -= 10)) codes.push_back(c);
    } else if (b % 4 == 1) {
      for (int tries = 0; static_cast<int>(codes.size()) < count && tries < 1000; ++tries) {
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        const int c = it->first + 1 + static_cast<int>(rng() % 9);
        if (fresh(c)) codes.push_back(c);
      }
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      int c = it->first;
      if (!deleted.empty()) {
        codes.push_back(deleted.front());
        deleted.erase(deleted.begin());
      }
      for (int tries = 0; static_cast<int>(codes.size()) < count && tries < 100; ++tries)
        if (fresh(++c)) codes.push_back(c);
    }
    for (const int code : codes) {
      ins.records.push_back(record(s, code, code % 3, code % 17, "v0-" + std::to_string(b) + "/" + std::to_string(code)));
      live[code] = ins.records.back();
    }
    ops.push_back(ins);
    Op upd{Op::Update, {}};
    for (int i = 0; i < 4 && !live.empty(); ++i) {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      const int code = it->first;
      const std::string r = record(s, code, (code + b + 1) % 3, (code + 5 * b) % 17, "v1-" + std::to_string(b) + "/" + std::to_string(code));
      if (std::find_if(upd.records.begin(), upd.records.end(), [&](const std::string& x) { return code_of(s, x) == code; }) !=
          upd.records.end())
        continue;
      upd.records.push_back(r);
      live[code] = r;
    }
    ops.push_back(upd);
    Op del{Op::Delete, {}};
    for (int i = 0; i < 3 && live.size() > 10; ++i) {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      del.records.push_back(it->second);
      deleted.push_back(it->first);
      live.erase(it);
    }
    ops.push_back(del);
  }
  return ops;
}

inline Model after(const Shape& s, Model m, const Op& op) {
  for (const std::string& r : op.records) {
    if (op.kind == Op::Delete)
      m.erase(code_of(s, r));
    else
      m[code_of(s, r)] = r;
  }
  return m;
}

// The files as bytes, and which exist (the new index of a repair only for a while).
struct Disk {
  std::map<File, std::string> bytes;
  std::set<File> present;
  bool operator<(const Disk& o) const { return std::tie(bytes, present) < std::tie(o.bytes, o.present); }
};

inline void apply_write(std::string& content, int64_t offset, std::string_view bytes) {
  const size_t end = static_cast<size_t>(offset) + bytes.size();
  if (content.size() < end) content.resize(end, '\0');
  std::copy(bytes.begin(), bytes.end(), content.begin() + offset);
}

// A recording: the disk before, the events, and where each batch (or the repair) begins.
struct Recording {
  Shape shape;
  Disk base;
  std::vector<Event> events;
  std::vector<size_t> start;  // event index where batch b begins; start.back() = the end
  std::vector<Model> before;  // the model before batch b, and after the last
  std::vector<Op> ops;
};

// Library calls of a batch, through a fresh transaction file.
inline float run_batch(const Op& op) {
  const int fn = static_cast<int>(QDB_CREATE_TRAN(TABLE));
  if (fn <= 0) return 0;
  for (size_t i = 0; i < op.records.size(); ++i)
    if (plat::put_record(fn, static_cast<int64_t>(i + 1), op.records[i]) != 0) return 0;
  if (plat::close_file(fn) != 0) return 0;
  return op.kind == Op::Insert ? QDB_INSERT_RECORDS(TABLE) : op.kind == Op::Update ? QDB_UPDATE_RECORDS(TABLE)
                                                                                     : QDB_DELETE_RECORDS(TABLE);
}

inline std::string read_file(const std::string& path) {
  std::string b;
  (void)plat::read_whole_file(path, b);
  return b;
}

inline Disk disk_now() {
  Disk d;
  for (File f : FILES)
    if (plat::file_exists(path_of(f))) {
      d.bytes[f] = read_file(path_of(f));
      d.present.insert(f);
    }
  return d;
}

// Writes a disk state into the DataBase folder, the library started afresh.
inline void put_disk(const Disk& d) {
  testing::reset();
  plat::close_all_files();
  for (File f : FILES) {
    if (d.present.count(f)) {
      auto it = d.bytes.find(f);
      (void)plat::write_whole_file(path_of(f), it == d.bytes.end() ? std::string() : it->second);
    } else {
      (void)plat::delete_file(path_of(f));
    }
  }
}

inline void make_table(const Shape& shape, bool scrambled) {
  testing::reset();
  plat::close_all_files();
  for (File f : FILES) (void)plat::delete_file(path_of(f));
  (void)plat::delete_file(DATA_PATH + ".DAT");
  (void)QDB_CREATE_DATABASE(CATALOGUE, PASSWORD);
  (void)QDB_INSERT_DATABASE(CATALOGUE, TABLE, DATA_PATH);
  (void)QDB_OPEN_DATABASE(CATALOGUE, PASSWORD);
  IndexHeader h;
  h.key_count = key_count(shape);
  h.record_length = static_cast<int16_t>(shape.reclen);
  h.scramble_flag = scrambled ? 1 : 0;
  (void)QDB_CREATE_HEAD(TABLE, h);
  for (size_t k = 0; k < shape.keys.size(); ++k) {
    KeyDefinition kd;
    for (size_t f = 0; f < shape.keys[k].size(); ++f) {
      char name[48];
      std::snprintf(name, sizeof name, "F%zu%zu", k, f);
      kd.set_name(static_cast<int>(f), name);
      kd.key_positions[f] = static_cast<int16_t>(shape.keys[k][f].key_pos);
      kd.lengths[f] = static_cast<int16_t>(shape.keys[k][f].length);
      kd.record_positions[f] = static_cast<int16_t>(shape.keys[k][f].rec_pos);
    }
    (void)QDB_CREATE_KEY(static_cast<int16_t>(k + 1), kd);
  }
}

// Runs the batches from an empty table with the trace seam on (the flushes recorded, not made:
// a power cut is what the explorer plays, and the disk's own flush only costs time).
inline Recording record_batches(const Shape& shape, bool scrambled, std::vector<Op> ops) {
  Recording rec;
  rec.shape = shape;
  rec.ops = std::move(ops);
  plat::set_durable_flush_seam([](int) { return false; });
  make_table(shape, scrambled);
  rec.base = disk_now();
  plat::set_trace_seam([&rec](const plat::FileEvent& e) {
    const File f = file_of(e.path);
    if (f == File::None && e.kind != plat::FileEvent::Kind::FolderFlush) return;
    rec.events.push_back({e.kind, f, e.offset, e.bytes, e.kind == plat::FileEvent::Kind::Rename ? file_of(e.to) : File::None});
  });
  Model m;
  for (const Op& op : rec.ops) {
    rec.start.push_back(rec.events.size());
    rec.before.push_back(m);
    if (run_batch(op) != -1) std::fprintf(stderr, "powercut: a batch of the workload failed\n");
    m = after(shape, m, op);
  }
  rec.start.push_back(rec.events.size());
  rec.before.push_back(m);
  plat::set_trace_seam(nullptr);
  plat::set_durable_flush_seam(nullptr);
  return rec;
}

inline Recording record_workload(const Shape& shape, bool scrambled) {
  return record_batches(shape, scrambled, workload(shape));
}

// What one disk state is made of at a crash before event `cut`: per file, what its last flush
// made durable, and its writes since (event indices).
struct Pending {
  Disk durable;
  std::vector<size_t> writes;  // Write and Truncate events since their file's last flush, in order
  std::vector<size_t> renames;  // renames since their folder's last flush
};

inline Pending pending_at(const Recording& rec, size_t cut) {
  Pending p;
  p.durable = rec.base;
  // Per file the index of its last flush before the cut; a folder flush makes renames durable.
  std::map<File, size_t> last_flush;
  size_t last_folder_flush = 0;
  bool folder_flushed = false;
  for (size_t i = 0; i < cut; ++i) {
    const Event& e = rec.events[i];
    if (e.kind == plat::FileEvent::Kind::Flush) last_flush[e.file] = i + 1;
    if (e.kind == plat::FileEvent::Kind::FolderFlush) last_folder_flush = i + 1, folder_flushed = true;
  }
  (void)folder_flushed;
  // Files as the durable part leaves them: their flushed writes, and the renames and creations
  // a folder flush made durable.
  std::map<File, std::string>& bytes = p.durable.bytes;
  for (size_t i = 0; i < cut; ++i) {
    const Event& e = rec.events[i];
    const bool flushed = last_flush.count(e.file) && i < last_flush[e.file];
    switch (e.kind) {
      case plat::FileEvent::Kind::Write:
      case plat::FileEvent::Kind::Truncate:
        if (flushed) {
          if (e.kind == plat::FileEvent::Kind::Write)
            apply_write(bytes[e.file], e.offset, e.bytes);
          else
            bytes[e.file].resize(static_cast<size_t>(e.offset), '\0');
        } else {
          p.writes.push_back(i);
        }
        break;
      case plat::FileEvent::Kind::Create:
        p.durable.present.insert(e.file);
        bytes[e.file].clear();
        break;
      case plat::FileEvent::Kind::Rename:
        if (i < last_folder_flush) {
          // The new name holds what the old one held (its flushed content) from here on; the
          // writes to the new file are flushed before a repair renames it.
          bytes[e.to] = bytes[e.file];
          p.durable.present.insert(e.to);
          p.durable.present.erase(e.file);
          bytes.erase(e.file);
          last_flush[e.to] = last_flush.count(e.file) ? last_flush[e.file] : 0;
        } else {
          p.renames.push_back(i);
        }
        break;
      case plat::FileEvent::Kind::Remove:
        if (i < last_folder_flush) {
          p.durable.present.erase(e.file);
          bytes.erase(e.file);
        }
        break;
      default:
        break;
    }
  }
  return p;
}

// A choice of what of the pending writes reached the disk: per write, the sector pieces kept
// (a write whole: all its pieces).
struct Choice {
  std::vector<std::vector<bool>> pieces;  // by pending write, by piece
  std::vector<bool> renames;
};

inline std::vector<std::pair<int64_t, int64_t>> pieces_of(const Event& e) {
  std::vector<std::pair<int64_t, int64_t>> out;
  if (e.kind != plat::FileEvent::Kind::Write) return {{0, 0}};
  int64_t at = e.offset;
  const int64_t end = e.offset + static_cast<int64_t>(e.bytes.size());
  while (at < end) {
    const int64_t next = std::min(end, (at / SECTOR + 1) * SECTOR);
    out.emplace_back(at, next);
    at = next;
  }
  if (out.empty()) out.emplace_back(e.offset, e.offset);
  return out;
}

inline Disk build(const Recording& rec, const Pending& p, const Choice& c) {
  Disk d = p.durable;
  // Renames that reached the disk, in order, before the writes that follow them are applied to
  // the file under its new name (a repair writes the new file before it renames it).
  std::map<File, File> moved;
  for (size_t r = 0; r < p.renames.size(); ++r) {
    if (!c.renames[r]) continue;
    const Event& e = rec.events[p.renames[r]];
    d.bytes[e.to] = d.bytes[e.file];
    d.present.insert(e.to);
    d.present.erase(e.file);
    d.bytes.erase(e.file);
  }
  for (size_t w = 0; w < p.writes.size(); ++w) {
    const Event& e = rec.events[p.writes[w]];
    File f = e.file;
    if (!d.present.count(f)) continue;
    if (e.kind == plat::FileEvent::Kind::Truncate) {
      if (c.pieces[w][0]) d.bytes[f].resize(static_cast<size_t>(e.offset), '\0');
      continue;
    }
    const auto ps = pieces_of(e);
    for (size_t k = 0; k < ps.size(); ++k)
      if (c.pieces[w][k])
        apply_write(d.bytes[f], ps[k].first,
                    std::string_view(e.bytes).substr(static_cast<size_t>(ps[k].first - e.offset),
                                                     static_cast<size_t>(ps[k].second - ps[k].first)));
  }
  return d;
}

// What a state came to after the next open.
struct Verdict {
  int finished_lost = 0;      // a record of a finished batch missing or changed
  int batch_torn = 0;         // a record of the batch under way neither before nor after it
  int e1 = 0;                 // ... torn in an in-place rewrite (old and new bytes): E1
  int unwritten = 0;          // a record listed that no batch wrote
  int keys_disagree = 0;      // the keys do not list the same records, or not in order
  int check_failed = 0;       // the files fail the structural check
  int open_failed = 0;        // the open refused the table or failed
  std::string first;          // what went wrong first, for the report
  bool clean() const {
    return finished_lost + batch_torn + unwritten + keys_disagree + check_failed + open_failed == 0;
  }
};

inline std::vector<std::string> all_by(int k, bool& ok) {
  const float selected = QDB_SELECT_RECORDS(TABLE, static_cast<int16_t>(k), std::string(64, '\0'), std::string(64, '\xFF'));
  std::vector<std::string> out;
  ok = QDB_LAST_SELECT_OUTCOME() != SelectOutcome::Failed;
  if (!qdb_ok(selected)) return out;
  const int fn = static_cast<int>(QDB_OPEN_TRAN(TABLE));
  if (fn <= 0) {
    ok = false;
    return out;
  }
  std::string r;
  int64_t count = 0;
  if (plat::record_count(fn, count) != 0) ok = false;
  for (int64_t i = 1; i <= count; ++i)
    if (plat::get_record(fn, i, r) == 0) out.push_back(r);
  plat::close_file(fn);
  return out;
}

// Opens a state and compares it with the model: `before` the table before the batch under way
// (`op`; nullptr between batches).
inline Verdict check(const Shape& shape, const Disk& d, const Model& before, const Op* op) {
  Verdict v;
  auto note = [&](int& counter, const std::string& what) {
    ++counter;
    if (v.first.empty()) v.first = what;
  };
  put_disk(d);
  if (!qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) {
    note(v.open_failed, "catalogue");
    return v;
  }
  auto* scripted = dynamic_cast<plat::ScriptedEnv*>(&plat::env());
  if (scripted) scripted->boxes.clear();
  bool ok = true;
  const std::vector<std::string> by1 = all_by(1, ok);
  if (!ok) {
    note(v.open_failed, "open" + (scripted && !scripted->boxes.empty() ? ": " + plat::to_utf8(scripted->boxes[0].text) : std::string()));
    return v;
  }
  Model got;
  for (const std::string& r : by1)
    if (!got.emplace(code_of(shape, r), r).second) note(v.keys_disagree, "record " + std::to_string(code_of(shape, r)) + " listed twice");
  std::map<int, const std::string*> in_batch;
  if (op)
    for (const std::string& r : op->records) in_batch[code_of(shape, r)] = &r;
  std::set<int> codes;
  for (const auto& [c, r] : before) codes.insert(c);
  for (const auto& [c, r] : got) codes.insert(c);
  for (const auto& [c, r] : in_batch) codes.insert(c);
  for (const int c : codes) {
    const auto b = before.find(c);
    const auto g = got.find(c);
    const std::optional<std::string> old = b == before.end() ? std::nullopt : std::optional(b->second);
    const std::optional<std::string> now = g == got.end() ? std::nullopt : std::optional(g->second);
    if (!in_batch.count(c)) {
      if (old != now) note(old ? v.finished_lost : v.unwritten, "record " + std::to_string(c) + (old ? " of a finished batch" : " that no batch wrote"));
      continue;
    }
    const std::optional<std::string> next =
        op->kind == Op::Delete ? std::nullopt : std::optional(*in_batch[c]);
    if (now == old || now == next) continue;
    if (!now) {
      note(v.batch_torn, "record " + std::to_string(c) + " of the batch under way lost");
      continue;
    }
    // Torn: every byte the old or the new content's; in an in-place rewrite, E1.
    bool mixed = old && next && now->size() == old->size();
    for (size_t i = 0; mixed && i < now->size(); ++i) mixed = (*now)[i] == (*old)[i] || (*now)[i] == (*next)[i];
    if (mixed && op->kind == Op::Update)
      ++v.e1;
    else
      note(v.batch_torn, "record " + std::to_string(c) + " of the batch under way torn");
  }
  for (int k = 2; k <= key_count(shape); ++k) {
    std::vector<std::string> byk = all_by(k, ok);
    if (!ok) {
      note(v.open_failed, "open by key " + std::to_string(k));
      continue;
    }
    if (!std::is_sorted(byk.begin(), byk.end(), [&](const std::string& a, const std::string& b) { return key_of(shape, k, a) < key_of(shape, k, b); }))
      note(v.keys_disagree, "key " + std::to_string(k) + " out of order");
    std::sort(byk.begin(), byk.end());
    std::vector<std::string> want = by1;
    std::sort(want.begin(), want.end());
    if (byk != want) note(v.keys_disagree, "key " + std::to_string(k) + " lists other records");
  }
  testing::reset();
  plat::close_all_files();
  const FileCheck fc = check_table_files(DATA_PATH);
  if (!fc.problems.empty()) note(v.check_failed, "structural check: " + fc.problems.front());
  return v;
}

// The states the explorer builds at one crash point.
enum class Kind { WholeWrites, SectorPieces, TornWrites };
constexpr Kind KINDS[] = {Kind::WholeWrites, Kind::SectorPieces, Kind::TornWrites};
inline const char* kind_name(Kind k) {
  return k == Kind::WholeWrites ? "whole writes" : k == Kind::SectorPieces ? "sector pieces" : "torn writes";
}

struct Totals {
  int64_t states = 0, distinct = 0, e1 = 0;
  int64_t finished_lost = 0, batch_torn = 0, unwritten = 0, keys_disagree = 0, check_failed = 0, open_failed = 0;
  std::vector<std::string> examples;
  int64_t violations() const { return finished_lost + batch_torn + unwritten + keys_disagree + check_failed + open_failed; }
  void add(const Verdict& v, const std::string& where) {
    ++states;
    e1 += v.e1;
    finished_lost += v.finished_lost;
    batch_torn += v.batch_torn;
    unwritten += v.unwritten;
    keys_disagree += v.keys_disagree;
    check_failed += v.check_failed;
    open_failed += v.open_failed;
    if (!v.clean() && examples.size() < 10) examples.push_back(where + ": " + v.first);
  }
  void add(const Totals& o) {
    states += o.states;
    distinct += o.distinct;
    e1 += o.e1;
    finished_lost += o.finished_lost;
    batch_torn += o.batch_torn;
    unwritten += o.unwritten;
    keys_disagree += o.keys_disagree;
    check_failed += o.check_failed;
    open_failed += o.open_failed;
    for (const std::string& e : o.examples)
      if (examples.size() < 10) examples.push_back(e);
  }
  std::string summary() const {
    char b[400];
    std::snprintf(b, sizeof b,
                  "%lld states (%lld distinct): finished records lost %lld, batch records torn %lld, records no batch "
                  "wrote %lld, keys disagreeing %lld, structural check failed %lld, open failed %lld; E1 %lld",
                  static_cast<long long>(states), static_cast<long long>(distinct), static_cast<long long>(finished_lost),
                  static_cast<long long>(batch_torn), static_cast<long long>(unwritten),
                  static_cast<long long>(keys_disagree), static_cast<long long>(check_failed),
                  static_cast<long long>(open_failed), static_cast<long long>(e1));
    return b;
  }
};

// The choices made at crash point `cut` (events [0, cut) happened): `samples` random ones of the
// kind, and for whole writes also none, all, and the last torn at each sector boundary.
inline std::vector<Choice> choices(const Recording& rec, const Pending& p, size_t cut, Kind kind, int samples,
                                   std::mt19937& rng) {
  std::vector<Choice> out;
  auto make = [&](const std::function<bool(size_t w, size_t piece, size_t pieces)>& keep, bool rename_kept) {
    Choice c;
    for (size_t w = 0; w < p.writes.size(); ++w) {
      const size_t n = pieces_of(rec.events[p.writes[w]]).size();
      std::vector<bool> k(n);
      for (size_t i = 0; i < n; ++i) k[i] = keep(w, i, n);
      c.pieces.push_back(std::move(k));
    }
    c.renames.assign(p.renames.size(), rename_kept);
    out.push_back(std::move(c));
  };
  if (kind == Kind::WholeWrites) {
    make([](size_t, size_t, size_t) { return true; }, true);
    make([](size_t, size_t, size_t) { return false; }, false);
    for (int s = 0; s < samples; ++s) {
      std::vector<bool> whole(p.writes.size());
      for (size_t w = 0; w < whole.size(); ++w) whole[w] = rng() % 2;
      const bool rename = rng() % 2;
      make([&whole](size_t w, size_t, size_t) { return whole[w]; }, rename);
    }
    // The last write torn: its first sectors kept, the rest not.
    if (!p.writes.empty() && p.writes.back() + 1 == cut) {
      const size_t n = pieces_of(rec.events[p.writes.back()]).size();
      for (size_t keep = 1; keep < n; ++keep)
        make([&](size_t w, size_t i, size_t) { return w + 1 < p.writes.size() || i < keep; }, true);
    }
  } else if (kind == Kind::SectorPieces) {
    for (int s = 0; s < samples; ++s) {
      const unsigned bias = 1 + rng() % 3;  // kept with 1/4, 2/4 or 3/4
      make([&](size_t, size_t, size_t) { return rng() % 4 < bias; }, rng() % 2);
    }
  } else {
    // Each write lost, kept, or torn at a sector boundary: its first sectors kept and not the
    // rest, or its last ones; first every write torn the same way, then each its own way.
    std::vector<std::pair<int, size_t>> how(p.writes.size());  // 0 lost, 1 kept, 2 first, 3 last; and where
    auto torn = [&](size_t w, size_t i, size_t n) {
      const auto [way, at] = how[w];
      if (way < 2 || n < 2) return way != 0;
      const size_t cut = 1 + at % (n - 1);
      return way == 2 ? i < cut : i >= cut;
    };
    for (int s = 0; s < samples; ++s) {
      const int same = s < 2 ? 2 + s : -1;
      for (auto& h : how) h = {same >= 0 ? same : static_cast<int>(rng() % 4), rng()};
      make(torn, rng() % 2);
    }
  }
  return out;
}

// Explores the recording: `points` crash points drawn with the seed (0: every event of every
// batch), each with the choices of the kind. Each disk state is checked once.
inline Totals explore(const Recording& rec, Kind kind, size_t points, int samples, uint32_t seed,
                      const std::function<void(const Totals&)>& progress = nullptr) {
  Totals t;
  std::mt19937 rng(seed);
  // The states are played, not lived: the disk's own flush only costs time.
  plat::set_durable_flush_seam([](int) { return false; });
  std::set<Disk> seen;
  std::vector<size_t> cuts;
  for (size_t cut = 1; cut <= rec.events.size(); ++cut) cuts.push_back(cut);
  if (points != 0 && points < cuts.size()) {
    std::shuffle(cuts.begin(), cuts.end(), rng);
    cuts.resize(points);
    std::sort(cuts.begin(), cuts.end());
  }
  for (size_t cut : cuts) {
    size_t b = 0;
    while (b + 1 < rec.start.size() && rec.start[b + 1] < cut) ++b;
    const Op* op = b < rec.ops.size() ? &rec.ops[b] : nullptr;
    const Pending p = pending_at(rec, cut);
    for (const Choice& c : choices(rec, p, cut, kind, samples, rng)) {
      Disk d = build(rec, p, c);
      if (!seen.insert(d).second) continue;
      const Verdict v = check(rec.shape, d, rec.before[b], op);
      t.add(v, "batch " + std::to_string(b) + " event " + std::to_string(cut));
    }
    if (progress) progress(t);
  }
  t.distinct = static_cast<int64_t>(seen.size());
  plat::set_durable_flush_seam(nullptr);
  return t;
}

// Power cuts inside a repair: a splitting insert of the workload stopped half-way (its writes
// so far on the disk, the flag set), the repair of the next open recorded, and the states a
// power cut in it could leave explored as above (every kind of state).
inline Totals explore_repair(const Shape& shape, bool scrambled, int samples, uint32_t seed) {
  const Recording w = record_workload(shape, scrambled);
  size_t b = 0;
  for (size_t i = 0; i < w.ops.size(); ++i)
    if (w.ops[i].kind == Op::Insert && w.start[i + 1] - w.start[i] > w.start[b + 1] - w.start[b]) b = i;
  const size_t cut = w.start[b] + (w.start[b + 1] - w.start[b]) / 2;
  const Pending p = pending_at(w, cut);
  Choice all;
  for (size_t i : p.writes) all.pieces.emplace_back(pieces_of(w.events[i]).size(), true);
  all.renames.assign(p.renames.size(), true);
  plat::set_durable_flush_seam([](int) { return false; });
  put_disk(build(w, p, all));
  Recording r;
  r.shape = shape;
  r.base = disk_now();
  r.ops = {w.ops[b]};
  r.before = {w.before[b], w.before[b + 1]};
  plat::set_trace_seam([&r](const plat::FileEvent& e) {
    const File f = file_of(e.path);
    if (f == File::None && e.kind != plat::FileEvent::Kind::FolderFlush) return;
    r.events.push_back({e.kind, f, e.offset, e.bytes, e.kind == plat::FileEvent::Kind::Rename ? file_of(e.to) : File::None});
  });
  bool ok = true;
  if (qdb_ok(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD))) (void)all_by(1, ok);
  plat::set_trace_seam(nullptr);
  plat::set_durable_flush_seam(nullptr);
  r.start = {0, r.events.size()};
  Totals t;
  uint32_t next_seed = seed;
  for (const Kind kind : KINDS) t.add(explore(r, kind, 0, samples, next_seed++));
  return t;
}

}  // namespace vmrdb::test::powercut
