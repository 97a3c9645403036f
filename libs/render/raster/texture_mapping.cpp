/*
 * Finds texture coordinates for a triangle's pixels from three functions that are linear over the
 * screen, so that perspective costs just a division per pixel. `of` fits them once, `at` reads
 * them at a pixel and two neighbours, and `sample` turns the steps between those into a mip level.
 */
#include "render/raster/texture_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qm {

std::optional<TextureMapping> TextureMapping::of(const RasterView& view, const SeenTriangle& seen) {
  const std::array<Vec3, 3> corners = triangle_positions(view.mesh, *seen.triangle);
  const Vec3 side1 = corners[1] - corners[0];
  const Vec3 side2 = corners[2] - corners[0];
  const Vec3 normal = cross(side1, side2);
  const double area_squared = length_squared(normal);
  // Written as a negation so that NaN is turned away too.
  if (!(area_squared > 1e-24 && area_squared < kInfinity)) return std::nullopt;
  // Dotted with an offset from corner 0, each vector gives the weight of its corner: `weight1`
  // yields 1 for `side1` and 0 for `side2`.
  const Vec3 weight1 = cross(side2, normal) / area_squared;
  const Vec3 weight2 = cross(normal, side1) / area_squared;
  const auto uv = [&](std::size_t corner) {
    const Vec2f stored = view.mesh.uv(seen.side, seen.triangle->corners[corner]);
    return Vec2{stored.x, stored.y};
  };

  // Where a pixel's ray meets the triangle's plane, with the division left undone: that is linear over the screen.
  const auto homogeneous = [&](Vec2 pixel) {
    const Ray ray = view.projector.depth_ray(pixel);
    const Vec3 start = ray.origin - corners[0];
    const double w = dot(normal, ray.direction);
    const Vec3 hit = start * w - ray.direction * dot(normal, start);
    return at_height(uv(0) * w + (uv(1) - uv(0)) * dot(weight1, hit) + (uv(2) - uv(0)) * dot(weight2, hit), w);
  };
  const Vec3 here = homogeneous({0, 0});
  // Values at three corners of the picture fix a linear function; dividing by the width turns the
  // change across it into a step per pixel.
  const Vec3 right = (homogeneous({view.projector.width, 0}) - here) / view.projector.width;
  const Vec3 down = (homogeneous({0, view.projector.height}) - here) / view.projector.height;
  TextureMapping mapping;
  mapping.u_ = {{}, here.x, {right.x, down.x}};
  mapping.v_ = {{}, here.y, {right.y, down.y}};
  mapping.w_ = {{}, here.z, {right.z, down.z}};
  return mapping;
}

TextureMapping::Footprint TextureMapping::at(int x, int y) const {
  const auto uv_at = [&](Vec2 pixel) { return Vec2{u_.at(pixel), v_.at(pixel)} / w_.at(pixel); };
  const Vec2 uv = uv_at(pixel_centre(x, y));
  return {uv, uv_at(pixel_centre(x + 1, y)) - uv, uv_at(pixel_centre(x, y + 1)) - uv};
}

RgbaF TextureMapping::Footprint::sample(const DecodedTexture& texture) const {
  const auto texels_squared = [&](Vec2 step) {
    return static_cast<float>(length_squared(Vec2{step.x * texture.width, step.y * texture.height}));
  };
  // The longer step decides. A step of 4 texels is 16 squared, and log2(16) / 2 = 2 is the level;
  // steps of up to one texel stay at level 0.
  const float spread = std::max(texels_squared(right), texels_squared(down));
  return texture.sample({static_cast<float>(uv.x), static_cast<float>(uv.y), spread > 1 ? std::log2(spread) / 2 : 0});
}

}  // namespace qm
