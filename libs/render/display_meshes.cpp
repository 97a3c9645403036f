/*
 * Applies the model's style and the open group to its geometry. The style becomes mesh options,
 * the placements are filtered by the open context, and the meshes built from them are cut by
 * section planes and then faded.
 */
#include "render/display_meshes.h"

#include <utility>

#include "mesh/build_meshes.h"
#include "mesh/section_cut.h"
#include "model/core/model.h"
#include "model/view/sections.h"

namespace qm {
namespace {

void fade_surroundings(RenderMesh& mesh, const Model& model, const OpenContext& context) {
  std::vector<bool> faded;
  // Looks each path up once, by its index in `mesh.paths`, which is what `source->path` refers to.
  // Lines and faces without a source are never faded.
  for (const InstancePath& path : mesh.paths) faded.push_back(context_look(model, context, path) == ContextLook::Faded);
  for (MeshLine& line : mesh.lines) line.faded = line.source && faded[line.source->path];
  for (MeshFace& face : mesh.faces) {
    face.faded = face.source && faded[face.source->path];
    if (!face.faded) continue;
    // Both sides get a new colour, while lines get only the flag.
    for (MeshSide* side : {&face.front, &face.back}) side->color = faded_colour(side->color);
  }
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

std::optional<CutColours> shown_cut_colours(const Model& model) {
  const ModelingSettings& settings = model.rendering.style.modeling;
  if (!settings.section_cuts || !any_section_active(model.sections)) return std::nullopt;
  // Without a fill the cut still has its line colour, so an empty `fill` differs from having no
  // cut at all.
  return CutColours{settings.section_fill ? std::optional(settings.section_fill_color) : std::nullopt,
                    settings.section_cut_color};
}

std::vector<MeshPlacement> shown_placements(const Model& model, const OpenContext& context) {
  auto placements = mesh_placements(model, Owner::root(), display_mesh_options(model.rendering.style));
  std::erase_if(placements, [&](const MeshPlacement& placement) {
    return context_look(model, context, placement.visit.path) == ContextLook::Hidden;
  });
  return placements;
}

RenderMesh display_meshes(const Model& model, const OpenContext& context) {
  RenderMesh mesh =
      build_placed_meshes(model, shown_placements(model, context), display_mesh_options(model.rendering.style));
  if (const auto cut = shown_cut_colours(model))
    mesh = section_cut_meshes(model, std::move(mesh), cut->fill, cut->line);
  // Comes after the cut, so that the marks are set on the mesh that the cut returns. With no group
  // open there is nothing to fade.
  if (!context.path.empty()) fade_surroundings(mesh, model, context);
  return mesh;
}

}  // namespace qm
