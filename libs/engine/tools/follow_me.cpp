// The Follow Me tool: sweeps a profile along edges that were selected before, or are clicked after it.

#include "model/edit/follow_me.h"

#include <set>

#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/history.h"
#include "engine/tool.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/picking.h"
#include "engine/tools/tool_targets.h"
#include "model/core/id_lists.h"
#include "model/topology/connected.h"

namespace qm {
namespace {

class FollowMeTool final : public Tool {
 public:
  explicit FollowMeTool(const Session& session)
      : preselected_(session.selection.edges.begin(), session.selection.edges.end()),
        preselected_in_(session.edit_path),
        document_(session.document_generation) {}

  std::string_view id() const override { return "follow_me"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const std::optional<PickHit> hit = pick_entity(session, event);
    hover_ = source_of(hit);
    if (event.kind == PointerKind::DoubleClick) return sweep_along_clicked(session);
    if (event.kind != PointerKind::Down || !hit || hit->source.path != session.edit_path) return {};

    if (const std::optional<FaceId> face = hit->face()) return click_face(session, *face, event);
    if (profile_) add_to_path(session, hit->source.id);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (!is_key_press(event, "enter")) return KeyOutcome::Ignored;
    QM_TRY(sweep_along_clicked(session));
    return KeyOutcome::Handled;
  }

  void cancel(Session&) override {
    profile_.reset();
    clicked_.clear();
    hover_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.status = has_preselection(session) ? "Click the profile face to sweep it along the selected edges."
                                                      : "Click the profile face (or select the path edges first).",
                  .cursor = ToolCursor::PushPull,
                  .hover = hover_};
    if (!profile_) return view;
    view.status = "Click path edges (double-click or Enter to finish), or Alt-click a face to follow its perimeter.";
    view.cursor = ToolCursor::Select;
    for (const EdgeId edge : clicked_) view.marked.push_back({session.edit_path, edge});
    view.marked.push_back({session.edit_path, *profile_});
    return view;
  }

 private:
  /// In another group or document the same ids would name other edges.
  bool has_preselection(const Session& session) const {
    return !preselected_.empty() && preselected_in_ == session.edit_path && document_ == session.document_generation;
  }

  EngineResult<> click_face(Session& session, FaceId face, const PointerEvent& event) {
    if (profile_) {
      if (!event.alt || face == *profile_) return {};
      return sweep(session, *profile_, face_outer_loop_edges(session, face));
    }
    if (has_preselection(session)) return sweep(session, face, preselected_);
    profile_ = face;
    return {};
  }

  void add_to_path(const Session& session, EntityId picked) {
    for (const EntityId id : curve_edges_of(session, picked)) {
      if (const EdgeId edge = std::get<EdgeId>(id); !lists(clicked_, edge)) clicked_.push_back(edge);
    }
  }

  EngineResult<> sweep_along_clicked(Session& session) {
    if (!profile_ || clicked_.empty()) return {};
    return sweep(session, *profile_, clicked_);
  }

  EngineResult<> sweep(Session& session, FaceId profile, std::vector<EdgeId> path) {
    const std::set<EdgeId> own = selection_edges({.faces = {profile}}, open_entities(session));
    std::erase_if(path, [&](EdgeId edge) { return own.contains(edge); });
    if (path.empty()) return failed("pick the path edges first");
    profile_.reset();
    clicked_.clear();
    preselected_.clear();
    QM_TRY(transact(session, "Follow Me", [&] { return follow_me_sweep(open_entities_mut(session), profile, path); }));
    return {};
  }

  std::vector<EdgeId> preselected_;
  InstancePath preselected_in_;
  std::uint64_t document_;
  std::optional<FaceId> profile_;
  std::vector<EdgeId> clicked_;
  std::optional<IndexSource> hover_;
};

}  // namespace

NewTool new_follow_me_tool(Session& session) { return std::make_unique<FollowMeTool>(session); }

}  // namespace qm
