// The making calls in their NewOnly way: each file is made only where no name is there, and a
// name that is taken fails the call with ERR_FILE_EXISTS, naming the file (QDB_LAST_FAILED_FILE),
// with nothing under it removed or written. Where the names are free, the database made is the
// one the Over way makes.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/qdb.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb {
namespace {

using test::CATALOGUE;
using test::PASSWORD;

class Making : public test::QdbTest {};

// The error of a making call raised as a run-time error (0: none raised).
template <class F>
int raised(F&& call) {
  try {
    (void)call();
  } catch (const plat::RuntimeError& e) {
    return e.number;
  }
  return 0;
}

std::string bytes_of(const std::string& path) {
  std::string b;
  EXPECT_TRUE(plat::read_whole_file(path, b)) << path;
  return b;
}

TEST_F(Making, ANameThatIsTakenIsNamedAndLeftAsItWas) {
  const std::string placed = ".\\DataBase\\PLACED.QDB";
  ASSERT_EQ(plat::write_whole_file(CATALOGUE, "another's catalogue"), 0);
  EXPECT_EQ(raised([&] { return QDB_CREATE_DATABASE(CATALOGUE, PASSWORD, vmrdb::Making::NewOnly); }),
            plat::ERR_FILE_EXISTS);
  EXPECT_EQ(QDB_LAST_FAILED_FILE().file, CATALOGUE);
  EXPECT_EQ(bytes_of(CATALOGUE), "another's catalogue");

  // A new catalogue with a table registered; the table's index file is another's.
  const std::string made = ".\\DataBase\\MADE.QDB";
  ASSERT_EQ(QDB_CREATE_DATABASE(made, PASSWORD, vmrdb::Making::NewOnly), -1);
  ASSERT_EQ(QDB_OPEN_DATABASE(made, PASSWORD), -1);
  ASSERT_EQ(QDB_INSERT_DATABASE(made, "T", ".\\DataBase\\T"), -1);
  ASSERT_EQ(plat::write_whole_file(".\\DataBase\\T.DAT", "another's records"), 0);
  IndexHeader h;
  h.key_count = 1;
  h.record_length = 8;
  EXPECT_EQ(raised([&] { return QDB_CREATE_HEAD("T", h, vmrdb::Making::NewOnly); }), plat::ERR_FILE_EXISTS);
  EXPECT_EQ(QDB_LAST_FAILED_FILE().file, ".\\DataBase\\T.DAT");
  EXPECT_EQ(bytes_of(".\\DataBase\\T.DAT"), "another's records");

  // Put in place only where no catalogue is.
  ASSERT_EQ(plat::write_whole_file(placed, "another's catalogue"), 0);
  EXPECT_EQ(raised([&] { return QDB_PLACE_DATABASE(placed, vmrdb::Making::NewOnly); }), plat::ERR_FILE_EXISTS);
  EXPECT_EQ(QDB_LAST_FAILED_FILE().file, placed);
  EXPECT_EQ(bytes_of(placed), "another's catalogue");
  EXPECT_TRUE(plat::file_exists(made));
}

TEST_F(Making, FreeNamesGiveTheDatabaseTheOverWayGives) {
  std::string over, new_only;
  for (const vmrdb::Making how : {vmrdb::Making::Over, vmrdb::Making::NewOnly}) {
    vmrdb::testing::reset();
    vmrdb::testing::reset_random_source();  // the same scrambling of the password both times
    const std::string catalogue = ".\\DataBase\\NEW.QDB";
    for (const char* f : {"NEW.QDB", "IN.QDB", "T.IDX", "T.DAT"}) (void)plat::delete_file(std::string(".\\DataBase\\") + f);
    ASSERT_EQ(QDB_CREATE_DATABASE(catalogue, PASSWORD, how), -1);
    ASSERT_EQ(QDB_OPEN_DATABASE(catalogue, PASSWORD), -1);
    ASSERT_EQ(QDB_INSERT_DATABASE(catalogue, "T", ".\\DataBase\\T"), -1);
    IndexHeader h;
    h.key_count = 1;
    h.record_length = 8;
    ASSERT_EQ(QDB_CREATE_HEAD("T", h, how), -1);
    KeyDefinition kd;
    kd.set_name(0, "K");
    kd.key_positions[0] = 1;
    kd.lengths[0] = 8;
    kd.record_positions[0] = 1;
    ASSERT_EQ(QDB_CREATE_KEY(1, kd), -1);
    ASSERT_EQ(QDB_PLACE_DATABASE(".\\DataBase\\IN.QDB", how), -1);
    EXPECT_FALSE(plat::file_exists(catalogue));
    (how == vmrdb::Making::Over ? over : new_only) =
        bytes_of(".\\DataBase\\IN.QDB") + bytes_of(".\\DataBase\\T.IDX") + bytes_of(".\\DataBase\\T.DAT");
  }
  EXPECT_EQ(new_only, over);
}

}  // namespace
}  // namespace vmrdb
