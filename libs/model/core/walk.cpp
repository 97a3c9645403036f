/*
 * Turns nested instances into placements whose transform, material and tag are already combined.
 * Two routes share one step from a container into an instance: following a given path of ids from
 * the root, and descending depth first through what a container holds. The filter is asked at that
 * step, so an instance it leaves out takes its whole subtree with it. The public queries and the
 * bounds are thin layers over these routes.
 */
#include "model/core/walk.h"

#include <algorithm>
#include <utility>

#include "base/overloaded.h"
#include "model/core/tags.h"

namespace qm {
namespace {

bool is_left_out(const Model& model, const WalkFilter& filter, const ComponentInstance& instance) {
  return (filter.visibility == Visibility::VisibleOnly && !instance_visible(model, instance)) ||
         (filter.skip && filter.skip(instance));
}

/// The placement that an instance of `outer`'s container makes, without its path.
std::optional<Visit> step_into(const Model& model, const WalkFilter& filter, const Visit& outer,
                               const ComponentInstance& instance) {
  if (is_left_out(model, filter, instance)) return std::nullopt;
  const ComponentDefinition* definition = find_definition(model, instance.definition);
  if (!definition) return std::nullopt;
  // The outer transform stands on the left so that a point goes through the instance's own
  // placement first, then through those above it. An instance without a material or tag of its own
  // hands on what it inherited.
  return Visit{.entities = &definition->entities,
               .owner = {instance.definition},
               .transform = outer.transform * instance.transform,
               .material = outer.effective_material(instance.material),
               .tag = outer.effective_tag(instance.tag)};
}

/// The placement at the end of `path`, without its path.
std::optional<Visit> follow(const Model& model, const WalkFilter& filter, std::span<const InstanceId> path) {
  std::optional visit = Visit{.entities = &model.root};
  for (const InstanceId id : path) {
    const ComponentInstance* instance = instance_by_id(*visit->entities, id);
    if (!instance) return std::nullopt;
    visit = step_into(model, filter, *visit, *instance);
    if (!visit) break;
  }
  return visit;
}

std::optional<Visit> start_at(const Model& model, const WalkFilter& filter, const InstancePath& path) {
  if (path.size() > kMaxNestingDepth) return std::nullopt;
  std::optional<Visit> start = follow(model, filter, path);
  if (start) start->path = path;
  return start;
}

/// Ids past the first that is too deep are not looked at.
std::span<const InstanceId> bounded(std::span<const InstanceId> path) {
  return path.first(std::min<std::size_t>(path.size(), kMaxNestingDepth + 1));
}

// On return `visit.path` is as it was on entry, which the loop one level up relies on: from path
// {4}, instance 7 is visited with {4, 7}, then the 7 is popped and the next sibling starts from
// {4} again. A container at `kMaxNestingDepth` is still visited, but its instances are not
// entered.
void descend(const Model& model, Visit& visit, const WalkFilter& filter, ContainerVisitor visitor) {
  visitor(visit);
  if (visit.path.size() >= kMaxNestingDepth) return;
  for (const auto& [id, instance] : visit.entities->instances) {
    std::optional<Visit> inner = step_into(model, filter, visit, instance);
    if (!inner) continue;
    // The one path is lent to each level in turn.
    inner->path = std::move(visit.path);
    inner->path.push_back(id);
    descend(model, *inner, filter, visitor);
    visit.path = std::move(inner->path);
    visit.path.pop_back();
  }
}

}  // namespace

std::optional<Owner> resolve_instance_path(const Model& model, std::span<const InstanceId> path) {
  const auto end = follow(model, {}, bounded(path));
  return end ? std::optional(end->owner) : std::nullopt;
}

std::optional<Mat4> path_transform(const Model& model, std::span<const InstanceId> path) {
  const auto end = follow(model, {}, bounded(path));
  return end ? std::optional(end->transform) : std::nullopt;
}

const Entities* entities_at_path(const Model& model, std::span<const InstanceId> path) {
  const auto end = follow(model, {}, path);
  return end ? end->entities : nullptr;
}

void walk_entities(const Model& model, const WalkScope& scope, const WalkFilter& filter, ContainerVisitor visitor) {
  match(
      scope,
      [&](const TreeScope& tree) {
        const auto entities = entities_of(model, tree.owner);
        if (entities) walk_from(model, {.entities = *entities, .owner = tree.owner}, filter, visitor);
      },
      [&](const ContainerScope& container) {
        if (const auto start = start_at(model, filter, container.path)) visitor(*start);
      },
      [&](const SubtreeScope& subtree) {
        if (auto start = start_at(model, filter, subtree.path)) descend(model, *start, filter, visitor);
      });
}

// `start` is taken by value because the descent borrows its path. Ids already in that path count
// towards the depth limit, and the filter is not asked about the start itself.
void walk_from(const Model& model, Visit start, const WalkFilter& filter, ContainerVisitor visitor) {
  QM_CHECK(start.entities != nullptr);
  descend(model, start, filter, visitor);
}

bool instance_visible(const Model& model, const ComponentInstance& instance) {
  return !instance.hidden && tag_visible(model.tags, instance.tag);
}

void visit_bounds(const Visit& visit, Aabb& box) {
  for (const auto& [id, vertex] : visit.entities->vertices) {
    const Vec3 point = mat4_transform_point(visit.transform, vertex.position);
    // A coordinate can overflow in the transform; such a point is passed over so that it cannot
    // stretch the box to infinity.
    if (is_finite(point)) box.add(point);
  }
}

// The filter acts on instances, so vertices of hidden edges or faces in a visited container still
// count. Without any vertex the box stays as constructed.
Aabb model_bounds(const Model& model, const WalkScope& scope, const WalkFilter& filter) {
  Aabb box;
  walk_entities(model, scope, filter, [&](const Visit& visit) { visit_bounds(visit, box); });
  return box;
}

}  // namespace qm
