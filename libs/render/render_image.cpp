/*
 * Draws a mesh or a whole model, lays the annotations over it, and returns the image or passes it
 * on in strips. The functions that start from a model check the size before they build meshes, so
 * a refused size costs no meshing. Textures and lighting are filled in just before drawing, where
 * the options lack them.
 */
#include "render/render_image.h"

#include <algorithm>
#include <memory>

#include "mesh/build_meshes.h"
#include "render/display_meshes.h"
#include "render/overlay/annotation_overlay.h"
#include "render/overlay/draw_overlay.h"
#include "render/raster/draw_view.h"
#include "render/raster/raster_view.h"
#include "render/realistic_scene.h"

namespace qm {
namespace {

constexpr int kExportTextScale = 2;

}  // namespace

DrawOptions with_draw_resources(DrawOptions options, const Model& model, const RenderMesh& mesh) {
  const bool needs_scene = options.mode == DrawMode::Realistic && !options.realistic_scene;
  const bool textured = std::ranges::any_of(mesh.materials, [](const MeshMaterial& m) { return !m.image.empty(); });
  const bool has_textures = options.texture_set && !options.texture_set->empty();
  // An empty texture set counts as none. A realistic scene needs textures even when no mesh
  // material has an image, since the model's materials can name maps of their own.
  if (!has_textures && (needs_scene || (textured && options.shows_textures()))) {
    options.texture_set = std::make_shared<const TextureSet>(load_render_textures(model));
  }
  // Must follow the texture step, which leaves `texture_set` non-null here: either it was brought
  // along with content or it has just been loaded.
  if (needs_scene) {
    options.realistic_scene =
        std::make_shared<const RealisticScene>(prepare_realistic_scene(model, *options.texture_set));
  }
  return options;
}

Result<RgbaImage, PixelsError> render_view_image(const Model& model, const RenderMesh& mesh, const Camera& camera,
                                                 std::uint32_t width, std::uint32_t height,
                                                 const DrawOptions& options) {
  const ViewParams view{drawn_bounds(mesh), camera, std::max(width, 1u), std::max(height, 1u)};
  RgbaImage image = QM_TRY(draw_view(mesh, view, with_draw_resources(options, model, mesh)));
  // Uses the same `view` as the picture, so the annotations line up with the geometry.
  draw_overlay(image, view, annotation_overlay(model, view), kExportTextScale);
  return image;
}

Result<RgbaImage, PixelsError> render_model_image(const Model& model, const Camera& camera, std::uint32_t width,
                                                  std::uint32_t height, const DrawOptions& options) {
  QM_TRY(check_image_size(width, height));
  return render_view_image(model, build_meshes(model), camera, width, height, options);
}

DrawOptions export_draw_options(const Model& model, std::optional<DrawMode> mode) {
  DrawOptions options = view_draw_options(model);
  options.antialias = true;
  // A given mode also turns the textures off; without one, both settings stay as the model's view
  // has them.
  if (mode) {
    options.mode = *mode;
    options.textures = false;
  }
  return options;
}

Result<RgbaImage, PixelsError> render_view_limited(const Model& model, const Camera& camera, std::uint32_t width,
                                                   std::uint32_t height, std::optional<DrawMode> mode) {
  QM_TRY(check_image_size(width, height));
  return render_view_image(model, display_meshes(model), camera, width, height, export_draw_options(model, mode));
}

Result<void, PixelsError> render_view_limited_strips(const Model& model, const Camera& camera, std::uint32_t width,
                                                     std::uint32_t height, StripSink take,
                                                     std::optional<DrawMode> mode) {
  QM_TRY(check_image_size(width, height));
  const RenderMesh mesh = display_meshes(model);
  const ViewParams view{drawn_bounds(mesh), camera, width, height};
  // Made once for the whole picture and then drawn into each strip at its row offset, so a label
  // that crosses a strip border continues in the next one.
  const AnnotationOverlay overlay = annotation_overlay(model, view);
  return draw_view_strips(
      mesh, view, with_draw_resources(export_draw_options(model, mode), model, mesh),
      [&](RgbaImage& rows, std::uint32_t first_row) -> Result<void, PixelsError> {
        // Drawn before the rows are handed on, so `take` receives them with their annotations.
        draw_overlay({rows, static_cast<int>(first_row), static_cast<int>(height)}, view, overlay, kExportTextScale);
        return take(rows, first_row);
      });
}

}  // namespace qm
