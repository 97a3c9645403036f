#include "model/edit/sweep.h"

#include <cmath>

#include "model/core/tolerances.h"

namespace qm {
namespace {

ModelError turns_back() { return ModelError::degenerate("the path turns back on itself"); }

/// `section` slid along a segment of the path into the mitre plane of a corner, going back by at most `leeway`.
ModelResult<CrossSection> project_to_corner(CrossSection section, const SweepPath& path, std::size_t segment,
                                            std::size_t corner, double leeway) {
  const Vec3 direction = QM_TRY(path.direction(segment));
  const Vec3 normal = QM_TRY(path.mitre_normal(corner));
  const double approach = dot(direction, normal);
  if (approach <= 1e-6) return fail(turns_back());

  for (std::vector<Vec3>& loop : section) {
    for (Vec3& point : loop) {
      const double travel = dot(path.points[corner] - point, normal) / approach;
      if (!std::isfinite(travel) || travel < -leeway) {
        return fail(ModelError::degenerate("the profile is too large for a corner of the path"));
      }
      point += direction * travel;
    }
  }
  return section;
}

}  // namespace

ModelResult<Vec3> SweepPath::direction(std::size_t segment) const {
  const Vec3 step = points[(segment + 1) % points.size()] - points[segment % points.size()];
  return ok_or(vec3_normalize_checked(step), ModelError::zero_length_edge());
}

ModelResult<Vec3> SweepPath::mitre_normal(std::size_t corner) const {
  const Vec3 arriving = QM_TRY(direction(corner + points.size() - 1));
  if (!closed && corner + 1 == points.size()) return arriving;
  const Vec3 leaving = QM_TRY(direction(corner));
  return ok_or(vec3_normalize_checked(arriving + leaving), turns_back());
}

ModelResult<std::vector<CrossSection>> sweep_sections(const SweepPath& path, const CrossSection& profile) {
  std::vector<CrossSection> sections{profile};
  if (path.closed) sections.front() = QM_TRY(project_to_corner(profile, path, 0, 0, kInfinity));
  for (std::size_t segment = 0; segment < path.segment_count(); ++segment) {
    const std::size_t corner = (segment + 1) % path.points.size();
    sections.push_back(QM_TRY(project_to_corner(sections.back(), path, segment, corner, kTolerance)));
  }
  // A closed sweep ends on its first section: coming round to it only showed that the last bend is wide enough.
  if (path.closed) sections.pop_back();
  return sections;
}

}  // namespace qm
