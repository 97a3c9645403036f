#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "geom/box_tree.h"
#include "geom/segment.h"
#include "geom/triangulate.h"
#include "model/components/openings.h"
#include "model/core/entities.h"
#include "model/core/tag.h"

namespace qm {

/// An edge of a block, its ends among the block's points.
struct SnapEdge {
  EdgeId id;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
};

/// A face of a block: a run of the block's corners, the outer loop first and then the holes and openings, and a run of
/// its triangles, which number the face's own corners.
struct SnapFace {
  FaceId id;
  std::uint32_t first_corner = 0;
  std::uint32_t outer_count = 0;
  std::uint32_t corner_count = 0;
  std::uint32_t first_triangle = 0;
  std::uint32_t triangle_count = 0;
};

/// The visible edges and faces among one run of a container's ids, in id order. Each corner is held once, in `points`,
/// and the lists name them by number. A long list has a box tree over it; a short one is searched in full, which
/// finds the same.
/// Editing a large container costs only the blocks that it touches.
class SnapBlock {
 public:
  static constexpr std::uint64_t kIds = 8192;

  /// Of the ids from `number * kIds` on.
  SnapBlock(std::uint64_t number, const Entities& entities, const Tags& tags, const OpeningMap& openings);

  /// Whether these tags show and hide the same of it.
  bool agrees_with(const Tags& tags) const;

  std::uint64_t number() const { return number_; }
  std::span<const SnapEdge> edges() const { return edges_; }
  std::span<const SnapFace> faces() const { return faces_; }
  /// Of all its faces, hidden or not.
  std::span<const Vec3> loop_centres() const { return loop_centres_; }
  /// Around its edges and faces.
  const Aabb& bounds() const { return bounds_; }

  Segment ends(const SnapEdge& edge) const { return {points_[edge.a], points_[edge.b]}; }
  /// The face's corner `i`, of those of its outer loop and then of its holes.
  const Vec3& corner(const SnapFace& face, std::uint32_t i) const { return points_[corners_[face.first_corner + i]]; }
  std::span<const TriangleIndices> triangles(const SnapFace& face) const {
    return {triangles_.data() + face.first_triangle, face.triangle_count};
  }

  /// The numbers of the edges whose boxes pass `accept`, ascending. `accept` must hold for any box around one that it
  /// holds for.
  template <class Accept>
  std::vector<std::uint32_t> edges_where(const Accept& accept) const;
  /// Calls `visit(number)` for each face whose box passes `accept`, which may grow stricter as the visits go on.
  template <class Accept, class Visit>
  void visit_faces_where(const Accept& accept, Visit&& visit) const;

 private:
  /// Lists up to this long are searched without a tree.
  static constexpr std::size_t kScanned = 16;

  template <class Item>
  using BoxOf = Aabb (SnapBlock::*)(const Item&) const;

  Aabb edge_box(const SnapEdge& edge) const { return aabb_of(points_[edge.a], points_[edge.b]); }
  Aabb face_box(const SnapFace& face) const;

  /// Calls `visit(i, box)`, in order, for each item whose box a tree would hold: one that is neither empty nor NaN.
  template <class Item, class Visit>
  void for_each_box(std::span<const Item> items, BoxOf<Item> box_of, Visit&& visit) const;
  /// Calls `visit(i)` for each item whose box passes `accept`: through `tree` for a long list, in full for a short one.
  template <class Item, class Accept, class Visit>
  void visit_where(std::span<const Item> items, const BoxTree& tree, BoxOf<Item> box_of, const Accept& accept,
                   Visit&& visit) const;
  /// The tree over a long list, and none over a short one; either way `bounds_` grows around the items' boxes.
  template <class Item>
  BoxTree searchable(std::span<const Item> items, BoxOf<Item> box_of);

  std::uint64_t number_;
  std::vector<Vec3> points_;
  std::vector<SnapEdge> edges_;
  std::vector<SnapFace> faces_;
  std::vector<std::uint32_t> corners_;
  std::vector<TriangleIndices> triangles_;
  std::vector<Vec3> loop_centres_;
  BoxTree edge_tree_;  ///< Only over a long list.
  BoxTree face_tree_;
  Aabb bounds_;
  std::vector<std::pair<TagId, bool>> shown_tags_;  ///< For each tag that occurs in it, by id.
};

template <class Item, class Visit>
void SnapBlock::for_each_box(std::span<const Item> items, BoxOf<Item> box_of, Visit&& visit) const {
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const Aabb box = (this->*box_of)(items[i]);
    // Only a box that is neither empty nor NaN overlaps itself.
    if (box.overlaps(box)) visit(i, box);
  }
}

template <class Item, class Accept, class Visit>
void SnapBlock::visit_where(std::span<const Item> items, const BoxTree& tree, BoxOf<Item> box_of, const Accept& accept,
                            Visit&& visit) const {
  if (items.size() > kScanned) {
    tree.visit_where(accept, visit);
    return;
  }
  for_each_box(items, box_of, [&](std::uint32_t i, const Aabb& box) {
    if (accept(box)) visit(i);
  });
}

template <class Accept>
std::vector<std::uint32_t> SnapBlock::edges_where(const Accept& accept) const {
  std::vector<std::uint32_t> found;
  visit_where(edges(), edge_tree_, &SnapBlock::edge_box, accept, [&](std::uint32_t i) { found.push_back(i); });
  // A tree visits in its own order.
  std::ranges::sort(found);
  return found;
}

template <class Accept, class Visit>
void SnapBlock::visit_faces_where(const Accept& accept, Visit&& visit) const {
  visit_where(faces(), face_tree_, &SnapBlock::face_box, accept, visit);
}

/// What one container offers to snap to, in its own coordinates and without its instances: its edges and faces, in
/// blocks, and the centres of its arcs. All placements of the container share it, and it outlives every edit elsewhere
/// in the model.
class ContainerSnaps {
 public:
  /// Takes over from `earlier`, if there is one, the blocks in which nothing has changed.
  ContainerSnaps(const Entities& entities, const Tags& tags, OpeningMap openings, const ContainerSnaps* earlier);

  /// Whether building it from these would give the same.
  bool describes(const Entities& entities, const Tags& tags, const OpeningMap& openings) const;

  std::vector<std::shared_ptr<const SnapBlock>> blocks;  ///< In id order.
  std::vector<Vec3> centres;
  BoxTree centre_tree;
  Aabb bounds;

 private:
  void take_over_blocks(const ContainerSnaps& earlier, std::span<const std::uint64_t> numbers, const Tags& tags);

  Entities source_;
  OpeningMap openings_;
};

}  // namespace qm
