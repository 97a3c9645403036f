/*
 * Turns text into block letters: rings in the text's own frame, then a mesh of faces or bare
 * edges, then a group in the open context. The outlines and the built letters come from the same
 * rings, so they agree in shape and size. The build checks the options and the placement and makes
 * the whole mesh before it touches the model, and fills the group before placing an instance of
 * it.
 */
#include "engine/editing/text3d.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/selection.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/tolerances.h"
#include "model/edit/import.h"
#include "model/view/block_font.h"

namespace qm {
namespace {

// Inches.
constexpr double kSmallestHeight = 0.02;
constexpr double kLargestSize = 1e6;

using Ring = std::vector<Vec3>;

/// The outer ring of one piece of a letter, then its holes.
using Rings = std::vector<Ring>;

std::vector<Rings> letter_rings(const Text3dOptions& options) {
  // The font is laid out in cells, so this factor makes a capital exactly as tall as the requested
  // height.
  const double cell = options.height / kCapitalHeightCells;
  const auto in_inches = [&](const std::vector<Vec2>& cells) {
    Ring ring;
    for (const Vec2 point : cells) ring.push_back(at_height(point * cell, 0));
    return ring;
  };
  std::vector<Rings> pieces;
  for (const TextPolygon& polygon : text_to_faces(options.text)) {
    // Starts the piece with one ring, the outer one. add_face relies on that order, taking the
    // first ring as the boundary and the rest as holes.
    Rings& rings = pieces.emplace_back(1, in_inches(polygon.outer));
    for (const std::vector<Vec2>& hole : polygon.holes) rings.push_back(in_inches(hole));
  }
  return pieces;
}

void append_sides(std::vector<Segment>& sides, const Rings& rings) {
  for (const Ring& ring : rings) {
    // The remainder leads the last point back to the first, so a ring of four points gives four
    // sides.
    for (std::size_t i = 0; i < ring.size(); ++i) sides.push_back({ring[i], ring[(i + 1) % ring.size()]});
  }
}

ModelResult<> add_face(IndexedMesh& mesh, const Rings& rings) {
  return add_indexed_polygon(mesh, rings.front(), std::span(rings).subspan(1));
}

ModelResult<> add_filled_piece(IndexedMesh& mesh, const Rings& rings, double depth) {
  const Vec3 lift{0, 0, depth};
  Rings front = rings;
  for (Ring& ring : front) {
    for (Vec3& point : ring) point += lift;
  }
  QM_TRY(add_face(mesh, front));
  // Without depth the front is the whole letter; a back would coincide with it and the sides would
  // have no area.
  if (depth <= kTolerance) return {};

  Rings back = rings;
  // Run the other way round, the back faces away from the front.
  for (Ring& ring : back) std::ranges::reverse(ring);
  QM_TRY(add_face(mesh, back));
  std::vector<Segment> sides;
  append_sides(sides, rings);
  // The side's winding follows its ring: one from (0, 0) to (1, 0) faces -y, to the right of its
  // direction. Outer rings and holes must therefore run opposite ways for both to face out of the
  // letter.
  for (const auto& [a, b] : sides) QM_TRY(add_indexed_polygon(mesh, std::array{a, b, b + lift, a + lift}));
  return {};
}

ModelResult<IndexedMesh> letter_mesh(const Text3dOptions& options) {
  IndexedMesh mesh;
  if (options.filled) {
    for (const Rings& rings : letter_rings(options)) QM_TRY(add_filled_piece(mesh, rings, options.depth));
    return mesh;
  }
  for (const auto& [a, b] : text3d_outlines(options)) {
    // Taken before the insertion, so it indexes a. Each segment brings its own two points: the
    // first uses 0 and 1, the second 2 and 3. The depth plays no part in unfilled letters.
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {a, b});
    mesh.edges.push_back({.attrs = {}, .a = first, .b = first + 1});
  }
  return mesh;
}

EngineResult<> check_options(const Text3dOptions& options) {
  if (trim(options.text).empty()) return failed("3D Text needs some text");
  // Counts the untrimmed text, so blanks at either end use up the limit as well.
  if (char_count(options.text) > kMaxText3dChars) return failed("3D Text is limited to {} characters", kMaxText3dChars);
  if (!is_text3d_height(options.height)) return failed("the text height must be a positive length");
  if (!is_text3d_depth(options.depth)) return failed("the extrusion must be zero or a positive length");
  return {};
}

}  // namespace

// The lower bound itself is refused and the upper one accepted. NaN fails both comparisons and is
// refused too.
bool is_text3d_height(double inches) { return inches > kSmallestHeight && inches <= kLargestSize; }

bool is_text3d_depth(double inches) { return inches >= 0 && inches <= kLargestSize; }

std::optional<Mat4> plane_axes_aligned(const Vec3& origin, const Vec3& normal, std::optional<Vec3> direction) {
  std::optional<Vec3> z = vec3_normalize_checked(normal);
  if (!z || !is_finite(origin)) return std::nullopt;
  // Only a normal within about 2.6 degrees of straight down is turned over; a steeper ceiling
  // keeps its own side.
  if (z->z < -0.999) z = -*z;
  // Only the part of the direction lying in the plane counts. A direction along the normal leaves
  // nothing to normalize, and the default below applies.
  std::optional<Vec3> x = direction ? vec3_normalize_checked(perpendicular_part(*direction, *z)) : std::nullopt;
  // On a level plane the cross product would vanish, so x is used. Elsewhere it is horizontal: a
  // wall with normal (0, -1, 0) gets x = (1, 0, 0) and y = (0, 0, 1), so its letters stand
  // upright.
  if (!x) x = vectors_parallel(*z, kUnitZ, 1e-6) ? kUnitX : vec3_normalize_checked(cross(kUnitZ, *z));
  const std::optional<Vec3> y = x ? vec3_normalize_checked(cross(*z, *x)) : std::nullopt;
  return y ? std::optional(mat4_from_axes(origin, *x, *y, *z)) : std::nullopt;
}

std::vector<Segment> text3d_outlines(const Text3dOptions& options) {
  std::vector<Segment> sides;
  for (const Rings& rings : letter_rings(options)) append_sides(sides, rings);
  return sides;
}

EngineResult<BuiltText> build_text3d(Session& session, const Text3dOptions& options, const Mat4& frame) {
  QM_TRY(check_options(options));
  if (!mat4_inverse(frame)) return failed("invalid placement");
  const IndexedMesh mesh = QM_TRY(letter_mesh(options));

  Model& model = model_mut(session);
  const DefinitionId group = QM_TRY(add_definition(model, "3D Text", DefinitionKind::Group));
  Entities& letters = QM_TRY(definition_mut(model, group))->entities;
  const MeshImportResult imported = QM_TRY(import_indexed_mesh(letters, mesh));
  // The import reports each face separately, and a single failed one fails the build.
  for (const FaceOutcome& face : imported.faces) QM_TRY(face);
  const std::size_t faces = letters.faces.size();

  // The frame places the text in the world, whereas an instance is placed in the open context, so
  // the conversion is applied after the frame.
  const Mat4 placement = world_to_context_transform(session) * frame;
  const InstanceId instance = QM_TRY(add_instance(model, edit_context(session), group, placement));
  commit_change(session, {.instances = {instance}});
  return BuiltText{instance, faces};
}

}  // namespace qm
