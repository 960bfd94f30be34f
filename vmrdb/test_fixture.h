// A small database for the library's tests: a catalogue under "DataBase" in the test's working
// folder, tables made of fields given as (name, key position, length, record position).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "vmrdb/qdb.h"

namespace vmrdb::test {

struct Field {
  std::string name;
  int key_pos, length, record_pos;
};

inline const std::string CATALOGUE = ".\\DataBase\\TEST.QDB";
inline const std::string PASSWORD = "secret";

class QdbTest : public ::testing::Test {
 protected:
  plat::ScriptedEnv env;

  void SetUp() override {
    plat::set_env(&env);
    vmrdb::testing::reset();
    vmrdb::testing::set_write_hook(nullptr);
    vmrdb::testing::set_open_hook(nullptr);
    plat::close_all_files();
    std::filesystem::remove_all("DataBase");
    std::filesystem::create_directory("DataBase");
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(plat::temp_folder(), ec))
      std::filesystem::remove(e.path(), ec);
  }
  void TearDown() override {
    plat::set_durable_flush_seam(nullptr);
    plat::set_fault_seam(nullptr);
    vmrdb::testing::set_write_hook(nullptr);
    vmrdb::testing::set_open_hook(nullptr);
    vmrdb::testing::set_box_hook(nullptr);
    vmrdb::testing::set_read_hook(nullptr);
    vmrdb::testing::take_files_as_sound(false);
    vmrdb::testing::take_own_batches_as_others(false);
    vmrdb::testing::reset();
    plat::close_all_files();
  }

  void open_database() {
    if (!plat::file_exists(CATALOGUE)) {
      ASSERT_EQ(QDB_CREATE_DATABASE(CATALOGUE, PASSWORD), -1);
    }
    ASSERT_EQ(QDB_OPEN_DATABASE(CATALOGUE, PASSWORD), -1);
  }

  // Registers and creates a table whose key k is made of keys[k - 1]; `named` stores the table's
  // name in its index header, as the application does.
  void make_table(const std::string& name, int reclen, bool scrambled,
                  const std::vector<std::vector<Field>>& keys, bool named = false) {
    ASSERT_EQ(QDB_INSERT_DATABASE(CATALOGUE, name, ".\\DataBase\\" + name), -1);
    if (testing::files().CATALOGUE_FILENO == 0) open_database();
    IndexHeader h;
    if (named) h.table_name = plat::pad_bytes(name, 256);
    h.key_count = static_cast<int32_t>(keys.size());
    h.record_length = static_cast<int16_t>(reclen);
    h.scramble_flag = scrambled ? 1 : 0;
    ASSERT_EQ(QDB_CREATE_HEAD(name, h), -1);
    for (size_t k = 0; k < keys.size(); ++k) {
      KeyDefinition kd;
      for (size_t s = 0; s < keys[k].size(); ++s) {
        kd.set_name(static_cast<int>(s), keys[k][s].name);
        kd.key_positions[s] = static_cast<int16_t>(keys[k][s].key_pos);
        kd.lengths[s] = static_cast<int16_t>(keys[k][s].length);
        kd.record_positions[s] = static_cast<int16_t>(keys[k][s].record_pos);
      }
      ASSERT_EQ(QDB_CREATE_KEY(static_cast<int16_t>(k + 1), kd), -1);
    }
  }

  // Writes a batch through a new transaction file.
  static void write_batch(const std::string& table, const std::vector<std::string>& records) {
    int fn = static_cast<int>(QDB_CREATE_TRAN(table));
    ASSERT_GT(fn, 0);
    for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(plat::put_record(fn, static_cast<int64_t>(i + 1), records[i]), 0);
    plat::close_file(fn);
  }
  static float insert(const std::string& table, const std::vector<std::string>& records) {
    write_batch(table, records);
    return QDB_INSERT_RECORDS(table);
  }
  static float update(const std::string& table, const std::vector<std::string>& records) {
    write_batch(table, records);
    return QDB_UPDATE_RECORDS(table);
  }
  static float remove(const std::string& table, const std::vector<std::string>& records) {
    write_batch(table, records);
    return QDB_DELETE_RECORDS(table);
  }

  // The records of the transaction file as the last selection left it.
  static std::vector<std::string> read_transaction(const std::string& table) {
    std::vector<std::string> out;
    int fn = static_cast<int>(QDB_OPEN_TRAN(table));
    EXPECT_GT(fn, 0);
    if (fn <= 0) return out;
    int64_t count = 0;
    EXPECT_EQ(plat::record_count(fn, count), 0);
    for (int64_t i = 1; i <= count; ++i) {
      std::string r;
      EXPECT_EQ(plat::get_record(fn, i, r), 0);
      out.push_back(r);
    }
    plat::close_file(fn);
    return out;
  }

  // Sets the in-use flag of a table in the catalogue file, as a writer that ended in the
  // middle of a batch leaves it.
  static void leave_flag_set(const std::string& table) {
    ASSERT_EQ(QDB_OPEN_RECORD(table), -1);
    const int fn = plat::free_file();
    ASSERT_EQ(plat::open_binary(fn, CATALOGUE), 0);
    ASSERT_EQ(plat::put_bytes(fn, (testing::files().CATALOGUE_BLOCK - 1) * 512 + 508, std::string(1, '\1')), 0);
    plat::close_file(fn);
  }
  // Puts a symbolic link to target (relative to the link's folder) at path / a folder at path.
  static void plant_link(const std::string& target, const std::string& path) {
    std::filesystem::create_symlink(target, plat::os_path(path));
  }
  static void plant_folder(const std::string& path) { std::filesystem::create_directory(plat::os_path(path)); }
  static void plant_pipe(const std::string& path) { ASSERT_EQ(mkfifo(plat::os_path(path).c_str(), 0600), 0); }
  static void remove_planted(const std::string& path) { std::filesystem::remove(plat::os_path(path)); }

  // Selects key k between bounds built from one field's value (empty: the whole table).
  static std::vector<std::string> select(const std::string& table, int k, const std::string& field,
                                         const std::string& value, float* result = nullptr) {
    IndexKey lo, hi;
    EXPECT_TRUE(qdb_ok(QDB_SET_KEYS(table, static_cast<int16_t>(k), lo, {field, ""}, {value, ""}, 1)));
    EXPECT_TRUE(qdb_ok(QDB_SET_KEYS(table, static_cast<int16_t>(k), hi, {field, ""}, {value, ""}, 2)));
    float r = QDB_SELECT_RECORDS(table, static_cast<int16_t>(k), lo, hi);
    if (result) *result = r;
    if (r != -1) return {};
    return read_transaction(table);
  }
};

// The database with a table "T" of 16-byte records keyed by CODE (their first 6 bytes) that
// holds rec(1) and rec(2).
class SmallTableTest : public QdbTest {
 protected:
  static std::string rec(int i) { return "C0000" + std::to_string(i) + "-payload--"; }

  void SetUp() override {
    QdbTest::SetUp();
    open_database();
    make_table("T", 16, true, {{{"CODE", 1, 6, 1}}}, true);
    ASSERT_EQ(insert("T", {rec(1), rec(2)}), -1);
  }
};

}  // namespace vmrdb::test
