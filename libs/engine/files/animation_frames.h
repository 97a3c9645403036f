#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/session.h"
#include "render/draw_options.h"

// A model's scene animation as a numbered series of PNG files.
namespace qm {

inline constexpr double kMinAnimationFps = 1;
inline constexpr double kMaxAnimationFps = 120;
inline constexpr std::uint64_t kMaxAnimationFrames = 20'000;

/// A rate or a count that is out of range is brought into it.
struct AnimationOptions {
  double fps = 24;
  std::uint64_t max_frames = 10'000;
  bool loop = false;  ///< End with the transition back to the first scene.
  std::uint32_t width = 1600;
  std::uint32_t height = 1000;
  std::optional<DrawMode> mode{};  ///< In place of each scene's own face style and its textures.
};

/// The file of the frame `index`, counted from 0: "out/walk_0001.png" for "out/walk.png".
std::string animation_frame_path(std::string_view path, std::uint64_t index);

/// Draws and writes one frame after another, and gives their paths. After a failure the earlier frames remain.
Result<std::vector<std::string>> write_animation_frames(const Model& model, std::string_view path,
                                                        const AnimationOptions& options, const FileOutput& write);

}  // namespace qm
