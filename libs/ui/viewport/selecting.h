#pragma once

#include <optional>

#include "geom/vec.h"
#include "model/core/ids.h"
#include "ui/kit/input.h"

// What the viewport selects by itself. Positions are in points from its top-left corner.
namespace qm::ui {

struct GuiApp;

struct RubberBand {
  Vec2 start;
  Vec2 end;

  /// Dragged to the left it takes all that it touches; otherwise only what lies wholly inside it.
  bool crossing() const { return end.x < start.x; }
};

/// Selects the edges, faces and instances of the open context that are shown and that the band catches, and at the top
/// level the labels of dimensions and texts.
void select_in_band(GuiApp& app, const RubberBand& band, kit::Modifiers modifiers);

/// Selects what lies under the pointer, unless it is selected already, as a secondary click does. Returns it, when it
/// is an entity rather than a label.
std::optional<EntityId> select_under_cursor(GuiApp& app, Vec2 position);

}  // namespace qm::ui
