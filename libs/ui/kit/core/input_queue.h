#pragma once

#include <deque>
#include <vector>

#include "ui/kit/input.h"

namespace qm::ui::kit {

/// Deals the window's events out to frames. Widgets look at the state once a frame, so a frame gets either motion, or
/// one button event, or one key press with the text that it typed.
class InputQueue {
 public:
  void add(std::vector<desktop::Event> events);
  bool empty() const { return waiting_.empty(); }

  /// Clears what lasts only one frame.
  static void start_frame(Input& input);
  /// Applies the next frame's share of the events to `input`.
  void deal(Input& input);

 private:
  void deal_one(Input& input);

  std::deque<desktop::Event> waiting_;
};

}  // namespace qm::ui::kit
