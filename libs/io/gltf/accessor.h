#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "geom/vec.h"
#include "io/gltf/container.h"
#include "io/gltf/document.h"
#include "io/io_error.h"

namespace qm {

/// Reads the elements of an accessor straight from their buffer, within which they are known to lie.
struct GltfAccessor {
  std::size_t count = 0;
  /// Of each element.
  std::size_t components = 0;
  GltfComponent type = GltfComponent::Float;
  bool normalized = false;
  /// From the first element on. Empty when the accessor has no buffer view, and all its values are zero.
  ByteView bytes{};
  std::size_t stride = 0;

  double value(std::size_t element, std::size_t component) const;
  Vec2 vec2(std::size_t element) const { return {value(element, 0), value(element, 1)}; }
  Vec3 vec3(std::size_t element) const { return {value(element, 0), value(element, 1), value(element, 2)}; }
};

IoResult<GltfAccessor> read_accessor(const GltfDocument& document, std::uint64_t index);

/// The record of a buffer view.
IoResult<GltfValue> find_buffer_view(const GltfDocument& document, std::uint64_t index);

/// The bytes of a buffer view.
IoResult<ByteView> buffer_view_bytes(const GltfDocument& document, std::uint64_t index);

}  // namespace qm
