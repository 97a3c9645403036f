#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "base/words.h"
#include "geom/box_tree.h"
#include "geom/vec.h"
#include "model/core/model_error.h"
#include "model/terrain/terrain_mesh.h"

// One stroke of the terrain sculpt brush and the pure functions that shape it, in the terrain's own frame (inches).

namespace qm {

enum class SculptMode { Raise, Lower, Level, Smooth, Relief };

template <>
struct Words<SculptMode> {
  static constexpr Word<SculptMode> table[]{{SculptMode::Raise, "raise"},
                                            {SculptMode::Lower, "lower"},
                                            {SculptMode::Level, "level"},
                                            {SculptMode::Smooth, "smooth"},
                                            {SculptMode::Relief, "relief"}};
};

inline constexpr std::size_t kMaxStrokePoints = 10'000;
/// A resampled stroke stops taking sides once it holds more points than this.
inline constexpr std::size_t kMaxStrokeSamples = 200'000;
/// The brush radius must be larger than this.
inline constexpr double kMinBrushRadius = 0.01;

struct SculptStroke {
  /// Level: the height to go to; none takes the ground under the stroke's first sample.
  std::optional<double> height;
  /// The stroke's plan points; one is a dab.
  std::vector<Vec2> path;
  /// Relief in an area: the closed outline, worked inside instead of along the path.
  std::optional<std::vector<Vec2>> outline;
  /// Where the falloff reaches 0, from the path or the outline.
  double radius = 0;
  /// A height for raise, lower and relief; a factor, clamped to 0..1, for level and smooth.
  double strength = 0;
  std::uint64_t seed = 0;
  /// The relief's feature size.
  double scale = 0;
  SculptMode mode = SculptMode::Raise;
  bool operator==(const SculptStroke&) const = default;
};

/// Accepts the stroke or gives the first thing wrong with it.
ModelResult<> check_sculpt_stroke(const SculptStroke& stroke);

/// The plan distance to the path's polyline, or to the outline with 0 inside; infinity when there is neither.
double stroke_distance(const SculptStroke& stroke, Vec2 point);

/// The brush's weight at a plan point: 1 on the stroke, a cosine falloff to 0 at the radius.
double sculpt_falloff(const SculptStroke& stroke, Vec2 point);

/// The path (or the closed outline) resampled at a quarter of the radius at most, its last point included.
std::vector<Vec2> stroke_samples(const SculptStroke& stroke);

/// Smooth seeded fractal noise in -1..1 with features about `cell` wide; 0 where it has no answer.
double relief_noise(std::uint64_t seed, Vec2 point, double cell);

/// Whether a terrain triangle is too narrow in plan to take a new point on any of its sides.
bool terrain_triangle_is_sliver(const TerrainMesh& mesh, const TriangleIndices& triangle);

/// What one stroke reaches, for the many points and triangles of a stroke: the distances and weights of
/// `stroke_distance` and `sculpt_falloff`, found among the path's sides near the point, and the samples near a
/// triangle. The stroke and the samples must outlive it.
class StrokeReach {
 public:
  StrokeReach(const SculptStroke& stroke, std::span<const Vec2> samples);

  const SculptStroke& stroke() const { return stroke_; }
  double distance(Vec2 point) const;
  double falloff(Vec2 point) const;
  /// Whether a sample lies closer than the radius to the plan triangle.
  bool sample_near(const std::array<Vec2, 3>& triangle) const;

 private:
  const SculptStroke& stroke_;
  std::span<const Vec2> samples_;
  /// The path's sides, side i from point i to the next, where the path has two points or more.
  BoxTree sides_;
  BoxTree sample_points_;
};

/// Whether a triangle of the gathered mesh is refined for the brush: it is no sliver and has no side in `kept` (the
/// border, and the sides that must not be split), the brush reaches it (a corner or its centroid nearer than the
/// radius to the stroke, or a sample nearer than that to it), and its longest plan side is longer than `detail`.
bool triangle_needs_detail(const TerrainMesh& mesh, std::size_t triangle, const std::set<TerrainPair>& kept,
                           const StrokeReach& reach, double detail);

/// The mode a word names, trimmed and in any case.
std::optional<SculptMode> parse_sculpt_mode(std::string_view text);

}  // namespace qm
