// The record database library against SQLite doing the same work, like with like: the library
// with its flush to the disk at the end of every batch against SQLite in WAL mode with
// synchronous=FULL (the same durability: a finished batch survives a power cut) and, beside
// it, synchronous=NORMAL (a commit may be lost to a power cut, the file stays sound); the
// library with that flush switched off (through the file layer's seam) against SQLite in WAL
// mode with synchronous=OFF. Register-shaped tables: 102-byte records, an 8-byte key 1 and an
// 8-byte key 2, stored scrambled; SQLite: one table with two indexes, one transaction per batch.
// A copied table is flushed to the disk before it is worked on, by every engine alike: its
// first flush would otherwise write the whole copy.
//
// Every work runs --reps times (default 5) for each of the five engines, the engines in a
// rotating order, so that a change of the machine's load falls on all of them alike; the table
// gives the median of each with its spread (lowest to highest), the ratios of the medians
// (ours with the flush against FULL and NORMAL, ours without it against OFF), the goal where
// the work has one, and the load average (as uptime shows it) before and after; then the
// durable flushes the library made in each work (with the flush on, its first repetition).
//
//   vmrdb_bench [--reps=N] [--scale=N] [--only=text]
//   vmrdb_bench --shared[=DIR]
//   vmrdb_bench --after-save[=DIR] [--scale=N] [--reps=N]
//   vmrdb_bench --looks [--scale=N]
// --scale=N divides every record count by N (keeping 2,000 records per key-2 value: the depth
// of those trees is what costs); --only runs the works whose name contains the text.
// --shared measures instead what one batch costs in a file server's folder: on a table of
// 10,000 records, 200 batches of one record each (insert, update, delete, and a selection of 20
// by key 1), each timed, with the flush to the disk on, in three places: the machine's disk as
// the library reads it there (in place), the same disk read as a file server's folder is (plain
// reads once the table is held, every open asking the server afresh), and DIR when given (a
// folder on a file server: scripts/shared-folder-test.sh --run sets a GlusterFS volume up).
// --after-save measures the first read after another desktop's save: on tables of 10,000 and of
// 100,000 records, another process inserts one record (through the second client of the volume
// where the test script mounted two), then this process makes a list's selection of 20 by key 1,
// its first read since; --reps times (default 20) with the look at the table's files and as
// often without it (the files taken as sound), in turns, in the places of --shared.
// --looks measures the look at a table's files before it is used: the first open of the big
// table, which looks at its files whole, and a warm selection of 500 with and without the
// comparison of the files' stamps that a clean open makes instead.
#include <sqlite3.h>
#include <stdlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/scripted.h"
#include "vmrdb/qdb.h"

namespace {

constexpr int RECLEN = 102;
constexpr int GROUPS = 50;  // 100,000 records give 2,000 per key-2 value
constexpr int BIG = 100000;
constexpr int CHAIN = 2000;  // records of one employee, inserted one by one, stored together
const std::string CATALOGUE = ".\\DataBase\\BENCH.QDB";
// The chain's key-2 value: between the groups 29 and 30, so the chain grows inside the tree.
const std::string CHAIN_GROUP = "0000002:";

int g_scale = 1;
int big() { return BIG / g_scale; }
// A reduced run keeps 2,000 records per key-2 value.
int groups() { return std::max(1, GROUPS / g_scale); }
int group_of(int i) { return (i * 7919) % groups(); }
std::string code8(int i) {
  char b[16];
  snprintf(b, sizeof b, "%08d", i);
  return b;
}
std::string record(int code, const std::string& group, const char* payload) {
  return plat::pad_bytes(code8(code) + group + payload, RECLEN);
}
std::string record(int code, int group, const char* payload) { return record(code, code8(group), payload); }

// Fails the whole run: a benchmark of work that did not happen measures nothing.
void must(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::exit(1);
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the engines
enum Engine { LIB_SYNC, SQL_FULL, SQL_NORMAL, LIB_NOSYNC, SQL_OFF, ENGINES };
const char* const ENGINE_NAME[ENGINES] = {"vmrdb", "sqlite FULL", "sqlite NORMAL", "vmrdb no flush", "sqlite OFF"};
const char* const SYNC_PRAGMA[ENGINES] = {"", "PRAGMA synchronous=FULL", "PRAGMA synchronous=NORMAL", "",
                                          "PRAGMA synchronous=OFF"};
bool is_lib(Engine e) { return e == LIB_SYNC || e == LIB_NOSYNC; }

// ---- the library
// Durable flushes the library made with the flush on (counted, and made), since the count was
// last set to 0.
int64_t g_lib_flushes = 0;
void lib_flush(bool on) {
  plat::set_durable_flush_seam(on ? std::function<bool(int)>([](int) {
    ++g_lib_flushes;
    return true;
  })
                                  : [](int) { return false; });
}

void lib_reset() {
  vmrdb::testing::reset();
  plat::close_all_files();
}

void fresh_library() {
  lib_reset();
  std::filesystem::remove_all("DataBase");
  std::filesystem::create_directory("DataBase");
  must(vmrdb::qdb_ok(vmrdb::QDB_CREATE_DATABASE(CATALOGUE, "pw")), "create database");
  must(vmrdb::qdb_ok(vmrdb::QDB_INSERT_DATABASE(CATALOGUE, "REG", ".\\DataBase\\REG")), "register");
  must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, "pw")), "open database");
  vmrdb::IndexHeader h;
  h.key_count = 2;
  h.record_length = RECLEN;
  h.scramble_flag = 1;
  must(vmrdb::qdb_ok(vmrdb::QDB_CREATE_HEAD("REG", h)), "create table");
  for (int k = 1; k <= 2; ++k) {
    vmrdb::KeyDefinition kd;
    kd.set_name(0, k == 1 ? "CODE" : "GROUP");
    kd.key_positions[0] = 1;
    kd.lengths[0] = 8;
    kd.record_positions[0] = static_cast<int16_t>(k == 1 ? 1 : 9);
    must(vmrdb::qdb_ok(vmrdb::QDB_CREATE_KEY(static_cast<int16_t>(k), kd)), "create key");
  }
}

// Leaves the in-use flag of the table set, as a writer that ended in the middle of a batch
// does: the next open repairs the table.
void lib_leave_flag_set() {
  must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_RECORD("REG")), "table");
  const int fn = plat::free_file();
  must(plat::open_binary(fn, CATALOGUE) == 0, "catalogue");
  must(plat::put_bytes(fn, (vmrdb::testing::files().CATALOGUE_BLOCK - 1) * 512 + 508, std::string(1, '\1')) == 0, "flag");
  plat::close_file(fn);
}

void lib_apply(float (*apply)(const std::string&), const std::vector<std::string>& recs) {
  const int fn = static_cast<int>(vmrdb::QDB_CREATE_TRAN("REG"));
  must(fn > 0, "transaction file");
  std::string all;
  for (auto& r : recs) all += r;
  must(plat::put_bytes(fn, 0, all) == 0, "batch");
  plat::close_file(fn);
  must(vmrdb::qdb_ok(apply("REG")), "apply");
}

void lib_insert(int from, int count, int batch) {
  std::vector<std::string> recs;
  for (int i = from; i < from + count; ++i) {
    recs.push_back(record(i, group_of(i), "payload"));
    if (static_cast<int>(recs.size()) == batch) {
      lib_apply(vmrdb::QDB_INSERT_RECORDS, recs);
      recs.clear();
    }
  }
  if (!recs.empty()) lib_apply(vmrdb::QDB_INSERT_RECORDS, recs);
}

// Selects and reads every record as the application does; the number of records.
size_t lib_select(int key, const std::string& lo_value, const std::string& hi_value) {
  vmrdb::IndexKey lo, hi;
  const std::string name = key == 1 ? "CODE" : "GROUP";
  must(vmrdb::qdb_ok(vmrdb::QDB_SET_KEYS("REG", static_cast<int16_t>(key), lo, {name, ""}, {lo_value, ""}, 1)), "bounds");
  must(vmrdb::qdb_ok(vmrdb::QDB_SET_KEYS("REG", static_cast<int16_t>(key), hi, {name, ""}, {hi_value, ""}, 2)), "bounds");
  if (!vmrdb::qdb_ok(vmrdb::QDB_SELECT_RECORDS("REG", static_cast<int16_t>(key), lo, hi))) return 0;
  const int fn = static_cast<int>(vmrdb::QDB_OPEN_TRAN("REG"));
  must(fn > 0, "transaction file");
  int64_t count = 0;
  must(plat::record_count(fn, count) == 0, "transaction file");
  const size_t n = static_cast<size_t>(count);
  std::string r;
  for (size_t i = 1; i <= n; ++i) must(plat::get_record(fn, static_cast<int64_t>(i), r) == 0, "read");
  plat::close_file(fn);
  return n;
}

// ---- SQLite
sqlite3* g_db = nullptr;
void sql_exec(const char* sql) { must(sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
void sql_open(const char* file, Engine e) {
  if (g_db) sqlite3_close(g_db);
  must(sqlite3_open(file, &g_db) == SQLITE_OK, "sqlite open");
  sql_exec("PRAGMA journal_mode=WAL");
  sql_exec(SYNC_PRAGMA[e]);
}
void sql_close() {
  if (g_db) sqlite3_close(g_db);
  g_db = nullptr;
}
void sql_remove(const std::string& file) {
  for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(file + tail);
}
void fresh_sqlite(Engine e) {
  sql_close();
  sql_remove("bench.sqlite");
  sql_open("bench.sqlite", e);
  sql_exec("CREATE TABLE reg(code TEXT, grp TEXT, rec BLOB);"
           "CREATE INDEX reg_code ON reg(code); CREATE INDEX reg_grp ON reg(grp);");
}
// Runs the statement once for each of the records from..from+count-1, bound by `bind`, with a
// transaction per batch.
template <typename Bind>
void sql_batched(const char* sql, int from, int count, int batch, Bind bind) {
  sqlite3_stmt* st;
  must(sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
  int in_batch = 0;
  for (int i = from; i < from + count; ++i) {
    if (in_batch == 0) sql_exec("BEGIN");
    bind(st, i);
    must(sqlite3_step(st) == SQLITE_DONE, sql);
    sqlite3_reset(st);
    if (++in_batch == batch || i == from + count - 1) {
      sql_exec("COMMIT");
      in_batch = 0;
    }
  }
  sqlite3_finalize(st);
}
void bind_record(sqlite3_stmt* st, const std::string& r) {
  sqlite3_bind_text(st, 1, r.data(), 8, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, r.data() + 8, 8, SQLITE_TRANSIENT);
  sqlite3_bind_blob(st, 3, r.data(), RECLEN, SQLITE_TRANSIENT);
}
void sql_insert(int from, int count, int batch) {
  sql_batched("INSERT INTO reg VALUES(?,?,?)", from, count, batch,
              [](sqlite3_stmt* st, int i) { bind_record(st, record(i, group_of(i), "payload")); });
}
size_t sql_select(const char* sql, const std::string& a, const std::string& b) {
  sqlite3_stmt* st;
  must(sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
  sqlite3_bind_text(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
  if (!b.empty()) sqlite3_bind_text(st, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  size_t n = 0;
  sql_exec("BEGIN");
  std::string r;
  while (sqlite3_step(st) == SQLITE_ROW) {
    r.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    ++n;
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
  return n;
}

// ---- the big tables, built once per kind of engine and copied for every measurement
// Flushes the files of a folder (or one file) to the disk, as a table a program opens has
// long been: the copy's pages would otherwise wait for the first flush of a batch.
void settle(const std::string& path) {
  std::vector<std::string> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& e : std::filesystem::directory_iterator(path)) files.push_back(e.path().string());
  } else {
    files.push_back(path);
  }
  for (const std::string& f : files) {
    const int fd = open(f.c_str(), O_RDONLY);
    must(fd >= 0 && fsync(fd) == 0, "flush a copy");
    close(fd);
  }
}

bool lib_built = false, sql_built = false;
void build_big(Engine e) {
  if (is_lib(e)) {
    if (!lib_built) {
      lib_flush(false);
      fresh_library();
      lib_insert(0, big(), 1000);
      lib_reset();
      std::filesystem::remove_all("BigDataBase");
      std::filesystem::copy("DataBase", "BigDataBase");
      lib_built = true;
    }
    lib_reset();
    std::filesystem::remove_all("DataBase");
    std::filesystem::copy("BigDataBase", "DataBase");
    settle("DataBase");
    must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, "pw")), "open database");
    // The first open of a table in a process looks at its files whole (--looks measures it);
    // a program works on tables it has long opened.
    must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_RECORD("REG")), "table");
    must(vmrdb::qdb_opened(vmrdb::QDB_OPEN(plat::trim(vmrdb::testing::table().entry.data_path))), "first open");
    vmrdb::QDB_CLOSE();
    lib_flush(e == LIB_SYNC);
  } else {
    if (!sql_built) {
      fresh_sqlite(SQL_OFF);
      sql_insert(0, big(), 1000);
      sql_exec("PRAGMA wal_checkpoint(TRUNCATE)");
      sql_close();
      std::filesystem::copy_file("bench.sqlite", "big.sqlite", std::filesystem::copy_options::overwrite_existing);
      sql_built = true;
    }
    sql_close();
    sql_remove("bench.sqlite");
    std::filesystem::copy_file("big.sqlite", "bench.sqlite");
    settle("bench.sqlite");
    sql_open("bench.sqlite", e);
  }
}
void fresh(Engine e) {
  if (is_lib(e)) {
    fresh_library();
    lib_flush(e == LIB_SYNC);
  } else {
    fresh_sqlite(e);
  }
}

// ---- the works: a setup (untimed) and the work, which reports its own figures in ms
struct Work {
  std::string name;
  std::function<void(Engine)> setup;
  // Runs the work; returns one figure per row it fills (rows named by `rows`).
  std::function<std::vector<double>(Engine)> run;
  std::vector<std::string> rows;
  // The goal of each row for the ratio ours / SQLite FULL (0: none).
  std::vector<double> goals = {};
};

double timed(const std::function<void()>& f) {
  const double t0 = now_ms();
  f();
  return now_ms() - t0;
}

// Inserts the chain of one employee one record at a time; the times of the first ten and of
// the last ten inserts.
std::vector<double> chain(Engine e) {
  std::vector<double> each;
  sqlite3_stmt* st = nullptr;
  if (!is_lib(e)) must(sqlite3_prepare_v2(g_db, "INSERT INTO reg VALUES(?,?,?)", -1, &st, nullptr) == SQLITE_OK, "prepare");
  for (int i = 0; i < CHAIN; ++i) {
    const std::string r = record(big() + i, CHAIN_GROUP, "chain");
    each.push_back(timed([&] {
      if (is_lib(e)) {
        lib_apply(vmrdb::QDB_INSERT_RECORDS, {r});
      } else {
        sql_exec("BEGIN");
        bind_record(st, r);
        must(sqlite3_step(st) == SQLITE_DONE, "insert");
        sqlite3_reset(st);
        sql_exec("COMMIT");
      }
    }));
  }
  if (st) sqlite3_finalize(st);
  auto median_of = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double first = median_of({each.begin(), each.begin() + 10});
  const double last = median_of({each.end() - 10, each.end()});
  // The chain is stored together: its selection is the employee's list.
  size_t n = 0;
  const double together = timed([&] {
    n = is_lib(e) ? lib_select(2, CHAIN_GROUP, CHAIN_GROUP) : sql_select("SELECT rec FROM reg WHERE grp = ?1", CHAIN_GROUP, "");
  });
  must(n == CHAIN, "chain selection");
  return {first, last, together};
}

// Selects 500 records by key 1, the i-th range of them (i from 0 to 10): ranges 1,000 apart,
// closer in a table made smaller by --scale so that the last one still ends inside it.
void select_500(Engine e, int i) {
  const int step = std::max(0, std::min(1000, (big() * 3 / 5 - 500) / 10));
  const int from = big() * 2 / 5 + i * step;
  const std::string lo = code8(from), hi = code8(from + 499);
  const size_t n = is_lib(e) ? lib_select(1, lo, hi)
                             : sql_select("SELECT rec FROM reg WHERE code BETWEEN ?1 AND ?2 ORDER BY code", lo, hi);
  must(n == 500, "500 records");
}

std::vector<Work> works() {
  std::vector<Work> w;
  auto one = [](std::function<void(Engine)> f) {
    return [f](Engine e) { return std::vector<double>{timed([&] { f(e); })}; };
  };
  w.push_back({"insert 10,000 in batches of 1", fresh, one([](Engine e) {
                 if (is_lib(e)) lib_insert(0, 10000 / g_scale, 1); else sql_insert(0, 10000 / g_scale, 1);
               }), {"insert 10,000 in batches of 1"}, {2}});
  w.push_back({"insert 100,000 in batches of 100", fresh, one([](Engine e) {
                 if (is_lib(e)) lib_insert(0, big(), 100); else sql_insert(0, big(), 100);
               }), {"insert 100,000 in batches of 100"}});
  w.push_back({"select 500 by key 1", build_big, one([](Engine e) {
                 const std::string lo = code8(big() * 2 / 5), hi = code8(big() * 2 / 5 + 499);
                 const size_t n = is_lib(e) ? lib_select(1, lo, hi)
                                            : sql_select("SELECT rec FROM reg WHERE code BETWEEN ?1 AND ?2 ORDER BY code", lo, hi);
                 must(n == 500, "500 records");
               }), {"select 500 by key 1"}});
  // Warm: the second and later selections of one process (the table opened and read before);
  // the median of ten.
  w.push_back({"select 500 by key 1, warm", [](Engine e) {
                 build_big(e);
                 select_500(e, 0);
               }, [](Engine e) {
                 std::vector<double> each;
                 for (int i = 1; i <= 10; ++i) each.push_back(timed([&] { select_500(e, i); }));
                 std::sort(each.begin(), each.end());
                 return std::vector<double>{each[each.size() / 2]};
               }, {"select 500 by key 1, warm (median of 10)"}, {1}});
  w.push_back({"select 2,000 of one key-2 value", build_big, one([](Engine e) {
                 const std::string g = code8(17 % groups());
                 const size_t n = is_lib(e) ? lib_select(2, g, g) : sql_select("SELECT rec FROM reg WHERE grp = ?1", g, "");
                 must(n == static_cast<size_t>(big() / groups()), "one group");
               }), {"select 2,000 of one key-2 value, spread"}});
  w.push_back({"update 1,000 in batches of 100", build_big, one([](Engine e) {
                 const int from = big() * 3 / 10;
                 if (!is_lib(e)) {
                   sql_batched("UPDATE reg SET rec = ?1 WHERE code = ?2", from, 1000, 100, [](sqlite3_stmt* st, int i) {
                     const std::string r = record(i, group_of(i), "changed");
                     sqlite3_bind_blob(st, 1, r.data(), RECLEN, SQLITE_TRANSIENT);
                     sqlite3_bind_text(st, 2, r.data(), 8, SQLITE_TRANSIENT);
                   });
                   return;
                 }
                 for (int b = 0; b < 10; ++b) {
                   std::vector<std::string> recs;
                   for (int i = from + b * 100; i < from + b * 100 + 100; ++i) recs.push_back(record(i, group_of(i), "changed"));
                   lib_apply(vmrdb::QDB_UPDATE_RECORDS, recs);
                 }
               }), {"update 1,000 in batches of 100"}, {1.5}});
  w.push_back({"delete 1,000 in batches of 100", build_big, one([](Engine e) {
                 const int from = big() * 3 / 5;
                 if (!is_lib(e)) {
                   sql_batched("DELETE FROM reg WHERE code = ?1", from, 1000, 100, [](sqlite3_stmt* st, int i) {
                     const std::string c = code8(i);
                     sqlite3_bind_text(st, 1, c.data(), 8, SQLITE_TRANSIENT);
                   });
                   return;
                 }
                 for (int b = 0; b < 10; ++b) {
                   std::vector<std::string> recs;
                   for (int i = from + b * 100; i < from + b * 100 + 100; ++i) recs.push_back(record(i, 0, ""));
                   lib_apply(vmrdb::QDB_DELETE_RECORDS, recs);
                 }
               }), {"delete 1,000 in batches of 100"}, {1.5}});
  // The repair the next open makes of a table whose writer ended in the middle of a batch: the
  // big table's trees (grown deep by increasing keys) built anew; SQLite rebuilding the
  // indexes of the same table is the nearest peer.
  w.push_back({"repair 100,000", [](Engine e) {
                 build_big(e);
                 if (is_lib(e)) lib_leave_flag_set();
               }, one([](Engine e) {
                 if (!is_lib(e)) {
                   sql_exec("REINDEX reg");
                   return;
                 }
                 must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_RECORD("REG")), "table");
                 must(vmrdb::qdb_opened(vmrdb::QDB_OPEN(plat::trim(vmrdb::testing::table().entry.data_path))), "repair");
                 vmrdb::QDB_CLOSE();
               }), {"repair 100,000 (sqlite: REINDEX)"}});
  w.push_back({"chain of 2,000 under one key-2 value", build_big, chain,
               {"chain: insert of the 1st (median of 1-10)", "chain: insert of the 2,000th (median of 1,991-2,000)",
                "select the chain's 2,000, stored together"}});
  return w;
}

using bench::load;
using bench::Stat;
using bench::stat_of;

// Depth of the key-2 tree that many records under one value make (of the library's big table).
void print_depths() {
  if (!lib_built) return;
  build_big(LIB_NOSYNC);
  must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_RECORD("REG")), "table");
  must(vmrdb::qdb_opened(vmrdb::QDB_OPEN(plat::trim(vmrdb::testing::table().entry.data_path))), "open");
  auto level_at = [](int key, const std::string& value) {
    must(vmrdb::qdb_positioned(vmrdb::QDB_FINDFIRST(static_cast<int16_t>(key), value + std::string(56, '\0'))), "position");
    return vmrdb::testing::cursor().level;
  };
  const int first = level_at(2, code8(17 % groups()));
  int deepest = -1;
  for (int16_t r = vmrdb::QDB_FINDFIRST(2, std::string(64, '\0')); vmrdb::qdb_positioned(r); r = vmrdb::QDB_FINDNEXT())
    deepest = std::max<int>(deepest, vmrdb::testing::cursor().level);
  const int last_key1 = level_at(1, code8(big() - 1));
  vmrdb::QDB_CLOSE();
  std::printf("\nlevel of the first key-2 entry of one value (2,000 records each): %d\n", first);
  std::printf("deepest level of a key-2 entry: %d\n", deepest);
  std::printf("level of the last key-1 entry (increasing keys): %d\n", last_key1);
}

// ---- the look at a table's files (--looks)
// What the look at a table's files costs: the first open of the big table (its files looked at
// whole), and a warm selection of 500 whose opens compare the files' stamps with those found
// sound, beside the same selection with the look left out (the library as it was before it).
int run_looks() {
  build_big(LIB_SYNC);
  const std::string load_before = load();
  std::vector<double> first;
  for (int r = 0; r < 5; ++r) {
    vmrdb::testing::forget_sound_files();
    first.push_back(timed([] {
      must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_RECORD("REG")), "table");
      must(vmrdb::qdb_opened(vmrdb::QDB_OPEN(plat::trim(vmrdb::testing::table().entry.data_path))), "open");
      vmrdb::QDB_CLOSE();
    }));
  }
  select_500(LIB_SYNC, 0);
  std::vector<double> looked, skipped;
  for (int i = 1; i <= 41; ++i) {
    vmrdb::testing::take_files_as_sound(i % 2 == 0);
    (i % 2 == 0 ? skipped : looked).push_back(timed([&] { select_500(LIB_SYNC, i % 20); }));
  }
  vmrdb::testing::take_files_as_sound(false);
  const Stat f = stat_of(first), l = stat_of(looked), s = stat_of(skipped);
  std::printf("\nthe look at a table's files, %d records; load average before %s, after %s\n", big(), load_before.c_str(),
              load().c_str());
  std::printf("first open, the files looked at whole (median of 5): %.2f ms (%.2f-%.2f)\n", f.median, f.low, f.high);
  std::printf("select 500 by key 1, warm, the files' stamps compared (median of %zu): %.3f ms (%.3f-%.3f)\n", looked.size(),
              l.median, l.low, l.high);
  std::printf("select 500 by key 1, warm, no look (median of %zu): %.3f ms (%.3f-%.3f)\n", skipped.size(), s.median, s.low,
              s.high);
  std::printf("cost of the look on a clean open: %+.1f%% (goal <= 5%%)\n", s.median > 0 ? (l.median / s.median - 1) * 100 : 0.0);
  return 0;
}

// ---- one batch in a file server's folder (--shared)
constexpr int SHARED_TABLE = 10000;
constexpr int SHARED_BATCHES = 200;
const char* const SHARED_OPS[] = {"insert 1", "update 1", "delete 1", "select 20 by key 1"};

// The milliseconds of each of SHARED_BATCHES batches of each operation, in the folder `dir`
// (made and removed here), read as a file server's when `server`.
std::vector<std::vector<double>> shared_batches(const std::string& dir, bool server) {
  const std::string home = std::filesystem::current_path().string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  must(chdir(dir.c_str()) == 0, "folder");
  if (server) plat::testing::client_folders("");
  lib_flush(false);
  fresh_library();
  lib_insert(0, SHARED_TABLE, 1000);
  lib_flush(true);
  std::vector<std::vector<double>> ms(std::size(SHARED_OPS));
  for (int b = 0; b < SHARED_BATCHES; ++b) {
    const int code = b * (SHARED_TABLE / SHARED_BATCHES);
    ms[0].push_back(timed([&] { lib_apply(vmrdb::QDB_INSERT_RECORDS, {record(SHARED_TABLE + b, group_of(b), "new")}); }));
    ms[1].push_back(timed([&] { lib_apply(vmrdb::QDB_UPDATE_RECORDS, {record(code, group_of(code), "changed")}); }));
    ms[2].push_back(timed([&] { lib_apply(vmrdb::QDB_DELETE_RECORDS, {record(code + 1, 0, "")}); }));
    size_t n = 0;
    ms[3].push_back(timed([&] { n = lib_select(1, code8(code + 10), code8(code + 29)); }));
    must(n == 20, "20 records");
  }
  lib_reset();
  plat::testing::client_folders(std::nullopt);
  must(chdir(home.c_str()) == 0, "folder");
  std::filesystem::remove_all(dir);
  return ms;
}

int run_shared(const std::string& server_dir) {
  struct Place {
    std::string name, dir;
    bool server;
  };
  std::vector<Place> places = {{"local disk, in place", "shared-local", false},
                               {"local disk, read as a server's", "shared-as-server", true}};
  if (!server_dir.empty()) places.push_back({"file server: " + server_dir, server_dir + "/vmrdb-bench-shared", false});
  const std::string load_before = load();
  std::vector<std::vector<std::vector<double>>> got;
  for (const Place& p : places) {
    std::fprintf(stderr, "%s...\n", p.name.c_str());
    got.push_back(shared_batches(p.dir, p.server));
  }
  std::printf("\nms per batch of one record on a table of %d, median of %d (lowest-highest); load before %s, after %s\n",
              SHARED_TABLE, SHARED_BATCHES, load_before.c_str(), load().c_str());
  std::printf("%-22s", "batch");
  for (const Place& p : places) std::printf(" %32s", p.name.substr(0, 32).c_str());
  std::printf("\n");
  for (size_t op = 0; op < std::size(SHARED_OPS); ++op) {
    std::printf("%-22s", SHARED_OPS[op]);
    for (size_t p = 0; p < places.size(); ++p) {
      const Stat st = stat_of(got[p][op]);
      char cell[64];
      snprintf(cell, sizeof cell, "%.2f (%.2f-%.2f)", st.median, st.low, st.high);
      std::printf(" %32s", cell);
    }
    std::printf("\n");
  }
  return 0;
}


// ---- the first read after another writer's save (--after-save)
int g_after_save_reads = 20;  // each way (--reps)

// Bytes this process has read through reads (not through mappings) so far.
int64_t bytes_read() {
  std::string io;
  if (!plat::read_whole_file("/proc/self/io", io)) return 0;
  const size_t at = io.find("rchar: ");
  return at == std::string::npos ? 0 : std::atoll(io.c_str() + at + 7);
}

// Another desktop saves one record into the table of the folder `dir`: a program of its own
// (this one, started again with --save-one), which has long had the table open (its own look at
// the files is not what is measured).
void save_as_another_desktop(const std::string& dir, int code) {
  std::fflush(nullptr);
  const std::string arg = "--save-one=" + std::to_string(code) + ":" + dir;
  char* const argv[] = {const_cast<char*>("vmrdb_bench"), const_cast<char*>(arg.c_str()), nullptr};
  pid_t pid = 0;
  must(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) == 0, "start the other desktop");
  int status = 0;
  must(waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0, "the other desktop's save");
}

// The other desktop's save (--save-one=CODE:DIR), run in a folder of its own for its temporary
// files.
int run_save_one(const std::string& arg) {
  const size_t colon = arg.find(':');
  if (colon == std::string::npos || chdir(arg.substr(colon + 1).c_str()) != 0) return 2;
  vmrdb::testing::take_files_as_sound(true);
  lib_flush(true);
  must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, "pw")), "open database");
  const int code = std::atoi(arg.substr(0, colon).c_str());
  lib_apply(vmrdb::QDB_INSERT_RECORDS, {record(code, group_of(code), "saved")});
  lib_reset();
  return 0;
}

struct AfterSave {
  std::vector<double> ms[2];        // with the look at the files [0], without it [1]
  std::vector<double> kilobytes[2]; // read through reads
};

// The first read after another desktop's save, AFTER_SAVE_ROUNDS times, with the look and
// without it in turns, on a table of `entries` records copied from `staging` into `dir` (read
// as a file server's when `server`); the other desktop saves through `other_dir` (the same
// folder through another client of the server, or `dir` itself).
AfterSave after_saves(const std::string& staging, const std::string& dir, const std::string& other_dir, bool server,
                      int entries) {
  const std::string home = std::filesystem::current_path().string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy(staging + "/DataBase", dir + "/DataBase", std::filesystem::copy_options::recursive);
  settle(dir + "/DataBase");
  must(chdir(dir.c_str()) == 0, "folder");
  if (server) plat::testing::client_folders("");
  lib_reset();
  lib_flush(true);
  must(vmrdb::qdb_ok(vmrdb::QDB_OPEN_DATABASE(CATALOGUE, "pw")), "open database");
  // The program has run a while: its first look at the table is behind it.
  must(lib_select(1, code8(0), code8(19)) == 20, "20 records");
  AfterSave got;
  for (int round = 0; round < 2 * g_after_save_reads; ++round) {
    save_as_another_desktop(other_dir, entries + round);
    const int without = round % 2;
    const int from = (round * 7919) % (entries - 40);
    vmrdb::testing::take_files_as_sound(without == 1);
    const int64_t before = bytes_read();
    size_t n = 0;
    got.ms[without].push_back(timed([&] { n = lib_select(1, code8(from + 10), code8(from + 29)); }));
    got.kilobytes[without].push_back(static_cast<double>(bytes_read() - before) / 1024);
    vmrdb::testing::take_files_as_sound(false);
    must(n == 20, "20 records");
  }
  lib_reset();
  plat::testing::client_folders(std::nullopt);
  must(chdir(home.c_str()) == 0, "folder");
  std::filesystem::remove_all(dir);
  return got;
}

// The table of `entries` records in staging/DataBase, made with the flush off.
void build_staging(const std::string& staging, int entries) {
  const std::string home = std::filesystem::current_path().string();
  std::filesystem::remove_all(staging);
  std::filesystem::create_directories(staging);
  must(chdir(staging.c_str()) == 0, "folder");
  lib_flush(false);
  fresh_library();
  lib_insert(0, entries, 1000);
  lib_reset();
  must(chdir(home.c_str()) == 0, "folder");
}

int run_after_save(const std::string& server_dir) {
  struct Place {
    std::string name, dir, other_dir;
    bool server;
  };
  const std::string home = std::filesystem::current_path().string();
  std::vector<Place> places = {{"local disk, in place", home + "/after-local", home + "/after-local", false},
                               {"local disk, read as a server's", home + "/after-as-server", home + "/after-as-server", true}};
  if (!server_dir.empty()) {
    // The other desktop saves through the second client of the volume where the test script
    // mounted one, else through the same client.
    std::string other = server_dir + "/vmrdb-bench-after";
    const char* a = getenv("VARNEL_SHARED_CLIENT_A");
    const char* b = getenv("VARNEL_SHARED_CLIENT_B");
    if (a && b && server_dir.rfind(a, 0) == 0) other = std::string(b) + server_dir.substr(std::strlen(a)) + "/vmrdb-bench-after";
    places.push_back({"file server", server_dir + "/vmrdb-bench-after", other, false});
  }
  const std::string load_before = load();
  struct Row {
    int entries;
    std::string place;
    AfterSave got;
  };
  std::vector<Row> rows;
  for (const int entries : {10000 / g_scale, 100000 / g_scale}) {
    std::fprintf(stderr, "a table of %d...\n", entries);
    build_staging(home + "/after-staging", entries);
    for (const Place& p : places) {
      std::fprintf(stderr, "%d entries, %s...\n", entries, p.name.c_str());
      rows.push_back({entries, p.name, after_saves(home + "/after-staging", p.dir, p.other_dir, p.server, entries)});
    }
  }
  std::filesystem::remove_all(home + "/after-staging");
  std::printf("\nthe first read after another desktop's save (one record inserted by another process), a list's "
              "selection of 20 by key 1 (bounds, selection, its file read): median of %d each in ms "
              "(lowest-highest), and KB read through reads (not counting mappings); load before %s, after %s\n",
              g_after_save_reads, load_before.c_str(), load().c_str());
  if (!server_dir.empty()) std::printf("file server: %s\n", server_dir.c_str());
  std::printf("%-8s %-40s %24s %24s %7s %10s %10s\n", "entries", "place", "with the look", "without", "ratio", "KB with",
              "KB without");
  for (const Row& r : rows) {
    const Stat w = stat_of(r.got.ms[0]), wo = stat_of(r.got.ms[1]);
    char a[64], b[64];
    snprintf(a, sizeof a, "%.2f (%.2f-%.2f)", w.median, w.low, w.high);
    snprintf(b, sizeof b, "%.2f (%.2f-%.2f)", wo.median, wo.low, wo.high);
    std::printf("%-8d %-40s %24s %24s %7.2f %10.0f %10.0f\n", r.entries, r.place.substr(0, 40).c_str(), a, b,
                wo.median > 0 ? w.median / wo.median : 0.0, stat_of(r.got.kilobytes[0]).median,
                stat_of(r.got.kilobytes[1]).median);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 0;  // 5 for each work, 20 reads each way for --after-save
  std::string only;
  bool shared = false, looks = false, after_save = false;
  std::string save_one;
  std::string server_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shared") shared = true;
    else if (a == "--looks") looks = true;
    else if (a.rfind("--shared=", 0) == 0) shared = true, server_dir = a.substr(9);
    else if (a == "--after-save") after_save = true;
    else if (a.rfind("--after-save=", 0) == 0) after_save = true, server_dir = a.substr(13);
    else if (a.rfind("--save-one=", 0) == 0) save_one = a.substr(11);
    else if (a.rfind("--reps=", 0) == 0) reps = std::max(1, atoi(a.c_str() + 7));
    else if (a.rfind("--scale=", 0) == 0) g_scale = std::max(1, atoi(a.c_str() + 8));
    else if (a.rfind("--only=", 0) == 0) only = a.substr(7);
    else {
      std::fprintf(stderr, "usage: vmrdb_bench [--reps=N] [--scale=N] [--only=text] | --shared[=DIR] | --after-save[=DIR] [--scale=N] [--reps=N] | --looks\n");
      return 2;
    }
  }
  char tmpl[] = "/tmp/vmrdb-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir || chdir(dir) != 0) return 2;
  std::filesystem::create_directory("tmp");
  setenv("TEMP", (std::string(dir) + "/tmp").c_str(), 1);
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);

  if (looks) {
    const int code = run_looks();
    lib_reset();
    std::filesystem::remove_all(dir);
    return code;
  }
  if (!save_one.empty()) {
    const int code = run_save_one(save_one);
    std::filesystem::remove_all(dir);
    return code;
  }
  if (after_save) {
    if (reps > 0) g_after_save_reads = reps;
    const int code = run_after_save(server_dir);
    std::filesystem::remove_all(dir);
    return code;
  }
  if (shared) {
    const int code = run_shared(server_dir);
    std::filesystem::remove_all(dir);
    return code;
  }

  if (reps == 0) reps = 5;
  const std::string load_before = load();
  std::map<std::string, std::vector<double>> figures;  // "<row>|<engine>" -> ms per repetition
  std::vector<std::string> rows;
  std::map<std::string, double> goal_of;
  std::vector<std::pair<std::string, int64_t>> flushes_of;  // the library's durable flushes in a work
  for (const Work& w : works()) {
    if (!only.empty() && w.name.find(only) == std::string::npos) continue;
    rows.insert(rows.end(), w.rows.begin(), w.rows.end());
    for (size_t i = 0; i < w.goals.size() && i < w.rows.size(); ++i) goal_of[w.rows[i]] = w.goals[i];
    for (int r = 0; r < reps; ++r) {
      for (int k = 0; k < ENGINES; ++k) {
        const Engine e = static_cast<Engine>((k + r) % ENGINES);
        w.setup(e);
        g_lib_flushes = 0;
        const std::vector<double> got = w.run(e);
        if (e == LIB_SYNC && r == 0) flushes_of.emplace_back(w.name, g_lib_flushes);
        for (size_t i = 0; i < got.size(); ++i) figures[w.rows[i] + "|" + ENGINE_NAME[e]].push_back(got[i]);
        std::fprintf(stderr, "%s, %s, repetition %d: %.2f ms\n", w.name.c_str(), ENGINE_NAME[e], r + 1, got[0]);
      }
    }
  }
  lib_reset();
  sql_close();

  std::printf("\nmedians of %d repetitions in ms, spread lowest-highest; load average (as uptime shows it) before %s, after %s\n", reps,
              load_before.c_str(), load().c_str());
  std::printf("%-52s", "work");
  for (int e = 0; e < ENGINES; ++e) std::printf(" %21s", ENGINE_NAME[e]);
  std::printf(" %7s %7s %7s %6s\n", "/FULL", "/NORMAL", "/OFF", "goal");
  for (const std::string& row : rows) {
    Stat s[ENGINES];
    for (int e = 0; e < ENGINES; ++e) s[e] = stat_of(figures[row + "|" + ENGINE_NAME[e]]);
    std::printf("%-52s", row.c_str());
    for (int e = 0; e < ENGINES; ++e) {
      char cell[64];
      snprintf(cell, sizeof cell, "%.2f (%.2f-%.2f)", s[e].median, s[e].low, s[e].high);
      std::printf(" %21s", cell);
    }
    auto ratio = [](const Stat& a, const Stat& b) { return b.median > 0 ? a.median / b.median : 0.0; };
    const double full = ratio(s[LIB_SYNC], s[SQL_FULL]);
    std::printf(" %7.2f %7.2f %7.2f", full, ratio(s[LIB_SYNC], s[SQL_NORMAL]), ratio(s[LIB_NOSYNC], s[SQL_OFF]));
    if (const double goal = goal_of.count(row) ? goal_of[row] : 0; goal > 0)
      std::printf("  <= %gx %s", goal, full <= goal ? "met" : "not met");
    std::printf("\n");
  }
  std::printf("(ratios: vmrdb / sqlite FULL, vmrdb / sqlite NORMAL, vmrdb no flush / sqlite OFF; the goal is for /FULL)\n");
  std::printf("durable flushes of vmrdb in a work:");
  for (const auto& [work, n] : flushes_of) std::printf("  %s %lld;", work.c_str(), static_cast<long long>(n));
  std::printf("\n");
  const std::string first = "chain: insert of the 1st (median of 1-10)", last = "chain: insert of the 2,000th (median of 1,991-2,000)";
  if (figures.count(first + "|" + ENGINE_NAME[0])) {
    std::printf("chain, 2,000th insert against the 1st:");
    for (int e = 0; e < ENGINES; ++e)
      std::printf("  %s %.2f", ENGINE_NAME[e],
                  stat_of(figures[last + "|" + ENGINE_NAME[e]]).median / stat_of(figures[first + "|" + ENGINE_NAME[e]]).median);
    std::printf("\n");
  }
  print_depths();
  lib_reset();
  std::filesystem::remove_all(dir);
  return 0;
}
