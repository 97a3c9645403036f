#pragma once

#include <cstdint>

#include "color/color.h"

namespace qm::ui::kit {

enum class Theme : std::uint8_t { Dark, Light };

/// The window's colours by role, with straight alpha. The numbers are the roles' places in the table.
struct Palette {
  Rgba8 panel;               ///< 0: bars around the view
  Rgba8 ribbon;              ///< 1
  Rgba8 tray;                ///< 2: side panels and windows
  Rgba8 inset;               ///< 3: a shaded block within a panel
  Rgba8 popup;               ///< 4: menus and cards
  Rgba8 border;              ///< 5
  Rgba8 border_strong;       ///< 6
  Rgba8 separator;           ///< 7
  Rgba8 text;                ///< 8
  Rgba8 text_secondary;      ///< 9
  Rgba8 text_weak;           ///< 10
  Rgba8 control;             ///< 11: buttons and placeholders at rest
  Rgba8 hover;               ///< 12
  Rgba8 pressed;             ///< 13
  Rgba8 active;              ///< 14: the button of the active tool, a selected row
  Rgba8 field;               ///< 15: text fields and wells
  Rgba8 accent;              ///< 16
  Rgba8 accent_hover;        ///< 17
  Rgba8 accent_pressed;      ///< 18
  Rgba8 link;                ///< 19
  Rgba8 selected;            ///< 20
  Rgba8 selected_hover;      ///< 21
  Rgba8 selected_border;     ///< 22
  Rgba8 on_accent;           ///< 23
  Rgba8 success;             ///< 24
  Rgba8 success_text;        ///< 25
  Rgba8 success_fill;        ///< 26
  Rgba8 selection;           ///< 27: selected text and list rows
  Rgba8 warning;             ///< 28
  Rgba8 error;               ///< 29
  Rgba8 badge;               ///< 30
  Rgba8 badge_text;          ///< 31
  Rgba8 badge_border;        ///< 32
  Rgba8 shadow;              ///< 33
  Rgba8 icon_ink;            ///< 34
  Rgba8 icon_paper;          ///< 35
  Rgba8 icon_accent;         ///< 36
  Rgba8 icon_red;            ///< 37
  Rgba8 icon_green;          ///< 38
  Rgba8 icon_blue;           ///< 39
  Rgba8 icon_pink;           ///< 40
  Rgba8 icon_yellow;         ///< 41
  Rgba8 view_tip;            ///< 42: the tool's hint beside the pointer
  Rgba8 view_tip_text;       ///< 43
  Rgba8 view_selection;      ///< 44
  Rgba8 view_hover;          ///< 45
  Rgba8 window_band;         ///< 46: the fill of a rubber band dragged to the right
  Rgba8 window_band_edge;    ///< 47
  Rgba8 crossing_band;       ///< 48: and of one dragged to the left
  Rgba8 crossing_band_edge;  ///< 49
};

const Palette& palette_of(Theme theme);

inline constexpr Rgba8 kTransparent{0, 0, 0, 0};
inline constexpr Rgba8 kWhite{255, 255, 255};

/// `colour` with `opacity` (0 to 1) times its alpha: what scaling all four channels does to a premultiplied colour.
Rgba8 faded(Rgba8 colour, double opacity);

/// The colour a fraction `t` of the way from `a` to `b`.
inline Rgba8 mix_colour(Rgba8 a, Rgba8 b, double t) { return lerp_rgba8(a, b, static_cast<float>(t)); }

/// Sizes that all widgets share, in points.
inline constexpr double kControlHeight = 28;
inline constexpr double kControlMinWidth = 40;
inline constexpr double kControlPadding = 8;
inline constexpr double kControlRadius = 6;
inline constexpr double kWindowRadius = 8;
inline constexpr double kWindowMargin = 12;
inline constexpr double kMenuMargin = 4;
/// How long hover and check marks take to fade, in seconds.
inline constexpr double kFadeTime = 0.12;

}  // namespace qm::ui::kit
