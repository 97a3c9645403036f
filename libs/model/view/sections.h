#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "geom/mat.h"
#include "geom/plane.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/model.h"
#include "model/core/model_error.h"
#include "model/core/owner.h"
#include "model/view/section_plane.h"

namespace qm {

// An operation that fails changes nothing.

inline constexpr std::size_t kMaxSectionPlanes = 1000;

/// Adds a plane, which becomes the active one of its container. Without a name it is called after its id.
ModelResult<SectionId> add_section_plane(SectionPlanes& sections, Owner container, const Vec3& origin,
                                         const Vec3& normal, std::string_view name);
/// The plane, or null.
const SectionPlane* section_plane_by_id(const SectionPlanes& sections, SectionId id);
/// Switching a plane on switches the others of its container off.
ModelResult<> set_section_active(SectionPlanes& sections, SectionId id, bool active);
ModelResult<> flip_section_plane(SectionPlanes& sections, SectionId id);
ModelResult<> rename_section_plane(SectionPlanes& sections, SectionId id, std::string_view name);
ModelResult<> transform_section_plane(SectionPlanes& sections, SectionId id, const Mat4& transform);
ModelResult<SectionPlane> remove_section_plane(SectionPlanes& sections, SectionId id);

/// The plane that cuts this container.
std::optional<SectionId> active_section_plane(const SectionPlanes& sections, Owner container);
bool any_section_active(const SectionPlanes& sections);

/// Planes from a file, without the unsound and the surplus ones and with at most one active in each container.
[[nodiscard]] SectionPlanes normalize_section_planes(SectionPlanes sections);

/// Reads "s12", "S12" or "12".
std::optional<SectionId> parse_section_ref(std::string_view text);

/// The plane in the coordinates that `transform` carries its container to; none when that is singular.
std::optional<Plane> placed_section_plane(const SectionPlane& section, const Mat4& transform);

/// One place where a section plane occurs.
struct SectionPlacement {
  InstancePath path;  ///< To the plane's container.
  Plane plane;        ///< In world coordinates.
};

/// The first 10,000 places where the plane occurs in the visible model.
std::vector<SectionPlacement> section_plane_placements(const Model& model, SectionId id);

}  // namespace qm
