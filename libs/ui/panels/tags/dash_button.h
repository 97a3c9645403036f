#pragma once

#include <optional>

#include "model/core/tag.h"
#include "ui/kit/ui.h"

namespace qm::ui {

/// A sample of a line pattern over `rect`, which opens the list of them. Gives another one when that is chosen.
std::optional<DashStyle> dash_button(kit::Ui& ui, const kit::Rect& rect, DashStyle current, Rgba8 colour);

}  // namespace qm::ui
