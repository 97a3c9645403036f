/*
 * Caches one mesh for each container and the look it inherits, and rebuilds it only when something
 * it was made from differs. A call to `of` first drops the entries whose styling changed, then
 * `follow` compares geometry and builds what is missing in parallel, and at the end entries that
 * no placement used are erased. `refresh` skips the first and last steps. The `wanted` mark
 * carries the state between these steps: set means already compared.
 */
#include "render/container_meshes.h"

#include <algorithm>
#include <utility>

#include "base/parallel.h"
#include "mesh/material_look.h"
#include "mesh/patch.h"
#include "model/core/drawables.h"
#include "model/core/tags.h"

namespace qm {
namespace {

bool looks_the_same(const Tags& before, const Tags& now, TagId id) {
  const Tag* was = get_tag(before, id);
  const Tag* is = get_tag(now, id);
  // With either one missing, they match only if both are.
  if (!was || !is) return was == is;
  return was->color == is->color && was->dash == is->dash && tag_visible(before, id) == tag_visible(now, id);
}

bool looks_the_same(const Materials& before, const Materials& now, MaterialId id) {
  const MaterialLook was = material_look(before, id);
  const MaterialLook is = material_look(now, id);
  return was.color == is.color && was.image == is.image && was.repeat == is.repeat;
}

template <class Table, class Id>
bool all_look_the_same(const Table& before, const Table& now, const std::set<Id>& ids) {
  return std::ranges::all_of(ids, [&](Id id) { return looks_the_same(before, now, id); });
}

}  // namespace

// Carries each point rather than the corners of a box, so the result stays tight under a rotation.
// A mesh without finite points gives an empty box.
Aabb carried_bounds(const RenderMesh& mesh, const Mat4& transform) {
  Aabb box;
  const auto add = [&](Vec3f local) {
    if (const Vec3 point = mat4_transform_point(transform, to_vec3(local)); is_finite(point)) box.add(point);
  };
  std::ranges::for_each(mesh.positions, add);
  for (const MeshLine& line : mesh.lines) {
    add(line.start);
    add(line.end);
  }
  return box;
}

void ContainerMeshes::Entry::follow(const Model& model, const Entities& entities, const MeshOptions& options) {
  // Holes are compared apart from the container's own geometry, because they are worked out from
  // the whole model and can change while the faces stay the same.
  OpeningMap cut = entities.faces.empty() ? OpeningMap() : opening_holes(model, entities, walk_visibility(options));
  if (vertices != entities.vertices || edges != entities.edges || faces != entities.faces || openings != cut) {
    mesh.reset();
  }
  vertices = entities.vertices;
  edges = entities.edges;
  faces = entities.faces;
  openings = std::move(cut);
}

void ContainerMeshes::Entry::build(const Model& model, const MeshPlacement& placement, const MeshOptions& options) {
  // Without its path and transform the mesh fits every placement with the same key. The inherited
  // material, tag and hidden mark stay, since they affect the look.
  MeshPlacement unplaced = placement;
  unplaced.visit.path.clear();
  unplaced.visit.transform = {};
  ContainerMesh made{build_placed_meshes(model, {&unplaced, 1}, options), {}};
  made.bounds = carried_bounds(made.mesh, {});
  mesh = std::make_shared<const ContainerMesh>(std::move(made));

  // Records what the look depends on, for `drop_restyled` to check later. The loops below read the
  // entry's own stores, so `follow` must have filled them first.
  tags = {placement.visit.tag};
  materials.clear();
  const auto note = [&](const auto& attrs) {
    tags.insert(attrs.tag);
    for_each_material(attrs, [&](std::optional<MaterialId> own) {
      // Notes the material that is in effect, which may be inherited, rather than just the
      // entity's own.
      if (const auto id = placement.visit.effective_material(own)) materials.insert(*id);
    });
  };
  for (const auto& [id, edge] : edges) note(edge.attrs);
  for (const auto& [id, face] : faces) note(face.attrs);
}

void ContainerMeshes::drop_restyled(const Model& model, const MeshOptions& options) {
  if (std::exchange(options_, options) != options) entries_.clear();
  if (tags_ != model.tags) {
    // Compares against the old table, so `tags_` may be replaced only afterwards. A changed tag
    // that no entry uses costs no mesh.
    std::erase_if(entries_,
                  [&](const auto& entry) { return !all_look_the_same(tags_, model.tags, entry.second.tags); });
    tags_ = model.tags;
  }
  if (materials_ != model.materials) {
    std::erase_if(entries_, [&](const auto& entry) {
      return !all_look_the_same(materials_, model.materials, entry.second.materials);
    });
    materials_ = model.materials;
  }
}

std::vector<std::shared_ptr<const ContainerMesh>> ContainerMeshes::of(const Model& model,
                                                                      std::span<const MeshPlacement> placements,
                                                                      const MeshOptions& options) {
  drop_restyled(model, options);
  // Clearing the marks makes `follow` compare each entry again, and leaves unmarked those to erase
  // below. Meshes already handed out live on through their shared pointers.
  for (auto& [key, entry] : entries_) entry.wanted = false;
  auto meshes = follow(model, placements, options);
  std::erase_if(entries_, [](const auto& entry) { return !entry.second.wanted; });
  return meshes;
}

std::vector<std::shared_ptr<const ContainerMesh>> ContainerMeshes::refresh(const Model& model,
                                                                           std::span<const MeshPlacement> placements,
                                                                           const MeshOptions& options) {
  // Only these entries are compared again. Nothing is erased, because the other placements, which
  // are not passed here, still use theirs.
  for (const MeshPlacement& placement : placements) entry_of(placement).wanted = false;
  return follow(model, placements, options);
}

std::vector<std::shared_ptr<const ContainerMesh>> ContainerMeshes::follow(const Model& model,
                                                                          std::span<const MeshPlacement> placements,
                                                                          const MeshOptions& options) {
  // Pointers to entries stay valid while `entry_of` inserts more, as a `std::map` does not move
  // its elements.
  std::vector<const Entry*> found;
  std::vector<std::pair<Entry*, const MeshPlacement*>> missing;
  for (const MeshPlacement& placement : placements) {
    Entry& entry = entry_of(placement);
    found.push_back(&entry);
    // A container placed three times with the same key is compared and built once, and no two
    // tasks below write to the same entry.
    if (std::exchange(entry.wanted, true)) continue;
    entry.follow(model, *placement.visit.entities, options);
    if (!entry.mesh) missing.emplace_back(&entry, &placement);
  }
  parallel_for(missing.size(), [&](std::size_t i) { missing[i].first->build(model, *missing[i].second, options); });
  built_ += missing.size();

  std::vector<std::shared_ptr<const ContainerMesh>> meshes;
  // Read only after the builds, which set the pointers; the order is that of the placements.
  for (const Entry* entry : found) meshes.push_back(entry->mesh);
  return meshes;
}

ContainerMeshes::Entry& ContainerMeshes::entry_of(const MeshPlacement& placement) {
  const Visit& visit = placement.visit;
  // Adds an empty entry for a new key; having no mesh, it is built in `follow`.
  return entries_[{visit.owner, visit.material, visit.tag, placement.hidden}];
}

}  // namespace qm
