#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "desktop/gpu/target.h"
#include "model/core/entity_set.h"
#include "render/display_scene.h"
#include "render/draw_options.h"
#include "render/overlay/annotation_overlay.h"

namespace qm::ui {

struct GpuSettings {
  bool antialiasing = true;
  std::uint32_t max_texture_size = 0;  ///< Texels a side; 0 is what the device allows.
};

/// All that one picture is made from.
struct GpuFrame {
  const DisplayScene& scene;  ///< The same object in every frame.
  ViewParams view;            ///< In pixels.
  double pixels_per_point = 1;
  const DrawOptions& options;  ///< Their widths count as points, and of their selection only the colour is read.
  const InstancePath& edit_path;
  const EntitySet& selection;
  std::uint64_t revision = 0;  ///< Moves with those two.
  AnnotationOverlay annotations{};
};

/// Draws the model on the GPU, in every style, into a texture of its own.
class ViewRenderer {
 public:
  explicit ViewRenderer(const GpuSettings& settings);
  ~ViewRenderer();

  /// Sends the GPU what differs from the frame before.
  void prepare(const GpuFrame& frame);

  /// Draws the frame that was prepared last. It fails when the driver does not take a shader.
  Result<void> draw();

  /// Holds the picture, rows from the top.
  const desktop::ColourTarget& target() const;

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace qm::ui
