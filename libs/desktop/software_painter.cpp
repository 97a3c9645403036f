/*
 * Paints a frame's triangles on the processor, in bands of rows that run side by side. The corners
 * of world blocks are placed first, once for each pair of block and view; after that the threads
 * only read them and the picture. A band lays down the background, then takes the draw calls in
 * their order, cut to its own rows. A triangle finds the span between its sides in each row and
 * blends texture times corner colour into it. No band writes another's rows, so how they are
 * shared out changes no pixel.
 */
#include "desktop/software_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "base/parallel.h"

namespace qm::desktop {
namespace {

constexpr std::size_t kRowsPerBand = 128;

/// Red, green, blue and alpha from 0 to 255.
using Channels = std::array<float, 4>;

/// The first pixel whose centre lies at or beyond `edge`, held within a range.
int first_pixel(double edge, int low, int high) {
  // An edge at 2.3 or 2.5 gives pixel 2, whose centre is 2.5, and one at 2.6 gives 3. The range is
  // checked before the cast, so a far-off edge cannot overflow an int, and NaN gives `low`.
  return edge > low ? (edge < high ? static_cast<int>(std::ceil(edge - 0.5)) : high) : low;
}

// Mixes the four texels around a point. Their centres lie at half steps: across a width of 2, u =
// 0.5 gives x = 0.5, half of column 0 and half of column 1. Points outside are held at the border
// texels.
Channels sample(const TextureData& texture, float u, float v) {
  const float x = std::clamp(u * texture.width - 0.5F, 0.0F, texture.width - 1.0F);
  const float y = std::clamp(v * texture.height - 0.5F, 0.0F, texture.height - 1.0F);
  const int column = static_cast<int>(x);
  const int row = static_cast<int>(y);
  const float right = x - column;
  const float down = y - row;
  const std::uint8_t* top = &texture.pixels[(static_cast<std::size_t>(row) * texture.width + column) * 4];
  // In the last row or column the clamp leaves a fraction of 0, so the neighbour past the end is
  // never read.
  const std::uint8_t* bottom = down > 0 ? top + static_cast<std::size_t>(texture.width) * 4 : top;
  const int next = right > 0 ? 4 : 0;
  Channels texel;
  for (int i = 0; i < 4; ++i) {
    const float upper = top[i] + (top[i + next] - top[i]) * right;
    const float lower = bottom[i] + (bottom[i + next] - bottom[i]) * right;
    texel[i] = upper + (lower - upper) * down;
  }
  return texel;
}

Channels tinted(const Channels& texel, const Channels& colour) {
  Channels result;
  for (int i = 0; i < 4; ++i) result[i] = texel[i] * colour[i] / 255;
  return result;
}

// The colours are kept unmultiplied by alpha. An opaque pixel stays opaque; otherwise, half
// opacity over a pixel that covers 0.2 gives 0.5 + 0.1 = 0.6, with five sixths of the new colour
// in it. The 0.5 added before each cast rounds to nearest.
void blend(std::uint8_t* pixel, const Channels& colour) {
  const float opacity = colour[3] / 255;
  if (pixel[3] == 255) {
    for (int i = 0; i < 3; ++i)
      pixel[i] = static_cast<std::uint8_t>(pixel[i] + (colour[i] - pixel[i]) * opacity + 0.5F);
    return;
  }
  // Over a pixel that is partly see-through, each colour counts for as much as it covers.
  const float beneath = pixel[3] / 255.0F * (1 - opacity);
  const float cover = opacity + beneath;
  // Nothing over nothing would divide by 0.
  if (cover <= 0) return;
  for (int i = 0; i < 3; ++i) {
    pixel[i] = static_cast<std::uint8_t>((colour[i] * opacity + pixel[i] * beneath) / cover + 0.5F);
  }
  pixel[3] = static_cast<std::uint8_t>(cover * 255 + 0.5F);
}

Channels channels_of(Rgba8 c) { return {c.r * 1.0F, c.g * 1.0F, c.b * 1.0F, c.a * 1.0F}; }

/// A triangle with its corners sorted from the top.
class Triangle {
 public:
  Triangle(const Vertex& a, const Vertex& b, const Vertex& c) : corners_{&a, &b, &c} {
    // Neighbours thus walk a shared edge from the same end. Which of two level corners comes first
    // does not matter, as a level edge is never evaluated.
    std::ranges::sort(corners_, {}, &Vertex::y);
  }

  void paint(RgbaImage& image, const PixelBox& clip, const TextureData& texture) const {
    const auto& [a, b, c] = corners_;
    // Twice the area, signed by the winding, which the sort may have turned. The weights below
    // divide by it, so the sign cancels.
    const double area = (double{b->x} - a->x) * (double{c->y} - a->y) - (double{b->y} - a->y) * (double{c->x} - a->x);
    // With three level corners the area is 0, so past this line `c` lies below `a` and the sides
    // can be divided by their heights.
    if (area == 0 || !std::isfinite(area)) return;
    const bool one_texel = a->u == b->u && a->u == c->u && a->v == b->v && a->v == c->v;
    const bool plain = one_texel && a->colour == b->colour && a->colour == c->colour;
    const Channels texel = sample(texture, a->u, a->v);
    const Rgba8 colours[] = {Rgba8::from_packed(a->colour), Rgba8::from_packed(b->colour),
                             Rgba8::from_packed(c->colour)};
    const Channels plain_colour = tinted(texel, channels_of(colours[0]));

    for (int y = first_pixel(a->y, clip.top, clip.bottom), end = first_pixel(c->y, clip.top, clip.bottom); y < end;
         ++y) {
      const double centre = y + 0.5;
      const double long_side = edge_at(*a, *c, centre);
      const double short_side = centre < b->y ? edge_at(*a, *b, centre) : edge_at(*b, *c, centre);
      const int left = first_pixel(std::min(long_side, short_side), clip.left, clip.right);
      const int right = first_pixel(std::max(long_side, short_side), clip.left, clip.right);
      if (plain) {
        fill_span(image, y, left, right, plain_colour);
        continue;
      }
      for (int x = left; x < right; ++x) {
        const double dx = x + 0.5 - a->x;
        const double dy = centre - a->y;
        // Weights of `b` and `c`; that of `a` is the rest. With corners (0, 0), (4, 0), (0, 4) the
        // area is 16 and the centre (0.5, 0.5) gives 2 / 16 = 0.125 for both.
        const auto of_b = static_cast<float>((dx * (c->y - a->y) - dy * (c->x - a->x)) / area);
        const auto of_c = static_cast<float>((dy * (b->x - a->x) - dx * (b->y - a->y)) / area);
        const auto blended = [&](float at_a, float at_b, float at_c) {
          return at_a + (at_b - at_a) * of_b + (at_c - at_a) * of_c;
        };
        const auto channel = [&](std::uint8_t Rgba8::*which) {
          // Rounding can carry a value slightly out of range, and a float below 0 must not reach
          // the cast in `blend`.
          return std::clamp(blended(colours[0].*which, colours[1].*which, colours[2].*which), 0.0F, 255.0F);
        };
        blend(image.at(x, y),
              tinted(one_texel ? texel : sample(texture, blended(a->u, b->u, c->u), blended(a->v, b->v, c->v)),
                     {channel(&Rgba8::r), channel(&Rgba8::g), channel(&Rgba8::b), channel(&Rgba8::a)}));
      }
    }
  }

 private:
  /// Two triangles that share an edge get the same numbers for it, so no pixel is left out or painted twice.
  static double edge_at(const Vertex& top, const Vertex& bottom, double y) {
    return top.x + (double{bottom.x} - top.x) * (y - top.y) / (double{bottom.y} - top.y);
  }

  static void fill_span(RgbaImage& image, int y, int left, int right, const Channels& colour) {
    if (colour[3] < 255) {
      for (int x = left; x < right; ++x) blend(image.at(x, y), colour);
      return;
    }
    // A full cover hides what lies beneath, so one blended pixel serves the whole span.
    std::uint8_t opaque[4] = {0, 0, 0, 255};
    blend(opaque, colour);
    for (int x = left; x < right; ++x) std::memcpy(image.at(x, y), opaque, 4);
  }

  std::array<const Vertex*, 3> corners_;
};

/// Where the view puts the corners of each of the picture's world blocks, by block and view.
using PlacedCorners = std::vector<std::pair<DrawCall::World, std::vector<Vertex>>>;

PlacedCorners place_corners(const DrawData& picture) {
  PlacedCorners placed;
  for (const DrawCall& call : picture.calls) {
    if (!call.world) continue;
    const auto same = [&](const auto& kept) {
      return kept.first.block == call.world->block && kept.first.view == call.world->view;
    };
    if (std::ranges::none_of(placed, same)) {
      placed.emplace_back(*call.world, place_world_corners(picture.world_views.at(call.world->view),
                                                           *picture.world_blocks.at(call.world->block)));
    }
  }
  return placed;
}

void paint_band(const DrawData& picture, const PlacedCorners& placed, RgbaImage& image, int top, int bottom) {
  const Rgba8 background = picture.background;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < picture.width; ++x) std::memcpy(image.at(x, y), &background, 4);
  }
  for (const DrawCall& call : picture.calls) {
    // Only the rows are cut here; left and right are the call's own and have to lie within the
    // picture.
    const PixelBox clip{call.clip.left, std::max(call.clip.top, top), call.clip.right,
                        std::min(call.clip.bottom, bottom)};
    if (clip.top >= clip.bottom || clip.left >= clip.right || call.texture->pixels.empty()) continue;
    const Vertex* vertices = nullptr;
    std::span<const std::uint16_t> indices;
    if (call.world) {
      // `place_corners` went through the same calls, so the pair is found.
      const auto corners = std::ranges::find_if(placed, [&](const auto& kept) {
        return kept.first.block == call.world->block && kept.first.view == call.world->view;
      });
      vertices = &corners->second[call.first_vertex];
      indices = std::span(picture.world_blocks[call.world->block]->indices).subspan(call.first_index, call.index_count);
    } else {
      vertices = &picture.vertices_of(call)[call.first_vertex];
      indices = std::span(picture.indices_of(call)).subspan(call.first_index, call.index_count);
    }
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      const Vertex& a = vertices[indices[i]];
      const Vertex& b = vertices[indices[i + 1]];
      const Vertex& c = vertices[indices[i + 2]];
      if (std::max({a.y, b.y, c.y}) < clip.top || std::min({a.y, b.y, c.y}) > clip.bottom) continue;
      Triangle(a, b, c).paint(image, clip, *call.texture);
    }
  }
}

}  // namespace

RgbaImage paint_in_software(const DrawData& picture) {
  RgbaImage image{static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), {}};
  image.pixels.resize(image.pixel_count() * 4);
  const PlacedCorners placed = place_corners(picture);
  parallel_runs(image.height, kRowsPerBand, [&](std::size_t top, std::size_t bottom) {
    paint_band(picture, placed, image, static_cast<int>(top), static_cast<int>(bottom));
  });
  return image;
}

}  // namespace qm::desktop
