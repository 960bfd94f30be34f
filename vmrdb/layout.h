// The bytes of the record database's files: the catalogue, and each table's index, data and
// transaction files. Numbers are little-endian (i16, i32; u8 a byte), texts bytes as stored.
//
// Catalogue file: 501 blocks of 512 bytes (block n at (n - 1) x 512).
// Block 1, CatalogueHeader:
//   | offset | size | field                                                         |
//   |      0 |    1 | first scramble index, u8 1..7                                 |
//   |      1 |    1 | second scramble index, u8 1..7                                |
//   |      2 |  254 | password, blank-padded, scrambled with the first then second  |
//   |    256 |  256 | zero bytes                                                    |
// Blocks 2..501, CatalogueEntry (one table each; free: name all blanks or all "*"):
//   | offset | size | field                                                         |
//   |      0 |  254 | table name, blank-padded                                      |
//   |    254 |  254 | data path without extension (".\DataBase\PX40CTL"), blanks    |
//   |    508 |    1 | in-use flag, u8: 1 while a writer holds the table             |
//   |    509 |    3 | zero bytes                                                    |
//
// Index file (data path + ".IDX"): records of 1026 bytes (record n at (n - 1) x 1026).
// Record 1, IndexHeader:
//   | offset | size | field                                                         |
//   |      0 |  256 | table name as the creator stored it (not read)                |
//   |    256 |  256 | path as the creator stored it (not read)                      |
//   |    512 |    4 | key count, i32                                                |
//   |    516 |    4 | next free node, i32 (18 in a new table)                       |
//   |    520 |    2 | record length, i16, 1..2048                                   |
//   |    522 |    1 | scramble flag, u8: 1 = data records stored scrambled          |
//   |    523 |  254 | copy of the catalogue's stored (scrambled) password           |
//   |    777 |  249 | as the creator left them                                      |
// Records 2..17, KeyDefinition of key numbers 1..16 (key k in record k + 1; zero bytes when
// never defined):
//   | offset | size    | field                                                      |
//   |      0 | 26 x 32 | field name per slot                                        |
//   |    832 | 26 x 2  | key position per slot, i16, 1-based within the 64-byte key |
//   |    884 | 26 x 2  | length per slot, i16                                       |
//   |    936 | 26 x 2  | record position per slot, i16, 1-based within the record  |
//   |    988 |    4    | root node, i32 (never changes once set)                    |
//   |    992 |    2    | unique flag, i16: 1 = equal keys refused                   |
//   |    994 |   32    | as the creator left them                                   |
// Records 18 onward, IndexNode (node number = record number; slots i = 0..13):
//   | offset      | size    | field                                                      |
//   |           0 |    4    | PARENT_NODE, i32: parent node, 0 for a root                |
//   |  4 + 64 x i | 14 x 64 | ENTRY_KEY(i): 64 zero bytes = empty slot                   |
//   | 900 + 4 x i | 14 x 4  | CHILD_NODE(i), i32: child subtree, 0 = none                |
//   | 956 + 4 x i | 14 x 4  | DATA_RECORD(i), i32: data record, 0 = none                 |
//   |    1012 + i | 14 x 1  | SCRAMBLE_INDEX(i), u8: table the record is stored with     |
// What the entries mean, and the order in which the tree writes nodes: tree.cpp.
//
// Data file (data path + ".DAT"): records of the header's record length, one whole record
// each, scrambled with the index kept in its tree entries when the flag is 1; appended only,
// a deleted record becomes zero bytes.
//
// Transaction file (private temporary folder + base name of the data path + ".TRN"): plain
// records of the table's record length.
//
// The tables above are the places below (Place: offset, width, count), and every reader and
// writer of these bytes in the library takes its offsets from them. The static_asserts at the
// end pin them: the sizes the tables are written for, each record's fields back to back from
// offset 0 and filling it exactly, the widths the fields' codings write. A place changed by
// mistake fails the build instead of the files.
#pragma once

#include <initializer_list>

#include "vmrdb/qdb.h"

namespace vmrdb::detail {

// Where a field lies in its record: `count` elements of `width` bytes back to back from `at`
// (a single field: count 1).
struct Place {
  int at = 0;
  int width = 0;
  int count = 1;
  // The offset of element i (from 0).
  constexpr int of(int i) const { return at + width * i; }
  // The offset just past the field.
  constexpr int end() const { return at + width * count; }
};

// --- catalogue blocks
constexpr Place CATALOGUE_FIRST_INDEX{0, 1};
constexpr Place CATALOGUE_SECOND_INDEX{1, 1};
constexpr Place CATALOGUE_PASSWORD{2, 254};
constexpr Place CATALOGUE_HEADER_ZEROS{256, 256};
constexpr Place ENTRY_TABLE_NAME{0, 254};
constexpr Place ENTRY_DATA_PATH{254, 254};
constexpr Place ENTRY_IN_USE{508, 1};
constexpr Place ENTRY_ZEROS{509, 3};

// --- index record 1: the header
constexpr Place HEADER_TABLE_NAME{0, 256};
constexpr Place HEADER_PATH{256, 256};
constexpr Place HEADER_KEY_COUNT{512, 4};
constexpr Place HEADER_NEXT_FREE_NODE{516, 4};
constexpr Place HEADER_RECORD_LENGTH{520, 2};
constexpr Place HEADER_SCRAMBLE_FLAG{522, 1};
constexpr Place HEADER_PASSWORD_COPY{523, 254};
constexpr Place HEADER_UNUSED{777, 249};

// --- index records 2 to 17: the key definitions
constexpr Place KEYDEF_FIELD_NAME{0, 32, KEY_SLOTS};
constexpr Place KEYDEF_KEY_POSITION{832, 2, KEY_SLOTS};
constexpr Place KEYDEF_LENGTH{884, 2, KEY_SLOTS};
constexpr Place KEYDEF_RECORD_POSITION{936, 2, KEY_SLOTS};
constexpr Place KEYDEF_ROOT_NODE{988, 4};
constexpr Place KEYDEF_UNIQUE_FLAG{992, 2};
constexpr Place KEYDEF_UNUSED{994, 32};

// --- index records 18 onward: the nodes
constexpr Place NODE_PARENT{0, 4};
constexpr Place NODE_KEY{4, KEY_LENGTH, NODE_SLOTS};
constexpr Place NODE_CHILD{900, 4, NODE_SLOTS};
constexpr Place NODE_DATA{956, 4, NODE_SLOTS};
constexpr Place NODE_SCRAMBLE{1012, 1, NODE_SLOTS};

// Do the fields lie back to back from offset 0 and end exactly at `length`?
constexpr bool fills(std::initializer_list<Place> fields, int length) {
  int next = 0;
  for (const Place& f : fields) {
    if (f.at != next || f.width <= 0 || f.count <= 0) return false;
    next = f.end();
  }
  return next == length;
}

// The sizes the tables above are written for.
static_assert(CATALOGUE_BLOCK_LENGTH == 512 && CATALOGUE_BLOCKS == 501);
static_assert(INDEX_RECORD_LENGTH == 1026 && KEY_LENGTH == 64 && NODE_SLOTS == 14 && KEY_SLOTS == 26);
static_assert(MAX_KEYS == 16 && FIRST_NODE == MAX_KEYS + 2, "header, key definitions, then the nodes");
// Each record as its table.
static_assert(fills({CATALOGUE_FIRST_INDEX, CATALOGUE_SECOND_INDEX, CATALOGUE_PASSWORD, CATALOGUE_HEADER_ZEROS},
                    CATALOGUE_BLOCK_LENGTH));
static_assert(fills({ENTRY_TABLE_NAME, ENTRY_DATA_PATH, ENTRY_IN_USE, ENTRY_ZEROS}, CATALOGUE_BLOCK_LENGTH));
static_assert(fills({HEADER_TABLE_NAME, HEADER_PATH, HEADER_KEY_COUNT, HEADER_NEXT_FREE_NODE, HEADER_RECORD_LENGTH,
                     HEADER_SCRAMBLE_FLAG, HEADER_PASSWORD_COPY, HEADER_UNUSED},
                    INDEX_RECORD_LENGTH));
static_assert(fills({KEYDEF_FIELD_NAME, KEYDEF_KEY_POSITION, KEYDEF_LENGTH, KEYDEF_RECORD_POSITION, KEYDEF_ROOT_NODE,
                     KEYDEF_UNIQUE_FLAG, KEYDEF_UNUSED},
                    INDEX_RECORD_LENGTH));
static_assert(fills({NODE_PARENT, NODE_KEY, NODE_CHILD, NODE_DATA, NODE_SCRAMBLE}, INDEX_RECORD_LENGTH));
// The widths the fields' codings write (i32, i16, u8).
static_assert(HEADER_KEY_COUNT.width == 4 && HEADER_NEXT_FREE_NODE.width == 4 && HEADER_RECORD_LENGTH.width == 2 &&
              HEADER_SCRAMBLE_FLAG.width == 1 && ENTRY_IN_USE.width == 1);
static_assert(KEYDEF_KEY_POSITION.width == 2 && KEYDEF_LENGTH.width == 2 && KEYDEF_RECORD_POSITION.width == 2 &&
              KEYDEF_ROOT_NODE.width == 4 && KEYDEF_UNIQUE_FLAG.width == 2);
static_assert(NODE_PARENT.width == 4 && NODE_CHILD.width == 4 && NODE_DATA.width == 4 && NODE_SCRAMBLE.width == 1);
// The in-memory forms that are copied as bytes hold their fields whole.
static_assert(sizeof(KeyDefinition::field_names[0]) == KEYDEF_FIELD_NAME.width &&
              sizeof(KeyDefinition::unused) == KEYDEF_UNUSED.width);
static_assert(sizeof(IndexNode::ENTRY_KEY) == NODE_KEY.end() - NODE_KEY.at);

}  // namespace vmrdb::detail
