#pragma once

#include "image/image.h"
#include "render/camera/view.h"
#include "render/overlay/annotation_overlay.h"

namespace qm {

/// Paints an overlay onto a picture of `view`, which may be of another scale. Labels are set in the block font, with
/// cells of `text_scale` pixels (1..4).
void draw_overlay(RgbaImage& image, const ViewParams& view, const AnnotationOverlay& overlay, int text_scale);

}  // namespace qm
