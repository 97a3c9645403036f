#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mesh/build_meshes.h"
#include "mesh/material_look.h"
#include "mesh/patch.h"

namespace qm {

/// Positions in the lists of a mesh, or their lengths.
struct MeshOffsets {
  std::uint64_t vertex = 0;
  std::uint64_t triangle = 0;
  std::uint64_t face = 0;
  std::uint64_t line = 0;
};

/// One placement of a patch, and the room that it has in a mesh.
struct PlacedPatch {
  const Patch* patch = nullptr;
  const MeshPlacement* placement = nullptr;
  std::uint32_t path = 0;  ///< Index into the mesh's paths.
  MeshOffsets start;
};

/// The materials of a mesh, in the order of its list of them.
struct MeshPalette {
  std::unordered_map<MaterialId, std::uint32_t> slots;
  std::vector<MaterialLook> looks;
};

/// Writes the patch into its room in `mesh` and touches nothing else there. Returns the box of its finite vertices.
Aabb place_patch(RenderMesh& mesh, const PlacedPatch& placed, const Model& model, const MeshPalette& palette,
                 const MeshOptions& options);

}  // namespace qm
