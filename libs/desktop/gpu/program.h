#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/result.h"
#include "desktop/gpu/gl_object.h"

namespace qm::desktop {

/// Linked shaders. An error is the driver's complaint about them.
class GpuProgram {
 public:
  GpuProgram() = default;

  static Result<GpuProgram> for_drawing(const std::string& vertex_glsl, const std::string& fragment_glsl);
  static Result<GpuProgram> for_computing(const std::string& glsl);

  void use() const;

  /// Runs so many work groups of a computing program. All that follows sees what they wrote.
  void dispatch(std::array<unsigned, 3> groups) const;

  /// The name that the driver's messages give it.
  void label(std::string_view text) const { object_.label(text); }

 private:
  explicit GpuProgram(GlObject object) : object_(std::move(object)) {}

  GlObject object_;
};

/// Hands the driver all the work asked of it so far, without waiting for any of it.
void flush_gpu_work();

}  // namespace qm::desktop
