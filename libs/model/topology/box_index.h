#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geom/aabb.h"
#include "geom/segment.h"

namespace qm {

/// A changing set of boxes that can be searched by place, and whose copies share what neither has changed.
/// It is a B-tree that orders the boxes by size and then along a Z-order curve, with a bounding box at each node.
/// Boxes are kept in single precision, rounded outward, so a search may find a few too many. Empty ones are left out.
class BoxIndex {
 public:
  struct Item {
    std::uint64_t id = 0;
    Aabb box;
  };

  BoxIndex() = default;
  explicit BoxIndex(std::span<const Item> items);

  std::size_t size() const { return size_; }

  void insert(const Item& item);

  /// Takes out the item, which must be given with the box it was inserted with. False when it is not there.
  bool erase(const Item& item);

  bool contains(const Item& item) const;

  /// A box round all the boxes, rounded outward; empty when there are none.
  Aabb bounds() const;

  /// The ids of the boxes that meet `box`, in no particular order.
  std::vector<std::uint64_t> find_overlapping(const Aabb& box) const;

  /// The ids of the boxes that, grown by `margin`, the segment meets, in no particular order.
  std::vector<std::uint64_t> find_along(const Segment& segment, double margin) const;

 private:
  struct Node;

  std::shared_ptr<Node> root_;
  std::size_t size_ = 0;
};

}  // namespace qm
