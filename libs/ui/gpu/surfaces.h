#pragma once

#include <array>
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "desktop/gpu/texture.h"
#include "mesh/render_mesh.h"
#include "render/draw_options.h"

namespace qm {
struct DecodedTexture;
}

namespace qm::ui {

/// How one side of a face is drawn, beyond what its vertices say. Sides with equal surfaces are drawn together.
struct Surface {
  enum class Sides : std::uint32_t { Both, Front, Back };

  bool translucent = false;
  std::optional<MaterialId> material{};             ///< Only in the realistic look.
  std::shared_ptr<const DecodedTexture> texture{};  ///< Null when none is shown.
  Sides sides = Sides::Both;

  auto operator<=>(const Surface&) const = default;
};

Surface surface_of(const RenderMesh& mesh, const MeshFace& face, FaceSide side, const DrawOptions& options);

/// The uniforms and textures of a list of surfaces. A texture is sent once, and stays while a surface has it.
class ResidentSurfaces {
 public:
  /// A larger texture is sent from its first level that fits.
  explicit ResidentSurfaces(std::uint32_t max_side);

  void assign(std::span<const Surface> surfaces, const RealisticScene* realistic);

  /// Makes the draws that follow use a surface of the list. Returns whether it has any map.
  bool bind(std::size_t index) const;

 private:
  using Textures = std::map<std::shared_ptr<const DecodedTexture>, desktop::GpuTexture>;

  const desktop::GpuTexture* resident(const std::shared_ptr<const DecodedTexture>& texture, Textures& earlier);

  std::uint32_t max_side_;
  desktop::GpuTexture white_;
  Textures textures_;
  std::vector<std::array<const desktop::GpuTexture*, 5>> maps_;
  desktop::MirroredBuffer uniforms_;
};

}  // namespace qm::ui
