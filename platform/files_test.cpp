#include "platform/files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/env.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "platform/testing/testsupport.h"

namespace plat {
namespace {

// The length and the record count of an open file as a look tells them now (-1: the look failed).
int64_t length_now(int fn) {
  int64_t n = -1;
  return file_length(fn, n) == 0 ? n : -1;
}
int64_t records_now(int fn) {
  int64_t n = -1;
  return record_count(fn, n) == 0 ? n : -1;
}

// Each test works in a folder of its own: the names a test leaves (a link, a folder) never meet
// the next test of the same process.
struct FilesTest : ::testing::Test {
  testsupport::ScopedWorkingFolder here{testsupport::new_folder("files")};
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
  EXPECT_EQ(records_now(1), 0);
  ASSERT_EQ(put_record(1, 3, "ccc"), 0);  // padded with zero bytes to 10
  EXPECT_EQ(length_now(1), 30);
  EXPECT_EQ(records_now(1), 3);
  std::string rec;
  ASSERT_EQ(get_record(1, 3, rec), 0);
  EXPECT_EQ(rec, std::string("ccc") + std::string(7, '\0'));
  ASSERT_EQ(get_record(1, 7, rec), 0);  // past the end reads zeros
  EXPECT_EQ(rec, std::string(10, '\0'));
  ASSERT_EQ(put_bytes(1, 30, "x"), 0);  // 31 bytes: 4 records
  EXPECT_EQ(records_now(1), 4);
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

// A buffered file reads and writes like any other: its writes reach the file at the latest at
// the close, and a read after a write sees the write.
TEST_F(FilesTest, BufferedFileReadsAndWritesLikeAnyOther) {
  ASSERT_EQ(open_random(1, "buf.dat", 10), 0);
  ASSERT_EQ(buffer_file(1), 0);
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(put_record(1, i, "R" + std::to_string(i)), 0);
  EXPECT_EQ(records_now(1), 300);  // the length sees the gathered writes
  std::string r;
  ASSERT_EQ(get_record(1, 7, r), 0);
  EXPECT_EQ(r, std::string("R7") + std::string(8, '\0'));
  ASSERT_EQ(put_record(1, 8, "changed"), 0);  // inside the block read ahead
  ASSERT_EQ(get_record(1, 8, r), 0);
  EXPECT_EQ(r.substr(0, 7), "changed");
  ASSERT_EQ(get_record(1, 301, r), 0);  // past the end: zero bytes
  EXPECT_EQ(r, std::string(10, '\0'));
  ASSERT_EQ(put_record(1, 301, "last"), 0);
  ASSERT_EQ(close_file(1), 0);
  std::string all;
  ASSERT_TRUE(read_whole_file("buf.dat", all));
  ASSERT_EQ(all.size(), 3010u);
  EXPECT_EQ(all.substr(2990, 4), "R300");
  EXPECT_EQ(all.substr(70, 7), "changed");
  EXPECT_EQ(all.substr(3000, 4), "last");
}

// A view shows the file as it is, whoever wrote it, and stays after its file number closes;
// a view taken again shows how the file has grown, past the first mapping too.
TEST_F(FilesTest, FileViewShowsTheFileAsItIs) {
  ASSERT_EQ(write_whole_file("view.dat", "abcdef"), 0);
  ASSERT_EQ(open_binary(1, "view.dat"), 0);
  int64_t length = 0;
  int error = 0;
  const char* v = file_view(1, length, error);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, static_cast<size_t>(length)), "abcdef");
  ASSERT_EQ(open_binary(2, "view.dat"), 0);
  ASSERT_EQ(put_bytes(2, 2, "XY"), 0);
  EXPECT_EQ(std::string(v, 6), "abXYef");
  ASSERT_EQ(close_file(1), 0);
  ASSERT_EQ(close_file(2), 0);
  EXPECT_EQ(std::string(v, 6), "abXYef");
  ASSERT_EQ(open_binary(1, "view.dat"), 0);
  const std::string big(std::size_t{40} << 20, 'z');  // beyond the room the first mapping left
  ASSERT_EQ(put_bytes(1, 6, big), 0);
  const char* w = file_view(1, length, error);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(length, static_cast<int64_t>(6 + big.size()));
  EXPECT_EQ(std::string(w, 8), "abXYefzz");
  EXPECT_EQ(w[length - 1], 'z');
  EXPECT_EQ(std::string(v, 6), "abXYef");  // the first view is still readable
  // The view keeps no share lock: a file viewed while held not shared can be taken again.
  ASSERT_EQ(close_file(1), 0);
  ASSERT_EQ(open_binary(1, "view.dat", Share::Exclusive), 0);
  ASSERT_NE(file_view(1, length, error), nullptr);
  ASSERT_EQ(close_file(1), 0);
  EXPECT_EQ(open_binary(1, "view.dat", Share::Exclusive), 0);
  ASSERT_EQ(write_whole_file("empty.dat", ""), 0);
  ASSERT_EQ(open_binary(3, "empty.dat"), 0);
  EXPECT_EQ(file_view(3, length, error), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(error, 0);  // empty, not a failure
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

// Opens that take only regular files never go through a link (not even to create the file it
// names), and refuse folders and pipes by their own error, not as a conflict to retry.
TEST_F(FilesTest, RegularOnlyOpensRefuseLinksFoldersAndPipes) {
  ASSERT_EQ(write_whole_file("target.dat", "abc"), 0);
  ASSERT_EQ(symlink("target.dat", "link.dat"), 0);
  ASSERT_EQ(symlink("never-made.dat", "dangling.dat"), 0);
  ASSERT_EQ(mkdir("folder.dat", 0700), 0);
  ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
  struct Case {
    const char* path;
    int want;
  };
  for (const Case& c : {Case{"target.dat", 0}, Case{"link.dat", ERR_NOT_REGULAR_FILE}, Case{"dangling.dat", ERR_NOT_REGULAR_FILE},
                        Case{"folder.dat", ERR_NOT_REGULAR_FILE}, Case{"pipe.dat", ERR_NOT_REGULAR_FILE}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(open_random(1, c.path, 3, Share::Shared, true, Links::Refuse), c.want);
    close_file(1);
    EXPECT_EQ(open_binary(1, c.path, Share::Exclusive, false, Links::Refuse), c.want);
    close_file(1);
  }
  EXPECT_NE(access("never-made.dat", F_OK), 0);
  // Followed as before when links are not refused.
  ASSERT_EQ(open_random(1, "link.dat", 3), 0);
  std::string r;
  ASSERT_EQ(get_record(1, 1, r), 0);
  EXPECT_EQ(r, "abc");
}

TEST_F(FilesTest, NewFilesAreCreatedOnlyWhereNothingIs) {
  ASSERT_EQ(create_new_file(1, "new.bin"), 0);
  ASSERT_EQ(put_bytes(1, 0, "fresh"), 0);
  EXPECT_EQ(open_binary(2, "new.bin"), ERR_FILE_ACCESS);  // not shared
  close_file(1);
  EXPECT_EQ(create_new_file(1, "new.bin"), ERR_FILE_EXISTS);
  ASSERT_EQ(symlink("elsewhere.bin", "planted.bin"), 0);
  EXPECT_EQ(create_new_file(1, "planted.bin"), ERR_FILE_EXISTS);
  EXPECT_NE(access("elsewhere.bin", F_OK), 0);
  std::string bytes;
  ASSERT_TRUE(read_whole_file("new.bin", bytes));
  EXPECT_EQ(bytes, "fresh");
  // Made to stand in for another file: with that file's permissions.
  ASSERT_EQ(chmod("new.bin", 0640), 0);
  ASSERT_EQ(create_new_file(1, "stand-in.bin", "new.bin"), 0);
  close_file(1);
  struct stat st;
  ASSERT_EQ(stat("stand-in.bin", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file put in the place of an open one: the open keeps the old file, the name gives the new
// one, and same_file tells the two apart.
TEST_F(FilesTest, AReplacedFileIsToldFromTheOpenOne) {
  ASSERT_EQ(write_whole_file("table.idx", "old"), 0);
  ASSERT_EQ(write_whole_file("table.new", "new"), 0);
  ASSERT_EQ(open_binary(1, "table.idx"), 0);
  EXPECT_TRUE(same_file(1, "table.idx"));
  EXPECT_FALSE(same_file(1, "table.new"));
  std::vector<int> flushed;
  set_durable_flush_seam([&](int fn) {
    flushed.push_back(fn);
    return true;
  });
  ASSERT_EQ(replace_file("table.new", "table.idx"), 0);
  set_durable_flush_seam(nullptr);
  EXPECT_EQ(flushed, std::vector<int>{0});  // the folder
  EXPECT_FALSE(same_file(1, "table.idx"));
  EXPECT_FALSE(same_file(1, "missing.idx"));
  std::string bytes;
  ASSERT_EQ(get_bytes(1, 0, 3, bytes), 0);
  EXPECT_EQ(bytes, "old");
  ASSERT_TRUE(read_whole_file("table.idx", bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_NE(access("table.new", F_OK), 0);
  EXPECT_EQ(replace_file("table.new", "table.idx"), ERR_FILE_NOT_FOUND);
}

// What a name gives beside an open file, in one look: as file_exists and same_file tell it.
TEST_F(FilesTest, NameOfTellsMissingThisFileAndAnother) {
  ASSERT_EQ(write_whole_file("table.idx", "idx"), 0);
  ASSERT_EQ(write_whole_file("other.idx", "other"), 0);
  ASSERT_EQ(open_binary(1, "table.idx"), 0);
  ASSERT_EQ(symlink("table.idx", "link.idx"), 0);
  ASSERT_EQ(symlink("never-made.idx", "dangling.idx"), 0);
  ASSERT_EQ(mkdir("folder.idx", 0700), 0);
  const struct {
    const char* name;
    NameOf expected;
  } cases[] = {
      {"table.idx", NameOf::ThisFile}, {"other.idx", NameOf::Another},    {"missing.idx", NameOf::Missing},
      {"link.idx", NameOf::Another},   {"dangling.idx", NameOf::Missing}, {"folder.idx", NameOf::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NameOf got = NameOf::Another;
    EXPECT_EQ(name_of(1, c.name, got), 0);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(same_file(1, c.name), c.expected == NameOf::ThisFile);
    EXPECT_EQ(file_exists(c.name), c.expected != NameOf::Missing);
  }
  NameOf got = NameOf::Missing;
  EXPECT_EQ(name_of(2, "table.idx", got), 0);
  EXPECT_EQ(got, NameOf::Another);  // no file open as 2
}

// A look at a name tells what the disk holds there, in the way of a local disk and in the way
// taken for a file server's folder alike, and makes nothing, whatever it finds. A look that
// fails at any of its calls is told with its error (the server that cannot be reached as such),
// never as a missing name.
TEST_F(FilesTest, ALookAtANameTellsWhatIsThereMakesNothingAndTellsAFailure) {
  ASSERT_EQ(mkdir("looked", 0700), 0);
  ASSERT_EQ(write_whole_file("looked/five.bin", "12345"), 0);
  ASSERT_EQ(write_whole_file("looked/empty.bin", ""), 0);
  ASSERT_EQ(mkdir("looked/folder", 0700), 0);
  ASSERT_EQ(symlink("five.bin", "looked/link"), 0);
  ASSERT_EQ(symlink("never-made", "looked/dangling"), 0);
  using K = NameLook::Kind;
  const struct {
    const char* name;
    Links links;
    K kind;
    int64_t length;
  } cases[] = {
      {"five.bin", Links::Refuse, K::File, 5},   {"empty.bin", Links::Follow, K::File, 0},
      {"missing", Links::Refuse, K::Missing, 0}, {"missing", Links::Follow, K::Missing, 0},
      {"folder", Links::Follow, K::Folder, 0},    {"link", Links::Follow, K::File, 5},
      {"link", Links::Refuse, K::Other, 0},      {"dangling", Links::Follow, K::Missing, 0},
      {"dangling", Links::Refuse, K::Other, 0},  {"five.bin/under", Links::Follow, K::Missing, 0},
  };
  const std::vector<std::string> names = {"dangling", "empty.bin", "five.bin", "folder", "link"};
  const auto listed = [] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("looked")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const bool server : {false, true}) {
    if (server) testing::client_folders(std::string("./looked"));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(server ? "file server: " : "local disk: ") + c.name);
      NameLook seen;
      seen.kind = K::Other;
      seen.length = -7;
      EXPECT_EQ(look_at_name(std::string(".\\looked\\") + c.name, c.links, seen), 0);
      EXPECT_EQ(seen.kind, c.kind);
      EXPECT_EQ(seen.length, c.length);
      EXPECT_EQ(listed(), names);
    }
    // Each call of the look failed in turn, once (a look that gets past it tells the truth), or
    // from there on, as a client that has died or a disk that fails does.
    for (const auto& [error, told] : {std::pair{ENOTCONN, ERR_DEVICE_UNAVAILABLE},
                                      std::pair{ECONNABORTED, ERR_DEVICE_UNAVAILABLE}, std::pair{EIO, ERR_DEVICE_IO}}) {
      for (const bool for_good : {false, true}) {
        for (int at = 1;; ++at) {
          SCOPED_TRACE(std::string(server ? "file server" : "local disk") + ", error " + std::to_string(error) +
                       (for_good ? " from call " : " at call ") + std::to_string(at));
          int calls = 0;
          set_system_fault_seam([&](const SystemCall& call) {
            if (call.path.find("looked") == std::string_view::npos) return SystemFault{};
            ++calls;
            return calls == at || (for_good && calls > at) ? SystemFault{error, error == ECONNABORTED} : SystemFault{};
          });
          for (const auto& [name, kind, length] : {std::tuple{"five.bin", K::File, 5}, std::tuple{"missing", K::Missing, 0}}) {
            calls = 0;
            NameLook seen;
            const int e = look_at_name(std::string(".\\looked\\") + name, Links::Follow, seen);
            if (calls < at) continue;
            if (for_good || e != 0) {
              EXPECT_EQ(e, told) << name;
            } else {
              EXPECT_EQ(seen.kind, kind) << name;
              EXPECT_EQ(seen.length, length) << name;
            }
          }
          set_system_fault_seam(nullptr);
          if (calls < at) break;
        }
      }
    }
  }
  testing::client_folders(std::nullopt);
}

// The test seam fails writes (after part of their bytes), truncations and flushes of one file.
TEST_F(FilesTest, InjectedFaultsFailTheirOperationAfterPartOfAWrite) {
  ASSERT_EQ(open_random(1, "f.dat", 4), 0);
  ASSERT_EQ(open_random(2, "g.dat", 4), 0);
  ASSERT_EQ(put_record(1, 1, "AAAA"), 0);
  std::vector<int64_t> offsets;
  set_fault_seam([&offsets](int fn, int64_t offset) {
    offsets.push_back(offset);
    return fn == 1 ? FileFault{ERR_DISK_FULL, 2} : FileFault{};
  });
  EXPECT_EQ(put_record(1, 2, "BBBB"), ERR_DISK_FULL);
  EXPECT_EQ(truncate_file(1, 0), ERR_DISK_FULL);
  EXPECT_EQ(flush_file(1, true), ERR_DISK_FULL);
  EXPECT_EQ(put_record(2, 1, "CCCC"), 0);
  set_fault_seam(nullptr);
  EXPECT_EQ(offsets, (std::vector<int64_t>{4, -1, -1, 0}));
  EXPECT_EQ(length_now(1), 6);  // the record and half of the next
  std::string r;
  ASSERT_EQ(get_record(1, 2, r), 0);
  EXPECT_EQ(r, std::string("BB\0\0", 4));
}

// A buffered file meets a full disk where its gathered writes reach the file (at the close, for
// a short file), and its close asks the seam as well: a close that fails says so. The trace seam
// sees the writes as they reach the file, truncations, durable flushes, renames and removals.
TEST_F(FilesTest, BufferedWritesMeetFaultsWhereTheyReachTheFileAndTheTraceSeesThem) {
  std::vector<FileEvent> seen;
  set_trace_seam([&seen](const FileEvent& e) { seen.push_back(e); });
  ASSERT_EQ(open_random(1, "b.dat", 4), 0);
  ASSERT_EQ(buffer_file(1), 0);
  ASSERT_EQ(put_record(1, 1, "AAAA"), 0);
  ASSERT_EQ(put_record(1, 2, "BBBB"), 0);
  EXPECT_TRUE(seen.empty());  // gathered, not yet written
  std::vector<int64_t> asked;
  set_fault_seam([&asked](int, int64_t offset) {
    asked.push_back(offset);
    return offset == 0 ? FileFault{ERR_DISK_FULL, 6} : FileFault{};
  });
  EXPECT_EQ(close_file(1), ERR_DISK_FULL);
  set_fault_seam(nullptr);
  EXPECT_EQ(asked, std::vector<int64_t>{0});
  EXPECT_FALSE(is_open(1));
  std::string bytes;
  ASSERT_TRUE(read_whole_file("b.dat", bytes));
  EXPECT_EQ(bytes, "AAAABB");  // what reached the disk before it filled up
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, FileEvent::Kind::Write);
  EXPECT_EQ(seen[0].bytes, "AAAABB");

  ASSERT_EQ(open_random(1, "c.dat", 4), 0);
  ASSERT_EQ(put_record(1, 1, "CCCC"), 0);
  set_fault_seam([](int, int64_t offset) { return offset == FAULT_AT_CLOSE ? FileFault{ERR_DEVICE_IO, 0} : FileFault{}; });
  EXPECT_EQ(close_file(1), ERR_DEVICE_IO);
  set_fault_seam(nullptr);
  ASSERT_EQ(open_random(1, "c.dat", 4), 0);
  ASSERT_EQ(truncate_file(1, 2), 0);
  ASSERT_EQ(flush_file(1, true), 0);
  ASSERT_EQ(close_file(1), 0);
  ASSERT_EQ(replace_file("c.dat", "d.dat"), 0);
  ASSERT_EQ(delete_file("d.dat"), 0);
  set_trace_seam(nullptr);
  std::vector<FileEvent::Kind> kinds;
  for (size_t i = 1; i < seen.size(); ++i) kinds.push_back(seen[i].kind);
  using K = FileEvent::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Write, K::Truncate, K::Flush, K::Rename, K::FolderFlush, K::Remove}));
  EXPECT_EQ(seen[2].offset, 2);
  EXPECT_EQ(seen[4].to, "d.dat");
}

// A path chosen in the file dialog reaches the system as the user chose it: "\" is a character
// of its names there. A name the dialog gives that CP932 would bring back as another is refused.
TEST_F(FilesTest, ChosenPathsKeepTheirBackslashes) {
  const std::string so = from_utf8("ソ");  // 83 5C
  struct Case {
    std::string path, program, chosen;
  };
  const Case cases[] = {
      {"a\\b.CSV", "a/b.CSV", "a\\b.CSV"},
      {"/data/x\\y/z.CSV", "/data/x/y/z.CSV", "/data/x\\y/z.CSV"},
      {"/data/" + so + "\\b", "/data/ソ/b", "/data/ソ\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os_path(c.path), c.program);
    EXPECT_EQ(os_path(c.path, PathKind::Chosen), c.chosen);
  }
  EXPECT_EQ(chosen_path("/data/a\\b.CSV"), std::optional<std::string>("/data/a\\b.CSV"));
  EXPECT_EQ(chosen_path("/data/表～.CSV"), std::optional<std::string>("/data/" + from_utf8("表～") + ".CSV"));
  for (const char* lost : {"/data/¥100.CSV", "/data/〜.CSV", "/data/—.CSV", "/data/ü.CSV"})
    EXPECT_EQ(chosen_path(lost), std::nullopt) << lost;

  ASSERT_EQ(make_dir("a"), 0);
  ASSERT_EQ(open_replacement(1, "a\\b.CSV", PathKind::Chosen), 0);
  ASSERT_EQ(print_line(1, "chosen"), 0);
  ASSERT_EQ(commit_replacement(1), 0);
  EXPECT_TRUE(file_exists("a\\b.CSV", PathKind::Chosen));
  EXPECT_FALSE(file_exists("a\\b.CSV"));
  EXPECT_EQ(testsupport::folder_entries("a"), std::vector<std::string>{});
  struct stat st;
  EXPECT_EQ(stat("a\\b.CSV", &st), 0);
  EXPECT_EQ(st.st_size, 8);
}

// A replacement stands beside the file it replaces, under a hidden name of its own, and takes
// its name only at the commit, whole and on the disk, with the old file's permissions. Given up
// (closed without the commit) it is removed, and the old file is as it was.
TEST_F(FilesTest, AReplacementTakesTheNameOnlyWhenWhole) {
  ASSERT_EQ(make_dir("out"), 0);
  ASSERT_EQ(write_whole_file("out/list.CSV", "earlier"), 0);
  ASSERT_EQ(chmod("out/list.CSV", 0640), 0);
  std::vector<FileEvent> seen;
  set_trace_seam([&seen](const FileEvent& e) { seen.push_back(e); });
  std::vector<int> flushed;
  set_durable_flush_seam([&](int fn) {
    flushed.push_back(fn);
    return true;
  });
  ASSERT_EQ(open_replacement(1, "out/list.CSV"), 0);
  ASSERT_EQ(print_line(1, "new"), 0);
  const std::vector<std::string> beside = testsupport::folder_entries("out");
  ASSERT_EQ(beside.size(), 2u);
  const std::string made = beside[0];
  EXPECT_EQ(made.substr(0, 10), ".list.CSV.");
  EXPECT_EQ(made.size(), 16u);
  std::string bytes;
  ASSERT_TRUE(read_whole_file("out/list.CSV", bytes));
  EXPECT_EQ(bytes, "earlier");
  ASSERT_EQ(commit_replacement(1), 0);
  set_trace_seam(nullptr);
  set_durable_flush_seam(nullptr);
  EXPECT_FALSE(is_open(1));
  ASSERT_TRUE(read_whole_file("out/list.CSV", bytes));
  EXPECT_EQ(bytes, "new\r\n");
  EXPECT_EQ(testsupport::folder_entries("out"), std::vector<std::string>{"list.CSV"});
  struct stat st;
  ASSERT_EQ(stat("out/list.CSV", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<FileEvent::Kind> kinds;
  for (const FileEvent& e : seen) kinds.push_back(e.kind);
  using K = FileEvent::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Create, K::Flush, K::Rename, K::FolderFlush}));
  EXPECT_EQ(seen[0].path, "out/" + made);
  EXPECT_EQ(seen[2].to, "out/list.CSV");
  EXPECT_EQ(flushed, (std::vector<int>{1, 0}));  // the file, then its folder

  // Given up: a close without the commit, as a guard makes it.
  {
    ASSERT_EQ(open_replacement(1, "out/list.CSV"), 0);
    FileGuard guard(1);
    ASSERT_EQ(print_line(1, "given up"), 0);
  }
  EXPECT_EQ(testsupport::folder_entries("out"), std::vector<std::string>{"list.CSV"});
  ASSERT_TRUE(read_whole_file("out/list.CSV", bytes));
  EXPECT_EQ(bytes, "new\r\n");
  // A new name: made as any file is.
  ASSERT_EQ(open_replacement(1, "out/first.CSV"), 0);
  ASSERT_EQ(commit_replacement(1), 0);
  EXPECT_TRUE(file_exists("out/first.CSV"));
  EXPECT_EQ(commit_replacement(1), ERR_BAD_FILE_NUMBER);
  ASSERT_EQ(open_output(1, "out/plain.txt"), 0);
  EXPECT_EQ(commit_replacement(1), ERR_BAD_FILE_MODE);
}

// A small disk that fills up, a flush or a close that fails, a rename the folder refuses: the
// replacement fails with the error, the old file keeps its bytes and permissions, and nothing of
// the new one stays.
TEST_F(FilesTest, AFailedReplacementLeavesTheOldFileAndNothingElse) {
  struct Case {
    const char* what;
    std::function<FileFault(int fn, int64_t offset)> seam;
    size_t lines;  // of 100 bytes
    bool fails_while_writing;
    int error;
  };
  const Case cases[] = {
      {"the disk full under the lines", [](int fn, int64_t offset) {
         // 12,288 bytes of room: a part of the first 64 KiB of lines gets there.
         if (fn != 1 || offset < 0) return FileFault{};
         return FileFault{ERR_DISK_FULL, static_cast<size_t>(std::max<int64_t>(0, 12288 - offset))};
       }, 1000, true, ERR_DISK_FULL},
      {"the disk full when the last lines go", [](int fn, int64_t offset) {
         return fn == 1 && offset >= 0 ? FileFault{ERR_DISK_FULL, 100} : FileFault{};
       }, 10, false, ERR_DISK_FULL},
      {"the flush to the disk fails", [](int fn, int64_t offset) {
         return fn == 1 && offset == FAULT_AT_FLUSH ? FileFault{ERR_DEVICE_IO, 0} : FileFault{};
       }, 10, false, ERR_DEVICE_IO},
      {"the close fails", [](int fn, int64_t offset) {
         return fn == 1 && offset == FAULT_AT_CLOSE ? FileFault{ERR_DISK_FULL, 0} : FileFault{};
       }, 10, false, ERR_DISK_FULL},
      {"the folder refuses the rename", [](int fn, int64_t) {
         return fn == 0 ? FileFault{ERR_FILE_ACCESS, 0} : FileFault{};
       }, 10, false, ERR_FILE_ACCESS},
  };
  ASSERT_EQ(make_dir("failed"), 0);
  const std::string earlier(5000, 'e');
  ASSERT_EQ(write_whole_file("failed/list.CSV", earlier), 0);
  ASSERT_EQ(chmod("failed/list.CSV", 0604), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(open_replacement(1, "failed/list.CSV"), 0);
    set_fault_seam(c.seam);
    int e = 0;
    for (size_t i = 0; i < c.lines && e == 0; ++i) e = print_line(1, std::string(98, 'n'));
    EXPECT_EQ(e, c.fails_while_writing ? c.error : 0);
    if (e != 0) {
      close_file(1);
    } else {
      e = commit_replacement(1);
    }
    set_fault_seam(nullptr);
    EXPECT_EQ(e, c.error);
    EXPECT_FALSE(is_open(1));
    std::string bytes;
    ASSERT_TRUE(read_whole_file("failed/list.CSV", bytes));
    EXPECT_EQ(bytes, earlier);
    struct stat st;
    ASSERT_EQ(stat("failed/list.CSV", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(testsupport::folder_entries("failed"), std::vector<std::string>{"list.CSV"});
  }
}

// A link at the name: the file it names is replaced in its own folder and the link stays. What
// is no file this user may write is not replaced, and nothing is made beside it.
TEST_F(FilesTest, AReplacementFollowsLinksAndRefusesWhatItMayNotWrite) {
  ASSERT_EQ(make_dir("kept"), 0);
  ASSERT_EQ(make_dir("links"), 0);
  ASSERT_EQ(write_whole_file("kept/real.CSV", "earlier"), 0);
  ASSERT_EQ(symlink("../kept/real.CSV", "links/link.CSV"), 0);
  ASSERT_EQ(open_replacement(1, "links/link.CSV"), 0);
  ASSERT_EQ(print_line(1, "through the link"), 0);
  ASSERT_EQ(commit_replacement(1), 0);
  char target[64] = {};
  ASSERT_GT(readlink("links/link.CSV", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../kept/real.CSV");
  std::string bytes;
  ASSERT_TRUE(read_whole_file("kept/real.CSV", bytes));
  EXPECT_EQ(bytes, "through the link\r\n");
  EXPECT_EQ(testsupport::folder_entries("kept"), std::vector<std::string>{"real.CSV"});

  ASSERT_EQ(symlink("nowhere.CSV", "links/dangling.CSV"), 0);
  ASSERT_EQ(mkdir("links/folder.CSV", 0700), 0);
  ASSERT_EQ(mkfifo("links/pipe.CSV", 0600), 0);
  ASSERT_EQ(write_whole_file("links/denied.CSV", "theirs"), 0);
  testing::deny_access("links/denied.CSV");
  const struct {
    const char* path;
    int error;
  } refused[] = {
      {"links/dangling.CSV", ERR_FILE_NOT_FOUND}, {"links/folder.CSV", ERR_FILE_ACCESS},
      {"links/pipe.CSV", ERR_FILE_ACCESS},        {"links/denied.CSV", ERR_FILE_ACCESS},
      {"missing/x.CSV", ERR_FILE_NOT_FOUND},    {"/dev/full", ERR_FILE_ACCESS},
  };
  const std::vector<std::string> before = testsupport::folder_entries("links");
  for (const auto& r : refused) {
    EXPECT_EQ(open_replacement(1, r.path), r.error) << r.path;
    EXPECT_FALSE(is_open(1));
  }
  testing::deny_access(std::nullopt);
  EXPECT_EQ(testsupport::folder_entries("links"), before);
  ASSERT_TRUE(read_whole_file("links/denied.CSV", bytes));
  EXPECT_EQ(bytes, "theirs");
}

// A folder's names read part-way are no list of the folder: a read of its names, or a look at
// one of them, that fails after some names came back leaves the list empty, never the names read
// so far, which would pass for the whole of it (a start would take files that are there for
// missing).
TEST_F(FilesTest, AFolderWhoseNamesCannotBeReadWholeListsNothing) {
  ASSERT_EQ(make_dir("many"), 0);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(write_whole_file("many/F" + std::to_string(i), "x"), 0);
  ASSERT_EQ(list_files("many").size(), 40u);
  using Kind = SystemCall::Kind;
  const struct {
    const char* name;
    bool folder;  // the call is about the folder itself (its open and the reads of its names)
    int at;       // the how manieth such call fails
    int error;
  } cases[] = {
      {"the third read of its names", true, 4, EIO},
      {"the tenth read of its names", true, 11, EIO},
      {"the tenth read of its names, its client dead", true, 11, ENOTCONN},
      {"the look at its tenth name", false, 10, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0, failed = 0;
    set_system_fault_seam([&](const SystemCall& call) {
      if (call.kind != Kind::Look || (call.path == "many") != c.folder || call.path.find("many") != 0) return SystemFault{};
      if (++calls != c.at) return SystemFault{};
      ++failed;
      return SystemFault{c.error, false};
    });
    EXPECT_EQ(list_files("many"), std::vector<std::string>{});
    set_system_fault_seam(nullptr);
    EXPECT_EQ(failed, 1);
  }
  EXPECT_EQ(list_files("many").size(), 40u);
}

// Whether an open file has lost its name, as a look tells it now: still named, removed, or
// unknown to the file server (ESTALE: removed too). A look that fails otherwise is its error,
// never "not removed": the open of a table would go on with a file another desktop replaced.
TEST_F(FilesTest, FileRemovedTellsALookThatFailsAsItsError) {
  ASSERT_EQ(write_whole_file("named.bin", "x"), 0);
  ASSERT_EQ(open_binary(1, "named.bin"), 0);
  const struct {
    const char* name;
    int error;  // of the look; 0: none
    int told;
    bool removed;
  } cases[] = {
      {"still named", 0, 0, false},
      {"unknown to the file server", ESTALE, 0, true},
      {"a look that fails", EIO, ERR_DEVICE_IO, false},
      {"a file server that cannot be reached", ENOTCONN, ERR_DEVICE_UNAVAILABLE, false},
      {"a look refused", EACCES, ERR_FILE_ACCESS, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_system_fault_seam([&](const SystemCall& call) {
      return call.kind == SystemCall::Kind::Look && call.path.find("named.bin") != std::string_view::npos
                 ? SystemFault{c.error, false}
                 : SystemFault{};
    });
    bool removed = !c.removed;
    EXPECT_EQ(file_removed(1, removed), c.told);
    set_system_fault_seam(nullptr);
    if (c.told == 0) EXPECT_EQ(removed, c.removed);
  }
  ASSERT_EQ(delete_file("named.bin"), 0);
  bool removed = false;
  EXPECT_EQ(file_removed(1, removed), 0);
  EXPECT_TRUE(removed);
  EXPECT_EQ(file_removed(2, removed), ERR_BAD_FILE_NUMBER);
}

// ESTALE at an open (the open itself, its look at what it opened, its share lock) or at a lock
// of a range is a name this client kept of a file the server no longer has, told apart from a
// refused access: waited out as another desktop's hold, it ended the program. An open past it
// looks the name up and opens again, for three seconds of the clock at most.
TEST_F(FilesTest, AStaleNameIsNoRefusedAccessAndAnOpenGoesPastIt) {
  ASSERT_EQ(write_whole_file("kept.bin", "x"), 0);
  using Kind = SystemCall::Kind;
  const struct {
    const char* name;
    Kind kind;
    int error;
    int told;
  } cases[] = {
      {"the open", Kind::Open, ESTALE, ERR_STALE_NAME},
      {"its look at what it opened", Kind::Look, ESTALE, ERR_STALE_NAME},
      {"its share lock", Kind::Lock, ESTALE, ERR_STALE_NAME},
      {"its share lock held by another open", Kind::Lock, EAGAIN, ERR_FILE_ACCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_system_fault_seam([&](const SystemCall& call) {
      return call.kind == c.kind && call.path == "kept.bin" ? SystemFault{c.error, false} : SystemFault{};
    });
    EXPECT_EQ(open_binary(1, "kept.bin"), c.told);
    set_system_fault_seam(nullptr);
    EXPECT_FALSE(is_open(1));
  }
  ASSERT_EQ(open_binary(1, "kept.bin"), 0);
  set_system_fault_seam([](const SystemCall& call) {
    return call.kind == Kind::Lock ? SystemFault{ESTALE, false} : SystemFault{};
  });
  EXPECT_EQ(lock_range(1, 0, 1, false), ERR_STALE_NAME);
  set_system_fault_seam(nullptr);
  close_file(1);

  ScriptedEnv env;
  set_env(&env);
  const struct {
    const char* name;
    int stale_locks;  // the share locks that answer ESTALE (-1: all)
    int look_error;   // of the looks at the name between the opens (0: none)
    int told;
    int64_t ticks;  // the clock's ticks it took
  } past[] = {
      {"stale once: looked up and opened at once", 1, 0, 0, 0},
      {"stale three times: opened again every tick", 3, 0, 0, 2},
      {"stale for good: given up after three seconds", -1, 0, ERR_STALE_NAME, STALE_NAME_TICKS},
      // Its error, at once: opened again past it, the old name stayed stale for the whole wait.
      {"a look at the name that fails", -1, EIO, ERR_DEVICE_IO, 0},
  };
  for (const auto& c : past) {
    SCOPED_TRACE(c.name);
    int locks = 0, looks_between = 0;
    bool opened = false;
    set_system_fault_seam([&](const SystemCall& call) {
      if (call.path != "kept.bin") return SystemFault{};
      // A look at the name, not the open's own look at what it opened.
      if (call.kind == Kind::Look && !std::exchange(opened, false)) {
        ++looks_between;
        return SystemFault{c.look_error, false};
      }
      if (call.kind == Kind::Open) opened = true;
      const bool stale = call.kind == Kind::Lock && (c.stale_locks < 0 || locks++ < c.stale_locks);
      return stale ? SystemFault{ESTALE, false} : SystemFault{};
    });
    const int64_t from = env.ticks();
    EXPECT_EQ(open_past_stale_name("kept.bin", [] { return open_binary(1, "kept.bin"); }), c.told);
    set_system_fault_seam(nullptr);
    EXPECT_EQ(env.ticks() - from, c.ticks);
    if (c.stale_locks > 0) {
      EXPECT_GE(looks_between, c.stale_locks);
    }
    EXPECT_EQ(is_open(1), c.told == 0);
    close_file(1);
  }
  set_env(nullptr);
}

// A record file made new is made only where no name is there, whatever holds the name (a file,
// a link, one that names nothing, a folder), and never touches it.
TEST_F(FilesTest, ARecordFileMadeNewIsMadeOnlyWhereNoNameIs) {
  ASSERT_EQ(write_whole_file("held.dat", "theirs"), 0);
  ASSERT_EQ(symlink("held.dat", "link.dat"), 0);
  ASSERT_EQ(symlink("nowhere.dat", "dangling.dat"), 0);
  ASSERT_EQ(mkdir("folder.dat", 0700), 0);
  for (const char* taken : {"held.dat", "link.dat", "dangling.dat", "folder.dat"}) {
    EXPECT_EQ(open_random_new(1, taken, 4), ERR_FILE_EXISTS) << taken;
    EXPECT_FALSE(is_open(1));
  }
  EXPECT_NE(access("nowhere.dat", F_OK), 0);
  std::string bytes;
  ASSERT_TRUE(read_whole_file("held.dat", bytes));
  EXPECT_EQ(bytes, "theirs");
  ASSERT_EQ(open_random_new(1, "made.dat", 4), 0);
  ASSERT_EQ(put_record(1, 2, "BBBB"), 0);
  EXPECT_EQ(records_now(1), 2);
  EXPECT_EQ(open_random(2, "made.dat", 4), 0);  // shared
}

// A file given a name where none is there: by a rename that refuses to replace, or, where the
// file system has none (the seam refuses it as NFS does), by a hard link and the old name's
// removal. Where the name is taken, nothing changes, whichever way.
TEST_F(FilesTest, AFileIsPlacedOnlyUnderANameNoneHolds) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a hard link" : "through a rename that will not replace");
    std::vector<FileEvent> seen;
    const auto place = [&](const char* from, const char* to) {
      bool renamed = false;
      set_system_fault_seam([&](const SystemCall& call) {
        const bool refused = linked && call.kind == SystemCall::Kind::Name && !renamed;
        renamed = renamed || call.kind == SystemCall::Kind::Name;
        return refused ? SystemFault{EINVAL, false} : SystemFault{};
      });
      set_trace_seam([&seen](const FileEvent& e) { seen.push_back(e); });
      const int e = place_file(from, to);
      set_trace_seam(nullptr);
      set_system_fault_seam(nullptr);
      return e;
    };
    ASSERT_EQ(write_whole_file("new.qdb", "made"), 0);
    ASSERT_EQ(write_whole_file("held.qdb", "theirs"), 0);
    EXPECT_EQ(place("new.qdb", "held.qdb"), ERR_FILE_EXISTS);
    std::string bytes;
    ASSERT_TRUE(read_whole_file("held.qdb", bytes));
    EXPECT_EQ(bytes, "theirs");
    ASSERT_TRUE(read_whole_file("new.qdb", bytes));
    EXPECT_EQ(bytes, "made");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(place("new.qdb", "placed.qdb"), 0);
    ASSERT_TRUE(read_whole_file("placed.qdb", bytes));
    EXPECT_EQ(bytes, "made");
    EXPECT_NE(access("new.qdb", F_OK), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, FileEvent::Kind::FolderFlush);
    const auto renamed = std::find_if(seen.begin(), seen.end(), [](const FileEvent& e) { return e.kind == FileEvent::Kind::Rename; });
    ASSERT_NE(renamed, seen.end());
    EXPECT_EQ(renamed->path, "new.qdb");
    EXPECT_EQ(renamed->to, "placed.qdb");
    for (const char* name : {"held.qdb", "placed.qdb"}) ASSERT_EQ(unlink(name), 0);
  }
}

// A folder made where a name is there already is refused as a matter of access; another failure
// of the making is told with its own error, not taken for one.
TEST_F(FilesTest, AFolderThatCannotBeMadeIsToldWithItsError) {
  ASSERT_EQ(write_whole_file("taken", "a file"), 0);
  EXPECT_EQ(make_dir("taken"), ERR_FILE_ACCESS);
  for (const auto& [error, told] : {std::pair{EIO, ERR_DEVICE_IO}, std::pair{ENOSPC, ERR_DISK_FULL},
                                    std::pair{ENOTCONN, ERR_DEVICE_UNAVAILABLE}, std::pair{EACCES, ERR_FILE_ACCESS}}) {
    set_system_fault_seam([error](const SystemCall& call) {
      return call.kind == SystemCall::Kind::Name ? SystemFault{error, false} : SystemFault{};
    });
    EXPECT_EQ(make_dir("made"), told) << error;
    set_system_fault_seam(nullptr);
  }
  EXPECT_FALSE(dir_exists("made"));
}

// The kind of a folder is its file system's, a name not made yet taking its folder's (or the one
// above, where that is not there either), and a file server's folder as tests make it (taken for
// one without a look). A look at the file system that fails is its error, never either answer:
// nor does a look at a name then go on as if the answer had come.
TEST_F(FilesTest, TheKindOfAFolderThatCannotBeLookedAtIsItsError) {
  ASSERT_EQ(mkdir("kinds", 0700), 0);
  ASSERT_EQ(write_whole_file("kinds/here.bin", "x"), 0);
  FolderCache here = FolderCache::Client, folder = FolderCache::Client;
  ASSERT_EQ(folder_cache(".\\kinds\\here.bin", here), 0);
  ASSERT_EQ(folder_cache(".", folder), 0);
  for (const char* name : {".\\kinds\\not-made.bin", ".\\kinds\\no-folder\\not-made.bin", ".\\kinds"}) {
    FolderCache kind = here == FolderCache::Client ? FolderCache::Machine : FolderCache::Client;
    EXPECT_EQ(folder_cache(name, kind), 0) << name;
    EXPECT_EQ(kind, folder) << name;
  }
  int calls = 0;
  set_system_fault_seam([&](const SystemCall&) {
    ++calls;
    return SystemFault{};
  });
  testing::client_folders(std::string("./kinds"));
  FolderCache kind = FolderCache::Machine;
  EXPECT_EQ(folder_cache(".\\kinds\\here.bin", kind), 0);
  EXPECT_EQ(kind, FolderCache::Client);
  EXPECT_EQ(calls, 0);
  testing::client_folders(std::nullopt);
  const struct {
    const char* name;
    const char* path;  // the name looked at (its file system)
    const char* fails;  // the path whose look fails
    int error;
    int told;
  } cases[] = {
      {"the file's", ".\\kinds\\here.bin", "./kinds/here.bin", EIO, ERR_DEVICE_IO},
      {"the file's, its client dead", ".\\kinds\\here.bin", "./kinds/here.bin", ENOTCONN, ERR_DEVICE_UNAVAILABLE},
      {"the folder's of a file not made", ".\\kinds\\not-made.bin", "./kinds", EIO, ERR_DEVICE_IO},
      {"the file's, refused", ".\\kinds\\here.bin", "./kinds/here.bin", EACCES, ERR_FILE_ACCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_system_fault_seam([&](const SystemCall& call) {
      return call.kind == SystemCall::Kind::Look && call.path == c.fails ? SystemFault{c.error, false} : SystemFault{};
    });
    kind = FolderCache::Machine;
    EXPECT_EQ(folder_cache(c.path, kind), c.told);
    // The look at the name fails with it, once (its later calls would answer).
    int looks = 0;
    set_system_fault_seam([&](const SystemCall& call) {
      return call.kind == SystemCall::Kind::Look && call.path == c.fails && ++looks == 1 ? SystemFault{c.error, false}
                                                                                        : SystemFault{};
    });
    NameLook seen;
    EXPECT_EQ(look_at_name(c.path, Links::Follow, seen), c.told);
    set_system_fault_seam(nullptr);
  }
}

// A folder's listing gives the names its disk lists as regular files, none looked at one by one:
// no folder, link or pipe. A listing that fails, at the folder's open or part-way through its
// names, is its error and lists nothing, never the names read so far.
TEST_F(FilesTest, AFolderListingGivesItsFilesOrItsError) {
  ASSERT_EQ(make_dir("shown"), 0);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(write_whole_file("shown/F" + std::to_string(i), "x"), 0);
  ASSERT_EQ(mkdir("shown/folder", 0700), 0);
  ASSERT_EQ(symlink("F0", "shown/link"), 0);
  ASSERT_EQ(mkfifo("shown/pipe", 0600), 0);
  std::vector<std::string> names;
  ASSERT_EQ(listed_files(".\\shown", names), 0);
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) files.push_back("F" + std::to_string(i));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(names, files);
  names = {"left"};
  EXPECT_EQ(listed_files("no-such-folder", names), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(names, std::vector<std::string>{});
  const struct {
    const char* name;
    int at;  // the how manieth look at the folder fails: its open, then each read of its names
    int error;
    int told;
  } cases[] = {
      {"its open", 1, EIO, ERR_DEVICE_IO},
      {"its open, the client dead", 1, ENOTCONN, ERR_DEVICE_UNAVAILABLE},
      {"the fifth read of its names", 6, EIO, ERR_DEVICE_IO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int looks = 0;
    set_system_fault_seam([&](const SystemCall& call) {
      return call.kind == SystemCall::Kind::Look && call.path == "./shown" && ++looks == c.at
                 ? SystemFault{c.error, false}
                 : SystemFault{};
    });
    names = {"left"};
    EXPECT_EQ(listed_files(".\\shown", names), c.told);
    set_system_fault_seam(nullptr);
    EXPECT_GE(looks, c.at);
    EXPECT_EQ(names, std::vector<std::string>{});
  }
}

// A test process's durable flushes stop short of the system's sync (testsupport), and nothing
// else of them changes: each flush of a file or of a folder is still traced, asked of the
// durable-flush seam and of the system-fault seam, whose error fails it, as the walks that fail
// every call in turn count and fail them.
TEST_F(FilesTest, AFlushShortOfTheSyncIsTracedCountedAndFailedAsBefore) {
  struct Case {
    const char* name;
    std::function<int()> flush;
    FileEvent::Kind traced;
    int flushed;  // what the durable-flush seam is asked with
  };
  ASSERT_EQ(open_random(1, "f.dat", 4), 0);
  ASSERT_EQ(put_record(1, 1, "AAAA"), 0);
  const Case cases[] = {
      {"a file", [] { return flush_file(1, true); }, FileEvent::Kind::Flush, 1},
      {"a folder", [] { return flush_folder_of("f.dat"); }, FileEvent::Kind::FolderFlush, 0},
  };
  for (const Case& c : cases) {
    for (const bool failed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (failed ? ", failed" : ""));
      std::vector<FileEvent::Kind> traced;
      std::vector<int> flushed;
      int asked = 0;
      set_trace_seam([&](const FileEvent& e) { traced.push_back(e.kind); });
      set_durable_flush_seam([&](int fn) {
        flushed.push_back(fn);
        return true;
      });
      set_system_fault_seam([&](const SystemCall& call) {
        if (call.kind != SystemCall::Kind::Flush) return SystemFault{};
        ++asked;
        return failed ? SystemFault{EIO, false} : SystemFault{};
      });
      EXPECT_EQ(c.flush(), failed ? ERR_DEVICE_IO : 0);
      set_system_fault_seam(nullptr);
      set_durable_flush_seam(nullptr);
      set_trace_seam(nullptr);
      EXPECT_EQ(traced, std::vector<FileEvent::Kind>{c.traced});
      EXPECT_EQ(flushed, std::vector<int>{c.flushed});
      EXPECT_EQ(asked, 1);
    }
  }
}

}  // namespace
}  // namespace plat
