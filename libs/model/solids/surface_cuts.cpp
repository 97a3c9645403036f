#include "model/solids/surface_cuts.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/bent_cut_ends.h"
#include "model/solids/face_cuts.h"
#include "model/solids/split_faces.h"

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

/// A cut no longer than the tolerance, with the two faces that made it.
struct ShortCut {
  std::uint32_t first_face = 0;
  std::uint32_t second_face = 0;
  Segment cut;
};

/// A cut no longer than the tolerance parts a face only where it links two longer cuts end to end. The two faces that
/// made it decide that together: where it closes a chain of cuts across one of them, the pieces of that face meet at
/// its ends, and the other face is parted along it too, though it only cuts off a corner there. A face that no longer
/// cut parts is left whole all the same: the corner would lie within the tolerance of the other solid all round, and
/// nothing would tell it apart from the rest of the face.
void keep_short_cuts_that_link(std::span<const ShortCut> made, SurfaceCuts& cuts) {
  const auto is_long = [](const Segment& cut) { return distance(cut.a, cut.b) > kTolerance; };
  const auto linking_of = [](const FaceCuts& faces) {
    std::vector<std::vector<Segment>> linking(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
      const std::vector<bool> links = short_cuts_that_link(faces[f]);
      for (std::size_t c = 0; c < faces[f].size(); ++c) {
        if (links[c]) linking[f].push_back(faces[f][c]);
      }
    }
    return linking;
  };
  std::vector<std::vector<Segment>> linking_first = linking_of(cuts.of_first);
  std::vector<std::vector<Segment>> linking_second = linking_of(cuts.of_second);
  const auto parted = [&](const std::vector<Segment>& of_face) { return std::ranges::any_of(of_face, is_long); };
  const auto holds = [](const std::vector<Segment>& list, const Segment& cut) {
    return std::ranges::find(list, cut) != list.end();
  };
  for (const auto& [i, k, cut] : made) {
    const bool by_first = holds(linking_first[i], cut);
    const bool by_second = holds(linking_second[k], cut);
    if (by_first && !by_second && parted(cuts.of_second[k])) linking_second[k].push_back(cut);
    if (by_second && !by_first && parted(cuts.of_first[i])) linking_first[i].push_back(cut);
  }
  for (const auto& [faces, linking] :
       {std::pair{&cuts.of_first, &linking_first}, std::pair{&cuts.of_second, &linking_second}}) {
    for (std::size_t f = 0; f < faces->size(); ++f) {
      std::erase_if((*faces)[f], [&](const Segment& cut) { return !is_long(cut) && !holds((*linking)[f], cut); });
    }
  }
}

}  // namespace

ModelResult<SurfaceCuts> cut_surfaces(const SolidOperand& first, const SolidOperand& second, WorkBudget& budget,
                                      SideMeetings meetings, CrampedMeetings cramped) {
  FaceCutter cutter(first.faces, second.faces, meetings, cramped, {first.laid_planes, second.laid_planes});
  std::vector<MadeCuts> of_first(first.faces.size());
  std::vector<MadeCuts> of_second(second.faces.size());
  std::vector<ShortCut> short_ones;
  for (std::uint32_t i = 0; i < first.faces.size(); ++i) {
    const FacePolygon& a = first.faces[i];
    for (const std::uint32_t k : second.faces_near(aabb_of(a.outer))) {
      const FacePolygon& b = second.faces[k];
      QM_TRY(budget.charge(1));
      for (const Segment& cut : cutter.cuts_between(i, k)) {
        QM_TRY(budget.charge(a.outer.size() + b.outer.size()));
        // A cut shorter than the tolerance can be the link between two others that closes their chain; it is kept
        // only as such, as the two faces decide below.
        if (!(distance(cut.a, cut.b) > kMinEdgeLength)) continue;
        if (!(distance(cut.a, cut.b) > kTolerance)) short_ones.push_back({i, k, cut});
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
  // Of a side that passes through the plane, the part beyond where it passes stays, in the place of the whole.
  for (const SupersededCut& superseded : cutter.superseded_cuts()) {
    const auto take_out = [&](MadeCuts& made, std::size_t with) {
      for (std::size_t c = made.cuts.size(); c-- > 0;) {
        if (made.with[c] != with || made.cuts[c] != superseded.cut) continue;
        if (superseded.rest) {
          made.cuts[c] = *superseded.rest;
        } else {
          made.cuts.erase(made.cuts.begin() + static_cast<std::ptrdiff_t>(c));
          made.with.erase(made.with.begin() + static_cast<std::ptrdiff_t>(c));
        }
      }
    };
    take_out(of_first[superseded.first_face], superseded.second_face);
    take_out(of_second[superseded.second_face], superseded.first_face);
  }
  part_around_bent_ends(first, second, cutter.bent_of_first(), of_first, of_second, cramped);
  part_around_bent_ends(second, first, cutter.bent_of_second(), of_second, of_first, cramped);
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
  keep_short_cuts_that_link(short_ones, cuts);
  return cuts;
}

}  // namespace qm
