#pragma once

#include <optional>
#include <span>

#include "engine/view/section_quads.h"
#include "render/overlay/annotation_overlay.h"
#include "ui/viewport/world_painter.h"

// What the model holds besides geometry, painted over its picture.
namespace qm::ui {

/// Guides, dimensions and texts.
void paint_annotations(const WorldPainter& painter, const AnnotationOverlay& overlay);

/// What the section planes show beside their own state.
struct SectionMarks {
  std::optional<SectionId> selected;
  Rgba8 selection{};
};

/// The square of each plane, with arrows towards the side that it keeps. An active one is filled, and the selected
/// one is drawn in the selection's colour.

void paint_section_planes(const WorldPainter& painter, std::span<const SectionPlaneQuad> quads, Rgba8 colour,
                          const SectionMarks& marks = {});

}  // namespace qm::ui
