#include "model/solids/surface_cuts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <numeric>

#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"
#include "model/solids/snap.h"

namespace qm {
namespace {

/// Gathers points into clusters, each at the place of its most firmly snapped member, the earliest of equals.
std::vector<Vec3> weld_cut_points(std::span<const CutPoint> points) {
  std::vector<Aabb> boxes;
  for (const CutPoint& point : points) boxes.push_back({point.position, point.position});
  const BoxTree tree(boxes);

  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, std::greater{}, [&](std::size_t i) { return points[i].kind; });

  std::vector<Vec3> welded(points.size());
  std::vector<bool> placed(points.size());
  for (const std::size_t leader : order) {
    if (placed[leader]) continue;
    const Vec3& place = points[leader].position;
    tree.visit_overlapping(boxes[leader].grown(kTolerance), [&](std::uint32_t member) {
      if (placed[member] || distance(points[member].position, place) > kTolerance) return;
      welded[member] = place;
      placed[member] = true;
    });
  }
  return welded;
}

}  // namespace

ModelResult<SurfaceCuts> cut_surfaces(const SolidOperand& first, const SolidOperand& second, WorkBudget& budget) {
  // Cut n lies between the faces of pair n and runs from end 2n to end 2n + 1.
  struct FacePair {
    std::size_t first = 0;
    std::size_t second = 0;
    bool nearly_parallel = false;
  };
  std::vector<FacePair> pairs;
  std::vector<CutPoint> ends;
  for (std::size_t i = 0; i < first.faces.size(); ++i) {
    const FacePolygon& a = first.faces[i];
    for (const std::uint32_t k : second.faces_near(aabb_of(a.outer))) {
      const FacePolygon& b = second.faces[k];
      QM_TRY(budget.charge(1));
      std::vector<Segment> found = face_pair_segments(a, b, CutEnds::OnBoundary);
      std::ranges::move(nearly_flush_sides(a, b), std::back_inserter(found));
      const bool nearly_parallel = std::abs(dot(a.plane.normal, b.plane.normal)) >= kParallelNormalCosine;
      for (const Segment& cut : found) {
        QM_TRY(budget.charge(a.outer.size() + b.outer.size()));
        pairs.push_back({i, k, nearly_parallel});
        ends.push_back(snap_to_face_boundaries(cut.a, a, b));
        ends.push_back(snap_to_face_boundaries(cut.b, a, b));
      }
    }
  }

  const std::vector<Vec3> welded = weld_cut_points(ends);
  SurfaceCuts cuts{FaceCuts(first.faces.size()), FaceCuts(second.faces.size())};
  for (std::size_t n = 0; n < pairs.size(); ++n) {
    const Segment cut{welded[2 * n], welded[2 * n + 1]};
    if (!(distance(cut.a, cut.b) > kTolerance)) continue;
    const auto [i, k, nearly_parallel] = pairs[n];
    // Faces that lie on each other hold the cut's ends a hair off their planes, which would bend their pieces. Each
    // takes the cut as it lies in its own plane; the rebuild joins the two within the tolerance.
    const auto laid_into = [&](const Plane& plane) {
      return nearly_parallel ? Segment{plane.project(cut.a), plane.project(cut.b)} : cut;
    };
    cuts.of_first[i].push_back(laid_into(first.faces[i].plane));
    cuts.of_second[k].push_back(laid_into(second.faces[k].plane));
  }
  return cuts;
}

}  // namespace qm
