#pragma once

#include <span>

#include "engine/view/section_quads.h"
#include "render/overlay/annotation_overlay.h"
#include "ui/viewport/world_painter.h"

// What the model holds besides geometry, painted over its picture.
namespace qm::ui {

/// Guides, dimensions and texts.
void paint_annotations(const WorldPainter& painter, const AnnotationOverlay& overlay);

/// The square of each plane, with arrows towards the side that it keeps. An active one is filled.
void paint_section_planes(const WorldPainter& painter, std::span<const SectionPlaneQuad> quads, Rgba8 colour);

}  // namespace qm::ui
