/*
 * Decides how the sides of faces look and keeps the matching textures and uniforms on the GPU.
 * `surface_of` reduces a face side to a material, a texture and whether it is translucent.
 * `assign` takes a list of such surfaces, and `bind` selects one by its index in that list.
 */
#include "ui/gpu/surfaces.h"

#include <algorithm>
#include <utility>

#include "render/realistic_scene.h"
#include "render/texture/decoded_texture.h"
#include "ui/gpu/shaders.h"

namespace qm::ui {
namespace {

using desktop::GpuTexture;

/// The block `Surface` of shaders/surface.glsl.
struct SurfaceUniforms {
  LinearRgb emission;
  float normal_scale, metallic, roughness, transmission, f0;
  Surface::Sides sides;
  std::uint32_t textured, bumpy;
  // Fills the record up to the alignment of uniform offsets, as `bind` starts at a multiple of the
  // record size. A new field has to take its words from here.
  std::array<std::uint32_t, 53> padding{};
};
static_assert(sizeof(SurfaceUniforms) == desktop::GpuBuffer::kUniformAlignment);

const RealisticMaterial& material_of(std::optional<MaterialId> id, const RealisticScene* realistic) {
  // Static, so that the returned reference stays valid when there is no such material.
  static const RealisticMaterial kPlain;
  return id && realistic && realistic->materials.contains(*id) ? realistic->materials.at(*id) : kPlain;
}

bool has_translucent_colour(const MeshFace& face, FaceSide side, const DrawOptions& options) {
  if (options.mode == DrawMode::HiddenLine) return false;
  // The monochrome colours replace those of faces with a source; a section fill keeps its own.
  if (!options.monochrome || !face.source) return face.side(side).color.a < 255;
  return (side == FaceSide::Front ? options.monochrome->front : options.monochrome->back).a < 255;
}

GpuTexture upload(const DecodedTexture& texture, std::uint32_t max_side) {
  // The last level is kept even when it exceeds the limit, so there is something to show.
  std::span levels(texture.levels);
  while (levels.size() > 1 && std::max(levels[0].width, levels[0].height) > max_side) levels = levels.subspan(1);
  GpuTexture resident({.width = static_cast<int>(levels[0].width),
                       .height = static_cast<int>(levels[0].height),
                       .levels = static_cast<int>(levels.size()),
                       .wrap = desktop::TextureWrap::Repeat});
  for (std::size_t i = 0; i < levels.size(); ++i) resident.write(static_cast<int>(i), levels[i].pixels);
  return resident;
}

}  // namespace

Surface surface_of(const RenderMesh& mesh, const MeshFace& face, FaceSide side, const DrawOptions& options) {
  Surface surface;
  if (const auto slot = face.side(side).material) {
    const MeshMaterial& material = mesh.materials[*slot];
    if (options.realistic_scene) surface.material = material.id;
    if (options.texture_set && options.shows_textures())
      surface.texture = find_texture(*options.texture_set, material.image);
  }
  // One reason is enough to make a side translucent, and the material counts only with a realistic
  // scene, since its id is otherwise unset.
  surface.translucent = face.hidden || options.mode == DrawMode::XRay || has_translucent_colour(face, side, options) ||
                        (surface.texture && surface.texture->has_alpha) ||
                        material_of(surface.material, options.realistic_scene.get()).pbr.transmission > 0;
  return surface;
}

ResidentSurfaces::ResidentSurfaces(std::uint32_t max_side) : max_side_(max_side), white_(desktop::TextureShape{}) {
  // One opaque white texel, which stands in for absent maps.
  white_.write(0, Bytes(4, 255));
}

const GpuTexture* ResidentSurfaces::resident(const std::shared_ptr<const DecodedTexture>& texture, Textures& earlier) {
  if (!texture) return &white_;
  // Moves the texture over from the last assignment without another upload. On a second request
  // the extracted node is empty, inserting it does nothing, and the texture is found in
  // `textures_`. Nodes do not move, so the returned pointers outlast later insertions.
  textures_.insert(earlier.extract(texture));
  if (!textures_.contains(texture)) textures_.emplace(texture, upload(*texture, max_side_));
  return &textures_.at(texture);
}

void ResidentSurfaces::assign(std::span<const Surface> surfaces, const RealisticScene* realistic) {
  // Whatever is not claimed from `earlier` is released when this function returns.
  Textures earlier = std::exchange(textures_, {});
  std::vector<SurfaceUniforms> uniforms;
  maps_.clear();
  for (const Surface& surface : surfaces) {
    const auto& [pbr, finish, relief, occlusion, emission] = material_of(surface.material, realistic);
    uniforms.push_back({emitted_light(pbr), pbr.normal_scale, pbr.metallic, pbr.roughness, pbr.transmission,
                        dielectric_f0(pbr.ior), surface.sides, surface.texture != nullptr, relief != nullptr});
    // The order sets the texture units: `bind` counts up from `kFirstMapUnit`, where five units
    // are reserved.
    maps_.push_back({resident(surface.texture, earlier), resident(finish, earlier), resident(relief, earlier),
                     resident(occlusion, earlier), resident(emission, earlier)});
  }
  uniforms_.assign(desktop::record_bytes(uniforms));
}

bool ResidentSurfaces::bind(std::size_t index) const {
  uniforms_.buffer().bind_as_uniforms(kSurfaceBinding, index * sizeof(SurfaceUniforms), sizeof(SurfaceUniforms));
  unsigned unit = kFirstMapUnit;
  for (const GpuTexture* map : maps_[index]) map->bind(unit++);
  // Tells whether the surface has a map of its own, as opposed to five white ones.
  return std::ranges::any_of(maps_[index], [&](const GpuTexture* map) { return map != &white_; });
}

}  // namespace qm::ui
