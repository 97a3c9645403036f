#pragma once

#include <memory>

#include "desktop/gpu/texture.h"
#include "render/light/environment.h"

namespace qm::ui {

/// The lighting of the realistic look on the GPU. The panorama is sent only when the sky changes.
class ResidentSky {
 public:
  /// A wider panorama is reduced to `max_side`.
  explicit ResidentSky(std::uint32_t max_side);

  void assign(const RealisticEnvironment& environment);
  void bind() const;

 private:
  void upload_panorama();

  std::uint32_t max_side_;
  std::shared_ptr<const SkyLight> sky_;
  int skipped_levels_ = 0;
  desktop::GpuTexture panorama_;
  desktop::GpuTexture split_sum_;
  desktop::MirroredBuffer uniforms_;
};

}  // namespace qm::ui
