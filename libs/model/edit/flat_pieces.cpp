#include "model/edit/flat_pieces.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/disjoint_sets.h"
#include "geom/polygon.h"
#include "model/topology/coplanar.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using Ring = std::vector<VertexId>;

std::size_t shared_vertex_count(std::span<const VertexId> a, std::span<const VertexId> b) {
  if (a.size() > b.size()) std::swap(a, b);
  Ring sorted(a.begin(), a.end());
  std::ranges::sort(sorted);
  return std::ranges::count_if(b, [&](VertexId vertex) { return std::ranges::binary_search(sorted, vertex); });
}

/// Always makes the first join that the oldest piece allows. A joined piece counts as the newest.
class PieceJoiner {
 public:
  PieceJoiner(const Entities& entities, std::span<const std::array<VertexId, 3>> triangles)
      : entities_(entities), successors_(2 * triangles.size()) {
    for (const auto& triangle : triangles) {
      for (std::size_t i = 0; i < 3; ++i) side_owners_[{triangle[i], triangle[(i + 1) % 3]}] = pieces_.size();
      add_piece(Ring(triangle.begin(), triangle.end()));
    }
  }

  std::vector<Ring> run() && {
    while (!untried_.empty()) try_to_grow(untried_.extract(untried_.begin()).value());
    std::vector<Ring> rings;
    for (Piece& piece : pieces_) {
      if (!piece.ring.empty()) rings.push_back(std::move(piece.ring));
    }
    return rings;
  }

 private:
  struct Piece {
    /// Empty once the piece has gone into a larger one.
    Ring ring;
    /// The pieces that could not join this one, and may try again when it has grown.
    std::vector<std::size_t> refused;
  };

  void add_piece(Ring ring) {
    untried_.insert(pieces_.size());
    pieces_.push_back({std::move(ring), {}});
  }

  void try_to_grow(std::size_t piece) {
    const Ring& ring = pieces_[piece].ring;
    for (std::size_t side = 0; side < ring.size(); ++side) {
      const auto owner = side_owners_.find({ring[(side + 1) % ring.size()], ring[side]});
      if (owner == side_owners_.end()) continue;
      const std::size_t other = successors_.find(owner->second);
      if (other == piece) continue;
      if (std::optional<Ring> joined = splice_loops(ring, side, pieces_[other].ring); joined && is_flat(*joined)) {
        retire(piece);
        retire(other);
        return add_piece(*std::move(joined));
      }
      pieces_[other].refused.push_back(piece);
    }
  }

  /// Gives up `piece` for the one that is added next.
  void retire(std::size_t piece) {
    successors_.unite(piece, pieces_.size());
    const Piece retired = std::exchange(pieces_[piece], {});
    untried_.insert(retired.refused.begin(), retired.refused.end());
  }

  bool is_flat(const Ring& ring) const {
    const std::vector<Vec3> points = vertex_positions(entities_, ring);
    const std::optional<Plane> plane = polygon_normal(points);
    return plane && polygon_lies_in_plane(points, {}, *plane);
  }

  const Entities& entities_;
  std::vector<Piece> pieces_;
  std::set<std::size_t> untried_;
  /// The triangle that runs from one vertex to another, and the piece that each triangle is part of by now.
  std::map<std::pair<VertexId, VertexId>, std::size_t> side_owners_;
  DisjointSets successors_;
};

}  // namespace

std::optional<Ring> splice_loops(std::span<const VertexId> a, std::size_t side, std::span<const VertexId> b) {
  const std::size_t after = (side + 1) % a.size();
  const std::size_t in_b = std::ranges::find(b, a[after]) - b.begin();
  if (in_b == b.size() || b[(in_b + 1) % b.size()] != a[side] || shared_vertex_count(a, b) != 2) return std::nullopt;

  Ring joined(a.size());
  std::ranges::rotate_copy(a, a.begin() + after, joined.begin());
  for (std::size_t step = 2; step < b.size(); ++step) joined.push_back(b[(in_b + step) % b.size()]);
  return joined;
}

std::vector<Ring> join_flat_pieces(const Entities& entities, std::span<const std::array<VertexId, 3>> triangles) {
  return PieceJoiner(entities, triangles).run();
}

}  // namespace qm
