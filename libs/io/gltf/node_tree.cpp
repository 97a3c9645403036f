/*
 * Reads the node hierarchy of a glTF scene and finds which nodes have equal contents. TreeReader
 * goes down from the roots, reads each node after its children and numbers its shape, that is its
 * mesh together with the placed shapes of its children. A second pass, from parents to children,
 * counts how often each shape is placed and enforces the limit on placements. It depends on the
 * order recorded by the first.
 */
#include "io/gltf/node_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <ranges>
#include <utility>

#include <fmt/format.h>

#include "base/numeric.h"
#include "io/gltf/container.h"
#include "model/core/nesting.h"

namespace qm {
namespace {

Vec3 vec3_or(GltfValue value, const Vec3& fallback) {
  const auto numbers = value.numbers(3);
  return numbers ? Vec3{(*numbers)[0], (*numbers)[1], (*numbers)[2]} : fallback;
}

/// The rotation of a quaternion (x, y, z, w) of any length.
Mat4 quaternion_rotation(const std::vector<double>& q) {
  const double size = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A quaternion without a usable length gives the identity instead of a division by zero.
  if (size <= kMinVectorLength) return {};
  const double x = q[0] / size, y = q[1] / size, z = q[2] / size, w = q[3] / size;
  // The columns are where the axes go. For (0, 0, s, s) with s = sqrt(1/2), x goes to {0, 1, 0}: a
  // quarter turn about z.
  return mat4_from_axes({}, {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                        {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                        {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)});
}

IoResult<Mat4> node_local_matrix(GltfValue record) {
  // A matrix takes precedence over translation, rotation and scale. A malformed one is an error,
  // whereas those three fall back to their defaults.
  if (record["matrix"].exists()) {
    const auto by_column = record["matrix"].numbers(16);
    if (!by_column) return gltf_error("invalid node matrix");
    Mat4 transposed;
    std::ranges::copy(*by_column, transposed.m.begin());
    // glTF lists matrices by column, so the copy in storage order yields the transpose.
    return mat4_transpose(transposed);
  }
  const auto rotation = record["rotation"].numbers(4);
  // Points are scaled first, then rotated, then moved.
  return mat4_translation(vec3_or(record["translation"], {})) * (rotation ? quaternion_rotation(*rotation) : Mat4{}) *
         mat4_scale(vec3_or(record["scale"], {1, 1, 1}));
}

std::vector<std::uint64_t> parentless_nodes(GltfValue nodes) {
  std::vector<bool> is_child(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (const std::uint64_t child : nodes.element(i)["children"].indices()) {
      // A child out of range is passed over here; read_node reports it on reaching the parent.
      if (child < is_child.size()) is_child[child] = true;
    }
  }
  std::vector<std::uint64_t> roots;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!is_child[i]) roots.push_back(i);
  }
  return roots;
}

/// The number of `key` among the distinct keys met so far.
template <class Key>
std::size_t number_of(std::map<Key, std::size_t>& numbers, Key key) {
  // The size is taken before the insertion, so new keys are numbered 0, 1, 2 and so on, and a
  // known key keeps its number.
  return numbers.try_emplace(std::move(key), numbers.size()).first->second;
}

/// Reads each node once, however many paths lead to it.
class TreeReader {
 public:
  TreeReader(GltfValue records, std::vector<std::uint64_t> roots) : records_(records), progress_(records.size()) {
    tree_.roots = std::move(roots);
    // Sized once for good: read_node holds a reference into the nodes while it recurses, and
    // growth would leave it dangling.
    tree_.nodes.resize(records.size());
  }

  IoResult<GltfNodeTree> run() && {
    for (const std::uint64_t root : tree_.roots) QM_TRY(read_node(root, 0));
    QM_TRY(count_uses());
    return std::move(tree_);
  }

 private:
  struct Progress {
    bool entered = false;
    /// The number of the node's shape together with its transform, once it has been read.
    std::optional<std::size_t> placed_shape;
  };

  using MatrixBits = std::array<std::uint64_t, 16>;

  /// Returns the node's placed shape.
  IoResult<std::size_t> read_node(std::uint64_t index, int depth) {
    const bool exists = index < progress_.size();
    // A node reached again by another path is answered from here, which also keeps it from looking
    // like a cycle below.
    if (exists && progress_[index].placed_shape) return *progress_[index].placed_shape;
    if (depth > kMaxNestingDepth) return fail(IoError::model(kGltfImport, ModelError::nesting_too_deep()));
    if (!exists) return gltf_error(fmt::format("node {} does not exist", index));
    // Entered but without a placed shape means that the node is still being read, so it is its own
    // descendant: with 0 -> 1 -> 0, the second visit to 0 fails here.
    if (std::exchange(progress_[index].entered, true)) return gltf_error("the node hierarchy has a cycle");

    const GltfValue record = records_.element(index);
    GltfNode& node = tree_.nodes[index] = {record["name"].text(), record["mesh"].index(), record["children"].indices()};
    std::vector<std::size_t> contents;
    for (const std::uint64_t child : node.children) contents.push_back(QM_TRY(read_node(child, depth + 1)));
    node.transform = QM_TRY(node_local_matrix(record));
    // Name and transform are left out, so nodes that differ only in these share a shape. The order
    // of the children counts.
    node.shape = number_of(shapes_, {node.mesh, std::move(contents)});
    children_first_.push_back(index);
    // Bits are compared instead of doubles because a NaN would break the ordering of the map. The
    // price is that 0.0 and -0.0 count as different.
    return progress_[index].placed_shape.emplace(
        number_of(placed_shapes_, {node.shape, std::bit_cast<MatrixBits>(node.transform)}));
  }

  IoResult<> count_uses() {
    std::vector<std::uint64_t> paths(tree_.nodes.size());
    // A root listed twice is placed twice.
    for (const std::uint64_t root : tree_.roots) ++paths[root];
    tree_.shape_uses.resize(shapes_.size());
    std::uint64_t placements = 0;
    // Reversed, each parent comes before its children, so a node's paths are complete when it is
    // reached. If 0 has the children 1 and 2, and both have the child 3, the order is 0, 2, 1, 3,
    // and 3 ends with 2 paths.
    for (const std::uint64_t index : std::views::reverse(children_first_)) {
      placements = saturating_add(placements, paths[index]);
      if (placements > kMaxPlacements) return fail(IoError::limit(kGltfImport, "placements", kMaxPlacements));
      const GltfNode& node = tree_.nodes[index];
      // Cannot overflow, as the sum of all uses is within the limit just checked.
      tree_.shape_uses[node.shape] += paths[index];
      // Paths can double at each level, when a node lists the same child twice, so a few dozen
      // nodes could overflow a plain sum.
      for (const std::uint64_t child : node.children) paths[child] = saturating_add(paths[child], paths[index]);
    }
    return {};
  }

  GltfValue records_;
  GltfNodeTree tree_;
  std::vector<Progress> progress_;
  std::vector<std::uint64_t> children_first_;
  std::map<std::pair<std::optional<std::uint64_t>, std::vector<std::size_t>>, std::size_t> shapes_;
  std::map<std::pair<std::size_t, MatrixBits>, std::size_t> placed_shapes_;
};

}  // namespace

IoResult<GltfNodeTree> read_node_tree(GltfValue root) {
  // Without a `scene` the first one is read; if there is no such scene, the nodes that are
  // nobody's child serve as roots.
  const GltfValue scene = QM_TRY(root.array_field("scenes")).element(root["scene"].index().value_or(0));
  const GltfValue nodes = QM_TRY(root.array_field("nodes"));
  return TreeReader(nodes, scene.exists() ? scene["nodes"].indices() : parentless_nodes(nodes)).run();
}

}  // namespace qm
