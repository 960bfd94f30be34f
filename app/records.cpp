// Encoding and decoding of the seven records; the layouts are tabled in records.h.
#include "app/records.h"

#include "platform/coding.h"
#include "platform/cp932.h"

namespace app {

namespace {

// A record's bytes, and the writer and reader of its fields at their offsets.
struct Writer {
  std::string b;
  explicit Writer(int length) : b(static_cast<size_t>(length), '\0') {}
  void text(size_t at, size_t width, std::string_view v) { b.replace(at, width, key_text(v, width)); }
  void u8(size_t at, uint8_t v) { plat::put_u8(b, at, v); }
  void i16(size_t at, int16_t v) { plat::put_i16(b, at, v); }
  void i32(size_t at, int32_t v) { plat::put_i32(b, at, v); }
  void f32(size_t at, float v) { plat::put_f32(b, at, v); }
};

struct Reader {
  std::string b;
  // A short record (a file cut in the middle of one) reads as if the rest were zero bytes.
  Reader(std::string_view bytes, int length) : b(bytes) { b.resize(static_cast<size_t>(length), '\0'); }
  std::string text(size_t at, size_t width) const { return b.substr(at, width); }
  uint8_t u8(size_t at) const { return plat::get_u8(b, at); }
  int16_t i16(size_t at) const { return plat::get_i16(b, at); }
  int32_t i32(size_t at) const { return plat::get_i32(b, at); }
  float f32(size_t at) const { return plat::get_f32(b, at); }
};

}  // namespace

std::string key_text(std::string_view text, size_t width) { return plat::pad_at_char(text, width); }

std::string ControlMasterRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 32, CONTROLNAME);
  w.text(32, 256, CONTROLVALUE);
  return w.b;
}

ControlMasterRecord ControlMasterRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  ControlMasterRecord c;
  c.CONTROLNAME = r.text(0, 32);
  c.CONTROLVALUE = r.text(32, 256);
  return c;
}

std::string BusyoMasterRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 2, BUSYOCODE);
  w.text(2, 40, BUSYONAME);
  return w.b;
}

BusyoMasterRecord BusyoMasterRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  BusyoMasterRecord c;
  c.BUSYOCODE = r.text(0, 2);
  c.BUSYONAME = r.text(2, 40);
  return c;
}

std::string SyainMasterRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 8, SYAINCODE);
  w.text(8, 10, SYAINSEI);
  w.text(18, 10, SYAINMEI);
  w.text(28, 20, SYAINKANA);
  w.text(48, 16, LOGINNAME);
  w.text(64, 16, PASSWORD);
  w.text(80, 13, RENRAKUSAKI1);
  w.text(93, 13, RENRAKUSAKI2);
  w.text(106, 60, EMAIL);
  w.text(166, 2, BUSYOCODE);
  w.text(168, 40, BUSYONAME);
  w.text(208, 1, KINMUKEIYAKU);
  w.text(209, 1, CHINGINKEIYAKU);
  w.text(210, 2, KINMUSTARTHH);
  w.text(212, 2, KINMUSTARTMM);
  w.text(214, 2, KINMUENDHH);
  w.text(216, 2, KINMUENDMM);
  w.i32(218, KYUYOTANKA);
  w.i32(222, ZANGYOUTANKA);
  w.i32(226, KOUTSUHI);
  w.u8(230, LOGINKYOKA);
  w.u8(231, MASTERKENGEN);
  w.u8(232, SYONINKENGEN);
  w.u8(233, KEIRIKENGEN);
  return w.b;
}

SyainMasterRecord SyainMasterRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  SyainMasterRecord c;
  c.SYAINCODE = r.text(0, 8);
  c.SYAINSEI = r.text(8, 10);
  c.SYAINMEI = r.text(18, 10);
  c.SYAINKANA = r.text(28, 20);
  c.LOGINNAME = r.text(48, 16);
  c.PASSWORD = r.text(64, 16);
  c.RENRAKUSAKI1 = r.text(80, 13);
  c.RENRAKUSAKI2 = r.text(93, 13);
  c.EMAIL = r.text(106, 60);
  c.BUSYOCODE = r.text(166, 2);
  c.BUSYONAME = r.text(168, 40);
  c.KINMUKEIYAKU = r.text(208, 1);
  c.CHINGINKEIYAKU = r.text(209, 1);
  c.KINMUSTARTHH = r.text(210, 2);
  c.KINMUSTARTMM = r.text(212, 2);
  c.KINMUENDHH = r.text(214, 2);
  c.KINMUENDMM = r.text(216, 2);
  c.KYUYOTANKA = r.i32(218);
  c.ZANGYOUTANKA = r.i32(222);
  c.KOUTSUHI = r.i32(226);
  c.LOGINKYOKA = r.u8(230);
  c.MASTERKENGEN = r.u8(231);
  c.SYONINKENGEN = r.u8(232);
  c.KEIRIKENGEN = r.u8(233);
  return c;
}

std::string SyoninTantouMasterRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 2, BUSYOCODE);
  for (size_t k = 0; k < 3; ++k) {
    w.text(2 + 28 * k, 8, SYONINCODE[k]);
    w.text(10 + 28 * k, 20, SYONINNAME[k]);
  }
  return w.b;
}

SyoninTantouMasterRecord SyoninTantouMasterRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  SyoninTantouMasterRecord c;
  c.BUSYOCODE = r.text(0, 2);
  for (size_t k = 0; k < 3; ++k) {
    c.SYONINCODE[k] = r.text(2 + 28 * k, 8);
    c.SYONINNAME[k] = r.text(10 + 28 * k, 20);
  }
  return c;
}

std::string ShinseiTranRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 8, SHINSEINUMBER);
  w.text(8, 8, SYAINNUMBER);
  w.text(16, 20, SYAINNAME);
  w.text(36, 8, SHINSEIID);
  w.text(44, 30, SHINSEINAIYOU);
  w.u8(74, SHINSEISTATUS);
  for (size_t k = 0; k < 3; ++k) {
    w.text(75 + 8 * k, 8, SYONINCODE[k]);
    w.u8(99 + k, SYONINFLAG[k]);
  }
  return w.b;
}

ShinseiTranRecord ShinseiTranRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  ShinseiTranRecord c;
  c.SHINSEINUMBER = r.text(0, 8);
  c.SYAINNUMBER = r.text(8, 8);
  c.SYAINNAME = r.text(16, 20);
  c.SHINSEIID = r.text(36, 8);
  c.SHINSEINAIYOU = r.text(44, 30);
  c.SHINSEISTATUS = r.u8(74);
  for (size_t k = 0; k < 3; ++k) {
    c.SYONINCODE[k] = r.text(75 + 8 * k, 8);
    c.SYONINFLAG[k] = r.u8(99 + k);
  }
  return c;
}

std::string ZangyouShinseiTranRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 8, SHINSEINUMBER);
  w.text(8, 8, SYAINNUMBER);
  w.text(16, 20, SYAINNAME);
  w.text(36, 10, SHINSEIDATE);
  w.f32(46, ZANGYOUJIKAN);
  for (size_t k = 0; k < 3; ++k) {
    w.text(50 + 60 * k, 60, ZANGYOURIYUU[k]);
    w.text(230 + 8 * k, 8, SYONINCODE[k]);
    w.text(254 + 20 * k, 20, SYONINNAME[k]);
    w.u8(314 + k, SYONINSTATUS[k]);
  }
  return w.b;
}

ZangyouShinseiTranRecord ZangyouShinseiTranRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  ZangyouShinseiTranRecord c;
  c.SHINSEINUMBER = r.text(0, 8);
  c.SYAINNUMBER = r.text(8, 8);
  c.SYAINNAME = r.text(16, 20);
  c.SHINSEIDATE = r.text(36, 10);
  c.ZANGYOUJIKAN = r.f32(46);
  for (size_t k = 0; k < 3; ++k) {
    c.ZANGYOURIYUU[k] = r.text(50 + 60 * k, 60);
    c.SYONINCODE[k] = r.text(230 + 8 * k, 8);
    c.SYONINNAME[k] = r.text(254 + 20 * k, 20);
    c.SYONINSTATUS[k] = r.u8(314 + k);
  }
  return c;
}

std::string KinShinseiTranRecord::encode() const {
  Writer w(LENGTH);
  w.text(0, 8, SHINSEINUMBER);
  w.text(8, 8, SYAINNUMBER);
  w.text(16, 20, SYAINNAME);
  w.text(36, 1, DENPYOTYPE);
  w.text(37, 10, SHINSEIDATE);
  w.text(47, 60, MOKUTEKI[0]);
  w.text(107, 60, MOKUTEKI[1]);
  for (size_t k = 0; k < 5; ++k) {
    const size_t line = 50 * k;
    w.text(167 + line, 40, TEKIYOU[k]);
    w.i32(207 + line, TANKA[k]);
    w.i16(211 + line, SURYOU[k]);
    w.i32(213 + line, KINGAKU[k]);
  }
  w.i32(417, GOUKEIKINGAKU);
  w.u8(421, KARIBARAIFLAG);
  w.i32(422, KARIBARAIKINGAKU);
  w.i32(426, SEISANKINGAKU);
  w.i32(430, SEISANZANDAKA);
  for (size_t k = 0; k < 3; ++k) {
    w.text(434 + 8 * k, 8, SYONINCODE[k]);
    w.text(458 + 20 * k, 20, SYONINNAME[k]);
    w.u8(518 + k, SYONINSTATUS[k]);
  }
  return w.b;
}

KinShinseiTranRecord KinShinseiTranRecord::decode(std::string_view bytes) {
  const Reader r(bytes, LENGTH);
  KinShinseiTranRecord c;
  c.SHINSEINUMBER = r.text(0, 8);
  c.SYAINNUMBER = r.text(8, 8);
  c.SYAINNAME = r.text(16, 20);
  c.DENPYOTYPE = r.text(36, 1);
  c.SHINSEIDATE = r.text(37, 10);
  c.MOKUTEKI[0] = r.text(47, 60);
  c.MOKUTEKI[1] = r.text(107, 60);
  for (size_t k = 0; k < 5; ++k) {
    const size_t line = 50 * k;
    c.TEKIYOU[k] = r.text(167 + line, 40);
    c.TANKA[k] = r.i32(207 + line);
    c.SURYOU[k] = r.i16(211 + line);
    c.KINGAKU[k] = r.i32(213 + line);
  }
  c.GOUKEIKINGAKU = r.i32(417);
  c.KARIBARAIFLAG = r.u8(421);
  c.KARIBARAIKINGAKU = r.i32(422);
  c.SEISANKINGAKU = r.i32(426);
  c.SEISANZANDAKA = r.i32(430);
  for (size_t k = 0; k < 3; ++k) {
    c.SYONINCODE[k] = r.text(434 + 8 * k, 8);
    c.SYONINNAME[k] = r.text(458 + 20 * k, 20);
    c.SYONINSTATUS[k] = r.u8(518 + k);
  }
  return c;
}

}  // namespace app
