#pragma once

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

/// A run of triangles with one texture and one clip box. Its indices count from `first_vertex`.
struct DrawCall {
  std::shared_ptr<const TextureData> texture;
  PixelBox clip;
  std::uint32_t first_vertex = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  /// Which of the picture's `blocks` holds the vertices and indices; none: the picture's own.
  std::optional<std::uint32_t> block = std::nullopt;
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
