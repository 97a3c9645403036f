/*
 * Builds small models in memory, turns them into path tracer scenes and checks geometry,
 * materials, lights, ground and sky. A model is filled first, through its entities, materials,
 * images and rendering settings, and then converted in one go, so a later change to it needs a new
 * build. In the scene, `triangles` and `shading` run in parallel: entry i of one belongs to entry
 * i of the other. Builds on several threads are held to the result of a single one, or to the same
 * sharing of pictures.
 */
#include "trace/scene.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <map>
#include <set>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "image/encode.h"
#include "model/components/instances.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/garden/plant_definitions.h"
#include "model/tests/fixtures/shapes.h"
#include "render/light/ground_patchwork.h"
#include "trace/env_map.h"

namespace qm {
namespace {

// For models that must build; the test of a stopped build calls the function itself to see the
// error.
TraceScene built(const Model& model) { return trace_scene_from_model(model).value(); }

MaterialId glass(Model& model) {
  const MaterialId id = add_material(model.materials, "Glass", {230, 240, 250}).value();
  QM_CHECK(model.materials.materials.update(id, [](Material& m) { m.pbr.transmission = 1; }).has_value());
  return id;
}

// Sets the front alone. The back keeps its default unless a test paints it too, which matters for
// glass and for lamps.
void paint(Entities& entities, FaceId face, MaterialId material) {
  entities.faces.at_mut(face).attrs.front_material = material;
}

TEST(TraceScene, EmptyModelHasOnlyItsSky) {
  const TraceScene scene = built(Model{});
  EXPECT_TRUE(scene.triangles.empty());
  EXPECT_TRUE(scene.lights.empty());
  EXPECT_EQ(scene.stats, TraceSceneStats{});
  // Without triangles the bounds are zero, not the infinities that a running minimum starts from.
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
  // A flag that is passed but never raised must give the very triangles of a build without one.
  EXPECT_EQ(trace_scene_from_model(model, {}, &lowered).value().triangles, built(model).triangles);
}

TEST(TraceScene, GroundGoesUnderAModelThatBringsNone) {
  Model cube;
  add_box(cube.root, {0, 0, 10}, {10, 10, 20});
  const TraceScene floating = built(cube);
  EXPECT_EQ(floating.ground.kind, GroundKind::Patterned);
  EXPECT_EQ(floating.ground.albedo, kGrassAlbedo);
  // The box's diagonal is √(10² + 10² + 10²) = √300, about 17.3, so the ground lies some 0.0017
  // below height 0. It does not rise to the foot of the box at 10.
  EXPECT_NEAR(floating.ground.z, -0.0001 * std::sqrt(300.0), 1e-7);

  Model slab;
  // This box is 105 wide and deep and reaches through height 0, and the scene adds no ground
  // beneath it.
  add_box(slab.root, {-5, -5, -1}, {100, 100, 2});
  EXPECT_EQ(built(slab).ground.kind, GroundKind::None);
}

/// A box whose every edge is smooth, so that its faces are shaded as one surface.
void add_smooth_box(Entities& entities, Vec3 min, Vec3 max) {
  add_box(entities, min, max);
  // The ids are gathered first so that no edge is altered while the table is being walked. The
  // walk covers all edges of `entities`, so boxes added earlier become smooth as well.
  std::vector<EdgeId> edges;
  for (const auto& [id, edge] : entities.edges) edges.push_back(id);
  for (const EdgeId id : edges) entities.edges.at_mut(id).attrs.smooth = true;
}

TEST(TraceScene, ASmoothedBoxTurnsEachCornerAlongItsDiagonal) {
  Model model;
  add_smooth_box(model.root, {0, 0, 0}, {10, 20, 30});
  const TraceScene scene = built(model);
  // Six faces of two triangles.
  ASSERT_EQ(scene.triangles.size(), 12u);
  // Each of the three faces at a corner meets it at a right angle, so the faces weigh alike.
  for (std::size_t i = 0; i < scene.triangles.size(); ++i) {
    const TraceTriangle& t = scene.triangles[i];
    EXPECT_TRUE(scene.shading[i].flags & kTriSmooth);
    const std::array<Vec3f, 3> corners{t.p0, t.p1, t.p2};
    for (int c = 0; c < 3; ++c) {
      // The signs tell on which side of the centre (5, 10, 15) the corner lies. Corner (10, 0, 30)
      // gives (1, -1, 1), and so a normal of about (0.577, -0.577, 0.577).
      const Vec3f away{corners[c].x > 5 ? 1.0f : -1.0f, corners[c].y > 10 ? 1.0f : -1.0f,
                       corners[c].z > 15 ? 1.0f : -1.0f};
      const Vec3f n = scene.shading[i].normals[c];
      EXPECT_NEAR(n.x, away.x / std::sqrt(3.0f), 1e-6f);
      EXPECT_NEAR(n.y, away.y / std::sqrt(3.0f), 1e-6f);
      EXPECT_NEAR(n.z, away.z / std::sqrt(3.0f), 1e-6f);
    }
  }
}

TEST(TraceScene, AGardenIsTheSameSceneOnAnyNumberOfThreads) {
  Model model;
  for (int i = 0; i < 40; ++i) add_smooth_box(model.root, {30.0 * i, 0, 0}, {30.0 * i + 10, 10, 10});
  int placed = 0;
  for (const char* species : {"betula-pendula", "lavandula-angustifolia", "buxus-sempervirens", "quercus-robur"}) {
    const DefinitionId plant = ensure_plant_definition(model, species, {}, -10).value();
    // `placed` runs on from one species to the next, so no two plants share a place: number 7
    // stands at x = 400, y = 500. The extra 100 along y keeps the rows of plants off the row of
    // boxes.
    for (int i = 0; i < 6; ++i, ++placed) {
      add_instance(model, {}, plant, mat4_translation({400.0 * (placed % 6), 400.0 * (placed / 6) + 100, 0})).value();
    }
  }
  TraceScene one;
  with_threads(1, [&] { one = built(model); });
  EXPECT_GT(one.triangles.size(), 100'000u);
  // Floats are compared by their bits, since `==` would take 0 and -0 for the same and a NaN for
  // different from itself.
  const auto shading_bits = [](const TraceScene& scene) {
    std::vector<std::uint32_t> bits;
    for (const TriangleShading& s : scene.shading) {
      for (const Vec3f& n : s.normals) {
        for (const float f : {n.x, n.y, n.z}) bits.push_back(std::bit_cast<std::uint32_t>(f));
      }
      for (const auto& uv : {s.uv_front, s.uv_back}) {
        for (const Vec2f& p : uv) {
          for (const float f : {p.x, p.y}) bits.push_back(std::bit_cast<std::uint32_t>(f));
        }
      }
      bits.insert(bits.end(), {s.material_front, s.material_back, s.flags});
    }
    return bits;
  };
  const auto pictures = [](const TraceScene& scene) {
    std::vector<Bytes> pixels;
    for (const TraceMaterial& m : scene.materials) {
      // A material without a picture adds an empty entry, so the lists still line up material by
      // material.
      pixels.push_back(m.base_texture ? m.base_texture->levels.at(0).pixels : Bytes{});
    }
    return pixels;
  };
  for (const int threads : {3, 16}) {
    TraceScene many;
    with_threads(threads, [&] { many = built(model); });
    EXPECT_EQ(many.triangles, one.triangles) << threads;
    EXPECT_EQ(shading_bits(many), shading_bits(one)) << threads;
    EXPECT_EQ(pictures(many), pictures(one)) << threads;
    EXPECT_EQ(many.ground.z, one.ground.z);
  }
}

TEST(TraceScene, MaterialsThatShowOneImageShareItsPicture) {
  Model model;
  const auto image = [](std::uint8_t red) {
    RgbaImage picture = blank_image(2, 1).value();
    // The red of the first texel tells the pictures apart once they are decoded: 200 for bricks,
    // 40 for tiles.
    picture.pixels = {red, 0, 0, 255, 0, 0, 255, 255};
    return ImageBytes(encode_image_png(picture).value());
  };
  model.texture_images.insert("bricks.png", image(200));
  model.texture_images.insert("tiles.png", image(40));
  const BoxFaces box = add_box(model.root, {0, 0, 0}, {10, 10, 10});
  const auto textured = [&](std::string_view name, std::string image_name) {
    const MaterialId id = add_material(model.materials, std::string(name), {255, 255, 255}).value();
    QM_CHECK(model.materials.materials
                 .update(id, [&](Material& m) { m.texture = Texture{.image = image_name, .width = 10, .height = 10}; })
                 .has_value());
    return id;
  };
  paint(model.root, box.top, textured("Bricks", "bricks.png"));
  paint(model.root, box.south, textured("Old bricks", "bricks.png"));
  paint(model.root, box.north, textured("Tiles", "tiles.png"));
  for (const int threads : {1, 16}) {
    TraceScene scene;
    with_threads(threads, [&] { scene = built(model); });
    // By the red of the first texel: the two materials of the bricks show one picture.
    std::map<int, std::set<const DecodedTexture*>> pictures;
    int textured = 0;
    for (const TraceMaterial& m : scene.materials) {
      if (!m.base_texture) continue;
      ++textured;
      // The set holds addresses, not contents, so a second decoded copy of the same image would
      // show up as a second entry.
      pictures[m.base_texture->levels.at(0).pixels[0]].insert(m.base_texture.get());
    }
    // The materials themselves are not merged: three textured ones remain, over two pictures.
    EXPECT_EQ(textured, 3) << threads;
    EXPECT_EQ(pictures[200].size(), 1u) << threads;
    EXPECT_EQ(pictures[40].size(), 1u) << threads;
    // Looking up 200 and 40 above would have added them if absent, so this count shows just that
    // no other picture turned up; the sizes of 1 show that both were there.
    EXPECT_EQ(pictures.size(), 2u) << threads;
  }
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
  // The south face has its glass on the back and the top has it on the front, while the rest of
  // the box stays opaque, so the glass encloses no body.
  pane.root.faces.at_mut(slab.south).attrs.back_material = pane_glass;

  // All six fronts are glass here, so no triangle may carry the thin or the flipped flag.
  for (const TriangleShading& s : built(model).shading) EXPECT_EQ(s.flags, kTriGlass);
  std::vector<std::uint8_t> flags;
  for (const TriangleShading& s : built(pane).shading) flags.push_back(s.flags);
  EXPECT_EQ(std::ranges::count(flags, kTriGlass | kTriThin), 2);
  // The two triangles of the south face: glass on the back alone adds the flip.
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
    // The top has two triangles with the lamp on both sides. Opaque, each side is a light of its
    // own, which makes four; as glass, a triangle counts once, which makes two.
    EXPECT_EQ(scene.stats.emissive_triangles, transmission > 0 ? 2u : 4u);
    // The running sum must end at 1, so that a draw just below 1, such as 0.99, still finds a
    // light.
    EXPECT_FLOAT_EQ(scene.light_cdf.back(), 1);
    const auto chosen = sample_emissive_light(scene, 0.99f).value();
    // The lights are equal in area and strength, so each is drawn with the same chance: 1/4 when
    // opaque, 1/2 when glass.
    EXPECT_FLOAT_EQ(chosen.probability, 1.0f / static_cast<float>(scene.lights.size()));
  }
}

Bytes bright_spot_hdr(std::uint32_t width, std::uint32_t column) {
  FloatImage image{width, width / 2, std::vector<float>(3 * width * (width / 2), 0.1f)};
  // Row width / 4 is the first of the lower half, as the image is half as high as it is wide. For
  // a width of 64 and column 32 the spot is at row 16, a single texel of 1000 on a field of 0.1.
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
  // The 32 rows span 180 degrees, so the centre of row 16 is about 2.8 degrees below the horizon,
  // a height near -0.049. The small sideways part keeps the direction off the exact axis.
  EXPECT_GT(env_radiance(scene.environment, {0.01f, 1, -0.047f}).g, 100);
  EXPECT_LT(env_radiance(scene.environment, {1, 0.01f, -0.047f}).g, 1);

  // An image that the model does not hold is no error: the build succeeds with the physical sky as
  // background, but without a sun.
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
  // Straight up is where a sky with any light left would show it.
  EXPECT_EQ(env_radiance(unlit.environment, {0, 0, 1}), LinearRgb{});
  const auto* physical = std::get_if<trace_backgrounds::Physical>(&unlit.background);
  ASSERT_NE(physical, nullptr);
  EXPECT_EQ(physical->intensity, 0);

  // Half an hour after sunset the sun is gone but the sky still glows.
  Model dusk;
  // Minutes count from midnight, so this is 17:30.
  dusk.rendering.shadows.minutes = 17 * 60 + 30;
  const TraceScene after_sunset = built(dusk);
  EXPECT_FALSE(after_sunset.sun.enabled);
  // The direction is still filled in for a disabled sun, and points below the horizon.
  EXPECT_LT(after_sunset.sun.direction.z, 0);
  EXPECT_TRUE(after_sunset.environment_lights);
}

TEST(TraceScene, ColourSkyShinesItsSunOnlyWithShadows) {
  Model model;
  model.rendering.environment.sky = ColorSky{{128, 128, 128, 255}};
  // With no intensity the sky gives no light, which leaves the sun as the thing that
  // `shadows.enabled` switches: it shines below although the intensity is still 0.
  model.rendering.environment.intensity = 0;
  EXPECT_FALSE(built(model).sun.enabled);
  model.rendering.shadows.enabled = true;
  const TraceScene scene = built(model);
  EXPECT_TRUE(scene.sun.enabled);
  EXPECT_FALSE(scene.environment_lights);
}

}  // namespace
}  // namespace qm
