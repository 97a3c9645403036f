#pragma once

#include <optional>
#include <vector>

#include "mesh/mesh_options.h"
#include "mesh/render_mesh.h"
#include "render/open_context.h"

namespace qm {

struct MeshPlacement;
struct Model;
struct Style;

/// What a style asks of the mesh builder.
MeshOptions display_mesh_options(const Style& style);

/// The colours of what section planes cut.
struct CutColours {
  std::optional<Rgba8> fill;
  Rgba8 line;
  bool operator==(const CutColours&) const = default;
};

/// None while the model shows no cut.
std::optional<CutColours> shown_cut_colours(const Model& model);

/// The placements that the model's style shows and `context` does not hide, in the order of the walk.
std::vector<MeshPlacement> shown_placements(const Model& model, const OpenContext& context);

/// The geometry as the model's style shows it, cut by the active section planes and faded around the open group.
RenderMesh display_meshes(const Model& model, const OpenContext& context = {});

}  // namespace qm
