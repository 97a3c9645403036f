#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// A text and its look, as in `label(ui, Text(name).small().weak())`. It shows its characters as they are. It refers to
/// those it is given, except those of a string handed over as a temporary, which it keeps, with its copies, so that a
/// text made from a formatted string may be kept beyond the expression that made it.
struct Text {
  Text(std::string_view text) : text(text) {}
  Text(const char* text) : text(text) {}
  Text(const std::string& text) : text(text) {}
  Text(std::string&& text) : kept_(std::make_shared<const std::string>(std::move(text))) { this->text = *kept_; }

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

 private:
  std::shared_ptr<const std::string> kept_;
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
