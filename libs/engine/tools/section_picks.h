#pragma once

#include <optional>

#include "engine/input_events.h"
#include "infer/pick.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"

// The square of a section plane under the pointer, for the tools that take a plane as they take an entity.
namespace qm {

struct Session;

struct SectionPick {
  SectionId id;
  InstancePath path;  ///< To the plane's container.
  double depth = 0;   ///< Along the pick ray.
};

/// The nearest square under the pointer, where the style shows them; it is found a little beyond its edges.
std::optional<SectionPick> section_plane_at_pointer(const Session& session, const PointerEvent& event);

/// The plane under the pointer when it stands before the entity there, or there is none.
std::optional<SectionPick> section_plane_before(const Session& session, const PointerEvent& event,
                                                const std::optional<PickHit>& entity);

}  // namespace qm
