#pragma once

#include "base/result.h"
#include "image/image.h"
#include "mesh/render_mesh.h"
#include "render/camera/view.h"
#include "render/draw_options.h"

namespace qm {

/// Draws a mesh on all cores, with the same pixels as on one. Geometry that is degenerate or not finite is skipped;
/// only the size of the picture can make it fail. The picture is opaque unless its plain background is not.
Result<RgbaImage, PixelsError> draw_view(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options);

}  // namespace qm
