#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/gpu/program.h"

namespace qm::ui {

/// The texture units and uniform blocks that the shaders name.
enum TextureUnit : unsigned {
  kShadowMapUnit,
  kSelectionUnit,
  kEdgesUnit,
  kFirstMapUnit,
  kPanoramaUnit = kFirstMapUnit + 5,
  kSplitSumUnit
};
enum UniformBinding : unsigned { kViewBinding, kSurfaceBinding, kEnvironmentBinding };

/// The embedded file `gpu/{folder}/{name}`, each of its `#include "file"` lines replaced by that file of the same
/// folder: GLSL has no #include of its own.
std::string shader_source(std::string_view folder, std::string_view name);

/// Two files of shaders/, by the first part of their names, and the macros to compile them with.
struct ShaderVariant {
  std::string_view vertex;
  std::string_view fragment;
  std::vector<std::string_view> macros{};

  ShaderVariant with(std::string_view macro, bool wanted = true) const;
  auto operator<=>(const ShaderVariant&) const = default;
};

/// Compiles each variant when it is first drawn with. A feature that is off thus costs nothing for each pixel.
class Shaders {
 public:
  /// Makes the variant the one that draws.
  Result<void> use(const ShaderVariant& variant);

 private:
  std::map<ShaderVariant, desktop::GpuProgram> programs_;
};

}  // namespace qm::ui
