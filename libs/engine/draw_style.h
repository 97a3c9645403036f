#pragma once

#include <cstdint>

#include "base/words.h"

namespace qm {

/// How the line tool takes a segment.
enum class DrawStyle : std::uint8_t { Auto, ClickDrag, ClickMoveClick };

template <>
struct Words<DrawStyle> {
  static constexpr Word<DrawStyle> table[]{
      {DrawStyle::Auto, "auto"}, {DrawStyle::ClickDrag, "click_drag"}, {DrawStyle::ClickMoveClick, "click_move_click"}};
};

}  // namespace qm
