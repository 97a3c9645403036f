#pragma once

#include <string>

#include "base/result.h"
#include "desktop/gpu/gl_object.h"

namespace qm::desktop {

/// Linked shaders. An error is the driver's complaint about them.
class GpuProgram {
 public:
  GpuProgram() = default;

  static Result<GpuProgram> for_drawing(const std::string& vertex_glsl, const std::string& fragment_glsl);

  void use() const;

 private:
  explicit GpuProgram(GlObject object) : object_(std::move(object)) {}

  GlObject object_;
};

}  // namespace qm::desktop
