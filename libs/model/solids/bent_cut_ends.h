#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/solids/face_cuts.h"
#include "model/solids/operand.h"

namespace qm {

/// A face's cuts, each with the index of the face of the other solid that it was made with, and those that part it
/// around its bent ends.
struct MadeCuts {
  std::vector<Segment> cuts;
  std::vector<std::uint32_t> with;
  std::vector<Segment> parting;
};

/// Where a cut ends a hair off its face's plane, or the faces around bring such a point into its side, every piece of
/// the face around that point is bent, and the volume moves by the bend times their area. That happens where a side
/// of each solid passes the other's within the tolerance: the faces along the two sides lie in four planes, and the
/// point where they meet can lie in only three (`crossings` names the faces it leaves). So the face is parted by short
/// cuts across the corners at that point, through points on the lines that it shares with its neighbours: only small
/// triangles there lean out of its plane, and the rest of its pieces, and those of the faces around, keep their
/// planes. A cut from the point runs on the line where its two faces meet from the parting on, in the cuts of both;
/// where it cannot bend onto that line, it stays straight, and the parting runs on to its far end, as it runs to a
/// corner of the face too near to part the side short of it. Where a cut runs beside a side of the face a hair off its
/// plane all the way, the face is parted along a line beside it instead, and only the strip between the two leans;
/// where one runs so across the face from side to side and its ends cannot be parted around, the face is parted along
/// a line beside it on either hand, and only the strips between lean; so is a face of either solid whose cut takes in a
/// parting point a hair off its plane, as where the sharp edge of a wedge runs a hair inside it, and beside its side
/// one whose side takes such a point in.
/// Where a side of the other solid runs along the face to the point, the cuts that the two faces along it made are one
/// way, which keeps the side where its far end lies in the face's plane. Where the sides met where the point leaves the
/// fewest planes (`cramped`), a side of a flat face too short to be parted short of the corner near the point runs on
/// to that corner even where the faces of the other solid through the point pass it within the tolerance, as the last
/// way of parting.
void part_around_bent_ends(const SolidOperand& solid, const SolidOperand& other, std::span<const BentEnd> crossings,
                           std::vector<MadeCuts>& made, std::vector<MadeCuts>& made_by_other, CrampedMeetings cramped);

}  // namespace qm
