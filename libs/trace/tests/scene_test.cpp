#include "trace/scene.h"

#include <atomic>
#include <cmath>

#include <gmock/gmock.h>

#include "image/encode.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/tests/fixtures/shapes.h"
#include "render/light/ground_patchwork.h"
#include "trace/env_map.h"

namespace qm {
namespace {

TraceScene built(const Model& model) { return trace_scene_from_model(model).value(); }

MaterialId glass(Model& model) {
  const MaterialId id = add_material(model.materials, "Glass", {230, 240, 250}).value();
  QM_CHECK(model.materials.materials.update(id, [](Material& m) { m.pbr.transmission = 1; }).has_value());
  return id;
}

void paint(Entities& entities, FaceId face, MaterialId material) {
  entities.faces.at_mut(face).attrs.front_material = material;
}

TEST(TraceScene, EmptyModelHasOnlyItsSky) {
  const TraceScene scene = built(Model{});
  EXPECT_TRUE(scene.triangles.empty());
  EXPECT_TRUE(scene.lights.empty());
  EXPECT_EQ(scene.stats, TraceSceneStats{});
  EXPECT_EQ(scene.bounds_min, (Vec3f{}));
  EXPECT_EQ(scene.ground.kind, GroundKind::None);
  EXPECT_TRUE(std::holds_alternative<trace_backgrounds::Physical>(scene.background));
  EXPECT_EQ(scene.environment.width, 256u);
  EXPECT_TRUE(scene.environment_lights);
}

TEST(TraceScene, ARaisedStopGivesTheBuildUpAndALoweredOneChangesNothing) {
  Model model;
  add_box(model.root, {0, 0, 0}, {10, 10, 10});
  const std::atomic<bool> raised = true, lowered = false;
  const auto stopped = trace_scene_from_model(model, {}, &raised);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), TraceError(trace_errors::Stopped{}));
  EXPECT_EQ(fmt_trace_error(stopped.error()), "stopped");
  EXPECT_EQ(trace_scene_from_model(model, {}, &lowered).value().triangles, built(model).triangles);
}

TEST(TraceScene, GroundGoesUnderAModelThatBringsNone) {
  Model cube;
  add_box(cube.root, {0, 0, 10}, {10, 10, 20});
  const TraceScene floating = built(cube);
  EXPECT_EQ(floating.ground.kind, GroundKind::Patterned);
  EXPECT_EQ(floating.ground.albedo, kGrassAlbedo);
  EXPECT_NEAR(floating.ground.z, -0.0001 * std::sqrt(300.0), 1e-7);

  Model slab;
  add_box(slab.root, {-5, -5, -1}, {100, 100, 2});
  EXPECT_EQ(built(slab).ground.kind, GroundKind::None);
}

TEST(TraceScene, FacesOfOneColourShareOneMaterial) {
  Model model;
  add_box(model.root, {0, 0, 0}, {10, 10, 10});
  const TraceScene scene = built(model);
  EXPECT_EQ(scene.stats.triangles, 12u);
  // The default front and back colours.
  EXPECT_EQ(scene.stats.materials, 2u);
}

TEST(TraceScene, ClosedGlassRefractsAndOpenGlassIsAThinSheet) {
  Model model;
  const MaterialId id = glass(model);
  const BoxFaces box = add_box(model.root, {0, 0, 0}, {10, 10, 10});
  for (const FaceId f : {box.bottom, box.top, box.south, box.east, box.north, box.west}) paint(model.root, f, id);
  Model pane;
  const MaterialId pane_glass = glass(pane);
  const BoxFaces slab = add_box(pane.root, {0, 0, 0}, {10, 10, 10});
  paint(pane.root, slab.top, pane_glass);
  pane.root.faces.at_mut(slab.south).attrs.back_material = pane_glass;

  for (const TriangleShading& s : built(model).shading) EXPECT_EQ(s.flags, kTriGlass);
  std::vector<std::uint8_t> flags;
  for (const TriangleShading& s : built(pane).shading) flags.push_back(s.flags);
  EXPECT_EQ(std::ranges::count(flags, kTriGlass | kTriThin), 2);
  EXPECT_EQ(std::ranges::count(flags, kTriGlass | kTriGlassFlip | kTriThin), 2);
}

TEST(TraceScene, EmissiveGlassLightsOneSideAndOpaqueEmittersTwo) {
  for (const float transmission : {0.0f, 1.0f}) {
    Model model;
    const MaterialId lamp = add_material(model.materials, "Lamp", {255, 255, 255}).value();
    QM_CHECK(model.materials.materials
                 .update(lamp,
                         [&](Material& m) {
                           m.pbr.emission = {255, 200, 100, 255};
                           m.pbr.emission_strength = 3;
                           m.pbr.transmission = transmission;
                         })
                 .has_value());
    const BoxFaces box = add_box(model.root, {0, 0, 0}, {10, 10, 10});
    paint(model.root, box.top, lamp);
    model.root.faces.at_mut(box.top).attrs.back_material = lamp;
    const TraceScene scene = built(model);
    EXPECT_EQ(scene.stats.emissive_triangles, transmission > 0 ? 2u : 4u);
    EXPECT_FLOAT_EQ(scene.light_cdf.back(), 1);
    const auto chosen = sample_emissive_light(scene, 0.99f).value();
    EXPECT_FLOAT_EQ(chosen.probability, 1.0f / static_cast<float>(scene.lights.size()));
  }
}

Bytes bright_spot_hdr(std::uint32_t width, std::uint32_t column) {
  FloatImage image{width, width / 2, std::vector<float>(3 * width * (width / 2), 0.1f)};
  for (int c = 0; c < 3; ++c) image.pixels[3 * (std::size_t{width / 4} * width + column) + c] = 1000;
  return encode_image_hdr(image).value();
}

TEST(TraceScene, EnvironmentImageTurnsCounterClockwiseSeenFromAbove) {
  // A spot looking along +x turns to +y by a quarter turn.
  Model model;
  model.texture_images.insert("sky.hdr", ImageBytes(bright_spot_hdr(64, 32)));
  model.rendering.environment.sky = HdriSky{"sky.hdr", 90};
  const TraceScene scene = built(model);
  EXPECT_FALSE(scene.sun.enabled);
  EXPECT_GT(env_radiance(scene.environment, {0.01f, 1, -0.047f}).g, 100);
  EXPECT_LT(env_radiance(scene.environment, {1, 0.01f, -0.047f}).g, 1);

  model.rendering.environment.sky = HdriSky{"missing.hdr", 0};
  EXPECT_TRUE(std::holds_alternative<trace_backgrounds::Physical>(built(model).background));
  EXPECT_FALSE(built(model).sun.enabled);
}

TEST(TraceScene, PhysicalSkyWithoutLightOrSun) {
  Model dark;
  dark.rendering.environment.intensity = 0;
  const TraceScene unlit = built(dark);
  EXPECT_FALSE(unlit.sun.enabled);
  EXPECT_FALSE(unlit.environment_lights);
  EXPECT_EQ(env_radiance(unlit.environment, {0, 0, 1}), LinearRgb{});
  const auto* physical = std::get_if<trace_backgrounds::Physical>(&unlit.background);
  ASSERT_NE(physical, nullptr);
  EXPECT_EQ(physical->intensity, 0);

  // Half an hour after sunset the sun is gone but the sky still glows.
  Model dusk;
  dusk.rendering.shadows.minutes = 17 * 60 + 30;
  const TraceScene after_sunset = built(dusk);
  EXPECT_FALSE(after_sunset.sun.enabled);
  EXPECT_LT(after_sunset.sun.direction.z, 0);
  EXPECT_TRUE(after_sunset.environment_lights);
}

TEST(TraceScene, ColourSkyShinesItsSunOnlyWithShadows) {
  Model model;
  model.rendering.environment.sky = ColorSky{{128, 128, 128, 255}};
  model.rendering.environment.intensity = 0;
  EXPECT_FALSE(built(model).sun.enabled);
  model.rendering.shadows.enabled = true;
  const TraceScene scene = built(model);
  EXPECT_TRUE(scene.sun.enabled);
  EXPECT_FALSE(scene.environment_lights);
}

}  // namespace
}  // namespace qm
