#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

#include "base/bytes.h"
#include "base/check.h"

// Numbers, and structs of numbers without padding, as binary files store them.
namespace qm {

static_assert(std::endian::native == std::endian::little);

/// The value at `offset`, which the caller has found to lie within `bytes`.
template <class T>
T load_little_endian(ByteView bytes, std::size_t offset) {
  QM_CHECK(offset <= bytes.size() && sizeof(T) <= bytes.size() - offset);
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <class T>
ByteView little_endian_bytes(std::span<const T> values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

template <class T>
void append_little_endian(Bytes& bytes, const T& value) {
  bytes.resize(bytes.size() + sizeof(T));
  std::memcpy(bytes.data() + bytes.size() - sizeof(T), &value, sizeof(T));
}

}  // namespace qm
