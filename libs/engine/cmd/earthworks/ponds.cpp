// Ponds and pools dug into the terrain: the basin graded in, the water's surface as a group with its liner or its
// floor, walls and coping inside.

#include <cmath>

#include "base/text.h"
#include "engine/cmd/earthworks/earthworks.h"
#include "engine/cmd/hardscape_args.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/editing/hardscape_element.h"
#include "engine/editing/sandbox.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/editing/terrain_below.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/garden/garden_words.h"
#include "model/garden/quantities.h"
#include "model/terrain/draped_area.h"
#include "model/terrain/pond_dig.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Digs a pond or pool into the terrain and builds its water, lining, walls and coping as one
// group. The arguments fill a PondSpec in the terrain's own frame, pond_dig shapes the ground from
// it and returns the meshes and quantities, and these become the group's parts and the metric
// answer. Arguments and materials are settled before the terrain is opened for change, so a bad
// argument leaves the ground as it was. Both commands run the same builder and differ in their
// default kind.
constexpr double kMaxFloorSlope = 100;
// The shortest plan length that still counts as a direction. A vertical vector has almost none,
// and the floor slope is divided by this length.
constexpr double kMinDirection = 1e-6;

// Works on its own copy of the mesh. The resize gives each triangle an attribute entry before the
// loop sets the front material; back materials are left alone.
TerrainMesh painted(TerrainMesh mesh, MaterialId material) {
  mesh.triangle_attrs.resize(mesh.triangles.size());
  for (FaceAttrs& attrs : mesh.triangle_attrs) attrs.front_material = material;
  return mesh;
}

/// A length that must be above 0.001, carried into the terrain's frame.
EngineResult<std::optional<double>> positive_length(const Args& args, std::string_view key, std::string_view name,
                                                    const TerrainFrame& frame, Lying lying) {
  // A missing length is no error and comes back empty, so the caller's default stands; a length
  // that is given but too small fails.
  const std::optional<double> given = QM_TRY(args.optional_length(key));
  if (!given) return std::nullopt;
  // The check sees the length as typed, before scaling. `lying` tells whether it is measured
  // upright or in plan, as a frame may scale the two differently.
  return transform_length(frame, QM_TRY(arg_positive(args, name, *given)), lying);
}

// A shelf is optional, but once given it needs both depth and width. The inner Args read keys
// inside `shelf`, while the longer names passed along serve the error messages.
EngineResult<std::optional<PondShelf>> pond_shelf(const Args& args, const TerrainFrame& frame) {
  const Json* shelf = args.find("shelf");
  if (!shelf) return std::nullopt;
  if (!shelf->is_object())
    return args.invalid(R"(`shelf` must be {{"depth", "width"}}, got {})", value_preview(*shelf));
  const Args inner = args.within(*shelf);
  if (!inner.has("depth")) return args.invalid("`shelf.depth` is required");
  if (!inner.has("width")) return args.invalid("`shelf.width` is required");
  // `.value()` relies on the checks above that both keys are present.
  const double depth = QM_TRY(positive_length(inner, "depth", "shelf.depth", frame, Lying::Upright)).value();
  const double width = QM_TRY(positive_length(inner, "width", "shelf.width", frame, Lying::Plan)).value();
  return PondShelf{.depth = depth, .width = width};
}

CommandResult build_pond(Session& session, const Args& args, PondKind default_kind) {
  const OutlineInput input = QM_TRY(arg_outline_or_face(session, args));
  const Vec3 centre = middle_of(input.outline);
  const TerrainFrame frame = QM_TRY(find_terrain_below(session, args, centre));
  // The command sets just the starting kind; `kind` overrides it, so the pool command with
  // "natural" builds a pond, name and materials included.
  PondKind kind = default_kind;
  if (const std::optional<std::string> text = QM_TRY(args.optional_text("kind"))) {
    const std::optional<PondKind> parsed = parse_pond_kind(*text);
    if (!parsed) return args.invalid(R"(`kind` must be "natural" or "formal")");
    kind = *parsed;
  }
  const bool formal = kind == PondKind::Formal;

  // Fields that are not given keep the defaults of PondSpec; the depth is set here because its
  // default depends on the kind.
  PondSpec spec{.kind = kind, .depth = default_pond_depth(kind)};
  spec.outline = plan_in_frame(frame, input.outline);
  if (const auto depth = QM_TRY(positive_length(args, "depth", "depth", frame, Lying::Upright))) spec.depth = *depth;
  spec.bank_slope = QM_TRY(arg_slope_ratio(args, "bank_slope", spec.bank_slope, R"(3 or "1:3")"));
  spec.batter = QM_TRY(arg_slope_ratio(args, "batter", spec.batter, R"(2 or "1:2")"));
  if (const auto freeboard = QM_TRY(args.optional_length("freeboard"))) {
    // A negative freeboard is raised to zero instead of refused, unlike depth and wall, which must
    // be positive.
    spec.freeboard = transform_length(frame, std::max(*freeboard, 0.0), Lying::Upright);
  }
  if (const auto wall = QM_TRY(positive_length(args, "wall", "wall", frame, Lying::Plan))) spec.wall = *wall;
  spec.shelf = QM_TRY(pond_shelf(args, frame));
  // An empty object stands in for a missing `coping`, so its width and material are read the same
  // way in both cases and fall back to their defaults.
  const Json none = Json::object();
  const Json* coping = args.find("coping");
  if (coping && !coping->is_object()) return args.invalid(R"(`coping` must be {{"width", "material"}})");
  const Args coping_args = args.within(coping ? *coping : none);
  if (const auto width = QM_TRY(coping_args.optional_length("width"))) {
    // Zero is allowed here, and a negative width is taken as zero.
    spec.coping = transform_length(frame, std::max(*width, 0.0), Lying::Plan);
  }
  if (const std::optional<double> percent = QM_TRY(args.optional_number("floor_slope"))) {
    // The negated form refuses NaN along with values outside the range. A negative percentage
    // turns the slope around.
    if (!(std::abs(*percent) <= kMaxFloorSlope)) {
      return args.invalid("`floor_slope` must be a percentage between -100 and 100");
    }
    Vec2 direction{0, 0};
    if (const std::optional<Vec3> given = QM_TRY(args.optional_point("direction"))) {
      // Transformed as a vector, so the frame's offset does not shift it; the vertical part is
      // then dropped.
      const Vec3 local = mat4_transform_vector(frame.inverse, *given);
      direction = {local.x, local.y};
    } else if (spec.outline.size() >= 2) {
      // Without a `direction` the floor slopes along the first edge of the outline.
      direction = spec.outline[1] - spec.outline[0];
    }
    const double run = length(direction);
    if (!(run > kMinDirection)) return args.invalid("`direction` must be horizontal");
    // Dividing by the run makes the length of `direction` irrelevant. For 2 percent along (3, 4)
    // the run is 5, the slope becomes (0.012, 0.016), and its length is 0.02.
    spec.floor_slope = direction * (*percent / 100 / run);
  }
  const bool liner = QM_TRY(args.flag_or("liner", true));

  const MaterialId water = QM_TRY(lookup_material_arg(session, args, "material", "Pond Water"));
  // Looked up in empty arguments on purpose: `material` at the top level names the water, and
  // reading it here would give the lining the same material. The walls are handled the same way
  // below.
  const MaterialId lining =
      QM_TRY(lookup_material_arg(session, args.within(none), "material", formal ? "Ceramic Tile" : "Rubber"));
  const MaterialId coping_material = QM_TRY(lookup_material_arg(session, coping_args, "material", "Paving Slabs"));
  const MaterialId walls_material = QM_TRY(lookup_material_arg(session, args.within(none), "material", "Concrete"));

  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  const PondResult dug = QM_TRY(pond_dig(*terrain, spec));
  const std::string_view name = formal ? "Pool" : "Pond";
  // Books the cut and fill of this dig on the terrain under the name of the pond or pool.
  QM_TRY(record_terrain_grading(session, frame, name, dug.grading.cut, dug.grading.fill));

  // These quantities stay in the terrain's units; the conversion to metres further down is for the
  // answer.
  const PondInfo info{.pond_kind = kind,
                      .depth = spec.depth,
                      .water_volume = dug.water_volume,
                      .water_area = dug.water_area,
                      .liner_area = liner || formal ? dug.liner_area : 0,
                      .coping_length = dug.coping_length};
  // The water comes first because it creates the group, and the parts below are added to its
  // definition.
  const HardscapeElement made = QM_TRY(build_hardscape_element(session, frame, name, painted(dug.water, water), info));
  // `liner` matters for natural ponds alone; a pool gets its floor even when the flag is false.
  if (liner || formal) {
    QM_TRY(add_element_part(session, made.definition, formal ? "Floor" : "Liner", painted(dug.floor, lining)));
  }
  // Walls and coping are added just when the dig produced them.
  if (dug.walls) QM_TRY(add_element_part(session, made.definition, "Walls", painted(*dug.walls, walls_material)));
  if (dug.coping) QM_TRY(add_element_part(session, made.definition, "Coping", painted(*dug.coping, coping_material)));
  // Called once all parts are in place, with the new group as the selection.
  commit_change(session, {.instances = {made.instance}});

  const double plan = plan_area_factor(frame.transform);
  // The lined surface is the basin floor plus the strip of wall faces, both measured after the
  // frame's transform.
  const double liner_seen =
      open_context_surface_area(frame, dug.floor) + face_strip_area(dug.wall_face, true, frame.transform);
  // The coping is measured along the closed outline for pools; natural ponds report 0.
  const double coping_seen = formal ? open_context_length(frame, QM_TRY(plan_outline(spec.outline, true)), true) : 0;
  // Kept in a variable because the answer gives it twice, as cubic metres and as litres: 2.5
  // becomes 2500.
  const double water_m3 = open_context_cubic_metres(frame, dug.water_volume);
  return Json{{"group", id_text(made.instance)},
              {"kind", word_of(kind)},
              {"cut_m3", number_to_json(open_context_cubic_metres(frame, dug.grading.cut))},
              {"fill_m3", number_to_json(open_context_cubic_metres(frame, dug.grading.fill))},
              {"water_volume_m3", number_to_json(water_m3)},
              {"water_litres", number_to_json(water_m3 * 1000)},
              {"water_area_m2", number_to_json(dug.water_area * plan / kSquareInchesPerSquareMeter)},
              {"liner_area_m2", number_to_json(liner_seen / kSquareInchesPerSquareMeter)},
              {"coping_m", number_to_json(coping_seen / kInchesPerMeter)}};
}

CommandResult pond(Session& session, const Args& args) { return build_pond(session, args, PondKind::Natural); }
CommandResult pool(Session& session, const Args& args) { return build_pond(session, args, PondKind::Formal); }

// One text serves both commands, since either can build both kinds; the words in brackets mark
// which kind an argument applies to.
constexpr std::string_view kPondDoc =
    R"({"outline": [[x,y,z], …] | "face": "f3", "terrain"?: "i3", "kind"?: "natural"|"formal", "depth"?: length )"
    R"((0.8 m natural, 1.2 m formal), "bank_slope"?: 3 | "1:3" (natural), "shelf"?: {"depth": length, "width": )"
    R"(length} (natural), "liner"?: true, "wall"?: length (formal, 150 mm), "coping"?: {"width": length (300 mm), )"
    R"("material": name (Paving Slabs)} (formal), "floor_slope"?: percent with "direction"?: [x,y,z] (formal), )"
    R"("freeboard"?: length (50 mm), "batter"?: 2 | "1:2", "material"?: name (the water, Pond Water)} — digs the )"
    R"(basin (cut recorded), builds the water surface, liner or walls and coping → {"group", "kind", "cut_m3", )"
    R"("water_volume_m3", "water_litres", "water_area_m2", "liner_area_m2", "coping_m"})";

}  // namespace

// Both entries lead to the same builder, so an argument added there becomes available to both
// commands at once.
CommandList pond_commands() {
  return {
      {.id = kPondCommand,
       .label = "Pond",
       .menu = {"Draw", "Garden", "Pond"},
       .aliases = {"garden_pond"},
       .doc = kPondDoc,
       .run = pond,
       .changes_model = true},
      {.id = kPoolCommand,
       .label = "Pool",
       .menu = {"Draw", "Garden", "Pool"},
       .aliases = {"garden_pool"},
       .doc = kPondDoc,
       .run = pool,
       .changes_model = true},
  };
}

}  // namespace qm
