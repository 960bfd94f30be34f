// The scrambler, the catalogue and table creation, checked on the bytes of the files.
#include <cerrno>
#include <cstdint>

#include <functional>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

uint32_t fnv1a(std::string_view bytes) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : bytes) h = (h ^ c) * 0x01000193u;
  return h;
}

std::string file_bytes(const std::string& path) {
  std::string out;
  EXPECT_TRUE(plat::read_whole_file(path, out));
  return out;
}

// The tables and the generator are part of the file format: these values must never change.
TEST(Scrambler, TablesAndChoicesArePinned) {
  const uint32_t expected[8] = {0x3355916Au, 0xB5564DACu, 0xE10050E0u, 0xCE43A622u,
                                0x1B5CC078u, 0xDD8FAC3Du, 0xF905708Du, 0xE9AD8489u};
  for (uint8_t t = 1; t <= 8; ++t) {
    std::string zeros(128, '\0');
    QDB_MAKE_SEQ2(zeros, t);  // scrambling zero bytes yields the table itself
    EXPECT_EQ(fnv1a(zeros), expected[t - 1]) << "table " << int(t);
  }
  std::string text = "Varnel";
  EXPECT_EQ(QDB_MAKE_SEQ2(text, 3), 3);
  EXPECT_EQ(text, std::string("\x02\x73\xB2\x3C\x9D\x38"));

  testing::reset_random_source();
  std::vector<int> chosen;
  for (int i = 0; i < 12; ++i) {
    std::string t(10, 'x');
    chosen.push_back(QDB_MAKE_SEQ(t));
  }
  EXPECT_EQ(chosen, (std::vector<int>{7, 3, 3, 3, 4, 6, 6, 4, 4, 5, 1, 5}));
}

TEST(Scrambler, RoundTripsEveryByteAndRepeatsTheTableEvery128Bytes) {
  std::string all;
  for (int r = 0; r < 2; ++r)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (uint8_t t = 1; t <= 8; ++t) {
    std::string s = all;
    QDB_MAKE_SEQ2(s, t);
    EXPECT_NE(s, all);
    // byte 129 and byte 257 are shifted by table byte 1 again
    EXPECT_EQ(static_cast<uint8_t>(s[128] - all[128]), static_cast<uint8_t>(s[0] - all[0]));
    EXPECT_EQ(static_cast<uint8_t>(s[256] - all[256]), static_cast<uint8_t>(s[0] - all[0]));
    QDB_CONV_SEQ(s, t);
    EXPECT_EQ(s, all);
  }
  std::string twice = all;
  QDB_MAKE_SEQ2(twice, 2);
  QDB_MAKE_SEQ2(twice, 5);
  QDB_CONV_SEQ(twice, 5);
  QDB_CONV_SEQ(twice, 2);
  EXPECT_EQ(twice, all);
  for (int i = 0; i < 500; ++i) {
    std::string t(4, 'a');
    int index = QDB_MAKE_SEQ(t);
    ASSERT_GE(index, 1);
    ASSERT_LE(index, 7);
  }
}

using Catalogue = QdbTest;

TEST_F(Catalogue, NewCatalogueLayout) {
  ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
  std::string f = file_bytes(CATALOGUE);
  ASSERT_EQ(f.size(), 256512u);
  uint8_t a = f[0], b = f[1];
  EXPECT_GE(a, 1);
  EXPECT_LE(a, 7);
  EXPECT_GE(b, 1);
  EXPECT_LE(b, 7);
  std::string pw = f.substr(2, 254);
  QDB_CONV_SEQ(pw, b);
  QDB_CONV_SEQ(pw, a);
  EXPECT_EQ(pw, plat::pad_bytes(PASSWORD, 254));
  EXPECT_EQ(f.substr(256, 256), std::string(256, '\0'));
  for (int block = 2; block <= 501; ++block) {
    std::string e = f.substr((block - 1) * 512, 512);
    ASSERT_EQ(e, std::string(508, ' ') + std::string(4, '\0')) << block;
  }
}

TEST_F(Catalogue, PasswordIsComparedTrimmed) {
  ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
  const std::string fullwidth_blank = "\x81\x40";
  for (std::string given : std::vector<std::string>{"secret", "  secret ", fullwidth_blank + "secret" + fullwidth_blank}) {
    testing::reset();
    EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, given), -1) << given;
  }
  EXPECT_TRUE(env.boxes.empty());
  for (std::string wrong : std::vector<std::string>{"Secret", "secrets", "sec ret"}) {
    testing::reset();
    EXPECT_THROW((void)QDB_OPEN_DATABASE(CATALOGUE, wrong), plat::ProgramExit) << wrong;
    ASSERT_FALSE(env.boxes.empty());
    EXPECT_EQ(env.boxes.back().text, plat::from_utf8("パスワードが違います"));
    EXPECT_EQ(env.boxes.back().caption, "QDB");
    EXPECT_EQ(env.boxes.back().icon, plat::Icon::Stop);
  }
}

TEST_F(Catalogue, MissingOrEmptyCatalogue) {
  EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), 0);
  EXPECT_FALSE(plat::file_exists(CATALOGUE));
  EXPECT_EQ(QDB_OPEN_RECORD("T"), 0);
  EXPECT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "T", ".\\DataBase\\T"), 0);
  EXPECT_TRUE(plat::file_exists(CATALOGUE));  // left behind empty
  EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), 0);
  EXPECT_EQ(testing::files().CATALOGUE_FILENO, 0);
}

// A catalogue that cannot be looked at or read while it is opened is told with the file and the
// error, never taken for a missing or empty one, nor ending the program; a folder that cannot be
// reached is the lost folder's box, or none while the caller keeps the loss (the start does).
// Nothing is written: the catalogue opens once it can be read.
TEST_F(Catalogue, ACatalogueThatCannotBeReadIsToldAndNotOpened) {
  ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
  const std::string before = file_bytes(CATALOGUE);
  using Kind = plat::SystemCall::Kind;
  const std::string failed = plat::from_utf8("ファイルの読み書きでエラーが発生しました\r") + CATALOGUE + plat::from_utf8("\rエラー番号: 57");
  const std::string lost = plat::from_utf8("ファイルのあるフォルダのファイルサーバーに接続できないため、読み書きできません\r") + CATALOGUE;
  const struct {
    const char* name;
    Kind kind;
    int error;
    bool kept;
    std::string box;  // empty: none
  } cases[] = {
      {"its looks fail", Kind::Look, EIO, false, failed},
      {"its reads fail", Kind::Read, EIO, false, failed},
      {"its folder cannot be reached", Kind::Look, ENOTCONN, false, lost},
      {"its folder cannot be reached, the loss kept", Kind::Read, ENOTCONN, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::reset();
    env.boxes.clear();
    QDB_KEEP_FOLDER_LOST(c.kept);
    plat::set_system_fault_seam([&c](const plat::SystemCall& call) {
      return call.kind == c.kind && call.path.find("TEST.QDB") != std::string_view::npos ? plat::SystemFault{c.error, false}
                                                                                         : plat::SystemFault{};
    });
    EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), 0);
    plat::set_system_fault_seam(nullptr);
    QDB_KEEP_FOLDER_LOST(false);
    EXPECT_EQ(testing::files().CATALOGUE_FILENO, 0);
    if (c.box.empty()) {
      EXPECT_TRUE(env.boxes.empty());
      EXPECT_EQ(QDB_FOLDER_LOST(), FolderLost::Unwritten);
    } else {
      ASSERT_EQ(env.boxes.size(), 1u);
      EXPECT_EQ(env.boxes[0].text, c.box);
    }
    EXPECT_EQ(file_bytes(CATALOGUE), before);
    EXPECT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), -1);
  }
}

// The catalogue opened again (as a later start does under the start's hold) takes the place of
// the one opened before, whatever the new open finds: the catalogue, none, or a file that is no
// catalogue. No file stays open for the earlier one (a descriptor per start would pile up in a
// program that runs for weeks).
TEST_F(Catalogue, OpeningTheCatalogueAgainGivesUpTheOneOpenedBefore) {
  ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
  const std::string not_one = ".\\DataBase\\SHORT.QDB";
  ASSERT_EQ(plat::write_whole_file(not_one, std::string(512, '\1')), 0);
  const auto files_open = [] {
    int open = 0;
    for (int fn = 1; fn <= plat::MAX_FILE_NUMBER; ++fn) open += plat::is_open(fn) ? 1 : 0;
    return open;
  };
  const int before = files_open();
  const struct {
    const char* name;
    std::string path;
    int16_t result;
  } cases[] = {
      {"the catalogue", CATALOGUE, -1},
      {"the catalogue again", CATALOGUE, -1},
      {"no catalogue", ".\\DataBase\\NONE.QDB", 0},
      {"the catalogue once more", CATALOGUE, -1},
      {"a file that is no catalogue", not_one, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QDB_OPEN_DATABASE(c.path, PASSWORD), c.result);
    EXPECT_EQ(files_open(), before + (c.result == -1 ? 1 : 0));
    EXPECT_EQ(testing::files().CATALOGUE_FILENO != 0, c.result == -1);
  }
}

TEST_F(Catalogue, RegistrationAndLookup) {
  ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
  ASSERT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "A", ".\\DataBase\\A1"), -1);
  ASSERT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "A", ".\\DataBase\\A2"), -1);
  ASSERT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), -1);
  EXPECT_EQ(QDB_OPEN_RECORD("A  "), -1);  // trailing blanks count as padding
  EXPECT_EQ(testing::files().CATALOGUE_BLOCK, 2);  // the lower block of the two
  EXPECT_EQ(plat::trim(testing::table().entry.data_path), ".\\DataBase\\A1");
  EXPECT_EQ(QDB_OPEN_RECORD(" A"), 0);
  EXPECT_EQ(QDB_OPEN_RECORD("a"), 0);
}

TEST_F(Catalogue, FullCatalogueRefusesAndWritesNothing) {
  ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "T" + std::to_string(i), "p"), -1);
  std::string before = file_bytes(CATALOGUE);
  EXPECT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "ONE MORE", "p"), 0);
  EXPECT_EQ(file_bytes(CATALOGUE), before);
  // an entry of 254 "*" counts as free
  std::string f = before;
  f.replace(3 * 512 - 512, 254, std::string(254, '*'));
  ASSERT_EQ(plat::write_whole_file(CATALOGUE, f), 0);
  EXPECT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "ONE MORE", "p"), -1);
  EXPECT_EQ(file_bytes(CATALOGUE).substr(2 * 512, 8), "ONE MORE");
}

using Creation = QdbTest;

TEST_F(Creation, OneKeyTableIndexIsEighteenRecords) {
  open_database();
  make_table("T", 20, true, {{{"CODE", 1, 8, 1}}});
  std::string idx = file_bytes(".\\DataBase\\T.IDX");
  ASSERT_EQ(idx.size(), 18u * 1026u);
  IndexHeader h = IndexHeader::decode(std::string_view(idx).substr(0, 1026));
  EXPECT_EQ(h.next_free_node, 19);
  EXPECT_EQ(h.record_length, 20);
  EXPECT_EQ(h.password_copy, testing::catalogue_header().stored_password);
  KeyDefinition kd = KeyDefinition::decode(std::string_view(idx).substr(1026, 1026));
  EXPECT_EQ(kd.root_node, 18);
  EXPECT_EQ(kd.name(0).substr(0, 4), "CODE");
  for (int r = 3; r <= 18; ++r) EXPECT_EQ(idx.substr((r - 1) * 1026, 1026), std::string(1026, '\0')) << r;
  EXPECT_EQ(file_bytes(".\\DataBase\\T.DAT").size(), 0u);
}

TEST_F(Creation, ThreeKeysGetRootsInOrderAndRecreationReplacesFiles) {
  open_database();
  make_table("T", 20, false, {{{"A", 1, 4, 1}}, {{"B", 1, 4, 5}}, {{"C", 1, 4, 9}}});
  ASSERT_EQ(insert("T", {std::string(20, 'x')}), -1);
  IndexHeader h;
  h.key_count = 1;
  h.record_length = 20;
  ASSERT_EQ(QDB_CREATE_HEAD("T", h), -1);
  EXPECT_EQ(h.next_free_node, 18);
  KeyDefinition kd;
  ASSERT_EQ(QDB_CREATE_KEY(1, kd), -1);
  EXPECT_EQ(kd.root_node, 18);
  ASSERT_EQ(QDB_CREATE_KEY(1, kd), -1);  // a key created twice gets a new root
  EXPECT_EQ(kd.root_node, 19);
  EXPECT_EQ(file_bytes(".\\DataBase\\T.DAT").size(), 0u);
  EXPECT_EQ(file_bytes(".\\DataBase\\T.IDX").size(), 19u * 1026u);
}

TEST_F(Creation, UnregisteredTableAndKeyWithoutHead) {
  open_database();
  IndexHeader h;
  EXPECT_EQ(QDB_CREATE_HEAD("NOPE", h), 0);
  KeyDefinition kd;
  EXPECT_EQ(QDB_CREATE_KEY(1, kd), 0);
}

// After creation the library holds no file number, so its close never reaches a file of the
// caller that got the same number.
TEST_F(Creation, CloseAfterCreationLeavesTheCallersFileOpen) {
  open_database();
  make_table("T", 20, false, {{{"A", 1, 4, 1}}});
  int mine = plat::free_file();
  ASSERT_EQ(plat::open_random(mine, "mine.bin", 10), 0);
  QDB_CLOSE();
  EXPECT_TRUE(plat::is_open(mine));
  EXPECT_EQ(plat::put_record(mine, 1, "0123456789"), 0);
  plat::close_file(mine);
}

// A catalogue, a registration, a table and its keys are on the disk once made: each flushes what
// it wrote after its last write, and the folder when it made files there.
TEST_F(Creation, CatalogueRegistrationTableAndKeysAreFlushed) {
  // One letter per event: w a write, F a flush of a file, D a flush of the folder.
  std::string events;
  testing::set_write_hook([&events] { events += 'w'; });
  plat::set_durable_flush_seam([&events](int fn) {
    events += fn == 0 ? 'D' : 'F';
    return false;
  });
  struct Case {
    const char* what;
    std::function<void()> work;
    const char* events;
  };
  KeyDefinition kd;
  kd.set_name(0, "A");
  kd.key_positions[0] = 1;
  kd.lengths[0] = 4;
  kd.record_positions[0] = 1;
  const Case cases[] = {
      {"a new catalogue", [] { EXPECT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1); }, "wFD"},
      {"a registration", [] { EXPECT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "T", ".\\DataBase\\T"), -1); }, "wF"},
      {"a table",
       [this] {
         open_database();
         IndexHeader h;
         h.key_count = 1;
         h.record_length = 20;
         EXPECT_EQ(QDB_CREATE_HEAD("T", h), -1);
       },
       "wFD"},
      {"a key", [&kd] { EXPECT_EQ(QDB_CREATE_KEY(1, kd), -1); }, "wwwF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    c.work();
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(Creation, PathLongerThanThePathFieldIsRefused) {
  open_database();
  std::string long_path = ".\\DataBase\\" + std::string(120, 'L');
  ASSERT_EQ(QDB_INSERT_DATABASE(CATALOGUE, "LONG", long_path), -1);
  IndexHeader h;
  h.record_length = 10;
  EXPECT_EQ(QDB_CREATE_HEAD("LONG", h), 0);
  ASSERT_FALSE(env.boxes.empty());
  EXPECT_NE(env.boxes.back().text.find(long_path), std::string::npos);
  EXPECT_FALSE(plat::file_exists(long_path.substr(0, 124) + ".IDX"));
  EXPECT_EQ(QDB_CREATE_TRAN("LONG"), 0);
}

}  // namespace
}  // namespace vmrdb::test
