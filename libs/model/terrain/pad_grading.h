#pragma once

#include <span>

#include "model/core/entities.h"
#include "model/terrain/grade_terrain.h"
#include "model/terrain/grading_surface.h"
#include "model/terrain/terrain_mesh.h"

// Grading pads into the terrain faces of a container, in its own frame: inches, square and cubic inches.

namespace qm {

inline constexpr std::size_t kMaxGradingPads = 16;
inline constexpr double kMinBatterRatio = 0.05;
inline constexpr double kMaxBatterRatio = 1000;

struct GradingResult {
  /// The part of the terrain that was rebuilt, as it was gathered.
  TerrainMesh before;
  /// The same part graded, as written back.
  TerrainMesh after;
  double cut = 0;
  double fill = 0;
  /// The plan area of the pads that have a surface.
  double pad_area = 0;
};

/// The spacing a grading samples at when none is given: a sixth of the side of a square of the pads' area, between
/// 0.1 m and 1 m.
double default_grading_spacing(double pad_area);

/// Grades the pads into the terrain faces in one edit: only the faces the grading reaches, and one ring round them,
/// are rebuilt. Nothing changes when it fails.
ModelResult<GradingResult> grade_pads(Entities& entities, std::span<const GradingPad> pads,
                                      const GradeOptions& options);

}  // namespace qm
