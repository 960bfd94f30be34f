// Random batches of inserts, updates and deletes on several tables in turn (scrambled and
// plain, a table created half-way, tables repaired now and then), every selection checked
// against a plain in-memory model. Catches a held node, a kept positioning or a remembered
// entry that outlives what it stands for, and a rebuilt tree that insertion, splits, updates
// or deletions do not handle: the library would then return records the model does not hold,
// or miss some. The large tables, scrambled and plain, are a test each.
#include <algorithm>
#include <map>
#include <random>

#include "platform/cp932.h"
#include "vmrdb/file_check.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

// Records of 20 bytes: CODE (key 1, 6 bytes at 1), GRP (key 2, 2 bytes at 7, three values),
// NAME (key 3, 4 bytes at 9, followed in the key by CODE) and 8 bytes of payload.
constexpr int RECLEN = 20;
const std::vector<std::vector<Field>> KEYS = {
    {{"CODE", 1, 6, 1}}, {{"GRP", 1, 2, 7}}, {{"NAME", 1, 4, 9}, {"CODE", 5, 6, 1}}};

std::string key_of(int k, const std::string& r) {
  if (k == 1) return r.substr(0, 6);
  if (k == 2) return r.substr(6, 2);
  return r.substr(8, 4) + r.substr(0, 6);
}

struct Model {
  std::string name;
  std::map<std::string, std::string> live;  // by CODE
};

class Model_ : public QdbTest {
 protected:
  std::mt19937 rng{20261214};
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  std::string code() {
    char b[8];
    std::snprintf(b, sizeof b, "%c%05d", "abcd"[pick(4)], pick(60));
    return b;
  }
  std::string record(const std::string& c) {
    static const char* groups[] = {"G0", "G1", "G2"};
    char name[5];
    std::snprintf(name, sizeof name, "N%03d", pick(12));
    std::string payload;
    for (int i = 0; i < 8; ++i) payload += static_cast<char>(pick(256));
    return c + groups[pick(10) < 7 ? 0 : 1 + pick(2)] + name + payload;
  }
  std::string live_code(const Model& m) {
    auto it = m.live.begin();
    std::advance(it, pick(static_cast<int>(m.live.size())));
    return it->first;
  }

  void check_select(const Model& m, int k, const std::string& field, const std::string& value) {
    SCOPED_TRACE(m.name + " key " + std::to_string(k) + " '" + value + "'");
    std::vector<std::string> expected;
    for (const auto& [c, r] : m.live) {
      std::string part = k == 1 ? r.substr(0, 6) : k == 2 ? r.substr(6, 2) : r.substr(8, 4);
      if (part.compare(0, value.size(), value) == 0) expected.push_back(r);
    }
    float result = 0;
    std::vector<std::string> got = select(m.name, k, field, value, &result);
    if (!expected.empty()) {
      ASSERT_EQ(result, -1);
    }
    for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(key_of(k, got[i - 1]), key_of(k, got[i])) << "order at " << i;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_TRUE(got == expected);
  }

  void step(Model& m) {
    const int op = pick(10);
    if (op < 3 || m.live.size() < 5) {  // insert new codes (a deleted code comes back on its dead entry)
      std::vector<std::string> batch;
      std::map<std::string, std::string> add;
      for (int i = 1 + pick(25); i > 0; --i) {
        std::string c = code();
        if (m.live.count(c) || add.count(c)) continue;
        add[c] = record(c);
        batch.push_back(add[c]);
      }
      ASSERT_EQ(insert(m.name, batch), -1);
      m.live.insert(add.begin(), add.end());
    } else if (op < 6) {  // update, the same record now and then twice, a missing code now and then
      std::vector<std::string> batch;
      std::map<std::string, std::string> after = m.live;
      bool fails = false;
      for (int i = 1 + pick(25); i > 0; --i) {
        if (pick(20) == 0) {
          std::string c = code();
          if (!m.live.count(c)) {
            batch.push_back(record(c));
            fails = true;
            break;
          }
        }
        std::string r = record(live_code(m));
        batch.push_back(r);
        after[r.substr(0, 6)] = r;
      }
      ASSERT_EQ(update(m.name, batch), fails ? 0 : -1);
      m.live = after;
    } else if (op < 8) {  // delete, many of one group at a time, a missing code now and then
      std::vector<std::string> batch;
      std::map<std::string, std::string> after = m.live;
      bool fails = false;
      const std::string group = pick(2) ? "G0" : "";
      for (const auto& [c, r] : m.live) {
        if (after.size() <= 3) break;
        if (group.empty() ? pick(8) != 0 : r.substr(6, 2) != group || pick(3) == 0) continue;
        if (pick(30) == 0) {
          std::string miss = code();
          if (!after.count(miss)) {
            batch.push_back(record(miss));
            fails = true;
            break;
          }
        }
        batch.push_back(std::string(6, ' ').replace(0, 6, c) + std::string(RECLEN - 6, ' '));
        after.erase(c);
      }
      if (batch.empty()) return;
      ASSERT_EQ(remove(m.name, batch), fails ? 0 : -1);
      m.live = after;
    } else {
      static const char* groups[] = {"G0", "G1", "G2"};
      check_select(m, 2, "GRP", groups[pick(3)]);
      check_select(m, 1, "CODE", std::string(1, "abcd"[pick(4)]) + (pick(2) ? "0000" : ""));
      char name[5];
      std::snprintf(name, sizeof name, "N%03d", pick(12));
      check_select(m, 3, "NAME", pick(3) ? std::string(name) : std::string("N00"));
    }
  }

  // One update of about one record in `one_in`, then one deletion of about a third of group G0:
  // both batches large, over many equal keys; then the selections of every key.
  void update_and_delete_many(Model& m, int one_in) {
    std::vector<std::string> batch;
    std::map<std::string, std::string> after = m.live;
    for (const auto& [c, r] : m.live) {
      if (pick(one_in) != 0) continue;
      std::string n = record(c);
      batch.push_back(n);
      after[c] = n;
    }
    ASSERT_EQ(update(m.name, batch), -1);
    m.live = after;
    batch.clear();
    for (const auto& [c, r] : m.live)
      if (r.substr(6, 2) == "G0" && pick(3) == 0) batch.push_back(r);
    ASSERT_EQ(remove(m.name, batch), -1);
    for (const std::string& r : batch) m.live.erase(r.substr(0, 6));
    for (const char* g : {"G0", "G1", "G2"}) check_select(m, 2, "GRP", g);
    check_select(m, 1, "CODE", "");
    check_select(m, 3, "NAME", "N00");
  }

  // Every key lists the model's records, and the table's files pass the structural check.
  void check_every_key_and_the_files(const Model& m) {
    for (int k = 1; k <= 3; ++k) check_select(m, k, k == 1 ? "CODE" : k == 2 ? "GRP" : "NAME", "");
    EXPECT_EQ(check_table_files(".\\DataBase\\" + m.name).problems, std::vector<std::string>{});
  }
};

TEST_F(Model_, RandomBatchesOnSeveralTablesMatchTheModel) {
  open_database();
  std::vector<Model> tables = {{"S", {}}, {"P", {}}};
  make_table("S", RECLEN, true, KEYS);
  make_table("P", RECLEN, false, KEYS);
  for (int n = 0; n < 600; ++n) {
    if (n == 200) {  // a table created while the others are in use
      make_table("Q", RECLEN, true, KEYS);
      tables.push_back({"Q", {}});
    }
    Model& m = tables[static_cast<size_t>(pick(static_cast<int>(tables.size())))];
    SCOPED_TRACE("step " + std::to_string(n) + " on " + m.name);
    ASSERT_NO_FATAL_FAILURE(step(m));
  }
  for (const Model& m : tables) check_every_key_and_the_files(m);
  EXPECT_TRUE(env.boxes.empty());
}

// The same random batches, each left as another desktop's would be: every later open finds the
// table changed since its last look, and each work checks what it reaches instead of reading the
// table whole. Nothing a writer leaves is taken for damage, the table is looked at whole only
// at its first open, and every selection matches the model.
TEST_F(Model_, TablesChangedByOthersAreCheckedAsReachedAndMatchTheModel) {
  open_database();
  std::vector<Model> tables = {{"S", {}}, {"P", {}}};
  make_table("S", RECLEN, true, KEYS);
  make_table("P", RECLEN, false, KEYS);
  testing::take_own_batches_as_others(true);
  for (int n = 0; n < 600; ++n) {
    Model& m = tables[static_cast<size_t>(pick(static_cast<int>(tables.size())))];
    SCOPED_TRACE("step " + std::to_string(n) + " on " + m.name);
    ASSERT_NO_FATAL_FAILURE(step(m));
  }
  for (const Model& m : tables) check_every_key_and_the_files(m);
  testing::take_own_batches_as_others(false);
  EXPECT_EQ(testing::whole_looks(), 2);
  EXPECT_TRUE(env.boxes.empty());
}

// A large table, scrambled (true) or plain.
class LargeTable : public Model_, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(ScrambledAndPlain, LargeTable, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "Scrambled" : "Plain"); });

// Batches large enough that one apply reads thousands of index nodes (past the point where
// nodes are read several at a time) and walks long runs of one key-2 value.
TEST_P(LargeTable, LargeBatchesOverManyEqualKeysMatchTheModel) {
  open_database();
  const bool scrambled = GetParam();
  Model m{scrambled ? "S" : "P", {}};
  make_table(m.name, RECLEN, scrambled, KEYS);
  std::vector<std::string> batch;
  for (int i = 0; i < 12000; ++i) {
    char c[8];
    std::snprintf(c, sizeof c, "%c%05d", "abcd"[pick(4)], i);
    std::string r = record(c);
    m.live[c] = r;
    batch.push_back(r);
    if (batch.size() == 3000) {
      ASSERT_EQ(insert(m.name, batch), -1);
      batch.clear();
    }
  }
  ASSERT_NO_FATAL_FAILURE(update_and_delete_many(m, 4));
  EXPECT_TRUE(env.boxes.empty());
}

// The next open repairs a table whose flag a writer left set: its trees are built anew. The
// rebuilt trees then take every kind of batch, and their files stay sound.
TEST_F(Model_, RepairedTablesGoOnMatchingTheModel) {
  open_database();
  std::vector<Model> tables = {{"S", {}}, {"P", {}}};
  make_table("S", RECLEN, true, KEYS);
  make_table("P", RECLEN, false, KEYS);
  for (int n = 0; n < 500; ++n) {
    Model& m = tables[static_cast<size_t>(pick(2))];
    SCOPED_TRACE("step " + std::to_string(n) + " on " + m.name);
    if (n % 25 == 24) leave_flag_set(m.name);
    ASSERT_NO_FATAL_FAILURE(step(m));
    if (n % 25 == 24) {
      EXPECT_EQ(check_table_files(".\\DataBase\\" + m.name).problems, std::vector<std::string>{});
    }
  }
  for (const Model& m : tables) check_every_key_and_the_files(m);
  EXPECT_TRUE(env.boxes.empty());
}

// A large table repaired: its trees come out shallow, and keys added at both ends and in the
// middle, updates and deletions of many equal keys work on them as on grown trees.
TEST_P(LargeTable, ALargeRepairedTableIsShallowAndTakesEveryKindOfBatch) {
  open_database();
  const bool scrambled = GetParam();
  SCOPED_TRACE(scrambled ? "scrambled" : "plain");
  Model m{scrambled ? "S" : "P", {}};
  make_table(m.name, RECLEN, scrambled, KEYS);
  const std::string path = ".\\DataBase\\" + m.name;
  auto add = [&](const std::vector<int>& numbers) {
    std::vector<std::string> batch;
    for (int i : numbers) {
      char c[8];
      std::snprintf(c, sizeof c, "%c%05d", "abcd"[i % 4], i);
      if (m.live.count(c)) continue;
      m.live[c] = record(c);
      batch.push_back(m.live[c]);
    }
    ASSERT_EQ(insert(m.name, batch), -1);
  };
  std::vector<int> numbers;
  for (int i = 20000; i < 32000; ++i) numbers.push_back(i);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  for (size_t i = 0; i < numbers.size(); i += 3000)
    ASSERT_NO_FATAL_FAILURE(add(std::vector<int>(numbers.begin() + static_cast<long>(i), numbers.begin() + static_cast<long>(i + 3000))));
  leave_flag_set(m.name);
  check_select(m, 1, "CODE", "");
  const FileCheck repaired = check_table_files(path);
  EXPECT_EQ(repaired.problems, std::vector<std::string>{});
  EXPECT_LE(repaired.depth, 3);  // 12,000 entries, twelve to a node
  // Keys above, below and between the stored ones, one batch at a time.
  for (int from : {32000, 19999, 25000}) {
    numbers.clear();
    for (int i = 0; i < 600; ++i) numbers.push_back(from == 19999 ? from - i : from + i * (from == 25000 ? 7 : 1));
    for (size_t i = 0; i < numbers.size(); i += 50)
      ASSERT_NO_FATAL_FAILURE(add(std::vector<int>(numbers.begin() + static_cast<long>(i), numbers.begin() + static_cast<long>(i + 50))));
  }
  ASSERT_NO_FATAL_FAILURE(update_and_delete_many(m, 5));
  EXPECT_EQ(check_table_files(path).problems, std::vector<std::string>{});
  EXPECT_TRUE(env.boxes.empty());
}

}  // namespace
}  // namespace vmrdb::test
