#include "model/solids/surface_cuts.h"

#include <algorithm>
#include <functional>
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
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<CutPoint> ends;
  for (std::size_t i = 0; i < first.faces.size(); ++i) {
    const FacePolygon& a = first.faces[i];
    for (const std::uint32_t k : second.faces_near(aabb_of(a.outer))) {
      const FacePolygon& b = second.faces[k];
      QM_TRY(budget.charge(1));
      for (const Segment& cut : face_pair_segments(a, b, CutEnds::OnBoundary)) {
        QM_TRY(budget.charge(a.outer.size() + b.outer.size()));
        pairs.emplace_back(i, k);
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
    cuts.of_first[pairs[n].first].push_back(cut);
    cuts.of_second[pairs[n].second].push_back(cut);
  }
  return cuts;
}

}  // namespace qm
