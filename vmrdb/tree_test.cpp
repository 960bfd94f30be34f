// The key trees: splits checked node by node (a full root split downward, then a child split
// sideways into it; a full root whose child entries come first), a split after a writer killed
// during one, positioning edge cases, the internal error, the depth limit, and a structural
// check of trees built from many keys.
#include <algorithm>
#include <map>
#include <random>

#include "platform/cp932.h"
#include "vmrdb/test_fixture.h"

namespace vmrdb::test {
namespace {

class Tree : public QdbTest {
 protected:
  std::string idx_path = ".\\DataBase\\T.IDX";

  void SetUp() override {
    QdbTest::SetUp();
    open_database();
  }

  std::string index_bytes() {
    std::string out;
    EXPECT_TRUE(plat::read_whole_file(idx_path, out));
    return out;
  }
  IndexNode node(int n) {
    std::string f = index_bytes();
    return IndexNode::decode(std::string_view(f).substr(static_cast<size_t>(n - 1) * 1026, 1026));
  }
  IndexHeader header() { return IndexHeader::decode(std::string_view(index_bytes()).substr(0, 1026)); }
  static std::string key_text(const IndexNode& n, int i) {
    std::string k = n.key(i);
    return k.substr(0, k.find('\0'));
  }
  std::vector<std::string> keys_of(int n) {
    IndexNode nd = node(n);
    std::vector<std::string> out;
    for (int i = 0; i < 14 && !nd.empty_slot(i); ++i) out.push_back(key_text(nd, i));
    return out;
  }
  void open_t() {
    ASSERT_EQ(QDB_OPEN_RECORD("T"), -1);
    ASSERT_EQ(QDB_OPEN(plat::trim(testing::table().entry.data_path)), 0);
  }
  static IndexKey key64(const std::string& k) { return k + std::string(64 - k.size(), 0); }

  // Walks the tree of a key: checks the node invariants and returns the live keys in order.
  void walk(const std::string& f, int n, int parent, std::vector<std::string>& keys, int depth, int& deepest) {
    IndexNode nd = IndexNode::decode(std::string_view(f).substr(static_cast<size_t>(n - 1) * 1026, 1026));
    EXPECT_EQ(nd.PARENT_NODE, parent) << "node " << n;
    deepest = std::max(deepest, depth);
    bool ended = false;
    for (int i = 0; i < 14; ++i) {
      if (nd.empty_slot(i)) {
        ended = true;
        continue;
      }
      ASSERT_FALSE(ended) << "a used slot after an empty one in node " << n;
      if (i > 0) {
        EXPECT_LE(nd.key(i - 1), nd.key(i)) << "node " << n;
      }
      if (nd.CHILD_NODE[i] != 0) {
        std::vector<std::string> sub;
        walk(f, nd.CHILD_NODE[i], n, sub, depth + 1, deepest);
        for (auto& k : sub) EXPECT_LE(k, nd.key(i)) << "bound of node " << n;
        keys.insert(keys.end(), sub.begin(), sub.end());
      } else if (nd.DATA_RECORD[i] != 0) {
        keys.push_back(nd.key(i));
      }
    }
  }
  std::vector<std::string> tree_keys(int root, int* depth = nullptr) {
    std::vector<std::string> keys;
    int deepest = 0;
    walk(index_bytes(), root, 0, keys, 0, deepest);
    if (depth) *depth = deepest;
    return keys;
  }
};

// Fifteen increasing keys: the fifteenth splits the full root downwards and is carried into
// the right half by the raise of the root's last bound.
TEST_F(Tree, FifteenIncreasingKeysSplitTheRootDownward) {
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  std::vector<std::string> recs;
  char buf[16];
  for (int i = 1; i <= 15; ++i) {
    snprintf(buf, sizeof buf, "K%03d", i * 10);
    ASSERT_EQ(insert("T", {plat::pad_bytes(buf, 8)}), -1);
    if (i == 14) {
      EXPECT_EQ(keys_of(18).size(), 14u);
      EXPECT_EQ(header().next_free_node, 19);
    }
  }
  EXPECT_EQ(header().next_free_node, 21);
  IndexNode root = node(18);
  EXPECT_EQ(key_text(root, 0), "K070    ");
  EXPECT_EQ(root.CHILD_NODE[0], 19);
  EXPECT_EQ(key_text(root, 1), "K150    ");
  EXPECT_EQ(root.CHILD_NODE[1], 20);
  EXPECT_TRUE(root.empty_slot(2));
  EXPECT_EQ(keys_of(19), (std::vector<std::string>{"K010    ", "K020    ", "K030    ", "K040    ", "K050    ", "K060    ", "K070    "}));
  auto right = keys_of(20);
  ASSERT_EQ(right.size(), 8u);
  EXPECT_EQ(right[0], "K080    ");
  EXPECT_EQ(right[7], "K150    ");
  EXPECT_EQ(node(19).PARENT_NODE, 18);
  EXPECT_EQ(node(20).PARENT_NODE, 18);

  // Eight more keys into the left node: it fills, and the next splits sideways into the root:
  // its lower half stays in place, the upper half moves to a new node after it.
  for (int k : {11, 12, 13, 14, 15, 16, 17, 18}) {
    snprintf(buf, sizeof buf, "K%03d", k);
    ASSERT_EQ(insert("T", {plat::pad_bytes(buf, 8)}), -1);
  }
  root = node(18);
  EXPECT_EQ(key_text(root, 0), "K016    ");
  EXPECT_EQ(key_text(root, 1), "K070    ");
  EXPECT_EQ(root.CHILD_NODE[0], 19);
  EXPECT_EQ(root.CHILD_NODE[1], 21);
  EXPECT_EQ(root.CHILD_NODE[2], 20);
  EXPECT_EQ(keys_of(19), (std::vector<std::string>{"K010    ", "K011    ", "K012    ", "K013    ", "K014    ", "K015    ", "K016    "}));
  EXPECT_EQ(keys_of(21).front(), "K017    ");
  EXPECT_EQ(keys_of(21)[1], "K018    ");
  EXPECT_EQ(node(21).PARENT_NODE, 18);
  EXPECT_EQ(header().next_free_node, 22);
  EXPECT_EQ(tree_keys(18).size(), 23u);
}

TEST_F(Tree, PositioningOnEmptyAndFullTrees) {
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  open_t();
  EXPECT_EQ(QDB_FINDFIRST(1, key64("A")), 0);
  EXPECT_EQ(testing::cursor().node, 18);
  EXPECT_EQ(testing::cursor().pos, 0);
  EXPECT_EQ(QDB_FINDNEXT(), -1);
  EXPECT_EQ(QDB_FINDFIRST(1, std::string(64, '\0')), -1);  // every empty slot equals it
  EXPECT_EQ(QDB_INSERT_FINDFIRST(1, std::string(64, '\0')), 0);
  QDB_CLOSE();
  EXPECT_EQ(QDB_FINDFIRST(1, key64("A")), 3);

  std::vector<std::string> recs;
  for (int i = 0; i < 5; ++i) recs.push_back("B000000" + std::to_string(i));
  ASSERT_EQ(insert("T", recs), -1);
  open_t();
  EXPECT_EQ(QDB_FINDFIRST(1, key64("Z")), 0);  // root with room: its first empty slot
  EXPECT_EQ(testing::cursor().pos, 5);
  EXPECT_EQ(QDB_FINDNEXT(), -1);
  QDB_CLOSE();
  recs.clear();
  for (int i = 5; i < 14; ++i) recs.push_back("B00000" + std::to_string(10 + i));
  ASSERT_EQ(insert("T", recs), -1);
  open_t();
  EXPECT_EQ(QDB_FINDFIRST(1, key64("Z")), -1);  // full root, every key below
  EXPECT_EQ(testing::cursor().pos, 13);
  QDB_CLOSE();
}

TEST_F(Tree, DuplicatesDeadEntriesAndReuse) {
  make_table("T", 8, false, {{{"K", 1, 4, 1}}});
  ASSERT_EQ(insert("T", {"AAAA0001", "BBBB0002", "BBBB0003", "BBBB0004", "CCCC0005"}), -1);
  open_t();
  ASSERT_EQ(QDB_FINDFIRST(1, key64("BBBB")), 0);
  // the newest duplicate comes first
  EXPECT_EQ(testing::cursor().record, 4);
  ASSERT_EQ(QDB_FINDNEXT(), 0);
  EXPECT_EQ(testing::cursor().record, 3);
  ASSERT_EQ(QDB_FINDNEXT(), 0);
  EXPECT_EQ(testing::cursor().record, 2);
  QDB_CLOSE();
  ASSERT_EQ(remove("T", {"AAAAxxxx"}), -1);
  open_t();
  ASSERT_EQ(QDB_FINDFIRST(1, key64("AAAA")), 0);  // passes the dead entry
  EXPECT_EQ(testing::cursor().key.substr(0, 4), "BBBB");
  ASSERT_EQ(QDB_INSERT_FINDFIRST(1, key64("AAAA")), 0);  // stops on it
  EXPECT_EQ(testing::cursor().pos, 0);
  EXPECT_EQ(testing::cursor().record, 0);
  QDB_CLOSE();
  ASSERT_EQ(insert("T", {"AAAA0006"}), -1);
  IndexNode root = node(18);
  EXPECT_EQ(root.DATA_RECORD[0], 6);  // the dead entry's slot is reused
  EXPECT_EQ(keys_of(18).size(), 5u);
}

TEST_F(Tree, ChildBeyondTheFileIsAnInternalError) {
  testing::take_files_as_sound(true);  // the tree procedures on a tree made by hand
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  IndexNode root;
  root.set_key(0, key64("M"));
  root.CHILD_NODE[0] = 999;
  int fn = plat::free_file();
  ASSERT_EQ(plat::open_random(fn, idx_path, 1026), 0);
  ASSERT_EQ(plat::put_record(fn, 18, root.encode()), 0);
  plat::close_file(fn);
  open_t();
  EXPECT_EQ(QDB_FINDFIRST(1, key64("A")), -1);
  EXPECT_TRUE(env.boxes.empty());  // not while the table is held
  QDB_CLOSE();
  ASSERT_EQ(env.boxes.size(), 1u);
  const std::string head = plat::from_utf8("ＱＤＢ内部でエラーが発生しました");
  EXPECT_EQ(env.boxes[0].text.substr(0, head.size()), head);
  EXPECT_EQ(env.boxes[0].caption, "");
  EXPECT_TRUE(env.boxes[0].text.substr(head.size()).ends_with(" 1"));  // the level reached
}

// A full root whose last child leads to a node that ends with a dead entry of the key sought:
// nothing lies at or above the key, which is the end of the tree, not an internal error (the
// walk used to climb above the root looking for an entry after the dead one).
TEST_F(Tree, DeadEntriesAtTheVeryEndOfTheTreeAreItsEnd) {
  testing::take_files_as_sound(true);  // the tree procedures on a tree made by hand
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  IndexNode root, last;
  std::string data = plat::pad_bytes("M", 8);  // record 1, in the last node
  for (int i = 0; i < 13; ++i) {
    const std::string k = "A" + std::to_string(10 + i);
    root.set_key(i, key64(plat::pad_bytes(k, 8)));
    root.DATA_RECORD[i] = i + 2;
    data += plat::pad_bytes(k, 8);
  }
  root.set_key(13, key64(plat::pad_bytes("Z", 8)));
  root.CHILD_NODE[13] = 19;
  last.PARENT_NODE = 18;
  last.set_key(0, key64(plat::pad_bytes("M", 8)));
  last.DATA_RECORD[0] = 1;
  last.set_key(1, key64(plat::pad_bytes("Z", 8)));  // dead: its record was deleted
  IndexHeader h = header();
  h.next_free_node = 20;
  int fn = plat::free_file();
  ASSERT_EQ(plat::open_random(fn, idx_path, 1026), 0);
  ASSERT_EQ(plat::put_record(fn, 1, h.encode()), 0);
  ASSERT_EQ(plat::put_record(fn, 18, root.encode()), 0);
  ASSERT_EQ(plat::put_record(fn, 19, last.encode()), 0);
  plat::close_file(fn);
  ASSERT_EQ(plat::write_whole_file(".\\DataBase\\T.DAT", data), 0);

  open_t();
  EXPECT_EQ(QDB_FINDFIRST(1, key64(plat::pad_bytes("Z", 8))), 0);
  EXPECT_EQ(testing::cursor().node, 19);
  EXPECT_EQ(testing::cursor().pos, 2);
  EXPECT_EQ(QDB_FINDNEXT(), -1);
  QDB_CLOSE();
  EXPECT_TRUE(env.boxes.empty());
  float result = 0;
  EXPECT_EQ(select("T", 1, "K", "Z", &result), std::vector<std::string>{});
  EXPECT_EQ(QDB_LAST_SELECT_OUTCOME(), SelectOutcome::Empty);
  EXPECT_EQ(select("T", 1, "K", "M"), std::vector<std::string>{plat::pad_bytes("M", 8)});
  EXPECT_TRUE(env.boxes.empty());
}

// Many keys in random order, with duplicates, on a scrambled and a plain table: every tree
// keeps its invariants and holds exactly the inserted keys in order.
TEST_F(Tree, RandomKeysKeepEveryTreeSound) {
  for (bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled);
    SetUp();
    make_table("T", 16, scrambled, {{{"A", 1, 8, 1}}, {{"B", 1, 4, 9}}});
    std::mt19937 rng(7);
    std::vector<std::string> a, b;
    std::vector<std::string> batch;
    for (int i = 0; i < 1500; ++i) {
      char rec[17];
      snprintf(rec, sizeof rec, "%08u%04u", static_cast<unsigned>(rng() % 5000), static_cast<unsigned>(rng() % 40));
      batch.push_back(rec);
      a.push_back(key64(std::string(rec, 8)));
      b.push_back(key64(std::string(rec + 8, 4)));
      if (batch.size() == 50) {
        ASSERT_EQ(insert("T", batch), -1);
        batch.clear();
      }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    int depth_a = 0, depth_b = 0;
    EXPECT_EQ(tree_keys(18, &depth_a), a);
    EXPECT_EQ(tree_keys(19, &depth_b), b);
    RecordProperty(scrambled ? "depth_b_scrambled" : "depth_b", depth_b);
    auto all = select("T", 2, "B", "");
    ASSERT_EQ(all.size(), 1500u);
    for (size_t i = 1; i < all.size(); ++i) ASSERT_LE(all[i - 1].substr(8, 4), all[i].substr(8, 4));
  }
}

// Decreasing keys deepen the left edge; a chain of nodes near the 4096-level limit makes an
// insertion that would pass it refused before anything is written.
TEST_F(Tree, InsertionBeyondTheDepthLimitIsRefused) {
  testing::take_files_as_sound(true);  // the tree procedures on a tree made by hand
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  // Levels 0..depth-1: a full node whose slot 0 leads down and slots 1..13 hold data; the
  // bottom node is full of data entries "B...".
  auto build_chain = [&](int depth) {
    int fn = plat::free_file();
    ASSERT_EQ(plat::open_random(fn, idx_path, 1026), 0);
    for (int level = 0; level <= depth; ++level) {
      IndexNode n;
      n.PARENT_NODE = level == 0 ? 0 : 18 + level - 1;
      if (level < depth) {
        n.set_key(0, key64("C"));
        n.CHILD_NODE[0] = 18 + level + 1;
        for (int i = 1; i < 14; ++i) {
          n.set_key(i, key64("D" + std::to_string(100 + i)));
          n.DATA_RECORD[i] = 1;
        }
      } else {
        for (int i = 0; i < 14; ++i) {
          n.set_key(i, key64("B" + std::to_string(100 + i)));
          n.DATA_RECORD[i] = 1;
        }
      }
      ASSERT_EQ(plat::put_record(fn, 18 + level, n.encode()), 0);
    }
    IndexHeader h = IndexHeader::decode(std::string_view(index_bytes()).substr(0, 1026));
    h.next_free_node = 18 + depth + 1;
    ASSERT_EQ(plat::put_record(fn, 1, h.encode()), 0);
    plat::close_file(fn);
    ASSERT_EQ(plat::write_whole_file(".\\DataBase\\T.DAT", std::string(8, 'x')), 0);
  };
  build_chain(4095);
  const std::string before = index_bytes();
  EXPECT_EQ(insert("T", {"A0000001"}), 0);
  EXPECT_EQ(index_bytes(), before);
  std::string dat;
  EXPECT_TRUE(plat::read_whole_file(".\\DataBase\\T.DAT", dat));
  EXPECT_EQ(dat.size(), 8u);  // the refused record was not appended
  ASSERT_EQ(env.boxes.size(), 1u);
  EXPECT_EQ(env.boxes[0].text.substr(0, plat::from_utf8("ＱＤＢ").size()), plat::from_utf8("ＱＤＢ"));
  EXPECT_EQ(read_transaction("T").size(), 1u);  // the batch stays

  // One level less, the same insertion fits: its downward split lands at level 4095.
  env.boxes.clear();
  build_chain(4094);
  EXPECT_EQ(insert("T", {"A0000001"}), -1);
  EXPECT_TRUE(env.boxes.empty());
  open_t();
  EXPECT_EQ(QDB_FINDFIRST(1, key64("A0000001")), 0);
  EXPECT_EQ(testing::cursor().level, 4095);
  EXPECT_EQ(testing::cursor().record, 2);
  QDB_CLOSE();
}

// A full root whose child entries end at slot 3, followed by data entries: its tail goes down
// into one new node under a child entry with the key of its old slot 13.
TEST_F(Tree, FullRootWithChildrenFirstSplitsItsTailDownward) {
  testing::take_files_as_sound(true);  // the tree procedures on a tree made by hand
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  int fn = plat::free_file();
  ASSERT_EQ(plat::open_random(fn, idx_path, 1026), 0);
  IndexNode root;
  for (int i = 0; i < 3; ++i) {
    IndexNode child;
    child.PARENT_NODE = 18;
    child.set_key(0, key64("A" + std::to_string(i)));
    child.DATA_RECORD[0] = i + 1;
    ASSERT_EQ(plat::put_record(fn, 19 + i, child.encode()), 0);
    root.set_key(i, key64("A" + std::to_string(i)));
    root.CHILD_NODE[i] = 19 + i;
  }
  for (int i = 3; i < 14; ++i) {
    root.set_key(i, key64("B" + std::to_string(10 + i)));
    root.DATA_RECORD[i] = i + 1;
  }
  ASSERT_EQ(plat::put_record(fn, 18, root.encode()), 0);
  IndexHeader h = header();
  h.next_free_node = 22;
  ASSERT_EQ(plat::put_record(fn, 1, h.encode()), 0);
  plat::close_file(fn);
  ASSERT_EQ(plat::write_whole_file(".\\DataBase\\T.DAT", std::string(14 * 8, 'x')), 0);

  ASSERT_EQ(insert("T", {plat::pad_bytes("B100", 8)}), -1);
  EXPECT_EQ(header().next_free_node, 23);
  EXPECT_EQ(keys_of(18), (std::vector<std::string>{std::string("A0"), "A1", "A2", "B23"}));
  EXPECT_EQ(node(18).CHILD_NODE[3], 22);
  IndexNode tail = node(22);
  EXPECT_EQ(tail.PARENT_NODE, 18);
  auto keys = keys_of(22);
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[0], "B100    ");
  EXPECT_EQ(keys[1], "B13");
  EXPECT_EQ(keys[11], "B23");
  EXPECT_EQ(tail.DATA_RECORD[0], 15);
  EXPECT_EQ(tail.DATA_RECORD[1], 4);
}

// A writer killed during a split can leave a child naming its grandparent (the children are
// re-pointed last). Filling that child afterwards must keep every key in order.
TEST_F(Tree, ChildNamingItsGrandparentSplitsWithoutBreakingTheOrder) {
  testing::take_files_as_sound(true);  // the tree procedures on a tree made by hand
  make_table("T", 8, false, {{{"K", 1, 8, 1}}});
  std::mt19937 rng(11);
  std::vector<std::string> batch;
  for (int i = 0; i < 600; ++i) {
    char rec[16];
    snprintf(rec, sizeof rec, "%08u", static_cast<unsigned>(rng() % 90000000 + 5000000));
    batch.push_back(rec);
  }
  std::sort(batch.begin(), batch.end());
  batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
  std::shuffle(batch.begin(), batch.end(), rng);
  for (size_t i = 0; i < batch.size(); i += 20)
    ASSERT_EQ(insert("T", std::vector<std::string>(batch.begin() + static_cast<long>(i),
                                                    batch.begin() + static_cast<long>(std::min(i + 20, batch.size())))),
              -1);

  // A node P under a parent X with room, and a child C of P that is not P's first.
  const int nodes = static_cast<int>(index_bytes().size() / 1026);
  int c = 0, x = 0;
  std::string low, high;
  for (int p = 18; p <= nodes && c == 0; ++p) {
    IndexNode pn = node(p);
    if (pn.PARENT_NODE == 0 || node(pn.PARENT_NODE).full()) continue;
    for (int i = 1; i < 14 && !pn.empty_slot(i); ++i)
      if (pn.CHILD_NODE[i] != 0 && pn.CHILD_NODE[i - 1] != 0) {
        c = pn.CHILD_NODE[i];
        x = pn.PARENT_NODE;
        low = key_text(pn, i - 1);
        high = key_text(pn, i);
        break;
      }
  }
  ASSERT_NE(c, 0) << "the fixture has no such node";
  IndexNode stale = node(c);
  stale.PARENT_NODE = x;
  int fn = plat::free_file();
  ASSERT_EQ(plat::open_random(fn, idx_path, 1026), 0);
  ASSERT_EQ(plat::put_record(fn, c, stale.encode()), 0);
  plat::close_file(fn);

  // Enough keys between P's bounds around C to split C more than once.
  const long lo = std::stol(low), hi = std::stol(high);
  ASSERT_GT(hi - lo, 40);
  std::vector<std::string> added;
  for (int i = 1; i <= 40; ++i) {
    char rec[16];
    snprintf(rec, sizeof rec, "%08ld", lo + (hi - lo) * i / 41);
    if (std::find(batch.begin(), batch.end(), rec) != batch.end()) continue;
    added.push_back(rec);
    ASSERT_EQ(insert("T", {rec}), -1);
  }
  std::vector<std::string> want = batch;
  want.insert(want.end(), added.begin(), added.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(select("T", 1, "K", ""), want);
  for (const std::string& k : added) EXPECT_EQ(select("T", 1, "K", k), std::vector<std::string>{k});
}

}  // namespace
}  // namespace vmrdb::test
