#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "geom/mat.h"
#include "geom/vec.h"
#include "io/import/reader.h"
#include "io/io_error.h"
#include "io/obj/read_mtl.h"

namespace qm {

/// A face or a polyline.
struct ObjElement {
  enum class Kind { Face, Line };

  Kind kind = Kind::Face;
  /// Index into `ObjFile::material_names`.
  std::optional<std::uint32_t> material{};
  /// Indices into `ObjFile::vertices`.
  std::vector<std::uint32_t> corners{};
  /// One for each corner, or none at all.
  std::vector<Vec2> texture_coordinates{};
};

/// What an OBJ file and its material libraries say. Every index is in range.
struct ObjFile {
  /// In the model's axes and unit.
  std::vector<Vec3> vertices;
  std::vector<ObjElement> elements;
  /// Each name that the file uses, once.
  std::vector<std::string> material_names;
  MtlLibrary library;
  std::vector<std::string> warnings;
};

IoResult<ObjFile> parse_obj(ByteView bytes, const FileAccess& access, const Mat4& to_model);

}  // namespace qm
