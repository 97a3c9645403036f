// The six solid tools: a click on one solid, then on another.

#include <array>
#include <memory>
#include <variant>

#include <fmt/core.h>

#include "engine/edit_context.h"
#include "engine/editing/solids.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/tool.h"

namespace qm {
namespace {

// Turns two clicks into one solid operation, with the mode fixed at construction. Each pointer
// event refreshes the hover, and a press on a usable solid either becomes the first operand or,
// when one is already waiting, goes with it to `combine`, which runs the operation as one
// transaction. The phase variant carries the first operand between clicks. `view` builds prompt,
// cursor and marks from that state alone and changes nothing.
class SolidTool final : public Tool {
 public:
  explicit SolidTool(SolidMode mode) : mode_(mode) {}

  std::string_view id() const override { return word_of(mode_); }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    hover_ = hover_at(session, event);
    // `hover_->solid` is set only for a usable solid, so a press on anything else is ignored and a
    // first operand already chosen stays chosen.
    if (event.kind != PointerKind::Down || !hover_ || !hover_->solid) return {};
    const InstanceId clicked = *hover_->solid;
    const auto* waiting = std::get_if<WaitingForSecond>(&phase_);
    // The first operand is checked again because the model may have changed since it was clicked.
    // If it no longer qualifies, this click counts as a first click instead.
    if (!waiting || !is_usable_solid(solid_operand_check(session, waiting->first))) {
      phase_ = WaitingForSecond{clicked};
      message_.reset();
      return {};
    }
    // A second click on the same solid does nothing and leaves it waiting, so a solid is never
    // combined with itself.
    return clicked == waiting->first ? EngineResult<>() : combine(session, {waiting->first, clicked});
  }

  // Assigning a fresh tool clears phase, hover, cached check and message together; only the mode
  // survives.
  void cancel(Session&) override { *this = SolidTool(mode_); }

  ToolView view(const Session& session) const override {
    ToolView view{.status = message_ ? *message_ + " " + prompt() : prompt(),
                  .cursor = hover_ && !hover_->solid ? ToolCursor::NotAllowed : ToolCursor::Select};
    if (const auto* waiting = std::get_if<WaitingForSecond>(&phase_)) {
      view.marked.push_back({session.edit_path, waiting->first});
    }
    if (hover_) view.tooltip = word_of(hover_->verdict);
    if (hover_ && hover_->solid) view.hover = {session.edit_path, *hover_->solid};
    return view;
  }

 private:
  struct WaitingForFirst {};
  struct WaitingForSecond {
    InstanceId first;
  };

  using Phase = std::variant<WaitingForFirst, WaitingForSecond>;

  /// What is under the pointer.
  struct Hover {
    SolidVerdict verdict = SolidVerdict::NotSolid;
    std::optional<InstanceId> solid{};  ///< Only one that can be used.
  };

  struct Checked {
    InstanceId instance;
    std::uint64_t geometry_revision;
    SolidVerdict verdict;
  };

  /// The check walks the whole solid, so it is not done again while the pointer stays on one.
  SolidVerdict verdict_on(const Session& session, InstanceId instance) {
    // One entry is kept, valid for one instance at one geometry revision. Moving from solid A to B
    // and back to A therefore checks three times, while moves within A check once.
    if (!checked_ || checked_->instance != instance || checked_->geometry_revision != session.geometry_revision) {
      checked_ = {instance, session.geometry_revision, solid_operand_check(session, instance)};
    }
    return checked_->verdict;
  }

  std::optional<Hover> hover_at(const Session& session, const PointerEvent& event) {
    const std::optional<PickHit> hit = pick_entity(session, event);
    if (!hit) return std::nullopt;
    const std::optional<EntityId> target = pick_in_context(session, hit->source);
    const InstanceId* instance = target ? std::get_if<InstanceId>(&*target) : nullptr;
    // Something is under the pointer but it is no instance: the default verdict, NotSolid, gives
    // the tooltip and the NotAllowed cursor. Empty space gives no hover at all.
    if (!instance) return Hover{};
    const SolidVerdict verdict = verdict_on(session, *instance);
    return is_usable_solid(verdict) ? Hover{verdict, *instance} : Hover{verdict};
  }

  EngineResult<> combine(Session& session, std::array<InstanceId, 2> pair) {
    const SolidResult result =
        QM_TRY(transact(session, solid_mode_label(mode_), [&] { return run_solid_tool(session, mode_, pair); }));
    // The reset must come before the message and the next phase are set, as it would wipe both.
    // `pair` is a copy, so it doesn't depend on the phase being replaced.
    cancel(session);
    message_ = solid_result_message(mode_, result);
    // In these two modes the first result becomes the next first operand, so joining A, B and C
    // takes three clicks, not four.
    const bool goes_on = mode_ == SolidMode::Union || mode_ == SolidMode::OuterShell;
    if (goes_on && !result.results.empty()) phase_ = WaitingForSecond{result.results.front()};
    return {};
  }

  std::string prompt() const {
    const bool second = std::holds_alternative<WaitingForSecond>(phase_);
    if (second && mode_ == SolidMode::Subtract) {
      return "Subtract: click the second solid; the first one is removed from it.";
    }
    if (second && mode_ == SolidMode::Trim) return "Trim: click the second solid; the first one trims it and is kept.";
    return fmt::format("{}: click the {} solid group or component.", solid_mode_label(mode_),
                       second ? "second" : "first");
  }

  SolidMode mode_;
  Phase phase_;
  std::optional<Hover> hover_;
  std::optional<Checked> checked_;
  std::optional<std::string> message_;  ///< The warning about the last result.
};

}  // namespace

NewTool new_outer_shell_tool(Session&) { return std::make_unique<SolidTool>(SolidMode::OuterShell); }
NewTool new_solid_intersect_tool(Session&) { return std::make_unique<SolidTool>(SolidMode::Intersect); }
NewTool new_solid_union_tool(Session&) { return std::make_unique<SolidTool>(SolidMode::Union); }
NewTool new_solid_subtract_tool(Session&) { return std::make_unique<SolidTool>(SolidMode::Subtract); }
NewTool new_solid_trim_tool(Session&) { return std::make_unique<SolidTool>(SolidMode::Trim); }
NewTool new_solid_split_tool(Session&) { return std::make_unique<SolidTool>(SolidMode::Split); }

}  // namespace qm
