#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/owner.h"

namespace qm {

/// A plane that cuts the view of one container, in that container's coordinates.
struct SectionPlane {
  std::string name{};
  Owner container{};
  Vec3 origin{};
  Vec3 normal{0, 0, 1};  ///< A unit vector.
  bool active = false;   ///< At most one plane of a container is.
  bool operator==(const SectionPlane&) const = default;
};

/// The section planes of a model. Operations are in sections.h.
struct SectionPlanes {
  std::map<SectionId, SectionPlane> planes;
  std::uint64_t next = 0;  ///< The last id handed out.
  bool operator==(const SectionPlanes&) const = default;
};

}  // namespace qm
