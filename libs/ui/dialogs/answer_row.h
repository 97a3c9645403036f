#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/kit/windows.h"

namespace qm::ui {

enum class DialogAnswer : std::uint8_t { Accept, Decline };

/// A dialog's two buttons. Escape declines. None while the user has not answered.
inline std::optional<DialogAnswer> answer_row(kit::Ui& ui, kit::DialogButton accept, std::string_view decline) {
  const std::optional<std::size_t> clicked = kit::dialog_buttons(ui, {accept, {decline}});
  if (clicked == 1 || ui.input().consume_key(kit::Key::Escape)) return DialogAnswer::Decline;
  return clicked ? std::optional(DialogAnswer::Accept) : std::nullopt;
}

}  // namespace qm::ui
