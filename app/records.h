// The records of the seven tables, as the screens fill and read them, and their bytes in the
// tables.
//
// Each record's layout is its field table, FIELDS(), and nothing else: encode and decode walk
// it, and the readers that take fields from stored records in place (the lists, the export, the
// pickers, the settlement sheet) take their offsets and widths from it through field_of, at
// compile time. A row of a table is
//
//   field(&R::MEMBER, offset, width, kind[, count, stride])
//
// offsets from 0, numbers little-endian (INT32 4 bytes, INT16 2, SINGLE an IEEE 754 single of
// 4, BYTE 1), texts CP932 blank-padded (TEXT). A numbered field (TEKIYOU1 to TEKIYOU5,
// SYONINCODE1 to SYONINCODE3 ...) is an array member of `count` elements, element k + 1 at
// offset + k * stride: TEKIYOU[k - 1] is TEKIYOUk. The rows' kinds, widths and counts are
// checked against the members' types when the program is built, and the fields against their
// record (inside it, no two overlapping: layout_fault).
//
// A text member may hold any text; encode pads it with half-width blanks or cuts it to its
// field, never inside a two-byte character (a character that would be split becomes a blank),
// and key values are built the same way (key_text), so a lookup finds what was stored. decode
// gives every text member exactly its field's bytes; a short record (a file cut inside one)
// reads as if the rest were zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/coding.h"

namespace app {

// Register status codes (SHINSEISTATUS).
enum ShinseiStatus : uint8_t {
  MISYONIN = 0,      // 未承認
  SYONINZUMI = 1,    // 承認済
  SYONINCHU = 2,     // 承認中
  KANRYOU = 3,       // 完了
  KARIBARAICHU = 4,  // 仮払中
  SEISANMACHI = 5,   // 精算待
  KYAKKA = 9,        // 却下
};

// Kind codes of money forms (DENPYOTYPE).
inline constexpr const char* DENPYO_BUPPIN = "1";
inline constexpr const char* DENPYO_RYOHI = "3";
inline constexpr const char* DENPYO_KOUTSUHI = "4";
inline constexpr const char* DENPYO_SYOUMOU = "5";
inline constexpr const char* DENPYO_KARIBARAI = "6";

// The text as a field or key value of `width` bytes (blank-padded, cut at a character).
std::string key_text(std::string_view text, size_t width);

// --- fields

enum class FieldKind : uint8_t { TEXT, INT32, INT16, SINGLE, BYTE };

// Where a field lies in its record.
struct Field {
  size_t at = 0;     // offset of the field (of its first element when numbered)
  size_t width = 0;  // bytes of one element
  FieldKind kind = FieldKind::TEXT;
  size_t count = 1;   // elements of a numbered field, else 1
  size_t stride = 0;  // bytes from one element to the next
  // The offset of element k (from 0: TEKIYOU[k] is TEKIYOU(k + 1)).
  constexpr size_t at_k(size_t k) const { return at + stride * k; }
  bool operator==(const Field&) const = default;
};

// A row of a field table: the member of record R that the field holds.
template <class R, class M>
struct FieldRow {
  M R::*member;
  Field field;
};

namespace field_types {

// The element type and count of a member: a numbered field is a std::array.
template <class M>
struct Elements {
  using type = M;
  static constexpr size_t count = 1;
};
template <class T, size_t N>
struct Elements<std::array<T, N>> {
  using type = T;
  static constexpr size_t count = N;
};

// The kind of field that holds an element of type E.
template <class E>
consteval FieldKind kind_of() {
  if constexpr (std::is_same_v<E, std::string>) return FieldKind::TEXT;
  else if constexpr (std::is_same_v<E, int32_t>) return FieldKind::INT32;
  else if constexpr (std::is_same_v<E, int16_t>) return FieldKind::INT16;
  else if constexpr (std::is_same_v<E, float>) return FieldKind::SINGLE;
  else if constexpr (std::is_same_v<E, uint8_t>) return FieldKind::BYTE;
  else static_assert(!sizeof(E), "a member holds a text, an int32_t, an int16_t, a float or a uint8_t");
}

}  // namespace field_types

// A row of a table; the build stops when the kind, a number's width or the count does not
// fit the member's type.
template <class R, class M>
consteval FieldRow<R, M> field(M R::*member, size_t at, size_t width, FieldKind kind, size_t count = 1,
                               size_t stride = 0) {
  using E = typename field_types::Elements<M>::type;
  if (kind != field_types::kind_of<E>()) throw "the field's kind does not fit its member";
  if (kind != FieldKind::TEXT && width != sizeof(E)) throw "a number's width is the size of its member";
  if (count != field_types::Elements<M>::count) throw "the count is the member's array size";
  if (width == 0 || (count > 1 && stride == 0)) throw "a field has bytes and its elements a stride";
  return {member, Field{at, width, kind, count, stride}};
}

// Where `member` lies in its record, from its record's table (at compile time; a member
// without a row stops the build).
template <class R, class M>
consteval Field field_of(M R::*member) {
  Field found;
  int rows = 0;
  std::apply(
      [&](const auto&... row) {
        const auto match = [&](const auto& r) {
          if constexpr (std::is_same_v<decltype(r.member), M R::*>)
            if (r.member == member) found = r.field, ++rows;
        };
        (match(row), ...);
      },
      R::FIELDS());
  if (rows != 1) throw "the member has no row (or two) in its record's table";
  return found;
}

// Every field of R's table, in the table's order.
template <class R>
consteval auto fields_of() {
  return std::apply([](const auto&... row) { return std::array<Field, sizeof...(row)>{row.field...}; },
                    R::FIELDS());
}

// Why fields cannot make up a record of `length` bytes (an element beyond its end, two
// elements sharing a byte), or nullptr when they can.
constexpr const char* layout_fault(std::span<const Field> fields, size_t length) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& a = fields[i];
    for (size_t k = 0; k < a.count; ++k) {
      const size_t a0 = a.at_k(k), a1 = a0 + a.width;
      if (a1 > length) return "a field ends beyond the record";
      for (size_t j = i; j < fields.size(); ++j) {
        const Field& b = fields[j];
        for (size_t m = j == i ? k + 1 : 0; m < b.count; ++m) {
          const size_t b0 = b.at_k(m), b1 = b0 + b.width;
          if (a0 < b1 && b0 < a1) return "two fields share a byte";
        }
      }
    }
  }
  return nullptr;
}

// A stored record read in place, for readers that walk whole tables: field f (its element k
// when numbered). The caller keeps the field inside the record.
inline std::string_view text_at(std::string_view record, const Field& f, size_t k = 0) {
  return record.substr(f.at_k(k), f.width);
}
inline int32_t int32_at(std::string_view record, const Field& f, size_t k = 0) {
  return plat::get_i32(record, f.at_k(k));
}
inline int16_t int16_at(std::string_view record, const Field& f, size_t k = 0) {
  return plat::get_i16(record, f.at_k(k));
}
inline uint8_t byte_at(std::string_view record, const Field& f, size_t k = 0) {
  return plat::get_u8(record, f.at_k(k));
}

// --- the records and their tables

// CONTROLMASTER: control values by name.
struct ControlMasterRecord {
  static constexpr int LENGTH = 288;
  std::string CONTROLNAME, CONTROLVALUE;
  static consteval auto FIELDS() {
    using R = ControlMasterRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::CONTROLNAME,   0,  32, TEXT),  // key 1
        field(&R::CONTROLVALUE, 32, 256, TEXT),
    };
  }
  std::string encode() const;
  static ControlMasterRecord decode(std::string_view bytes);
  bool operator==(const ControlMasterRecord&) const = default;
};

// BUSYOMASTER: departments.
struct BusyoMasterRecord {
  static constexpr int LENGTH = 42;
  std::string BUSYOCODE, BUSYONAME;
  static consteval auto FIELDS() {
    using R = BusyoMasterRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::BUSYOCODE, 0,  2, TEXT),  // key 1
        field(&R::BUSYONAME, 2, 40, TEXT),
    };
  }
  std::string encode() const;
  static BusyoMasterRecord decode(std::string_view bytes);
  bool operator==(const BusyoMasterRecord&) const = default;
};

// SYAINMASTER: employees.
struct SyainMasterRecord {
  static constexpr int LENGTH = 234;
  std::string SYAINCODE, SYAINSEI, SYAINMEI, SYAINKANA, LOGINNAME, PASSWORD, RENRAKUSAKI1,
      RENRAKUSAKI2, EMAIL, BUSYOCODE, BUSYONAME, KINMUKEIYAKU, CHINGINKEIYAKU, KINMUSTARTHH,
      KINMUSTARTMM, KINMUENDHH, KINMUENDMM;
  int32_t KYUYOTANKA = 0, ZANGYOUTANKA = 0, KOUTSUHI = 0;
  uint8_t LOGINKYOKA = 0, MASTERKENGEN = 0, SYONINKENGEN = 0, KEIRIKENGEN = 0;
  static consteval auto FIELDS() {
    using R = SyainMasterRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::SYAINCODE,        0,  8, TEXT),   // key 1
        field(&R::SYAINSEI,         8, 10, TEXT),   // family name
        field(&R::SYAINMEI,        18, 10, TEXT),   // given name
        field(&R::SYAINKANA,       28, 20, TEXT),   // key 2
        field(&R::LOGINNAME,       48, 16, TEXT),   // key 3
        field(&R::PASSWORD,        64, 16, TEXT),
        field(&R::RENRAKUSAKI1,    80, 13, TEXT),
        field(&R::RENRAKUSAKI2,    93, 13, TEXT),
        field(&R::EMAIL,          106, 60, TEXT),
        field(&R::BUSYOCODE,      166,  2, TEXT),
        field(&R::BUSYONAME,      168, 40, TEXT),
        field(&R::KINMUKEIYAKU,   208,  1, TEXT),   // "1" to "5"
        field(&R::CHINGINKEIYAKU, 209,  1, TEXT),   // "1" to "3"
        field(&R::KINMUSTARTHH,   210,  2, TEXT),
        field(&R::KINMUSTARTMM,   212,  2, TEXT),
        field(&R::KINMUENDHH,     214,  2, TEXT),
        field(&R::KINMUENDMM,     216,  2, TEXT),
        field(&R::KYUYOTANKA,     218,  4, INT32),
        field(&R::ZANGYOUTANKA,   222,  4, INT32),
        field(&R::KOUTSUHI,       226,  4, INT32),
        field(&R::LOGINKYOKA,     230,  1, BYTE),
        field(&R::MASTERKENGEN,   231,  1, BYTE),
        field(&R::SYONINKENGEN,   232,  1, BYTE),
        field(&R::KEIRIKENGEN,    233,  1, BYTE),
    };
  }
  std::string encode() const;
  static SyainMasterRecord decode(std::string_view bytes);
  bool operator==(const SyainMasterRecord&) const = default;
};

// SYONINTANTOUMASTER: the three approvers of a department.
struct SyoninTantouMasterRecord {
  static constexpr int LENGTH = 86;
  std::string BUSYOCODE;
  std::array<std::string, 3> SYONINCODE, SYONINNAME;
  static consteval auto FIELDS() {
    using R = SyoninTantouMasterRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::BUSYOCODE,   0,  2, TEXT),         // key 1
        field(&R::SYONINCODE,  2,  8, TEXT, 3, 28),
        field(&R::SYONINNAME, 10, 20, TEXT, 3, 28),
    };
  }
  std::string encode() const;
  static SyoninTantouMasterRecord decode(std::string_view bytes);
  bool operator==(const SyoninTantouMasterRecord&) const = default;
};

// SHINSEITRAN: the request register.
struct ShinseiTranRecord {
  static constexpr int LENGTH = 102;
  std::string SHINSEINUMBER, SYAINNUMBER, SYAINNAME, SHINSEIID, SHINSEINAIYOU;
  uint8_t SHINSEISTATUS = 0;
  std::array<std::string, 3> SYONINCODE;
  std::array<uint8_t, 3> SYONINFLAG{};
  static consteval auto FIELDS() {
    using R = ShinseiTranRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::SHINSEINUMBER,  0,  8, TEXT),         // key 1
        field(&R::SYAINNUMBER,    8,  8, TEXT),         // key 2
        field(&R::SYAINNAME,     16, 20, TEXT),
        field(&R::SHINSEIID,     36,  8, TEXT),         // screen id of the form
        field(&R::SHINSEINAIYOU, 44, 30, TEXT),         // form title
        field(&R::SHINSEISTATUS, 74,  1, BYTE),
        field(&R::SYONINCODE,    75,  8, TEXT, 3,  8),
        field(&R::SYONINFLAG,    99,  1, BYTE, 3,  1),
    };
  }
  std::string encode() const;
  static ShinseiTranRecord decode(std::string_view bytes);
  bool operator==(const ShinseiTranRecord&) const = default;
};

// ZANGYOUSHINSEITRAN: overtime requests.
struct ZangyouShinseiTranRecord {
  static constexpr int LENGTH = 317;
  std::string SHINSEINUMBER, SYAINNUMBER, SYAINNAME, SHINSEIDATE;
  float ZANGYOUJIKAN = 0;
  std::array<std::string, 3> ZANGYOURIYUU, SYONINCODE, SYONINNAME;
  std::array<uint8_t, 3> SYONINSTATUS{};
  static consteval auto FIELDS() {
    using R = ZangyouShinseiTranRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::SHINSEINUMBER,   0,  8, TEXT),           // key 1
        field(&R::SYAINNUMBER,     8,  8, TEXT),           // key 2
        field(&R::SYAINNAME,      16, 20, TEXT),
        field(&R::SHINSEIDATE,    36, 10, TEXT),           // YYYY/MM/DD
        field(&R::ZANGYOUJIKAN,   46,  4, SINGLE),
        field(&R::ZANGYOURIYUU,   50, 60, TEXT,   3, 60),
        field(&R::SYONINCODE,    230,  8, TEXT,   3,  8),
        field(&R::SYONINNAME,    254, 20, TEXT,   3, 20),
        field(&R::SYONINSTATUS,  314,  1, BYTE,   3,  1),
    };
  }
  std::string encode() const;
  static ZangyouShinseiTranRecord decode(std::string_view bytes);
  bool operator==(const ZangyouShinseiTranRecord&) const = default;
};

// KINSHINSEITRAN: money requests and settlements. The five detail lines are 50 bytes apart.
struct KinShinseiTranRecord {
  static constexpr int LENGTH = 521;
  std::string SHINSEINUMBER, SYAINNUMBER, SYAINNAME, DENPYOTYPE, SHINSEIDATE;
  std::array<std::string, 2> MOKUTEKI;
  std::array<std::string, 5> TEKIYOU;
  std::array<int32_t, 5> TANKA{};
  std::array<int16_t, 5> SURYOU{};
  std::array<int32_t, 5> KINGAKU{};
  int32_t GOUKEIKINGAKU = 0;
  uint8_t KARIBARAIFLAG = 0;
  int32_t KARIBARAIKINGAKU = 0, SEISANKINGAKU = 0, SEISANZANDAKA = 0;
  std::array<std::string, 3> SYONINCODE, SYONINNAME;
  std::array<uint8_t, 3> SYONINSTATUS{};
  static consteval auto FIELDS() {
    using R = KinShinseiTranRecord;
    using enum FieldKind;
    return std::tuple{
        field(&R::SHINSEINUMBER,      0,  8, TEXT),          // key 1, then DENPYOTYPE
        field(&R::SYAINNUMBER,        8,  8, TEXT),          // key 2, then DENPYOTYPE
        field(&R::SYAINNAME,         16, 20, TEXT),
        field(&R::DENPYOTYPE,        36,  1, TEXT),
        field(&R::SHINSEIDATE,       37, 10, TEXT),
        field(&R::MOKUTEKI,          47, 60, TEXT,  2, 60),
        field(&R::TEKIYOU,          167, 40, TEXT,  5, 50),
        field(&R::TANKA,            207,  4, INT32, 5, 50),
        field(&R::SURYOU,           211,  2, INT16, 5, 50),
        field(&R::KINGAKU,          213,  4, INT32, 5, 50),
        field(&R::GOUKEIKINGAKU,    417,  4, INT32),
        field(&R::KARIBARAIFLAG,    421,  1, BYTE),          // 1 request, 0 settlement
        field(&R::KARIBARAIKINGAKU, 422,  4, INT32),
        field(&R::SEISANKINGAKU,    426,  4, INT32),
        field(&R::SEISANZANDAKA,    430,  4, INT32),
        field(&R::SYONINCODE,       434,  8, TEXT,  3,  8),
        field(&R::SYONINNAME,       458, 20, TEXT,  3, 20),
        field(&R::SYONINSTATUS,     518,  1, BYTE,  3,  1),
    };
  }
  std::string encode() const;
  static KinShinseiTranRecord decode(std::string_view bytes);
  bool operator==(const KinShinseiTranRecord&) const = default;
};

}  // namespace app
