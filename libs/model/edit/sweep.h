#pragma once

#include <cstddef>
#include <vector>

#include "geom/vec.h"
#include "model/core/model_error.h"

// The geometry of a sweep: where the points of a profile lie at each corner of a path.

namespace qm {

/// The corners of a path in the order of travel. A closed path does not repeat its start.
struct SweepPath {
  std::vector<Vec3> points;
  bool closed = false;

  std::size_t segment_count() const { return points.size() - (closed ? 0 : 1); }

  /// The unit vector along a segment. The numbers wrap around.
  ModelResult<Vec3> direction(std::size_t segment) const;

  /// The unit normal of the plane in which the sweep turns at a corner: it halves the bend. At the far end of an open
  /// path the plane is square to the last segment.
  ModelResult<Vec3> mitre_normal(std::size_t corner) const;
};

/// The loops of a profile at one corner of a path, the outer one first.
using CrossSection = std::vector<std::vector<Vec3>>;

/// One cross-section for each corner of `path`, made by sliding `profile` along the segments from one mitre plane to
/// the next. On an open path the first is `profile` itself. Fails when a bend is too tight for the profile.
ModelResult<std::vector<CrossSection>> sweep_sections(const SweepPath& path, const CrossSection& profile);

}  // namespace qm
