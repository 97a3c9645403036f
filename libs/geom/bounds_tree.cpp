/*
 * Keeps the joined boxes in one array with the given boxes from `size_` on: the constructor and
 * `set` rejoin parents from their children upwards, and `within` climbs from both ends of a run.
 */
#include "geom/bounds_tree.h"

#include "base/check.h"

namespace qm {

BoundsTree::BoundsTree(std::vector<Aabb> boxes) : size_(boxes.size()), nodes_(size_) {
  nodes_.insert(nodes_.end(), boxes.begin(), boxes.end());
  for (std::size_t node = size_; node-- > 1;) {
    nodes_[node] = nodes_[2 * node];
    nodes_[node].add(nodes_[2 * node + 1]);
  }
}

void BoundsTree::set(std::size_t index, const Aabb& box) {
  QM_CHECK(index < size_);
  std::size_t node = size_ + index;
  nodes_[node] = box;
  for (node /= 2; node >= 1; node /= 2) {
    nodes_[node] = nodes_[2 * node];
    nodes_[node].add(nodes_[2 * node + 1]);
  }
}

Aabb BoundsTree::within(std::size_t begin, std::size_t end) const {
  QM_CHECK(begin <= end && end <= size_);
  Aabb box;
  for (begin += size_, end += size_; begin < end; begin /= 2, end /= 2) {
    // An odd node is a right child whose parent reaches outside the run, so it is added by itself.
    if (begin % 2 == 1) box.add(nodes_[begin++]);
    if (end % 2 == 1) box.add(nodes_[--end]);
  }
  return box;
}

}  // namespace qm
