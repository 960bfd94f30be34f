// Filling a list from a register of 100,000 entries: the whole register read through its
// selection, every entry tested, the rows of the list's user formatted and appended (at most
// the cap). One figure per list shape and reading direction, and the register read alone for
// comparison. The register: 50 applicants, 20 approvers (three slots each), every status and
// every form id in turn, so each list keeps a share of the entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/schema.h"
#include "app/screens.h"
#include "lists/listdefs.h"
#include "platform/files.h"
#include "platform/scripted.h"
#include "vmrdb/qdb.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

constexpr int ENTRIES = 100000;
constexpr int BATCH = 10000;

std::string code(int base, int k) { return std::to_string(base + k); }

std::string entry(int n) {
  static const char* const ids[] = {"PX40T01", "PX40T02", "PX40T03", "PX40T04", "PX40T05", "PX40T06",
                                    "PX40T22", "PX40T23", "PX40T24", "PX40T25", "PX40T26"};
  static const uint8_t statuses[] = {0, 1, 2, 3, 4, 5, 9};
  app::ShinseiTranRecord r;
  char number[9];
  std::snprintf(number, sizeof number, "%08d", n);
  r.SHINSEINUMBER = number;
  r.SYAINNUMBER = code(1000, n % 50);
  r.SYAINNAME = "Applicant " + std::to_string(n % 50);
  r.SHINSEIID = ids[n % 11];
  r.SHINSEINAIYOU = "Register entry " + std::to_string(n);
  r.SHINSEISTATUS = statuses[n % 7];
  for (int k = 0; k < 3; ++k) {
    r.SYONINCODE[static_cast<size_t>(k)] = code(2000, (n + 7 * k) % 20);
    r.SYONINFLAG[static_cast<size_t>(k)] = static_cast<uint8_t>((n / 3 + k) % 2);
  }
  return r.encode();
}

void build_register() {
  std::vector<std::string> batch;
  for (int n = 1; n <= ENTRIES; ++n) {
    batch.push_back(entry(n));
    if (batch.size() == BATCH || n == ENTRIES) {
      if (!app::write_records(app::SHINSEITRAN, app::WriteOp::Insert, batch)) std::abort();
      batch.clear();
    }
  }
}

struct Case {
  const char* list;
  const char* login;
};
// Own (newest first), approver (oldest first, newest first), accounting (oldest first, every
// applicant: the cap is reached early and the rest of the register is only tested).
const Case CASES[] = {
    {"PX40L01", "1007"}, {"PX40L02", "2003"}, {"PX40L04", "2003"}, {"PX40L11", "3001"}, {"PX40L13", "3001"},
};

void BM_FillList(benchmark::State& state) {
  const Case& c = CASES[state.range(0)];
  const lists::ListDef& d = *lists::list_def(c.list);
  app::state().LOGIN_SYAINCODE = c.login;
  lists::LIST_CREATE(d);
  for (auto _ : state) lists::LIST_FILL(d);
  state.counters["rows"] = static_cast<double>(vmrgui::state().OBJECT_TABLE[7].LAST - 1);
  state.SetLabel(c.list);
  VMR_DESTROYWINDOW(VMR_GETHWND());
  app::hwnd_of(c.list) = 0;
}

void BM_ReadRegister(benchmark::State& state) {
  size_t n = 0;
  for (auto _ : state) n = app::read_records(app::SHINSEITRAN, 1, {}).records.size();
  state.counters["entries"] = static_cast<double>(n);
}

BENCHMARK(BM_FillList)->DenseRange(0, 4)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRegister)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/lists-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir || chdir(dir) != 0) return 2;
  const std::string temp = std::string(dir) + "/tmp";
  if (plat::make_dir(temp) != 0) return 2;
  setenv("TEMP", temp.c_str(), 1);
  setenv("VARNEL_SYSCONFDIR", dir, 1);
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);

  VMR_SYSTEMINITIALIZE();
  app::CREATEDATABASE();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);
  build_register();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  vmrdb::testing::reset();
  plat::close_all_files();
  plat::set_env(nullptr);
  std::filesystem::remove_all(dir);
  return 0;
}
