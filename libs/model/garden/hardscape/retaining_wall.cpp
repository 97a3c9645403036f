/*
 * Samples terrain heights along lines parallel to a plan path and turns them into the sections of
 * a wall. The higher side can be picked first with retained_side, whose result gives
 * wall_level_from_terrain and retaining_wall_profile the sign of their offsets. Points off the
 * terrain stay empty optionals until a caller picks a fallback.
 */
#include "model/garden/hardscape/retaining_wall.h"

#include <algorithm>
#include <limits>

namespace qm {
namespace {

constexpr double kSideProbe = 19.68503937007874;  // 500 mm beyond the face
constexpr double kMinFoot = 1.968503937007874;    // 50 mm below the top
// Lower than real ground, so std::max replaces it with the first height found, and two sides
// without ground compare equal.
constexpr double kNoGround = std::numeric_limits<double>::lowest();

std::optional<double> height_at(const TerrainIndex& terrain, Vec2 point) {
  const auto found = terrain.height(point);
  return found ? std::optional(found->second) : std::nullopt;
}

}  // namespace

std::vector<std::optional<double>> offset_line_heights(const PlanPath& path, std::span<const double> stations,
                                                       const TerrainIndex& terrain, double offset) {
  std::vector<std::optional<double>> heights;
  heights.reserve(stations.size());
  for (const double s : stations) {
    // A negative offset flips the miter vector, so the same call reads either side of the path.
    heights.push_back(height_at(terrain, path_point_at(path, s) + path_miter_at(path, s) * offset));
  }
  return heights;
}

std::optional<double> mean_height(std::span<const std::optional<double>> heights) {
  double sum = 0;
  std::size_t found = 0;
  for (const std::optional<double>& h : heights) {
    if (!h) continue;
    sum += *h;
    ++found;
  }
  return found == 0 ? std::nullopt : std::optional(sum / static_cast<double>(found));
}

WallSide retained_side(const PlanPath& path, std::span<const double> stations, const TerrainIndex& terrain,
                       double half_thickness) {
  const double probe = kSideProbe + half_thickness;
  const double left = mean_height(offset_line_heights(path, stations, terrain, probe)).value_or(kNoGround);
  const double right = mean_height(offset_line_heights(path, stations, terrain, -probe)).value_or(kNoGround);
  return left >= right ? WallSide::Left : WallSide::Right;
}

double wall_level_from_terrain(const PlanPath& path, std::span<const double> stations, const TerrainIndex& terrain,
                               double half_thickness, double behind, WallSide side) {
  const double sign = side_sign(side);
  double level = kNoGround;
  // Starting at `half_thickness` leaves out the ground under the wall itself. With a half
  // thickness of 4 and `behind` 20, the lines lie 4, 14 and 24 from the path.
  for (const double offset : {half_thickness, half_thickness + behind / 2, half_thickness + behind}) {
    for (const std::optional<double>& h : offset_line_heights(path, stations, terrain, sign * offset)) {
      if (h) level = std::max(level, *h);
    }
  }
  return level;
}

WallProfile retaining_wall_profile(const PlanPath& path, std::span<const double> stations, const TerrainIndex& graded,
                                   WallSide side, double half_thickness, double top, double footing, double retained) {
  const double sign = side_sign(side);
  WallProfile wall;
  for (const double s : stations) {
    const Vec2 p = path_point_at(path, s);
    const Vec2 n = path_miter_at(path, s);
    const std::optional<double> at_path = height_at(graded, p);
    // Minus the sign points away from the retained side: for Left this is the right face. Off the
    // terrain the height under the path stands in, then `retained`.
    const double ground = height_at(graded, p - n * (sign * half_thickness)).value_or(at_path.value_or(retained));
    double low = ground;
    for (const std::optional<double> h :
         {at_path, height_at(graded, p + n * half_thickness), height_at(graded, p - n * half_thickness)}) {
      if (h) low = std::min(low, *h);
    }
    // Where the ground lies above the top, the second limit keeps the section from turning over:
    // top 10, low 30 and footing 12 give about 8.03, not 18.
    wall.sections.push_back(
        {.station = s, .bottom = std::min(low - footing, top - kMinFoot), .top_before = top, .top_after = top});
    const double exposed = std::max(top - ground, 0.0);
    wall.max_height = std::max(wall.max_height, exposed);
    // The strip stores the height clear of the ground, not an elevation.
    wall.face.push_back(at_height(p, exposed));
  }
  wall.face_area = face_strip_area(wall.face, false);
  return wall;
}

}  // namespace qm
