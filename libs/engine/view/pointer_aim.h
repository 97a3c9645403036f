#pragma once

#include "engine/input_events.h"
#include "geom/vec.h"
#include "render/camera/view.h"

namespace qm {

/// The event of the left button at a pixel position of `view`, with no key held.
PointerEvent pointer_event_through(const Projector& view, Vec2 pixel, PointerKind kind);

}  // namespace qm
