/*
 * Creates, edits, repairs and looks up the section planes of a model, and finds where they occur
 * in the world. Adding, activating and normalizing keep the rule that a container has at most one
 * active plane, the first two by switching off its other planes before setting the new flag.
 * `check_position` is the common gate for coordinates when a plane is added, transformed or
 * normalized. Editing functions make their checks first and write last, so an early return leaves
 * the planes as they were.
 */
#include "model/view/sections.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "model/core/id_counter.h"
#include "model/core/names.h"
#include "model/core/walk.h"

namespace qm {
namespace {

constexpr double kMaxOriginDistance = 1e12;
constexpr double kUnitLengthTolerance = 1e-6;
constexpr std::size_t kMaxSectionPlacements = 10'000;
// The largest 64-bit number, 18446744073709551615, has 20 digits.
constexpr std::size_t kMaxIdDigits = 20;

ModelResult<> check_position(const Vec3& origin, const Vec3& normal) {
  // Phrased as what must hold, because a comparison with NaN is false and so ends in the error, as
  // does an infinite length. A normal of length 1.0000005 passes; one of length 1.00001 does not.
  if (length(origin) < kMaxOriginDistance && std::abs(length(normal) - 1) < kUnitLengthTolerance) return {};
  return fail(ModelError::not_allowed("section plane coordinates must be finite"));
}

ModelResult<SectionPlane*> plane_mut(SectionPlanes& sections, SectionId id) {
  const auto entry = sections.planes.find(id);
  if (entry == sections.planes.end()) return fail(ModelError::missing(id));
  return &entry->second;
}

void deactivate_planes_of(SectionPlanes& sections, Owner container) {
  for (auto& [id, plane] : sections.planes) {
    if (plane.container == container) plane.active = false;
  }
}

}  // namespace

ModelResult<SectionId> add_section_plane(SectionPlanes& sections, Owner container, const Vec3& origin,
                                         const Vec3& normal, std::string_view name) {
  if (sections.planes.size() >= kMaxSectionPlanes) return fail(ModelError::limit_exceeded("section planes"));
  // The caller's normal may have any usable length: (0, 0, 5) is stored as (0, 0, 1).
  const auto unit_normal = vec3_normalize_checked(normal);
  if (!unit_normal) return fail(ModelError::not_allowed("a section plane needs a non-zero normal"));
  QM_TRY(check_position(origin, *unit_normal));
  // Taken after the other checks, so that a refused plane does not use up an id.
  const SectionId id = QM_TRY(take_next_id<SectionId>(sections.next, "section planes"));
  deactivate_planes_of(sections, container);
  sections.planes[id] = {.name = strip_control_chars(name).value_or(fmt::format("Section Plane {}", id.value)),
                         .container = container,
                         .origin = origin,
                         .normal = *unit_normal,
                         .active = true};
  return id;
}

const SectionPlane* section_plane_by_id(const SectionPlanes& sections, SectionId id) {
  const auto entry = sections.planes.find(id);
  return entry == sections.planes.end() ? nullptr : &entry->second;
}

ModelResult<> set_section_active(SectionPlanes& sections, SectionId id, bool active) {
  SectionPlane* plane = QM_TRY(plane_mut(sections, id));
  // This clears the flag of the plane itself as well, so it must run before the assignment below.
  // Switching a plane off leaves the others alone.
  if (active) deactivate_planes_of(sections, plane->container);
  plane->active = active;
  return {};
}

ModelResult<> flip_section_plane(SectionPlanes& sections, SectionId id) {
  SectionPlane* plane = QM_TRY(plane_mut(sections, id));
  plane->normal = -plane->normal;
  return {};
}

ModelResult<> rename_section_plane(SectionPlanes& sections, SectionId id, std::string_view name) {
  const auto clean = strip_control_chars(name);
  if (!clean) return fail(ModelError::not_allowed("a section plane needs a name"));
  SectionPlane* plane = QM_TRY(plane_mut(sections, id));
  plane->name = *clean;
  return {};
}

ModelResult<> transform_section_plane(SectionPlanes& sections, SectionId id, const Mat4& transform) {
  SectionPlane* plane = QM_TRY(plane_mut(sections, id));
  const Vec3 origin = mat4_transform_point(transform, plane->origin);
  const auto normal = mat4_transform_normal(transform, plane->normal);
  if (!normal) return fail(ModelError::not_allowed("degenerate transform"));
  // Both new values are tested before either is written; otherwise a failure could leave a moved
  // origin with the old normal.
  QM_TRY(check_position(origin, *normal));
  plane->origin = origin;
  plane->normal = *normal;
  return {};
}

ModelResult<SectionPlane> remove_section_plane(SectionPlanes& sections, SectionId id) {
  // Taking the node out of the map lets the plane be moved to the caller. `sections.next` is not
  // lowered, and scenes that saved this id keep it; applying them skips it.
  auto removed = sections.planes.extract(id);
  if (!removed) return fail(ModelError::missing(id));
  return std::move(removed.mapped());
}

std::optional<SectionId> active_section_plane(const SectionPlanes& sections, Owner container) {
  for (const auto& [id, plane] : sections.planes) {
    if (plane.active && plane.container == container) return id;
  }
  return std::nullopt;
}

bool any_section_active(const SectionPlanes& sections) {
  return std::ranges::any_of(sections.planes, [](const auto& entry) { return entry.second.active; });
}

SectionPlanes normalize_section_planes(SectionPlanes sections) {
  auto& planes = sections.planes;
  // Unsound planes go first so that they do not count towards the limit. A normal of length 2 is
  // dropped here, not rescaled.
  std::erase_if(planes, [](const auto& entry) { return !check_position(entry.second.origin, entry.second.normal); });
  // The map is ordered by id, so the planes with the highest ids are the ones cut off.
  if (planes.size() > kMaxSectionPlanes) planes.erase(std::next(planes.begin(), kMaxSectionPlanes), planes.end());
  raise_id_counter(sections.next, planes);
  std::set<Owner> cut;
  // An inactive plane stops at the `&&` and does not claim its container. If planes 1, 2 and 3
  // share one and only 2 and 3 are active, 2 stays active and 3 is switched off.
  for (auto& [id, plane] : planes) plane.active = plane.active && cut.insert(plane.container).second;
  return sections;
}

std::optional<SectionId> parse_section_ref(std::string_view text) {
  text = trim(text);
  if (text.starts_with('s') || text.starts_with('S')) text.remove_prefix(1);
  // The length is measured without the prefix, so "s" and 20 digits still pass. Whether such a
  // plane exists is left to the caller.
  const auto number = text.size() <= kMaxIdDigits ? parse_u64(text) : std::nullopt;
  return number ? std::optional(SectionId{*number}) : std::nullopt;
}

std::optional<Plane> placed_section_plane(const SectionPlane& section, const Mat4& transform) {
  const auto normal = mat4_transform_normal(transform, section.normal);
  return normal ? plane_from_point_normal(mat4_transform_point(transform, section.origin), *normal) : std::nullopt;
}

std::vector<SectionPlacement> section_plane_placements(const Model& model, SectionId id) {
  std::vector<SectionPlacement> placements;
  const SectionPlane* section = section_plane_by_id(model.sections, id);
  if (!section) return placements;
  // The root occurs only once, so its planes need no walk below it.
  const WalkScope scope = section->container.is_root() ? WalkScope(ContainerScope{}) : TreeScope{};
  walk_entities(model, scope, {Visibility::VisibleOnly}, [&](const Visit& visit) {
    // A container found at three visible places gives three entries. Past the limit the walk
    // continues, but its visits add nothing.
    if (visit.owner != section->container || placements.size() >= kMaxSectionPlacements) return;
    if (const auto plane = placed_section_plane(*section, visit.transform)) placements.push_back({visit.path, *plane});
  });
  return placements;
}

}  // namespace qm
