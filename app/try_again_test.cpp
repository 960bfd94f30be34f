// How a box of what a failure stopped advises the user to try again (app/texts.h, the one place
// that decides it): make room where the failure was the full disk, by the error the caller has or,
// where it has none, by the key press having told a full disk; wait, in the screen's own words,
// for anything else.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrdb/qdb.h"

namespace app {
namespace {

TEST(TryAgain, AFullDiskAdvisesMakingRoomAnythingElseWaiting) {
  const std::string wait = plat::from_utf8("しばらくしてから一覧を開き直してください。");
  const std::string& room = texts().DISK_FULL_MAKE_ROOM;
  // What the key press told before the screen's box: nothing, another file's error, a full disk
  // (a box of the record helpers' or the library's), or a full disk in a picker's key press inside
  // it.
  enum class Told { Nothing, AnotherError, FullDisk, FullDiskInAPicker };
  struct Case {
    const char* name;
    Told told;
    int error;  // the caller's: 0 where it has none
    bool make_room;
  };
  const Case cases[] = {
      {"nothing told, no error", Told::Nothing, 0, false},
      {"nothing told, a full disk's error", Told::Nothing, plat::ERR_DISK_FULL, true},
      {"a failing disk told, no error", Told::AnotherError, 0, false},
      {"a full disk told, no error", Told::FullDisk, 0, true},
      {"a full disk told, the failure another file's error", Told::FullDisk, plat::ERR_DEVICE_IO, false},
      {"a full disk told in a picker's key press, no error", Told::FullDiskInAPicker, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vmrdb::QDB_BEGIN_TELLING();
    const std::string file = ".\\DataBase\\PX40T00.DAT";
    if (c.told == Told::AnotherError) {
      EXPECT_TRUE(vmrdb::QDB_FIRST_TOLD(file, plat::ERR_DEVICE_IO));
    }
    if (c.told == Told::FullDisk) {
      EXPECT_TRUE(vmrdb::QDB_FIRST_TOLD(file, plat::ERR_DISK_FULL));
    }
    if (c.told == Told::FullDiskInAPicker) {
      vmrdb::QDB_BEGIN_TELLING();
      EXPECT_TRUE(vmrdb::QDB_FIRST_TOLD(file, plat::ERR_DISK_FULL));
      vmrdb::QDB_END_TELLING();
    }
    EXPECT_EQ(try_again_line(c.error, wait), c.make_room ? room : wait);
    EXPECT_EQ(try_again_line(c.error), c.make_room ? room : texts().NUMBER_TRY_AGAIN);
    if (c.error == 0) {
      EXPECT_EQ(try_again_text({"words", wait}), "words\r" + (c.make_room ? room : wait));
    }
    vmrdb::QDB_END_TELLING();
  }
  // Outside a key press (the start's making of the database) nothing has been told.
  EXPECT_EQ(try_again_line(0, wait), wait);
}

}  // namespace
}  // namespace app
