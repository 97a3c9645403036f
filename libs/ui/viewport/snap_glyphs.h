#pragma once

#include <optional>
#include <vector>

#include "infer/inference_result.h"
#include "ui/kit/painter.h"

namespace qm::ui {

/// The mark of a point that a tool shows. Its shape tells what the point snapped to, if anything.
void paint_snap_glyph(const kit::Painter& painter, Vec2 at, std::optional<InferenceKind> kind, Rgba8 colour);

/// The mark of a point that snapped to nothing, as `paint_snap_glyph` paints it, recorded around (0, 0) in full
/// colour: whoever paints it fades it by their own opacity.
kit::PaintedShapes record_point_mark(kit::Context& context, Rgba8 colour);

/// The marks of points that snapped to nothing, recorded by `record_point_mark` once for each colour. Only the first
/// few colours are kept: among more, looking for one would cost more than recording it.
class PointMarkShapes {
 public:
  explicit PointMarkShapes(kit::Context& context);
  /// The mark of `colour` as kept, or none when marks of as many other colours as are kept already are. The marks
  /// stay where they are as long as this does.
  const kit::PaintedShapes* find(Rgba8 colour);

 private:
  kit::Context& context_;
  std::vector<std::pair<Rgba8, kit::PaintedShapes>> kept_;
};

/// Paints the marks of points that snapped to nothing, as `paint_snap_glyph` does, each for the cost of copying the
/// first one of its colour: an extension may show ten thousand of them.
class PointMarks {
 public:
  explicit PointMarks(const kit::Painter& painter) : painter_(painter), shapes_(painter.context()) {}
  void paint(Vec2 at, Rgba8 colour);

 private:
  const kit::Painter& painter_;
  PointMarkShapes shapes_;
};

}  // namespace qm::ui
