/*
 * Cuts a mesh with the placements of a section plane and writes the cuts as an SVG page. `slice`
 * yields loose segments, `chain_segments` joins them into closed loops and open chains,
 * `outlines_on` lays those out along the plane's two axes, and `svg_document` fits the page around
 * them.
 */
#include "render/section_svg.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include <fmt/format.h>

#include "base/xml_text.h"
#include "mesh/clip.h"
#include "mesh/cut_loops.h"
#include "model/view/sections.h"
#include "render/open_context.h"

namespace qm {
namespace {

/// A cut on the page, in inches with y up.
struct Outline {
  std::vector<Vec2> points;
  bool closed;
};

std::vector<Segment> slice(const RenderMesh& mesh, std::span<const SectionPlacement> placements) {
  // A plane cuts only what lies in its own container; that is settled once for each path.
  std::vector<std::vector<Plane>> planes(mesh.paths.size());
  for (std::size_t path = 0; path < planes.size(); ++path) {
    for (const SectionPlacement& placement : placements) {
      if (path_is_within(mesh.paths[path], placement.path)) planes[path].push_back(placement.plane);
    }
  }

  std::vector<Segment> segments;
  for (const MeshTriangle& triangle : mesh.triangles) {
    const auto& source = mesh.faces[triangle.face].source;
    const auto corners = triangle_positions(mesh, triangle);
    // A face without a source has no path to look up planes by, and a corner that is not finite
    // gives no usable cut.
    if (!source || !std::ranges::all_of(corners, [](const Vec3& corner) { return is_finite(corner); })) continue;
    for (const Plane& plane : planes[source->path]) {
      // The limit ends the whole search, so a mesh that is cut more often gives a drawing of the
      // first `kMaxCutSegments` pieces.
      if (segments.size() == kMaxCutSegments) return segments;
      if (const auto cut = cut_triangle_by_plane(plane, corners)) segments.push_back(*cut);
    }
  }
  return segments;
}

std::vector<Outline> outlines_on(const Plane& plane, const SegmentChains& chains) {
  const auto [u, v] = section_drawing_axes(plane.normal);
  // The point of the plane nearest the world's origin: for z = 5 with normal (0, 0, 1), `d` is -5
  // and this is (0, 0, 5).
  const Vec3 origin = plane.normal * -plane.d;
  std::vector<Outline> outlines;
  const auto add = [&](std::span<const Vec3> chain, bool closed) {
    Outline& outline = outlines.emplace_back(Outline{{}, closed});
    for (const Vec3& point : chain) outline.points.push_back({-dot(u, point - origin), dot(v, point - origin)});
  };
  for (const auto& loop : chains.closed) add(loop, true);
  for (const auto& chain : chains.open) add(chain, false);
  return outlines;
}

std::string path_element(const Outline& outline) {
  std::string data;
  for (const Vec2 point : outline.points)
    data += fmt::format("{}{:.4f} {:.4f} ", data.empty() ? 'M' : 'L', point.x, -point.y);
  return fmt::format("<path d=\"{}{}\"/>\n", data, outline.closed ? "Z" : "");
}

std::string svg_document(std::string_view title, std::span<const Outline> outlines) {
  Aabb2 drawn;
  for (const Outline& outline : outlines) {
    for (const Vec2 point : outline.points) drawn.add(point);
  }
  // With nothing drawn, a unit square gives the page a size: the margin is 0.5, the page 2 by 2
  // inches, and the view box starts at -0.5, -1.5.
  if (drawn.empty()) drawn = {{0, 0}, {1, 1}};
  const double margin = std::max(0.02 * std::max(drawn.size().x, drawn.size().y), 0.5);
  const Vec2 page = drawn.size() + Vec2{margin, margin} * 2;
  // Quotes may stand as they are in an element's text; what a document cannot hold goes.
  std::string escaped_title;
  append_xml_escaped(escaped_title, title, XmlText::Content);

  // One user unit is one inch, because the size and the view box share their numbers.
  std::string svg = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.3f}in\" height=\"{1:.3f}in\" "
      "viewBox=\"{2:.4f} {3:.4f} {0:.4f} {1:.4f}\">\n"
      "<title>{4}</title>\n"
      "<g fill=\"none\" stroke=\"black\" stroke-width=\"{5:.4f}\" stroke-linejoin=\"round\">\n",
      page.x, page.y, drawn.min.x - margin, -(drawn.max.y + margin), escaped_title,
      std::max(std::max(page.x, page.y) / 800, 0.01));
  for (const Outline& outline : outlines) svg += path_element(outline);
  return svg + "</g>\n</svg>\n";
}

}  // namespace

std::optional<std::string> write_svg(const Model& model, const RenderMesh& mesh, SectionId id) {
  const SectionPlane* section = section_plane_by_id(model.sections, id);
  if (!section) return std::nullopt;
  const std::vector<SectionPlacement> placements = section_plane_placements(model, id);
  // A section that is placed nowhere still gets a page, a blank one, from its own plane. With
  // several placements, the cuts are all laid out on the plane of the first.
  const std::optional<Plane> plane =
      placements.empty() ? plane_from_point_normal(section->origin, section->normal) : placements.front().plane;
  if (!plane) return std::nullopt;
  return svg_document(section->name, outlines_on(*plane, chain_segments(slice(mesh, placements))));
}

}  // namespace qm
