#pragma once

#include <string>
#include <variant>
#include <vector>

#include "color/color.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/view/annotation.h"
#include "render/camera/view.h"

namespace qm {

struct Model;

/// The guides, dimensions and texts of one view, as simple shapes to be drawn flat over it.
struct AnnotationOverlay {
  struct Line {
    Vec3 start, end;
    Rgba8 colour;
    bool guide = false;  ///< A guide's line is dashed, and belongs in the scene, where faces may hide it.
    AnnotationId annotation{};
  };

  struct Point {
    Vec3 position;
    Rgba8 colour;
  };

  /// The mark at `tip` on a line that comes from `tail`.
  struct End {
    Vec3 tip, tail;
    Rgba8 colour;
    ArrowStyle kind = ArrowStyle::None;
    AnnotationId annotation{};
  };

  struct Label {
    /// Its centre in the world, or its top-left corner in pixels of the view.
    std::variant<Vec3, Vec2> anchor;
    std::string text;
    AnnotationId annotation;
    Rgba8 colour;
  };

  std::vector<Line> lines;
  std::vector<Point> points;
  std::vector<End> ends;
  std::vector<Label> labels;
};

/// The shapes of the annotations that are shown, in id order.
AnnotationOverlay annotation_overlay(const Model& model, const ViewParams& view);

}  // namespace qm
