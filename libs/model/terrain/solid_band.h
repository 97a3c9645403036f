#pragma once

#include <span>
#include <vector>

#include "geom/mat.h"
#include "model/core/entity_records.h"
#include "model/plan/plan_path.h"
#include "model/terrain/terrain_mesh.h"

// Solid bands of constant width along a plan path, whose underside and top change height along it: walls, ramps,
// steps, edging. Heights are in the path's frame, inches.

namespace qm {

/// A cross-section of a band at a station; a top after above the top before is a riser at the station.
struct WallSection {
  double station = 0;
  double bottom = 0;
  double top_before = 0;
  double top_after = 0;
  bool operator==(const WallSection&) const = default;
};

inline constexpr std::size_t kMaxWallSections = 100'000;
/// Faces that meet at this angle or less, in radians, are smoothed together: 20 degrees.
inline constexpr double kSoftAngle = 0.3490658503988659;

/// The closed mesh of a band `half_width` to each side of the path, through the sections in station order, mitred at
/// corners; a closed band joins its last section to its first. Every triangle faces out and gets `attrs`, and the
/// triangles that meet in one plane are one polygon (`join_flat_faces`).
ModelResult<TerrainMesh> wall_from_sections(const PlanPath& path, std::span<const WallSection> sections, bool closed,
                                            const FaceAttrs& attrs, double half_width);

/// The foot of an upright face in plan, each point (x, y) at the face's height there as z: a wall's face above the
/// ground.
using FaceStrip = std::vector<Vec3>;

/// The area of the face, by the trapezoid rule between consecutive points; a closed strip runs on from its last point
/// to its first. It is measured where `measured_in` carries it: plan points as points, heights as vertical vectors.
double face_strip_area(std::span<const Vec3> strip, bool closed, const Mat4& measured_in = {});

/// Makes each side soft and smooth where exactly two triangles meet at `angle` or less, and hard elsewhere.
void soften_by_angle(TerrainMesh& mesh, double angle);

/// Inches: how far a triangle's corners may lie off the plane of the face that it joins.
inline constexpr double kFlatFaceGap = 1e-6;

/// Makes the triangles that meet side to side in one plane one polygon each, so that they are rebuilt as one face: a
/// band's side along a straight stretch, or its top where the ground is flat, is then one face and not one for each
/// triangle between its sections. The triangles before `first` keep their polygons and take no part: those from
/// `first` on are joined among themselves only, and numbered after the polygons before them.
void join_flat_faces(TerrainMesh& mesh, std::size_t first = 0);

}  // namespace qm
