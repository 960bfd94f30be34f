// A save from the overtime entry on a database whose form counter was damaged the ways a crash,
// a full disk or a careless copy damage it. Whatever the database library makes of the damaged
// files (a box of its own, an empty or a failed read), the save never gives a number the
// register holds: it stops with the counter's box, and nothing is written. A sound counter whose
// read fails (a full or failing disk under its transaction file, a read error, an open or a look
// of its files or the catalogue's read that fails) is told as that failure, never as damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/lost_fixture.h"
#include "tests/overtime_fixture.h"
#include "tests/testsupport.h"

namespace {

using namespace overtime_fixture;

constexpr int ENTRY_NUMBER = 6, ENTRY_CONFIRM = 7, ENTRY_HOURS = 14;
const char* const REFUSED =
    "申請番号を採番できませんでした。登録を中止します。\r"
    "申請番号の管理データが壊れているおそれがあります。管理者に連絡してください。";

std::string read_file(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(plat::read_whole_file(path, bytes)) << path;
  return bytes;
}

void store_counter(const std::string& value) {
  app::ControlMasterRecord c;
  c.CONTROLNAME = "SHINSEINO";
  c.CONTROLVALUE = value;
  scenario::seed(app::CONTROLMASTER, {c.encode()});
}

// The counter's files: the data file holds its one record of 288 bytes (the name, then the
// value), stored scrambled.
using Damage = std::function<void(const std::string& database, const std::string& older_copy)>;

void change(const std::string& path, std::function<void(std::string&)> fn) { scenario::change_file(path, fn); }

TEST(DamagedCounter, ASaveNeverTakesANumberTheRegisterHolds) {
  const Damage data_emptied = [](const std::string& db, const std::string&) {
    change(db + "PX40CTL.DAT", [](std::string& b) { b.clear(); });
  };
  const Damage data_cut = [](const std::string& db, const std::string&) {
    change(db + "PX40CTL.DAT", [](std::string& b) { b.resize(100); });
  };
  const Damage nodes_zeroed = [](const std::string& db, const std::string&) {
    change(db + "PX40CTL.IDX", [](std::string& b) {
      std::fill(b.begin() + scenario::INDEX_NODES_OFFSET, b.end(), '\0');
    });
  };
  const Damage index_cut = [](const std::string& db, const std::string&) {
    change(db + "PX40CTL.IDX", [](std::string& b) { b.resize(scenario::INDEX_NODES_OFFSET); });
  };
  const Damage foreign = [](const std::string& db, const std::string&) {
    for (const char* ext : {".IDX", ".DAT"}) ASSERT_EQ(plat::write_whole_file(db + "PX40CTL" + ext, read_file(db + "PX40M01" + ext)), 0);
  };
  const Damage data_swapped = [](const std::string& db, const std::string&) {
    const std::string counter = read_file(db + "PX40CTL.DAT"), departments = read_file(db + "PX40M01.DAT");
    ASSERT_EQ(plat::write_whole_file(db + "PX40CTL.DAT", departments), 0);
    ASSERT_EQ(plat::write_whole_file(db + "PX40M01.DAT", counter), 0);
  };
  const Damage older_copy = [](const std::string& db, const std::string& older) {
    for (const char* ext : {".IDX", ".DAT"}) ASSERT_EQ(plat::write_whole_file(db + "PX40CTL" + ext, read_file(older + ext)), 0);
  };
  auto byte_changed = [](const char* file, size_t offset) -> Damage {
    return [file, offset](const std::string& db, const std::string&) {
      change(db + file, [offset](std::string& b) {
        ASSERT_LT(offset, b.size());
        b[offset] = static_cast<char>(b[offset] ^ 0x5A);
      });
    };
  };
  struct Case {
    const char* name;
    Damage damage;
  };
  const Case cases[] = {
      {"the data file emptied", data_emptied},
      {"the data file cut inside its record", data_cut},
      {"the key trees zeroed", nodes_zeroed},
      {"the index file cut after its key definitions", index_cut},
      {"the files are another table's", foreign},
      {"the data file swapped with the department master's", data_swapped},
      {"an older copy of its files put back", older_copy},
      {"a byte of the stored name changed", byte_changed("PX40CTL.DAT", 0)},
      {"a byte of the value's first digit changed", byte_changed("PX40CTL.DAT", 32)},
      {"a byte of the value's last digit changed", byte_changed("PX40CTL.DAT", 32 + 7)},
      {"a byte of the index entry's key changed", byte_changed("PX40CTL.IDX", scenario::INDEX_NODES_OFFSET + 4)},
      {"the record length in the index header changed", byte_changed("PX40CTL.IDX", 520)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program run;
    const std::string db = run.folder + "DataBase/";
    seed_office();
    // The counter as it stood after the first form: the older copy of its files.
    seed_request(request("00000001"), app::MISYONIN);
    store_counter("00000001");
    const std::string older = run.folder + "older-PX40CTL";
    for (const char* ext : {".IDX", ".DAT"}) ASSERT_EQ(plat::write_whole_file(older + ext, read_file(db + "PX40CTL" + ext)), 0);
    seed_request(request("00000002"), app::SYONINCHU);
    seed_request(request("00000003"), app::MISYONIN);
    ASSERT_EQ(app::CONTROLMASTER_WRITE("SHINSEINO", "00000003"), -1);
    c.damage(db, older);
    const std::vector<std::string> requests = request_bytes(), entries = entry_bytes();
    const std::string counter_idx = read_file(db + "PX40CTL.IDX"), counter_dat = read_file(db + "PX40CTL.DAT");

    run.login("yamada", "pw")
        .menu("ZangyouSinsei")
        .click(ENTRY_CONFIRM)
        .click(ENTRY_HOURS)
        .type("7.5\t月末の締め処理\t")
        .then([&] { run.env.boxes.clear(); })
        // Every box is answered with its first button: the database library's own, if it shows
        // one, the counter's, and the question before the write, were a number given.
        .answers(std::vector<int>(4, plat::ANSWER_YES))
        .fkey(12)
        .then([&] {
          EXPECT_TRUE(run.box_shown(REFUSED));
          EXPECT_FALSE(run.box_shown("登録します。よろしいですか"));
          EXPECT_EQ(text(ENTRY_NUMBER), "");
        })
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(request_bytes(), requests);
    EXPECT_EQ(entry_bytes(), entries);
    EXPECT_EQ(read_file(db + "PX40CTL.IDX"), counter_idx);
    EXPECT_EQ(read_file(db + "PX40CTL.DAT"), counter_dat);
  }
}

// The same path on the undamaged counter: the save takes the next number.
TEST(DamagedCounter, AnIntactCounterGivesTheNextNumber) {
  Program run;
  seed_office();
  for (const char* n : {"00000001", "00000002", "00000003"}) seed_request(request(n), app::MISYONIN);
  store_counter("00000003");
  run.login("yamada", "pw")
      .menu("ZangyouSinsei")
      .click(ENTRY_CONFIRM)
      .click(ENTRY_HOURS)
      .type("7.5\t月末の締め処理\t")
      .answers({plat::ANSWER_YES})
      .fkey(12)
      .then([&] {
        ASSERT_EQ(run.env.boxes.size(), 1u);
        expect_box(run, 0, "登録します。よろしいですか", VARNEL, plat::Buttons::YesNo, plat::Icon::Question);
      })
      .end();
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(requests_stored().size(), 4u);
  ASSERT_TRUE(entry_of("00000004").has_value());
  EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000004");
}

// The counter is sound, but its read at a number's draw fails: once (a disk that fills up or
// fails for a moment, a read error) or from then on (the temporary folder's disk stays full or
// failing, its data file's disk cannot read it). The user is told the failure, with the file it
// met, and that no number was drawn, to be tried again (a full disk: once room is made, as
// waiting does not make it); never that the counter may be damaged. Nothing is written, and once
// the fault is gone the save takes the next number.
TEST(DamagedCounter, ASoundCounterWhoseReadFailsIsToldAsTheFailure) {
  using Kind = plat::SystemCall::Kind;
  using Disk = testsupport::StuckDisk::Fault;
  // A fault under the draw, for the life of the object.
  struct Fault {
    std::optional<testsupport::StuckDisk> disk;
    bool seam = false;
    ~Fault() {
      if (seam) plat::set_system_fault_seam(nullptr);
    }
  };
  const auto ends_with = [](std::string_view path, std::string_view name) {
    return path.size() >= name.size() && path.substr(path.size() - name.size()) == name;
  };
  // The first call of this kind about the file fails with `error`, the others go through.
  const auto once = [ends_with](Kind kind, const char* file, int error) {
    return [=](Fault& f) {
      f.seam = true;
      plat::set_system_fault_seam([=, n = 0](const plat::SystemCall& call) mutable {
        plat::SystemFault fault;
        if (call.kind == kind && ends_with(call.path, file) && ++n == 1) fault.error = error;
        return fault;
      });
    };
  };
  // Every call of this kind about the file fails with `error`.
  const auto always = [ends_with](Kind kind, const char* file, int error) {
    return [=](Fault& f) {
      f.seam = true;
      plat::set_system_fault_seam([=](const plat::SystemCall& call) {
        plat::SystemFault fault;
        if (call.kind == kind && ends_with(call.path, file)) fault.error = error;
        return fault;
      });
    };
  };
  // The disk of the transaction files fills up or fails at the counter's, and stays so.
  const auto stuck = [ends_with](Disk disk) {
    return [=](Fault& f) {
      f.disk.emplace([=](std::string_view path) { return ends_with(path, ".TRN"); }, disk,
                     [=](const plat::SystemCall& call) { return ends_with(call.path, "PX40CTL.TRN"); });
    };
  };
  const char* const DISK_FULL = "ディスクの空き容量が足りません\r";
  const char* const IO_ERROR = "ファイルの読み書きでエラーが発生しました\r";
  const char* const NOT_READ_BACK = "一時フォルダのファイルを読み込めないため、読み込みを中止しました。\r";
  struct Case {
    const char* name;
    std::function<void(Fault&)> arm;
    const char* told;  // the first line of the box that names the file
    const char* file;
    bool server = false;  // the DataBase folder on a file server, whose index is read with plain reads
  };
  const Case cases[] = {
      {"the disk fills up at its transaction file, for a moment", once(Kind::Write, "PX40CTL.TRN", ENOSPC), DISK_FULL,
       "PX40CTL.TRN"},
      {"the disk fails at its transaction file, for a moment", once(Kind::Write, "PX40CTL.TRN", EIO), IO_ERROR,
       "PX40CTL.TRN"},
      {"its transaction file cannot be cut, for a moment", once(Kind::Truncate, "PX40CTL.TRN", ENOSPC), DISK_FULL,
       "PX40CTL.TRN"},
      {"its transaction file cannot be read back", once(Kind::Read, "PX40CTL.TRN", EIO), NOT_READ_BACK, "PX40CTL.TRN"},
      {"its data file cannot be read", once(Kind::Read, "PX40CTL.DAT", EIO), IO_ERROR, "PX40CTL.DAT"},
      {"its data file cannot be read, read after read", always(Kind::Read, "PX40CTL.DAT", EIO), IO_ERROR,
       "PX40CTL.DAT"},
      // Its table's open: an open or a look of one of its files, or the catalogue's read.
      {"its index cannot be opened", once(Kind::Open, "PX40CTL.IDX", EIO), IO_ERROR, "PX40CTL.IDX"},
      {"its data file cannot be opened, no descriptor left", once(Kind::Open, "PX40CTL.DAT", EMFILE), IO_ERROR,
       "PX40CTL.DAT"},
      {"its transaction file cannot be opened", once(Kind::Open, "PX40CTL.TRN", EIO), IO_ERROR, "PX40CTL.TRN"},
      {"its index cannot be looked at", once(Kind::Look, "PX40CTL.IDX", EIO), IO_ERROR, "PX40CTL.IDX"},
      {"its data file cannot be looked at", once(Kind::Look, "PX40CTL.DAT", EIO), IO_ERROR, "PX40CTL.DAT"},
      {"its transaction file cannot be looked at", once(Kind::Look, "PX40CTL.TRN", EIO), IO_ERROR, "PX40CTL.TRN"},
      {"its index cannot be read", once(Kind::Read, "PX40CTL.IDX", EIO), IO_ERROR, "PX40CTL.IDX", true},
      {"its index cannot be read, read after read", always(Kind::Read, "PX40CTL.IDX", EIO), IO_ERROR, "PX40CTL.IDX",
       true},
      {"the catalogue cannot be read", once(Kind::Read, "PX40.QDB", EIO), IO_ERROR, "PX40.QDB"},
      {"the temporary folder's disk stays full", stuck(Disk::Full), DISK_FULL, "PX40CTL.TRN"},
      {"the temporary folder's disk keeps failing", stuck(Disk::Failing), IO_ERROR, "PX40CTL.TRN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<lost_fixture::OnFileServer> server;
    if (c.server) server.emplace();
    Program run;
    seed_office();
    for (const char* n : {"00000001", "00000002", "00000003"}) seed_request(request(n), app::MISYONIN);
    store_counter("00000003");
    const std::vector<std::string> requests = request_bytes(), entries = entry_bytes();
    std::optional<Fault> fault;
    run.login("yamada", "pw")
        .menu("ZangyouSinsei")
        .click(ENTRY_CONFIRM)
        .click(ENTRY_HOURS)
        .type("7.5\t月末の締め処理\t")
        .then([&] {
          run.env.boxes.clear();
          c.arm(fault.emplace());
        })
        .fkey(12)
        .then([&] {
          fault.reset();
          std::vector<std::string> boxes;
          for (const plat::BoxShown& b : run.env.boxes) boxes.push_back(plat::to_utf8(b.text));
          const auto names_the_file = [&](const std::string& b) {
            return b.rfind(c.told, 0) == 0 && b.find(c.file) != std::string::npos;
          };
          EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), names_the_file)) << ::testing::PrintToString(boxes);
          const bool full = std::string_view(c.told) == DISK_FULL;
          EXPECT_TRUE(run.box_shown(std::string("申請番号を採番できませんでした。登録を中止します。\r") +
                                    (full ? "ディスクの空き容量が足りません。ディスクに空きを作ってから、もう一度やり直してください。"
                                          : "しばらくしてからもう一度やり直してください。")))
              << ::testing::PrintToString(boxes);
          for (const std::string& b : boxes) EXPECT_EQ(b.find("壊れている"), std::string::npos) << b;
          EXPECT_EQ(text(ENTRY_NUMBER), "");
          EXPECT_EQ(request_bytes(), requests);
          EXPECT_EQ(entry_bytes(), entries);
          EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000003");
        })
        .answers({plat::ANSWER_YES})
        .fkey(12)
        .end();
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(requests_stored().size(), 4u);
    EXPECT_TRUE(entry_of("00000004").has_value());
    EXPECT_EQ(app::CONTROLMASTER_READ("SHINSEINO").value, "00000004");
  }
}

}  // namespace
