/*
 * Checks how a model's rendering settings become the options that a view is drawn with. Each test
 * fills in a fresh `Model`, passes it to `view_draw_options` and looks at the result, so nothing
 * is drawn here. Settings that are out of range or contradict each other are covered too.
 */
#include "render/draw_options.h"

#include <cmath>

#include <gmock/gmock.h>

#include "model/core/model.h"
#include "render/tests/matchers.h"

namespace qm {
namespace {

TEST(DrawOptions, ModeAndTexturesFollowTheStyle) {
  using enum FaceMode;
  // Back edges give way to hidden lines and to X-ray, which the second field of `faces` turns on,
  // while colouring by tag turns a realistic view into a shaded one without textures.
  const struct {
    Style style;
    DrawMode mode;
    bool textures;
  } cases[]{
      {{.faces = {Wireframe, true}}, DrawMode::Wireframe, false},
      {{.faces = {HiddenLine}, .edges = {.back_edges = true}}, DrawMode::HiddenLine, false},
      {{.faces = {Monochrome}}, DrawMode::Shaded, false},
      {{.faces = {ShadedWithTextures}}, DrawMode::ShadedWithTextures, true},
      {{.faces = {ShadedWithTextures, true}, .edges = {.back_edges = true}}, DrawMode::XRay, true},
      {{.faces = {Realistic}}, DrawMode::Realistic, true},
      {{.faces = {Realistic}, .edges = {.back_edges = true}}, DrawMode::BackEdges, true},
      {{.faces = {Realistic}, .color_by_tag = true}, DrawMode::Shaded, false},
  };
  for (const auto& [style, mode, textures] : cases) {
    Model model;
    model.rendering.style = style;
    const DrawOptions options = view_draw_options(model);
    EXPECT_EQ(options.mode, mode);
    EXPECT_EQ(options.shows_textures(), textures);
    EXPECT_EQ(options.monochrome.has_value(), style.faces.mode == Monochrome);
    EXPECT_EQ(options.edge_colour.rule == EdgeColour::Rule::ByMesh, style.color_by_tag);
  }
}

TEST(DrawOptions, TheSunCastsShadowsOnlyByDayAndWhenAsked) {
  Model model;
  EXPECT_FALSE(view_draw_options(model).sun);
  model.rendering.shadows.use_sun_for_shading = true;
  EXPECT_FALSE(view_draw_options(model).sun.value().cast_shadows);
  model.rendering.shadows.enabled = true;
  EXPECT_TRUE(view_draw_options(model).sun.value().cast_shadows);
  // 1500 minutes is past the 1440 of a day; the sun stays in the options but casts nothing.
  model.rendering.shadows.minutes = 1500;
  EXPECT_FALSE(view_draw_options(model).sun.value().cast_shadows);
}

TEST(DrawOptions, FogAndGroundTakeOnTheSky) {
  Model model;
  BackgroundSettings& background = model.rendering.style.background;
  background = {.sky_color = {0, 0, 200}, .ground_color = {0, 200, 0}, .ground_transparency = 25};
  model.rendering.fog = {.enabled = true, .start = NAN, .end = 0.1};
  const DrawOptions options = view_draw_options(model);
  // The NaN start becomes 0.25 and the end of 0.1 is raised to it, so the fog does not end before
  // it starts.
  EXPECT_EQ(std::pair(options.fog->start, options.fog->end), std::pair(0.25, 0.25));
  EXPECT_EQ(options.fog->colour, background.sky_color);
  // A quarter of the sky shows through: 0.75 * 200 = 150 green and 0.25 * 200 = 50 blue.
  EXPECT_EQ(std::get<GradientBackground>(options.background).ground, (Rgba8{0, 150, 50}));

  background.ground_transparency = 200;
  EXPECT_FALSE(std::get<GradientBackground>(view_draw_options(model).background).ground);
}

}  // namespace
}  // namespace qm
