/*
 * Tests whether an instance's xy plane lies on a face, searches for such a face, and keeps glued
 * instances with their faces after an edit. Two rules run through all of it: glue_accepts judges
 * the orientation, and is_glued_plane judges whether two planes coincide. refresh_glue takes the
 * glued instances from GluedInstances, first shifts those whose face moved along its normal, then
 * tests the fit and searches anew where it fails.
 */
#include "model/components/glue.h"

#include <cmath>

#include "base/text.h"
#include "geom/polygon.h"
#include "model/components/instances.h"
#include "model/components/openings.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

// Compared with the absolute z of a unit normal: horizontal faces may tilt by about 2.6 degrees,
// vertical ones by about 0.06 degrees.
constexpr double kHorizontalCosine = 0.999;
constexpr double kVerticalCosine = 0.001;
constexpr double kGluedPlaneCosine = 0.999999;
/// Two normals this close are one direction.
constexpr double kSameDirectionCosine = 0.999999999;

// The instance's local xy plane in the coordinates of its container, through the instance's
// origin. Empty when the transform yields no usable normal.
std::optional<Plane> instance_plane(const ComponentInstance& instance) {
  const auto normal = mat4_transform_normal(instance.transform, kUnitZ);
  return normal ? plane_from_point_normal(instance.transform.translation(), *normal) : std::nullopt;
}

bool is_glued_plane(const Plane& instance, const Plane& face) {
  // The point of the instance's plane nearest the origin. For normal (0, 0, 1) and d = -5 it is
  // (0, 0, 5), so a level face at z = 5.003 is close enough and one at 5.005 is not.
  const Vec3 foot = instance.normal * -instance.d;
  return std::abs(dot(instance.normal, face.normal)) >= kGluedPlaneCosine &&
         std::abs(face.signed_distance(foot)) <= kGlueTolerance;
}

/// An instance with its container and its definition.
struct Placement {
  // These refer into the model, so a Placement must not be kept across a write to it.
  const Entities& entities;
  const ComponentInstance& instance;
  const ComponentDefinition& definition;
};

std::optional<Placement> find_placement(const Model& model, Owner owner, InstanceId id) {
  const Entities* entities = entities_of(model, owner).value_or(nullptr);
  const ComponentInstance* instance = entities ? entities->instances.get(id) : nullptr;
  const ComponentDefinition* definition = instance ? find_definition(model, instance->definition) : nullptr;
  if (!definition) return std::nullopt;
  return Placement{*entities, *instance, *definition};
}

/// How far the instance's face has moved along its normal, unless the face turned or the edit moved the instance too.
std::optional<Vec3> face_shift(const Entities& now, const Entities& before, InstanceId id, FaceId face_id) {
  const ComponentInstance* earlier = before.instances.get(id);
  const Face* face = now.faces.get(face_id);
  const Face* earlier_face = before.faces.get(face_id);
  // An instance that the edit itself moved must not be shifted a second time.
  if (!earlier || !face || !earlier_face || earlier->transform != now.instances.at(id).transform) return std::nullopt;
  // Points of a plane satisfy dot(normal, p) + d = 0. A face with normal (0, 0, 1) that rises from
  // z = 5 to z = 8 goes from d = -5 to d = -8, which gives a shift of 3 along the normal.
  const double shift = earlier_face->plane.d - face->plane.d;
  const bool parallel = dot(face->plane.normal, earlier_face->plane.normal) >= kSameDirectionCosine;
  if (!parallel || shift == 0 || !std::isfinite(shift)) return std::nullopt;
  return face->plane.normal * shift;
}

}  // namespace

std::optional<GlueTo> parse_glue_to(std::string_view text) { return parse_word<GlueTo>(ascii_lower(trim(text))); }

bool glue_accepts(GlueTo glue_to, const Vec3& normal) {
  if (!is_finite(normal)) return false;
  // The sign is dropped, so faces that look up and down count alike. A level of 0.5 is sloped, and
  // passes only for Sloped or Any.
  const double level = std::abs(normal.z);
  const GlueTo orientation = level >= kHorizontalCosine ? GlueTo::Horizontal
                             : level <= kVerticalCosine ? GlueTo::Vertical
                                                        : GlueTo::Sloped;
  return glue_to == GlueTo::Any || glue_to == orientation;
}

std::optional<Mat4> transform_from_normal(const Vec3& point, const Vec3& normal) {
  const auto z = vec3_normalize_checked(normal);
  if (!z || !is_finite(point)) return std::nullopt;
  // The horizontal direction at right angles to z. It shrinks to nothing as z nears the vertical,
  // hence the fixed x axis there. For normal (0, -1, 0) this gives x = (1, 0, 0) and y = (0, 0,
  // 1).
  const auto x = std::abs(z->z) >= kSameDirectionCosine ? kUnitX : vec3_normalize_checked({-z->y, z->x, 0});
  const auto y = x ? vec3_normalize_checked(cross(*z, *x)) : std::nullopt;
  if (!y) return std::nullopt;
  return mat4_from_axes(point, *x, *y, *z);
}

bool instance_lies_in_plane(const ComponentInstance& instance, const Plane& plane) {
  const auto own = instance_plane(instance);
  return own && is_glued_plane(*own, plane);
}

// Looks at plane and orientation only, not at the outline: an instance that slides past the face's
// border still fits.
bool instance_fits_face(const Model& model, Owner owner, InstanceId instance, FaceId face_id) {
  const auto placement = find_placement(model, owner, instance);
  const Face* face = placement ? placement->entities.faces.get(face_id) : nullptr;
  return face && glue_accepts(placement->definition.behavior.glue_to, face->plane.normal) &&
         instance_lies_in_plane(placement->instance, face->plane);
}

std::optional<FaceId> face_under_point(const Entities& entities, GlueTo glue_to, const Plane& plane,
                                       const Vec3& point) {
  if (!is_finite(point)) return std::nullopt;
  for (const FaceId id : index_query_box(entities, {point, point}, kGlueTolerance)) {
    const Face& face = entities.faces.at(id);
    if (!glue_accepts(glue_to, face.plane.normal) || !is_glued_plane(plane, face.plane)) continue;
    // The holes are left out on purpose of the test, so a point over a hole in the face still
    // finds that face.
    const auto place =
        point_in_polygon(face.plane.project(point), face.plane, loop_points(entities, face.outer), {}, kGlueTolerance);
    if (place != PointInPolygon::Outside) return id;
  }
  return std::nullopt;
}

std::optional<FaceId> find_glue_face(const Model& model, Owner owner, InstanceId instance) {
  const auto placement = find_placement(model, owner, instance);
  const auto plane = placement ? instance_plane(placement->instance) : std::nullopt;
  if (!plane) return std::nullopt;
  const GlueTo glue_to = placement->definition.behavior.glue_to;
  if (!glue_accepts(glue_to, plane->normal)) return std::nullopt;
  // The search starts from the anchor of the definition's opening, which need not be the
  // instance's origin.
  const Vec3 anchor =
      mat4_transform_point(placement->instance.transform, opening_anchor(placement->definition.entities));
  return face_under_point(placement->entities, glue_to, *plane, anchor);
}

ModelResult<> glue_to_face(Model& model, Owner owner, InstanceId instance, std::optional<FaceId> face) {
  // With no face there is nothing to test, and the assignment below clears the glue.
  if (face && !instance_fits_face(model, owner, instance, *face)) {
    return fail(ModelError::not_allowed(
        "the component does not lie on that face, or does not glue to faces of that orientation"));
  }
  QM_TRY(instance_mut(model, owner, instance))->glued_to = face;
  return {};
}

const std::set<InstanceId>& GluedInstances::of(const Entities& entities) {
  // An instance that was removed arrives with a null `now` and leaves the set like one that lost
  // its glue. On the first call seen_ is empty, so every instance counts as a change.
  entities.instances.for_each_change(seen_, [&](InstanceId id, const ComponentInstance*, const ComponentInstance* now) {
    if (now && now->glued_to) {
      glued_.insert(id);
    } else {
      glued_.erase(id);
    }
  });
  seen_ = entities.instances;
  return glued_;
}

std::size_t refresh_glue(Model& model, const Model& before, Owner owner, GluedInstances& glued) {
  if (!entities_of(model, owner)) return 0;
  // Asked for anew each time: the first write may replace the container.
  const auto entities = [&]() -> const Entities& { return *entities_of(model, owner).value(); };
  // Null when the container did not exist before; then nothing is shifted, but the fit is still
  // tested.
  const Entities* earlier = entities_of(before, owner).value_or(nullptr);

  std::size_t changes = 0;
  // Writes in this loop do not disturb the set, which is brought up to date only by the next call
  // of of().
  for (const InstanceId id : glued.of(entities())) {
    const FaceId face = entities().instances.at(id).glued_to.value();
    // The shift comes before the fit test, which would otherwise reject a face that has merely
    // moved.
    if (const auto shift = earlier ? face_shift(entities(), *earlier, id, face) : std::nullopt) {
      Mat4& transform = instance_mut(model, owner, id).value()->transform;
      transform = mat4_translation(*shift) * transform;
      ++changes;
    }
    if (instance_fits_face(model, owner, id, face)) continue;
    // The search may find nothing, which clears the glue. An instance that is shifted and then
    // glued elsewhere counts as two changes.
    if (const auto found = find_glue_face(model, owner, id); found != face) {
      instance_mut(model, owner, id).value()->glued_to = found;
      ++changes;
    }
  }
  return changes;
}

std::size_t refresh_glue(Model& model, const Model& before, Owner owner) {
  GluedInstances glued;
  return refresh_glue(model, before, owner, glued);
}

}  // namespace qm
