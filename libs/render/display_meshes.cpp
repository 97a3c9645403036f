#include "render/display_meshes.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "mesh/build_meshes.h"
#include "mesh/section_cut.h"
#include "model/core/model.h"
#include "model/core/walk.h"
#include "model/view/sections.h"

namespace qm {
namespace {

/// Fewer plants than this are quicker to draw with the rest.
constexpr std::size_t kFewestInstanced = 32;

bool shows_cut(const Model& model) {
  return model.rendering.style.modeling.section_cuts && any_section_active(model.sections);
}

/// Instancing draws plain opaque triangles and nothing else.
bool suits_instancing(const RenderMesh& mesh) {
  const auto plain = [&](const MeshSide& side) {
    return side.color.a == 255 && (!side.material || mesh.materials[*side.material].image.empty());
  };
  return !mesh.triangles.empty() && std::ranges::all_of(mesh.lines, &MeshLine::soft) &&
         std::ranges::all_of(mesh.faces, [&](const MeshFace& face) { return plain(face.front) && plain(face.back); });
}

std::map<DefinitionId, InstancedBatch> plant_batches(const Model& model, const MeshOptions& options) {
  std::map<DefinitionId, InstancedBatch> batches;
  for (const auto& [id, definition] : model.definitions) {
    if (!definition.plant) continue;
    RenderMesh mesh = build_definition_mesh(model, id, options);
    if (suits_instancing(mesh)) batches[id] = {id, std::move(mesh), {}};
  }
  return batches;
}

}  // namespace

MeshOptions display_mesh_options(const Style& style) {
  return {.hidden_geometry = style.modeling.hidden_geometry,
          .color_by_tag = style.color_by_tag,
          .tag_dashes = style.tag_dashes,
          .front_color = style.faces.front_color,
          .back_color = style.faces.back_color,
          .edge_color = style.edges.color};
}

RenderMesh display_meshes(const Model& model) {
  const Style& style = model.rendering.style;
  RenderMesh mesh = build_meshes(model, display_mesh_options(style));
  if (!shows_cut(model)) return mesh;
  const ModelingSettings& cut = style.modeling;
  return section_cut_meshes(model, std::move(mesh),
                            cut.section_fill ? std::optional(cut.section_fill_color) : std::nullopt,
                            cut.section_cut_color);
}

std::optional<InstancedMeshes> instanced_display_meshes(const Model& model) {
  const Style& style = model.rendering.style;
  if (shows_cut(model) || style.modeling.hidden_geometry || style.color_by_tag) return std::nullopt;
  const MeshOptions options = display_mesh_options(style);
  std::map<DefinitionId, InstancedBatch> batches = plant_batches(model, options);
  if (batches.empty()) return std::nullopt;

  // A painted instance hands its material down, and so no longer looks like its definition.
  const InstanceTest is_batched = [&](const ComponentInstance& instance) {
    return !instance.material && batches.contains(instance.definition);
  };
  std::vector<PlacedInstance> plants = collect_instances(model, Visibility::VisibleOnly, is_batched);
  if (plants.size() < kFewestInstanced) return std::nullopt;

  InstancedMeshes meshes{build_meshes(model, options, is_batched), {}};
  for (PlacedInstance& plant : plants) {
    InstancedBatch& batch = batches.at(plant.definition);
    meshes.base.bounds.add(aabb_transform(batch.mesh.bounds, plant.transform));
    batch.placements.push_back({std::move(plant.path), plant.transform});
  }
  for (auto& [id, batch] : batches) {
    if (!batch.placements.empty()) meshes.batches.push_back(std::move(batch));
  }
  return meshes;
}

}  // namespace qm
