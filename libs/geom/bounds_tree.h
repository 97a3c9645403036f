#pragma once

#include <cstddef>
#include <vector>

#include "geom/aabb.h"

namespace qm {

/// The box around a list of boxes, kept as a tree of unions, so that changing one box, or asking for the box around
/// a run of them, costs the depth of the tree.
class BoundsTree {
 public:
  BoundsTree() = default;
  explicit BoundsTree(std::vector<Aabb> boxes);

  std::size_t size() const { return size_; }
  void set(std::size_t index, const Aabb& box);

  /// Around all boxes; empty when there are none.
  Aabb bounds() const { return within(0, size_); }
  /// Around the boxes from `begin` to before `end`.
  Aabb within(std::size_t begin, std::size_t end) const;

 private:
  /// Node 1 joins all; node `n` joins `2n` and `2n + 1`; the boxes themselves follow the inner nodes.
  std::size_t size_ = 0;
  std::vector<Aabb> nodes_;
};

}  // namespace qm
