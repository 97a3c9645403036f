#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "geom/mat.h"
#include "geom/vec.h"
#include "io/import/flat_lists.h"
#include "io/import/reader.h"
#include "io/io_error.h"
#include "io/obj/read_mtl.h"
#include "model/edit/indexed_mesh.h"

namespace qm {

/// What an OBJ file and its material libraries say, as the one mesh of its faces and lines. Every index is in range.
struct ObjFile {
  static constexpr std::uint32_t kNoMaterial = UINT32_MAX;

  /// The vertices that faces and lines use, in the order of their first use, in the model's axes and unit.
  std::vector<Vec3> positions;
  /// The corners of each face, as indices into `positions`.
  FlatLists faces;
  /// For each face, its index into `material_names`, or `kNoMaterial`.
  std::vector<std::uint32_t> face_materials;
  /// For each corner of each face, one after the other as in `faces`: its texture coordinates, or NaN where its face
  /// has none. Empty while no face has any.
  std::vector<Vec2> corner_coordinates;
  std::vector<IndexedEdge> lines;
  /// How many faces the file holds. Those past what a container takes are counted and not kept: the import would
  /// refuse them all.
  std::size_t face_count = 0;
  /// Each name that the file uses, once.
  std::vector<std::string> material_names;
  /// Indices into `material_names`, in the order in which faces first use them.
  std::vector<std::uint32_t> materials_in_use_order;
  MtlLibrary library;
  std::vector<std::string> warnings;
};

IoResult<ObjFile> parse_obj(ByteView bytes, const FileAccess& access, const Mat4& to_model);

}  // namespace qm
