// Describing the model and its entities. Nothing here changes anything.

#include <cmath>

#include "engine/command.h"
#include "engine/component_json.h"
#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/listings.h"
#include "engine/plant_json.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/walk.h"
#include "model/edit/curves.h"
#include "model/solids/volume.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// The counts are of the root's own stores, so geometry held inside component definitions is not in
// them, whichever group is open. The open group shows only in `active_path`.
CommandResult model_info(Session& session, const Args&) {
  const Model& model = session.model;
  const Entities& root = model.root;
  return Json{{"active_path", session.edit_path},
              {"bounds", bounds_json(model_bounds(model))},
              {"counts",
               {{"edges", root.edges.size()},
                {"faces", root.faces.size()},
                {"instances", root.instances.size()},
                {"vertices", root.vertices.size()}}},
              {"definitions", definitions_to_json(model)},
              {"dirty", session.modified},
              {"materials", materials_to_json(model)},
              {"tags", tags_summary_to_json(model)},
              {"units", {{"length", word_of(model.units.length)}, {"precision", model.units.precision}}}};
}

// An entry is what a listing says of an entity; its description adds to that.

Json entry(const Entities& entities, EdgeId id) {
  // The ends are unwrapped with no check of their own, so `id` must name an edge of `entities`.
  // The callers here keep to that: one walks the store itself, the other has just looked the edge
  // up with `at`.
  const Segment ends = edge_points(entities, id).value();
  return {{"id", id}, {"a", ends.a}, {"b", ends.b}};
}

Json entry(const Entities& entities, FaceId id) {
  const Face& face = entities.faces.at(id);
  // A face with no computable area passes NaN on to `number_to_json`, so the `area` key is there
  // in every case. `holes` is the number of inner loops: a wall with a door and two windows cut as
  // inner loops gives 3.
  return {{"id", id},
          {"area", number_to_json(face_area(entities, id).value_or(NAN))},
          {"holes", face.inner.size()},
          {"normal", face.plane.normal}};
}

Json entry(const Entities& entities, InstanceId id) {
  // The origin is the translation part of the instance's transform, so it is given in the
  // coordinates of the entities that contain the instance, not in those of the world when a group
  // is open.
  const ComponentInstance& instance = entities.instances.at(id);
  return {{"id", id},
          {"definition", instance.definition},
          {"name", instance.name},
          {"origin", instance.transform.translation()}};
}

CommandResult list_entities(Session& session, const Args&) {
  const Entities& entities = open_entities(session);
  // This lambda is generic so that one body serves stores with different id types: the type of the
  // key picks the matching `entry` overload. A new kind of entity in the listing therefore needs
  // its own `entry`.
  const auto entries = [&](const auto& store) {
    Json list = Json::array();
    for (const auto& [id, record] : store) list.push_back(entry(entities, id));
    return list;
  };
  // No definition in the edit context means that the top level is open, which is reported as the
  // word "root" in place of an id.
  const std::optional<DefinitionId> container = edit_context(session).definition;
  Json listing{{"container", container ? id_text(*container) : "root"}};
  listing["edges"] = entries(entities.edges);
  listing["faces"] = entries(entities.faces);
  listing["instances"] = entries(entities.instances);
  return listing;
}

Json edge_curve_info(const Entities& entities, EdgeId edge) {
  // Both lookups can come up empty: the edge may belong to no chain, and the chain's curve may not
  // be found. Either way the result is a null value, which shows in the edge's description as
  // `curve` being null.
  const std::optional<CurveChain> chain = curve_of_edge(entities, edge);
  const Curve* curve = chain ? entities.curves.get(chain->curve) : nullptr;
  if (!curve) return {};
  Json info{{"id", chain->curve},
            {"type", "polyline"},
            {"segments", curve->segments},
            {"edges", chain->edges},
            {"closed", chain->closed}};
  // A curve without arc data stays a "polyline". With arc data, `update` overwrites that `type`,
  // and the polygon flag is tested first, so a closed polygon is called "polygon" and not
  // "circle".
  if (const ArcData* arc = curve->arc()) {
    const char* round_type = arc->is_full_circle() ? "circle" : "arc";
    // The angles are kept in radians and shown in degrees. The length is measured along the true
    // arc and not summed over its segments: a sweep of π/2 with radius 2 gives about 3.14, however
    // many edges draw it.
    info.update({{"type", arc->polygon ? "polygon" : round_type},
                 {"center", arc->center},
                 {"normal", arc->normal},
                 {"radius", arc->radius},
                 {"start_angle", to_degrees(arc->start_angle)},
                 {"end_angle", to_degrees(arc->end_angle)},
                 {"arc_length", arc->sweep() * arc->radius}});
  }
  return info;
}

Json description(const Session& session, VertexId id) {
  return {{"type", "vertex"}, {"id", id}, {"position", open_entities(session).vertices.at(id).position}};
}

Json description(const Session& session, EdgeId id) {
  // The `description` overloads take ids of the open context and look them up with `at`, so an id
  // from another context must be turned away before it gets here.
  const Entities& entities = open_entities(session);
  const Edge& edge = entities.edges.at(id);
  Json info = entry(entities, id);
  // The listing's entry is the base and `update` adds to it, so a key used in both places would
  // take the value given here.
  info.update({{"type", "edge"},
               {"length", number_to_json(edge_length(entities, id).value_or(NAN))},
               {"faces", edge.faces},
               {"soft", edge.attrs.soft},
               {"smooth", edge.attrs.smooth},
               {"hidden", edge.attrs.hidden},
               {"tag", edge.attrs.tag},
               {"curve", edge_curve_info(entities, id)}});
  return info;
}

Json description(const Session& session, FaceId id) {
  const Entities& entities = open_entities(session);
  const Face& face = entities.faces.at(id);
  std::vector<EdgeId> edges;
  // One edge is pushed for each use that the walk visits, with no removal of repeats, so an edge
  // used twice by the face would be listed twice. `outer` below holds points, and of the outer
  // loop only.
  for_each_use(face, [&](EdgeUse use) { edges.push_back(use.edge); });
  Json info = entry(entities, id);
  info.update({{"type", "face"},
               {"outer", loop_points(entities, face.outer)},
               {"edges", edges},
               {"front_material", or_null(face.attrs.front_material)},
               {"back_material", or_null(face.attrs.back_material)},
               {"hidden", face.attrs.hidden},
               {"tag", face.attrs.tag}});
  return info;
}

Json description(const Session& session, InstanceId id) {
  const Owner owner = edit_context(session);
  const ComponentInstance& instance = open_entities(session).instances.at(id);
  Json info = instance_json(session.model, owner, id);
  // `instance_json` tells groups from components by a flag. Here the flag becomes the `type` word
  // that the other descriptions also have, and is then erased so that the fact is not stated
  // twice.
  info["type"] = info.at("group") == true ? "group" : "component";
  info.erase("group");
  info["transform"] = mat4_to_json(instance.transform);
  info["plant"] = plant_info_json(session.model, instance.definition);

  Json definition = definition_json(session.model, instance.definition);
  // These four values belong to the definition, so each instance of it shows the same ones. They
  // overwrite keys of the same name that `instance_json` may have set.
  for (const char* key : {"instances", "description", "behavior", "guid"}) info[key] = definition[key];

  // The volume is scaled by the determinant of the open context's transform: a group scaled by 2
  // along each axis has determinant 8, so a volume of 3 is reported as 24. A mirrored context has
  // a negative determinant, hence the absolute value.
  const double to_world = std::abs(mat4_determinant(edit_context_transform(session)));
  info["solid"] = instance_is_solid(session.model, owner, id);
  // When there is no volume, NaN stays NaN through the multiplication, so the scale cannot turn it
  // into a number.
  info["volume"] = number_to_json(solid_volume(session.model, owner, id).value_or(NAN) * to_world);
  return info;
}

EngineResult<EntityId> entity_to_describe(const Session& session, const Args& args) {
  // An `id` that is present decides alone, even if it is null or unreadable: it then gives an
  // error and does not fall back to the selection.
  if (args.values().contains("id")) {
    const Json& value = args.values().at("id");
    const std::optional<EntityId> id = parse_geometry_id_value(value);
    if (!id) return args.invalid("`id`: {} is not an entity id", value_preview(value));
    return *id;
  }
  // With no `id`, an empty selection and one of several entities are refused alike, since `front`
  // below needs one clear answer.
  if (session.selection.size() != 1) return args.invalid("`id` is required (or select exactly one entity)");
  return session.selection.ids().front();
}

CommandResult entity_info(Session& session, const Args& args) {
  const EntityId id = QM_TRY(entity_to_describe(session, args));
  // The single id is passed as a span of length one. This step can fail and has to stay ahead of
  // the `description` call, which looks the id up with `at`. The set it returns is also what the
  // bounds are measured from.
  const EntitySet alone = QM_TRY(collect_targets(session, {&id, 1}));
  // `EntityId` is a variant, so the visit calls the `description` overload for the kind it holds.
  // A new kind without an overload would not compile.
  Json info = std::visit([&](auto of_kind) { return description(session, of_kind); }, id);
  info["bounds"] = bounds_json(entity_set_bounds(session, alone));
  return info;
}

}  // namespace

CommandList describe_commands() {
  return {
      {.id = "model_info",
       .label = "Model Info",
       .menu = {"Window", "Model Info"},
       .doc = "{} → units, counts, bounds, tags, materials, definitions",
       .run = model_info},
      {.id = "entities",
       .label = "List Entities",
       .doc = "{} → vertices/edges/faces/instances of the active context",
       .run = list_entities},
      {.id = "entity_info",
       .label = "Entity Info",
       .menu = {"Window", "Default Tray", "Entity Info"},
       .doc = R"({"id": "f12"})",
       .run = entity_info},
  };
}

}  // namespace qm
