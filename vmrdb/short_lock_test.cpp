// A table's short lock (the form counter's) is given back whatever the catalogue's disk answers
// meanwhile: taken once, it would otherwise stay with this program's open of the catalogue to its
// end, and every other desktop's draw of a number would wait for it and give up.
#include <cerrno>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

constexpr int64_t TABLE_LOCK_OFFSET = INT64_C(0x7FFFFFFD00000000);

class ShortLock : public QdbTest {
 protected:
  void SetUp() override {
    QdbTest::SetUp();
    // On a file server's folder, where every look-up of a table reads the catalogue afresh.
    plat::testing::client_folders(std::string("./DataBase"));
    open_database();
    make_table("T", 8, true, {{{"K", 1, 8, 1}}});
  }
  void TearDown() override {
    plat::set_system_fault_seam(nullptr);
    plat::testing::client_folders(std::nullopt);
    QdbTest::TearDown();
  }

  // Is the table's short lock free for another open of the catalogue (another desktop's)?
  bool free_elsewhere(int64_t block) {
    const int fn = plat::free_file();
    EXPECT_EQ(plat::open_random(fn, CATALOGUE, CATALOGUE_BLOCK_LENGTH, plat::Share::Shared), 0);
    const int locked = plat::lock_range(fn, TABLE_LOCK_OFFSET + block, 1, false);
    if (locked == 0) plat::unlock_range(fn, TABLE_LOCK_OFFSET + block, 1);
    plat::close_file(fn);
    return locked == 0;
  }
};

TEST_F(ShortLock, IsGivenBackWhenTheCataloguesReadFailsMeanwhile) {
  ASSERT_EQ(QDB_TABLE_LOCK("T", 0), -1);
  const int64_t block = testing::files().CATALOGUE_BLOCK;
  ASSERT_FALSE(free_elsewhere(block));
  // Every read and look of the catalogue fails while the lock is given back.
  plat::set_system_fault_seam([](const plat::SystemCall& call) {
    const bool catalogue = call.path.find("TEST.QDB") != std::string_view::npos;
    const bool reads = call.kind == plat::SystemCall::Kind::Read || call.kind == plat::SystemCall::Kind::Look;
    return catalogue && reads ? plat::SystemFault{EIO, false} : plat::SystemFault{};
  });
  QDB_TABLE_UNLOCK("T");
  plat::set_system_fault_seam(nullptr);
  EXPECT_TRUE(free_elsewhere(block));
  // And taken again as usual.
  EXPECT_EQ(QDB_TABLE_LOCK("T", 0), -1);
  EXPECT_FALSE(free_elsewhere(block));
  QDB_TABLE_UNLOCK("T");
  EXPECT_TRUE(free_elsewhere(block));
}

}  // namespace
}  // namespace vmrdb::test
