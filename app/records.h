// The records of the seven tables, as the screens fill and read them, and their bytes in the
// tables. Layouts (offsets from 0, little-endian, text CP932 blank-padded):
//
// CONTROLMASTER (288 bytes): control values by name.
//   |   0 |  32 | text  | CONTROLNAME   (key 1)
//   |  32 | 256 | text  | CONTROLVALUE
// BUSYOMASTER (42 bytes): departments.
//   |   0 |   2 | text  | BUSYOCODE     (key 1)
//   |   2 |  40 | text  | BUSYONAME
// SYAINMASTER (234 bytes): employees.
//   |   0 |   8 | text  | SYAINCODE     (key 1)
//   |   8 |  10 | text  | SYAINSEI      family name
//   |  18 |  10 | text  | SYAINMEI      given name
//   |  28 |  20 | text  | SYAINKANA     (key 2)
//   |  48 |  16 | text  | LOGINNAME     (key 3)
//   |  64 |  16 | text  | PASSWORD
//   |  80 |  13 | text  | RENRAKUSAKI1
//   |  93 |  13 | text  | RENRAKUSAKI2
//   | 106 |  60 | text  | EMAIL
//   | 166 |   2 | text  | BUSYOCODE
//   | 168 |  40 | text  | BUSYONAME
//   | 208 |   1 | text  | KINMUKEIYAKU  "1" to "5"
//   | 209 |   1 | text  | CHINGINKEIYAKU "1" to "3"
//   | 210 |   2 | text  | KINMUSTARTHH, 212 KINMUSTARTMM, 214 KINMUENDHH, 216 KINMUENDMM (2 each)
//   | 218 |   4 | int32 | KYUYOTANKA
//   | 222 |   4 | int32 | ZANGYOUTANKA
//   | 226 |   4 | int32 | KOUTSUHI
//   | 230 |   1 | byte  | LOGINKYOKA, 231 MASTERKENGEN, 232 SYONINKENGEN, 233 KEIRIKENGEN
// SYONINTANTOUMASTER (86 bytes): the three approvers of a department.
//   |   0 |   2 | text  | BUSYOCODE     (key 1)
//   |   2 |   8 | text  | SYONINCODE1, 10 SYONINNAME1 (20)
//   |  30 |   8 | text  | SYONINCODE2, 38 SYONINNAME2 (20)
//   |  58 |   8 | text  | SYONINCODE3, 66 SYONINNAME3 (20)
// SHINSEITRAN (102 bytes): the request register.
//   |   0 |   8 | text  | SHINSEINUMBER (key 1)
//   |   8 |   8 | text  | SYAINNUMBER   (key 2)
//   |  16 |  20 | text  | SYAINNAME
//   |  36 |   8 | text  | SHINSEIID     screen id of the form
//   |  44 |  30 | text  | SHINSEINAIYOU form title
//   |  74 |   1 | byte  | SHINSEISTATUS
//   |  75 |   8 | text  | SYONINCODE1, 83 SYONINCODE2, 91 SYONINCODE3
//   |  99 |   1 | byte  | SYONINFLAG1, 100 SYONINFLAG2, 101 SYONINFLAG3
// ZANGYOUSHINSEITRAN (317 bytes): overtime requests.
//   |   0 |   8 | text  | SHINSEINUMBER (key 1)
//   |   8 |   8 | text  | SYAINNUMBER   (key 2)
//   |  16 |  20 | text  | SYAINNAME
//   |  36 |  10 | text  | SHINSEIDATE   YYYY/MM/DD
//   |  46 |   4 | single| ZANGYOUJIKAN
//   |  50 |  60 | text  | ZANGYOURIYUU1, 110 ZANGYOURIYUU2, 170 ZANGYOURIYUU3
//   | 230 |   8 | text  | SYONINCODE1, 238 SYONINCODE2, 246 SYONINCODE3
//   | 254 |  20 | text  | SYONINNAME1, 274 SYONINNAME2, 294 SYONINNAME3
//   | 314 |   1 | byte  | SYONINSTATUS1, 315 SYONINSTATUS2, 316 SYONINSTATUS3
// KINSHINSEITRAN (521 bytes): money requests and settlements.
//   |   0 |   8 | text  | SHINSEINUMBER (key 1, then DENPYOTYPE)
//   |   8 |   8 | text  | SYAINNUMBER   (key 2, then DENPYOTYPE)
//   |  16 |  20 | text  | SYAINNAME
//   |  36 |   1 | text  | DENPYOTYPE
//   |  37 |  10 | text  | SHINSEIDATE
//   |  47 |  60 | text  | MOKUTEKI1, 107 MOKUTEKI2
//   | 167 |  40 | text  | TEKIYOUk at 167 + 50 (k - 1), k = 1 to 5
//   | 207 |   4 | int32 | TANKAk   at 207 + 50 (k - 1)
//   | 211 |   2 | int16 | SURYOUk  at 211 + 50 (k - 1)
//   | 213 |   4 | int32 | KINGAKUk at 213 + 50 (k - 1)
//   | 417 |   4 | int32 | GOUKEIKINGAKU
//   | 421 |   1 | byte  | KARIBARAIFLAG 1 request, 0 settlement
//   | 422 |   4 | int32 | KARIBARAIKINGAKU, 426 SEISANKINGAKU, 430 SEISANZANDAKA
//   | 434 |   8 | text  | SYONINCODE1, 442 SYONINCODE2, 450 SYONINCODE3
//   | 458 |  20 | text  | SYONINNAME1, 478 SYONINNAME2, 498 SYONINNAME3
//   | 518 |   1 | byte  | SYONINSTATUS1, 519 SYONINSTATUS2, 520 SYONINSTATUS3
//
// A text member may hold any text; encode pads it with half-width blanks or cuts it to its
// field, never inside a two-byte character (a character that would be split becomes a blank),
// and key values are built the same way (key_text), so a lookup finds what was stored. decode
// gives every text member exactly its field's bytes. Numbered fields (TEKIYOU1 to TEKIYOU5,
// SYONINCODE1 to SYONINCODE3 ...) are arrays: TEKIYOU[k - 1] is TEKIYOUk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

struct ControlMasterRecord {
  static constexpr int LENGTH = 288;
  std::string CONTROLNAME, CONTROLVALUE;
  std::string encode() const;
  static ControlMasterRecord decode(std::string_view bytes);
};

struct BusyoMasterRecord {
  static constexpr int LENGTH = 42;
  std::string BUSYOCODE, BUSYONAME;
  std::string encode() const;
  static BusyoMasterRecord decode(std::string_view bytes);
};

struct SyainMasterRecord {
  static constexpr int LENGTH = 234;
  std::string SYAINCODE, SYAINSEI, SYAINMEI, SYAINKANA, LOGINNAME, PASSWORD, RENRAKUSAKI1,
      RENRAKUSAKI2, EMAIL, BUSYOCODE, BUSYONAME, KINMUKEIYAKU, CHINGINKEIYAKU, KINMUSTARTHH,
      KINMUSTARTMM, KINMUENDHH, KINMUENDMM;
  int32_t KYUYOTANKA = 0, ZANGYOUTANKA = 0, KOUTSUHI = 0;
  uint8_t LOGINKYOKA = 0, MASTERKENGEN = 0, SYONINKENGEN = 0, KEIRIKENGEN = 0;
  std::string encode() const;
  static SyainMasterRecord decode(std::string_view bytes);
};

struct SyoninTantouMasterRecord {
  static constexpr int LENGTH = 86;
  std::string BUSYOCODE;
  std::array<std::string, 3> SYONINCODE, SYONINNAME;
  std::string encode() const;
  static SyoninTantouMasterRecord decode(std::string_view bytes);
};

struct ShinseiTranRecord {
  static constexpr int LENGTH = 102;
  std::string SHINSEINUMBER, SYAINNUMBER, SYAINNAME, SHINSEIID, SHINSEINAIYOU;
  uint8_t SHINSEISTATUS = 0;
  std::array<std::string, 3> SYONINCODE;
  std::array<uint8_t, 3> SYONINFLAG{};
  std::string encode() const;
  static ShinseiTranRecord decode(std::string_view bytes);
};

struct ZangyouShinseiTranRecord {
  static constexpr int LENGTH = 317;
  std::string SHINSEINUMBER, SYAINNUMBER, SYAINNAME, SHINSEIDATE;
  float ZANGYOUJIKAN = 0;
  std::array<std::string, 3> ZANGYOURIYUU, SYONINCODE, SYONINNAME;
  std::array<uint8_t, 3> SYONINSTATUS{};
  std::string encode() const;
  static ZangyouShinseiTranRecord decode(std::string_view bytes);
};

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
  std::string encode() const;
  static KinShinseiTranRecord decode(std::string_view bytes);
};

}  // namespace app
