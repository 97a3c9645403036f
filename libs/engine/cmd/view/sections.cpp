// Section planes. Coordinates are those of the plane's container.

#include "model/view/sections.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "engine/cmd/name_args.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/listings.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {
namespace {

/// The active plane of the open context, or else its only one.
EngineResult<SectionId> context_section_plane(const Session& session, const Args& args) {
  const Owner context = edit_context(session);
  // The active plane wins even when the context holds several; the search below runs only when
  // none is active.
  if (const auto active = active_section_plane(session.model.sections, context)) return *active;
  std::optional<SectionId> only;
  for (const auto& [id, plane] : session.model.sections.planes) {
    if (plane.container != context) continue;
    // Stops at the second match, so the command never picks between planes by their order in the
    // list.
    if (only) return args.invalid("`id` is required (there are several section planes)");
    only = id;
  }
  if (!only) return args.invalid("there is no section plane here");
  return *only;
}

/// The existing plane that `id` names, or else that of the open context.
EngineResult<SectionId> section_plane_ref(const Session& session, const Args& args) {
  const Json* value = args.find("id");
  if (!value) return context_section_plane(session, args);
  const auto id = parse_section_ref(text_or_empty(*value));
  if (!id) return args.must_be("id", R"(a section plane id like "s1")");
  // Tests only that the plane exists, not where, so an explicit `id` can name a plane outside the
  // open context. Callers rely on this test when they look the plane up with `at`.
  if (!section_plane_by_id(session.model.sections, *id)) return args.invalid("no section plane {}", *id);
  return *id;
}

// Without the argument the normal is the z axis. An array must hold exactly three finite numbers
// and is passed on as given, without being scaled to length 1. A word names an axis by its letter
// or its colour.
EngineResult<Vec3> normal_argument(const Args& args) {
  const Json* value = args.find("normal");
  if (!value) return kUnitZ;
  if (value->is_array() && value->size() == 3) {
    // `is_number` comes first because `get<double>()` needs a number.
    const auto finite = [](const Json& number) { return number.is_number() && std::isfinite(number.get<double>()); };
    if (!std::all_of(value->begin(), value->end(), finite)) return args.invalid("`normal` must be [x,y,z]");
    return Vec3{value->at(0), value->at(1), value->at(2)};
  }
  // Case and outer spaces don't matter: " Red " gives the x axis.
  const std::string word = ascii_lower(trim(text_or_empty(*value)));
  if (word == "x" || word == "red") return kUnitX;
  if (word == "y" || word == "green") return kUnitY;
  if (word == "z" || word == "blue") return kUnitZ;
  return args.invalid("`normal` must be [x,y,z] or red|green|blue");
}

// `point` and `normal` are read as coordinates of the open context, which also becomes the plane's
// container. The arguments are read before `model_mut` is called, so a bad one changes nothing.
CommandResult section_plane(Session& session, const Args& args) {
  const Vec3 point = QM_TRY(args.point("point"));
  const Vec3 normal = QM_TRY(normal_argument(args));
  const std::string name = QM_TRY(args.text_or("name", ""));
  const SectionId id =
      QM_TRY(add_section_plane(model_mut(session).sections, edit_context(session), point, normal, name));
  return Json{{"id", id}};
}

// Built from the model alone, so the open context doesn't narrow the list.
CommandResult list_section_planes(Session& session, const Args&) { return section_planes_to_json(session.model); }

CommandResult section_activate(Session& session, const Args& args) {
  const SectionId id = QM_TRY(section_plane_ref(session, args));
  // Without `on` the state is flipped. Whether a plane is active also matters to later commands,
  // which take the active one when `id` is left out.
  const bool on = QM_TRY(args.flag_or("on", !session.model.sections.planes.at(id).active));
  QM_TRY(set_section_active(model_mut(session).sections, id, on));
  return Json{{"id", id}, {"active", on}};
}

// Makes one handler for each edit that needs nothing but the plane, here flipping and deleting.
// `change` is fixed at compile time, so each instance has the plain signature that `.run` takes.
// It must accept the sections and an id, and return a result that `QM_TRY` can test.
template <auto change>
CommandResult change_section(Session& session, const Args& args) {
  const SectionId id = QM_TRY(section_plane_ref(session, args));
  QM_TRY(change(model_mut(session).sections, id));
  // After a delete this id names a plane that is gone.
  return Json{{"id", id}};
}

// `vector` is a shift and not a target: [0, 0, 5] moves the plane by 5 along z from wherever it
// is.
CommandResult section_move(Session& session, const Args& args) {
  const SectionId id = QM_TRY(section_plane_ref(session, args));
  const Vec3 vector = QM_TRY(args.point("vector"));
  QM_TRY(transform_section_plane(model_mut(session).sections, id, mat4_translation(vector)));
  return Json{{"id", id}};
}

CommandResult section_rotate(Session& session, const Args& args) {
  constexpr double kMaxDegrees = 1e6;
  const SectionId id = QM_TRY(section_plane_ref(session, args));
  const auto degrees = QM_TRY(args.optional_number("angle"));
  // A missing angle is an error, not a turn by 0.
  if (!degrees) return args.invalid("`angle` (degrees) is required");
  // The negated test refuses NaN along with angles that are too large or infinite.
  if (!(std::abs(*degrees) <= kMaxDegrees)) return args.invalid("`angle` is out of range");
  // By default the plane turns about the z direction through its own origin. That leaves a
  // horizontal plane as it was, so tilting one takes an `axis` such as [1, 0, 0].
  const Vec3 axis = QM_TRY(args.point_or("axis", kUnitZ));
  const Vec3 center = QM_TRY(args.point_or("center", session.model.sections.planes.at(id).origin));
  // An axis of length zero has no direction to turn about, in which case there is no matrix.
  const auto rotation = mat4_rotation_about_line(center, axis, to_radians(*degrees));
  if (!rotation) return args.invalid("`axis` must be a non-zero vector");
  QM_TRY(transform_section_plane(model_mut(session).sections, id, *rotation));
  return Json{{"id", id}};
}

// Needs a name besides the plane, so it can't be an instance of `change_section`.
CommandResult section_rename(Session& session, const Args& args) {
  const SectionId id = QM_TRY(section_plane_ref(session, args));
  const std::string name = QM_TRY(req_name(args));
  QM_TRY(rename_section_plane(model_mut(session).sections, id, name));
  return Json{{"id", id}, {"name", name}};
}

}  // namespace

// Only `section_planes` leaves out `changes_model`, being the only command here that doesn't edit.
// Flip and delete are the two instances of `change_section`.
CommandList section_commands() {
  return {
      {.id = "section_plane",
       .label = "Section Plane",
       .menu = {"Tools", "Section Plane"},
       .doc = R"({"point": [x,y,z], "normal": [x,y,z], "name"?} (active context coordinates) — returns {"id": "s1"})",
       .run = section_plane,
       .changes_model = true},
      {.id = "section_planes",
       .label = "Section Planes",
       .doc = "{} — returns [{id, name, container, origin, normal, active}]",
       .run = list_section_planes},
      {.id = "section_activate",
       .label = "Active Cut",
       .doc = R"({"id"?: "s1" (default: the active context's plane), "on"?: true|false (default: toggle)})",
       .run = section_activate,
       .changes_model = true},
      {.id = "section_flip",
       .label = "Reverse",
       .doc = R"({"id"?: "s1"})",
       .run = change_section<flip_section_plane>,
       .changes_model = true},
      {.id = "section_move",
       .label = "Move Section Plane",
       .doc = R"({"id"?: "s1", "vector": [x,y,z]})",
       .run = section_move,
       .changes_model = true},
      {.id = "section_rotate",
       .label = "Rotate Section Plane",
       .doc = R"({"id"?: "s1", "angle": degrees, "axis"?: [x,y,z] (default blue), "center"?: [x,y,z] (default the )"
              "plane origin)}",
       .run = section_rotate,
       .changes_model = true},
      {.id = "section_delete",
       .label = "Delete Section Plane",
       .doc = R"({"id"?: "s1"})",
       .run = change_section<remove_section_plane>,
       .changes_model = true},
      {.id = "section_rename",
       .label = "Rename Section Plane",
       .doc = R"({"id"?: "s1", "name"})",
       .run = section_rename,
       .changes_model = true},
  };
}

}  // namespace qm
