#pragma once

#include <span>
#include <vector>

#include "mesh/mesh_options.h"
#include "mesh/render_mesh.h"
#include "model/core/walk.h"

// Makes meshes of a model, on all cores. The result does not depend on their number, and nothing fails: what cannot be
// found gives no geometry, and a model that needs more than `kMaxMeshBytes` gives an empty mesh marked `too_large`.

namespace qm {

/// The most that the lists of one mesh may take. A few nested definitions make a small file whose placements could
/// fill any memory; no real model comes near.
inline constexpr std::uint64_t kMaxMeshBytes = std::uint64_t{4} << 30;

/// The whole model in world coordinates.
RenderMesh build_meshes(const Model& model, const MeshOptions& options = {});

/// One placement of a container that a mesh shows.
struct MeshPlacement {
  Visit visit;
  bool hidden = false;  ///< Inside a hidden instance, while hidden geometry is shown.
};

/// The placements that a mesh of a container and all below it is made of, in the order of the walk.
std::vector<MeshPlacement> mesh_placements(const Model& model, Owner top, const MeshOptions& options);

/// The faces and edges of exactly these placements, without the instances in them. Given one placement with no
/// transform and no path, this is a mesh that can be kept for a definition and drawn wherever it is placed. Such a mesh
/// depends on the container, the definitions that cut openings in it, the inherited material and tag, the hidden mark,
/// the options, and the model's tags and materials.
RenderMesh build_placed_meshes(const Model& model, std::span<const MeshPlacement> placements,
                               const MeshOptions& options);

}  // namespace qm
