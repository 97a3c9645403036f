/*
 * Adds a camera after the cursor, cutting off the views beyond it; a push that makes 101 entries
 * drops the oldest.
 */
#include "engine/view_history.h"

namespace qm {

void camera_history_push(ViewHistory& history, const Camera& camera) {
  constexpr std::size_t kMaxViews = 100;
  auto& [entries, cursor] = history;
  if (!camera_is_valid(camera)) return;
  if (cursor < entries.size()) {
    if (entries[cursor] == camera) return;
    entries.resize(cursor + 1);
  }
  entries.push_back(camera);
  if (entries.size() > kMaxViews) entries.erase(entries.begin());
  cursor = entries.size() - 1;
}

}  // namespace qm
