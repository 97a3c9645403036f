#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "geom/vec.h"
#include "json/fwd.h"
#include "model/view/camera.h"
#include "render/draw_options.h"

namespace qm {
struct Model;
}

// Pictures of a model without a window, and the words in which the command line and the tools ask for them.
namespace qm::mcp {

inline constexpr std::uint32_t kMaxPictureSide = 4096;
/// How much of an unknown word an error quotes.
inline constexpr std::size_t kQuotedWordChars = 24;

struct ImageStyle {
  std::optional<DrawMode> mode{};  ///< None, which is called "textured", leaves it to the model's own style.
};

struct ViewPreset {
  std::string_view word;
  Vec3 direction;  ///< From the eye towards the target.
  Vec3 up = kUnitZ;
};

inline constexpr ViewPreset kIsoView{"iso", {-1, 1, -1}};

struct ImageOptions {
  std::uint32_t width = 1280;
  std::uint32_t height = 800;
  ImageStyle style{};
  std::optional<ViewPreset> view{};
  bool zoom_extents = false;
};

/// Both take any case, and white space around the word.
std::optional<ImageStyle> parse_style_word(std::string_view text);
std::optional<ViewPreset> parse_view_word(std::string_view text);

/// "style", "view", "zoom_extents", "width" and "height" as a caller gives them; an unknown style or view is an error.
Result<ImageOptions> image_options_from_params(const Json& params);

/// The model's camera, turned to the preset about its target and then moved to frame the model, as far as asked.
Camera image_camera(const Model& model, const ImageOptions& options);

/// A PNG file of the model as that camera sees it.
Result<Bytes> render_view_png(const Model& model, const ImageOptions& options);

}  // namespace qm::mcp
