// Each call of the file layer about the DataBase folder fails in turn, the looks and reads among
// them, not only the writes (those: tests/work_faults_test.cpp): a read or a look fails once
// with EIO, as a failing disk's does, or this machine's client of the folder's file server dies
// with the call in flight (testsupport::LostClient). In a login, a list's read and two pieces of
// work (a new money request from its 確定 to its save, an approval), on a file server's folder
// (read with plain reads) and on a local disk's (read through mappings, looked at for their
// lengths). A table's open and the catalogue's reads meet them as a read of an open table does:
// the database tells what it met in one box naming the file (the lost folder, or the error and
// its number), or leaves the lost folder to the screen's one box, and the program goes on. Never
// the run-time error that ends the program, a look taken for an empty or cut index, or a refused
// access, in the database's words or the screens' (the work file's slot lock that meets the dead
// client among them). (What else the screens say after the database's box is theirs; the start
// at every call: tests/lost_client_test.cpp.) The long walks run in parts, each a test of its own
// (platform/testing/walks.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/testing/walks.h"
#include "tests/lost_fixture.h"
#include "tests/testsupport.h"
#include "tests/work_fixture.h"

namespace {

using namespace work_fixture;
using namespace lost_fixture;

// The money forms' 確定 and first description, the screens' quiet label.
constexpr int CONFIRM = 6, TEKIYOU1 = 15, QUIET = 39;

const char* const RUN_TIME_ERROR = "予期しないエラーが発生しました。";
// The database's boxes: a file that could not be read or written, a folder lost.
const char* const FILE_FAILED = "ファイルの読み書きでエラーが発生しました\r.\\DataBase\\";
const char* const FOLDER_LOST = "ファイルのあるフォルダのファイルサーバーに接続できないため、読み書きできません\r.\\DataBase\\";

struct Piece {
  const char* name;
  const char* login;
  std::function<void(Program&)> act;  // after the login; nothing: the login is the piece
};

const Piece PIECES[] = {
    {"Login", "yamada", nullptr},
    {"List", "sato", [](Program& r) { r.menu("SyouninMachiIchiran").fkey(10); }},
    {"NewMoneyRequest", "yamada",
     [](Program& r) { r.menu("BuppinKounyu").click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t").fkey(12); }},
    {"Approval", "sato",
     [](Program& r) {
       open_from_list(r, "PX40J02", AWAITING, QUIET);
       r.fkey(12);
     }},
};

enum class Fault { ReadFails, ClientDies };

struct Case {
  const char* name;
  Fault fault;
  bool server;  // the DataBase folder on a file server, else on a local disk
  // The calls the walk of each piece (in the order of PIECES) reached when its parts were set.
  int64_t calls[4];
};
const Case CASES[] = {
    {"AReadOrLookFailsOnAFileServer", Fault::ReadFails, true, {32, 34, 287, 155}},
    {"AReadOrLookFailsOnALocalDisk", Fault::ReadFails, false, {17, 21, 164, 91}},
    {"TheClientDies", Fault::ClientDies, true, {44, 46, 421, 227}},
};

// A walk over the calls of a piece with a fault, or a part of it: about 40 calls a part.
struct Walk {
  Case c;
  Piece p;
  testsupport::Part part;
};
void PrintTo(const Walk& w, std::ostream* os) { *os << w.c.name << ", " << w.p.name << ", " << part_name(w.part); }

std::vector<Walk> walks() {
  std::vector<Walk> out;
  for (const Case& c : CASES)
    for (size_t k = 0; k < std::size(PIECES); ++k)
      for (const testsupport::Part& part : testsupport::even_parts("Calls", c.calls[k], 40))
        out.push_back({c, PIECES[k], part});
  return out;
}

bool reads_or_looks(const plat::SystemCall& call) {
  using Kind = plat::SystemCall::Kind;
  return call.kind == Kind::Read || call.kind == Kind::Look;
}

// What a run showed: its exit code, its boxes with OK alone (caption, UTF-8 text), whether the
// fault came.
struct Ran {
  int code = -1;
  std::vector<std::pair<std::string, std::string>> boxes;
  bool met = false;
};

// The DataBase folder of the office, seeded once (a seeding takes longer than a run).
const std::string& office() {
  static const std::string folder = seeded_folder() + "DataBase/";
  return folder;
}

// The piece run on a copy of the office, the fault coming at its call number `at` about the
// DataBase folder (of those it can come at) from the login's first key on.
Ran run_piece(const Piece& p, const Case& c, int at) {
  Ran out;
  const std::string& seeded = office();
  std::optional<OnFileServer> server;
  if (c.server) server.emplace();
  Program run;
  run.copy_database(seeded);
  bool armed = false;
  int n = 0;
  std::optional<testsupport::LostClient> client;
  bool failed = false;
  if (c.fault == Fault::ClientDies) {
    client.emplace(in_database, [&](const plat::SystemCall&) { return armed && ++n == at; });
  } else {
    plat::set_system_fault_seam([&](const plat::SystemCall& call) {
      if (failed || !armed || !reads_or_looks(call) || !in_database(call.path) || ++n != at) return plat::SystemFault{};
      failed = true;
      return plat::SystemFault{EIO, false};
    });
  }
  run.then([&] { armed = !p.act; }).login(p.login, "pw").then([&] { armed = true; });
  if (p.act) p.act(run);
  run.then([&] {
       armed = false;
       for (const plat::BoxShown& b : run.env.boxes)
         if (b.buttons == plat::Buttons::Ok) out.boxes.emplace_back(plat::to_utf8(b.caption), plat::to_utf8(b.text));
     })
      .end();
  out.code = run.start();
  out.met = client ? client->lost() : failed;
  client.reset();
  plat::set_system_fault_seam(nullptr);
  return out;
}

class EachCall : public ::testing::TestWithParam<Walk> {};

TEST_P(EachCall, TheDatabaseTellsTheFileAndTheProgramGoesOn) {
  const Case& c = GetParam().c;
  const Piece& p = GetParam().p;
  testsupport::PartWalk walk(GetParam().part);
  for (int64_t at = walk.part.first; walk.part.holds(at); ++at) {
    SCOPED_TRACE("at call " + std::to_string(at));
    const Ran r = run_piece(p, c, static_cast<int>(at));
    if (!r.met) {
      walk.ended(at);
      break;
    }
    walk.walked(at);
    EXPECT_EQ(r.code, 0);
    std::vector<std::string> told;
    for (const auto& [caption, text] : r.boxes) {
      EXPECT_EQ(text.find(RUN_TIME_ERROR), std::string::npos) << text;
      if (caption == "VmrDB") told.push_back(text);
    }
    ASSERT_LE(told.size(), 1u) << told[0] << "\n" << told[1];
    // The screens' words too: a dead client is never told as a refused access (75).
    if (c.fault == Fault::ClientDies)
      for (const auto& [caption, text] : r.boxes) EXPECT_EQ(text.find("エラー番号: 75"), std::string::npos) << text;
    if (told.empty()) continue;
    if (c.fault == Fault::ClientDies) {
      EXPECT_EQ(told[0].rfind(FOLDER_LOST, 0), 0u) << told[0];
    } else {
      EXPECT_EQ(told[0].rfind(FILE_FAILED, 0), 0u) << told[0];
      EXPECT_NE(told[0].find("\rエラー番号: 57"), std::string::npos) << told[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EachCall, ::testing::ValuesIn(walks()), [](const ::testing::TestParamInfo<Walk>& i) {
  return std::string(i.param.c.name) + "_" + i.param.p.name + "_" + testsupport::part_name(i.param.part);
});

}  // namespace
