#include "render/display_scene.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "base/check.h"
#include "base/parallel.h"
#include "mesh/clip.h"
#include "mesh/section_cut.h"
#include "model/components/instances.h"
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
  /// What the walk handed down besides the path and the transform, to walk there again.
  Owner owner;
  std::optional<MaterialId> material;
  TagId tag = kUntagged;
  bool hidden = false;
  bool was_cut_now = false;

  /// The placement as the walk made it, with the container as `model` has it now.
  MeshPlacement walked(const Model& model) const {
    return {{.entities = entities_of(model, owner).value(),
             .owner = owner,
             .path = placement.path,
             .transform = recipe.transform,
             .material = material,
             .tag = tag},
            hidden};
  }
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

/// Draws up `now` from its container's mesh, taking over the placement of `earlier` when that was made alike.
void draw_up(Prepared& now, const Model& model, const MeshPlacement& walked, std::shared_ptr<const ContainerMesh> mesh,
             const std::optional<CutColours>& cut, const Prepared* earlier) {
  const Visit& visit = walked.visit;
  now.recipe = {std::move(mesh), visit.transform, {}, {}};
  if (cut) add_cut(now.recipe, model, visit.path, *cut);
  now.was_cut_now = false;
  if (earlier && earlier->recipe == now.recipe) {
    now.placement = earlier->placement;
  } else {
    now.placement = {.path = visit.path};
    prepare(now, model, walked);
  }
  now.owner = visit.owner;
  now.material = visit.material;
  now.tag = visit.tag;
  now.hidden = walked.hidden;
}

/// Whether all that the walk and the look of its placements depend on, other than the geometry of the containers and
/// the instances of the root, is as it was.
bool looks_alike(const Model& model, const Model& last) {
  return model.rendering == last.rendering && model.sections == last.sections && model.tags == last.tags &&
         model.materials == last.materials;
}

/// The instances of the root that have only moved since `last`; none when another change was made to them, or when
/// one that moved cuts an opening into what it is glued to.
std::optional<std::vector<InstanceId>> moved_instances(const Model& model, const Model& last) {
  std::vector<InstanceId> moved;
  bool alike = true;
  model.root.instances.for_each_change(
      last.root.instances, [&](InstanceId id, const ComponentInstance* before, const ComponentInstance* now) {
        const ComponentDefinition* definition = now ? find_definition(model, now->definition) : nullptr;
        alike &= only_moved(before, now) && !(definition && definition->behavior.cut_opening);
        moved.push_back(id);
      });
  return alike ? std::optional(std::move(moved)) : std::nullopt;
}

/// Whether a definition places and looks as it did, whatever became of its geometry. One that cuts openings changes
/// the faces that its instances are glued to as well.
bool defined_alike(const ComponentDefinition& was, const ComponentDefinition& now) {
  return was.entities.instances == now.entities.instances && was.behavior == now.behavior &&
         !now.behavior.cut_opening && was.plant == now.plant && was.garden == now.garden;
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
        draw_up(now[i], model, walked[i], std::move(meshes[i]), cut, earlier_at(visit.path));
        ScenePlacement& placement = now[i].placement;
        placement.faded = context_look(model, context, visit.path) == ContextLook::Faded;
        placement.plant = visit.owner.definition && plant_of(model, *visit.owner.definition);
      }
    });
    cuts_built_ += std::ranges::count_if(now, &Prepared::was_cut_now);

    by_owner_.clear();
    for (std::size_t i = 0; i < now.size(); ++i) by_owner_[now[i].owner].push_back(i);
    last_ = model;
    context_ = context;
    return prepared_ = std::move(now);
  }

  /// When only the geometry of some containers differs from the model of the last update, the walk would place the
  /// same containers in the same places: then only the placements of those containers are drawn up again, and these
  /// are returned.
  std::optional<std::vector<std::size_t>> update_geometry(const Model& model, const OpenContext& context) {
    if (!last_ || context != context_ || !looks_alike(model, *last_)) return std::nullopt;
    const std::optional<std::vector<InstanceId>> moved = moved_instances(model, *last_);
    if (!moved) return std::nullopt;
    std::vector<Owner> changed;
    if (!model.root.shares_geometry_with(last_->root)) changed.push_back(Owner::root());
    const bool alike = model.definitions.all_changes_since(
        last_->definitions, [&](DefinitionId id, const ComponentDefinition* was, const ComponentDefinition* now) {
          if (!was || !now || !defined_alike(*was, *now)) return false;
          changed.push_back(Owner{id});
          return true;
        });
    if (!alike) return std::nullopt;

    std::vector<std::size_t> redrawn;
    for (const Owner owner : changed) {
      if (const auto found = by_owner_.find(owner); found != by_owner_.end())
        redrawn.insert(redrawn.end(), found->second.begin(), found->second.end());
    }
    for (const InstanceId id : *moved) {
      const InstancePath top{id};
      auto at = std::ranges::partition_point(prepared_, [&](const Prepared& p) { return p.placement.path < top; });
      for (; at != prepared_.end() && path_is_within(at->placement.path, top); ++at)
        redrawn.push_back(static_cast<std::size_t>(at - prepared_.begin()));
    }
    std::ranges::sort(redrawn);
    redrawn.erase(std::ranges::unique(redrawn).begin(), redrawn.end());
    std::vector<MeshPlacement> walked;
    for (const std::size_t i : redrawn) {
      walked.push_back(prepared_[i].walked(model));
      if (moved->empty()) continue;
      const std::optional<Mat4> transform = path_transform(model, walked.back().visit.path);
      QM_CHECK(transform.has_value());
      walked.back().visit.transform = *transform;
    }
    auto meshes = containers_.refresh(model, walked, display_mesh_options(model.rendering.style));
    const auto cut = shown_cut_colours(model);
    for (std::size_t k = 0; k < redrawn.size(); ++k) {
      Prepared& prepared = prepared_[redrawn[k]];
      const Prepared earlier = prepared;
      draw_up(prepared, model, walked[k], std::move(meshes[k]), cut, &earlier);
      // The walk and the definitions are as they were, and so is how the open group shows the placement.
      prepared.placement.faded = earlier.placement.faded;
      prepared.placement.plant = earlier.placement.plant;
      cuts_built_ += prepared.was_cut_now;
    }
    last_ = model;
    return redrawn;
  }

  std::span<const Prepared> prepared() const { return prepared_; }
  std::uint64_t meshes_built() const { return containers_.built() + cuts_built_; }

 private:
  const Prepared* earlier_at(const InstancePath& path) const {
    const auto found =
        std::ranges::partition_point(prepared_, [&](const Prepared& p) { return p.placement.path < path; });
    return found != prepared_.end() && found->placement.path == path ? &*found : nullptr;
  }

  ContainerMeshes containers_;
  std::vector<Prepared> prepared_;
  /// Where each container is placed in `prepared_`.
  std::map<Owner, std::vector<std::size_t>> by_owner_;
  /// What the last update showed.
  std::optional<Model> last_;
  OpenContext context_;
  std::uint64_t cuts_built_ = 0;
};

DisplayScene::DisplayScene() : builder_(std::make_unique<Builder>()) {}
DisplayScene::~DisplayScene() = default;

void DisplayScene::update(const Model& model, const OpenContext& context) {
  const std::optional<std::vector<std::size_t>> redrawn = builder_->update_geometry(model, context);
  if (redrawn && show_redrawn(*redrawn)) return;
  if (!redrawn) builder_->update(model, context);
  show_all();
}

void DisplayScene::show_all() {
  std::vector<ScenePlacement> placements;
  std::vector<std::size_t> shown_at;
  for (const Prepared& prepared : builder_->prepared()) {
    shown_at.push_back(prepared.placement.mesh ? placements.size() : kNotShown);
    if (prepared.placement.mesh) placements.push_back(prepared.placement);
  }
  shown_at_ = std::move(shown_at);
  std::vector<Aabb> boxes;
  for (const Prepared& prepared : builder_->prepared()) boxes.push_back(prepared.placement.bounds);
  bounds_tree_ = BoundsTree(std::move(boxes));
  const Aabb bounds = bounds_tree_.bounds();
  if (placements == placements_ && bounds == bounds_) return;
  placements_ = std::move(placements);
  bounds_ = bounds;
  listed_at_ = ++version_;
  changes_.clear();
}

bool DisplayScene::show_redrawn(std::span<const std::size_t> redrawn) {
  const std::span<const Prepared> prepared = builder_->prepared();
  const auto still_shown = [&](std::size_t i) {
    return (shown_at_[i] != kNotShown) == bool(prepared[i].placement.mesh);
  };
  if (!std::ranges::all_of(redrawn, still_shown)) return false;

  const std::size_t logged = changes_.size();
  for (const std::size_t i : redrawn) {
    bounds_tree_.set(i, prepared[i].placement.bounds);
    if (shown_at_[i] == kNotShown) continue;
    ScenePlacement& shown = placements_[shown_at_[i]];
    if (shown == prepared[i].placement) continue;
    shown = prepared[i].placement;
    changes_.emplace_back(version_ + 1, shown_at_[i]);
  }
  const Aabb bounds = bounds_tree_.bounds();
  if (changes_.size() == logged && bounds == bounds_) return true;
  bounds_ = bounds;
  ++version_;
  // A log longer than the list would cost more to follow than the list itself.
  if (changes_.size() > placements_.size()) {
    listed_at_ = version_;
    changes_.clear();
  }
  return true;
}

std::optional<std::vector<std::size_t>> DisplayScene::changed_since(std::uint64_t version) const {
  if (version < listed_at_) return std::nullopt;
  const auto first =
      std::ranges::partition_point(changes_, [&](const auto& change) { return change.first <= version; });
  std::vector<std::size_t> changed;
  for (auto at = first; at != changes_.end(); ++at) changed.push_back(at->second);
  std::ranges::sort(changed);
  const auto [end, last] = std::ranges::unique(changed);
  changed.erase(end, last);
  return changed;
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
