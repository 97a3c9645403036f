/*
 * Reads a drawing into a model: it settles the unit, reads layers and blocks, and then builds the
 * entities from the root down. DrawingBuilder does the building; an insert makes its block into a
 * definition the first time it is met, which recurses through place, build_block and build.
 * Lengths are scaled to inches in the transform handed to build. Nearly everything held on the way
 * borrows from the groups that read_dxf keeps until it returns, and DxfImport carries the model,
 * warnings and counters that the steps share.
 */
#include "io/dxf/read_dxf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "io/dxf/code_page.h"
#include "io/dxf/dxf_import.h"
#include "io/formats.h"
#include "io/import/names.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/tags.h"
#include "model/core/tolerances.h"
#include "model/edit/curves.h"
#include "model/edit/import.h"
#include "model/view/length_format.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "DXF";
/// A sweep at least this long closes its circle.
constexpr double kFullTurn = 6.283184307179586;

/// A drawing unit ($INSUNITS): inches per unit and the model's unit, if the model has one like it.
struct DrawingUnit {
  double scale;
  std::optional<LengthUnit> unit;
};

// Code n is entry n - 1, so code 4 finds the millimetre entry and the order must stay. An entry
// without a unit still gives its scale.
constexpr std::array<DrawingUnit, 20> kDrawingUnits{{
    {1, LengthUnit::Inch},
    {12, LengthUnit::Foot},
    {63360, {}},
    {0.03937007874015748, LengthUnit::Millimeter},
    {0.3937007874015748, LengthUnit::Centimeter},
    {kInchesPerMeter, LengthUnit::Meter},
    {39370.07874015748, {}},
    {1e-6, {}},
    {0.001, {}},
    {36, {}},
    {3.937007874015748e-9, {}},
    {3.9370078740157486e-8, {}},
    {3.937007874015748e-5, {}},
    {3.937007874015748, {}},
    {393.7007874015748, {}},
    {3937.0078740157483, {}},
    {39370078740.15748, {}},
    {5889679948818.897, {}},
    {3.724697036449134e17, {}},
    {1.2148336933070866e18, {}},
}};

/// The last $INSUNITS of the header, if it names a unit.
std::optional<DrawingUnit> header_unit(std::span<const DxfGroup> header) {
  std::optional<std::int64_t> code;
  bool named = false;
  for (std::size_t i = 0; i + 1 < header.size(); ++i) {
    if (header[i].code == 9 && header[i].value() == "$INSUNITS" && header[i + 1].code == 70) {
      named = true;
      // A later $INSUNITS replaces an earlier one even when it does not read as an integer, and
      // the header then names no unit.
      code = parse_i64(header[i + 1].value());
    }
  }
  if (!named || !code || *code < 1 || *code > 20) return std::nullopt;
  return kDrawingUnits[static_cast<std::size_t>(*code - 1)];
}

// The block between BLOCK and ENDBLK is held in open and stored at its ENDBLK. One that is not
// closed before the next BLOCK or the end is dropped, as are entities outside a block and blocks
// without a name. When a name comes twice, the later block counts.
std::map<std::string_view, DxfBlock> read_blocks(const DxfSection& section) {
  std::map<std::string_view, DxfBlock> blocks;
  std::optional<std::pair<std::string_view, DxfBlock>> open;
  for (DxfEntity& entity : split_dxf_entities(section)) {
    if (entity.type == "BLOCK") {
      open.emplace(entity.text(2).value_or(""), DxfBlock{{}, entity.point(0).value_or(Vec3{})});
    } else if (entity.type == "ENDBLK") {
      if (open && !open->first.empty()) blocks.insert_or_assign(open->first, std::move(open->second));
      open.reset();
    } else if (open) {
      open->second.entities.push_back(std::move(entity));
    }
  }
  return blocks;
}

std::string block_text(std::string_view name) { return quoted_text(first_chars(name, 64)); }

/// The triangles of a drawing's faces, as the mesh import asks for them.
class DrawingTriangles final : public TriangleSource {
 public:
  explicit DrawingTriangles(std::span<const DxfTriangle> triangles) : triangles_(triangles) {}
  std::size_t size() const override { return triangles_.size(); }
  std::array<Vec3, 3> corners(std::size_t i) const override { return triangles_[i].corners; }
  std::optional<std::array<Vec2, 3>> uv(std::size_t) const override { return std::nullopt; }
  std::optional<MaterialId> material(std::size_t) const override { return std::nullopt; }
  TagId tag(std::size_t i) const override { return triangles_[i].tag; }
  bool any_coordinates() const override { return false; }
  bool any_material() const override { return false; }
  bool any_smoothing() const override { return false; }

 private:
  std::span<const DxfTriangle> triangles_;
};

/// Builds entities into containers, and each block that they insert into a definition of its own.
class DrawingBuilder {
 public:
  DrawingBuilder(DxfImport& state, std::uint64_t max_line_points) : state_(state), max_line_points_(max_line_points) {}

  /// How many faces, edges and instances it made.
  IoResult<std::uint64_t> build(Owner owner, std::span<const DxfEntity> entities, const Mat4& transform, int depth) {
    // Own geometry goes in first, then the inserts, which may come back here one level deeper. An
    // insert counts as one, however much its block holds.
    DxfPrimitives primitives;
    QM_TRY(collect_dxf_primitives(state_, entities, transform, primitives));
    std::uint64_t produced = QM_TRY(add_geometry(owner, primitives));
    for (const PendingInsert& insert : primitives.inserts) {
      if (QM_TRY(place(owner, insert, depth))) ++produced;
    }
    return produced;
  }

 private:
  // What became of a block. When produced is false there is nothing to place, and the definition
  // is not used.
  struct Built {
    bool produced = false;
    DefinitionId definition{};
  };

  IoResult<std::uint64_t> add_geometry(Owner owner, DxfPrimitives& primitives) {
    Entities& entities = *QM_TRY(in_file(kFormat, entities_of_mut(state_.model, owner)));
    const std::size_t before = entities.faces.size() + entities.edges.size();
    QM_TRY(add_import_triangles(entities, state_.model.materials, DrawingTriangles(primitives.triangles),
                                state_.merge_coplanar, state_.counters));

    // The points of the lines and the curves are counted against the container's room before any is made: a drawing
    // of many arcs would otherwise fill the memory before the import could refuse them. A piece with an end out of
    // range is left out and counted here, as the mesh import would leave it out, so that it takes no room.
    std::vector<const DxfArc*> plain_arcs, arcs;
    // Two points for a piece, because append_line shares none between neighbours: an arc of 12
    // pieces takes 24 points, not 13.
    std::size_t line_points = 0, curve_points = 0;
    const auto take_plain = [&](std::size_t pieces, std::size_t kept) {
      line_points += 2 * kept;
      state_.counters.degenerate_edges += pieces - kept;
    };
    for (const DxfSegment& segment : primitives.segments) take_plain(1, is_kept({segment.start, segment.end}));
    for (const DxfArc& arc : primitives.arcs) {
      const bool in_range = arc_in_range(arc.arc);
      const std::size_t pieces = arc_point_count(arc.arc) - 1;
      // An arc beyond the drawing's allowance of curves, or with a point out of range, becomes
      // plain edges that are not welded into a curve. The second kind can then still keep the
      // pieces that are in range.
      if (curves_made_ < kMaxDxfCurves && in_range) {
        ++curves_made_;
        arcs.push_back(&arc);
        curve_points += 2 * pieces;
      } else {
        plain_arcs.push_back(&arc);
        take_plain(pieces, in_range ? pieces : kept_pieces(arc_points(arc.arc)));
      }
    }
    // Lines and curves are held against the limit separately, not as a sum, and before memory is
    // reserved for either.
    if (std::max(line_points, curve_points) > max_line_points_)
      return fail(IoError::model(kFormat, ModelError::limit_exceeded("import positions")));
    QM_TRY(in_file(kFormat, check_import_positions(entities, line_points)));

    IndexedMesh lines;
    lines.positions.reserve(line_points);
    lines.edges.reserve(line_points / 2);
    for (const DxfSegment& segment : primitives.segments)
      append_line(lines, std::array{segment.start, segment.end}, segment.tag);
    for (const DxfArc* arc : plain_arcs) append_line(lines, arc_points(arc->arc), arc->tag);
    QM_TRY(in_file(kFormat, add_import_mesh(entities, std::move(lines), state_.counters)));
    if (arcs.empty()) return entities.faces.size() + entities.edges.size() - before;

    // The container now holds the faces and lines as well, so the room is checked afresh for the
    // curves.
    QM_TRY(in_file(kFormat, check_import_positions(entities, curve_points)));
    IndexedMesh curves;
    curves.positions.reserve(curve_points);
    curves.edges.reserve(curve_points / 2);
    // The edges of each arc in curves, end excluded: arcs of 8 and 12 pieces give (0, 8) and (8,
    // 20). This works because the arcs listed here lie in range and lose no piece in append_line.
    std::vector<std::pair<std::size_t, std::size_t>> arc_edges;
    for (const DxfArc* arc : arcs) {
      const std::size_t first = curves.edges.size();
      append_line(curves, arc_points(arc->arc), arc->tag);
      arc_edges.emplace_back(first, curves.edges.size());
    }
    // Imported apart from the lines because welding needs to know which edges came from which
    // piece. A piece with an empty list made no edge and is counted as degenerate.
    const MeshImportResult added = QM_TRY(in_file(kFormat, import_indexed_mesh(entities, curves)));
    for (std::size_t e = 0; e < added.edges.size(); ++e) state_.counters.degenerate_edges += added.edges[e].empty();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      std::vector<EdgeId> edges;
      for (std::size_t e = arc_edges[i].first; e < arc_edges[i].second; ++e) {
        edges.insert(edges.end(), added.edges[e].begin(), added.edges[e].end());
      }
      const std::uint32_t segments = dxf_arc_segments(arcs[i]->arc.sweep());
      // The result is set aside: an arc that cannot be welded does not stop the import.
      if (!edges.empty()) (void)weld_curve(entities, edges, arcs[i]->arc, segments);
    }
    return entities.faces.size() + entities.edges.size() - before;
  }

  /// The points along an arc, the first again at the end where it turns full circle.
  static std::vector<Vec3> arc_points(const ArcData& arc) {
    std::vector<Vec3> points = arc_data_points(arc, dxf_arc_segments(arc.sweep()));
    if (arc.sweep() >= kFullTurn && !points.empty()) points.push_back(points.front());
    // The limits and reservations above rest on arc_point_count, so the two must change together.
    QM_CHECK(points.size() == arc_point_count(arc));
    return points;
  }

  /// How many `arc_points` makes.
  static std::size_t arc_point_count(const ArcData& arc) {
    // An open arc of 8 segments has 9 points. A full circle of 32 has 32, and the repeated first
    // point makes 33, so that the number of pieces is one less than the points in both cases.
    const std::size_t pieces = std::max(dxf_arc_segments(arc.sweep()), 1u);
    return (arc.is_full_circle() ? pieces : pieces + 1) + (arc.sweep() >= kFullTurn ? 1 : 0);
  }

  /// Whether the import takes every point of the arc, which is plain without making them where it lies well inside.
  static bool arc_in_range(const ArcData& arc) {
    const Vec3& c = arc.center;
    // No coordinate can lie further out than the centre's largest one plus the radius: a centre at
    // 10 with radius 5 stays within 15. Arcs that fail this quick test are decided by their real
    // points.
    if (std::max({std::abs(c.x), std::abs(c.y), std::abs(c.z)}) + arc.radius <= kMaxCoordinate / 2) return true;
    return std::ranges::all_of(arc_points(arc), is_in_range);
  }

  /// Whether the import keeps a piece of a line: both its ends are in range.
  static bool is_kept(const std::array<Vec3, 2>& ends) { return is_in_range(ends[0]) && is_in_range(ends[1]); }

  /// How many pieces between consecutive points the import keeps.
  static std::size_t kept_pieces(std::span<const Vec3> points) {
    std::size_t kept = 0;
    // Comparing i + 1 with the size keeps an empty list from wrapping around, as size() - 1 would.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) kept += is_kept({points[i], points[i + 1]});
    return kept;
  }

  /// Joins consecutive points by edges, each edge with two points of its own, where the import keeps the piece.
  static void append_line(IndexedMesh& mesh, std::span<const Vec3> points, TagId tag) {
    EdgeAttrs attrs;
    attrs.tag = tag;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      // Must leave out the same pieces as kept_pieces, whose count the room was checked for. The
      // pieces on either side of a gap are still added.
      if (!is_kept({points[i], points[i + 1]})) continue;
      const auto first = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back(points[i]);
      mesh.positions.push_back(points[i + 1]);
      mesh.edges.push_back({attrs, first, first + 1});
    }
  }

  /// Whether it placed an instance.
  IoResult<bool> place(Owner owner, const PendingInsert& insert, int depth) {
    auto known = built_.find(insert.block);
    if (known == built_.end()) {
      // When A inserts B and B inserts A, the inner A is still in building_ and is refused. The
      // refusal is not stored in built_, since a block that is too deep here may still be built
      // from a shallower place.
      if (depth >= kMaxDxfBlockDepth || building_.contains(insert.block)) {
        state_.warnings.push_back(
            fmt::format("block {} references itself or nests too deeply", block_text(insert.block)));
        return false;
      }
      const auto block = state_.blocks.find(insert.block);
      if (block == state_.blocks.end()) {
        state_.warnings.push_back(fmt::format("block {} is not defined", block_text(insert.block)));
        // Remembered as having produced nothing, so further inserts of this name are passed over
        // without another warning.
        built_.emplace(insert.block, Built{});
        return false;
      }
      known = built_.emplace(insert.block, QM_TRY(build_block(insert.block, block->second, depth))).first;
    }
    // An empty block gets no instance; its unused definition is left to the purge at the end of
    // read_dxf.
    if (!known->second.produced) return false;
    const InstanceId id =
        QM_TRY(in_file(kFormat, add_instance(state_.model, owner, known->second.definition, insert.transform)));
    QM_TRY(in_file(kFormat, instance_mut(state_.model, owner, id)))->tag = insert.tag;
    return true;
  }

  IoResult<Built> build_block(std::string_view name, const DxfBlock& block, int depth) {
    // Marks the block until its contents are built, because built_ learns of it only afterwards.
    // An error returns without removing the mark, which does no harm as the error ends the whole
    // import.
    building_.insert(name);
    const DefinitionId definition =
        QM_TRY(in_file(kFormat, add_definition(state_.model, clean_import_name(dxf_unescape_name(name), "Block"),
                                               DefinitionKind::Component)));
    const double s = state_.unit_scale;
    // The base point moves to the origin first, in drawing units, and the scale follows: with base
    // x 10 and scale 12, a point at x 11 lands at 12.
    const Mat4 transform = mat4_scale({s, s, s}) * mat4_translation(-block.base);
    const std::uint64_t produced = QM_TRY(build(Owner{definition}, block.entities, transform, depth + 1));
    building_.erase(name);
    return Built{produced > 0, definition};
  }

  DxfImport& state_;
  std::uint64_t max_line_points_;
  std::map<std::string_view, Built> built_;
  std::set<std::string_view> building_;
  // Counted over the whole drawing, not for one container.
  std::uint64_t curves_made_ = 0;
};

std::string unsupported_line(const std::map<std::string, std::uint64_t>& counts) {
  std::vector<std::string> parts;
  // The map sorts by name, so the line ends like "1 HATCH, 3 TEXT".
  for (const auto& [name, count] : counts) parts.push_back(fmt::format("{} {}", count, name));
  return "unsupported entities skipped: " + join(parts, ", ");
}

}  // namespace

IoResult<ImportResult> read_dxf(ByteView bytes, const ImportOptions& options, std::uint64_t max_line_points) {
  const DxfGroups groups = QM_TRY(read_dxf_groups(bytes));
  const DxfSections sections = QM_TRY(index_dxf_sections(groups));
  // Stands in for a section that the drawing lacks, which then simply yields no groups or
  // entities.
  const DxfSection none;
  const auto section = [&](std::string_view name) -> const DxfSection& {
    const auto found = sections.find(name);
    return found == sections.end() ? none : found->second;
  };

  const LengthUnit option_unit = unit_of_numbers(FormatKind::Dxf, options.unit);
  DxfImport state;
  state.merge_coplanar = options.merge_coplanar;
  state.unit_scale = inches_per_unit(option_unit);
  state.model.units.length = option_unit;
  if (const std::optional<DrawingUnit> unit = header_unit(section("HEADER").groups)) {
    state.unit_scale = unit->scale;
    // A header unit wins over the option. For miles, code 3, the scale is 63360 while the model
    // keeps its default length unit.
    state.model.units.length = unit->unit.value_or(Model{}.units.length);
  }

  state.layers.read_table(split_dxf_entities(section("TABLES")));
  state.blocks = read_blocks(section("BLOCKS"));
  const std::vector<DxfEntity> entities = split_dxf_entities(section("ENTITIES"));
  // Makes the table's tags before an entity can ask for one, so they come in table order and
  // layers without entities get theirs too.
  for (const std::string_view name : state.layers.table_names()) state.layers.tag(state.model.tags, name);

  DrawingBuilder builder(state, max_line_points);
  const double s = state.unit_scale;
  const std::uint64_t produced = QM_TRY(builder.build(Owner::root(), entities, mat4_scale({s, s, s}), 0));
  // A drawing whose entities were all unsupported or empty fails here instead of giving an empty
  // model.
  if (produced == 0) return fail(IoError::nothing_to_import(kFormat));
  purge_unused_definitions(state.model);

  ImportResult result{std::move(state.model), std::move(state.warnings), {}};
  if (!state.unsupported.empty()) result.warnings.push_back(unsupported_line(state.unsupported));
  return finish_import(std::move(result), state.counters, options, kFormat, kFormat);
}

}  // namespace qm
