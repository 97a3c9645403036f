/*
 * Builds one mesh for drawing out of a model, in two passes. The first runs on one thread: it goes
 * through the placements in order and gives each patch its start in the shared lists while adding
 * up their sizes. The lists are then sized once, and the second pass writes the patches in
 * parallel, each into a range of its own, so no locks are needed. mesh_placements decides what is
 * shown and build_placed_meshes does the rest, so a caller can also pass placements of its own.
 */
#include "mesh/build_meshes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

#include "base/parallel.h"
#include "base/touch_pages.h"
#include "mesh/patch.h"
#include "mesh/place_patch.h"
#include "model/core/tags.h"

// Each container is cut into patches once, however often it is placed. Every placement of a patch is then given its
// room in the lists of the mesh, and all are written at the same time.

namespace qm {
namespace {

/// Where everything goes in a mesh.
struct MeshLayout {
  // These point into the PatchLibrary and the caller's placements, so both must outlive the
  // layout.
  std::vector<PlacedPatch> patches;
  MeshPalette palette;
  // While patches are being added this is the start of the next one, and at the end the length of
  // each list.
  MeshOffsets size;
  bool too_large = false;
};

/// What the lists take at most: with texture coordinates.
std::uint64_t list_bytes(const MeshOffsets& size) {
  // The two Vec2f are the front and the back coordinates. They are always counted, because whether
  // any material is textured is known only after the last patch.
  return size.vertex * (sizeof(Vec3f) + 2 * sizeof(Vec2f)) + size.triangle * sizeof(MeshTriangle) +
         size.face * sizeof(MeshFace) + size.line * sizeof(MeshLine);
}

/// Gives a patch the next room in the mesh. False when 32-bit indices would no longer reach it, or the mesh would
/// pass its budget.
bool add_patch(MeshLayout& layout, const Patch& patch, const MeshPlacement& placement, std::uint32_t path) {
  const MeshOffsets start = layout.size;
  // A patch of 4 points and 2 triangles that starts at vertex 100 and triangle 50 ends at 104 and
  // 52, where the next one starts.
  const MeshOffsets end{start.vertex + patch.points.size(), start.triangle + patch.triangles.size(),
                        start.face + patch.polygons.size(), start.line + patch.lines.size()};
  // Tested before anything is changed, so a refused patch leaves the layout as it was.
  if (std::max(end.vertex, end.line) > UINT32_MAX || list_bytes(end) > kMaxMeshBytes) return false;
  layout.patches.push_back({&patch, &placement, path, start});
  layout.size = end;
  return true;
}

void add_materials(RenderMesh& mesh, MeshPalette& palette, const Model& model, const Patch& patch, const Visit& visit) {
  for (const std::optional<MaterialId>& own : patch.materials) {
    // The result depends on the placement as well as on the patch, so this has to run for each
    // placement and not once for each patch.
    const std::optional<MaterialId> id = visit.effective_material(own);
    // One step both looks up and inserts. The slot is the number of looks so far, so the first
    // material gets 0 and the next new one 1, while a known one is skipped.
    if (!id || !palette.slots.try_emplace(*id, static_cast<std::uint32_t>(palette.looks.size())).second) continue;
    palette.looks.push_back(material_look(model.materials, *id));
    // Both lists grow together, so that a slot is the index in either.
    mesh.materials.push_back({*id, palette.looks.back().image});
  }
}

/// The patches of the containers that some placements show.
class PatchLibrary {
 public:
  PatchLibrary(const Model& model, std::span<const MeshPlacement> placements, const MeshOptions& options) {
    std::vector<const Entities*> containers;
    for (const MeshPlacement& placement : placements) {
      const Entities* container = placement.visit.entities;
      // The number stored is the container's position in `containers`, and so also that of its
      // patches in `patches_`.
      if (places_.try_emplace(container, containers.size()).second) containers.push_back(container);
    }
    patches_ = make_patches(model, containers, options);
  }

  std::span<const Patch> of(const MeshPlacement& placement) const {
    // `at` throws for a container that was not among the constructor's placements.
    return patches_[places_.at(placement.visit.entities)];
  }

 private:
  std::unordered_map<const Entities*, std::size_t> places_;
  std::vector<std::vector<Patch>> patches_;
};

/// Also fills the mesh's tables of paths and materials.
MeshLayout lay_out(RenderMesh& mesh, const Model& model, std::span<const MeshPlacement> placements,
                   const PatchLibrary& library, const MeshOptions& options) {
  MeshLayout layout;
  for (const MeshPlacement& placement : placements) {
    const std::span<const Patch> patches = library.of(placement);
    // A placement without patches gets no path, so an index into `paths` is not one into
    // `placements`.
    if (patches.empty()) continue;
    const auto path = static_cast<std::uint32_t>(mesh.paths.size());
    mesh.paths.push_back(placement.visit.path);
    for (const Patch& patch : patches) {
      if (!add_patch(layout, patch, placement, path)) {
        layout.too_large = true;
        return layout;
      }
      // When colouring by tag the palette stays empty, and so no texture coordinates are made
      // either.
      if (!options.color_by_tag) add_materials(mesh, layout.palette, model, patch, placement.visit);
      mesh.failed_faces += patch.failed_faces;
    }
  }
  return layout;
}

template <class Element>
void size_list(std::vector<Element>& list, std::size_t count) {
  // The room is reserved first, so that `resize` fills the very memory whose pages were touched
  // and does not move the list.
  list.reserve(count);
  touch_pages(list.data(), count * sizeof(Element));
  list.resize(count);
}

/// Texture coordinates are written only for a material that shows a texture or maps one.
bool any_textured(const MeshPalette& palette) {
  return std::ranges::any_of(palette.looks, [](const MaterialLook& look) { return look.repeat.has_value(); });
}

void make_room(RenderMesh& mesh, const MeshOffsets& size, bool textured) {
  const std::size_t uvs = textured ? size.vertex : 0;
  // One task for each list, so they share nothing and can run side by side.
  const std::array<std::function<void()>, 6> tasks{
      [&] { size_list(mesh.lines, size.line); },         [&] { size_list(mesh.faces, size.face); },
      [&] { size_list(mesh.positions, size.vertex); },   [&] { size_list(mesh.front_uvs, uvs); },
      [&] { size_list(mesh.triangles, size.triangle); }, [&] { size_list(mesh.back_uvs, uvs); }};
  parallel_for(tasks.size(), [&](std::size_t i) { tasks[i](); });
}

}  // namespace

RenderMesh build_meshes(const Model& model, const MeshOptions& options) {
  return build_placed_meshes(model, mesh_placements(model, Owner::root(), options), options);
}

std::vector<MeshPlacement> mesh_placements(const Model& model, Owner top, const MeshOptions& options) {
  // Asking for hidden geometry does not bring back instances whose tag is switched off.
  const auto left_out = [&](const ComponentInstance& instance) {
    return options.hidden_geometry && !tag_visible(model.tags, instance.tag);
  };
  std::vector<MeshPlacement> placements;
  // Holds the index of the latest placement at each depth; depth 0 is the top, hence the extra
  // place. A container is visited before what it holds, so the entry one level up is the parent.
  // After the top (0), A (1) and B inside A (2), a second child C of the top looks at depth 0 and
  // finds 0 again.
  std::array<std::size_t, kMaxNestingDepth + 1> last_at_depth{};
  walk_entities(model, TreeScope{top}, {walk_visibility(options), left_out}, [&](const Visit& visit) {
    bool hidden = false;
    if (options.hidden_geometry && !visit.path.empty()) {
      const MeshPlacement& outer = placements[last_at_depth[visit.path.size() - 1]];
      // Being hidden passes down: an instance is hidden if its own flag says so or if anything
      // around it is.
      hidden = outer.hidden || outer.visit.entities->instances.at(visit.path.back()).hidden;
    }
    // Must come before the push, while the size is still the index that the new placement will
    // get.
    last_at_depth[visit.path.size()] = placements.size();
    placements.push_back({visit, hidden});
  });
  return placements;
}

RenderMesh build_placed_meshes(const Model& model, std::span<const MeshPlacement> placements,
                               const MeshOptions& options) {
  RenderMesh mesh;
  const PatchLibrary library(model, placements, options);
  const MeshLayout layout = lay_out(mesh, model, placements, library, options);
  // Returns a new mesh that holds only the flag, so the paths and materials gathered so far are
  // dropped.
  if (layout.too_large) return {.too_large = true};
  make_room(mesh, layout.size, any_textured(layout.palette));
  // Each patch has its own box, so the threads do not write to a shared one. They are joined on
  // one thread afterwards.
  std::vector<Aabb> bounds(layout.patches.size());
  parallel_for(layout.patches.size(), [&](std::size_t i) {
    bounds[i] = place_patch(mesh, layout.patches[i], model, layout.palette, options);
  });
  for (const Aabb& box : bounds) mesh.bounds.add(box);
  return mesh;
}

}  // namespace qm
