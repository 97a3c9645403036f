#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "image/image.h"
#include "mesh/render_mesh.h"
#include "model/view/camera.h"
#include "render/draw_options.h"
#include "render/raster/draw_view.h"

// Pictures of a model, with its annotations. An invalid camera stands for the default camera.

namespace qm {

struct Model;

/// `options` with the textures and the lighting that drawing `mesh` needs, for a caller who will draw it many times.
DrawOptions with_draw_resources(DrawOptions options, const Model& model, const RenderMesh& mesh);

/// Draws `mesh`, which was made from `model`. Textures and lighting that the options need but do not bring are made
/// for this one call. A width or height of 0 counts as 1.
Result<RgbaImage, PixelsError> render_view_image(const Model& model, const RenderMesh& mesh, const Camera& camera,
                                                 std::uint32_t width, std::uint32_t height, const DrawOptions& options);

/// Draws the whole model in the default face colours and without section cuts, as a thumbnail shows it.
Result<RgbaImage, PixelsError> render_model_image(const Model& model, const Camera& camera, std::uint32_t width,
                                                  std::uint32_t height, const DrawOptions& options);

/// How an export shows the model: in its own style, antialiased. `mode` replaces its face style and its textures.
DrawOptions export_draw_options(const Model& model, std::optional<DrawMode> mode = {});

/// Draws the model with those options.
Result<RgbaImage, PixelsError> render_view_limited(const Model& model, const Camera& camera, std::uint32_t width,
                                                   std::uint32_t height, std::optional<DrawMode> mode = {});

/// The same picture, handed to `take` a strip of finished rows at a time from the top (`draw_view_strips`), for a
/// picture too large to hold whole.
Result<void, PixelsError> render_view_limited_strips(const Model& model, const Camera& camera, std::uint32_t width,
                                                     std::uint32_t height, StripSink take,
                                                     std::optional<DrawMode> mode = {});

}  // namespace qm
