/*
 * Turns pointer and key events into the world points held in an OutlineState, then draws those
 * points or writes them out as JSON for a command. Each pick by outline_click refreshes the stored
 * inference and pixel size before the event kind is looked at, so outline_preview and the closing
 * test work from the latest pick. The last stored point is the anchor of the next pick. Points
 * stay in world coordinates until points_to_context_json converts them.
 */
#include "engine/tools/outline_state.h"

#include <algorithm>
#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/terrain_below.h"
#include "engine/picking.h"
#include "engine/results.h"
#include "engine/session.h"
#include "engine/tool_view.h"
#include "engine/tools/feedback.h"
#include "engine/tools/sandbox_picks.h"
#include "infer/pick_scale.h"
#include "json/json.h"

namespace qm {
namespace {

// Screen pixels, turned into a world distance by the pixel size of the pick: at 0.5 inches a
// pixel, a press within 4 inches of the first point closes the outline.
constexpr double kClosePixels = 8;
// A world distance that does not change with zoom.
constexpr double kRepeatedClick = 0.001;

/// The part of a path that tells which ground it lies on: down to the first instance below the open context.
std::span<const InstanceId> ground_key(const Session& session, const InstancePath& path) {
  // The minimum keeps first() within the path, since asking for more than it holds is undefined.
  // With an open context two instances deep, a path of four gives its first three and a path of
  // one gives that one.
  return std::span(path).first(std::min(path.size(), session.edit_path.size() + 1));
}

/// A pick that lies off the terrain gives way to where the ray meets the terrain behind it; one on the terrain keeps
/// what it snapped to.
InferenceResult on_the_terrain(const Session& session, const Ray& ray, InferenceResult pick) {
  const std::optional<PickHit> ground = terrain_along(session, ray);
  if (!ground) return pick;
  // A pick without an entity has no path to compare, so it also gives way to the terrain.
  if (pick.entity &&
      std::ranges::equal(ground_key(session, pick.entity->path), ground_key(session, ground->source.path))) {
    return pick;
  }
  return on_face_inference(session, *ground);
}

}  // namespace

bool click_completes(ClickOutcome outcome, const OutlineState& state, std::size_t min_points) {
  // Closed needs no count here, because outline_click returns it only once three points are
  // stored.
  return outcome == ClickOutcome::Closed || (outcome == ClickOutcome::Finished && state.points.size() >= min_points);
}

OutlineKey outline_key(OutlineState& state, const KeyEvent& event) {
  // Releases are ignored, so one stroke of Backspace cannot drop two points.
  if (event.released) return OutlineKey::Other;
  const std::string name = normalize_key_name(event);
  if (name == "enter") return OutlineKey::Finish;
  if (name != "backspace") return OutlineKey::Other;
  // Backspace on an empty outline still answers PointDropped, so that outcome does not prove a
  // point was removed.
  if (!state.points.empty()) state.points.pop_back();
  return OutlineKey::PointDropped;
}

ClickOutcome outline_click(OutlineState& state, Session& session, const PointerEvent& event, ClickOn on) {
  const std::optional<Vec3> anchor = state.points.empty() ? std::nullopt : std::optional(state.points.back());
  InferenceResult pick = pick_inference(session, event, anchor);
  if (on == ClickOn::Terrain) pick = on_the_terrain(session, event.ray, std::move(pick));
  const Vec3 p = pick.point;
  state.pixel_size = pixel_size_at(effective_pick_scale(event), p);
  state.inference = pick;
  // A point that is not finite stops here, so it reaches neither the hover nor the outline.
  if (!is_finite(p)) return ClickOutcome::None;
  state.hover = p;
  if (event.kind == PointerKind::DoubleClick) return ClickOutcome::Finished;
  if (event.kind != PointerKind::Down) return ClickOutcome::None;
  // This runs before a point is stored, so the first point is not repeated at the end. Three
  // stored points are the least that can close.
  if (state.points.size() >= 3 && kClosePixels * state.pixel_size >= distance(p, state.points.front())) {
    return ClickOutcome::Closed;
  }
  // Pressing again on the last point would add a side of no length.
  if (!state.points.empty() && distance(p, state.points.back()) <= kRepeatedClick) return ClickOutcome::None;
  if (state.points.size() < kMaxOutlineClicks) state.points.push_back(p);
  return ClickOutcome::Point;
}

void outline_preview(const OutlineState& state, ToolView& view, bool closing) {
  const std::vector<Vec3>& points = state.points;
  for (std::size_t i = 1; i < points.size(); ++i)
    view.preview.lines.push_back({points[i - 1], points[i], kPreviewGreen});
  if (!points.empty() && state.hover) {
    view.preview.lines.push_back({points.back(), *state.hover, kPreviewGreen, true});
    // Two stored points and the hover make a triangle, the first shape with a separate closing
    // line.
    if (closing && points.size() >= 2) {
      view.preview.lines.push_back({*state.hover, points.front(), kPreviewBlue, true});
    }
  }
  for (const Vec3& p : points) view.preview.points.push_back({p, kPreviewGreen});
  if (state.inference) show_inference(view, *state.inference);
}

Json points_to_context_json(const Session& session, std::span<const Vec3> points) {
  Json list = Json::array();
  for (const Vec3& p : points) {
    const Vec3 q = world_to_context(session, p);
    list.push_back(Json::array({number_to_json(q.x), number_to_json(q.y), number_to_json(q.z)}));
  }
  return list;
}

double result_number(const Json& result, std::string_view key) {
  // A result that is no object, a missing key and a value that is no number all give 0, so callers
  // cannot tell them from a real 0.
  if (!result.is_object()) return 0;
  const auto found = result.find(key);
  return found != result.end() && found->is_number() ? found->get<double>() : 0;
}

}  // namespace qm
