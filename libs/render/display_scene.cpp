#include "render/display_scene.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/parallel.h"
#include "mesh/clip.h"
#include "mesh/section_cut.h"
#include "render/container_meshes.h"
#include "render/display_meshes.h"

namespace qm {
namespace {

constexpr std::size_t kPlacementsPerTask = 64;

/// All that decides how one placement is drawn.
struct Recipe {
  std::shared_ptr<const ContainerMesh> container;
  Mat4 transform;
  std::vector<Plane> planes;
  std::optional<CutColours> cut;  ///< Present with the planes.
  bool operator==(const Recipe&) const = default;
};

struct Prepared {
  Recipe recipe;
  ScenePlacement placement;  ///< Without a mesh when nothing of it is seen.
  bool was_cut_now = false;
};

/// Whether a box stays a box: each axis is carried along an axis.
bool keeps_boxes(const Mat4& transform) {
  return std::ranges::all_of(std::array{0u, 1u, 2u}, [&](unsigned index) {
    const Vec3 axis = transform.axis(index);
    return (axis.x != 0) + (axis.y != 0) + (axis.z != 0) <= 1;
  });
}

int kept_corners(const Plane& plane, const Aabb& box) {
  int kept = 0;
  for (unsigned corner = 0; corner < 8; ++corner) kept += plane_keeps(plane, box.corner(corner));
  return kept;
}

/// Only a placement that a plane passes through needs a mesh of its own.
void prepare(Prepared& prepared, const Model& model, const MeshPlacement& walked) {
  const auto& [container, transform, planes, cut] = prepared.recipe;
  ScenePlacement& placement = prepared.placement;
  placement.bounds = keeps_boxes(transform) ? aabb_transform(container->bounds, transform)
                                            : carried_bounds(container->mesh, transform);
  if (placement.bounds.empty()) return;

  int fewest_kept = 8;
  for (const Plane& plane : planes) fewest_kept = std::min(fewest_kept, kept_corners(plane, placement.bounds));
  if (fewest_kept == 8) {
    placement.mesh = {container, &container->mesh};
    placement.transform = transform;
  } else if (fewest_kept > 0) {
    RenderMesh whole = build_placed_meshes(model, {&walked, 1}, display_mesh_options(model.rendering.style));
    placement.mesh =
        std::make_shared<const RenderMesh>(section_cut_meshes(model, std::move(whole), cut->fill, cut->line));
    prepared.was_cut_now = true;
  }
}

void add_cut(Recipe& recipe, const Model& model, const InstancePath& path, const CutColours& colours) {
  for (const PlacedSectionPlane& section : section_planes_for_path(model, path)) recipe.planes.push_back(section.plane);
  if (!recipe.planes.empty()) recipe.cut = colours;
}

}  // namespace

class DisplayScene::Builder {
 public:
  std::span<const Prepared> update(const Model& model, const OpenContext& context) {
    const std::vector<MeshPlacement> walked = shown_placements(model, context);
    auto meshes = containers_.of(model, walked, display_mesh_options(model.rendering.style));
    const auto cut = shown_cut_colours(model);

    std::vector<Prepared> now(walked.size());
    parallel_runs(walked.size(), kPlacementsPerTask, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const Visit& visit = walked[i].visit;
        auto& [recipe, placement, was_cut_now] = now[i];
        recipe = {std::move(meshes[i]), visit.transform, {}, {}};
        if (cut) add_cut(recipe, model, visit.path, *cut);
        if (const Prepared* earlier = earlier_at(visit.path); earlier && earlier->recipe == recipe) {
          placement = earlier->placement;
        } else {
          placement.path = visit.path;
          prepare(now[i], model, walked[i]);
        }
        placement.faded = context_look(model, context, visit.path) == ContextLook::Faded;
        placement.plant = visit.owner.definition && plant_of(model, *visit.owner.definition);
      }
    });
    cuts_built_ += std::ranges::count_if(now, &Prepared::was_cut_now);
    return prepared_ = std::move(now);
  }

  std::uint64_t meshes_built() const { return containers_.built() + cuts_built_; }

 private:
  const Prepared* earlier_at(const InstancePath& path) const {
    const auto found =
        std::ranges::partition_point(prepared_, [&](const Prepared& p) { return p.placement.path < path; });
    return found != prepared_.end() && found->placement.path == path ? &*found : nullptr;
  }

  ContainerMeshes containers_;
  std::vector<Prepared> prepared_;
  std::uint64_t cuts_built_ = 0;
};

DisplayScene::DisplayScene() : builder_(std::make_unique<Builder>()) {}
DisplayScene::~DisplayScene() = default;

void DisplayScene::update(const Model& model, const OpenContext& context) {
  std::vector<ScenePlacement> placements;
  Aabb bounds;
  for (const Prepared& prepared : builder_->update(model, context)) {
    bounds.add(prepared.placement.bounds);
    if (prepared.placement.mesh) placements.push_back(prepared.placement);
  }
  if (placements == placements_ && bounds == bounds_) return;
  placements_ = std::move(placements);
  bounds_ = bounds;
  ++version_;
}

std::span<const ScenePlacement> DisplayScene::within(std::span<const InstanceId> path) const {
  const auto first = std::ranges::partition_point(placements_, [&](const ScenePlacement& placement) {
    return std::ranges::lexicographical_compare(placement.path, path);
  });
  return {first, std::partition_point(first, placements_.end(), [&](const ScenePlacement& placement) {
            return path_is_within(placement.path, path);
          })};
}

std::uint64_t DisplayScene::meshes_built() const { return builder_->meshes_built(); }

}  // namespace qm
