#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/words.h"
#include "color/color.h"
#include "model/view/style.h"

namespace qm {

/// The date and time of the sun, and how its shadows are drawn.
struct ShadowSettings {
  bool enabled = false;
  std::uint8_t month = 11;
  std::uint8_t day = 8;
  std::uint16_t minutes = 810;  ///< After local midnight.
  std::uint8_t light = 80;      ///< Brightness of lit surfaces, percent.
  std::uint8_t dark = 45;       ///< Brightness of shaded surfaces, percent.
  bool on_faces = true;
  bool on_ground = true;
  bool from_edges = false;
  bool use_sun_for_shading = false;
  bool operator==(const ShadowSettings&) const = default;
};

struct FogSettings {
  bool enabled = false;
  double start = 0.25;  ///< Fractions of the distance to the farthest point.
  double end = 1;
  bool use_background = true;
  Rgba8 color{220, 224, 230, 255};
  bool operator==(const FogSettings&) const = default;
};

/// Where on earth the model stands, in degrees.
struct GeoLocation {
  std::string name{};
  double latitude = 51;
  double longitude = 4;
  double north_angle = 0;  ///< From +y to true north, clockwise.
  double time_zone = 1;    ///< Hours ahead of UTC.
  bool is_set = false;
  bool operator==(const GeoLocation&) const = default;
};

struct PhysicalSky {
  bool operator==(const PhysicalSky&) const = default;
};

struct ColorSky {
  Rgba8 color{};
  bool operator==(const ColorSky&) const = default;
};

struct HdriSky {
  std::string image;       ///< Its name among the model's texture images.
  float rotation_deg = 0;  ///< About the vertical.
  bool operator==(const HdriSky&) const = default;
};

using Sky = std::variant<PhysicalSky, ColorSky, HdriSky>;

enum class ToneMap : std::uint8_t { Aces, Neutral, Linear };

template <>
struct Words<ToneMap> {
  using enum ToneMap;
  static constexpr Word<ToneMap> table[]{{Aces, "aces"}, {Neutral, "neutral"}, {Linear, "linear"}};
};

struct Lens {
  std::optional<float> f_stop{};           ///< None: everything is sharp.
  std::optional<double> focus_distance{};  ///< Inches; none: the camera's target.
  bool operator==(const Lens&) const = default;
};

/// The light and exposure of realistic pictures.
struct Environment {
  Sky sky{};
  float intensity = 1;
  bool show_background = true;
  float exposure_ev = 0;
  ToneMap tone_map = ToneMap::Aces;
  Lens lens{};
  bool operator==(const Environment&) const = default;
};

/// The model's drawing settings. Clamping is in sanitize.h.
struct Rendering {
  Style style{};
  std::vector<Style> styles{};  ///< Those that the user saved.
  ShadowSettings shadows{};
  FogSettings fog{};
  GeoLocation location{};
  Environment environment{};
  bool operator==(const Rendering&) const = default;
};

}  // namespace qm
