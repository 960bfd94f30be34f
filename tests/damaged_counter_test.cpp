// A save from the overtime entry on a database whose form counter was damaged the ways a crash,
// a full disk or a careless copy damage it. Whatever the database library makes of the damaged
// files (a box of its own, an empty or a failed read), the save never gives a number the
// register holds: it stops with the counter's box, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/files.h"
#include "tests/overtime_fixture.h"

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

}  // namespace
