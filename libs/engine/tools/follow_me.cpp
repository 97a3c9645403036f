// The Follow Me tool: sweeps a profile along edges that were selected before, or are clicked after it.

#include "model/edit/follow_me.h"

#include <set>
#include <variant>

#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/tool_targets.h"
#include "model/core/id_lists.h"
#include "model/topology/connected.h"

namespace qm {
namespace {

class FollowMeTool final : public Tool {
 public:
  // Remembers the edges selected when the tool starts, along with the group and document in which
  // their ids hold. Later changes to the selection have no effect on the path.
  explicit FollowMeTool(const Session& session)
      : preselected_(session.selection.edges.begin(), session.selection.edges.end()),
        preselected_in_(session.edit_path),
        document_(session.document_generation) {}

  std::string_view id() const override { return "follow_me"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const std::optional<PickHit> hit = pick_entity(session, event);
    hover_ = source_of(hit);
    // A double-click adds nothing itself. It finishes with the edges that earlier presses have
    // collected.
    if (event.kind == PointerKind::DoubleClick) return sweep_along_clicked(session);
    // Entities outside the open context are passed over, because the sweep edits only the entities
    // of that context.
    if (event.kind != PointerKind::Down || !hit || hit->source.path != session.edit_path) return {};

    if (const std::optional<FaceId> face = hit->face()) return click_face(session, *face, event);
    if (auto* picking = std::get_if<PickingPath>(&phase_)) add_to_path(session, *picking, hit->source.id);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (!is_key_press(event, "enter")) return KeyOutcome::Ignored;
    // Enter counts as handled even when no path has been collected and nothing is swept.
    QM_TRY(sweep_along_clicked(session));
    return KeyOutcome::Handled;
  }

  // The edges remembered from the start are kept, so the next click on a face can still sweep
  // along them.
  void cancel(Session&) override {
    phase_ = NoProfile{};
    hover_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.status = has_preselection(session) ? "Click the profile face to sweep it along the selected edges."
                                                      : "Click the profile face (or select the path edges first).",
                  .cursor = ToolCursor::PushPull,
                  .hover = hover_};
    const auto* picking = std::get_if<PickingPath>(&phase_);
    if (!picking) return view;
    view.status = "Click path edges (double-click or Enter to finish), or Alt-click a face to follow its perimeter.";
    view.cursor = ToolCursor::Select;
    for (const EdgeId edge : picking->path) view.marked.push_back({session.edit_path, edge});
    view.marked.push_back({session.edit_path, picking->profile});
    return view;
  }

 private:
  struct NoProfile {};
  /// The profile is clicked first, and then the edges of the path.
  struct PickingPath {
    FaceId profile;
    std::vector<EdgeId> path;  ///< In the order clicked, each edge once.
  };
  using Phase = std::variant<NoProfile, PickingPath>;

  /// In another group or document the same ids would name other edges.
  bool has_preselection(const Session& session) const {
    return !preselected_.empty() && preselected_in_ == session.edit_path && document_ == session.document_generation;
  }

  EngineResult<> click_face(Session& session, FaceId face, const PointerEvent& event) {
    if (const auto* picking = std::get_if<PickingPath>(&phase_)) {
      // Once the profile is chosen, a plain click on a face does nothing, and the profile cannot
      // serve as its own path. Alt on another face sweeps at once along its outer loop, without
      // the edges clicked so far.
      if (!event.alt || face == picking->profile) return {};
      return sweep(session, picking->profile, face_outer_loop_edges(session, face));
    }
    if (has_preselection(session)) return sweep(session, face, preselected_);
    phase_ = PickingPath{face};
    return {};
  }

  static void add_to_path(const Session& session, PickingPath& picking, EntityId picked) {
    // One click takes the whole curve that the edge belongs to. Edges already listed are skipped,
    // so a second click on a curve neither repeats nor removes them. `curve_edges_of` must yield
    // edges alone here, since `std::get` throws on another kind of id.
    for (const EntityId id : curve_edges_of(session, picked)) {
      if (const EdgeId edge = std::get<EdgeId>(id); !lists(picking.path, edge)) picking.path.push_back(edge);
    }
  }

  EngineResult<> sweep_along_clicked(Session& session) {
    const auto* picking = std::get_if<PickingPath>(&phase_);
    // An empty path is no error: the profile stays chosen and edges can still be clicked.
    if (!picking || picking->path.empty()) return {};
    return sweep(session, picking->profile, picking->path);
  }

  // Both arguments are taken by value because callers pass members of `phase_` or `preselected_`,
  // which are cleared below before the path is used.
  EngineResult<> sweep(Session& session, FaceId profile, std::vector<EdgeId> path) {
    const std::set<EdgeId> own = selection_edges({.faces = {profile}}, open_entities(session));
    // Selected edges often include those of the profile itself. If it has edges 1 to 4 and the
    // path lists 4, 5 and 6, the sweep follows 5 and 6.
    std::erase_if(path, [&](EdgeId edge) { return own.contains(edge); });
    // Checked before the state is cleared, so that the user can go on picking after this failure.
    if (path.empty()) return failed("pick the path edges first");
    // Cleared before the transaction, so a sweep that fails also starts over from choosing a
    // profile. The remembered edges serve one sweep, as their ids may not outlast the edit.
    phase_ = NoProfile{};
    preselected_.clear();
    QM_TRY(transact(session, "Follow Me", [&] { return follow_me_sweep(open_entities_mut(session), profile, path); }));
    return {};
  }

  // Valid only together with the two fields below, which `has_preselection` compares with the
  // session before these ids are used.
  std::vector<EdgeId> preselected_;
  InstancePath preselected_in_;
  std::uint64_t document_;
  Phase phase_;
  std::optional<IndexSource> hover_;
};

}  // namespace

NewTool new_follow_me_tool(Session& session) { return std::make_unique<FollowMeTool>(session); }

}  // namespace qm
