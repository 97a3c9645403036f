#pragma once

#include <vector>

#include <SDL_events.h>

#include "desktop/events.h"

namespace qm::desktop {

/// Turns SDL's events into ours.
class EventReader {
 public:
  /// Appends what `event` means to `events`. SDL gives positions in units of which a point has `units_per_point`.
  void read(const SDL_Event& event, double units_per_point, std::vector<Event>& events);

 private:
  void read_key(const SDL_KeyboardEvent& event, std::vector<Event>& events);

  /// As of the event being read; SDL's own state is that of the last event in its queue.
  Modifiers modifiers_;
};

}  // namespace qm::desktop
