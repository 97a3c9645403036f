#pragma once

#include "image/image.h"
#include "render/camera/view.h"
#include "render/overlay/annotation_overlay.h"
#include "render/overlay/canvas.h"

namespace qm {

/// Paints an overlay onto a picture of `view`, which may be of another scale, or onto some of its rows. Labels are set
/// in the block font, with cells of `text_scale` pixels (1..4).
void draw_overlay(PictureRows target, const ViewParams& view, const AnnotationOverlay& overlay, int text_scale);

}  // namespace qm
