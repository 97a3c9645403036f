#pragma once

#include "desktop/gpu/texture.h"

// What is drawn into. Clip depth runs from 0 to 1, and a clip y of -1 is the first row.
namespace qm::desktop {

/// Colour and depth, with one sample to a pixel or more.
class ColourTarget {
 public:
  /// It gets one sample where the device does not offer `samples`.
  ColourTarget(int width, int height, int samples);

  /// Draws go here from now on. The depth is cleared; the colours are all to be drawn.
  void begin(float depth) const;
  /// Blends the samples into `picture`.
  void resolve() const;

  const GpuTexture& picture() const { return picture_; }
  int samples() const { return samples_; }

 private:
  int samples_;
  GlObject colour_;
  GlObject depth_;
  GlObject resolved_;
  GlObject framebuffer_;
  GlObject resolved_framebuffer_;
  GpuTexture picture_;
};

/// A square of depths alone, such as a shadow map.
class DepthTarget {
 public:
  explicit DepthTarget(int side);

  /// Draws go here from now on, starting from this depth.
  void begin(float depth) const;

  const GpuTexture& depths() const { return depths_; }

 private:
  GpuTexture depths_;
  GlObject framebuffer_;
};

}  // namespace qm::desktop
