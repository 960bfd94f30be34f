// The record database library against SQLite doing the same work: register-shaped tables
// (102-byte records, an 8-byte key 1 and an 8-byte key 2, stored scrambled; SQLite: one
// table with two indexes, one transaction per batch, synchronous off as the library does not
// sync either). Each figure is printed with its ratio to SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/scripted.h"
#include "vmrdb/qdb.h"

namespace {

constexpr int RECLEN = 102;
constexpr int GROUPS = 50;  // 100,000 records give 2,000 per key-2 value
int scale();
const std::string CATALOGUE = ".\\DataBase\\BENCH.QDB";

std::string record(int code, int group, const char* payload) {
  char head[32];
  snprintf(head, sizeof head, "%08d%08d", code, group);
  return plat::pad_bytes(std::string(head) + payload, RECLEN);
}
// A reduced run keeps 2,000 records per key-2 value: the depth of those trees is what costs.
int groups() { return std::max(1, GROUPS / scale()); }
int group_of(int i) { return (i * 7919) % groups(); }

std::map<std::string, double> g_ms;  // "<work>/<engine>" -> milliseconds

// ---- the library
void fresh_library() {
  vmrdb::testing::reset();
  plat::close_all_files();
  std::filesystem::remove_all("DataBase");
  std::filesystem::create_directory("DataBase");
  vmrdb::QDB_CREATE_DATABASE(CATALOGUE, "pw");
  vmrdb::QDB_INSERT_DATABASE(CATALOGUE, "REG", ".\\DataBase\\REG");
  vmrdb::QDB_OPEN_DATABASE(CATALOGUE, "pw");
  vmrdb::IndexHeader h;
  h.key_count = 2;
  h.record_length = RECLEN;
  h.scramble_flag = 1;
  vmrdb::QDB_CREATE_HEAD("REG", h);
  for (int k = 1; k <= 2; ++k) {
    vmrdb::KeyDefinition kd;
    kd.set_name(0, k == 1 ? "CODE" : "GROUP");
    kd.key_positions[0] = 1;
    kd.lengths[0] = 8;
    kd.record_positions[0] = static_cast<int16_t>(k == 1 ? 1 : 9);
    vmrdb::QDB_CREATE_KEY(static_cast<int16_t>(k), kd);
  }
}

float lib_apply(float (*apply)(const std::string&), const std::vector<std::string>& recs) {
  int fn = static_cast<int>(vmrdb::QDB_CREATE_TRAN("REG"));
  std::string all;
  for (auto& r : recs) all += r;
  plat::put_bytes(fn, 0, all);
  plat::close_file(fn);
  return apply("REG");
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

size_t lib_select(int key, const std::string& lo_value, const std::string& hi_value) {
  vmrdb::IndexKey lo, hi;
  std::string name = key == 1 ? "CODE" : "GROUP";
  vmrdb::QDB_SET_KEYS("REG", static_cast<int16_t>(key), lo, {name, ""}, {lo_value, ""}, 1);
  vmrdb::QDB_SET_KEYS("REG", static_cast<int16_t>(key), hi, {name, ""}, {hi_value, ""}, 2);
  if (vmrdb::QDB_SELECT_RECORDS("REG", static_cast<int16_t>(key), lo, hi) != -1) return 0;
  int fn = static_cast<int>(vmrdb::QDB_OPEN_TRAN("REG"));
  size_t n = static_cast<size_t>(plat::record_count(fn));
  std::string r;
  for (size_t i = 1; i <= n; ++i) plat::get_record(fn, static_cast<int64_t>(i), r);
  plat::close_file(fn);
  return n;
}

// ---- SQLite
sqlite3* g_db = nullptr;
void fresh_sqlite() {
  if (g_db) sqlite3_close(g_db);
  std::filesystem::remove("bench.sqlite");
  sqlite3_open("bench.sqlite", &g_db);
  sqlite3_exec(g_db, "PRAGMA synchronous=OFF;"
                     "CREATE TABLE reg(code TEXT, grp TEXT, rec BLOB);"
                     "CREATE INDEX reg_code ON reg(code); CREATE INDEX reg_grp ON reg(grp);",
               nullptr, nullptr, nullptr);
}
// Runs the statement once for each of the records from..from+count-1, bound by `bind`, with a
// transaction per batch.
template <typename Bind>
void sql_batched(const char* sql, int from, int count, int batch, Bind bind) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr);
  int in_batch = 0;
  for (int i = from; i < from + count; ++i) {
    if (in_batch == 0) sqlite3_exec(g_db, "BEGIN", nullptr, nullptr, nullptr);
    bind(st, i);
    sqlite3_step(st);
    sqlite3_reset(st);
    if (++in_batch == batch || i == from + count - 1) {
      sqlite3_exec(g_db, "COMMIT", nullptr, nullptr, nullptr);
      in_batch = 0;
    }
  }
  sqlite3_finalize(st);
}
void sql_insert(int from, int count, int batch) {
  sql_batched("INSERT INTO reg VALUES(?,?,?)", from, count, batch, [](sqlite3_stmt* st, int i) {
    std::string r = record(i, group_of(i), "payload");
    sqlite3_bind_text(st, 1, r.data(), 8, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, r.data() + 8, 8, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 3, r.data(), RECLEN, SQLITE_TRANSIENT);
  });
}
size_t sql_select(const char* sql, const std::string& a, const std::string& b) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr);
  sqlite3_bind_text(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
  if (!b.empty()) sqlite3_bind_text(st, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  size_t n = 0;
  sqlite3_exec(g_db, "BEGIN", nullptr, nullptr, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    benchmark::DoNotOptimize(sqlite3_column_blob(st, 0));
    ++n;
  }
  sqlite3_exec(g_db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
  return n;
}
void sql_batch(const char* sql, int from, int count, int batch, bool with_record) {
  sql_batched(sql, from, count, batch, [with_record](sqlite3_stmt* st, int i) {
    std::string r = record(i, group_of(i), "changed");
    if (with_record) {
      sqlite3_bind_blob(st, 1, r.data(), RECLEN, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, r.data(), 8, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(st, 1, r.data(), 8, SQLITE_TRANSIENT);
    }
  });
}

// ---- the measurements: setup untimed, the work timed once per iteration
template <typename Setup, typename Work>
void measure(benchmark::State& state, const std::string& name, Setup setup, Work work) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    setup();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    work();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  g_ms[name] = total / static_cast<double>(state.iterations());
}

// VMRDB_BENCH_SCALE=n divides every record count by n (a short run under valgrind or perf).
int scale() {
  static const int n = [] {
    const char* v = getenv("VMRDB_BENCH_SCALE");
    int s = v ? atoi(v) : 1;
    return s >= 1 ? s : 1;
  }();
  return n;
}
const int BIG = 100000;
int big() { return BIG / scale(); }
std::string code8(int i) {
  char b[16];
  snprintf(b, sizeof b, "%08d", i);
  return b;
}

void BM_Insert(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)) / scale(), batch = static_cast<int>(state.range(1));
  const bool lib = state.range(2) == 0;
  std::string name = "insert " + std::to_string(state.range(0)) + " batch " + std::to_string(batch);
  if (lib)
    measure(state, name + "/vmrdb", fresh_library, [&] { lib_insert(0, count, batch); });
  else
    measure(state, name + "/sqlite", fresh_sqlite, [&] { sql_insert(0, count, batch); });
}

// The 100,000-record tables are built once per engine and copied for each measurement that
// changes them.
bool lib_built = false, sql_built = false;
void build_big(bool lib) {
  if (lib) {
    if (!lib_built) {
      fresh_library();
      lib_insert(0, big(), 1000);
      vmrdb::testing::reset();
      plat::close_all_files();
      std::filesystem::remove_all("BigDataBase");
      std::filesystem::copy("DataBase", "BigDataBase");
      lib_built = true;
    }
    vmrdb::testing::reset();
    plat::close_all_files();
    std::filesystem::remove_all("DataBase");
    std::filesystem::copy("BigDataBase", "DataBase");
    vmrdb::QDB_OPEN_DATABASE(CATALOGUE, "pw");
  } else {
    if (!sql_built) {
      fresh_sqlite();
      sql_insert(0, big(), 1000);
      sqlite3_close(g_db);
      g_db = nullptr;
      std::filesystem::copy_file("bench.sqlite", "big.sqlite", std::filesystem::copy_options::overwrite_existing);
      sql_built = true;
    }
    if (g_db) sqlite3_close(g_db);
    std::filesystem::copy_file("big.sqlite", "bench.sqlite", std::filesystem::copy_options::overwrite_existing);
    sqlite3_open("bench.sqlite", &g_db);
    sqlite3_exec(g_db, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  }
}

void BM_SelectKey1(benchmark::State& state) {
  const bool lib = state.range(0) == 0;
  size_t n = 0;
  auto setup = [&] { build_big(lib); };
  if (lib)
    measure(state, "select 500 by key 1/vmrdb", setup, [&] { n = lib_select(1, code8(big() * 2 / 5), code8(big() * 2 / 5 + 499)); });
  else
    measure(state, "select 500 by key 1/sqlite", setup, [&] {
      n = sql_select("SELECT rec FROM reg WHERE code BETWEEN ?1 AND ?2 ORDER BY code", code8(big() * 2 / 5), code8(big() * 2 / 5 + 499));
    });
  state.counters["records"] = static_cast<double>(n);
}

void BM_SelectKey2(benchmark::State& state) {
  const bool lib = state.range(0) == 0;
  size_t n = 0;
  auto setup = [&] { build_big(lib); };
  if (lib)
    measure(state, "select 2000 of one key-2 value/vmrdb", setup, [&] { n = lib_select(2, code8(17 % groups()), code8(17 % groups())); });
  else
    measure(state, "select 2000 of one key-2 value/sqlite", setup,
            [&] { n = sql_select("SELECT rec FROM reg WHERE grp = ?1", code8(17 % groups()), ""); });
  state.counters["records"] = static_cast<double>(n);
}

void BM_Update(benchmark::State& state) {
  const bool lib = state.range(0) == 0;
  auto setup = [&] { build_big(lib); };
  if (lib)
    measure(state, "update 1000 (batches of 100)/vmrdb", setup, [&] {
      for (int b = 0; b < 10; ++b) {
        std::vector<std::string> recs;
        for (int i = 0; i < 100; ++i) recs.push_back(record(big() * 3 / 10 + b * 100 + i, group_of(big() * 3 / 10 + b * 100 + i), "changed"));
        lib_apply(vmrdb::QDB_UPDATE_RECORDS, recs);
      }
    });
  else
    measure(state, "update 1000 (batches of 100)/sqlite", setup,
            [&] { sql_batch("UPDATE reg SET rec = ?1 WHERE code = ?2", big() * 3 / 10, 1000, 100, true); });
}

void BM_Delete(benchmark::State& state) {
  const bool lib = state.range(0) == 0;
  auto setup = [&] { build_big(lib); };
  if (lib)
    measure(state, "delete 1000 (batches of 100)/vmrdb", setup, [&] {
      for (int b = 0; b < 10; ++b) {
        std::vector<std::string> recs;
        for (int i = 0; i < 100; ++i) recs.push_back(record(big() * 3 / 5 + b * 100 + i, 0, ""));
        lib_apply(vmrdb::QDB_DELETE_RECORDS, recs);
      }
    });
  else
    measure(state, "delete 1000 (batches of 100)/sqlite", setup,
            [&] { sql_batch("DELETE FROM reg WHERE code = ?1", big() * 3 / 5, 1000, 100, false); });
}

BENCHMARK(BM_Insert)->ArgsProduct({{10000, 100000}, {1, 100}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectKey1)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectKey2)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Update)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Delete)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/vmrdb-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir || chdir(dir) != 0) return 2;
  std::filesystem::create_directory("tmp");
  setenv("TEMP", (std::string(dir) + "/tmp").c_str(), 1);
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Depth of the key-2 tree that many records under one value make (when a run built it).
  int depth_first = -1, depth_key1 = -1, depth_max2 = -1;
  if (lib_built) {
    build_big(true);
    vmrdb::QDB_OPEN_RECORD("REG");
    vmrdb::QDB_OPEN(plat::trim(vmrdb::qdb_state().ENTRY_BUFFER.data_path));
    vmrdb::QDB_FINDFIRST(2, code8(17 % groups()) + std::string(56, '\0'));
    depth_first = vmrdb::qdb_state().PATH_LEVEL;
    for (int r = vmrdb::QDB_FINDFIRST(2, std::string(64, '\0')); r == 0; r = vmrdb::QDB_FINDNEXT())
      depth_max2 = std::max<int>(depth_max2, vmrdb::qdb_state().PATH_LEVEL);
    vmrdb::QDB_FINDFIRST(1, code8(big() - 1) + std::string(56, '\0'));
    depth_key1 = vmrdb::qdb_state().PATH_LEVEL;
    vmrdb::QDB_CLOSE();
  }

  std::printf("\n%-40s %12s %12s %8s\n", "work", "vmrdb ms", "sqlite ms", "ratio");
  for (auto& [name, ms] : g_ms) {
    auto slash = name.rfind('/');
    if (name.substr(slash + 1) != "vmrdb") continue;
    std::string work = name.substr(0, slash);
    double peer = g_ms.count(work + "/sqlite") ? g_ms[work + "/sqlite"] : 0;
    std::printf("%-40s %12.1f %12.1f %8.2f\n", work.c_str(), ms, peer, peer > 0 ? ms / peer : 0.0);
  }
  if (lib_built) {
    std::printf("\nlevel of the first key-2 entry of one value (2,000 records each): %d\n", depth_first);
    std::printf("deepest level of a key-2 entry: %d\n", depth_max2);
    std::printf("level of the last key-1 entry (increasing keys): %d\n", depth_key1);
  }
  if (g_db) sqlite3_close(g_db);
  std::filesystem::remove_all(dir);
  return 0;
}
