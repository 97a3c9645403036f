// Hardscape: garden areas laid on the terrain, with their build-up and edging.

#include "engine/cmd/hardscape/hardscape.h"

#include <cmath>
#include <string>

#include "base/text.h"
#include "engine/cmd/hardscape_args.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/editing/hardscape_element.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/garden/garden_words.h"
#include "model/garden/hardscape/edging.h"
#include "model/garden/hardscape/slab.h"
#include "model/garden/quantities.h"
#include "model/terrain/draped_area.h"
#include "model/terrain/terrain_index.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Lengths in these constants are inches: 10 / 0.0254 = 393.70.
constexpr double kMaxThickness = 393.7007874015748;  // 10 m
constexpr double kLift = 0.3937007874015748;         // 1 cm
constexpr double kRingSpacing = 9.84251968503937;    // 25 cm
// Longer names are shortened to this, not refused.
constexpr std::size_t kMaxAreaName = 100;
constexpr double kReachMargin = 3;  // more than the widest edging's half width
// Bounds how much of an unknown type is quoted back in the error.
constexpr std::size_t kShownTypeChars = 30;

// Returns the build-up in the terrain's frame. A missing argument yields the type's default as it
// is, without the conversion a given length goes through. Zero is allowed and stands for a draped
// surface without build-up.
EngineResult<double> area_thickness(const Args& args, const TerrainFrame& frame, AreaType type) {
  const std::optional<double> given = QM_TRY(args.optional_length("thickness"));
  if (!given) return area_defaults(type).thickness;
  // The negated comparison catches NaN, and the second test catches infinity.
  if (!(*given >= 0) || !std::isfinite(*given)) return args.invalid("`thickness` must not be negative");
  const double local = transform_length(frame, *given, Lying::Upright);
  // The limit is tested after conversion, so it applies to the thickness in the terrain's frame.
  if (local > kMaxThickness) return args.invalid("`thickness` is more than 10 m");
  return local;
}

// Leaving the argument out means no edging, while an unknown word is an error, so a misspelling
// does not silently drop the edging.
EngineResult<Edging> area_edging(const Args& args) {
  const std::optional<std::string> text = QM_TRY(args.optional_text("edging"));
  if (!text) return Edging::None;
  const std::optional<Edging> edging = parse_edging(*text);
  if (!edging) return args.invalid(R"(`edging` must be "none", "steel" or "kerb")");
  return *edging;
}

// Takes the type from the arguments, with paving when none is given, and hands over to
// build_garden_area, as the commands with a fixed type do.
CommandResult garden_area(Session& session, const Args& args) {
  const std::optional<std::string> text = QM_TRY(args.optional_text("type"));
  AreaType type = AreaType::Paving;
  if (text) {
    const std::optional<AreaType> parsed = parse_area_type(*text);
    if (!parsed) return args.invalid("unknown area type {}", quoted_text(first_chars(*text, kShownTypeChars)));
    type = *parsed;
  }
  return build_garden_area(session, args, type);
}

// A command's `run` is a plain function pointer and cannot carry a type along, so each area type
// gets its own instantiation.
template <AreaType Type>
CommandResult garden_area_of(Session& session, const Args& args) {
  return build_garden_area(session, args, Type);
}

// Shared by the commands made with area_command. The doc of the general command refers to it
// through garden_lawn, so the argument list is kept here alone.
constexpr std::string_view kAreaDoc =
    R"({"outline": [[x,y,z], …] | "face": "f3" (default: the selected face; its holes are kept), "terrain"?: "i3", )"
    R"("material"?: name (default by type: Lawn, Gravel, Paving Slabs, Bark Mulch, Decking, Pond Water), )"
    R"("thickness"?: length (build-up; 0 = a draped surface), "edging"?: "none"|"steel"|"kerb", "name"?: text} — )"
    R"(a garden area draped on the terrain → {"group", "type", "plan_area_m2", "surface_area_m2", "volume_m3", )"
    R"("edging_m"})";

// The label serves both as the title and as the last entry of the menu path.
CommandSpec area_command(std::string_view id, std::string_view label, CommandResult (*run)(Session&, const Args&)) {
  return {
      .id = id, .label = label, .menu = {"Draw", "Garden", label}, .doc = kAreaDoc, .run = run, .changes_model = true};
}

}  // namespace

// Drapes the outline on the ground, thickens that surface into a slab and places it as an element,
// then adds the edging as a second part. Geometry is built in the terrain's frame; only the reply
// is converted to the open context. Arguments that need the frame, such as the thickness, can be
// read only after the terrain is found.
CommandResult build_garden_area(Session& session, const Args& args, AreaType type) {
  const OutlineInput input = QM_TRY(arg_outline_or_face(session, args));
  const Vec3 centre = middle_of(input.outline);
  const TerrainFrame frame = QM_TRY(find_terrain_below(session, args, centre));
  const double thickness = QM_TRY(area_thickness(args, frame, type));
  const Edging edging = QM_TRY(area_edging(args));
  const std::optional<std::string> given_name = QM_TRY(args.optional_text("name"));
  const std::string name =
      given_name ? std::string(first_chars(*given_name, kMaxAreaName)) : std::string(area_type_label(type));
  // The type decides the fallback material, so a lawn and a path differ even when no material is
  // named.
  const MaterialId material = QM_TRY(lookup_material_arg(session, args, "material", area_defaults(type).material));

  const std::vector<Vec2> outline = plan_in_frame(frame, input.outline);
  std::vector<PlanRing> holes;
  for (const std::vector<Vec3>& hole : input.holes) holes.push_back(plan_in_frame(frame, hole));
  // Only the ground under the outline, and under the edging's half width beyond it, is read.
  const TerrainMesh terrain = QM_TRY(terrain_mesh_of_frame(session, frame, aabb_of(outline).grown(kReachMargin)));
  // The same lift goes to the surface and to the edging strips below, which keeps the two parts at
  // matching heights over the ground.
  const double lift = lift_in_frame(frame, kLift);
  const FaceAttrs paint{.front_material = material};
  const TerrainMesh surface = QM_TRY(area_on_terrain(terrain, outline, holes, lift, paint));
  const double plan_area = mesh_plan_area(surface);
  const double surface_area = mesh_surface_area(surface);
  // Both areas above are measured on the draped surface, before it becomes a slab, so the slab's
  // sides and underside do not count.
  const TerrainMesh element = QM_TRY(slab_from_surface(surface, thickness));

  const TerrainIndex index(terrain);
  // The outer ring must be valid or the command fails.
  std::vector<PlanRing> rings{QM_TRY(plan_outline(outline, true))};
  for (const PlanRing& hole : holes) {
    // A hole that plan_outline turns down gets no edging, and the command carries on.
    if (ModelResult<PlanRing> ring = plan_outline(hole, false)) rings.push_back(std::move(*ring));
  }
  double edging_length = 0, edging_seen = 0;  // in the terrain's frame, and as the open context measures it
  if (edging != Edging::None) {
    // Each ring is measured twice along the ground: the plain length is stored with the element,
    // the one taken through the frame's transform goes into the reply.
    for (const PlanRing& ring : rings) {
      edging_length += draped_outline_length(index, ring, kRingSpacing);
      edging_seen += draped_outline_length(index, ring, kRingSpacing, frame.transform);
    }
  }
  const AreaInfo info{.area_type = type,
                      .plan_area = plan_area,
                      .surface_area = surface_area,
                      .thickness = thickness,
                      .edging = edging,
                      .edging_length = edging_length};
  const HardscapeElement made = QM_TRY(build_hardscape_element(session, frame, name, element, info));
  if (edging != Edging::None) {
    // The lookup runs on empty arguments, so a `material` given for the area does not also colour
    // its edging. The edging's own default applies.
    const Json none = Json::object();
    const MaterialId edge_material = QM_TRY(lookup_material_arg(session, args.within(none), "material",
                                                                edging == Edging::Steel ? "Corten Steel" : "Concrete"));
    // The strips of the outer ring and the holes are gathered into one mesh, so the element gets a
    // single edging part however many holes there are.
    TerrainMesh strips;
    for (const PlanRing& ring : rings) {
      const TerrainMesh strip = QM_TRY(edging_along(index, ring, edging, {.front_material = edge_material}, lift));
      QM_TRY(append_terrain_mesh(strips, strip));
    }
    // Needs the definition made above, and has to come before the commit so that the change
    // includes the edging.
    QM_TRY(add_element_part(session, made.definition, "Edging", strips));
  }
  commit_change(session, {.instances = {made.instance}});

  // Plan areas scale by this factor. The sloping surface is measured again through the frame,
  // because its scale depends on how it lies.
  const double plan = plan_area_factor(frame.transform);
  // The volume is upright thickness times plan area, whatever the slope: 20 m² at 0.1 m gives 2
  // m³. With thickness 0 it is 0, and without edging `edging_m` is 0.
  return Json{
      {"group", id_text(made.instance)},
      {"type", word_of(type)},
      {"plan_area_m2", number_to_json(plan_area * plan / kSquareInchesPerSquareMeter)},
      {"surface_area_m2", number_to_json(open_context_surface_area(frame, surface) / kSquareInchesPerSquareMeter)},
      {"volume_m3", number_to_json(open_context_cubic_metres(frame, thickness * plan_area))},
      {"edging_m", number_to_json(edging_seen / kInchesPerMeter)}};
}

// Water has no command of its own in this list and is reached through the `type` of the general
// command, which in turn sets no menu path.
CommandList hardscape_commands() {
  return {
      {.id = kGardenAreaCommand,
       .label = "Garden Area",
       .doc = R"({"type": "path"|"paving"|"patio"|"planting_bed"|"lawn"|"decking"|"water", …as garden_lawn} — a )"
              R"(garden area of that type)",
       .run = garden_area,
       .changes_model = true},
      area_command(kGardenPathCommand, "Path", garden_area_of<AreaType::Path>),
      area_command(kGardenPavingCommand, "Paving", garden_area_of<AreaType::Paving>),
      area_command(kGardenPatioCommand, "Patio", garden_area_of<AreaType::Patio>),
      area_command(kGardenPlantingBedCommand, "Planting Bed", garden_area_of<AreaType::PlantingBed>),
      area_command(kGardenLawnCommand, "Lawn", garden_area_of<AreaType::Lawn>),
      area_command("garden_decking", "Decking", garden_area_of<AreaType::Decking>),
  };
}

}  // namespace qm
