#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/function_ref.h"
#include "geom/aabb.h"
#include "geom/mat.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/model.h"
#include "model/core/owner.h"

namespace qm {

/// The owner of the container at the end of `path`; none when the path cannot be followed.
std::optional<Owner> resolve_instance_path(const Model& model, std::span<const InstanceId> path);

/// From the coordinates of that container to the world's.
std::optional<Mat4> path_transform(const Model& model, std::span<const InstanceId> path);

/// That container, or null.
const Entities* entities_at_path(const Model& model, std::span<const InstanceId> path);

enum class Visibility {
  All,
  VisibleOnly,  ///< Without what is hidden, by its own flag or by its tag.
};

using InstanceTest = std::function<bool(const ComponentInstance&)>;

/// What a walk leaves out.
struct WalkFilter {
  Visibility visibility = Visibility::All;
  InstanceTest skip{};  ///< Instances that pass are left out, with all that they hold.
};

/// One placement of a container, with what the instances above it hand down.
struct Visit {
  const Entities* entities = nullptr;
  Owner owner{};
  InstancePath path{};
  Mat4 transform{};                      ///< From the container's coordinates to the walk's.
  std::optional<MaterialId> material{};  ///< Of the innermost instance that has one.
  TagId tag = kUntagged;                 ///< Likewise.

  /// The tag in effect on an entity of this container whose own tag is `own`.
  TagId effective_tag(TagId own) const { return own == kUntagged ? tag : own; }
  /// The material in effect on a face's side or an instance whose own material is `own`.
  std::optional<MaterialId> effective_material(std::optional<MaterialId> own) const { return own ? own : material; }
};

using ContainerVisitor = FunctionRef<void(const Visit&)>;

/// A container and all below it, in its own coordinates. `TreeScope{}` is the whole model.
struct TreeScope {
  Owner owner{};
};

/// Only the container at the end of a path, in world coordinates.
struct ContainerScope {
  InstancePath path;
};

/// The container at the end of a path and all below it, in world coordinates.
struct SubtreeScope {
  InstancePath path;
};

using WalkScope = std::variant<TreeScope, ContainerScope, SubtreeScope>;

/// Visits each placement of a container in `scope`: a container first, then its instances in id order, down to
/// `kMaxNestingDepth`. A path that cannot be followed, or that the filter cuts, gives no visit.
void walk_entities(const Model& model, const WalkScope& scope, const WalkFilter& filter, ContainerVisitor visitor);

/// The same from a placement of the caller's own making, whose container need not be one of the model's.
void walk_from(const Model& model, Visit start, const WalkFilter& filter, ContainerVisitor visitor);

/// Whether neither the instance's own flag nor its tag hides it.
bool instance_visible(const Model& model, const ComponentInstance& instance);

/// Grows `box` by the vertices of one placement.
void visit_bounds(const Visit& visit, Aabb& box);

/// The box of all vertices in `scope`; by default those of the whole model, hidden ones too.
Aabb model_bounds(const Model& model, const WalkScope& scope = {}, const WalkFilter& filter = {});

}  // namespace qm
