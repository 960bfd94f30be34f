// Every piece of work on a request is whole after a kill or a power cut: its user does it through
// the screens in a forked copy of the program, which is killed (SIGKILL) before each of its
// writes into a file of the DataBase folder in turn, from the moment it asks for the hold of the
// request to the moment it lets it go; and from a run that finished, the disk states a power
// cut could leave at points of the piece of work are rebuilt from the writes and flushes the
// file layer saw (the writes since a file's last flush kept or lost, whole, in random subsets
// or the last one torn at a sector of its file). After each, the next start of the program
// finds the request tables and the register exactly as they were before the piece of work or
// as a finished one leaves them, never half, and the work file holds nothing under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/work.h"
#include "platform/coding.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"
#include "vmrdb/qdb.h"

namespace {

using app::testing::WorkStep;
using namespace work_fixture;

struct Piece {
  const char* name;
  const char* login;
  std::function<void(Program&)> act;  // after the login
};
void PrintTo(const Piece& p, std::ostream* os) { *os << p.name; }

// Control ids: the overtime entry's 確定 and hours, the overtime approval's F12 and its quiet
// label; the money forms' 確定, first description and price; the quiet label of the money
// screens and of the overtime entry.
constexpr int OT_CONFIRM = 7, OT_HOURS = 14, OT_APPROVE = 25, OT_LABEL = 26;
constexpr int CONFIRM = 6, TEKIYOU1 = 15, TANKA1 = 16, QUIET = 39;

const Piece PIECES[] = {
    {"OvertimeSavedNew", "yamada",
     [](Program& r) { r.menu("ZangyouSinsei").click(OT_CONFIRM).click(OT_HOURS).type("3\t" "夜間作業\t").fkey(12); }},
    {"OvertimeChanged", "yamada",
     [](Program& r) {
       open_from_list(r, "PX40T01", OVERTIME, QUIET);
       r.click(OT_HOURS).type("\x0b" "4\x7f\x7f\x7f\x7f\t").fkey(12);
     }},
    {"OvertimeDeleted", "yamada", [](Program& r) {
       open_from_list(r, "PX40T01", OVERTIME, QUIET);
       r.fkey(9);
     }},
    {"MoneyRequestSavedNew", "yamada",
     [](Program& r) { r.menu("BuppinKounyu").click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t").fkey(12); }},
    {"MoneyRequestChanged", "yamada",
     [](Program& r) {
       open_from_list(r, "PX40T02", AWAITING, QUIET);
       r.click(TANKA1).type("\x0b" "6000\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\t").fkey(12);
     }},
    {"MoneyRequestDeleted", "yamada", [](Program& r) {
       open_from_list(r, "PX40T02", AWAITING, QUIET);
       r.fkey(9);
     }},
    {"SettlementSavedNew", "yamada",
     [](Program& r) {
       open_from_list(r, "PX40T22", "", QUIET);
       r.click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t").fkey(12);
     }},
    {"OvertimeApproved", "sato", [](Program& r) {
       open_from_list(r, "PX40J01", OVERTIME, OT_LABEL);
       r.click(OT_APPROVE);
     }},
    {"MoneyFormRejected", "sato", [](Program& r) {
       open_from_list(r, "PX40J02", AWAITING, QUIET);
       r.fkey(8);
     }},
    {"MoneyFormRejectedAgain", "suzuki",
     [](Program& r) {
       open_from_list(r, "PX40J02", CONFIRMABLE, QUIET);
       r.fkey(8);
     }},
    {"Confirmed", "keiri", [](Program& r) {
       open_from_list(r, "PX40K02", CONFIRMABLE, QUIET);
       r.fkey(12);
     }},
    {"AdvanceSettled", "keiri",
     [](Program& r) {
       open_from_list(r, "PX40E02", SETTLEABLE, QUIET);
       r.type("10000").fkey(12);
     }},
};

// --- a desktop doing the piece of work in a forked copy

// What the file layer saw of the DataBase folder's files in a run: writes, truncations and
// durable flushes, in order, with the places in that list where the piece of work took and let
// go its hold.
struct Trace {
  struct Event {
    plat::FileEvent::Kind kind;
    std::string file;  // its name in the DataBase folder
    int64_t offset = 0;
    std::string bytes;
  };
  std::vector<Event> events;
  size_t held = 0, released = 0;
};

std::string serialize(const Trace& t) {
  std::string out(16, '\0');
  plat::put_i32(out, 0, static_cast<int32_t>(t.events.size()));
  plat::put_i32(out, 4, static_cast<int32_t>(t.held));
  plat::put_i32(out, 8, static_cast<int32_t>(t.released));
  for (const Trace::Event& e : t.events) {
    std::string head(13, '\0');
    plat::put_u8(head, 0, static_cast<uint8_t>(e.kind));
    plat::put_i32(head, 1, static_cast<int32_t>(e.file.size()));
    plat::put_i32(head, 5, static_cast<int32_t>(e.offset));
    plat::put_i32(head, 9, static_cast<int32_t>(e.bytes.size()));
    out += head + e.file + e.bytes;
  }
  return out;
}

Trace deserialize(const std::string& in) {
  Trace t;
  if (in.size() < 16) return t;
  const int32_t n = plat::get_i32(in, 0);
  t.held = static_cast<size_t>(plat::get_i32(in, 4));
  t.released = static_cast<size_t>(plat::get_i32(in, 8));
  size_t at = 16;
  for (int32_t i = 0; i < n; ++i) {
    Trace::Event e;
    e.kind = static_cast<plat::FileEvent::Kind>(plat::get_u8(in, at));
    const auto name = static_cast<size_t>(plat::get_i32(in, at + 1));
    e.offset = plat::get_i32(in, at + 5);
    const auto bytes = static_cast<size_t>(plat::get_i32(in, at + 9));
    e.file = in.substr(at + 13, name);
    e.bytes = in.substr(at + 13 + name, bytes);
    at += 13 + name + bytes;
    t.events.push_back(std::move(e));
  }
  return t;
}

// The name in the DataBase folder of a file the file layer names; empty for any other file.
std::string database_name(const std::string& os_path) {
  const std::string folder = "/DataBase/";
  const size_t at = os_path.rfind(folder);
  return at == std::string::npos ? std::string() : os_path.substr(at + folder.size());
}

// Does the file number name a file of the DataBase folder (not a transaction file)?
bool database_file(int fn) {
  const vmrdb::testing::Files f = vmrdb::testing::files();
  return fn == app::state().WORK_FILENO ||
         (fn != f.TRAN_FILENO && (fn == f.CATALOGUE_FILENO || fn == f.INDEX_FILENO || fn == f.DATA_FILENO ||
                                  fn == f.REPAIR_FILENO));
}

// Runs the piece in a forked copy in `folder`, with temporary files of its own: killed before
// its write number `kill_at` into the DataBase folder from its hold on (0: never). The copy
// writes to `report` the number of those writes and, with `trace`, what the file layer saw.
testsupport::ChildEnd run_piece(const std::string& folder, const Piece& p, int64_t kill_at, const std::string& report,
                                bool trace) {
  return testsupport::run_in_children({[&] {
    testsupport::make_folders(report + "-tmp");
    testsupport::set_variable("TEMP", report + "-tmp");
    Program run;
    run.continue_in(folder);
    run.fake_vmrpr([](const std::vector<std::string>&) { return 0; });  // a saved settlement is printed
    // Kills and power cuts rebuilt from the trace are the subject: the flush to the disk only costs time.
    plat::set_durable_flush_seam([](int) { return false; });
    bool acting = false;
    int64_t writes = 0;
    Trace seen;
    app::testing::set_work_hook([&](WorkStep s, int) {
      if (s == WorkStep::Hold) {
        acting = true;
        seen.held = seen.events.size();
      }
      if (s == WorkStep::Released) {
        acting = false;
        seen.released = seen.events.size();
      }
    });
    plat::set_fault_seam([&](int fn, int64_t offset) {
      if (acting && offset >= 0 && database_file(fn) && ++writes == kill_at) testsupport::kill_this_process();
      return plat::FileFault{};
    });
    if (trace) {
      plat::set_trace_seam([&](const plat::FileEvent& e) {
        using K = plat::FileEvent::Kind;
        const std::string name = database_name(e.path);
        if (name.empty() || (e.kind != K::Write && e.kind != K::Truncate && e.kind != K::Flush)) return;
        seen.events.push_back({e.kind, name, e.offset, e.bytes});
      });
    }
    run.login(p.login, "pw");
    p.act(run);
    run.end();
    const int code = run.start();
    plat::set_trace_seam(nullptr);
    plat::set_fault_seam(nullptr);
    // A finished piece of work told nothing but its questions.
    for (const plat::BoxShown& b : run.env.boxes) {
      if (b.buttons != plat::Buttons::Ok) continue;
      (void)plat::write_whole_file(report + ".told", plat::to_utf8(b.text));
      return 3;
    }
    std::string head(8, '\0');
    plat::put_i32(head, 0, static_cast<int32_t>(writes));
    if (plat::write_whole_file(report, head + serialize(seen)) != 0) return 4;
    return code == 0 && !run.exhausted ? 0 : 2;
  }})[0];
}

// What the next start finds: the tables, and whether the work file holds nothing under way
// (every slot cleared is zero bytes).
struct Found {
  Tables tables;
  bool work_file_clear = false;
};

Found next_start(const std::string& folder) {
  Found f;
  f.tables = stored_in(folder);
  std::string work;
  EXPECT_TRUE(plat::read_whole_file(folder + "DataBase/PX40.WRK", work));
  f.work_file_clear = std::all_of(work.begin(), work.end(), [](char c) { return c == '\0'; });
  return f;
}

// The files of a folder's database, by name.
std::map<std::string, std::string> database_files(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const std::string& name : testsupport::folder_entries(folder + "DataBase")) {
    std::string bytes;
    EXPECT_TRUE(plat::read_whole_file(folder + "DataBase/" + name, bytes)) << name;
    out[name] = std::move(bytes);
  }
  return out;
}

// The sanitizer build scans a fixed sample of the points: it is there for memory errors, and the
// normal build scans them all.
bool scanned(int64_t point, int64_t last) {
#ifdef VARNEL_SANITIZER_BUILD
  return point == 1 || point == last || point % 4 == 0;
#else
  (void)point;
  (void)last;
  return true;
#endif
}

class PieceRuns : public ::testing::Test {
 protected:
  std::string reports = testsupport::new_folder("reports");
  Tables before = seeded();

  // The piece run to its end in a folder seeded anew: the tables it leaves, its number of
  // writes, and its trace.
  struct Finished {
    Tables after;
    int64_t writes = 0;
    Trace trace;
    std::map<std::string, std::string> files_before;
  };
  Finished finished(const Piece& piece) {
    Finished f;
    const std::string folder = seeded_folder();
    f.files_before = database_files(folder);
    const std::string report = reports + "/finished";
    const testsupport::ChildEnd end = run_piece(folder, piece, 0, report, true);
    std::string told;
    (void)plat::read_whole_file(report + ".told", told);
    EXPECT_TRUE(end.exited && end.code == 0) << "the piece of work did not finish: " << end.code << " " << told;
    std::string bytes;
    EXPECT_TRUE(plat::read_whole_file(report, bytes));
    if (bytes.size() >= 8) {
      f.writes = plat::get_i32(bytes, 0);
      f.trace = deserialize(bytes.substr(8));
    }
    const Found found = next_start(folder);
    f.after = found.tables;
    EXPECT_TRUE(found.work_file_clear);
    EXPECT_NE(f.after, before) << "the piece of work wrote nothing";
    return f;
  }

  void expect_whole(const Found& found, const Tables& after) {
    EXPECT_TRUE(found.tables == before || found.tables == after)
        << ::testing::PrintToString(found.tables) << "\nbefore: " << ::testing::PrintToString(before)
        << "\nafter: " << ::testing::PrintToString(after);
    EXPECT_TRUE(found.work_file_clear);
  }
};

class WholePiece : public PieceRuns, public ::testing::WithParamInterface<Piece> {};

// The kills of a piece in two halves of its writes, a test each: the first half
// [1, ceil(writes / 2)], the second the rest.
struct HalfOfPiece {
  const Piece* piece;
  int half;  // 1 or 2
};
void PrintTo(const HalfOfPiece& h, std::ostream* os) { *os << h.piece->name << (h.half == 1 ? ", first half" : ", second half"); }
class KillsInHalves : public PieceRuns, public ::testing::WithParamInterface<HalfOfPiece> {};

TEST_P(KillsInHalves, AKillAtEveryWriteLeavesItDoneOrNotDone) {
  const Piece& piece = *GetParam().piece;
  const Finished f = finished(piece);
  ASSERT_GT(f.writes, 2);
  const int64_t middle = (f.writes + 1) / 2;
  const int64_t first = GetParam().half == 1 ? 1 : middle + 1;
  const int64_t last = GetParam().half == 1 ? middle : f.writes;
  for (int64_t k = first; k <= last; ++k) {
    if (!scanned(k, f.writes)) continue;
    SCOPED_TRACE("killed before write " + std::to_string(k) + " of " + std::to_string(f.writes));
    const std::string folder = seeded_folder();
    const testsupport::ChildEnd end = run_piece(folder, piece, k, reports + "/killed", false);
    ASSERT_FALSE(end.exited) << "not killed: " << end.code;
    EXPECT_EQ(end.signal, testsupport::kill_signal());
    expect_whole(next_start(folder), f.after);
  }
}

std::vector<HalfOfPiece> halves_of_pieces() {
  std::vector<HalfOfPiece> out;
  for (const Piece& p : PIECES)
    for (int half : {1, 2}) out.push_back({&p, half});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, KillsInHalves, ::testing::ValuesIn(halves_of_pieces()),
                         [](const ::testing::TestParamInfo<HalfOfPiece>& i) {
                           return std::string(i.param.piece->name) + (i.param.half == 1 ? "_FirstHalf" : "_SecondHalf");
                         });

// A disk as a power cut after event `cut` of the trace leaves it: each file as its last flush
// made it, with its writes since kept by `mode`: 0 none, 1 all, 2 a random subset, 3 all with
// the last torn at a random sector.
std::map<std::string, std::string> disk_after(const std::map<std::string, std::string>& files_before, const Trace& t,
                                              size_t cut, int mode, std::mt19937& rng) {
  std::map<std::string, std::string> durable = files_before;
  std::map<std::string, std::vector<const Trace::Event*>> since;
  const auto apply = [](std::string& bytes, const Trace::Event& e) {
    if (e.kind == plat::FileEvent::Kind::Truncate) {
      bytes.resize(static_cast<size_t>(e.offset));
      return;
    }
    const size_t end = static_cast<size_t>(e.offset) + e.bytes.size();
    if (bytes.size() < end) bytes.resize(end, '\0');
    bytes.replace(static_cast<size_t>(e.offset), e.bytes.size(), e.bytes);
  };
  for (size_t i = 0; i < cut && i < t.events.size(); ++i) {
    const Trace::Event& e = t.events[i];
    if (e.kind != plat::FileEvent::Kind::Flush) {
      since[e.file].push_back(&e);
      continue;
    }
    for (const Trace::Event* w : since[e.file]) apply(durable[e.file], *w);
    since[e.file].clear();
  }
  for (auto& [file, writes] : since) {
    std::string& bytes = durable[file];
    for (size_t i = 0; i < writes.size(); ++i) {
      const bool last = i + 1 == writes.size();
      if (mode == 0 || (mode == 2 && rng() % 2 == 0)) continue;
      Trace::Event w = *writes[i];
      if (mode == 3 && last && w.kind == plat::FileEvent::Kind::Write && w.bytes.size() > 1) {
        // Kept up to a sector boundary of the file (or not at all): the disk writes whole sectors.
        std::vector<int64_t> cuts = {w.offset};
        for (int64_t b = (w.offset / 512 + 1) * 512; b < w.offset + static_cast<int64_t>(w.bytes.size()); b += 512)
          cuts.push_back(b);
        w.bytes.resize(static_cast<size_t>(cuts[rng() % cuts.size()] - w.offset));
      }
      apply(bytes, w);
    }
  }
  return durable;
}

TEST_P(WholePiece, SampledPowerCutsLeaveItDoneOrNotDone) {
  const Finished f = finished(GetParam());
  const Trace& t = f.trace;
  ASSERT_LT(t.held, t.released);
  ASSERT_LE(t.released, t.events.size());
  std::mt19937 rng(45);
  constexpr int STATES = 6;
  for (int s = 0; s < STATES; ++s) {
    // Cuts between the piece's hold and its release, the last one after the release.
    const size_t cut = s + 1 == STATES ? t.released : t.held + 1 + rng() % (t.released - t.held);
    const int mode = s % 4;
    SCOPED_TRACE("power cut after event " + std::to_string(cut) + ", mode " + std::to_string(mode));
    const std::string folder = seeded_folder();
    for (const auto& [name, bytes] : disk_after(f.files_before, t, cut, mode, rng))
      ASSERT_EQ(plat::write_whole_file(folder + "DataBase/" + name, bytes), 0) << name;
    expect_whole(next_start(folder), f.after);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, WholePiece, ::testing::ValuesIn(PIECES),
                         [](const ::testing::TestParamInfo<Piece>& i) { return std::string(i.param.name); });

}  // namespace
