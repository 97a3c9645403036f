#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// A text and its look, as in `label(ui, Text(name).small().weak())`. It refers to its characters and shows them as
/// they are.
struct Text {
  Text(std::string_view text) : text(text) {}
  Text(const char* text) : text(text) {}
  Text(const std::string& text) : text(text) {}

  Text bold() const { return in({font.size, Face::SemiBold}); }
  Text italic() const { return in({font.size, Face::Italic}); }
  Text small() const { return sized(kSmallFont.size); }
  Text mono() const { return in(kMonoFont); }
  Text heading() const { return in(kHeadingFont); }
  Text sized(double size) const { return in({size, font.face, font.hinting}); }
  Text in(Font other) const;

  Text secondary() const { return in(&Palette::text_secondary); }
  Text weak() const { return in(&Palette::text_weak); }
  Text warning() const { return in(&Palette::warning); }
  Text error() const { return in(&Palette::error); }
  Text in(Rgba8 Palette::*other) const;
  Text in(Rgba8 other) const;

  Rgba8 colour_in(const Palette& palette) const { return colour.value_or(palette.*role); }

  std::string_view text;
  Font font = kBodyFont;
  Rgba8 Palette::*role = &Palette::text;
  std::optional<Rgba8> colour;
};

/// Wraps at the available width; in a plain row it is cut short instead.
Response label(Ui& ui, const Text& text);
/// One line, cut short with "…" and then shown whole in a tooltip.
Response truncated_label(Ui& ui, const Text& text);
Response heading(Ui& ui, std::string_view text);
/// A small, weak, wrapping remark.
Response note(Ui& ui, std::string_view text);
Response link(Ui& ui, const Text& text);

/// A rule across a column, or an upright one in a row.
void separator(Ui& ui);
Response image(Ui& ui, const Texture& texture, Vec2 size, Sense sense = Sense::Hover);

}  // namespace qm::ui::kit
