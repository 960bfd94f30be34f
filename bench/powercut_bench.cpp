// The power-cut explorer's full run (vmrdb/powercut.h): every event of the workload as a crash
// point, on every shape of table (the application's seven: one, two and three keys, their record
// lengths), scrambled and plain, whole writes, sector pieces and torn writes, and the power cuts
// inside a repair. Prints the states and the violations of each; a run on demand, like the
// other benchmarks (the test command runs a fixed-seed sample of it).
//
//   powercut_bench [--samples=N] [--seed=N] [--points=N] [--shape=NAME]... [--jobs=N]
//   powercut_bench --debug=EVENT [--shape=NAME] [--plain] [--kind=whole|sector|torn] [--seed=N]
// --samples: random choices per crash point (default 6); --points: crash points drawn (0, the
// default: every event); --shape: only these tables (default all seven); --jobs: tables explored
// side by side, each in a process and a folder of its own (default 1). --debug explores one crash
// point (sector pieces unless --kind says otherwise; the first shape, scrambled unless --plain)
// and keeps the first state that goes wrong in powercut-debug/ of the folder it was started in
// (0 the catalogue, 1 the index, 2 the data file; durableN: before the power cut's writes), with
// the pieces of each write kept (1) or lost (0).
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/scripted.h"
#include "vmrdb/powercut.h"

namespace {

using namespace vmrdb::test::powercut;

struct Options {
  int samples = 6;
  uint32_t seed = 20261215;
  size_t points = 0;
  std::vector<const Shape*> shapes;
  int jobs = 1;
  size_t debug_cut = 0;
  bool plain = false;
  Kind kind = Kind::SectorPieces;
};

// A folder of its own for the database and the temporary files, made the working folder.
std::string enter_scratch_folder() {
  char tmpl[] = "/tmp/vmrdb-powercut-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir || chdir(dir) != 0) return {};
  std::filesystem::create_directory("tmp");
  std::filesystem::create_directory("DataBase");
  setenv("TEMP", (std::string(dir) + "/tmp").c_str(), 1);
  return dir;
}

// Explores one table kind of one shape; its report, and the violations counted.
int64_t explore_table(const Options& o, const Shape& shape, bool scrambled, std::string& report) {
  int64_t violations = 0;
  char line[600];
  const Recording rec = record_workload(shape, scrambled);
  std::snprintf(line, sizeof line, "%s (%d key%s, %d bytes), %s: %zu batches, %zu events\n", shape.name.c_str(),
                key_count(shape), key_count(shape) == 1 ? "" : "s", shape.reclen, scrambled ? "scrambled" : "plain",
                rec.ops.size(), rec.events.size());
  report += line;
  for (const Kind kind : KINDS) {
    const auto t0 = std::chrono::steady_clock::now();
    const Totals t = explore(rec, kind, o.points, o.samples, o.seed);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::snprintf(line, sizeof line, "  %s: %s (%.0f s)\n", kind_name(kind), t.summary().c_str(), s);
    report += line;
    for (const std::string& e : t.examples) report += "    " + e + "\n";
    violations += t.violations();
  }
  const Totals r = explore_repair(shape, scrambled, o.samples, o.seed);
  report += "  inside a repair: " + r.summary() + "\n";
  for (const std::string& e : r.examples) report += "    " + e + "\n";
  return violations + r.violations();
}

int debug(const Options& o, const std::string& started_in) {
  const Shape& shape = *o.shapes.front();
  const Recording rec = record_workload(shape, !o.plain);
  size_t b = 0;
  while (b + 1 < rec.start.size() && rec.start[b + 1] < o.debug_cut) ++b;
  const Pending p = pending_at(rec, o.debug_cut);
  std::mt19937 rng(o.seed);
  for (const Choice& c : choices(rec, p, o.debug_cut, o.kind, 2000, rng)) {
    const Disk d = build(rec, p, c);
    const Verdict v = check(shape, d, rec.before[b], b < rec.ops.size() ? &rec.ops[b] : nullptr);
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
    return 1;
  }
  std::printf("no state of event %zu goes wrong\n", o.debug_cut);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&a](const char* name) { return a.substr(std::string(name).size()); };
    if (a.rfind("--samples=", 0) == 0) {
      o.samples = std::max(1, atoi(value("--samples=").c_str()));
    } else if (a.rfind("--seed=", 0) == 0) {
      o.seed = static_cast<uint32_t>(strtoul(value("--seed=").c_str(), nullptr, 10));
    } else if (a.rfind("--points=", 0) == 0) {
      o.points = static_cast<size_t>(atol(value("--points=").c_str()));
    } else if (a.rfind("--jobs=", 0) == 0) {
      o.jobs = std::max(1, atoi(value("--jobs=").c_str()));
    } else if (a.rfind("--debug=", 0) == 0) {
      o.debug_cut = static_cast<size_t>(atol(value("--debug=").c_str()));
    } else if (a.rfind("--shape=", 0) == 0 && shape_named(value("--shape="))) {
      o.shapes.push_back(shape_named(value("--shape=")));
    } else if (a == "--plain") {
      o.plain = true;
    } else if (a == "--kind=whole" || a == "--kind=sector" || a == "--kind=torn") {
      o.kind = a == "--kind=whole" ? Kind::WholeWrites : a == "--kind=sector" ? Kind::SectorPieces : Kind::TornWrites;
    } else {
      std::fprintf(stderr,
                   "usage: powercut_bench [--samples=N] [--seed=N] [--points=N] [--shape=NAME]... [--jobs=N]\n"
                   "       powercut_bench --debug=EVENT [--shape=NAME] [--plain] [--kind=whole|sector|torn]\n"
                   "shapes:");
      for (const Shape& s : shapes()) std::fprintf(stderr, " %s", s.name.c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  if (o.shapes.empty())
    for (const Shape& s : shapes()) o.shapes.push_back(&s);
  const std::string started_in = std::filesystem::current_path().string();
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);

  if (o.debug_cut != 0) {
    const std::string dir = enter_scratch_folder();
    if (dir.empty()) return 2;
    const int r = debug(o, started_in);
    std::filesystem::remove_all(dir);
    return r;
  }

  // Every table kind of every shape, each in a process of its own (at most --jobs at once) that
  // writes its report into a file; the reports are printed in order once each is done.
  struct Task {
    const Shape* shape;
    bool scrambled;
    pid_t pid = 0;
    std::string report_file;
  };
  std::vector<Task> tasks;
  for (const Shape* s : o.shapes)
    for (const bool scrambled : {true, false}) tasks.push_back({s, scrambled, 0, {}});
  char out_tmpl[] = "/tmp/vmrdb-powercut-reports-XXXXXX";
  const char* out_dir = mkdtemp(out_tmpl);
  if (!out_dir) return 2;
  int64_t violations = 0;
  size_t printed = 0, started = 0;
  int running = 0;
  auto print_done = [&]() {
    for (; printed < tasks.size() && tasks[printed].pid == -1; ++printed) {
      std::ifstream in(tasks[printed].report_file);
      std::stringstream text;
      text << in.rdbuf();
      std::string report = text.str();
      // The last line counts the task's violations.
      const size_t cut = report.rfind("violations ");
      if (cut == std::string::npos) {
        std::printf("%s, %s: the explorer ended without a report\n", tasks[printed].shape->name.c_str(),
                    tasks[printed].scrambled ? "scrambled" : "plain");
        ++violations;
        continue;
      }
      violations += atoll(report.c_str() + cut + 11);
      std::fputs(report.substr(0, cut).c_str(), stdout);
      std::fflush(stdout);
    }
  };
  while (printed < tasks.size()) {
    if (started < tasks.size() && running < o.jobs) {
      Task& t = tasks[started++];
      t.report_file = std::string(out_dir) + "/" + std::to_string(started);
      t.pid = fork();
      if (t.pid == 0) {
        const std::string dir = enter_scratch_folder();
        std::string report;
        const int64_t v = dir.empty() ? 1 : explore_table(o, *t.shape, t.scrambled, report);
        report += "violations " + std::to_string(v) + "\n";
        std::ofstream(t.report_file) << report;
        if (!dir.empty()) std::filesystem::remove_all(dir);
        _exit(0);
      }
      if (t.pid < 0) return 2;
      ++running;
      continue;
    }
    int status = 0;
    const pid_t done = wait(&status);
    if (done <= 0) break;
    for (Task& t : tasks)
      if (t.pid == done) t.pid = -1;
    --running;
    print_done();
  }
  std::filesystem::remove_all(out_dir);
  std::printf("violations in all (E1 apart): %lld\n", static_cast<long long>(violations));
  return violations == 0 ? 0 : 1;
}
