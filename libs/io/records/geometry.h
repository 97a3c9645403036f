#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "color/color.h"
#include "geom/mat.h"
#include "geom/plane.h"
#include "geom/vec.h"
#include "json/codec.h"
#include "json/record.h"

// The JSON forms of points, colours, planes and transforms.
namespace qm::json {

/// The form of a struct that holds nothing but the elements of `Array`.
template <class T, class Array>
struct ArrayCodec {
  static void read(Reader& reader, T& value) { value = std::bit_cast<T>(read_new<Array>(reader)); }
  static void write(Writer& writer, const T& value) { json::write(writer, std::bit_cast<Array>(value)); }
};

template <>
struct Codec<Vec2> : ArrayCodec<Vec2, std::array<double, 2>> {};

template <>
struct Codec<Vec3> : ArrayCodec<Vec3, std::array<double, 3>> {};

template <>
struct Codec<Rgba8> : ArrayCodec<Rgba8, std::array<std::uint8_t, 4>> {};

/// The entries of a `Mat4` are written as four rows.
template <>
struct Codec<decltype(Mat4::m)> : ArrayCodec<decltype(Mat4::m), std::array<std::array<double, 4>, 4>> {};

template <>
struct Record<Mat4> {
  static constexpr std::string_view name = "Mat4";
  static constexpr std::tuple fields{
      required("m", &Mat4::m),
  };
};

template <>
struct Record<Plane> {
  static constexpr std::string_view name = "Plane";
  static constexpr std::tuple fields{
      required("normal", &Plane::normal),
      required("d", &Plane::d),
  };
};

}  // namespace qm::json
