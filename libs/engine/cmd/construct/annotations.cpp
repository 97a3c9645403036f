// Making, changing, erasing and listing dimensions and texts.

#include "model/view/annotations.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "engine/cmd/construct/annotation_args.h"
#include "engine/cmd/shape_args.h"
#include "engine/command.h"
#include "engine/drawing_plane.h"
#include "engine/edit_context.h"
#include "engine/editing/annotating.h"
#include "engine/results.h"
#include "engine/session.h"
#include "io/records/values.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Inches. By default a dimension keeps at least this far from what it measures.
constexpr double kLeastClearance = 6;
// To the right and up by equal amounts, so the leader rises at 45 degrees.
constexpr Vec3 kDefaultLeader{12, 0, 12};

// The text is the one shown, with measured values in the model's units. Kinds without a text give
// an empty string.
Json label_json(const Model& model, AnnotationId id) {
  return {{"id", id}, {"text", annotation_text(model.annotations.items.at(id).kind, model.units).value_or("")}};
}

CommandResult store_label(Session& session, AnnotationKind label) {
  return label_json(session.model, QM_TRY(store_annotation(session, std::move(label))));
}

/// Level and to the right of the measured line; towards -y for one that stands upright.
Vec3 default_dimension_offset(const Vec3& start, const Vec3& end) {
  // The cross product with the vertical is level and perpendicular to the line: one along +x gets
  // its offset towards -y. For an upright line that product vanishes, so the x axis is used
  // instead. The last fallback covers a line without length, which `linear_dimension` refuses
  // beforehand.
  const Vec3 along = end - start;
  const Vec3 side = vec3_normalize_checked(cross(along, kUnitZ))
                        .value_or(vec3_normalize_checked(cross(kUnitX, along)).value_or(-kUnitY));
  // A tenth of the length, but no less than the clearance: a line of 100 is offset by 10, one of
  // 20 by 6 instead of 2.
  return side * std::max(0.1 * length(along), kLeastClearance);
}

// With an `edge`, the points are taken from it and `start` and `end` are not read; without one,
// both are required.
EngineResult<LinearDimension> linear_dimension(const Session& session, const Args& args) {
  LinearDimension line;
  if (const std::optional<EdgeId> edge = QM_TRY(arg_edge(args))) {
    line = QM_TRY(linear_from_edge(session, *edge));
  } else {
    line.start = QM_TRY(args.point("start"));
    line.end = QM_TRY(args.point("end"));
  }
  // Applies to edges and given points alike, and must precede the default offset, which needs a
  // direction.
  if (distance(line.start, line.end) <= kTolerance) return args.invalid("the two points must differ");
  line.offset = QM_TRY(args.point_or("offset", default_dimension_offset(line.start, line.end)));
  return line;
}

EngineResult<RadialDimension> measured_circle(const Session& session, const Args& args) {
  if (const std::optional<EdgeId> edge = QM_TRY(arg_edge(args))) {
    // An edge that exists but belongs to no curve is refused here; the code does not go on to look
    // for `center` and `radius`.
    if (std::optional<RadialDimension> circle = radial_from_edge(session, *edge)) return *std::move(circle);
    return args.invalid("that edge is not part of an arc or circle");
  }
  RadialDimension circle;
  circle.center = QM_TRY(args.point("center"));
  circle.radius = QM_TRY(args.length("radius"));
  circle.normal = QM_TRY(direction_or_up(args, "normal"));
  return circle;
}

EngineResult<RadialDimension> radial_dimension(const Session& session, const Args& args, bool diameter) {
  RadialDimension circle = QM_TRY(measured_circle(session, args));
  // Written as a negated range so that a NaN radius, which fails every comparison, is refused too.
  // The check also covers circles taken from an edge.
  if (!(circle.radius > kTolerance && circle.radius <= kMaxCoordinate))
    return args.invalid("`radius` must be positive");
  // Without `at`, the point aimed for lies between the two axes of the circle's plane, at 45
  // degrees to both.
  const PlaneAxes axes = plane_axes_for_normal(circle.normal);
  const Vec3 outward = radial_direction(circle, QM_TRY(args.point_or("at", circle.center + axes.x + axes.y)));
  // `at` gives only a direction; the stored point is put back on the circle. For radius 4 around
  // the origin and outward +x it is (4, 0, 0), however far away the given point was.
  circle.at = circle.center + outward * circle.radius;
  // Half the radius outward, but no less than the clearance: radius 40 gives a leader of 20,
  // radius 4 one of 6.
  circle.leader = QM_TRY(args.point_or("leader", outward * std::max(0.5 * circle.radius, kLeastClearance)));
  circle.diameter = diameter;
  return circle;
}

// Text and arrow are common to all kinds and are read first, so a bad one is refused before any
// geometry is looked at.
CommandResult dimension(Session& session, const Args& args) {
  const std::optional<std::string> text = QM_TRY(arg_annotation_text(args));
  const std::optional<ArrowStyle> arrow = parse_arrow_style(QM_TRY(args.text_or("arrow", "closed")));
  if (!arrow) return args.invalid("`arrow` must be closed, open, slash, dot or none");
  // Generic because linear and radial dimensions are separate types that both have `text` and
  // `arrow`. A missing text stays empty, which leaves the measured value to be shown.
  const auto store = [&](auto measured) {
    measured.text = text;
    measured.arrow = *arrow;
    return store_label(session, std::move(measured));
  };

  // Case does not matter, and "radius" is accepted for "radial". The `diameter` flag is read for
  // these two only, so "radial" with `"diameter": true` makes the same dimension as "diameter".
  const std::string kind = ascii_lower(QM_TRY(args.text_or("kind", "linear")));
  if (kind == "linear") return store(QM_TRY(linear_dimension(session, args)));
  if (kind == "diameter") return store(QM_TRY(radial_dimension(session, args, true)));
  if (kind != "radial" && kind != "radius") {
    return args.invalid("unknown kind `{}` (linear, radial, diameter)", first_chars(kind, 20));
  }
  return store(QM_TRY(radial_dimension(session, args, QM_TRY(args.flag_or("diameter", false)))));
}

EngineResult<Vec2> screen_position(const Args& args, const Json& screen) {
  constexpr double kMaxPoints = 100'000;
  if (!screen.is_array() || screen.size() != 2) return args.invalid("`screen` must be [x, y] in viewport points");
  // The type is tested before the value is read, since reading a number out of a string or null
  // would throw. Negative positions are allowed within the same bound.
  const auto usable = [](const Json& value) {
    return value.is_number() && std::abs(value.get<double>()) <= kMaxPoints;
  };
  if (!usable(screen[0]) || !usable(screen[1])) return args.invalid("`screen` must be two numbers");
  return Vec2{screen[0].get<double>(), screen[1].get<double>()};
}

// The entity is looked up in the open context, and the edit path is stored beside its id, because
// the id alone does not tell which container it belongs to.
EngineResult<std::optional<Attachment>> optional_entity(const Session& session, const Args& args) {
  const Json* value = args.find("entity");
  if (!value) return std::nullopt;
  const std::optional<EntityId> id = parse_geometry_id_value(*value);
  if (!id) return args.invalid(R"(`entity`: {} is not an entity id like "f3")", value_preview(*value));
  QM_TRY(require_entity(open_entities(session), *id));
  return Attachment{session.edit_path, *id};
}

// A `screen` position decides the form: such a text has no point, leader or attachment, and those
// arguments are not read. Otherwise a leader text is made, which needs a point of its own or from
// an entity.
CommandResult add_text(Session& session, const Args& args) {
  const std::optional<std::string> text = QM_TRY(arg_annotation_text(args));
  if (const Json* screen = args.find("screen")) {
    const Vec2 position = QM_TRY(screen_position(args, *screen));
    return store_label(session, Text{.text = text.value_or("Enter text"), .screen = position});
  }
  const std::optional<Attachment> entity = QM_TRY(optional_entity(session, args));
  std::optional<Vec3> point = QM_TRY(args.optional_point("point"));
  // A given point wins over the entity's anchor, but the text stays attached to the entity either
  // way.
  if (!point && entity) point = entity_anchor_point(session.model, *entity);
  if (!point) return args.invalid("`point`, `entity` or `screen` is required");
  const Vec3 leader = QM_TRY(args.point_or("leader", kDefaultLeader));
  // Only a missing text is replaced by the default one; an empty text that was given is kept.
  return store_label(session, Text{.text = text ? *text : default_leader_text(session.model, entity, *point),
                                   .point = *point,
                                   .leader = leader,
                                   .attached = entity});
}

// Checks the form of the id only; whether the annotation exists is for the caller to find out.
EngineResult<AnnotationId> arg_annotation(const Args& args) {
  const Json* value = args.find("id");
  if (!value) return args.invalid(R"(`id` (an annotation id like "a3") is required)");
  const std::optional<AnnotationId> id = parse_annotation_ref(text_or_empty(*value));
  if (!id) return args.invalid(R"(`id`: {} is not an annotation id like "a3")", value_preview(*value));
  return *id;
}

CommandResult edit_text(Session& session, const Args& args) {
  const AnnotationId id = QM_TRY(arg_annotation(args));
  const std::optional<std::string> text = QM_TRY(arg_annotation_text(args));
  if (!text) return args.invalid("`text` is required");
  const Annotation* annotation = session.model.annotations.items.get(id);
  if (!annotation) return args.invalid("no annotation {}", id);

  // The edit is made on a copy, which `update_annotation` then puts in place, so a refusal for a
  // guide leaves the stored annotation alone.
  AnnotationKind kind = annotation->kind;
  // For dimensions, an empty text removes the override, and the measured value shows again. A
  // `Text` measures nothing, so it takes the given string as it is, even when empty.
  const std::optional<std::string> replacement = text->empty() ? std::nullopt : text;
  if (auto* label = std::get_if<Text>(&kind)) {
    label->text = *text;
  } else if (auto* linear = std::get_if<LinearDimension>(&kind)) {
    linear->text = replacement;
  } else if (auto* radial = std::get_if<RadialDimension>(&kind)) {
    radial->text = replacement;
  } else {
    return args.invalid("{} is a guide; it has no text", id);
  }
  QM_TRY(update_annotation(model_mut(session).annotations, id, std::move(kind)));
  return label_json(session.model, id);
}

// Guides can be erased here too, since they are kept in the same `items` as dimensions and texts.
CommandResult erase_annotations(Session& session, const Args& args) {
  const Json* ids = args.find("ids");
  if (!ids || !ids->is_array()) return args.invalid("`ids` (array of annotation ids) is required");
  if (ids->size() > kMaxListArgument) return args.invalid("too many ids");
  std::size_t count = 0;
  for (const Json& value : *ids) {
    const std::optional<AnnotationId> id = parse_annotation_ref(text_or_empty(value));
    if (!id) return args.invalid("{} is not an annotation id", value_preview(value));
    // The sum counts annotations really removed: an id listed twice finds nothing the second time
    // and adds nothing.
    count += model_mut(session).annotations.items.erase(*id);
  }
  return Json{{"count", count}};
}

// Unlike the other commands here, this one answers with a bare array, which is empty when there
// are no annotations.
CommandResult list_annotations(Session& session, const Args&) {
  Json list = Json::array();
  for (const auto& [id, annotation] : session.model.annotations.items) {
    Json item = annotation_to_json(annotation);
    item["id"] = id;
    // `display` is the finished text with measured values filled in, beside the stored fields of
    // the annotation. Kinds without a text, such as guides, lack the key.
    if (const auto shown = annotation_text(annotation.kind, session.model.units)) item["display"] = *shown;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

CommandList label_commands() {
  return {
      {.id = "dimension",
       .label = "Dimensions",
       .menu = {"Tools", "Dimensions"},
       .aliases = {"dimensions"},
       .doc = R"({"start": p, "end": q, "offset"?: [x,y,z], "text"?: "…<>…", )"
              R"("arrow"?: "closed"|"open"|"slash"|"dot"|"none"} or {"edge": "e3", "offset"?} → {"id", "text"}; )"
              R"(radial: {"kind": "radial"|"diameter", "edge": "e7"} or {"kind", "center", "radius", "normal"?, )"
              R"("at"?, "leader"?} → {"id", "text"})",
       .run = dimension,
       .changes_model = true},
      {.id = "text",
       .label = "Text",
       .menu = {"Tools", "Text"},
       .doc = R"({"point": [x,y,z], "text"?: "…", "entity"?: "f3", "leader"?: [dx,dy,dz]} → leader text (default )"
              R"(text: area of a face, length of an edge, coordinates of a point) or {"screen": [x_px, y_px], )"
              R"("text"} → screen text; returns {"id", "text"})",
       .run = add_text,
       .changes_model = true},
  };
}

// Of these three, only the listing leaves the model alone and so has no `changes_model`.
CommandList annotation_commands() {
  return {
      {.id = "edit_text",
       .label = "Edit Text",
       .doc = R"({"id": "a3", "text": "…"} — text of a Text, or the override of a dimension ("" restores the )"
              R"(measured value; "<>" stands for it))",
       .run = edit_text,
       .changes_model = true},
      {.id = "erase_annotations",
       .label = "Erase Annotations",
       .doc = R"({"ids": ["a3", …]} → {"count"})",
       .run = erase_annotations,
       .changes_model = true},
      {.id = "annotations",
       .label = "Annotations",
       .doc = R"({} → [{"id", "kind", "text"?, …}] — every guide, dimension and text)",
       .run = list_annotations},
  };
}

}  // namespace qm
