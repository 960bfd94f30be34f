// The test main's fresh folder, seen from outside: the test binary is run again as a child with
// a folder it cannot make, or with a failing test that keeps its folder, and what it says, what
// it runs and where its folder ends up are looked at.
#include <sys/statfs.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "tests/testsupport.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Run by the tests below in a binary of its own: says that it ran, its process and its folder,
// writes VARNEL_HELPER_MB megabytes into the folder and fails, so that the folder is kept.
TEST(FreshFolder, DISABLED_FailingHelper) {
  std::printf("the helper ran in process %d, folder %s\n", static_cast<int>(getpid()), testsupport::fresh_dir().c_str());
  const int mb = std::stoi(testsupport::variable("VARNEL_HELPER_MB").value_or("0"));
  std::ofstream out(testsupport::fresh_dir() + "/work/written", std::ios::binary);
  const std::string megabyte(1 << 20, 'x');
  for (int i = 0; i < mb; ++i) out << megabyte;
  ADD_FAILURE() << "failing on purpose, so that the folder is kept";
}

testsupport::ChildRun run_helper(const Variables& variables, const std::string& option = "") {
  std::vector<std::string> args = {"--gtest_also_run_disabled_tests", "--gtest_filter=FreshFolder.DISABLED_FailingHelper"};
  if (!option.empty()) args.push_back(option);
  return testsupport::run_program(testsupport::this_program(), args, variables);
}

TEST(FreshFolder, ThatCannotBeMadeStopsTheBinaryBeforeAnyTestAndSaysWhy) {
  const std::string fresh = testsupport::fresh_dir();
  std::ofstream(fresh + "/a-file") << "not a folder";
  // A relative root names a folder that is there where the binary starts (the helper runs in this
  // test's working folder), and nothing may come of it.
  const std::string relative = testsupport::working_folder() + "/rel";
  testsupport::make_folders(relative);
  struct Case {
    const char* what;
    Variables variables;
    std::string said;
  } cases[] = {
      {"a missing root",
       {{"VARNEL_TEST_ROOT", fresh + "/missing"}, {"VARNEL_TEST_FOLDER", std::nullopt}},
       "cannot make a fresh folder in " + fresh + "/missing (VARNEL_TEST_ROOT): " + std::strerror(ENOENT)},
      {"a file as the root",
       {{"VARNEL_TEST_ROOT", fresh + "/a-file"}, {"VARNEL_TEST_FOLDER", std::nullopt}},
       "cannot make a fresh folder in " + fresh + "/a-file (VARNEL_TEST_ROOT): " + std::strerror(ENOTDIR)},
      {"a starter's folder that is gone",
       {{"VARNEL_TEST_FOLDER", fresh + "/gone"}},
       "cannot make a fresh folder in " + fresh + "/gone (the starting test's VARNEL_TEST_FOLDER): " +
           std::strerror(ENOENT)},
      {"a relative root",
       {{"VARNEL_TEST_ROOT", std::string("rel")}, {"VARNEL_TEST_FOLDER", std::nullopt}},
       "cannot make a fresh folder in rel (VARNEL_TEST_ROOT): a relative path, and ctest starts each test binary in "
       "a folder of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::ChildRun run = run_helper(c.variables);
    EXPECT_EQ(run.code, 2) << run.output;
    EXPECT_NE(run.output.find(c.said + "; no test was run"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the helper ran"), std::string::npos) << run.output;
  }
  EXPECT_EQ(testsupport::folder_entries(relative), std::vector<std::string>{});
}

// The build lists the tests to discover them, wherever the tests will later run.
TEST(FreshFolder, ListingNeedsNoFolder) {
  const testsupport::ChildRun run = run_helper(
      {{"VARNEL_TEST_ROOT", testsupport::fresh_dir() + "/missing"}, {"VARNEL_TEST_FOLDER", std::nullopt}},
      "--gtest_list_tests");
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("DISABLED_FailingHelper"), std::string::npos) << run.output;
}

bool in_memory(const std::string& folder) {
  struct statfs fs;
  return statfs(folder.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A failed binary keeps its folder, named after its process so that the test commands can tell
// a left one from one in use; a large one is moved out of memory to the disk.
TEST(FreshFolder, AFailedBinaryKeepsItsFolderInMemoryOnlyWhileItIsSmall) {
  if (!in_memory("/dev/shm")) GTEST_SKIP() << "no memory file system at /dev/shm";
  const std::string disk = in_memory("/tmp") ? "/var/tmp" : "/tmp";
  struct Case {
    const char* mb;
    bool moved;
  } cases[] = {{"1", false}, {"80", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mb) + " MB");
    const testsupport::ChildRun run = run_helper(
        {{"VARNEL_TEST_ROOT", std::string("/dev/shm")}, {"VARNEL_TEST_FOLDER", std::nullopt}, {"VARNEL_HELPER_MB", c.mb}});
    EXPECT_EQ(run.code, 1) << run.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex("the helper ran in process ([0-9]+), folder (\\S+)")))
        << run.output;
    const std::string folder = m[2];
    const std::string name = std::filesystem::path(folder).filename().string();
    EXPECT_EQ(folder, "/dev/shm/" + name);
    EXPECT_EQ(name.rfind("varnel-test-" + m[1].str() + "-", 0), 0u) << name;
    const std::string kept = c.moved ? disk + "/" + name : folder;
    EXPECT_NE(run.output.find(c.moved ? "is kept for a look, moved out of memory: " + kept : "is kept for a look: " + kept),
              std::string::npos)
        << run.output;
    EXPECT_EQ(testsupport::path_exists(folder), !c.moved);
    EXPECT_TRUE(testsupport::path_exists(kept + "/work/written"));
    testsupport::remove_tree(folder);
    testsupport::remove_tree(kept);
  }
}

}  // namespace
