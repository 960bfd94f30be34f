#include "platform/files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/folders.h"

namespace plat {
namespace {

struct FilesTest : ::testing::Test {
  void TearDown() override { close_all_files(); }
};

TEST_F(FilesTest, FileNumbersAreHandedOutLowestFirst) {
  EXPECT_EQ(free_file(), 1);
  ASSERT_EQ(open_binary(1, "a.bin"), 0);
  ASSERT_EQ(open_binary(2, "b.bin"), 0);
  EXPECT_EQ(free_file(), 3);
  EXPECT_EQ(close_file(1), 0);
  EXPECT_EQ(free_file(), 1);
  EXPECT_EQ(open_binary(2, "c.bin"), ERR_FILE_ALREADY_OPEN);
  EXPECT_EQ(open_binary(0, "c.bin"), ERR_BAD_FILE_NUMBER);
  EXPECT_EQ(open_binary(256, "c.bin"), ERR_BAD_FILE_NUMBER);
  for (int i = 1; i <= MAX_FILE_NUMBER; ++i)
    if (!is_open(i)) {
      ASSERT_EQ(open_binary(i, "many.bin"), 0);
    }
  EXPECT_EQ(free_file(), 0);
}

TEST_F(FilesTest, RecordsLieAtTheirOffsetsAndCountRoundsUp) {
  ASSERT_EQ(open_random(1, "r.dat", 10), 0);
  EXPECT_EQ(record_count(1), 0);
  ASSERT_EQ(put_record(1, 3, "ccc"), 0);  // padded with zero bytes to 10
  EXPECT_EQ(file_length(1), 30);
  EXPECT_EQ(record_count(1), 3);
  std::string rec;
  ASSERT_EQ(get_record(1, 3, rec), 0);
  EXPECT_EQ(rec, std::string("ccc") + std::string(7, '\0'));
  ASSERT_EQ(get_record(1, 7, rec), 0);  // past the end reads zeros
  EXPECT_EQ(rec, std::string(10, '\0'));
  ASSERT_EQ(put_bytes(1, 30, "x"), 0);  // 31 bytes: 4 records
  EXPECT_EQ(record_count(1), 4);
  EXPECT_EQ(get_record(1, 0, rec), ERR_BAD_RECORD_NUMBER);
  EXPECT_EQ(put_record(1, 1, std::string(12, 'z')), 0);  // cut to the record length
  ASSERT_EQ(get_record(1, 2, rec), 0);
  EXPECT_EQ(rec, std::string(10, '\0'));
  EXPECT_EQ(open_random(2, "bad.dat", 0), ERR_BAD_RECORD_LENGTH);
  EXPECT_EQ(open_random(2, "bad.dat", 2049), ERR_BAD_RECORD_LENGTH);
  EXPECT_EQ(open_random(2, "ok.dat", 2048), 0);
}

TEST_F(FilesTest, NotSharedOpensConflictWithinOneProcess) {
  struct Case { Share first, second; int expected; };
  const Case cases[] = {
      {Share::Shared, Share::Shared, 0},
      {Share::Shared, Share::Exclusive, ERR_FILE_ACCESS},
      {Share::Exclusive, Share::Shared, ERR_FILE_ACCESS},
      {Share::Exclusive, Share::Exclusive, ERR_FILE_ACCESS},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(open_random(1, "share.dat", 8, c.first), 0);
    EXPECT_EQ(open_random(2, "share.dat", 8, c.second), c.expected);
    EXPECT_EQ(close_file(2), 0);
    EXPECT_EQ(close_file(1), 0);
    // Once the first is closed the second open goes through.
    EXPECT_EQ(open_random(2, "share.dat", 8, c.second), 0);
    EXPECT_EQ(close_file(2), 0);
  }
}

// Runs fn in a child process and returns its exit status.
int in_child(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FilesTest, NotSharedOpensConflictBetweenProcesses) {
  int pipe_go[2], pipe_ready[2];
  ASSERT_EQ(pipe(pipe_go), 0);
  ASSERT_EQ(pipe(pipe_ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int rc = open_random(1, "proc.dat", 16, Share::Exclusive);
    char c = rc == 0 ? 'y' : 'n';
    (void)!write(pipe_ready[1], &c, 1);
    (void)!read(pipe_go[0], &c, 1);  // hold the file until told
    static_cast<void>(close_file(1));
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(pipe_ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(open_random(1, "proc.dat", 16, Share::Shared), ERR_FILE_ACCESS);
  EXPECT_EQ(in_child([] { return open_random(1, "proc.dat", 16, Share::Exclusive); }), ERR_FILE_ACCESS);
  ASSERT_EQ(write(pipe_go[1], "x", 1), 1);
  int status;
  waitpid(holder, &status, 0);
  EXPECT_EQ(open_random(1, "proc.dat", 16, Share::Exclusive), 0);
  for (int fd : {pipe_go[0], pipe_go[1], pipe_ready[0], pipe_ready[1]}) close(fd);
}

TEST_F(FilesTest, ShortLocksLiveBesideTheShareLocks) {
  ASSERT_EQ(open_random(1, "cat.dat", 8, Share::Shared), 0);
  ASSERT_EQ(open_random(2, "cat.dat", 8, Share::Shared), 0);
  ASSERT_EQ(lock_range(1, 0, 1, false), 0);
  EXPECT_EQ(lock_range(2, 0, 1, false), ERR_FILE_ACCESS);
  ASSERT_EQ(unlock_range(1, 0, 1), 0);
  EXPECT_EQ(lock_range(2, 0, 1, false), 0);
}

TEST_F(FilesTest, TextLinesEndAtCrOrCrLf) {
  ASSERT_EQ(write_whole_file("t.txt", std::string("one\r\ntwo\rthree\nstill three\r\n\r\nlast\x1A")), 0);
  ASSERT_EQ(open_input(1, "t.txt"), 0);
  std::vector<std::string> lines;
  std::string line;
  while (!at_eof(1)) {
    ASSERT_EQ(line_input(1, line), 0);
    lines.push_back(line);
  }
  EXPECT_EQ(line_input(1, line), ERR_INPUT_PAST_END);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\nstill three", "", "last"}));

  ASSERT_EQ(open_output(2, "o.txt"), 0);
  ASSERT_EQ(print_line(2, "a"), 0);
  ASSERT_EQ(print_text(2, "b"), 0);
  EXPECT_EQ(close_file(2), 0);
  ASSERT_EQ(open_append(2, "o.txt"), 0);
  ASSERT_EQ(print_line(2, "c"), 0);
  EXPECT_EQ(close_file(2), 0);
  std::string all;
  ASSERT_TRUE(read_whole_file("o.txt", all));
  EXPECT_EQ(all, "a\r\nbc\r\n");
  EXPECT_EQ(open_input(3, "missing.txt"), ERR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, WholeFileHelpers) {
  EXPECT_FALSE(file_exists("w.bin"));
  ASSERT_EQ(write_whole_file("w.bin", "data"), 0);
  EXPECT_TRUE(file_exists("w.bin"));
  ASSERT_EQ(copy_file("w.bin", "w2.bin"), 0);
  std::string s;
  ASSERT_TRUE(read_whole_file("w2.bin", s));
  EXPECT_EQ(s, "data");
  EXPECT_FALSE(read_whole_file("w2.bin", s, 3));  // larger than allowed
  EXPECT_EQ(delete_file("w.bin"), 0);
  EXPECT_EQ(delete_file("w.bin"), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(copy_file("w.bin", "w3.bin"), ERR_FILE_NOT_FOUND);
  ASSERT_EQ(make_dir("DataBase"), 0);
  EXPECT_TRUE(dir_exists("DataBase"));
  EXPECT_EQ(make_dir("DataBase"), ERR_FILE_ACCESS);
  EXPECT_EQ(make_dir("no/such/dir"), ERR_PATH_NOT_FOUND);
  // Stored paths keep their "\": the system sees "/".
  ASSERT_EQ(write_whole_file(".\\DataBase\\PX40CTL.IDX", "i"), 0);
  EXPECT_TRUE(file_exists("DataBase/PX40CTL.IDX"));
  EXPECT_FALSE(file_exists("DataBase"));  // a folder is no file
}

// A named pipe with no one at the other end is refused at once by every way of opening a file,
// instead of waiting for ever for a peer.
TEST_F(FilesTest, NamedPipesAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::string s;
  EXPECT_FALSE(read_whole_file("pipe", s));
  EXPECT_NE(copy_file("pipe", "copy.bin"), 0);
  EXPECT_NE(write_whole_file("pipe", "x"), 0);
  struct Case {
    const char* what;
    int (*open)(int, std::string_view);
  };
  const Case cases[] = {
      {"random", [](int fn, std::string_view p) { return open_random(fn, p, 16); }},
      {"binary", [](int fn, std::string_view p) { return open_binary(fn, p); }},
      {"input", open_input},
      {"output", open_output},
      {"append", open_append},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fn = free_file();
    EXPECT_EQ(c.open(fn, "pipe"), ERR_FILE_ACCESS);
    EXPECT_EQ(free_file(), fn) << "the number stays free";
  }
}

// The regular files of a folder by their CP932 names: folders, pipes and dangling links are
// not files; a link to a file is one, as for file_exists.
TEST_F(FilesTest, ListingAFolderGivesItsFiles) {
  ASSERT_EQ(make_dir("listed"), 0);
  ASSERT_EQ(write_whole_file("listed/QDLG1.TMP", "x"), 0);
  ASSERT_EQ(write_whole_file("listed/" + from_utf8("申請.TMP"), "x"), 0);
  ASSERT_EQ(make_dir("listed/QDLG2.TMP"), 0);
  ASSERT_EQ(mkfifo("listed/pipe", 0600), 0);
  ASSERT_EQ(symlink("QDLG1.TMP", "listed/link"), 0);
  ASSERT_EQ(symlink("nowhere", "listed/dangling"), 0);
  std::vector<std::string> names = list_files("listed");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QDLG1.TMP", "link", from_utf8("申請.TMP")}));
  EXPECT_EQ(list_files(".\\listed\\").size(), 3u);  // a stored path with "\"
  EXPECT_TRUE(list_files("no-such-folder").empty());
}

TEST_F(FilesTest, JapaneseFileNamesReachTheSystemAsUtf8) {
  std::string name = from_utf8("申請書.txt");
  ASSERT_EQ(write_whole_file(name, "x"), 0);
  struct stat st;
  EXPECT_EQ(stat("申請書.txt", &st), 0);
  EXPECT_EQ(os_path(from_utf8("ソ\\a")), "ソ/a");  // the "\" inside ソ stays
}

TEST_F(FilesTest, FilesInTheTemporaryFolderArePrivateAndNeverFollowLinks) {
  std::string dir = temp_folder();
  ASSERT_EQ(write_whole_file(dir + "QDLG1.TMP", "x"), 0);
  struct stat st;
  ASSERT_EQ(stat(os_path(dir + "QDLG1.TMP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(symlink("/tmp/elsewhere-never", os_path(dir + "PLANTED.TMP").c_str()), 0);
  EXPECT_EQ(write_whole_file(dir + "PLANTED.TMP", "x"), ERR_FILE_ACCESS);
  EXPECT_NE(access("/tmp/elsewhere-never", F_OK), 0);
}

}  // namespace
}  // namespace plat
