// The pond and pool tools: click the outline of a pond or a pool on the terrain, set its depth and kind, and dig it.

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/editing/hardscape_element.h"
#include "engine/execute.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/outline_state.h"
#include "engine/tools/sandbox_picks.h"
#include "json/json.h"
#include "model/garden/garden_words.h"

namespace qm {
namespace {

// Gathers clicked points into an outline and, once that is finished, passes them as JSON arguments
// to the "pond" or "pool" command, which does the digging. One class serves both tools, with a
// constructor flag that picks the command and the starting kind. Clicks and keys both end in
// `commit`, while typed text changes just the depth or the kind that the next commit will use.
// Both settings outlast a dig and a cancel, so the next outline starts with them.
constexpr std::size_t kMinPondPoints = 3;

/// The outline only grows until it is dug, so the tool has one phase and no variant of phases.
class PondTool final : public Tool {
 public:
  // The kind starts out equal to the flag but can be typed over later; `pool_` stays as it is. A
  // pool switched to natural therefore still runs the "pool" command, with the kind "natural".
  explicit PondTool(bool pool) : formal_(pool), pool_(pool) {}

  std::string_view id() const override { return pool_ ? "pool" : "pond"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (click_completes(outline_click(outline_, session, event), outline_, kMinPondPoints)) commit(session);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    const OutlineKey key = outline_key(outline_, event);
    // `outline_key` is not told the minimum number of points, so `commit` counts them itself.
    if (key == OutlineKey::Finish) commit(session);
    return key == OutlineKey::Other ? KeyOutcome::Ignored : KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    // Kind words are tried before lengths, so typing one leaves the depth as it was.
    if (const std::optional<PondKind> kind = parse_pond_kind(text)) {
      formal_ = *kind == PondKind::Formal;
      return {};
    }
    const double depth = QM_TRY(parse_typed_length(session, text));
    // Written as a negation so that NaN is refused too; `depth <= 0` would let it through.
    if (!(depth > 0)) return failed("the depth must be positive");
    depth_ = depth;
    return {};
  }

  void cancel(Session&) override {
    outline_.reset();
    message_.reset();
  }

  std::optional<Vec3> anchor() const override {
    return outline_.points.empty() ? std::nullopt : std::optional(outline_.points.back());
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Pencil};
    outline_preview(outline_, view, true);
    view.vcb_label = "Depth";
    // Until a depth is typed, the box shows the default for the current kind, and so follows a
    // switch between natural and formal.
    view.vcb_value = format_model_length(
        session, depth_.value_or(default_pond_depth(formal_ ? PondKind::Formal : PondKind::Natural)));
    view.vcb_takes_words = true;  // natural or formal
    view.status = status_with(fmt::format("{} ({}): click the corners of the outline; click the first point, "
                                          "double-click or press Enter to dig. Type the depth, or natural / formal.",
                                          pool_ ? "Pool" : "Pond", formal_ ? "formal" : "natural"),
                              message_);
    return view;
  }

 private:
  void commit(Session& session) {
    if (outline_.points.size() < kMinPondPoints) {
      message_ = "click at least three points";
      return;
    }
    Json args{{"outline", points_to_context_json(session, outline_.points)}, {"kind", formal_ ? "formal" : "natural"}};
    // An untyped depth is left out of the arguments altogether, rather than sent as the default
    // that the view shows.
    if (depth_) {
      const double depth = context_length(session, *depth_);
      // JSON has no infinity or NaN, so a depth that does not stay finite in the conversion goes
      // out as null.
      args["depth"] = std::isfinite(depth) ? Json(depth) : Json(nullptr);
    }
    // The points are already copied into `args`. Since this comes before the command runs, a
    // failed command also leaves an empty outline, and the next click starts a new one.
    outline_.reset();
    const CommandResult result = execute_command(session, pool_ ? "pool" : "pond", args);
    // A failure ends up in the status line through `message_`; `pointer` and `key` still return
    // success.
    message_ = result ? fmt::format("cut {:.2f} m³, water {:.0f} l", result_number(*result, "cut_m3"),
                                    result_number(*result, "water_litres"))
                      : result.error().message();
  }

  OutlineState outline_;
  std::optional<double> depth_;
  bool formal_;
  bool pool_;
  std::optional<std::string> message_;
};

}  // namespace

NewTool new_pond_tool(Session&) { return std::make_unique<PondTool>(false); }
NewTool new_pool_tool(Session&) { return std::make_unique<PondTool>(true); }

}  // namespace qm
