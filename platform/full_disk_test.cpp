// The full disk of the tests (testsupport::StuckDisk, testsupport::full_disk_refuses): once full,
// it refuses every write, flush and cut, and every new file or folder, however the layer makes it
// (a real disk with no room refuses a new name too); nothing is made. It opens what is there,
// even through a call that would make the file where it is missing, reads, looks and removes.
// Each is told as the full disk (61), as a real one would be.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testing/testsupport.h"

namespace plat {
namespace {

struct FullDiskTest : ::testing::Test {
  std::string dir = testsupport::new_folder("full") + "/";
  std::string there = dir + "T.DAT";
  void SetUp() override { ASSERT_EQ(write_whole_file(there, "abcdef"), 0); }
  void TearDown() override { close_all_files(); }
};

TEST_F(FullDiskTest, RefusesEveryNewFileAndFolderAndGoesOnWithWhatIsThere) {
  testsupport::StuckDisk disk([this](std::string_view p) { return p.substr(0, dir.size()) == dir; },
                              testsupport::StuckDisk::Fault::Full, [](const SystemCall&) { return true; });
  const std::string fresh = dir + "NEW";
  struct Case {
    const char* name;
    std::function<int()> make;
  };
  const Case makings[] = {
      {"a random file opened to be made", [&] { return open_random(1, fresh, 16); }},
      {"a binary file opened to be made", [&] { return open_binary(1, fresh); }},
      {"a file made new", [&] { return create_new_file(1, fresh); }},
      {"a random file made new", [&] { return open_random_new(1, fresh, 16); }},
      {"a text file written", [&] { return open_output(1, fresh); }},
      {"a whole file written", [&] { return write_whole_file(fresh, "x"); }},
      {"a file copied", [&] { return copy_file(there, fresh); }},
      {"a replacement begun", [&] { return open_replacement(1, fresh); }},
      {"a folder made", [&] { return make_dir(fresh); }},
  };
  for (const Case& c : makings) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(), ERR_DISK_FULL);
    close_all_files();
    EXPECT_EQ(testsupport::folder_entries(dir), std::vector<std::string>{"T.DAT"}) << "something was made";
    std::error_code gone;
    std::filesystem::remove(fresh, gone);  // so that the next case starts as this one did
  }
  EXPECT_TRUE(disk.stuck());

  // What is there: opened, read and looked at; never written; removed.
  ASSERT_EQ(open_random(1, there, 1), 0) << "a file that is there is opened, not made";
  std::string read;
  EXPECT_EQ(get_bytes(1, 0, 6, read), 0);
  EXPECT_EQ(read, "abcdef");
  int64_t length = 0;
  EXPECT_EQ(file_length(1, length), 0);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(put_bytes(1, 0, "XY"), ERR_DISK_FULL);
  EXPECT_EQ(truncate_file(1, 0), ERR_DISK_FULL);
  EXPECT_EQ(close_file(1), 0);
  EXPECT_EQ(delete_file(there), 0);
  EXPECT_TRUE(testsupport::folder_entries(dir).empty());
}

}  // namespace
}  // namespace plat
