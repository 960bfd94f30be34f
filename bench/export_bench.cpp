// Exporting 10,000 money forms to CSV as the export dialog does it: one pass over the whole
// register, one selection of the money-form table per exported entry, every line written once.
// The database is made once, in a folder of its own under the private temporary folder; every
// iteration replaces the same CSV file. Reported: milliseconds for the whole export, and per
// form in the counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/dbio.h"
#include "app/records.h"
#include "app/schema.h"
#include "lists/export.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "vmrdb/qdb.h"

namespace {

constexpr int FORMS = 10000;

std::string number_of(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%08d", i);
  return text;
}

// Removes what an earlier run left in the bench folder (it holds nothing else).
void clear_database(const std::string& folder) {
  (void)plat::delete_file(folder + "DataBase/PX40.QDB");
  for (const app::TableDef* t : app::TABLES) {
    (void)plat::delete_file(folder + "DataBase/" + t->base + ".IDX");
    (void)plat::delete_file(folder + "DataBase/" + t->base + ".DAT");
  }
  (void)plat::delete_file(folder + "forms.CSV");
}

// A register of FORMS money forms, all completed and dated in the range; half of them requests
// with their two advance lines, every form with two priced detail lines.
bool seed_register() {
  app::CREATEDATABASE();
  std::vector<std::string> entries, forms;
  entries.reserve(FORMS);
  forms.reserve(FORMS);
  for (int i = 1; i <= FORMS; ++i) {
    app::ShinseiTranRecord e;
    e.SHINSEINUMBER = number_of(i);
    e.SYAINNUMBER = number_of(i % 97);
    e.SYAINNAME = "BENCH";
    e.SHINSEIID = i % 2 ? "PX40T02" : "PX40T22";
    e.SHINSEISTATUS = app::KANRYOU;
    entries.push_back(e.encode());
    app::KinShinseiTranRecord k;
    k.SHINSEINUMBER = e.SHINSEINUMBER;
    k.SYAINNUMBER = e.SYAINNUMBER;
    k.SYAINNAME = e.SYAINNAME;
    k.DENPYOTYPE = "1";
    k.SHINSEIDATE = "2026/12/" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    k.MOKUTEKI = {"purpose of the form", ""};
    k.TEKIYOU = {"paper", "toner", "", "", ""};
    k.TANKA = {500, 3000, 0, 0, 0};
    k.SURYOU = {10, 2, 0, 0, 0};
    k.KINGAKU = {5000, 6000, 0, 0, 0};
    k.KARIBARAIFLAG = i % 2 ? 1 : 0;
    k.KARIBARAIKINGAKU = 12000;
    k.SEISANKINGAKU = -1000;
    forms.push_back(k.encode());
  }
  return app::write_records(app::SHINSEITRAN, app::WriteOp::Insert, entries) &&
         app::write_records(app::KINSHINSEITRAN, app::WriteOp::Insert, forms);
}

std::string g_folder;

void BM_Export10000Forms(benchmark::State& state) {
  lists::ExportSelection selection;
  selection.status[app::KANRYOU] = true;
  selection.from = "2026/12/01";
  selection.to = "2026/12/31";
  const std::string path = g_folder + "forms.CSV";
  for (auto _ : state) {
    if (lists::WRITE_EXPORT_FILE(path, selection) != lists::ExportResult::Written) {
      state.SkipWithError("the export failed");
      return;
    }
  }
  std::string csv;
  if (plat::read_whole_file(path, csv)) state.counters["file_bytes"] = static_cast<double>(csv.size());
  state.counters["forms"] = FORMS;
  state.counters["per_form"] =
      benchmark::Counter(FORMS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Export10000Forms)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);
  g_folder = plat::temp_folder() + "export-bench/";
  (void)plat::make_dir(g_folder);  // kept from an earlier run is fine: it is cleared below
  (void)plat::make_dir(g_folder + "DataBase");
  clear_database(g_folder);
  if (plat::change_folder(g_folder) != 0) return 2;
  if (!seed_register()) {
    std::fprintf(stderr, "export_bench: the register could not be made\n");
    return 2;
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  vmrdb::testing::reset();
  plat::close_all_files();
  clear_database(g_folder);
  plat::set_env(nullptr);
  return 0;
}
