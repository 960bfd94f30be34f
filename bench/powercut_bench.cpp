// The power-cut explorer's full run (vmrdb/powercut.h): every event of the workload as a crash
// point, on a scrambled and a plain table, whole writes and sector pieces, and the power cuts
// inside a repair. Prints the states and the violations of each; a run on demand, like the
// other benchmarks (the test command runs a fixed-seed sample of it).
//
//   powercut_bench [--samples=N] [--seed=N] [--points=N]
//   powercut_bench --debug=EVENT [--plain] [--seed=N]
// --samples: random choices per crash point (default 6); --points: crash points drawn (0, the
// default: every event). --debug explores one crash point (sector pieces, the scrambled table or
// the plain one) and keeps the first state that goes wrong in powercut-debug/ of the folder it
// was started in (0 the catalogue, 1 the index, 2 the data file; durableN: before the power
// cut's writes), with the pieces of each write kept (1) or lost (0).
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/scripted.h"
#include "vmrdb/powercut.h"

int main(int argc, char** argv) {
  using namespace vmrdb::test::powercut;
  int samples = 6;
  uint32_t seed = 20261215;
  size_t points = 0;
  size_t debug_cut = 0;
  bool plain = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--samples=", 0) == 0) samples = std::max(1, atoi(a.c_str() + 10));
    else if (a.rfind("--seed=", 0) == 0) seed = static_cast<uint32_t>(strtoul(a.c_str() + 7, nullptr, 10));
    else if (a.rfind("--points=", 0) == 0) points = static_cast<size_t>(atol(a.c_str() + 9));
    else if (a.rfind("--debug=", 0) == 0) debug_cut = static_cast<size_t>(atol(a.c_str() + 8));
    else if (a == "--plain") plain = true;
    else {
      std::fprintf(stderr, "usage: powercut_bench [--samples=N] [--seed=N] [--points=N] | --debug=EVENT [--plain]\n");
      return 2;
    }
  }
  const std::string started_in = std::filesystem::current_path().string();
  char tmpl[] = "/tmp/vmrdb-powercut-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir || chdir(dir) != 0) return 2;
  std::filesystem::create_directory("tmp");
  std::filesystem::create_directory("DataBase");
  setenv("TEMP", (std::string(dir) + "/tmp").c_str(), 1);
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);
  int64_t violations = 0;
  if (debug_cut != 0) {
    // One crash point, sector pieces: the first state that goes wrong is kept in debug/.
    const Recording rec = record_workload(!plain);
    size_t b = 0;
    while (b + 1 < rec.start.size() && rec.start[b + 1] < debug_cut) ++b;
    const Pending p = pending_at(rec, debug_cut);
    std::mt19937 rng(seed);
    for (const Choice& c : choices(rec, p, debug_cut, Kind::SectorPieces, 2000, rng)) {
      const Disk d = build(rec, p, c);
      const Verdict v = check(d, rec.before[b], &rec.ops[b]);
      if (v.clean()) continue;
      std::printf("batch %zu: %s\n", b, v.first.c_str());
      for (size_t w = 0; w < p.writes.size(); ++w) {
        const Event& e = rec.events[p.writes[w]];
        std::printf("  event %zu file %d offset %lld length %zu pieces", p.writes[w], static_cast<int>(e.file),
                    static_cast<long long>(e.offset), e.bytes.size());
        for (bool k : c.pieces[w]) std::printf(" %d", k ? 1 : 0);
        std::printf("\n");
      }
      const std::string keep = started_in + "/powercut-debug/";
      std::filesystem::create_directories(keep);
      for (File f : FILES)
        if (d.present.count(f)) (void)plat::write_whole_file(keep + std::to_string(static_cast<int>(f)), d.bytes.at(f));
      Disk before = p.durable;
      for (File f : FILES)
        if (before.present.count(f))
          (void)plat::write_whole_file(keep + "durable" + std::to_string(static_cast<int>(f)), before.bytes[f]);
      break;
    }
    std::filesystem::remove_all(dir);
    return 0;
  }
  for (const bool scrambled : {true, false}) {
    const Recording rec = record_workload(scrambled);
    std::printf("%s table: %zu batches, %zu events\n", scrambled ? "scrambled" : "plain", rec.ops.size(), rec.events.size());
    for (const Kind kind : {Kind::WholeWrites, Kind::SectorPieces}) {
      const auto t0 = std::chrono::steady_clock::now();
      const Totals t = explore(rec, kind, points, samples, seed);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("  %s: %s (%.0f s)\n", kind == Kind::WholeWrites ? "whole writes" : "sector pieces", t.summary().c_str(), s);
      for (const std::string& e : t.examples) std::printf("    %s\n", e.c_str());
      std::fflush(stdout);
      violations += t.violations();
    }
    const Totals r = explore_repair(scrambled, samples, seed);
    std::printf("  inside a repair: %s\n", r.summary().c_str());
    for (const std::string& e : r.examples) std::printf("    %s\n", e.c_str());
    violations += r.violations();
  }
  std::filesystem::remove_all(dir);
  std::printf("violations in all (E1 apart): %lld\n", static_cast<long long>(violations));
  return violations == 0 ? 0 : 1;
}
