#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "desktop/gpu/buffer.h"

// How triangles become pixels, where their corners come from, and the calls that draw them.
namespace qm::desktop {

enum class DepthTest : std::uint8_t { Off, Less, Greater, GreaterOrEqual };

enum class Blend : std::uint8_t {
  Replace,
  Over,  ///< By the fragment's straight alpha. The target's alpha stays.
  /// In linear light, the fragment's first colour plus the target times its second.
  FilterAndAdd,
};

/// Added to each depth: so many of its smallest steps, and so many times its change from one pixel to the next.
struct DepthBias {
  float constant = 0;
  float slope = 0;
};

struct Pipeline {
  DepthTest depth_test = DepthTest::Off;
  bool writes_depth = false;
  Blend blend = Blend::Replace;
  DepthBias bias{};
  bool clamps_depth = false;  ///< What lies beyond the depth range is drawn at its end, and not cut off.
};

/// Holds for the draws that follow.
void set_pipeline(const Pipeline& pipeline);

enum class AttributeType : std::uint8_t { Float, Unorm8, Snorm16, Snorm10, Uint };

/// One input of a vertex shader, in its record.
struct VertexAttribute {
  AttributeType type;
  int components;
  std::size_t offset;
};

/// A list of records that feeds a vertex shader.
struct VertexStream {
  enum class Rate : std::uint8_t { PerVertex, PerInstance };
  Rate rate;
  std::size_t stride;
  std::vector<VertexAttribute> attributes;
};

/// The inputs of a vertex shader. Their locations count up from 0, stream after stream.
class VertexLayout {
 public:
  explicit VertexLayout(std::initializer_list<VertexStream> streams = {});

  /// Takes a buffer for each stream, and one of 32-bit indices if the draws that follow use them.
  void bind(std::initializer_list<const GpuBuffer*> streams = {}, const GpuBuffer* indices = nullptr) const;

 private:
  GlObject object_;
  std::vector<std::size_t> strides_;
};

enum class Primitive : std::uint8_t { Triangles, Lines };

/// One draw, as the GPU reads it from a buffer.
struct DrawCommand {
  std::uint32_t vertex_count, instance_count, first_vertex, first_instance;
};

struct IndexedDrawCommand {
  std::uint32_t index_count, instance_count, first_index, first_vertex, first_instance;
};

void draw_triangles(std::uint32_t vertex_count, std::uint32_t instance_count = 1);

/// Each draws a range of the commands in a buffer, in their order and in one call.
void draw_commands(const GpuBuffer& commands, RecordRange range, Primitive primitive);
void draw_indexed_commands(const GpuBuffer& commands, RecordRange range);

}  // namespace qm::desktop
