#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/error.h"
#include "geom/aabb.h"
#include "geom/axis.h"
#include "geom/mat.h"
#include "model/core/entity_set.h"
#include "model/edit/transform.h"

// Moving and copying entities of the open context. Under a transform that mirrors, faces keep their fronts outward.
namespace qm {

struct Session;

/// The most copies of one array.
inline constexpr std::size_t kMaxCopies = 1000;

/// The set of `ids`; fails for the first that is not in the open context.
EngineResult<EntitySet> collect_targets(const Session& session, std::span<const EntityId> ids);

/// The box around the set's vertices and the boxes of its instances, with all that they hold. Empty when it has no
/// geometry.
Aabb entity_set_bounds(const Session& session, const EntitySet& set);

/// Moves `set`, and stretches what is attached to it. Faces that this bends are folded when `folding` is on, or when
/// the set holds only vertices and edges; otherwise the move is refused, as it is for a locked instance.
EngineResult<> move_set_transformed(Session& session, const EntitySet& set, const Mat4& transform,
                                    Folding folding = Folding::Off);

/// Makes one copy of `set` and returns it. Vertices alone are not copied.
EngineResult<EntitySet> copy_set_transformed(Session& session, const EntitySet& set, const Mat4& transform);

/// Makes a copy of `set`, as it is now, for each of at most `kMaxCopies` transforms, and returns them in order.
EngineResult<std::vector<EntitySet>> copy_set_repeatedly(Session& session, const EntitySet& set,
                                                         std::span<const Mat4> transforms);

/// All entities of `sets` as one.
EntitySet union_of(std::span<const EntitySet> sets);

/// Whether an operation acts on the entities themselves or on a copy.
enum class Copying { Off, On };

/// Mirrors `set` in the plane through `centre` at right angles to `axis`, and returns what was mirrored. A copy
/// becomes the selection.
EngineResult<EntitySet> flip_set(Session& session, const EntitySet& set, Axis axis, const Vec3& centre,
                                 Copying copying);

}  // namespace qm
