// The Tree to Keep tool: click the trunk of a tree that stays, then the edge of its crown.

#include <cmath>
#include <variant>

#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/editing/planting.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/typed_entry.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr Rgba8 kTreeColor{47, 138, 58};
// The preview pushes one point more than this, because the last repeats the first to close the
// circle.
constexpr int kCrownSegments = 48;
constexpr std::string_view kNoSpecies = "choose the tree's species first (Garden Setup \u25b8 Tree to keep\u2026)";

/// How old the tree is and how large it stands now, from its crown and the planting choice.
struct KeptTree {
  double age = 1;
  // Empty when an age was chosen without a height. The preview then takes the height from the
  // species at that age.
  std::optional<PlantSize> size{};
};

KeptTree kept_tree(const Session& session, const PlantRecord& species, double crown_radius) {
  // The radius comes in inches and the species data works in metres of full spread: a radius of
  // 3.5 m, about 137.8 inches, gives 7.
  const double diameter = 2 * crown_radius / kInchesPerMeter;
  const double planted = session.plant_tool_planted;
  KeptTree tree;
  // A negative planting value is an age with its sign turned, so -12 means 12 years. Otherwise the
  // age is read from the crown's spread, and a spread without an age counts as 0, which the next
  // line lifts to 1.
  const double age = planted < 0 ? -planted : age_at_spread(species, diameter).value_or(0);
  tree.age = std::max(std::round(age), 1.0);
  // With a given age and no height the size stays empty, even though the crown was drawn. In the
  // other cases the crown's diameter goes into the size, along with the chosen height if there is
  // one.
  if (planted >= 0 || session.plant_tool_size.height) {
    tree.size = complete_plant_size(species, session.plant_tool_size.height, diameter);
  }
  return tree;
}

const PlantRecord* chosen_species(const Session& session) {
  return session.plant_choice ? find_plant(*session.plant_choice) : nullptr;
}

// Leaves out z, so that a crown edge clicked on higher or lower ground does not widen the radius.
double plan_distance(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.y - a.y); }

class ExistingTreeTool final : public Tool {
 public:
  std::string_view id() const override { return "existing_tree"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const Trunk* trunk = std::get_if<Trunk>(&phase_);
    // Runs for every event, so that the preview follows the pointer. Once there is a trunk, the
    // inference starts from it.
    hover_ = pick_ground_in_context(session, event, trunk ? std::optional(trunk->point) : std::nullopt, inference_);
    if (event.kind != PointerKind::Down || event.button != PointerButton::Left || !hover_) return {};
    if (trunk) return place(session, *trunk, plan_distance(trunk->point, *hover_));
    // Asked for at the first click, so that nobody draws a crown in vain. `place` asks again,
    // because the choice lives in the session and may change between the clicks.
    if (!chosen_species(session)) return failed(kNoSpecies);
    set_trunk(session, *hover_);
    return {};
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    // Typed coordinates can only set the trunk and a typed length can only set the crown, so each
    // is refused in the other phase with a hint of what to type.
    if (const auto* typed = std::get_if<TypedPoint>(&entry)) {
      if (std::holds_alternative<Trunk>(phase_)) return failed("type the crown's radius (e.g. 3.5m)");
      set_trunk(session, typed->point);
      return {};
    }
    const auto* lengths = std::get_if<TypedLengths>(&entry);
    const Trunk* trunk = std::get_if<Trunk>(&phase_);
    if (!trunk) return failed("click the trunk first, or type [x,y,z]");
    if (!lengths) return failed("type the crown's radius (e.g. 3.5m)");
    if (lengths->lengths.size() != 1) return failed("type the crown's radius (one length)");
    return place(session, *trunk, lengths->lengths.front());
  }

  void cancel(Session&) override {
    phase_ = NoTrunk{};
    hover_.reset();
    inference_.reset();
  }

  std::optional<Vec3> anchor() const override {
    const Trunk* trunk = std::get_if<Trunk>(&phase_);
    return trunk ? std::optional(trunk->anchor) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Radius", .cursor = ToolCursor::Pencil};
    if (inference_) {
      view.inference = inference_;
      preview_push_segment(view.preview, *inference_);
    }
    const PlantRecord* species = chosen_species(session);
    const std::string name = species ? to_lower(species->common) : "tree";
    const Trunk* trunk = std::get_if<Trunk>(&phase_);
    if (!trunk) {
      view.status = fmt::format("Click the trunk of the {} to keep.", name);
      return view;
    }
    view.status = fmt::format("Click the edge of the {}'s crown, or type its radius. Esc starts over.", name);
    view.preview.points.push_back({context_to_world(session, trunk->point), kTreeColor});
    if (!hover_) return view;
    const double d = plan_distance(trunk->point, *hover_);
    view.vcb_value = format_model_length(session, d);
    // Without a species there is no age or height to show, and at zero distance there is no
    // circle. The negated test also stops a NaN.
    if (!(d > 0) || !species) return view;
    std::vector<Vec3> crown;
    for (int i = 0; i <= kCrownSegments; ++i) {
      const double angle = kTau * i / kCrownSegments;
      // The circle is laid out in the open context, where the radius is measured, and only then
      // taken to the world. A transformed group therefore carries its transform into the preview.
      crown.push_back(context_to_world(session, trunk->point + Vec3{d * std::cos(angle), d * std::sin(angle), 0}));
    }
    preview_polyline(view.preview, crown, kTreeColor);
    const KeptTree tree = kept_tree(session, *species, d);
    const double height = tree.size ? tree.size->first : species_size_at_age(*species, tree.age).first;
    view.tooltip = fmt::format("Crown {} wide \u00b7 about {} years \u00b7 {:.1f} m high",
                               format_model_length(session, 2 * d), static_cast<long long>(tree.age), height);
    return view;
  }

 private:
  struct NoTrunk {};
  struct Trunk {
    // Distances and the placing use this one, while `anchor` serves callers that work in the
    // world. `set_trunk` sets the two together so that they agree.
    Vec3 point;   ///< In the open context.
    Vec3 anchor;  ///< The same point in the world.
  };
  using Phase = std::variant<NoTrunk, Trunk>;

  void set_trunk(const Session& session, const Vec3& point) { phase_ = Trunk{point, context_to_world(session, point)}; }

  EngineResult<> place(Session& session, const Trunk& trunk, double radius) {
    // Refuses zero, negative, NaN and infinite radii. The trunk stays, so a second click on the
    // same spot can be followed by another try.
    if (!(radius > 0) || !std::isfinite(radius)) return failed("the crown must be wider than zero");
    const PlantRecord* species = chosen_species(session);
    if (!species) return failed(kNoSpecies);
    const KeptTree tree = kept_tree(session, *species, radius);
    const InstanceId id = QM_TRY(transact(session, "Tree to Keep", [&] {
      // The age is passed with its sign turned, in the same form as the planting value that
      // `kept_tree` reads: 30 years goes in as -30.
      return place_plant_instance(session, *species, trunk.point, {tree.size, -tree.age}, 0);
    }));
    select_plants(session, {&id, 1});
    // `trunk` refers into `phase_`, so this must come after its last use. A failed transaction has
    // returned before this point and leaves the trunk in place.
    phase_ = NoTrunk{};
    return {};
  }

  Phase phase_;
  std::optional<Vec3> hover_;
  std::optional<InferenceResult> inference_;
};

}  // namespace

NewTool new_existing_tree_tool(Session&) { return std::make_unique<ExistingTreeTool>(); }

}  // namespace qm
