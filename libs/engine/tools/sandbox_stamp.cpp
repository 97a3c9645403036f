// The Stamp tool: click a group or component, then the terrain under it, and set the height of the level pad that is
// pressed into the terrain under its outline.

#include <cmath>
#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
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

  // The plain average of the outline's corners, set at the base height: corners (0,0), (4,0),
  // (4,2) and (0,2) give (2,1). It is not weighted by area, so corners set close together pull it
  // towards them. An empty outline gives the plan origin instead of dividing by zero.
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
  // A single selected instance with an outline becomes the footprint at once. The terrain is not
  // searched for here, so the user's next step is to click it. With any other selection the tool
  // starts by asking for a footprint.
  explicit StampTool(const Session& session) : offset_(default_ramp_width(session.model.units.length)) {
    if (session.selection.instances.size() != 1) return;
    if (std::optional<Footprint> footprint = footprint_of(session, *session.selection.instances.begin())) {
      phase_ = FootprintChosen{std::move(*footprint)};
    }
  }

  std::string_view id() const override { return "sandbox_stamp"; }

  // Runs through the phases in order: a press chooses the footprint, another names the terrain
  // unless the search under the footprint has found it, and then moves set the height until a
  // press commits.
  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (auto* setting = std::get_if<SettingHeight>(&phase_)) {
      // The previous height is passed in so that a vertical ray leaves the pad where it is.
      // Updating before the press is tested makes the commit use the height under that very click.
      setting->height = height_from_ray(setting->centre, event.ray, setting->height);
      if (event.kind == PointerKind::Down) return commit(session, setting->height);
      return {};
    }
    const std::optional<PickHit> hit = infer_point(*inference_index(session), event.ray, effective_pick_scale(event));
    hover_ = hit ? std::optional(hit->source) : std::nullopt;
    if (event.kind != PointerKind::Down) return {};
    const auto* chosen = std::get_if<FootprintChosen>(&phase_);
    if (!chosen) {
      choose_footprint(session, hit);
      return {};
    }
    const std::optional<TerrainPick> pick = pick_terrain(session, event);
    if (!pick) {
      message_ = "click the terrain under the footprint";
    } else if (pick->frame.instance == chosen->footprint.instance) {
      // Faces inside the footprint can resolve to a terrain as well, and that one must not be
      // stamped with its own outline.
      message_ = "click the terrain, not the footprint";
    } else {
      // The centroid is computed before set_terrain runs, which moves the footprint out of the
      // phase that `chosen` points into.
      set_terrain(pick->frame, context_to_world(session, chosen->footprint.centroid()));
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    const auto* setting = std::get_if<SettingHeight>(&phase_);
    // The phase is part of this test, so `setting` is not null below, and Enter is left to others
    // until there is a height to commit.
    if (event.released || normalize_key_name(event) != "enter" || !setting) return KeyOutcome::Ignored;
    QM_TRY(commit(session, setting->height));
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed = QM_TRY(parse_typed_length(session, text));
    // While the height is being set, the typed length is the height and may be negative to press
    // the pad below the base. Earlier it is the offset around the outline, where zero is allowed.
    if (std::holds_alternative<SettingHeight>(phase_)) return commit(session, typed);
    if (typed < 0) return failed("the offset must not be negative");
    offset_ = typed;
    return {};
  }

  // The offset outlives a cancel and applies to the next footprint.
  void cancel(Session&) override {
    phase_ = NoFootprint{};
    message_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::PushPull, .hover = hover_};
    view.vcb_label = "Offset";
    const auto* setting = std::get_if<SettingHeight>(&phase_);
    if (const Footprint* footprint = chosen_footprint()) {
      // The loops lie at the base until a height is being set. With a base of 12 and a height of 3
      // in an unscaled context they are drawn at 15, the same level that commit passes on.
      const double level = footprint->base + (setting ? context_height(session, setting->height) : 0);
      const PlanRing plan = plan_ring_of(footprint->outline);
      const auto add_loop = [&](std::span<const Vec2> ring, Rgba8 colour, bool dashed) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          // The index wraps at the end, so the last corner joins the first and the ring is closed.
          view.preview.lines.push_back({context_to_world(session, at_height(ring[i], level)),
                                        context_to_world(session, at_height(ring[(i + 1) % ring.size()], level)),
                                        colour, dashed});
        }
      };
      // The solid loop is the pad itself; the dashed one is the outline pushed out by the offset,
      // converted to the context like the plan it is applied to.
      add_loop(plan, kPreviewRed, false);
      add_loop(offset_outline(plan, context_length(session, offset_)), kPreviewBlue, true);
    }
    if (!setting) {
      view.vcb_value = format_model_length(session, offset_);
      view.status =
          status_with(chosen_footprint() ? "Click the terrain under the footprint."
                                         : "Click the group or component to stamp into the terrain (type the offset "
                                           "first).",
                      message_);
      return view;
    }
    view.vcb_value = format_model_length(session, setting->height);
    // Both the centre and the height are in the world, so this line needs no conversion, unlike
    // the loops above.
    view.preview.lines.push_back({setting->centre, setting->centre + Vec3{0, 0, setting->height}, kPreviewBlue, true});
    view.status = status_with("Move up or down to set the height of the pad and click (or type it).", message_);
    return view;
  }

 private:
  struct NoFootprint {};
  struct FootprintChosen {
    Footprint footprint;
  };
  /// The terrain under the footprint is found, and the pad's height follows the pointer.
  struct SettingHeight {
    Footprint footprint;
    TerrainFrame terrain;
    Vec3 centre;  ///< The footprint's centroid at its base, in the world.
    // A world height relative to the footprint's base, not an absolute level.
    double height = 0;
  };

  using Phase = std::variant<NoFootprint, FootprintChosen, SettingHeight>;

  // The pointer leads into phase_ and holds only until the phase changes. The generic case serves
  // both phases that carry a footprint, so a new phase must have a member of that name or a case
  // of its own.
  const Footprint* chosen_footprint() const {
    return match(
        phase_, [](const NoFootprint&) -> const Footprint* { return nullptr; },
        [](const auto& chosen) -> const Footprint* { return &chosen.footprint; });
  }

  void choose_footprint(Session& session, const std::optional<PickHit>& hit) {
    const InstancePath& open = session.edit_path;
    std::optional<InstanceId> candidate;
    // The hit must lie in the open context. The size is compared first because std::equal reads as
    // many steps from the hit's path as the open path has.
    if (hit && hit->source.path.size() >= open.size() &&
        std::equal(open.begin(), open.end(), hit->source.path.begin())) {
      if (hit->source.path.size() > open.size()) {
        // The first step below the open context is the instance that lies directly in it, however
        // deep the hit is: with {A} open, a hit at {A, B, C} gives B.
        candidate = hit->source.path[open.size()];
      } else if (const auto* instance = std::get_if<InstanceId>(&hit->source.id)) {
        // With paths of equal length the hit is something directly in the open context, which
        // serves only if it is an instance itself.
        candidate = *instance;
      }
    }
    if (!candidate) {
      message_ = "click a group or component to use as the footprint";
      return;
    }
    std::optional<Footprint> footprint = footprint_of(session, *candidate);
    if (!footprint) {
      phase_ = NoFootprint{};
      message_ = "the footprint group has no outline in plan";
      return;
    }
    phase_ = FootprintChosen{std::move(*footprint)};
    message_.reset();
    // Must follow the change of phase, as the search reads the footprint from FootprintChosen and
    // std::get throws in any other phase. If no terrain is found, the phase stays and the user
    // clicks one.
    find_terrain_under_footprint(session);
  }

  /// Looks straight down from just above the footprint's base, through its own faces, and then straight up: a terrain
  /// level with the base is found whichever of the two was drawn first.
  void find_terrain_under_footprint(const Session& session) {
    const Footprint& footprint = std::get<FootprintChosen>(phase_).footprint;
    const Vec3 c = context_to_world(session, footprint.centroid());
    // The full path of the footprint, handed to the search so that the footprint's own faces do
    // not count as hits.
    InstancePath footprint_path = session.edit_path;
    footprint_path.push_back(footprint.instance);
    const auto search = [&](const Vec3& direction) -> std::optional<TerrainFrame> {
      const std::optional<PickHit> hit =
          infer_on_line(*inference_index(session), {c + Vec3{0, 0, kSearchStart}, direction}, {&footprint_path, 1});
      if (!hit || !hit->face() || !is_finite(hit->point)) return std::nullopt;
      // A face that belongs to no terrain ends this direction without looking past it; the other
      // direction may still find one.
      return resolve_terrain_frame(session, hit->source);
    };
    std::optional<TerrainFrame> found = search(-kUnitZ);
    if (!found) found = search(kUnitZ);
    if (found) set_terrain(*found, c);
  }

  /// From a chosen footprint to setting its height.
  void set_terrain(TerrainFrame frame, const Vec3& centre) {
    // Requires FootprintChosen, or std::get throws. The footprint is moved out before the
    // assignment destroys the phase that holds it, so callers must not use references into the old
    // phase afterwards.
    Footprint footprint = std::move(std::get<FootprintChosen>(phase_).footprint);
    phase_ = SettingHeight{std::move(footprint), std::move(frame), centre};
    message_.reset();
  }

  /// A failed stamp keeps the phase, so that another height can be tried.
  EngineResult<> commit(Session& session, double height) {
    const auto* setting = std::get_if<SettingHeight>(&phase_);
    if (!setting) return failed("click the footprint, then the terrain");
    // The stamp takes an absolute level in the open context, so the converted height is added to
    // the base.
    const double level = setting->footprint.base + context_height(session, height);
    const double offset = context_length(session, offset_);
    QM_TRY(transact(session, "Stamp", [&] {
      return stamp_in_frame(session, setting->terrain, setting->footprint.outline, offset, level);
    }));
    // Cleared only after success and only now, because the transaction reads the terrain and
    // outline through `setting`. The next press then chooses a new footprint.
    phase_ = NoFootprint{};
    return {};
  }

  Phase phase_;
  std::optional<IndexSource> hover_;
  std::optional<std::string> message_;
  // A world length, converted to the open context each time it is drawn or applied.
  double offset_;
};

}  // namespace

NewTool new_sandbox_stamp_tool(Session& session) { return std::make_unique<StampTool>(session); }

}  // namespace qm
