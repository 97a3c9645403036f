#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/kit/input.h"

// The rules of keytips: after a tap of Alt, badges show which keys reach each tab and then each item of the ribbon.
namespace qm::ui {

/// For each label its first letter from A to Y that is still free, or else "Z1", "Z2" and so on. Empty once those too
/// have run out.
std::vector<std::string> item_keytips(std::span<const std::string> labels);

/// Buttons are numbered from 1. From the tenth on a zero goes first, or the "1" would already have run the first.
std::string quick_access_keytip(std::size_t index);

/// Adds an upper-case letter or a digit to `typed`, and gives the index of the keytip that this completes. `typed` is
/// emptied unless it is the beginning of one.
std::optional<std::size_t> keytip_type(std::string& typed, char character, std::span<const std::string> keytips);

/// Tells Alt pressed and released on its own from Alt as part of anything else.
class AltTap {
 public:
  /// Takes each frame's input, and says whether a tap has just ended.
  bool update(const kit::Input& input);

 private:
  bool held_ = false;
  bool alone_ = false;
};

}  // namespace qm::ui
