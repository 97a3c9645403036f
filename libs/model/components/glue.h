#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string_view>

#include "model/core/model.h"

// Glue: an instance whose xy plane lies on a face of its own container, and which follows that face.

namespace qm {

/// Inches. How far a glued instance, or its opening, may lie from its face.
inline constexpr double kGlueTolerance = 0.004;

/// The choice that a typed word names, whatever its case and the blanks around it.
std::optional<GlueTo> parse_glue_to(std::string_view text);

/// Whether a face with this unit normal has an orientation that `glue_to` allows.
bool glue_accepts(GlueTo glue_to, const Vec3& normal);

/// The frame that stands on a surface at `point`: z along the normal and x level.
std::optional<Mat4> transform_from_normal(const Vec3& point, const Vec3& normal);

/// Whether the instance's xy plane is `plane`, facing either way.
bool instance_lies_in_plane(const ComponentInstance& instance, const Plane& plane);

/// Whether the instance lies in the face's plane and may glue to a face of that orientation.
bool instance_fits_face(const Model& model, Owner owner, InstanceId instance, FaceId face);

/// The oldest face that lies in `plane`, suits `glue_to` and has `point` within its outer loop.
std::optional<FaceId> face_under_point(const Entities& entities, GlueTo glue_to, const Plane& plane, const Vec3& point);

/// The face under the instance that it may glue to.
std::optional<FaceId> find_glue_face(const Model& model, Owner owner, InstanceId instance);

/// Records the glue, or with no face takes it away. The instance must already fit the face: it is not moved.
ModelResult<> glue_to_face(Model& model, Owner owner, InstanceId instance, std::optional<FaceId> face);

/// Lists the glued instances of a container, at the cost of what has changed since it was last asked.
class GluedInstances {
 public:
  const std::set<InstanceId>& of(const Entities& entities);

 private:
  ChunkedStore<InstanceId, ComponentInstance> seen_;
  std::set<InstanceId> glued_;
};

/// After an edit of one container: moves each glued instance along with a face that moved along its normal, and glues
/// one that has lost its face to whatever suitable face is now under it. Returns the number of changes.
/// A caller that does this after every edit keeps `glued`.
std::size_t refresh_glue(Model& model, const Model& before, Owner owner, GluedInstances& glued);
std::size_t refresh_glue(Model& model, const Model& before, Owner owner);

}  // namespace qm
