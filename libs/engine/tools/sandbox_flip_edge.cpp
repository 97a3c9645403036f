// The Flip Edge tool: click the edge between two terrain triangles to turn it into the other diagonal.

#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/sandbox_picks.h"
#include "model/core/model.h"
#include "model/terrain/flip_edge.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// What one click would flip, found by find_flip_candidate(). The preview and the click both work
// from it.
struct FlipCandidate {
  TerrainFrame frame;
  // Empty when the far corners are not exactly two.
  std::optional<std::pair<Vec3, Vec3>> corners;  ///< The ends of the new diagonal, in the world.
  IndexSource face;
  // Valid among the entities that `frame` leads to, and outdated once the edge has been flipped.
  EdgeId edge;
  // The present ends of the edge, in the world.
  std::pair<Vec3, Vec3> ends;
};

// Gives nothing when the pointer is off the terrain, when the owner cannot be found, or when no
// edge near the pointer can be used.
std::optional<FlipCandidate> find_flip_candidate(const Session& session, const PointerEvent& event) {
  const std::optional<TerrainPick> pick = pick_terrain(session, event);
  if (!pick) return std::nullopt;
  const auto entities = entities_of(session.model, pick->frame.owner);
  if (!entities) return std::nullopt;
  const std::optional<EdgeId> edge =
      flip_edge_near(**entities, local_point(pick->frame, world_to_context(session, pick->point)));
  if (!edge) return std::nullopt;
  const std::optional<Segment> ends = edge_points(**entities, *edge);
  if (!ends) return std::nullopt;
  const Mat4 to_world = terrain_to_world(session, pick->frame);
  FlipCandidate candidate{pick->frame,
                          std::nullopt,
                          pick->face,
                          *edge,
                          {mat4_transform_point(to_world, ends->a), mat4_transform_point(to_world, ends->b)}};
  const Edge& record = (*entities)->edges.at(*edge);
  // The corners opposite the edge, which the new diagonal would join. For triangles ABC and ABD on
  // the edge AB these are C and D.
  std::vector<Vec3> far;
  for (const FaceId face : record.faces) {
    for (const VertexId vertex : loop_vertices(**entities, (*entities)->faces.at(face).outer)) {
      // The first outer vertex that is not an end of the edge is taken, and the break keeps it to
      // one for each face. In a triangle there is just one such vertex.
      if (!record.touches(vertex)) {
        far.push_back(mat4_transform_point(to_world, (*entities)->vertices.at(vertex).position));
        break;
      }
    }
  }
  // An edge with one face yields a single corner. The candidate is still returned, and view() then
  // draws the edge without a new diagonal.
  if (far.size() == 2) candidate.corners = {far[0], far[1]};
  return candidate;
}

/// Each click flips the edge under the pointer at once, so the tool has one phase and no variant of phases.
class FlipEdgeTool final : public Tool {
 public:
  std::string_view id() const override { return "sandbox_flip_edge"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    candidate_ = find_flip_candidate(session, event);
    if (event.kind != PointerKind::Down) return {};
    if (!candidate_) {
      message_ = "point at an edge between two terrain triangles";
      return {};
    }
    // A copy, so that the transaction keeps its frame and edge whatever happens to candidate_.
    const FlipCandidate chosen = *candidate_;
    // The result is kept instead of being passed to QM_TRY, so a refused flip shows its reason in
    // the status line and pointer() still succeeds.
    const auto flipped = transact(session, "Flip Edge", [&]() -> EngineResult<EdgeId> {
      Entities* terrain = QM_TRY(terrain_entities_mut(session, chosen.frame));
      return QM_TRY(flip_terrain_edge(*terrain, chosen.edge));
    });
    message_ = flipped ? std::nullopt : std::optional(flipped.error().message());
    // Searched again because the flip changes the edges under a pointer that has not moved.
    // Otherwise view() would highlight the old diagonal until the next event.
    candidate_ = find_flip_candidate(session, event);
    return {};
  }

  void cancel(Session&) override { message_.reset(); }

  ToolView view(const Session&) const override {
    ToolView view{.cursor = ToolCursor::Select};
    if (candidate_) {
      view.preview.lines.push_back({candidate_->ends.first, candidate_->ends.second, kPreviewRed});
      if (candidate_->corners) {
        view.preview.lines.push_back({candidate_->corners->first, candidate_->corners->second, kPreviewBlue, true});
      }
      view.hover = candidate_->face;
      view.tooltip = "Flip Edge";
    }
    view.status = status_with("Click to flip the highlighted edge between two triangles.", message_);
    return view;
  }

 private:
  std::optional<FlipCandidate> candidate_;
  std::optional<std::string> message_;
};

}  // namespace

NewTool new_sandbox_flip_edge_tool(Session&) { return std::make_unique<FlipEdgeTool>(); }

}  // namespace qm
