#pragma once

#include <cstdint>

#include "base/function_ref.h"
#include "base/result.h"
#include "image/image.h"
#include "mesh/render_mesh.h"
#include "render/camera/view.h"
#include "render/draw_options.h"

namespace qm {

/// Draws a mesh on all cores, with the same pixels as on one. Geometry that is degenerate or not finite is skipped;
/// only the size of the picture can make it fail. The picture is opaque unless its plain background is not.
Result<RgbaImage, PixelsError> draw_view(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options);

/// Takes some whole rows of a picture, `first_row` being the top one, and may paint on them before passing them on.
using StripSink = FunctionRef<Result<void, PixelsError>(RgbaImage& rows, std::uint32_t first_row)>;

/// Draws the same pixels as `draw_view`, a strip of rows at a time from the top, and hands each finished strip to
/// `take` while the next is drawn, so that the whole picture is never held. The first failure of `take` stops it.
Result<void, PixelsError> draw_view_strips(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options,
                                           StripSink take);

}  // namespace qm
