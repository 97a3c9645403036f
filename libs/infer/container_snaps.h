#pragma once

#include <cstddef>
#include <map>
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

/// What one container offers to snap to, in its own coordinates and without its instances: the visible edges and
/// faces in id order, and the centres of its arcs. Each list has a box tree over it. All placements of the container
/// share it, and it outlives every edit elsewhere in the model.
class ContainerSnaps {
 public:
  ContainerSnaps(const Entities& entities, const Tags& tags, OpeningMap openings);

  /// Whether building it from these would give the same.
  bool describes(const Entities& entities, const Tags& tags, const OpeningMap& openings) const;

  std::vector<SnapEdge> edges;
  std::vector<SnapFace> faces;
  std::vector<Vec3> centres;
  BoxTree edge_tree;
  BoxTree face_tree;
  BoxTree centre_tree;
  Aabb bounds;

 private:
  void index_edges();
  void index_faces();
  void index_centres();

  template <class Attrs>
  bool shows(const Attrs& attrs) const {
    return !attrs.hidden && shown_tags_.at(attrs.tag);
  }

  Entities source_;
  OpeningMap openings_;
  std::map<TagId, bool> shown_tags_;  ///< For each tag that occurs in the container.
};

}  // namespace qm
