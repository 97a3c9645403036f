#pragma once

#include <memory>
#include <vector>

#include "desktop/frame.h"
#include "geom/vec.h"
#include "ui/kit/painter.h"

namespace qm::ui::kit {

/// Lines and marks that stand in the world, gathered as the painter would paint them, into blocks that the GPU places
/// in the window from the view in every frame: sent once while they stay the same, however the view moves. Made at
/// the painter's scale of pixels per point and with its opacity.
class WorldShapes {
 public:
  explicit WorldShapes(const Painter& painter) : painter_(painter) {}

  /// What `Painter::polyline` paints between where the view shows two world points, of the part in front of the
  /// eye and within the window.
  void line(const Vec3& a, const Vec3& b, Stroke stroke);
  /// Shapes recorded around (0, 0), around where the view shows a world point in front of the eye.
  void shapes(const Vec3& at, const PaintedShapes& shapes);

  bool empty() const { return blocks_.empty(); }
  /// The blocks so far, which the shapes added after this leave as they are.
  std::vector<std::shared_ptr<const desktop::WorldBlock>> blocks();

 private:
  struct Stencil {
    Stroke stroke;
    PaintedShapes shapes;
  };

  desktop::WorldBlock& room_for(std::size_t corners);
  void add(const Vec3& a, const Vec3& b, bool line, const PaintedShapes& shapes, double length);

  Painter painter_;
  /// A line as the painter paints it, by stroke, from (0, 0) to a point along x.
  std::vector<Stencil> stencils_;
  std::vector<std::shared_ptr<desktop::WorldBlock>> blocks_;
};

}  // namespace qm::ui::kit
