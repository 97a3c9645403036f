#pragma once

#include <cstdint>

namespace qm::desktop {

/// The shape of the pointer.
enum class Cursor : std::uint8_t {
  Arrow,
  Text,
  PointingHand,
  Crosshair,
  Move,
  AllScroll,
  Copy,
  NotAllowed,
  Grab,
  Grabbing,
  ZoomIn,
  ResizeHorizontal,
  ResizeVertical,
  ResizeNwSe,
  ResizeNeSw,
};

}  // namespace qm::desktop
