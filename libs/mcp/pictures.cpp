/*
 * Turns words and JSON parameters into picture options, and renders a model to PNG with them. The
 * parsers normalise a word and look it up in a constant table. Rendering starts from the model's
 * camera, applies the preset and the framing, draws at the asked size and encodes the pixels.
 */
#include "mcp/pictures.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/params.h"
#include "image/encode.h"
#include "model/core/walk.h"
#include "render/camera/navigation.h"
#include "render/camera/zoom_extents.h"
#include "render/render_image.h"

namespace qm::mcp {
namespace {

// A smaller side is raised to this: a width of 5 becomes 16, just as 10000 comes down to 4096.
constexpr double kMinPictureSide = 16;

struct StyleWord {
  std::string_view word;
  std::optional<DrawMode> mode{};
};

// Entries must be lower case with underscores, the form that parse_style_word gives its input; any
// other spelling here would never match.
constexpr StyleWord kStyleWords[]{
    {"textured"},
    {"textures"},
    {"shaded_with_textures"},
    {"shaded", DrawMode::Shaded},
    {"wireframe", DrawMode::Wireframe},
    {"wire", DrawMode::Wireframe},
    {"hidden_line", DrawMode::HiddenLine},
    {"hiddenline", DrawMode::HiddenLine},
    {"hidden", DrawMode::HiddenLine},
    {"xray", DrawMode::XRay},
    {"x_ray", DrawMode::XRay},
    {"back_edges", DrawMode::BackEdges},
    {"backedges", DrawMode::BackEdges},
    {"realistic", DrawMode::Realistic},
    {"pbr", DrawMode::Realistic},
};

// Top and bottom bring their own up vector, since they look along Z and the default up would be
// parallel to the view.
constexpr ViewPreset kViewPresets[]{
    {"top", -kUnitZ, kUnitY}, {"bottom", kUnitZ, -kUnitY}, {"front", kUnitY}, {"back", -kUnitY},
    {"left", kUnitX},         {"right", -kUnitX},          kIsoView,
};

// Keeps the target and the eye's distance from it. The direction is divided by its length because
// a preset need not be a unit vector: for "iso", an eye 10 away from a target at the origin lands
// near (5.77, -5.77, 5.77).
Camera view_preset_camera(const Camera& camera, const ViewPreset& preset) {
  Camera turned = camera;
  turned.eye = camera.target - preset.direction / length(preset.direction) * distance(camera.eye, camera.target);
  turned.up = preset.up;
  return accepted_camera(turned, camera);
}

std::uint32_t picture_side(const Json& params, std::string_view key, std::uint32_t fallback) {
  const auto side = param_number(params, key);
  // Infinity and NaN take the fallback like a missing side; NaN would pass through the clamp, and
  // its cast to an integer is undefined.
  if (!side || !std::isfinite(*side)) return fallback;
  return static_cast<std::uint32_t>(std::clamp<double>(*side, kMinPictureSide, kMaxPictureSide));
}

Result<Bytes, PixelsError> draw_png(const Model& model, const ImageOptions& options) {
  const Camera camera = image_camera(model, options);
  return encode_image_png(
      QM_TRY(render_view_limited(model, camera, options.width, options.height, options.style.mode)));
}

}  // namespace

std::optional<ImageStyle> parse_style_word(std::string_view text) {
  // " Hidden-Line " becomes "hidden_line".
  const std::string word = replace_all(ascii_lower(trim(text)), "-", "_");
  const StyleWord* found = std::ranges::find(kStyleWords, word, &StyleWord::word);
  // A found word may still carry no mode: "textured" gives a style with an empty mode, which
  // differs from the nullopt of an unknown word.
  return found == std::end(kStyleWords) ? std::nullopt : std::optional(ImageStyle{found->mode});
}

std::optional<ViewPreset> parse_view_word(std::string_view text) {
  constexpr std::string_view kPrefix = "view_";
  std::string word = ascii_lower(trim(text));
  // The prefix is optional, so "View_Top" and "top" give the same preset.
  if (word.starts_with(kPrefix)) word.erase(0, kPrefix.size());
  const ViewPreset* found = std::ranges::find(kViewPresets, word, &ViewPreset::word);
  return found == std::end(kViewPresets) ? std::nullopt : std::optional(*found);
}

Result<ImageOptions> image_options_from_params(const Json& params) {
  const auto unknown = [](std::string_view what, std::string_view word) {
    return fmt::format("unknown {} `{}`", what, first_chars(word, kQuotedWordChars));
  };
  ImageOptions options{.zoom_extents = param_flag(params, "zoom_extents") == true};
  if (const auto word = param_text(params, "style")) {
    options.style = QM_TRY(ok_or(parse_style_word(*word), unknown("style", *word)));
  }
  if (const auto word = param_text(params, "view")) {
    options.view = QM_TRY(ok_or(parse_view_word(*word), unknown("view", *word)));
  }
  options.width = picture_side(params, "width", options.width);
  options.height = picture_side(params, "height", options.height);
  return options;
}

Camera image_camera(const Model& model, const ImageOptions& options) {
  Camera camera = usable_camera(model.camera);
  // The preset comes before the framing, which has to fit the model to the direction finally
  // looked in.
  if (options.view) camera = view_preset_camera(camera, *options.view);
  if (!options.zoom_extents) return camera;
  const Aabb bounds = model_bounds(model);
  // An empty model has nothing to frame, so its camera stays as it is.
  return bounds.empty() ? camera : zoom_extents_camera({bounds, camera, options.width, options.height}, model);
}

Result<Bytes> render_view_png(const Model& model, const ImageOptions& options) {
  return map_error(draw_png(model, options), [](const PixelsError& error) { return error.message(); });
}

}  // namespace qm::mcp
