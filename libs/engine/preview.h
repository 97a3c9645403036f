/*
 * Plain values for the coloured lines, points and polygons drawn over the model. Equality is by
 * value, down to each coordinate and colour, and the order of the shapes within a list counts too.
 */
#pragma once

#include <vector>

#include "color/color.h"
#include "geom/vec.h"

namespace qm {

struct PreviewLine {
  Vec3 a;
  Vec3 b;
  Rgba8 color;
  bool dashed = false;
  bool operator==(const PreviewLine&) const = default;
};

struct PreviewPoint {
  Vec3 p;
  Rgba8 color;
  bool operator==(const PreviewPoint&) const = default;
};

struct PreviewFace {
  std::vector<Vec3> points;
  Rgba8 color;
  bool operator==(const PreviewFace&) const = default;
};

/// What the viewport draws over the model, in world coordinates.
struct ToolPreview {
  std::vector<PreviewLine> lines{};
  std::vector<PreviewPoint> points{};
  std::vector<PreviewFace> faces{};

  bool empty() const { return lines.empty() && points.empty() && faces.empty(); }
  bool operator==(const ToolPreview&) const = default;
};

}  // namespace qm
