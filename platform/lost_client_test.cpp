// A client of a file server that dies while a call is in flight: the call may have been carried
// out, it fails with ECONNABORTED, and every call after it fails with ENOTCONN
// (testsupport::LostClient). The layer tells each as the folder that cannot be reached (68), a
// call that only looks as well as one that writes, never as a refused access (75), which the
// database would wait out as another desktop's hold, as a length or an empty file, or as anything
// the sharing check would take for a folder that cannot be shared.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/testing/testsupport.h"

namespace plat {
namespace {

using Kind = SystemCall::Kind;

// The folder as the system resolves it (the mount table names such paths).
std::string real_folder(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

struct LostClientTest : ::testing::Test {
  std::string dir = real_folder(testsupport::new_folder("lost"));
  std::string file = dir + "/T.DAT";
  void SetUp() override { ASSERT_EQ(write_whole_file(file, "abcdef"), 0); }
  void TearDown() override {
    set_system_fault_seam(nullptr);
    close_all_files();
  }
  // The paths the client serves: the test's folder.
  std::function<bool(std::string_view)> served() const {
    return [dir = dir](std::string_view p) { return p.substr(0, dir.size()) == dir; };
  }
  std::string bytes() {
    std::string b;
    EXPECT_TRUE(read_whole_file(file, b));
    return b;
  }
};

TEST_F(LostClientTest, TheCallInFlightAndEveryCallAfterItTellTheFolderLost) {
  struct Case {
    const char* name;
    Kind in_flight;                        // the first call of this kind is in flight
    std::function<int()> call;             // on the file open as 1
    std::function<void()> carried_out;     // what the server did of it, seen once the client is back
  };
  std::string read;
  const Case cases[] = {
      {"a write", Kind::Write, [] { return put_bytes(1, 0, "XY"); }, [this] { EXPECT_EQ(bytes(), "XYcdef"); }},
      {"a flush", Kind::Flush, [] { return flush_file(1, true); }, [] {}},
      {"a truncation", Kind::Truncate, [] { return truncate_file(1, 2); }, [this] { EXPECT_EQ(bytes(), "ab"); }},
      {"a read", Kind::Read, [&read] { return get_bytes(1, 0, 3, read); }, [] {}},
      {"a look at the file", Kind::Look, [] { FileStamp s; return file_stamp(1, s); }, [] {}},
      // A look is never a length, an empty view or a name that is not there.
      {"a look for its length", Kind::Look, [] { int64_t n = 0; return file_length(1, n); }, [] {}},
      {"a look for its view", Kind::Look,
       [] {
         int64_t n = 0;
         int e = 0;
         EXPECT_EQ(file_view(1, n, e), nullptr);
         return e;
       },
       [] {}},
      {"a look at its name", Kind::Look, [this] { NameOf name; return name_of(1, file, name); }, [] {}},
      {"the look at a file just opened", Kind::Look, [this] { return open_binary(2, file); },
       [] { EXPECT_FALSE(is_open(2)); }},
      {"a file read whole", Kind::Look, [this] { return copy_file(file, dir + "/COPY.DAT"); }, [] {}},
      {"a new file given another's permissions", Kind::Permissions,
       [this] { return create_new_file(2, dir + "/NEW.IDX", file); }, [] { EXPECT_FALSE(is_open(2)); }},
      {"the open of a link's file, to replace it", Kind::Open,
       [this] {
         EXPECT_TRUE(testsupport::make_link(file, dir + "/LINK.DAT"));
         return open_replacement(2, dir + "/LINK.DAT");
       },
       [this] {
         EXPECT_FALSE(is_open(2));
         EXPECT_EQ(bytes(), "abcdef");
       }},
      {"a lock", Kind::Lock, [] { return lock_range(1, 100, 1, false); }, [] {}},
      {"the close", Kind::Close, [] { return close_file(1); }, [] { EXPECT_FALSE(is_open(1)); }},
      {"an open", Kind::Open, [this] { return open_binary(2, dir + "/NEW.DAT"); },
       [this] {
         EXPECT_FALSE(is_open(2));
         EXPECT_TRUE(file_exists(dir + "/NEW.DAT"));
       }},
      {"a folder made", Kind::Name, [this] { return make_dir(dir + "/SUB"); },
       [this] { EXPECT_TRUE(dir_exists(dir + "/SUB")); }},
      {"a removal", Kind::Name, [this] { return delete_file(file); }, [this] { EXPECT_FALSE(file_exists(file)); }},
      {"a rename", Kind::Name, [this] { return replace_file(file, dir + "/U.DAT"); },
       [this] { EXPECT_TRUE(file_exists(dir + "/U.DAT")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::remove_tree(dir);
    testsupport::make_folders(dir);
    ASSERT_EQ(write_whole_file(file, "abcdef"), 0);
    ASSERT_EQ(open_binary(1, file), 0);
    {
      const testsupport::LostClient lost(served(), [&c](const SystemCall& call) { return call.kind == c.in_flight; });
      EXPECT_EQ(c.call(), ERR_DEVICE_UNAVAILABLE);
      ASSERT_TRUE(lost.lost());
      EXPECT_TRUE(server_unreachable(dir));
      std::string b;
      EXPECT_EQ(open_binary(3, file), ERR_DEVICE_UNAVAILABLE);
      EXPECT_EQ(make_dir(dir + "/LATER"), ERR_DEVICE_UNAVAILABLE);
      if (is_open(1)) {
        EXPECT_EQ(get_bytes(1, 0, 1, b), ERR_DEVICE_UNAVAILABLE);
        EXPECT_EQ(close_file(1), ERR_DEVICE_UNAVAILABLE);
      }
    }
    EXPECT_FALSE(server_unreachable(dir));
    c.carried_out();
    close_all_files();
  }
}

// Whatever step of the sharing check meets the client's death, the check tells the folder lost:
// not a file it could not make, a lock it could not take or a client it could not read.
TEST_F(LostClientTest, TheSharingCheckTellsALostClientAsLost) {
  struct Case {
    const char* name;
    int in_flight;      // the check's call about the folder that is in flight, from 1
    std::string mounts;  // the table of mounts the check reads
  };
  const std::string disk = "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
  const std::string gluster =
      disk + "40 22 0:60 / " + dir + " rw,relatime shared:9 - fuse.glusterfs server:/share rw,user_id=0\n";
  const Case cases[] = {
      {"the removal of an earlier check's file", 1, disk},
      {"the check file's open", 2, disk},
      {"its second open", 3, disk},
      {"the lock", 4, disk},
      {"the lock tried through the second open", 5, disk},
      {"the look at a GlusterFS client's caches", 1, gluster},
  };
  testsupport::make_folders(dir + "/DataBase");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::mount_table(c.mounts);
    int calls = 0;
    ShareCheck check;
    {
      const testsupport::LostClient lost(served(), [&](const SystemCall&) { return ++calls == c.in_flight; });
      check = check_sharing(dir + "/DataBase");
    }
    testing::mount_table(std::nullopt);
    EXPECT_EQ(check.fault, ShareFault::Lost) << check.detail;
  }
}

}  // namespace
}  // namespace plat
