#pragma once

#include <cstdint>

namespace qm::ui::kit {

enum class Face : std::uint8_t { Medium, Regular, SemiBold, Mono, Italic };

/// How outlines are fitted to the pixel grid.
enum class Hinting : std::uint8_t { Off, Default, Light, Strong, Mono };

/// A face at any size, in points. Glyphs are made when they are first drawn.
struct Font {
  double size = 13;
  Face face = Face::Medium;
  Hinting hinting = Hinting::Light;

  bool operator==(const Font&) const = default;
};

inline constexpr Font kBodyFont{13};
inline constexpr Font kSmallFont{12};
inline constexpr Font kHeadingFont{16, Face::SemiBold};
inline constexpr Font kMonoFont{12.5, Face::Mono};

/// How the part of a pixel that a glyph covers becomes its opacity.
struct TextTransfer {
  enum class Curve : std::uint8_t { Off, Gamma, TwoCoverageMinusCoverageSq };
  Curve curve = Curve::Off;
  double gamma = 1;

  bool operator==(const TextTransfer&) const = default;
};

}  // namespace qm::ui::kit
