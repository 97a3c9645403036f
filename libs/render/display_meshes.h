#pragma once

#include <optional>
#include <vector>

#include "geom/mat.h"
#include "mesh/mesh_options.h"
#include "mesh/render_mesh.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"

namespace qm {

struct Model;
struct Style;

/// What a style asks of the mesh builder.
MeshOptions display_mesh_options(const Style& style);

/// The geometry as the model's style shows it, cut by the active section planes.
RenderMesh display_meshes(const Model& model);

/// One definition that is drawn many times over.
struct InstancedBatch {
  struct Placement {
    InstancePath path;  ///< Ends with the instance itself.
    Mat4 transform;     ///< From the definition's coordinates to the world's.
  };

  DefinitionId definition;
  RenderMesh mesh;  ///< In the definition's coordinates.
  std::vector<Placement> placements;
};

struct InstancedMeshes {
  RenderMesh base;  ///< All the rest. Its bounds take in the batches too.
  std::vector<InstancedBatch> batches;
};

/// The same geometry with its plants set apart for the GPU to repeat. None when the style rules that out or there are
/// too few of them to gain by it.
std::optional<InstancedMeshes> instanced_display_meshes(const Model& model);

}  // namespace qm
