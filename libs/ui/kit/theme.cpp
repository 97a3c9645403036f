/*
 * Builds one colour table per theme at compile time and hands out references to them. `faded`
 * turns any colour of a table into a weaker one by lowering its alpha.
 */
#include "ui/kit/theme.h"

#include <cmath>

#include "geom/vec.h"

namespace qm::ui::kit {
namespace {

// Both themes come from this one list, so a role cannot be added to one and forgotten in the
// other. Designated initialisers must follow the order of the fields in `Palette`, or this does
// not compile.
constexpr Palette make_palette(Theme theme) {
  constexpr auto rgb = Rgba8::from_rgb;
  // A role set without `pick` has the same colour in both themes.
  const auto pick = [theme](Rgba8 light, Rgba8 dark) { return theme == Theme::Light ? light : dark; };
  return {
      .panel = pick(rgb(0xefeeeb), rgb(0x242528)),
      .ribbon = pick(rgb(0xf9f8f6), rgb(0x2c2d31)),
      .tray = pick(rgb(0xf6f5f2), rgb(0x2a2b2f)),
      .inset = pick(rgb(0xecebe7), rgb(0x323439)),
      .popup = pick(rgb(0xffffff), rgb(0x313236)),
      .border = pick(rgb(0xd3d1cc), rgb(0x18191b)),
      .border_strong = pick(rgb(0xa9a6a0), rgb(0x5a5d64)),
      .separator = pick(rgb(0xe2e0dc), rgb(0x3a3c41)),
      .text = pick(rgb(0x1d1c1a), rgb(0xececee)),
      .text_secondary = pick(rgb(0x4f4c48), rgb(0xb8bbc1)),
      .text_weak = pick(rgb(0x6b6863), rgb(0x9a9da4)),
      .control = pick(rgb(0xefeeeb), rgb(0x242528)),
      .hover = pick(rgb(0xe5e4e0), rgb(0x3a3c42)),
      .pressed = pick(rgb(0xd9d7d2), rgb(0x45484f)),
      .active = pick(rgb(0xe6ecfe), rgb(0x2b3a66)),
      .field = pick(rgb(0xffffff), rgb(0x1c1d20)),
      .accent = rgb(0x4e7bfb),
      .accent_hover = pick(rgb(0x4570f0), rgb(0x6189fc)),
      .accent_pressed = pick(rgb(0x3a67ee), rgb(0x3d68e6)),
      .link = pick(rgb(0x2a58d6), rgb(0x8fabff)),
      .selected = pick(rgb(0xe6ecfe), rgb(0x2b3a66)),
      .selected_hover = pick(rgb(0xdbe4fe), rgb(0x33457a)),
      .selected_border = pick(rgb(0xb7c9fd), rgb(0x4a63a8)),
      .on_accent = rgb(0xffffff),
      .success = pick(rgb(0x2f9e5a), rgb(0x4cc27a)),
      .success_text = pick(rgb(0x1f7a45), rgb(0x6fd59a)),
      .success_fill = pick(rgb(0xe3f3e9), rgb(0x24402f)),
      .selection = pick(rgb(0xcddcff), rgb(0x2f4f8f)),
      .warning = pick(rgb(0x8a5a00), rgb(0xffcc70)),
      .error = pick(rgb(0xb42318), rgb(0xff7a7a)),
      .badge = pick(rgb(0x2b2a28), rgb(0xf0f0f2)),
      .badge_text = pick(rgb(0xffffff), rgb(0x1d1c1a)),
      .badge_border = pick(rgb(0x2b2a28), rgb(0xf0f0f2)),
      .shadow = pick(rgb(0x000000).with_alpha(40), rgb(0x000000).with_alpha(115)),
      .icon_ink = pick(rgb(0x2b2a28), rgb(0xe2e3e6)),
      .icon_paper = pick(rgb(0xfbfaf7), rgb(0x4a4c53)),
      .icon_accent = pick(rgb(0x3f6ff5), rgb(0x6a93ff)),
      .icon_red = pick(rgb(0xd0383a), rgb(0xf05a5a)),
      .icon_green = pick(rgb(0x2f9e5a), rgb(0x52c87c)),
      .icon_blue = pick(rgb(0x3a62d6), rgb(0x6a94ff)),
      .icon_pink = pick(rgb(0xf2a0aa), rgb(0xe88494)),
      .icon_yellow = pick(rgb(0xf2c03c), rgb(0xe6b434)),
      .view_tip = rgb(0xfffde8),
      .view_tip_text = rgb(0x1f1f1f),
      .view_selection = rgb(0x246eff),
      .view_hover = rgb(0x529cff),
      .window_band = rgb(0x246eff).with_alpha(40),
      .window_band_edge = rgb(0x246ee0),
      .crossing_band = rgb(0x24b649).with_alpha(40),
      .crossing_band_edge = rgb(0x2a9a46),
  };
}

// These live as long as the program does, so a reference from `palette_of` can be kept, but it
// does not follow a later change of theme.
constexpr Palette kLight = make_palette(Theme::Light);
constexpr Palette kDark = make_palette(Theme::Dark);

}  // namespace

const Palette& palette_of(Theme theme) { return theme == Theme::Light ? kLight : kDark; }

// The colour channels stay as they are, because alpha is straight.
Rgba8 faded(Rgba8 colour, double opacity) {
  // Clamping keeps the product between 0 and the old alpha, so it fits the byte. An alpha of 40 at
  // opacity 0.45 becomes 18, and 255 at 0.5 is 127.5, rounded to 128.
  return colour.with_alpha(static_cast<std::uint8_t>(std::lround(colour.a * clamp01(opacity))));
}

}  // namespace qm::ui::kit
