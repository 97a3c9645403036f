/*
 * Tells an attached host what has changed, and keeps the overlays that extensions draw. Changes
 * are found by comparing the session's revision and selection with those last told, while other
 * events wait in `pending_events`. During a call the host is moved out of the session and
 * `notifying` is set, so a change that it makes cannot call it again.
 */
#include "engine/host.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/scope_exit.h"
#include "engine/guard.h"
#include "engine/session.h"
#include "geom/polygon.h"

namespace qm {
namespace {

constexpr std::size_t kMaxOverlayItems = 10'000;
constexpr std::size_t kMaxOverlayCorners = 1024;

void mark_notified(Session& session) {
  session.pending_events.clear();
  session.notified_revision = session.model_revision;
  session.notified_selection = session.selection;
}

template <class Item, class Test>
void keep_sound(std::vector<Item>& items, Test is_sound) {
  // The cut comes before the test, so an unsound item still uses up one of the 10,000 places.
  items.resize(std::min(items.size(), kMaxOverlayItems));
  std::erase_if(items, [&](const Item& item) { return !is_sound(item); });
}

}  // namespace

void attach_host(Session& session, std::unique_ptr<EngineHost> host) {
  session.host = std::move(host);
  session.host_attached = true;
  mark_notified(session);
}

void call_host(Session& session, FunctionRef<void(EngineHost&)> call) {
  std::unique_ptr<EngineHost> host = std::move(session.host);
  session.notifying = true;
  // Runs on a throw too, before the guard around the call restores the rest of the session.
  const ScopeExit put_back([&] {
    session.host = std::move(host);
    session.notifying = false;
  });
  call(*host);
}

void notify_host(Session& session) {
  if (!session.host || session.notifying || session.depth > 0) return;
  std::vector<EngineEvent> events;
  if (session.notified_revision != session.model_revision) events.emplace_back(ModelChanged{});
  if (session.notified_selection != session.selection) events.emplace_back(SelectionChanged{});
  events.insert(events.end(), session.pending_events.begin(), session.pending_events.end());
  if (events.empty()) return;

  // Nobody waits for an answer, and the guard has logged any fault.
  std::ignore =
      guarded(session, "notify", [&] { call_host(session, [&](EngineHost& host) { host.notify(session, events); }); });
  // Marked after the call, so the host's own changes count as told: if it is told of revision 5
  // and brings it to 7, then 7 is noted. A failed call is not repeated.
  mark_notified(session);
}

void set_extension_overlay(Session& session, const std::string& extension, ToolPreview overlay) {
  keep_sound(overlay.lines, [](const PreviewLine& line) { return is_finite(line.a) && is_finite(line.b); });
  keep_sound(overlay.points, [](const PreviewPoint& point) { return is_finite(point.p); });
  keep_sound(overlay.faces, [](const PreviewFace& face) {
    return face.points.size() >= 3 && face.points.size() <= kMaxOverlayCorners && all_finite(face.points);
  });
  // Tested after the filtering, so an overlay that has lost all its items removes the earlier one
  // as well.
  if (overlay.empty()) {
    session.overlays.erase(extension);
  } else {
    session.overlays[extension] = std::move(overlay);
  }
  bump_revisions(session);
}

}  // namespace qm
