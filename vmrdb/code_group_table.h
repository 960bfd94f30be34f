// The table of the tests of a table in a file server's folder: "H", records of 12 bytes, CODE
// (6 bytes, key 1) and GROUP (2 bytes, key 2: many records share a value, which makes that tree
// deep), then a payload.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/files.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {

constexpr int RECLEN = 12;
inline const std::string TABLE = "H";
inline const std::string DATA_PATH = ".\\DataBase\\H";

inline std::string rec(int code, const char* group, char payload = 'p') {
  char b[16];
  std::snprintf(b, sizeof b, "C%05d%s%c%c%c%c", code, group, payload, payload, payload, payload);
  return std::string(b, RECLEN);
}
inline int code_of(const std::string& r) { return std::stoi(r.substr(1, 5)); }

// The database with the table made, on the machine's own disk or (`server`) in a folder taken
// for a file server's.
class CodeGroupTest : public QdbTest {
 protected:
  void start(bool server) {
    if (server) plat::testing::client_folders("");
    open_database();
    make_table(TABLE, RECLEN, true, {{{"CODE", 1, 6, 1}}, {{"GROUP", 1, 2, 7}}}, true);
  }
  void TearDown() override {
    plat::testing::client_folders(std::nullopt);
    QdbTest::TearDown();
  }
};

}  // namespace vmrdb::test
