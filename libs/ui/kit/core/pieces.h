#pragma once

#include "ui/kit/core/faces.h"
#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// Lays out and senses the widgets of `body` in every frame, but paints them as one piece: where `look`, the room
/// they are given and the clip are as in the frames before, and none of them is under the pointer, held, focused or
/// changing, the triangles that they were painted into are copied instead. `look` holds all that `body` shows but
/// how its widgets are used. `body` returns the rectangle it took.
Rect paint_as_one_piece(Ui& ui, Id key, Look look, FunctionRef<Rect(Ui&)> body);

}  // namespace qm::ui::kit
