// Garden zones: what each part of the garden is for, marked before anything is built there.

#include "model/garden/zones.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/cmd/hardscape_args.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/hardscape_element.h"
#include "engine/editing/terrain_below.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/components/definitions.h"
#include "model/core/assign.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/garden/garden_project.h"
#include "model/garden/garden_words.h"
#include "model/terrain/draped_area.h"
#include "model/view/units.h"

namespace qm {
namespace {

// In inches, the model's unit of length; lift_in_frame turns it into the lift for the frame that
// the zone is built in, so that the surface does not coincide with the ground it follows.
constexpr double kLift = 1.1811023622047243;  // 3 cm
constexpr double kReachMargin = 1;
constexpr std::size_t kMaxZoneName = 100;
constexpr std::size_t kShownWordChars = 30;
// zone_list stops collecting at this many, so zones met later are in neither its list nor its
// total.
constexpr std::size_t kMaxListedZones = 10'000;
constexpr std::uint8_t kZoneAlpha = 120;
constexpr std::string_view kZonesTag = "Zones";

// Lists the words in table order for the refusal below; the separator goes before each word but
// the first.
std::string zone_kind_ids() {
  std::string ids;
  for (const auto& [kind, word] : Words<ZoneKind>::table) ids += (ids.empty() ? "" : ", ") + std::string(word);
  return ids;
}

/// The optional `kind`.
EngineResult<std::optional<ZoneKind>> arg_zone_kind(const Args& args) {
  const Json* value = args.find("kind");
  // An absent argument is a success without a value, which lets garden_zone fall back to the
  // session's kind and zone_edit leave the kind alone. A wrong one is a refusal.
  if (!value) return std::nullopt;
  const std::optional<ZoneKind> kind = value->is_string() ? parse_zone_kind(value->get<std::string>()) : std::nullopt;
  if (!kind) {
    // A string is cut to kShownWordChars before it is quoted back; another JSON value is shown as
    // its dump, so `"kind": 5` is reported as 5.
    const std::string shown =
        value->is_string() ? std::string(first_chars(value->get<std::string>(), kShownWordChars)) : value->dump();
    return args.invalid("unknown zone kind {} ({})", quoted_text(shown), zone_kind_ids());
  }
  return *kind;
}

/// A zone of the open context.
struct ZoneFacts {
  InstanceId instance;
  DefinitionId definition;
  ZoneKind kind = ZoneKind::Other;
  // Of this placed instance, not of its definition.
  double area_m2 = 0;
};

// Looks only in the open context: an instance held by another container gives nothing, just like
// one whose definition is no zone.
std::optional<ZoneFacts> zone_of_instance(const Session& session, InstanceId id) {
  const ComponentInstance* instance = open_entities(session).instances.get(id);
  if (!instance) return std::nullopt;
  const ZoneInfo* zone = zone_info(find_definition(session.model, instance->definition));
  if (!zone) return std::nullopt;
  // The definition stores one plan area for all its copies; the instance's transform goes into the
  // figure with it, so the result belongs to this copy.
  return ZoneFacts{id, instance->definition, zone->zone_kind, zone_area_m2(zone->plan_area, instance->transform)};
}

// The colour follows from the kind and is not read from the faces, so repainting a zone by hand
// does not alter what is reported here.
Json zone_json(const Session& session, const ZoneFacts& zone) {
  const ComponentDefinition* definition = find_definition(session.model, zone.definition);
  return {{"id", id_text(zone.instance)},
          {"name", definition ? definition->name : std::string()},
          {"kind", word_of(zone.kind)},
          {"area_m2", number_to_json(zone.area_m2)},
          {"color", hex_colour_text(zone_kind_colour(zone.kind))}};
}

/// The zone named by `id`, else the one selected.
EngineResult<ZoneFacts> arg_zone_id(const Session& session, const Args& args) {
  std::optional<EntityId> entity;
  if (const Json* value = args.find("id")) {
    const std::optional<WrittenId> written =
        value->is_string() ? parse_entity_id(value->get<std::string>()) : std::nullopt;
    // The text must pass both parsers. A value that is not a string, or text that either parser
    // rejects, ends in the same refusal.
    entity = written ? parse_geometry_id(value->get<std::string>()) : std::nullopt;
    if (!entity) return args.invalid("`id`: {} is not an entity id", value_preview(*value));
  } else {
    // The selection counts only when `id` is absent; a bad `id` never falls back to it. None or
    // several selected is refused, as there is no way to choose.
    const std::vector<EntityId> selected = session.selection.ids();
    if (selected.size() != 1) return args.invalid("`id` is required (or select one zone)");
    entity = selected.front();
  }
  // An id of another sort, such as a face, holds no InstanceId and is refused as "not a zone",
  // like an instance that is not one.
  const InstanceId* instance = std::get_if<InstanceId>(&*entity);
  std::optional<ZoneFacts> zone = instance ? zone_of_instance(session, *instance) : std::nullopt;
  if (!zone) return args.invalid("not a zone");
  return *zone;
}

/// The see-through material of the kind, added when the model lacks it.
EngineResult<MaterialId> zone_material(Session& session, ZoneKind kind) {
  const std::string name = fmt::format("Zone: {}", zone_kind_label(kind));
  // Zones of one kind share a material, found by its name. One that already has this name is used
  // as it stands, whatever its colour.
  if (const std::optional<MaterialId> found = find_material(session.model.materials, name)) return *found;
  Rgba8 colour = zone_kind_colour(kind);
  // 120 of 255 is about 47% opaque, so the ground shows through.
  colour.a = kZoneAlpha;
  return QM_TRY(add_material(model_mut(session).materials, name, colour));
}

EngineResult<TagId> zones_tag(Session& session) {
  if (const std::optional<TagId> found = find_tag(session.model.tags, kZonesTag)) return *found;
  // kGardenTags must keep an entry named kZonesTag, because the new tag takes its colour from the
  // entry found here. Change the two names together.
  const auto spec = std::ranges::find(kGardenTags, kZonesTag, &GardenTagSpec::name);
  return QM_TRY(add_tag(model_mut(session).tags, kZonesTag, spec->color));
}

/// Level ground under an outline where there is no terrain: a rectangle at its mean height, with a margin all round.
EngineResult<TerrainMesh> flat_ground(std::span<const Vec3> outline, double height) {
  Aabb2 box;
  for (const Vec3& point : outline) box.add({point.x, point.y});
  // A tenth of width plus depth, and a metre more, which keeps the rectangle clear of the outline
  // even when the outline is tiny. A box of 200 by 100 inches gets 30 + 39.4 = 69.4 inches on each
  // side.
  const double margin = 0.1 * (box.max.x - box.min.x + box.max.y - box.min.y) + kInchesPerMeter;
  TerrainMesh ground;
  // The corners run counterclockwise seen from above, starting at the minimum. The triangles below
  // name them by this order and share the diagonal from 0 to 2.
  for (const Vec2 corner : {Vec2{box.min.x - margin, box.min.y - margin}, Vec2{box.max.x + margin, box.min.y - margin},
                            Vec2{box.max.x + margin, box.max.y + margin}, Vec2{box.min.x - margin, box.max.y + margin}})
    QM_TRY(add_terrain_point(ground, {corner.x, corner.y, height}));
  QM_TRY(add_terrain_triangle(ground, {0, 1, 2}));
  QM_TRY(add_terrain_triangle(ground, {0, 2, 3}));
  return ground;
}

// Reads its arguments, finds the ground, drapes the outline over it and wraps the mesh in an
// element that carries a ZoneInfo. That record is what the other zone commands recognise a zone by
// and read its outline from.
CommandResult garden_zone(Session& session, const Args& args) {
  const OutlineInput input = QM_TRY(arg_outline_or_face(session, args));
  const ZoneKind kind = QM_TRY(arg_zone_kind(args)).value_or(session.zone_kind);
  const std::optional<std::string> given_name = QM_TRY(args.optional_text("name"));
  // A blank name counts as none: "  " trims to nothing and the kind's label takes its place.
  std::string name(given_name ? first_chars(trim(*given_name), kMaxZoneName) : std::string_view());
  if (name.empty()) name = zone_kind_label(kind);

  const Vec3 centre = middle_of(input.outline);
  std::optional<TerrainFrame> found;
  // A terrain asked for by name, or an open group or component, goes through the lookup that can
  // refuse the command. At the top level without `terrain`, finding nothing is no error and leads
  // to flat ground.
  if (args.has("terrain") || !session.edit_path.empty()) {
    found = QM_TRY(find_terrain_below(session, args, centre));
  } else {
    found = terrain_group_below(session, centre);
  }
  // Moving the frame out leaves `found` engaged, so the test of it further down still tells
  // whether there is terrain.
  const TerrainFrame frame = found ? std::move(*found) : open_context_frame(session);

  // From here on the model may change before a later step fails. The command counts on running as
  // an undo step, which takes a newly added material or tag back.
  const MaterialId material = QM_TRY(zone_material(session, kind));
  const TagId tag = QM_TRY(zones_tag(session));

  const PlanRing outline = QM_TRY(plan_outline(plan_in_frame(frame, input.outline), true));
  std::vector<PlanRing> holes;
  // A hole that yields no valid ring is skipped and the zone covers that spot, whereas a bad outer
  // outline ends the command. ZoneInfo records only the holes kept here.
  for (const std::vector<Vec3>& hole : input.holes) {
    if (ModelResult<PlanRing> ring = plan_outline(plan_in_frame(frame, hole), false)) holes.push_back(std::move(*ring));
  }
  // Terrain is fetched just around the outline, grown by kReachMargin. The flat ground is laid in
  // the coordinates of the given outline, which are those of the open context, and without terrain
  // the frame is that context's.
  const TerrainMesh ground = found ? QM_TRY(terrain_mesh_of_frame(session, frame, aabb_of(outline).grown(kReachMargin)))
                                   : QM_TRY(flat_ground(input.outline, centre.z));
  const double lift = lift_in_frame(frame, kLift);
  // Both sides are painted alike, so the zone has its colour from below as well. zone_edit keeps
  // to this when the kind changes.
  const FaceAttrs paint{.front_material = material, .back_material = material, .tag = tag};
  const TerrainMesh surface = QM_TRY(area_on_terrain(ground, outline, holes, lift, paint));
  // Measured once, on the finished mesh, and stored in the ZoneInfo; zone_list and zone_edit work
  // from the stored figure and do not measure again.
  const double plan_area = mesh_plan_area(surface);

  const ZoneInfo info{.zone_kind = kind, .plan_area = plan_area, .outline = outline, .holes = holes};
  const HardscapeElement made = QM_TRY(build_hardscape_element(session, frame, name, surface, info));
  // The paint tags the faces inside the element; this tags the instance itself.
  QM_TRY(set_entity_tag(model_mut(session), edit_context(session), made.instance, tag));

  // Remembered only once everything has succeeded; it is the default kind of the next zone.
  session.zone_kind = kind;
  commit_change(session, {.instances = {made.instance}});
  return Json{{"group", id_text(made.instance)},
              {"kind", word_of(kind)},
              {"name", name},
              {"area_m2", number_to_json(zone_area_m2(plan_area, frame.transform))}};
}

CommandResult zone_list(Session& session, const Args&) {
  const Entities& entities = open_entities(session);
  std::vector<std::pair<double, Json>> zones;
  for (const auto& [id, instance] : entities.instances) {
    if (zones.size() == kMaxListedZones) break;
    if (const std::optional<ZoneFacts> zone = zone_of_instance(session, id)) {
      Json entry = zone_json(session, *zone);
      // An area that did not come out as a JSON number sorts and sums as 0, while its entry keeps
      // the value it has.
      const double key = entry["area_m2"].is_number() ? entry["area_m2"].get<double>() : 0.0;
      zones.emplace_back(key, std::move(entry));
    }
  }
  // strong_order ranks every double, NaN included, so the comparison stays valid for the sort.
  // Zones of equal area keep the order of the container.
  std::ranges::stable_sort(zones, [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) > 0; });
  Json list = Json::array();
  double total = 0;
  for (auto& [key, entry] : zones) {
    total += key;
    list.push_back(std::move(entry));
  }
  return Json{{"zones", std::move(list)}, {"total_m2", number_to_json(total)}};
}

CommandResult zone_edit(Session& session, const Args& args) {
  const ZoneFacts zone = QM_TRY(arg_zone_id(session, args));
  const std::optional<std::string> given_name = QM_TRY(args.optional_text("name"));
  if (given_name) {
    const std::string name(first_chars(trim(*given_name), kMaxZoneName));
    // Here a blank name is refused, as the zone already has a name to keep.
    if (name.empty()) return args.invalid("`name` must not be empty");
    QM_TRY(set_definition_name(model_mut(session), zone.definition, name));
  }
  // Read after the rename, so an unknown kind fails with the name already changed; the undo step's
  // rollback restores it.
  const std::optional<ZoneKind> kind = QM_TRY(arg_zone_kind(args));
  if (kind && *kind != zone.kind) {
    // Fetched before the model and definition are taken for writing, because zone_material may
    // write to the model itself.
    const MaterialId material = QM_TRY(zone_material(session, *kind));
    Model& model = model_mut(session);
    ComponentDefinition* definition = QM_TRY(definition_mut(model, zone.definition));
    // arg_zone_id has already found a ZoneInfo in this definition, so both accesses hold. The
    // change reaches every instance of the definition.
    std::get<ZoneInfo>(*definition->garden).zone_kind = *kind;
    // True while the zone still bears the label of its old kind; such a name follows the new kind,
    // and a name of the user's own stays. A `name` given in the same call wins either way.
    const bool named_for_kind = definition->name == zone_kind_label(zone.kind);
    // The ids are collected first so that the repainting does not write to the container while it
    // is being walked.
    std::vector<FaceId> faces;
    for (const auto& [id, face] : definition->entities.faces) faces.push_back(id);
    for (const FaceId face : faces) {
      QM_TRY(set_entity_material(model, Owner{zone.definition}, face, FaceSide::Front, material));
      QM_TRY(set_entity_material(model, Owner{zone.definition}, face, FaceSide::Back, material));
    }
    if (named_for_kind && !given_name) QM_TRY(set_definition_name(model, zone.definition, zone_kind_label(*kind)));
  }
  // Read again so that the answer shows the new kind and its colour.
  const std::optional<ZoneFacts> changed = zone_of_instance(session, zone.instance);
  return zone_json(session, changed.value_or(zone));
}

// Only x and y come from the transformed point; every point gets the one height passed in.
Json plan_points_json(std::span<const Vec2> points, const Mat4& transform, double height) {
  Json list = Json::array();
  for (const Vec2 point : points) {
    const Vec3 at = mat4_transform_point(transform, {point.x, point.y, 0});
    list.push_back({number_to_json(at.x), number_to_json(at.y), number_to_json(height)});
  }
  return list;
}

CommandResult zone_to_area(Session& session, const Args& args) {
  const ZoneFacts zone = QM_TRY(arg_zone_id(session, args));
  // An explicit `type` overrides the kind's usual one. A kind without a usual area needs `type`,
  // and an unknown `type` is refused rather than replaced by the default.
  std::optional<AreaType> type = usual_area_type(zone.kind);
  if (const std::optional<std::string> text = QM_TRY(args.optional_text("type"))) {
    type = parse_area_type(*text);
    if (!type) return args.invalid("unknown area type {}", quoted_text(first_chars(*text, kShownWordChars)));
  } else if (!type) {
    return args.invalid("a {} zone has no usual area: give `type`", ascii_lower(zone_kind_label(zone.kind)));
  }

  const ComponentDefinition* definition = find_definition(session.model, zone.definition);
  const ZoneInfo* info = zone_info(definition);
  if (!info) return args.invalid("not a zone");
  // arg_zone_id found this instance in the same open context and nothing has changed since, so the
  // lookup succeeds. The transform is copied, not referenced.
  const Mat4 transform = open_entities(session).instances.get(zone.instance)->transform;
  const double height = mat4_transform_point(transform, {0, 0, 0}).z;
  // The caller's arguments are passed on, so that "thickness", "edging" and the like reach the
  // area; the zone's own outline and holes replace any given.
  Json area_args = args.values().is_object() ? args.values() : Json::object();
  area_args["outline"] = plan_points_json(info->outline, transform, height);
  Json holes = Json::array();
  for (const std::vector<Vec2>& hole : info->holes) holes.push_back(plan_points_json(hole, transform, height));
  area_args["holes"] = std::move(holes);
  if (!args.has("name")) area_args["name"] = definition->name;
  // `face` would name a second source for the outline, and `id` means the zone, not anything of
  // the area.
  area_args.erase("face");
  area_args.erase("id");

  // The build changes the model, so `definition` and `info` are not used past this point; only the
  // ids in `zone` are.
  Json made = QM_TRY(build_garden_area(session, args.within(area_args), *type));
  const bool keep = QM_TRY(args.flag_or("keep", true));
  if (!keep) {
    const EntityId erased[]{zone.instance};
    QM_TRY(erase_with_unplaced_groups(model_mut(session), edit_context(session), erased));
  }
  // Null tells the caller that the zone was erased.
  made["zone"] = keep ? Json(id_text(zone.instance)) : Json(nullptr);
  return made;
}

constexpr std::string_view kZoneDoc =
    R"({"outline": [[x,y,z], …] (with "holes"?: [[[x,y,z], …], …]) | "face": "f3" (default: the selected face), )"
    R"("kind"?: "lawn"|"terrace"|"planting"|"kitchen"|"play"|"water"|"path"|"utility"|"wild"|"other" (default: the )"
    R"(Zone tool's, else "other"), "name"?: text (default: the kind's name), "terrain"?: "i3" (default: the terrain )"
    R"(below; flat without one)} — a zone of the design: a see-through surface in the kind's colour on the tag )"
    R"(Zones → {"group", "kind", "name", "area_m2"})";

}  // namespace

// The three commands that write set changes_model, and their functions rely on it: they may return
// an error after a partial change. zone_list only reads and does without an undo step.
CommandList zone_commands() {
  return {
      {.id = "garden_zone",
       .label = "Zone",
       .menu = {"Draw", "Garden", "Zone"},
       .aliases = {"zone"},
       .doc = kZoneDoc,
       .run = garden_zone,
       .changes_model = true},
      {.id = "zone_list",
       .label = "Zones",
       .doc = R"({} → {"zones": [{"id", "name", "kind", "area_m2", "color"}], "total_m2"} — every zone of the model )"
              R"((top level), largest first)",
       .run = zone_list},
      {.id = "zone_edit",
       .label = "Edit Zone",
       .doc = R"({"id"?: "i3" (default: the selected zone), "name"?: text, "kind"?: kind} — renames a zone or changes )"
              R"(what it is for (and so its colour) → the zone)",
       .run = zone_edit,
       .changes_model = true},
      {.id = "zone_to_area",
       .label = "Zone to Area",
       .doc =
           R"({"id"?: "i3" (default: the selected zone), "type"?: "lawn"|"patio"|"planting_bed"|"path"|"paving"|)"
           R"("decking"|"water" (default: what the zone's kind becomes: lawn → lawn, terrace → patio, planting and )"
           R"(kitchen garden → planting bed, paths → path, water → water), "keep"?: bool (keep the zone, default )"
           R"(true), …as garden_area: "thickness", "edging", "material", "terrain"} — builds the garden area on the )"
           R"(zone's outline → the area (as garden_area) with "zone")",
       .run = zone_to_area,
       .changes_model = true},
  };
}

}  // namespace qm
