#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/color.h"
#include "desktop/cursor.h"
#include "desktop/events.h"
#include "geom/vec.h"

namespace qm::desktop {

/// What the window knows at the start of a frame.
struct FrameInput {
  /// Seconds since the window opened.
  double time = 0;
  /// The window's inner size in points.
  Vec2 size;
  /// Pixels per point.
  double scale = 1;
  std::vector<Event> events = {};
};

/// A picture that triangles can be painted with.
struct TextureData {
  int width = 0;
  int height = 0;
  /// RGBA with straight alpha, rows from the top. Empty for a picture that lives on the GPU.
  std::vector<std::uint8_t> pixels = {};
  /// Raised by whoever changes the pixels, so that a copy on the GPU is renewed.
  std::uint64_t version = 0;
  /// When not 0: an OpenGL texture, owned by someone else, with premultiplied alpha.
  std::uint32_t gl_name = 0;
};

/// A corner of a triangle: position in pixels, texture coordinates from 0 to 1, and its colour as
/// `Rgba8::packed` gives it (its bytes in the order red, green, blue, alpha). It has no defaults, so that a frame's
/// corners are copied into place in one block.
struct Vertex {
  float x;
  float y;
  float u;
  float v;
  std::uint32_t colour;
};

/// The pixels from (left, top) up to, but not including, (right, bottom).
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// Triangles that stay as they are from frame to frame, which the pictures that show them share rather than copy.
/// Their indices count from the first vertex.
struct TriangleBlock {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
};

/// A corner whose place in the window follows the view, so that triangles painted over the world are sent once and
/// placed anew by the GPU in every frame. A point's corners lie (dx, dy) pixels from where the view shows `a`; a
/// line's lie at one end of the part of the segment from `a` to `b` that is seen, dx pixels along it and dy along its
/// normal to the right in the window (y points down).
struct WorldVertex {
  std::array<float, 3> a;
  std::array<float, 3> b;
  float line;  ///< 1 for the corner of a line, 0 for that of a point.
  float end;   ///< 1 at `b`, 0 at `a`.
  float dx;
  float dy;
  float u;
  float v;
  std::uint32_t colour;
};

/// Triangles of `WorldVertex` corners, shared by the frames that show them. Their indices count from the first corner.
struct WorldBlock {
  std::vector<WorldVertex> vertices;
  std::vector<std::uint16_t> indices;
};

/// How the window shows the world at one frame: the camera's frame, its lens, and where the view lies in the window.
struct WorldView {
  std::array<double, 3> eye{};
  std::array<double, 3> right{};
  std::array<double, 3> up{};
  std::array<double, 3> forward{};
  bool perspective = true;
  /// A line's part nearer than this depth is cut off; a point at or behind the eye of a perspective view is not shown.
  double near = 0;
  /// Half the view's size: in model units when parallel, else per unit of depth.
  double half_width = 1;
  double half_height = 1;
  double shift = 0;  ///< Vertical lens shift, in half heights.
  double width = 1;  ///< The view's size in points.
  double height = 1;
  /// The view's top-left corner in the window, in points, and the pixels per point.
  double left = 0;
  double top = 0;
  double scale = 1;
  /// A line with an end this many points or more from the view's corner is not shown.
  double farthest = 1e7;
  /// A line is cut to this box of the window, in points, before its corners are placed.
  double cut_left = 0;
  double cut_top = 0;
  double cut_right = 0;
  double cut_bottom = 0;
};

/// Where the view puts the corners of a block, as ordinary corners in pixels: what the GPU does with them, done by the
/// processor.
std::vector<Vertex> place_world_corners(const WorldView& view, const WorldBlock& block);

/// A run of triangles with one texture and one clip box. Its indices count from `first_vertex`.
struct DrawCall {
  std::shared_ptr<const TextureData> texture;
  PixelBox clip;
  std::uint32_t first_vertex = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  /// Which of the picture's `blocks` holds the vertices and indices; none: the picture's own.
  std::optional<std::uint32_t> block = std::nullopt;
  /// Which of the picture's `world_blocks` holds the corners and indices, placed by which of its `world_views`.
  struct World {
    std::uint32_t block = 0;
    std::uint32_t view = 0;
  };
  std::optional<World> world = std::nullopt;
};

/// The picture of one frame as triangles, back to front.
struct DrawData {
  int width = 0;
  int height = 0;
  Rgba8 background;
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<DrawCall> calls;
  std::vector<std::shared_ptr<const TriangleBlock>> blocks = {};
  std::vector<std::shared_ptr<const WorldBlock>> world_blocks = {};
  std::vector<WorldView> world_views = {};

  /// The vertices and indices that `call` counts in.
  const std::vector<Vertex>& vertices_of(const DrawCall& call) const {
    return call.block ? blocks.at(*call.block)->vertices : vertices;
  }
  const std::vector<std::uint16_t>& indices_of(const DrawCall& call) const {
    return call.block ? blocks.at(*call.block)->indices : indices;
  }
};

/// What a frame hands to the window.
struct FrameOutput {
  DrawData picture;
  Cursor cursor = Cursor::Arrow;
  /// Goes to the system clipboard.
  std::optional<std::string> copied_text;
  /// Seconds until the next frame is wanted even without input; none lets the window sleep.
  std::optional<double> repaint_after;
  /// Layout is still settling or input is still queued, so the next frame follows at once and this one need not show.
  bool provisional = false;
  /// Where text is being typed, in points, for the input method's candidate list.
  std::optional<Vec2> caret;
};

}  // namespace qm::desktop
