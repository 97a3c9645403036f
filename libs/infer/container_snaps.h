#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "geom/box_tree.h"
#include "geom/segment.h"
#include "geom/triangulate.h"
#include "model/components/openings.h"
#include "model/core/entities.h"
#include "model/core/tag.h"

namespace qm {

struct SnapEdge {
  EdgeId id;
  Segment ends;
};

struct SnapFace {
  FaceId id;
  std::vector<Vec3> points{};  ///< The outer loop, then the holes and openings.
  std::size_t outer_count = 0;
  std::vector<TriangleIndices> triangles{};

  std::span<const Vec3> outer() const { return {points.data(), outer_count}; }
};

/// The visible edges and faces among one run of a container's ids, in id order, each list with a box tree over it.
/// Editing a large container costs only the blocks that it touches.
struct SnapBlock {
  static constexpr std::uint64_t kIds = 8192;

  /// Of the ids from `number * kIds` on.
  SnapBlock(std::uint64_t number, const Entities& entities, const Tags& tags, const OpeningMap& openings);

  /// Whether these tags show and hide the same of it.
  bool agrees_with(const Tags& tags) const;

  std::uint64_t number;
  std::vector<SnapEdge> edges;
  std::vector<SnapFace> faces;
  std::vector<Vec3> loop_centres;  ///< Of all its faces, hidden or not.
  BoxTree edge_tree;
  BoxTree face_tree;
  std::map<TagId, bool> shown_tags;  ///< For each tag that occurs in it.
};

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
