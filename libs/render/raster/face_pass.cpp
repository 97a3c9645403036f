/*
 * Draws the background and a mesh's triangles, one band of rows at a time. Triangles are indexed
 * beforehand by the rows they may touch; for a band, those listed are clipped at the near plane,
 * projected and split into pieces. Opaque pieces compete for pixels through the depths and face
 * numbers kept in the band, while translucent ones are set aside. Colouring is the look's work and
 * waits until the last piece is in, since a later piece may still take a pixel from an earlier
 * one.
 */
#include "render/raster/face_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qm {
namespace {

/// The most that a slanted face is pushed back so that its own edges win the depth test, in pixels at its depth.
constexpr double kMaxSlopeBias = 12;

/// What the near plane leaves of a triangle, on the screen.
struct ScreenPolygon {
  std::array<ScreenPoint, 4> corners;
  std::size_t count = 0;
};

// Walks the edges once, keeping the corners beyond the near plane and adding a point where an edge
// crosses it. A triangle wholly in front of the plane gives a polygon without corners; a corner
// that is not finite or does not project drops the triangle.
std::optional<ScreenPolygon> project_triangle(const RasterView& view, const MeshTriangle& triangle) {
  const Projector& projector = view.projector;
  const double nearer = view.in_open_context(view.mesh.faces[triangle.face]) ? kOpenContextDepthBias : 0;
  std::array<Vec3, 3> points = triangle_positions(view.mesh, triangle);
  for (Vec3& point : points) {
    point = projector.frame.to_view(point);
    if (!is_finite(point)) return std::nullopt;
  }

  const double near = projector.depths.near;
  ScreenPolygon polygon;
  const auto add = [&](const Vec3& point) {
    const auto pixel = camera_point_to_screen(projector, point);
    // Changes the depth alone, so the face keeps its place on the screen. The absolute value keeps
    // the shift towards the viewer where a depth is negative.
    if (pixel) polygon.corners[polygon.count++] = {*pixel, point.z - nearer * std::abs(point.z)};
    return pixel.has_value();
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec3& from = points[i];
    const Vec3& to = points[(i + 1) % 3];
    // With `near` at 1 and corner depths 0.5, 2 and 3, this adds the crossing of the first edge,
    // the corners at 2 and 3, and the crossing of the last edge: four corners, in order round the
    // outline.
    if (from.z >= near && !add(from)) return std::nullopt;
    if ((from.z >= near) != (to.z >= near) && !add(point_at_depth(from, to, near))) return std::nullopt;
  }
  return polygon;
}

PixelRange rows_of_triangle(const RasterView& view, const MeshTriangle& triangle) {
  const auto polygon = project_triangle(view, triangle);
  if (!polygon) return {};
  Aabb2 bounds;
  for (std::size_t i = 0; i < polygon->count; ++i) bounds.add(polygon->corners[i].pixel);
  if (bounds.max.x < 0 || bounds.min.x > view.projector.width) return {};
  return TriangleScan::rows_of(bounds, view.rows);
}

/// A triangle ready to be scanned; one that the near plane cuts may give two.
struct Piece {
  SeenTriangle seen;
  TriangleScan scan;
  double farthest;  ///< The depth of the whole triangle's farthest corner.
};

template <class Visit>
void for_each_piece(const RasterView& view, const MeshTriangle& triangle, Visit visit) {
  const auto polygon = project_triangle(view, triangle);
  if (!polygon) return;
  // Taken over the whole polygon, so that both halves of a cut triangle sort as equals and the
  // stable sort keeps them together.
  double farthest = -kInfinity;
  for (std::size_t i = 0; i < polygon->count; ++i) farthest = std::max(farthest, polygon->corners[i].depth);
  for (std::size_t i = 2; i < polygon->count; ++i) {
    const ScreenPoint& a = polygon->corners[0];
    const ScreenPoint& b = polygon->corners[i - 1];
    const ScreenPoint& c = polygon->corners[i];
    const auto scan = TriangleScan::of(a.pixel, b.pixel, c.pixel);
    if (!scan) continue;
    // The screen's y runs down, so a front runs clockwise on it.
    const FaceSide side = orientation(a.pixel, b.pixel, c.pixel) < 0 ? FaceSide::Front : FaceSide::Back;
    const ScreenPlane depth =
        scan->interpolate(view.screen_linear(a.depth), view.screen_linear(b.depth), view.screen_linear(c.depth));
    visit(Piece{{&triangle, side, depth}, *scan, farthest});
  }
}

/// The depth that a triangle is tested and stored with: pushed back by its slope.
class BiasedDepth {
 public:
  BiasedDepth(const RasterView& view, const ScreenPlane& linear_depth)
      : plane_(linear_depth),
        perspective_(view.projector.perspective),
        slope_(std::max(std::abs(plane_.gradient.x), std::abs(plane_.gradient.y))),
        most_(kMaxSlopeBias * view.projector.pixel_size_at(1)) {}

  // In perspective the plane holds 1 / depth, and a small change of that changes the depth by its
  // square times as much. At depth 100 with a slope of 0.00001, the push is 100 * min(0.00001 *
  // 100, most_), which is 0.1 unless the limit is lower: about what the depth gains over one
  // sample.
  float at(int x, int y) const {
    const double linear = plane_.at(pixel_centre(x, y));
    if (!perspective_) return static_cast<float>(linear + std::min(slope_, most_));
    const double depth = 1 / linear;
    return static_cast<float>(depth + std::abs(depth) * std::min(slope_ * std::abs(depth), most_));
  }

 private:
  ScreenPlane plane_;
  bool perspective_;
  double slope_;
  double most_;
};

/// The faces of one band while they are drawn.
class BandFaces {
 public:
  BandFaces(const RasterView& view, const Look& look, Band& band) : view_(view), look_(look), band_(band) {}

  // The number given to `claim_pixels` is the index that the piece gets if it wins a pixel. One
  // that wins none is dropped, and its number goes to the next.
  void add(const Piece& piece) {
    if (look_.is_translucent(view_.mesh.faces[piece.seen.triangle->face], piece.seen.side)) {
      translucent_.push_back(piece);
    } else if (claim_pixels(piece, static_cast<std::uint32_t>(opaque_.size()))) {
      // The band numbers its faces as `opaque_` does.
      opaque_.push_back(piece);
      band_.add_face(piece.seen.linear_depth);
    }
  }

  void paint_background() {
    runs_.clear();
    for (int y = band_.rows().begin; y < band_.rows().end; ++y) {
      add_runs(runs_, y, band_.columns(), [&](int x) { return band_.seen_face(x, y) == Band::kNoFace; });
    }
    look_.paint_background(runs_, band_);
  }

  void paint_opaque() {
    for (std::uint32_t number = 0; number < opaque_.size(); ++number) {
      paint_where(opaque_[number], [&](int x, int y) { return band_.seen_face(x, y) == number; });
    }
  }

  // Tests against the opaque depths but stores none of its own, so translucent pieces do not hide
  // one another and their order alone decides how they blend.
  void paint_translucent() {
    std::vector<const Piece*> order;
    for (const Piece& piece : translucent_) order.push_back(&piece);
    std::ranges::stable_sort(order, std::greater{}, &Piece::farthest);
    for (const Piece* piece : order) {
      const BiasedDepth depth(view_, piece->seen.linear_depth);
      paint_where(*piece, [&](int x, int y) { return depth.at(x, y) < band_.depth(x, y); });
    }
  }

 private:
  /// Marks the pixels where the piece is nearer than all before it, and tells whether there were any.
  bool claim_pixels(const Piece& piece, std::uint32_t number) {
    const BiasedDepth depth(view_, piece.seen.linear_depth);
    const PixelRange rows = piece.scan.rows(band_.rows());
    bool claimed = false;
    for (int y = rows.begin; y < rows.end; ++y) {
      const PixelRange columns = piece.scan.columns(y, band_.columns());
      float* const depths = &band_.depth(0, y);
      std::uint32_t* const nearest = &band_.seen_face(0, y);
      for (int x = columns.begin; x < columns.end; ++x) {
        // The strict test leaves a pixel with the piece that came first when depths are equal, and
        // a depth that is not a number claims nothing.
        if (const float here = depth.at(x, y); here < depths[x]) {
          depths[x] = here;
          nearest[x] = number;
          claimed = true;
        }
      }
    }
    return claimed;
  }

  template <class Test>
  void paint_where(const Piece& piece, Test visible) {
    runs_.clear();
    const PixelRange rows = piece.scan.rows(band_.rows());
    for (int y = rows.begin; y < rows.end; ++y) {
      add_runs(runs_, y, piece.scan.columns(y, band_.columns()), [&](int x) { return visible(x, y); });
    }
    if (!runs_.empty()) look_.paint_triangle(piece.seen, runs_, band_);
  }

  const RasterView& view_;
  const Look& look_;
  Band& band_;
  std::vector<Piece> opaque_;
  std::vector<Piece> translucent_;
  std::vector<PixelRun> runs_;
};

}  // namespace

// Wireframe mode indexes no triangles, so `draw` then paints just the background.
FacePass::FacePass(const RasterView& view, const Look& look)
    : view_(view),
      look_(look),
      triangles_(view.options.mode == DrawMode::Wireframe ? 0 : view.mesh.triangles.size(),
                 [&](std::size_t i) { return rows_of_triangle(view, view.mesh.triangles[i]); }) {}

// What changes during drawing lives in the local `BandFaces` and in the band, not in the pass
// itself.
void FacePass::draw(Band& band) const {
  BandFaces faces(view_, look_, band);
  triangles_.for_each_in(band.rows(), [&](std::size_t i) {
    for_each_piece(view_, view_.mesh.triangles[i], [&](const Piece& piece) { faces.add(piece); });
  });
  faces.paint_background();
  faces.paint_opaque();
  faces.paint_translucent();
}

}  // namespace qm
