/*
 * Finds what a tool acts on and the lines and box that stand for it on screen. A selection that is
 * not empty wins; otherwise the entity under the pointer is picked, resolved in the open context
 * and committed as the new selection. The preview functions then turn such a set into world
 * segments, to which the lines of annotations can be appended. The box is kept between calls and
 * tied to the session's revision.
 */
#include "engine/tools/tool_targets.h"

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/editing/transforms.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/topology/connected.h"
#include "model/topology/lookups.h"

namespace qm {

std::optional<IndexSource> source_of(const std::optional<PickHit>& hit) {
  return hit ? std::optional(hit->source) : std::nullopt;
}

std::optional<IndexSource> hover_pick(const Session& session, const PointerEvent& event) {
  return nothing_selected(session) ? source_of(pick_entity(session, event)) : std::nullopt;
}

EntitySet tool_target_set(Session& session, const PointerEvent& event, CurvePick curves) {
  const std::optional<IndexSource> hit = hover_pick(session, event);
  // With something selected, or with nothing usable under the pointer, there is no target: nothing
  // is committed and the selection is returned as it stands, perhaps empty.
  if (const std::optional<EntityId> target = hit ? pick_in_context(session, *hit) : std::nullopt) {
    const std::vector<EntityId> picked =
        curves == CurvePick::WholeCurve ? curve_edges_of(session, *target) : std::vector{*target};
    commit_change(session, EntitySet::of(picked));
  }
  return session.selection;
}

std::vector<Segment> collect_preview_edges(const Session& session, const EntitySet& set) {
  constexpr std::size_t kMaxPreviewEdges = 5000;
  std::vector<Segment> lines;
  const auto has_room_after = [&](const Entities& entities, EdgeId edge, const Mat4& transform) {
    if (const auto ends = edge_points(entities, edge)) {
      lines.push_back({mat4_transform_point(transform, ends->a), mat4_transform_point(transform, ends->b)});
    }
    return lines.size() < kMaxPreviewEdges;
  };

  const Entities& entities = open_entities(session);
  const Mat4 to_world = edit_context_transform(session);
  for (const EdgeId edge : selection_edges(set, entities)) {
    if (!has_room_after(entities, edge, to_world)) return lines;
  }
  for (const InstanceId id : set.instances) {
    const ComponentInstance* instance = entities.instances.get(id);
    if (!instance) continue;
    const Entities& contents = session.model.definitions.at(instance->definition).entities;
    // The contents are first placed in the open context by the instance, then taken to the world.
    const Mat4 placement = to_world * instance->transform;
    for (const auto& [edge, record] : contents.edges) {
      if (!has_room_after(contents, edge, placement)) return lines;
    }
  }
  return lines;
}

// Three lines for a linear dimension, two for a radial one, and one for a text that is not fixed
// to the screen; other kinds add none.
void add_annotation_lines(std::vector<Segment>& lines, const Model& model, const std::set<AnnotationId>& ids) {
  for (const AnnotationId id : ids) {
    const Annotation* annotation = model.annotations.items.get(id);
    if (!annotation) continue;
    match(
        annotation->kind,
        [&](const LinearDimension& line) {
          lines.push_back({line.start, line.start + line.offset});
          lines.push_back({line.end, line.end + line.offset});
          lines.push_back({line.start + line.offset, line.end + line.offset});
        },
        [&](const RadialDimension& circle) {
          lines.push_back({circle.center, circle.at});
          lines.push_back({circle.at, circle.at + circle.leader});
        },
        [&](const Text& text) {
          if (!text.screen) lines.push_back({text.point, text.point + text.leader});
        },
        [](const auto&) {});
  }
}

const Aabb& SelectionBox::of(const Session& session) const {
  // The revision starts out empty, which equals no number, so the first call measures.
  if (revision_ != session.revision) box_ = entity_set_bounds(session, session.selection);
  revision_ = session.revision;
  return box_;
}

}  // namespace qm
