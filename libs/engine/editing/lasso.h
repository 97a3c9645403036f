#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/selection.h"
#include "geom/vec.h"
#include "model/core/ids.h"

// Selecting by a loop that is drawn over a view.
namespace qm {

struct Session;

inline constexpr std::size_t kMaxLassoPoints = 4096;

/// How the world is laid flat, to be compared with the loop.
struct LassoProjection {
  Vec3 forward;  ///< These three are unit vectors at right angles.
  Vec3 u;
  Vec3 v;
  std::optional<Vec3> eye;  ///< None in a parallel view.
};

/// The view along `direction`, in perspective when there is an `eye`. None when either is of no use.
std::optional<LassoProjection> lasso_projection(const Vec3& direction, std::optional<Vec3> eye = {});

/// None for a point at or behind the eye.
std::optional<Vec2> lasso_project(const LassoProjection& projection, const Vec3& point);

/// A window takes what lies entirely inside the loop, and a crossing all that the loop touches.
enum class LassoMode { Window, Crossing };

/// The shown edges, faces and instances of the open context that the projected `loop` takes, each kind ascending. An
/// instance counts as its box. The search ends after two million points.
std::vector<EntityId> lasso_collect(const Session& session, const LassoProjection& projection,
                                    std::span<const Vec2> loop, LassoMode mode);

/// Changes the selection by `hits`. An edge stands for its whole curve, which counts once however often it is hit.
void lasso_apply(Session& session, std::span<const EntityId> hits, SelectOp op);

}  // namespace qm
