#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/entry_error.h"
#include "geom/vec.h"
#include "model/view/units.h"

// What can be typed into the measurements box. Lengths come out in inches.
namespace qm {

struct Model;

/// "2m" or "2m, 1m": 1 to 16 lengths.
struct TypedLengths {
  std::vector<double> lengths;
  bool operator==(const TypedLengths&) const = default;
};

/// "[1, 2, 3]".
struct TypedPoint {
  Vec3 point;
  bool operator==(const TypedPoint&) const = default;
};

/// "<1, 2, 3>".
struct TypedOffset {
  Vec3 offset;
  bool operator==(const TypedOffset&) const = default;
};

/// "3x", "x3" or "*3": 1 to 1000.
struct TypedCopies {
  std::uint32_t count;
  bool operator==(const TypedCopies&) const = default;
};

/// "/4": 1 to 1000.
struct TypedDivide {
  std::uint32_t count;
  bool operator==(const TypedDivide&) const = default;
};

/// "24s": 3 to 10000.
struct TypedSides {
  std::uint32_t count;
  bool operator==(const TypedSides&) const = default;
};

/// "25cmr".
struct TypedRadius {
  double radius;
  bool operator==(const TypedRadius&) const = default;
};

using TypedEntry =
    std::variant<TypedLengths, TypedPoint, TypedOffset, TypedCopies, TypedDivide, TypedSides, TypedRadius>;

/// The pieces of `text` between its commas and semicolons, empty ones too.
std::vector<std::string> split_entry(std::string_view text);

/// Reads an entry; a bare number counts `unit`.
EntryResult<TypedEntry> parse_typed_entry(std::string_view text, LengthUnit unit);

/// Exactly three lengths, parted by commas or semicolons.
EntryResult<Vec3> parse_three_lengths(std::string_view text, LengthUnit unit);

/// Reads an entry in the model's unit. A point or an offset is taken along the drawing axes and given in the world.
EntryResult<TypedEntry> parse_typed_point(const Model& model, std::string_view text);

/// The coordinates of `point` along the drawing axes, in inches: what a typed point names to land on `point`.
Vec3 along_drawing_axes(const Model& model, const Vec3& point);

}  // namespace qm
