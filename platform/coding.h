// Little-endian fields at an offset of a byte record (record files, level files, the calendar
// request, page records). The caller keeps `at` inside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace plat {

inline void put_u8(std::string& rec, size_t at, uint8_t v) { rec[at] = static_cast<char>(v); }
inline uint8_t get_u8(std::string_view rec, size_t at) { return static_cast<uint8_t>(rec[at]); }

inline void put_i16(std::string& rec, size_t at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  rec[at] = static_cast<char>(u & 0xFF);
  rec[at + 1] = static_cast<char>(u >> 8);
}
inline int16_t get_i16(std::string_view rec, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(get_u8(rec, at) | (get_u8(rec, at + 1) << 8)));
}

inline void put_i32(std::string& rec, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) rec[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}
inline int32_t get_i32(std::string_view rec, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(get_u8(rec, at + i)) << (8 * i);
  return static_cast<int32_t>(u);
}

// Single precision: the IEEE 754 bits of the number as a little-endian 32-bit field.
inline void put_f32(std::string& rec, size_t at, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  put_i32(rec, at, static_cast<int32_t>(u));
}
inline float get_f32(std::string_view rec, size_t at) {
  const auto u = static_cast<uint32_t>(get_i32(rec, at));
  float v = 0;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace plat
