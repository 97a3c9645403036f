#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/gltf/accessor.h"
#include "io/gltf/container.h"
#include "io/gltf/document.h"

namespace qm {

/// A run of triangles with one material. Its optional attributes have an element for each position.
struct GltfPrimitive {
  GltfMode mode = GltfMode::Triangles;
  GltfAccessor positions{};
  std::optional<GltfAccessor> texture_coordinates{};
  std::optional<GltfAccessor> normals{};
  std::optional<GltfAccessor> indices{};
  std::optional<MaterialId> material{};

  std::size_t triangle_count() const;
  /// The elements at the triangle's corners; none when an index names no position.
  std::optional<std::array<std::uint32_t, 3>> triangle(std::size_t number) const;
};

/// None for a primitive that holds no triangles, such as one of points or lines.
IoResult<std::optional<GltfPrimitive>> read_primitive(GltfDocument& document, GltfValue record);

}  // namespace qm
