#pragma once

#include <optional>

#include "infer/inference_result.h"
#include "ui/kit/painter.h"

namespace qm::ui {

/// The mark of a point that a tool shows. Its shape tells what the point snapped to, if anything.
void paint_snap_glyph(const kit::Painter& painter, Vec2 at, std::optional<InferenceKind> kind, Rgba8 colour);

}  // namespace qm::ui
