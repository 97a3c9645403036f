/*
 * Turns an index into one line to draw, with its colour, width, dash and depth rule. The first six
 * indices are the half axes and the rest follow the order of the mesh lines, so callers walk from
 * 0 to stroke_count and skip the empty results. stroke_at picks among an axis, a section cut and
 * an ordinary edge, and the helpers above it settle the style from the view's options.
 */
#include "render/raster/strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geom/easing.h"
#include "render/open_context.h"

namespace qm {
namespace {

constexpr std::size_t kHalfAxes = 6;
constexpr double kWidestLine = 16;
constexpr double kAlongAxisCosine = 0.9999;

// Drops the fraction after clamping, so 2.9 gives 2, 0 gives 1 and nothing exceeds 16.
int pen_width(double pixels) { return static_cast<int>(std::clamp(pixels, 1.0, kWidestLine)); }

double base_width(const DrawOptions& options) { return std::clamp(options.line_width, 1u, 4u); }

Stroke half_axis(const RasterView& view, std::size_t index) {
  const Projector& projector = view.projector;
  const double reach = 20 * std::abs(projector.depths.far - projector.depths.near) +
                       4 * distance(projector.camera.eye, projector.camera.target) + 1000;
  // Pairs of indices share an axis, the odd one pointing backwards: index 3 is the negative y
  // half, dashed 2 on and 3 off.
  const bool negative = index % 2 == 1;
  Stroke stroke{.from = {},
                .to = {},
                .colour = kAxisColours[index / 2],
                .depth = sees_through(view.options.mode) ? LineDepth::Off : LineDepth::On};
  stroke.to[index / 2] = negative ? -reach : reach;
  if (negative) stroke.dash = OnOffDash{2, 3};
  return stroke;
}

// A cut width of 0 means the width of the edges if those are drawn; otherwise pen_width raises it
// to 1.
Stroke cut_line(const DrawOptions& options, const MeshLine& line) {
  const bool with_edges = draws_edges(options);
  return {.from = to_vec3(line.start),
          .to = to_vec3(line.end),
          .colour = line.color,
          .width =
              pen_width(options.section_cut_width == 0 && with_edges ? base_width(options) : options.section_cut_width),
          .fogged = with_edges};
}

Rgba8 edge_colour(const EdgeColour& colouring, const MeshLine& line) {
  if (colouring.rule == EdgeColour::Rule::ByMesh) return line.color;
  if (colouring.rule == EdgeColour::Rule::ByAxis) {
    // A line of no length becomes a zero vector, matches no axis and gets the plain colour. The
    // cosine limit allows a tilt of about 0.8 degrees.
    const Vec3 direction = vec3_normalize_checked(to_vec3(line.end) - to_vec3(line.start)).value_or(Vec3{});
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (std::abs(direction[axis]) > kAlongAxisCosine) return kAxisColours[axis];
    }
  }
  return colouring.colour;
}

/// The border of a surface is a profile, and so is an edge whose faces turn one to the viewer and one away.
bool is_profile(const Projector& view, const MeshLine& line, const Vec3& middle) {
  if (line.kind != LineKind::Crease) return line.kind == LineKind::Border;
  const Vec3 to_eye = view.perspective ? view.frame.eye - middle : -view.frame.forward;
  const double first = dot(to_vec3(line.normals[0]), to_eye);
  const double second = dot(to_vec3(line.normals[1]), to_eye);
  // Both signs must be clear, so a face seen exactly edge on makes no profile.
  return std::min(first, second) < -1e-9 && std::max(first, second) > 1e-9;
}

double edge_width(const RasterView& view, const MeshLine& line) {
  const DrawOptions& options = view.options;
  const Vec3 middle = midpoint(to_vec3(line.start), to_vec3(line.end));
  double width = base_width(options);
  if (options.depth_cue_width > 0) {
    // Thins with distance: a cue width of 5 halfway into the scene gives 3. This replaces the base
    // width, while the profile width below can only widen the result.
    width = std::round(mix<double>(options.depth_cue_width, 1, view.scene_depth_fraction(middle)));
  }
  if (options.profile_width > width && is_profile(view.projector, line, middle)) width = options.profile_width;
  return width;
}

LineDepth edge_depth(DrawMode mode) {
  if (mode == DrawMode::BackEdges) return LineDepth::ShowHidden;
  return sees_through(mode) ? LineDepth::Off : LineDepth::On;
}

// Selection outranks fading and adds a pixel of width. A line marked hidden is dashed and tested
// against the faces whatever the mode.
Stroke edge(const RasterView& view, const MeshLine& line) {
  const DrawOptions& options = view.options;
  const bool selected = view.is_selected(line);
  const Rgba8 plain = edge_colour(options.edge_colour, line);
  return {.from = to_vec3(line.start),
          .to = to_vec3(line.end),
          .colour = selected     ? options.selection.selection_colour
                    : line.faded ? faded_colour(plain)
                                 : plain,
          .width = pen_width(edge_width(view, line) + (selected ? 1 : 0)),
          .extension = static_cast<double>(options.extension_length),
          .dash = line.hidden ? LineDash{OnOffDash{4, 3}} : LineDash{line.dash},
          .depth = line.hidden ? LineDepth::On : edge_depth(options.mode),
          .fogged = true,
          .nearer = view.in_open_context(line) ? kOpenContextDepthBias : 0};
}

}  // namespace

// The axes are counted even when switched off, so that a mesh line keeps its index.
std::size_t stroke_count(const RasterView& view) { return kHalfAxes + view.mesh.lines.size(); }

std::optional<Stroke> stroke_at(const RasterView& view, std::size_t index) {
  if (index < kHalfAxes) return view.options.axes ? std::optional(half_axis(view, index)) : std::nullopt;
  const MeshLine& line = view.mesh.lines[index - kHalfAxes];
  // Comes before the test for soft lines and edges, so section cuts are drawn even when edges are
  // off.
  if (line.kind == LineKind::SectionCut) return cut_line(view.options, line);
  if (line.soft || !draws_edges(view.options)) return std::nullopt;
  return edge(view, line);
}

}  // namespace qm
