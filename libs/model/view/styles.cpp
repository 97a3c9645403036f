/*
 * Builds the catalogue of ready-made styles and finds one of them by its name. The catalogue is a
 * literal list made afresh on each call, so a caller may change the styles it gets. The lookup
 * walks that same list, so a new entry can be found by name without further work.
 */
#include "model/view/styles.h"

#include "base/text.h"

namespace qm {
namespace {

// Turns sky and ground off as well as setting the colour, so that a preset gets a plain backdrop
// whatever the defaults of BackgroundSettings are.
BackgroundSettings backdrop(Rgba8 color) { return {.color = color, .sky = false, .ground = false}; }

}  // namespace

std::vector<Style> style_presets() {
  // Fields left out keep the defaults of Style: the first entry is Style as it stands, and Axis
  // Colours sets neither faces nor background.
  return {
      {},
      {.name = "Pencil Study",
       .description = "Hidden line on paper with profiles, depth cue and extended strokes.",
       .faces = {.mode = FaceMode::HiddenLine},
       .edges = {.profiles = true,
                 .depth_cue = true,
                 .depth_cue_width = 3,
                 .extension = true,
                 .extension_length = 7,
                 .color = {40, 40, 46}},
       .background = backdrop({250, 249, 245})},
      {.name = "Clay Model",
       .description = "Monochrome warm clay with soft profiles on a plain backdrop.",
       .faces = {.mode = FaceMode::Monochrome, .front_color = {226, 214, 198}, .back_color = {160, 150, 140}},
       .edges = {.profiles = true, .profile_width = 2, .color = {90, 80, 72}},
       .background = backdrop({236, 234, 230})},
      {.name = "Blueprint",
       .description = "White lines on deep blue, edges coloured by axis for orientation.",
       .faces = {.mode = FaceMode::HiddenLine},
       .edges = {.profiles = true, .profile_width = 2, .color = {236, 244, 255}},
       .background = backdrop({22, 58, 112})},
      {.name = "Axis Colours",
       .description = "Shaded, with edges coloured by the axis they run along.",
       .edges = {.profiles = true, .profile_width = 2, .color_mode = EdgeColorMode::ByAxis}},
      {.name = "Glass Review",
       .description = "X-ray shading with back edges to see through walls.",
       .faces = {.mode = FaceMode::Shaded, .xray = true},
       .edges = {.back_edges = true}},
      {.name = "Night Wire",
       .description = "Wireframe in light lines on a dark backdrop.",
       .faces = {.mode = FaceMode::Wireframe},
       .edges = {.color = {210, 226, 240}},
       .background = backdrop({28, 30, 36})},
      {.name = "Realistic",
       .description = "Physically based materials lit by the sun and sky, without edges.",
       .faces = {.mode = FaceMode::Realistic},
       .edges = {.edges = false}},
  };
}

std::optional<Style> style_preset_by_name(std::string_view name) {
  // The loop keeps the temporary list alive only until it ends, hence a match is returned as a
  // copy.
  for (const Style& preset : style_presets()) {
    if (equal_ignoring_ascii_case(preset.name, trim(name))) return preset;
  }
  return std::nullopt;
}

}  // namespace qm
