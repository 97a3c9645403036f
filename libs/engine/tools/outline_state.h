#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/input_events.h"
#include "engine/preview.h"
#include "geom/vec.h"
#include "infer/inference_result.h"
#include "json/fwd.h"

// What the garden tools that click an outline or a path on the ground share: the clicked points, the click step, the
// preview, and the points and numbers that go to and come back from their commands.

namespace qm {

struct Session;
struct ToolView;

inline constexpr Rgba8 kPreviewGreen{30, 120, 60, 255};
inline constexpr Rgba8 kPreviewOrange{200, 120, 40, 255};
inline constexpr std::size_t kMaxOutlineClicks = 2000;

/// The points clicked so far, in the world.
struct OutlineState {
  std::optional<Vec3> hover;
  std::optional<InferenceResult> inference;
  std::vector<Vec3> points;
  double pixel_size = 0;  ///< Inches of one pixel at the last pick.

  void reset() { *this = {}; }
};

enum class ClickOutcome { None, Point, Closed, Finished };

/// What a click takes its point from: whatever lies under the pointer, or the terrain seen through what stands on it.
enum class ClickOn { AnyFace, Terrain };

/// Takes one pointer event: a press adds a point, or closes the outline on its first point; a double click finishes.
ClickOutcome outline_click(OutlineState& state, Session& session, const PointerEvent& event,
                           ClickOn on = ClickOn::AnyFace);

/// Whether a tool that commits its outline as soon as it is whole commits after a click of this outcome: the outline
/// closed on its first point, or a double click finished one of at least `min_points`.
bool click_completes(ClickOutcome outcome, const OutlineState& state, std::size_t min_points);

enum class OutlineKey { Other, Finish, PointDropped };

/// Takes one key event: a press of Enter asks to finish the outline, one of Backspace drops the last point.
OutlineKey outline_key(OutlineState& state, const KeyEvent& event);

/// The clicked outline, the rubber band to the pointer and, when `closing`, the line back to the first point.
void outline_preview(const OutlineState& state, ToolView& view, bool closing);

/// World points as open-context [x, y, z] arrays; a coordinate that is not finite is null.
Json points_to_context_json(const Session& session, std::span<const Vec3> points);

/// A number of a command's result, 0 when it has none of that key.
double result_number(const Json& result, std::string_view key);

}  // namespace qm
