// Placing components, gluing them to faces, and moving instances between groups.

#include <algorithm>
#include <cmath>

#include "engine/cmd/components/component_args.h"
#include "engine/cmd/material_args.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/placing.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/core/walk.h"

namespace qm {
namespace {

// The limit applies to both directions, and the bound itself is accepted.
constexpr double kMaxRotationDegrees = 1e6;

// The face must be in the open context, because an instance is glued to a face among the same
// entities.
EngineResult<FaceId> open_face(const Session& session, const Args& args, const Json& value) {
  const std::optional<FaceId> face = parse_id_value<FaceId>(value);
  if (face && open_entities(session).faces.contains(*face)) return *face;
  return args.invalid("`face`: {} is not a face of the active context", value_preview(value));
}

// The order is the argument, then the session's choice, then a refusal. A choice that no longer
// exists is passed over; `named_definition` then reports the missing argument.
EngineResult<DefinitionId> definition_to_place(const Session& session, const Args& args) {
  const std::optional<DefinitionId> chosen = session.place_definition;
  if (!args.has("definition") && chosen && session.model.definitions.contains(*chosen)) return *chosen;
  return named_definition(session, args);
}

// Every argument is checked before `place_instance` makes the first change.
CommandResult place_component(Session& session, const Args& args) {
  const DefinitionId id = QM_TRY(definition_to_place(session, args));
  const ComponentDefinition& definition = session.model.definitions.at(id);
  if (definition.is_group) return args.invalid("groups cannot be placed; make a component");
  ComponentSpot spot{QM_TRY(args.point("position"))};
  const double degrees = QM_TRY(args.number_or("rotation", 0));
  if (std::abs(degrees) > kMaxRotationDegrees) return args.invalid("`rotation` is out of range");
  // A given `face` settles the matter, and `glue` is not read then. Otherwise a face at the
  // position is looked for, unless `glue` is false or the definition glues to nothing. `spot.face`
  // stays empty if no face is found, and the instance is placed unglued.
  if (const Json* face = args.find("face")) {
    spot.face = QM_TRY(open_face(session, args, *face));
  } else if (QM_TRY(args.flag_or("glue", true)) && definition.behavior.glue_to != GlueTo::None) {
    spot.face = glue_face_at(open_entities(session), definition.behavior.glue_to, spot.point);
  }
  const InstanceId instance = QM_TRY(place_instance(session, id, spot, to_radians(degrees)));
  // The answer is read back from the stored instance, so `glued_to` tells what was really recorded
  // and is null without a face.
  return Json{{"instance", instance}, {"glued_to", or_null(open_entities(session).instances.at(instance).glued_to)}};
}

// Three cases are told apart: a face id names the face, an explicit null asks to unglue, and a
// missing argument searches for a face that suits the instance where it stands. The last may also
// find none.
EngineResult<std::optional<FaceId>> face_to_glue_to(const Session& session, const Args& args, InstanceId id) {
  if (const Json* face = args.find("face")) return QM_TRY(open_face(session, args, *face));
  if (is_given_as_null(args, "face")) return std::nullopt;
  return find_glue_face(session.model, edit_context(session), id);
}

/// Stands an instance on a face, unturned and unscaled, as near as may be to where it was.
EngineResult<> snap_onto_face(Session& session, const Args& args, InstanceId id, FaceId face) {
  const Entities& entities = open_entities(session);
  const ComponentInstance& instance = entities.instances.at(id);
  const GlueTo glue_to = session.model.definitions.at(instance.definition).behavior.glue_to;
  // Checked before anything is written, so a face of the wrong orientation leaves the instance
  // where it was.
  if (!glue_accepts(glue_to, entities.faces.at(face).plane.normal)) {
    return args.invalid("the component does not glue to faces of that orientation (Component Options > Glue to)");
  }
  // Only the translation of the old transform goes in, which is how rotation and scale are lost.
  // The new transform is complete before mutable access is taken, so a failure here changes
  // nothing.
  const Mat4 standing = QM_TRY(placement_transform(entities, {instance.transform.translation(), face}));
  open_entities_mut(session).instances.at_mut(id).transform = standing;
  return {};
}

CommandResult glue_component(Session& session, const Args& args) {
  const std::vector<InstanceId> targets = QM_TRY(target_instances(session, args));
  if (targets.size() != 1) return args.invalid("give one component");
  QM_TRY(ensure_unlocked(session, targets));
  const InstanceId id = targets.front();
  const Owner owner = edit_context(session);
  const std::optional<FaceId> face = QM_TRY(face_to_glue_to(session, args, id));
  // An instance that already fits keeps its rotation and scale; only one that does not is snapped.
  // Snapping must come before `glue_to_face`, so that the instance lies on the face when the link
  // is made.
  if (face && !instance_fits_face(session.model, owner, id, *face)) QM_TRY(snap_onto_face(session, args, id, *face));
  QM_TRY(glue_to_face(model_mut(session), owner, id, face));
  return Json{{"glued_to", or_null(face)}};
}

// True if `start` is a prefix of `path`: [i3] against [i3, i7] holds, [i3, i7] against [i3] does
// not. Equal paths count, and an empty `start` matches everything.
bool leads_through(const InstancePath& path, const InstancePath& start) {
  return std::ranges::mismatch(start, path).in1 == start.end();
}

// Moves an instance between containers without moving it in the world. Without `into` the target
// is the model root, the same as for an empty list. Once it has moved, edit contexts are closed
// until the open path no longer runs through the old place.
CommandResult reparent_instance(Session& session, const Args& args) {
  const InstancePath path = QM_TRY(path_to_instance(session, args));
  InstancePath into;
  if (args.has("into")) into = QM_TRY(arg_instance_path(session, args, "into"));
  // Catches both the instance itself and anything below it as the target; moving i3 into [i3, i5]
  // would make the group contain itself.
  if (leads_through(into, path)) return args.invalid("a group cannot be moved into itself");

  const Model& model = session.model;
  // The prefix without the last id leads to the present container. Both paths were validated when
  // they were read, so `value()` holds.
  const Owner source = resolve_instance_path(model, std::span(path).first(path.size() - 1)).value();
  const Owner target = resolve_instance_path(model, into).value();
  if (QM_TRY(require_instance(model, source, path.back()))->locked) return locked_refusal();
  // A target scaled flat, for example, has no inverse, and the world position could not be
  // expressed in it.
  const std::optional<Mat4> into_target = mat4_inverse(path_transform(model, into).value());
  if (!into_target) return fail(ModelError::degenerate("target transform"));
  // World placement equals target transform times local transform, so the local one is the inverse
  // of the target's times the world placement. With plain shifts, an instance at x = 12 in the
  // world gets x = 2 in a group at x = 10. It is worked out before the move, while `path` still
  // resolves.
  const Mat4 transform = *into_target * path_transform(model, path).value();

  // The instance is appended under the id that the move returns, which need not be the old one, so
  // callers should go on with the path in the answer.
  into.push_back(QM_TRY(move_instance_to_owner(model_mut(session), source, path.back(), target, transform)));
  while (leads_through(session.edit_path, path)) QM_TRY(close_edit_context(session));
  return Json{{"path", into}};
}

}  // namespace

CommandList placement_commands() {
  return {
      {.id = "place_component",
       .label = "Place Component",
       .doc = R"({"definition"?: "d2" or name (default: the Components panel's choice), "position": [x,y,z], )"
              R"("face"?: "f12" (glue onto it), "glue"?: true (glue to the face at `position` when the component )"
              R"(glues), "rotation"?: degrees about its blue axis} → {"instance", "glued_to"})",
       .run = place_component,
       .changes_model = true},
      {.id = "glue_component",
       .label = "Glue Component",
       .doc = R"({"id"?: "i3" (default: the selected component), "face"?: "f12" (snap onto it; null unglues)} )"
              R"(→ {"glued_to"})",
       .run = glue_component,
       .changes_model = true},
      {.id = "reparent_instance",
       .label = "Move Into Group",
       .doc = R"({"path": ["i3", …] (instance, from the root), "into": ["i5", …] (target group path; [] = the model )"
              R"(root)} → {"path"} — keeps its place in the world)",
       .run = reparent_instance,
       .changes_model = true},
  };
}

}  // namespace qm
