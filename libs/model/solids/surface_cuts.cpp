#include "model/solids/surface_cuts.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/bent_cut_ends.h"
#include "model/solids/face_cuts.h"

namespace qm {
namespace {

/// How many of the cuts end at the point, each way from it counted once. An end within the tolerance of the point
/// ends there: a cut whose end was found where a side passes a plane, not at the corner itself, can end a hair beside
/// it.
std::size_t ends_at(std::span<const Segment> cuts, const Vec3& point) {
  std::vector<PointKey> ways;
  for (const Segment& cut : cuts) {
    if (distance(cut.a, point) <= kTolerance) ways.push_back(key_of(cut.b));
    if (distance(cut.b, point) <= kTolerance) ways.push_back(key_of(cut.a));
  }
  std::ranges::sort(ways);
  return std::ranges::unique(ways).begin() - ways.begin();
}

/// How many ways the cuts carried on from the corner of `carried` lead across its face, each counted once.
std::size_t carried_ways(std::span<const CarriedCut> all, const CarriedCut& carried) {
  std::vector<Segment> cuts;
  for (const CarriedCut& other : all) {
    if (other.parts_first == carried.parts_first && other.face == carried.face && other.corner == carried.corner) {
      cuts.push_back(other.cut);
    }
  }
  return ends_at(cuts, carried.corner);
}

}  // namespace

ModelResult<SurfaceCuts> cut_surfaces(const SolidOperand& first, const SolidOperand& second, WorkBudget& budget,
                                      SideMeetings meetings) {
  FaceCutter cutter(first.faces, second.faces, meetings);
  std::vector<MadeCuts> of_first(first.faces.size());
  std::vector<MadeCuts> of_second(second.faces.size());
  for (std::uint32_t i = 0; i < first.faces.size(); ++i) {
    const FacePolygon& a = first.faces[i];
    for (const std::uint32_t k : second.faces_near(aabb_of(a.outer))) {
      const FacePolygon& b = second.faces[k];
      QM_TRY(budget.charge(1));
      for (const Segment& cut : cutter.cuts_between(i, k)) {
        QM_TRY(budget.charge(a.outer.size() + b.outer.size()));
        // A cut shorter than the tolerance can be the link between two others that closes their chain; the split
        // takes it only as such.
        if (!(distance(cut.a, cut.b) > kMinEdgeLength)) continue;
        // Both faces take the very same cut, even where they lie a hair apart: their pieces meet in its points.
        of_first[i].cuts.push_back(cut);
        of_first[i].with.push_back(k);
        of_second[k].cuts.push_back(cut);
        of_second[k].with.push_back(i);
      }
    }
  }
  // Where a side runs on a face of the other solid and out of its plane's tolerance, the face lying on it made a cut
  // along the side and the face crossing it one where the planes meet, a hair beside it: both faces keep the latter.
  for (const SupersededCut& superseded : cutter.superseded_cuts()) {
    const auto take_out = [&](MadeCuts& made, std::size_t with) {
      for (std::size_t c = made.cuts.size(); c-- > 0;) {
        if (made.with[c] == with && made.cuts[c] == superseded.cut) {
          made.cuts.erase(made.cuts.begin() + static_cast<std::ptrdiff_t>(c));
          made.with.erase(made.with.begin() + static_cast<std::ptrdiff_t>(c));
        }
      }
    };
    take_out(of_first[superseded.first_face], superseded.second_face);
    take_out(of_second[superseded.second_face], superseded.first_face);
  }
  part_around_bent_ends(first, second, cutter.bent_of_first(), of_first, of_second);
  part_around_bent_ends(second, first, cutter.bent_of_second(), of_second, of_first);
  const auto all_of = [](std::vector<MadeCuts>& made) {
    FaceCuts cuts;
    for (MadeCuts& face : made) {
      face.cuts.insert(face.cuts.end(), face.parting.begin(), face.parting.end());
      cuts.push_back(std::move(face.cuts));
    }
    return cuts;
  };
  SurfaceCuts cuts{all_of(of_first), all_of(of_second)};
  // A cut that ends loose inside a face at a corner of the other solid is carried on from it, once. Two faces around
  // the corner can give the same cut, which leaves the corner no way further. Where no cut ends at the corner and more
  // than one way is carried on from it, the other face's cut passes the corner along those alone.
  for (const CarriedCut& carried : cutter.carried_cuts()) {
    std::vector<Segment>& of_face = carried.parts_first ? cuts.of_first[carried.face] : cuts.of_second[carried.face];
    const std::size_t ways = ends_at(of_face, carried.corner);
    if (ways % 2 == 1 || (ways == 0 && carried_ways(cutter.carried_cuts(), carried) > 1))
      of_face.push_back(carried.cut);
  }
  return cuts;
}

}  // namespace qm
