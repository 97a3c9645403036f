/*
 * Turns the chosen entities into a component definition with a name, behaviour and axes, and
 * either leaves an instance in their place or puts the loose geometry back. The arguments are read
 * and checked first, including the axes, which are worked out from the entities while these still
 * lie in the open context. Only then is the model changed: the definition is made, its properties
 * are set, and the instance is glued to a face if one suits it. The steps share the open context
 * as owner and one instance id, so their order matters.
 */
#include "engine/cmd/edit/make_component.h"

#include <algorithm>

#include "base/text.h"
#include "engine/cmd/components/component_args.h"
#include "engine/cmd/targets.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/explode.h"
#include "model/components/glue.h"
#include "model/components/group.h"
#include "model/components/openings.h"
#include "model/core/walk.h"

namespace qm {
namespace {

EngineResult<std::string> component_name(const Model& model, const Args& args) {
  const std::string given = QM_TRY(args.text_or("name", ""));
  // A name of nothing but spaces counts as no name, and a given one is stored without the spaces
  // around it.
  if (!trim(given).empty()) return std::string(trim(given));
  std::size_t components = 0;
  // Groups are definitions too but are not counted: with two components and five groups in the
  // model, the default name is "Component#3".
  for (const auto& [id, definition] : model.definitions) components += !definition.is_group;
  return fmt::format("Component#{}", components + 1);
}

EngineResult<Mat4> given_axes(const Args& axes) {
  // Only the origin has no default. Axes left out are the world's red and green ones.
  if (!axes.has("origin")) return axes.invalid("`axes.origin` ([x, y, z]) is required");
  const Vec3 origin = QM_TRY(axes.point("origin"));
  const Vec3 red = QM_TRY(axes.point_or("x_axis", kUnitX));
  const Vec3 green = QM_TRY(axes.point_or("y_axis", kUnitY));
  const std::optional<Vec3> x = vec3_normalize_checked(red);
  if (!x) return axes.invalid("`axes.x_axis` must not be zero");
  // The green axis need not be given at a right angle: only its part perpendicular to red is used.
  // With red (2, 0, 0) and green (1, 1, 0), the axes become (1, 0, 0) and (0, 1, 0), and blue is
  // (0, 0, 1). Nothing is left of a parallel green axis, so it is refused. That also happens if
  // red is given along y and green is left at its default.
  const std::optional<Vec3> y = vec3_normalize_checked(perpendicular_part(green, *x));
  if (!y) return axes.invalid("`axes.y_axis` must not be parallel to the x axis");
  return mat4_from_axes(origin, *x, *y, cross(*x, *y));
}

/// The turn that puts the blue axis along the normal of `faces`; the identity unless they all have the same.
Mat4 turn_onto_faces(const Entities& entities, const std::set<FaceId>& faces) {
  // The cosine allows about 0.08 degrees between normals. Faces turned opposite ways have a cosine
  // of -1 and do not agree, even if they are parallel.
  constexpr double kSameNormalCosine = 0.999999;
  if (faces.empty()) return {};
  const Vec3 normal = entities.faces.at(*faces.begin()).plane.normal;
  // Each normal is compared with that of the first face in the set, not with its neighbour's, so
  // small differences cannot add up along a row of faces.
  const auto agrees = [&](FaceId id) { return dot(entities.faces.at(id).plane.normal, normal) > kSameNormalCosine; };
  return std::ranges::all_of(faces, agrees) ? transform_from_normal({}, normal).value_or(Mat4{}) : Mat4{};
}

/// Axes turned by `turn`, at the lowest corner of the box that `targets` fill along them.
Mat4 axes_at_corner(const Session& session, const EntitySet& targets, const Mat4& turn) {
  const Entities& entities = open_entities(session);
  // The box is measured in the turned frame, so positions are first taken there by the inverse of
  // the turn.
  const Mat4 back = mat4_inverse(turn).value_or(Mat4{});
  Aabb box;
  for (const VertexId id : selection_vertices(targets, entities)) {
    box.add(mat4_transform_point(back, entities.vertices.at(id).position));
  }
  for (const InstanceId id : targets.instances) {
    const ComponentInstance& instance = entities.instances.at(id);
    Aabb own;
    // An instance adds the box of its definition, measured in the definition's own coordinates and
    // then carried through the instance's transform into the turned frame. Under a rotation this
    // box can be larger than the geometry inside it.
    visit_bounds({.entities = &session.model.definitions.at(instance.definition).entities}, own);
    box.add(aabb_transform(own, back * instance.transform));
  }
  // The corner is in turned coordinates, so the translation stands to the right of the turn and is
  // applied first. Without a turn, a box from (1, 2, 0) puts the origin at (1, 2, 0). An empty or
  // infinite box has no usable corner, and the result is then the identity, without the turn.
  return box.empty() || !is_finite(box.min) ? Mat4{} : turn * mat4_translation(box.min);
}

EngineResult<Mat4> component_axes(const Session& session, const Args& args, const EntitySet& targets, GlueTo glue_to) {
  const Json* axes = args.find("axes");
  // Leaving `axes` out is the same as "bounds".
  if (!axes || *axes == "bounds") {
    // Only a component that glues has its blue axis turned to the faces' normal; others keep the
    // directions of the open context.
    const Mat4 turn = glue_to == GlueTo::None ? Mat4{} : turn_onto_faces(open_entities(session), targets.faces);
    return axes_at_corner(session, targets, turn);
  }
  if (*axes == "world") return Mat4{};
  if (axes->is_object()) return given_axes(args.within(*axes));
  return args.must_be("axes", R"("world", "bounds" or {"origin", "x_axis", "y_axis"})");
}

/// Glues a new instance to the face that it was drawn on, if there is one that suits it.
ModelResult<> glue_where_drawn(Model& model, Owner owner, InstanceId instance) {
  // Finding no face is a success: the component is simply left unglued.
  const std::optional<FaceId> face = find_glue_face(model, owner, instance);
  if (!face) return {};
  // The face is recorded on the instance before `run_glue`, which is told only the instance and so
  // depends on that record.
  QM_TRY(glue_to_face(model, owner, instance, face));
  QM_TRY(run_glue(model, owner, instance));
  return {};
}

CommandResult make_component(Session& session, const Args& args) {
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  const std::string name = QM_TRY(component_name(session.model, args));
  const std::string description = QM_TRY(args.text_or("description", ""));
  const Behavior behavior = QM_TRY(arg_behavior(args, {}));
  const bool replace = QM_TRY(args.flag_or("replace", true));
  // This is the last step that only reads. Errors in the arguments have been returned by now,
  // before `model_mut` is called, and the entities are still loose so that their box can be
  // measured.
  const Mat4 axes = QM_TRY(component_axes(session, args, targets, behavior.glue_to));

  const Owner owner = edit_context(session);
  Model& model = model_mut(session);
  const InstanceId instance =
      QM_TRY(make_definition_from_entities(model, owner, targets, name, DefinitionKind::Component));
  // The instance is looked up afresh at each call, since the steps below change the model.
  // `glued_to` in particular must be read after gluing.
  const auto record = [&] { return open_entities(session).instances.at(instance); };
  const DefinitionId definition = record().definition;
  QM_TRY(set_description(model, definition, description));
  QM_TRY(definition_guid(model, definition));
  QM_TRY(set_behavior(model, definition, behavior));
  QM_TRY(set_component_axes(model, definition, axes));
  // Gluing comes after the behaviour and the axes because the search is given only the instance
  // and has to work from what the model already holds.
  QM_TRY(glue_where_drawn(model, owner, instance));

  if (replace) {
    commit_change(session, {.instances = {instance}});
    return Json{{"instance", instance}, {"definition", definition}, {"glued_to", or_null(record().glued_to)}};
  }
  // Without `replace`, the instance is exploded again so that loose geometry lies in the context
  // as before, while the id of the new definition is still returned. No instance is left, so it
  // and its face are reported as null.
  commit_change(session, EntitySet::of(QM_TRY(explode_instance(model, owner, instance))));
  return Json{{"instance", nullptr}, {"definition", definition}, {"glued_to", nullptr}};
}

}  // namespace

CommandSpec make_component_command() {
  return {.id = "make_component",
          .label = "Make Component",
          .shortcut = "G",
          .menu = {"Edit", "Make Component"},
          .doc = R"({"ids"?: [...], "name"?: "Window", "description"?, )"
                 R"("glue_to"?: "none"|"any"|"horizontal"|"vertical"|"sloped", "cut_opening"?: bool, )"
                 R"("always_face_camera"?: bool, "shadows_face_sun"?: bool, "axes"?: "bounds" (default: )"
                 R"(bounding-box corner; blue along the faces' normal for gluing components) | "world" | )"
                 R"({"origin", "x_axis"?, "y_axis"?}, "replace"?: true (replace the selection with the component)} )"
                 R"(→ {"instance", "definition", "glued_to"})",
          .run = make_component,
          .changes_model = true};
}

}  // namespace qm
