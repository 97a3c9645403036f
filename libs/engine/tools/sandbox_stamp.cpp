// The Stamp tool: click a group or component, then the terrain under it, and set the height of the level pad that is
// pressed into the terrain under its outline.

#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/picking.h"
#include "engine/tools/sandbox_picks.h"
#include "infer/inference_index.h"
#include "infer/pick.h"
#include "model/components/base_outline.h"
#include "model/terrain/plan_rings.h"

namespace qm {
namespace {

/// How far from the footprint's base the search for the terrain under or over it starts.
constexpr double kSearchStart = 0.01;

struct Footprint {
  std::vector<Vec3> outline;  ///< In the open context.
  InstanceId instance;
  double base = 0;

  Vec3 centroid() const {
    Vec2 sum{};
    for (const Vec3& p : outline) sum += Vec2{p.x, p.y};
    if (!outline.empty()) sum /= static_cast<double>(outline.size());
    return at_height(sum, base);
  }
};

std::optional<Footprint> footprint_of(const Session& session, InstanceId instance) {
  std::optional<BaseOutline> outline = instance_base_outline(session.model, edit_context(session), instance);
  if (!outline) return std::nullopt;
  return Footprint{std::move(outline->points), instance, outline->base};
}

class StampTool final : public Tool {
 public:
  explicit StampTool(const Session& session) : offset_(default_ramp_width(session.model.units.length)) {
    if (session.selection.instances.size() == 1)
      footprint_ = footprint_of(session, *session.selection.instances.begin());
  }

  std::string_view id() const override { return "sandbox_stamp"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (terrain_) {
      height_ = height_from_ray(centre_, event.ray, height_);
      if (event.kind == PointerKind::Down) return commit(session, height_);
      return {};
    }
    const std::optional<PickHit> hit = infer_point(*inference_index(session), event.ray, effective_pick_scale(event));
    hover_ = hit ? std::optional(hit->source) : std::nullopt;
    if (event.kind != PointerKind::Down) return {};
    if (!footprint_) {
      choose_footprint(session, hit);
      return {};
    }
    const std::optional<TerrainPick> pick = pick_terrain(session, event);
    if (!pick) {
      message_ = "click the terrain under the footprint";
    } else if (pick->frame.instance == footprint_->instance) {
      message_ = "click the terrain, not the footprint";
    } else {
      set_terrain(pick->frame, context_to_world(session, footprint_->centroid()));
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (event.released || normalize_key_name(event) != "enter" || !terrain_) return KeyOutcome::Ignored;
    QM_TRY(commit(session, height_));
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed = QM_TRY(parse_typed_length(session, text));
    if (terrain_) return commit(session, typed);
    if (typed < 0) return failed("the offset must not be negative");
    offset_ = typed;
    return {};
  }

  void cancel(Session&) override {
    footprint_.reset();
    terrain_.reset();
    message_.reset();
    height_ = 0;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::PushPull, .hover = hover_};
    view.vcb_label = "Offset";
    if (footprint_) {
      const double level = footprint_->base + (terrain_ ? context_height(session, height_) : 0);
      std::vector<Vec2> plan;
      for (const Vec3& p : footprint_->outline) plan.push_back({p.x, p.y});
      const auto add_loop = [&](std::span<const Vec2> ring, Rgba8 colour, bool dashed) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          view.preview.lines.push_back({context_to_world(session, at_height(ring[i], level)),
                                        context_to_world(session, at_height(ring[(i + 1) % ring.size()], level)),
                                        colour, dashed});
        }
      };
      add_loop(plan, kPreviewRed, false);
      add_loop(offset_outline(plan, context_length(session, offset_)), kPreviewBlue, true);
    }
    if (!terrain_) {
      view.vcb_value = format_model_length(session, offset_);
      view.status = status_with(footprint_ ? "Click the terrain under the footprint."
                                           : "Click the group or component to stamp into the terrain (type the offset "
                                             "first).",
                                message_);
      return view;
    }
    view.vcb_value = format_model_length(session, height_);
    view.preview.lines.push_back({centre_, centre_ + Vec3{0, 0, height_}, kPreviewBlue, true});
    view.status = status_with("Move up or down to set the height of the pad and click (or type it).", message_);
    return view;
  }

 private:
  void choose_footprint(Session& session, const std::optional<PickHit>& hit) {
    const InstancePath& open = session.edit_path;
    std::optional<InstanceId> candidate;
    if (hit && hit->source.path.size() >= open.size() &&
        std::equal(open.begin(), open.end(), hit->source.path.begin())) {
      if (hit->source.path.size() > open.size()) {
        candidate = hit->source.path[open.size()];
      } else if (const auto* instance = std::get_if<InstanceId>(&hit->source.id)) {
        candidate = *instance;
      }
    }
    if (!candidate) {
      message_ = "click a group or component to use as the footprint";
      return;
    }
    footprint_ = footprint_of(session, *candidate);
    if (!footprint_) {
      message_ = "the footprint group has no outline in plan";
      return;
    }
    message_.reset();
    find_terrain_under_footprint(session);
  }

  /// Looks straight down from just above the footprint's base, through its own faces, and then straight up: a terrain
  /// level with the base is found whichever of the two was drawn first.
  void find_terrain_under_footprint(const Session& session) {
    const Vec3 c = context_to_world(session, footprint_->centroid());
    InstancePath footprint_path = session.edit_path;
    footprint_path.push_back(footprint_->instance);
    const auto search = [&](const Vec3& direction) -> std::optional<TerrainFrame> {
      const std::optional<PickHit> hit =
          infer_on_line(*inference_index(session), {c + Vec3{0, 0, kSearchStart}, direction}, {&footprint_path, 1});
      if (!hit || !hit->face() || !is_finite(hit->point)) return std::nullopt;
      return resolve_terrain_frame(session, hit->source);
    };
    std::optional<TerrainFrame> found = search(-kUnitZ);
    if (!found) found = search(kUnitZ);
    if (found) set_terrain(*found, c);
  }

  void set_terrain(TerrainFrame frame, const Vec3& centre) {
    terrain_ = std::move(frame);
    centre_ = centre;
    height_ = 0;
    message_.reset();
  }

  EngineResult<> commit(Session& session, double height) {
    if (!footprint_ || !terrain_) return failed("click the footprint, then the terrain");
    const double level = footprint_->base + context_height(session, height);
    const double offset = context_length(session, offset_);
    QM_TRY(transact(session, "Stamp",
                    [&] { return stamp_in_frame(session, *terrain_, footprint_->outline, offset, level); }));
    footprint_.reset();
    terrain_.reset();
    height_ = 0;
    return {};
  }

  std::optional<TerrainFrame> terrain_;
  std::optional<IndexSource> hover_;
  std::optional<Footprint> footprint_;
  std::optional<std::string> message_;
  double offset_;
  double height_ = 0;
  Vec3 centre_{};
};

}  // namespace

NewTool new_sandbox_stamp_tool(Session& session) { return std::make_unique<StampTool>(session); }

}  // namespace qm
