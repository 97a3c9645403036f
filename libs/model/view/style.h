/*
 * Plain values that describe how a model is drawn, with defaults that together form the default
 * style. `Style` gathers the settings for faces, edges, background and modeling aids, and each
 * enum has a `Words` table that pairs its values with text. Equality is memberwise throughout, and
 * scenes rely on it to tell whether the current style still matches the saved one.
 */
#pragma once

#include <cstdint>
#include <string>

#include "base/words.h"
#include "color/color.h"

namespace qm {

enum class FaceMode : std::uint8_t { Wireframe, HiddenLine, Shaded, ShadedWithTextures, Monochrome, Realistic };

// The table is separate from the enum, so a new mode has to be added in both places.
template <>
struct Words<FaceMode> {
  using enum FaceMode;
  static constexpr Word<FaceMode> table[]{{Wireframe, "wireframe"},   {HiddenLine, "hidden_line"},
                                          {Shaded, "shaded"},         {ShadedWithTextures, "shaded_with_textures"},
                                          {Monochrome, "monochrome"}, {Realistic, "realistic"}};
};

enum class EdgeColorMode : std::uint8_t { AllSame, ByMaterial, ByAxis };

template <>
struct Words<EdgeColorMode> {
  using enum EdgeColorMode;
  static constexpr Word<EdgeColorMode> table[]{{AllSame, "all_same"}, {ByMaterial, "by_material"}, {ByAxis, "by_axis"}};
};

enum class Watermark : std::uint8_t { None };

template <>
struct Words<Watermark> {
  using enum Watermark;
  static constexpr Word<Watermark> table[]{{None, "none"}};
};

struct FaceSettings {
  FaceMode mode = FaceMode::ShadedWithTextures;
  bool xray = false;
  Rgba8 front_color{250, 248, 240, 255};  ///< Of sides without a material.
  Rgba8 back_color{150, 162, 186, 255};
  bool operator==(const FaceSettings&) const = default;
};

struct EdgeSettings {
  bool edges = true;
  bool back_edges = false;  ///< Also those behind faces.
  bool profiles = false;    ///< Thicker outlines.
  // Widths and lengths are kept while their flag is off, and they still count in `==`: two
  // settings with `profiles` off but widths 3 and 4 are unequal.
  std::uint32_t profile_width = 3;
  bool depth_cue = false;  ///< Thinner with distance.
  std::uint32_t depth_cue_width = 4;
  bool extension = false;  ///< Drawn past their ends.
  std::uint32_t extension_length = 6;
  EdgeColorMode color_mode = EdgeColorMode::AllSame;
  Rgba8 color{24, 26, 30, 255};
  bool operator==(const EdgeSettings&) const = default;
};

struct BackgroundSettings {
  Rgba8 color{252, 252, 250, 255};
  bool sky = true;
  Rgba8 sky_color{186, 213, 236, 255};
  bool ground = true;
  Rgba8 ground_color{190, 198, 172, 255};
  // The type can hold up to 255, so it does not by itself keep the value within 100.
  std::uint8_t ground_transparency = 0;  ///< Percent.
  bool ground_from_below = false;
  bool operator==(const BackgroundSettings&) const = default;
};

struct ModelingSettings {
  bool hidden_geometry = false;
  // Symbols and cuts have separate flags, so either can be switched without changing the other.
  bool section_planes = true;  ///< Their symbols.
  bool section_cuts = true;
  bool section_fill = true;
  Rgba8 section_fill_color{70, 74, 84, 255};
  std::uint32_t section_cut_width = 3;
  Rgba8 section_cut_color{10, 10, 12, 255};
  Rgba8 section_plane_color{232, 140, 30, 255};
  bool operator==(const ModelingSettings&) const = default;
};

/// How the model is drawn; `Style{}` is the default style. Presets are in styles.h.
struct Style {
  // Part of `==`, so two styles that differ in name alone are unequal.
  std::string name = "Default";
  std::string description = "Shaded faces, thin dark edges, sky and ground.";
  FaceSettings faces{};
  EdgeSettings edges{};
  BackgroundSettings background{};
  Watermark watermark = Watermark::None;
  ModelingSettings modeling{};
  bool color_by_tag = false;
  bool tag_dashes = true;
  bool operator==(const Style&) const = default;
};

}  // namespace qm
