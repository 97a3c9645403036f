#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "color/color.h"
#include "geom/vec.h"
#include "model/core/tag.h"
#include "render/raster/raster_view.h"

// Which lines a drawing has and how each is drawn: the axes first, then the lines of the mesh.

namespace qm {

/// A dash of so many pixels' steps, then a gap.
struct OnOffDash {
  int on, off;
};

using LineDash = std::variant<DashStyle, OnOffDash>;

enum class LineDepth {
  Off,        ///< Drawn through the faces.
  On,         ///< Hidden by them.
  ShowHidden  ///< Dashed behind them.
};

struct Stroke {
  Vec3 from, to;
  Rgba8 colour;
  int width = 1;         ///< Pixels.
  double extension = 0;  ///< Pixels past each end.
  LineDash dash = DashStyle::Solid;
  LineDepth depth = LineDepth::On;
  bool fogged = false;
  double nearer = 0;  ///< The fraction of its depth by which it is taken to be nearer than it is.
};

/// A wireframe and a hidden-line drawing have edges whatever the style says.
inline bool draws_edges(const DrawOptions& options) {
  return options.edges || options.mode == DrawMode::Wireframe || options.mode == DrawMode::HiddenLine;
}

/// Whether edges show through the faces.
inline bool sees_through(DrawMode mode) { return mode == DrawMode::Wireframe || mode == DrawMode::XRay; }

std::size_t stroke_count(const RasterView& view);

/// None for a line that these options leave out.
std::optional<Stroke> stroke_at(const RasterView& view, std::size_t index);

}  // namespace qm
