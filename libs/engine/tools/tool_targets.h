#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "engine/input_events.h"
#include "geom/aabb.h"
#include "geom/segment.h"
#include "infer/pick.h"
#include "model/core/entity_set.h"

// What a tool acts on: the selection or, when that is empty, what is under the pointer.
namespace qm {

struct Model;
struct Session;

/// The entity that a hit names, for `ToolView::hover`.
std::optional<IndexSource> source_of(const std::optional<PickHit>& hit);

/// The entity under the pointer, but only while nothing is selected.
std::optional<IndexSource> hover_pick(const Session& session, const PointerEvent& event);

/// What a click on an edge of a curve takes.
enum class CurvePick { Edge, WholeCurve };

/// The selection. An empty one first becomes what is under the pointer in the open context.
EntitySet tool_target_set(Session& session, const PointerEvent& event, CurvePick curves = CurvePick::Edge);

/// At most 5000 edges that show the set in the world: its own, those of its faces, then those directly in its
/// instances.
std::vector<Segment> collect_preview_edges(const Session& session, const EntitySet& set);

/// Adds the lines of the dimensions and texts, in the world, to what `collect_preview_edges` gave.
void add_annotation_lines(std::vector<Segment>& lines, const Model& model, const std::set<AnnotationId>& ids);

/// The box of the selection in the open context, measured again only after the model or the selection has changed.
class SelectionBox {
 public:
  const Aabb& of(const Session& session) const;

 private:
  mutable Aabb box_;
  mutable std::optional<std::uint64_t> revision_;
};

}  // namespace qm
