#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "geom/mat.h"
#include "io/gltf/value.h"
#include "io/io_error.h"

namespace qm {

struct GltfNode {
  std::optional<std::string_view> name{};
  std::optional<std::uint64_t> mesh{};
  std::vector<std::uint64_t> children{};
  /// In the file's axes and unit.
  Mat4 transform{};
  /// The same for nodes that hold the same: one mesh, and children of the same shapes at the same transforms.
  std::size_t shape = 0;
};

/// The scene of a glTF file. It has no cycle and every index in it is in range.
struct GltfNodeTree {
  std::vector<std::uint64_t> roots;
  /// By the file's indices. Only those that the roots lead to are filled in.
  std::vector<GltfNode> nodes;
  /// For each shape, the number of paths from a root to a node of that shape.
  std::vector<std::uint64_t> shape_uses;
};

/// Reads the file's chosen scene, or without one all nodes that are no other's child. Refuses a scene that expands to
/// more placements than a model may have, as a few nodes that each list the next twice do.
IoResult<GltfNodeTree> read_node_tree(GltfValue root);

}  // namespace qm
