// Encoding and decoding of the seven records, each by walking its field table (records.h).
#include "app/records.h"

#include "platform/coding.h"
#include "platform/cp932.h"

namespace app {

namespace {

// One element of a field, written into the record's bytes `b` at element k's offset.
void put_element(std::string& b, const Field& f, size_t k, const std::string& v) {
  b.replace(f.at_k(k), f.width, key_text(v, f.width));
}
void put_element(std::string& b, const Field& f, size_t k, int32_t v) { plat::put_i32(b, f.at_k(k), v); }
void put_element(std::string& b, const Field& f, size_t k, int16_t v) { plat::put_i16(b, f.at_k(k), v); }
void put_element(std::string& b, const Field& f, size_t k, uint8_t v) { plat::put_u8(b, f.at_k(k), v); }
void put_element(std::string& b, const Field& f, size_t k, float v) { plat::put_f32(b, f.at_k(k), v); }

// One element of a field, read from a record's bytes `b` (the whole record).
void get_element(std::string_view b, const Field& f, size_t k, std::string& v) { v = text_at(b, f, k); }
void get_element(std::string_view b, const Field& f, size_t k, int32_t& v) { v = plat::get_i32(b, f.at_k(k)); }
void get_element(std::string_view b, const Field& f, size_t k, int16_t& v) { v = plat::get_i16(b, f.at_k(k)); }
void get_element(std::string_view b, const Field& f, size_t k, uint8_t& v) { v = plat::get_u8(b, f.at_k(k)); }
void get_element(std::string_view b, const Field& f, size_t k, float& v) { v = plat::get_f32(b, f.at_k(k)); }

// A member, one element or the elements of a numbered field.
template <class T>
void put_member(std::string& b, const Field& f, const T& v) {
  put_element(b, f, 0, v);
}
template <class T, size_t N>
void put_member(std::string& b, const Field& f, const std::array<T, N>& v) {
  for (size_t k = 0; k < N; ++k) put_element(b, f, k, v[k]);
}
template <class T>
void get_member(std::string_view b, const Field& f, T& v) {
  get_element(b, f, 0, v);
}
template <class T, size_t N>
void get_member(std::string_view b, const Field& f, std::array<T, N>& v) {
  for (size_t k = 0; k < N; ++k) get_element(b, f, k, v[k]);
}

// The record's bytes: every member at its field, in the order of the table.
template <class R>
std::string encode_record(const R& r) {
  static constexpr auto fields = R::FIELDS();
  std::string b(static_cast<size_t>(R::LENGTH), '\0');
  std::apply([&](const auto&... row) { (put_member(b, row.field, r.*row.member), ...); }, fields);
  return b;
}

// The record of the bytes; a short record reads as if the rest were zero bytes.
template <class R>
R decode_record(std::string_view bytes) {
  static constexpr auto fields = R::FIELDS();
  std::string padded;
  if (bytes.size() < static_cast<size_t>(R::LENGTH)) {
    padded.assign(bytes);
    padded.resize(static_cast<size_t>(R::LENGTH), '\0');
    bytes = padded;
  }
  R r;
  std::apply([&](const auto&... row) { (get_member(bytes, row.field, r.*row.member), ...); }, fields);
  return r;
}

// Every table makes up its record: its fields inside it, no byte in two of them.
template <class R>
constexpr bool well_laid() {
  constexpr auto fields = fields_of<R>();
  return layout_fault(fields, R::LENGTH) == nullptr;
}
static_assert(well_laid<ControlMasterRecord>() && well_laid<BusyoMasterRecord>() && well_laid<SyainMasterRecord>() &&
              well_laid<SyoninTantouMasterRecord>() && well_laid<ShinseiTranRecord>() &&
              well_laid<ZangyouShinseiTranRecord>() && well_laid<KinShinseiTranRecord>());

}  // namespace

std::string key_text(std::string_view text, size_t width) { return plat::pad_at_char(text, width); }

std::string ControlMasterRecord::encode() const { return encode_record(*this); }
ControlMasterRecord ControlMasterRecord::decode(std::string_view b) { return decode_record<ControlMasterRecord>(b); }
std::string BusyoMasterRecord::encode() const { return encode_record(*this); }
BusyoMasterRecord BusyoMasterRecord::decode(std::string_view b) { return decode_record<BusyoMasterRecord>(b); }
std::string SyainMasterRecord::encode() const { return encode_record(*this); }
SyainMasterRecord SyainMasterRecord::decode(std::string_view b) { return decode_record<SyainMasterRecord>(b); }
std::string SyoninTantouMasterRecord::encode() const { return encode_record(*this); }
SyoninTantouMasterRecord SyoninTantouMasterRecord::decode(std::string_view b) {
  return decode_record<SyoninTantouMasterRecord>(b);
}
std::string ShinseiTranRecord::encode() const { return encode_record(*this); }
ShinseiTranRecord ShinseiTranRecord::decode(std::string_view b) { return decode_record<ShinseiTranRecord>(b); }
std::string ZangyouShinseiTranRecord::encode() const { return encode_record(*this); }
ZangyouShinseiTranRecord ZangyouShinseiTranRecord::decode(std::string_view b) {
  return decode_record<ZangyouShinseiTranRecord>(b);
}
std::string KinShinseiTranRecord::encode() const { return encode_record(*this); }
KinShinseiTranRecord KinShinseiTranRecord::decode(std::string_view b) { return decode_record<KinShinseiTranRecord>(b); }

}  // namespace app
