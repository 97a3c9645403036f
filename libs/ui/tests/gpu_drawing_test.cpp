#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>

#include <gmock/gmock.h>

#include "base/base64.h"
#include "base/file.h"
#include "desktop/gpu/gl_object.h"
#include "image/encode.h"
#include "model/components/definitions.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/viewport_app.h"
#include "ui/viewport/scene_cache.h"
#include "ui/viewport/sky_job.h"

namespace qm::ui {
namespace {

/// Four colours, so that a turned or mirrored texture shows.
std::string quartered_png(int side, Rgba8 first = {220, 40, 40}) {
  const std::array<Rgba8, 4> colours{first, {40, 180, 60}, {40, 60, 220}, {240, 220, 60}};
  RgbaImage image{static_cast<std::uint32_t>(2 * side), static_cast<std::uint32_t>(side), {}};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < 2 * side; ++x) {
      const Rgba8 colour = colours[x / side + 2 * (2 * y / side)];
      image.pixels.insert(image.pixels.end(), {colour.r, colour.g, colour.b, 255});
    }
  }
  return base64_encode(encode_image_png(image).value());
}

/// A textured slab, a red box placed plainly and mirrored (a component, so that the two stay one definition when one
/// is opened), a pane of glass, and a wall that is seen from behind.
class GpuDrawing : public testing::Test {
 protected:
  GpuDrawing() {
    t.change([&](Model& model) {
      slab = add_box(model.root, {-50, -40, 0}, {50, 40, 4}).top;
      Entities box;
      add_box(box, {0, 0, 0}, {20, 14, 30});
      const DefinitionId definition = put_component(model, "Box", box);
      plain = put_instance(model, Owner::root(), definition, mat4_translation({-40, 5, 4}));
      mirrored =
          put_instance(model, Owner::root(), definition, mat4_translation({40, 15, 4}) * mat4_scale({-1, 1, 0.7}));
    });
    const Json pane = t.run("rectangle", {{"corner", {-45, -25, 5}}, {"size", {40, 22}}, {"plane", "xz"}})["face"];
    t.run("rectangle", {{"corner", {5, -20, 5}}, {"size", {25, 15}}, {"plane", "yz"}});
    t.run("material_add",
          {{"name", "Tiles"}, {"texture", {{"data", quartered_png(32)}, {"width", 70}, {"height", 50}}}});
    t.run("material_add", {{"name", "Red"}, {"color", "#c04030"}});
    t.run("material_add", {{"name", "Glass"}, {"color", "#4080ff"}, {"alpha", 0.4}});
    t.run("paint", {{"material", "Tiles"}, {"ids", Json::array({slab})}});
    t.run("paint", {{"material", "Red"}, {"ids", Json::array({plain})}});
    for (const char* side : {"front", "back"})
      t.run("paint", {{"material", "Glass"}, {"ids", Json::array({pane})}, {"side", side}});
    t.app.ui_state.show_axes = false;
    t.look({-95, -150, 75}, {0, 0, 16});
  }

  void style(const Json& changes) { t.run("style_set", {{"style", changes}}); }

  /// What a deed makes the viewport build and send.
  struct Cost {
    std::uint64_t bytes, meshes, shadow_maps;
  };

  Cost cost_of(const std::function<void()>& deed) {
    const desktop::GpuTraffic before = desktop::gpu_traffic();
    const std::uint64_t meshes = scene_cache(t.app).scene().meshes_built();
    deed();
    const desktop::GpuTraffic after = desktop::gpu_traffic();
    return {after.uploaded_bytes - before.uploaded_bytes, scene_cache(t.app).scene().meshes_built() - meshes,
            after.depth_passes - before.depth_passes};
  }

  GpuViewportApp t{{320, 240}};
  FaceId slab;
  InstanceId plain, mirrored;
};

/// The share of the blocks of 4 by 4 pixels whose mean colours clearly differ. Blocks forgive the ways in which a line
/// may be smoothed or dashed.
double differing_share(const RgbaImage& a, const RgbaImage& b, int tolerance = 40) {
  int differing = 0;
  for (std::size_t y = 0; y < a.height; y += 4) {
    for (std::size_t x = 0; x < a.width; x += 4) {
      std::array<int, 3> sums{};
      for (std::size_t i = 0; i < 16 * 3; ++i) {
        sums[i % 3] += a.at(x + i / 3 % 4, y + i / 12)[i % 3] - b.at(x + i / 3 % 4, y + i / 12)[i % 3];
      }
      differing += std::ranges::any_of(sums, [&](int sum) { return std::abs(sum) > 16 * tolerance; });
    }
  }
  return differing * 16.0 / static_cast<double>(a.pixel_count());
}

void keep(const RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QM_PICTURES");
  if (folder)
    write_file_atomic(std::filesystem::path(folder) / (name + ".png"), encode_image_png(image).value()).value();
}

struct Look {
  std::string name;
  /// Commands with their parameters.
  const char* steps;
  /// The share of the picture that may differ slightly. The paths cap wide lines and stack veils each in its own way.
  double slack = 0.045;
};

void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

const Look kLooks[]{
    {"wireframe", R"([["style_set", {"style": {"faces": {"mode": "wireframe"}}}]])"},
    {"hidden_line", R"([["style_set", {"style": {"faces": {"mode": "hidden_line"}}}]])"},
    {"shaded", R"([["style_set", {"style": {"faces": {"mode": "shaded"}}}]])"},
    {"shaded_with_textures", "[]"},
    {"monochrome", R"([["style_set", {"style": {"faces": {"mode": "monochrome"}}}]])"},
    {"realistic",
     R"([["face_style_realistic", {}], ["material_pbr", {"material": "Red", "metallic": 1, "roughness": 0.3}],
                      ["material_pbr", {"material": "Glass", "transmission": 0.9}]])"},
    {"xray", R"([["style_set", {"style": {"faces": {"xray": true}}}]])", 0.1},
    {"back_edges", R"([["style_set", {"style": {"edges": {"back_edges": true, "color_mode": "by_axis"}}}]])"},
    {"wide_edges", R"([["style_set", {"style": {"edges": {"profiles": true, "extension": true}}}]])", 0.1},
    {"shadows_and_fog",
     R"([["shadows", {"enabled": true, "time": "10:00"}], ["fog_settings", {"enabled": true, "start": 0.6}]])"},
    {"parallel", R"([["set_camera", {"camera": {"eye": [-95, -150, 75], "target": [0, 0, 16], "up": [0, 0, 1],
                                                "projection": "Parallel", "fov_deg": 35, "ortho_height": 120}}]])"},
    {"two_point", R"([["shadows", {"enabled": true}],
                      ["set_camera", {"camera": {"eye": [-95, -150, 75], "target": [0, 0, 16], "up": [0, 0, 1],
                                                 "projection": "TwoPoint", "fov_deg": 35, "ortho_height": 120}}]])"},
    {"far_edge", R"([["line", {"points": [[60, 50, 0], [300, 400, 0]]}], ["fog_settings", {"enabled": true}]])"},
    {"section", R"([["section_plane", {"point": [0, 12, 0], "normal": [0, -1, 0]}]])"},
    {"section_and_shadows", R"([["shadows", {"enabled": true, "time": "10:00"}],
                                ["section_plane", {"point": [0, 0, 10], "normal": [0, 0, 1]}]])"},
    {"selection", R"([["select_all", {}]])", 0.1},
    {"drawn_on_a_group", R"([["rectangle", {"corner": [-36, 8, 34], "size": [12, 8]}]])"},
};

class EveryLook : public GpuDrawing, public testing::WithParamInterface<Look> {};

TEST_P(EveryLook, TheGpuDrawsWhatTheCpuDraws) {
  t.gpu_picture();
  for (const Json& step : Json::parse(GetParam().steps)) t.run(step[0].get<std::string>(), step[1]);
  const RgbaImage gpu = t.gpu_picture();
  const RgbaImage cpu = t.cpu_picture();
  keep(gpu, "gpu_" + GetParam().name);
  keep(cpu, "cpu_" + GetParam().name);
  EXPECT_LT(differing_share(gpu, cpu), 0.02);
  EXPECT_LT(differing_share(gpu, cpu, 8), GetParam().slack);
}

INSTANTIATE_TEST_SUITE_P(, EveryLook, testing::ValuesIn(kLooks), [](const auto& info) { return info.param.name; });

TEST_F(GpuDrawing, OverAMatchedPhotoOnlyTheModelIsDrawnOnBothPaths) {
  const RgbaImage plain = t.gpu_picture();
  // Kept with a scene, the photo shows without its handles while the view is its camera.
  t.run("match_photo_new", {{"data", quartered_png(64, {250, 250, 250})}});
  t.run("match_photo_done");
  const RgbaImage gpu = t.gpu_picture();
  const RgbaImage cpu = t.cpu_picture();
  keep(gpu, "gpu_over_photo");
  keep(cpu, "cpu_over_photo");
  EXPECT_LT(differing_share(gpu, cpu), 0.02);
  EXPECT_LT(differing_share(gpu, cpu, 8), 0.045);
  // The photo's quarters show where the sky and the ground were.
  EXPECT_GT(differing_share(gpu, plain), 0.3);
}

TEST_F(GpuDrawing, WhatLiesOutsideTheOpenGroupIsFadedOrHiddenOnBothPaths) {
  const RgbaImage whole = t.gpu_picture();
  t.run("edit_group", {{"id", plain}});
  const RgbaImage faded = t.gpu_picture();
  EXPECT_GT(differing_share(faded, whole), 0.1);
  EXPECT_LT(differing_share(faded, t.cpu_picture()), 0.02);

  t.app.ui_state.hide_rest_of_model = true;
  const RgbaImage alone = t.gpu_picture();
  EXPECT_GT(differing_share(alone, faded), 0.05);
  EXPECT_LT(differing_share(alone, t.cpu_picture()), 0.02);

  t.app.ui_state.hide_similar_components = true;
  EXPECT_GT(differing_share(t.gpu_picture(), alone), 0.002);
}

TEST_F(GpuDrawing, AHoveredGroupKeepsItsColoursAndAHoveredFaceIsTintedOnlyWhereItIsSeen) {
  const Vec2 front = t.place_of({-30, 5, 20});
  const auto hover = [&](Vec2 at) { t.call("tool.pointer", {{"x", at.x}, {"y", at.y}, {"kind", "move"}}); };
  // The colour in the middle of the box's front, away from the lines drawn over it.
  const auto seen = [&](const RgbaImage& image) {
    std::array<int, 3> sums{};
    for (int i = 0; i < 25; ++i) {
      const std::uint8_t* pixel =
          image.at(static_cast<std::size_t>(front.x) + i % 5 - 2, static_cast<std::size_t>(front.y) + i / 5 - 2);
      for (int c = 0; c < 3; ++c) sums[c] += pixel[c];
    }
    return sums;
  };
  const auto near = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::ranges::all_of(std::array{0, 1, 2}, [&](int c) { return std::abs(a[c] - b[c]) <= 25 * 4; });
  };
  const std::array plain_gpu = seen(t.gpu_picture()), plain_cpu = seen(t.cpu_picture());
  hover(front);
  ASSERT_EQ(t.app.tool_snapshot.hover.value().path, InstancePath{plain});
  EXPECT_TRUE(near(seen(t.gpu_picture()), plain_gpu));
  EXPECT_TRUE(near(seen(t.cpu_picture()), plain_cpu));

  // In the open group the face under the pointer is what a click takes, and it is tinted.
  t.run("edit_group", {{"id", plain}});
  hover({2, 2});
  const RgbaImage open_box = t.gpu_picture();
  hover(front);
  ASSERT_EQ(t.app.tool_snapshot.hover.value().path, InstancePath{plain});
  ASSERT_TRUE(std::holds_alternative<FaceId>(t.app.tool_snapshot.hover.value().id));
  const RgbaImage hovered = t.gpu_picture();
  EXPECT_FALSE(near(seen(hovered), seen(open_box)));
  EXPECT_LT(differing_share(hovered, t.cpu_picture()), 0.02);

  // Cut away, the face shows no tint, though what the cut hides is still picked.
  t.run("section_plane", {{"point", {0, 0, 3}}, {"normal", {0, 0, 1}}});
  hover(front);
  ASSERT_EQ(t.app.tool_snapshot.hover.value().path, InstancePath{plain});
  const RgbaImage cut = t.gpu_picture();
  EXPECT_LT(differing_share(cut, t.cpu_picture()), 0.02);
  hover({2, 2});
  EXPECT_TRUE(near(seen(cut), seen(t.gpu_picture())));
}

TEST_F(GpuDrawing, NoLineIsDrawnWhileEdgesAreOff) {
  style({{"edges", {{"edges", false}, {"color", {0, 0, 0, 255}}}}});
  const RgbaImage black = t.gpu_picture();
  style({{"edges", {{"color", {255, 0, 255, 255}}}}});
  EXPECT_TRUE(t.gpu_picture().pixels == black.pixels);
  EXPECT_EQ(differing_share(black, t.cpu_picture(), 60), 0);
}

TEST_F(GpuDrawing, BothPathsFollowTheAxesAndAReplacedTexture) {
  for (const auto picture : {&GpuViewportApp::cpu_picture, &GpuViewportApp::gpu_picture}) {
    const RgbaImage before = (t.*picture)();
    t.app.ui_state.show_axes = true;
    EXPECT_GT(differing_share((t.*picture)(), before, 8), 0.005);
    t.app.ui_state.show_axes = false;

    t.run("material_edit", {{"material", "Tiles"},
                            {"texture", {{"data", quartered_png(32, {0, 255, 255})}, {"width", 70}, {"height", 50}}}});
    EXPECT_GT(differing_share((t.*picture)(), before), 0.02);
    t.run("undo");
    EXPECT_TRUE((t.*picture)().pixels == before.pixels);
  }
}

TEST(GpuLimits, AnEnvironmentAndATextureLargerThanTheLimitAreReduced) {
  GpuViewportApp t({160, 120}, {.max_texture_size = 256});
  FaceId top;
  t.change([&](Model& model) { top = add_box(model.root, {-50, -40, 0}, {50, 40, 30}).top; });
  t.run("material_add", {{"name", "Tiles"}, {"texture", {{"data", quartered_png(256)}, {"width", 70}}}});
  t.run("paint", {{"material", "Tiles"}, {"ids", Json::array({top})}});
  t.run("environment", {{"hdri", {{"data", quartered_png(256)}, {"name", "sky.png"}}}});
  t.run("face_style_realistic");
  t.app.ui_state.show_axes = false;
  t.look({-95, -150, 105}, {0, 0, 16});
  EXPECT_LT(differing_share(t.gpu_picture(), t.cpu_picture()), 0.02);
}

/// How many pixels of a picture are clearly bluer than they are red.
int bluish_pixels(const RgbaImage& image) {
  int count = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) count += image.at(x, y)[2] > image.at(x, y)[0] + 40;
  }
  return count;
}

TEST(GpuStrokes, ALineThroughTheMiddleColumnOfTheViewIsDrawn) {
  // At this size the blue axis and a post at the origin fall exactly on the middle of the view.
  GpuViewportApp t({1110, 687});
  t.look({-400, -600, 350}, {0, 0, 0});
  const int axis = bluish_pixels(t.cpu_picture());
  ASSERT_GT(axis, 300);
  EXPECT_GT(bluish_pixels(t.gpu_picture()), axis);

  t.app.ui_state.show_axes = false;
  t.run("line", {{"points", {{0, 0, 0}, {0, 0, 200}}}});
  t.run("style_set", {{"style", {{"edges", {{"color", {0, 0, 255, 255}}}}}}});
  const int post = bluish_pixels(t.cpu_picture());
  ASSERT_GT(post, 100);
  EXPECT_GT(bluish_pixels(t.gpu_picture()), post / 2);
}

TEST(GpuStrokes, AFaceACentimetreAboveALineHidesItSeenFromAfar) {
  // From 76 m above, as a garden's plan is seen, a pixel is 20 cm across; the slab stands 1 cm above the line.
  GpuViewportApp t({320, 240});
  t.app.ui_state.show_axes = false;
  t.run("rectangle", {{"corner", {-1300, -1000, 0}}, {"size", {2600, 2000}}});
  t.run("line", {{"points", {{-1200, 0, 0}, {1200, 0, 0}}}});
  t.run("rectangle", {{"corner", {-1100, -300, 0.4}}, {"size", {1000, 600}}});
  t.look({0, -1, 3000}, {0, 0, 0});
  const auto pixels_between = [](const RgbaImage& picture, std::size_t from, std::size_t to, auto wanted) {
    int count = 0;
    for (std::size_t y = 116; y < 124; ++y) {
      for (std::size_t x = from; x < to; ++x) count += wanted(picture.at(x, y)[0]);
    }
    return count;
  };
  // Over the slab the line's row is all slab; beside it the line is dark on the darker ground.
  for (const RgbaImage& picture : {t.cpu_picture(), t.gpu_picture()}) {
    EXPECT_EQ(pixels_between(picture, 50, 120, [](int red) { return red < 200; }), 0);
    EXPECT_GT(pixels_between(picture, 200, 270, [](int red) { return red < 100; }), 60);
  }

  // Nor do the axes and a guide beneath it, which lie on the ground beside it.
  const RgbaImage bare = t.gpu_picture();
  t.app.ui_state.show_axes = true;
  t.run("add_guide", {{"point", {0, 100, 0}}, {"direction", {1, 0, 0}}});
  const RgbaImage marked = t.gpu_picture();
  const auto marks_between = [&](std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t y = 90; y < 150; ++y) {
      for (std::size_t x = from; x < to; ++x) count += std::abs(marked.at(x, y)[1] - bare.at(x, y)[1]) > 30;
    }
    return count;
  };
  EXPECT_EQ(marks_between(50, 120), 0);
  EXPECT_GT(marks_between(200, 270), 20);
}

/// How many pixels of a picture are dark, within the convex outline that the points are seen at, or anywhere.
int dark_pixels(const RgbaImage& picture, const std::vector<Vec2>& outline = {}) {
  const auto inside = [&](Vec2 pixel) {
    int left = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
      left += (b.x - a.x) * (pixel.y - a.y) - (b.y - a.y) * (pixel.x - a.x) < 0;
    }
    return left == 0 || left == static_cast<int>(outline.size());
  };
  int count = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) count += picture.at(x, y)[0] < 90 && inside({x + 0.5, y + 0.5});
  }
  return count;
}

struct Slant {
  std::string name;
  double rise_deg;  ///< Of the ground, away from the eye.
  const char* projection;
};

void PrintTo(const Slant& slant, std::ostream* out) { *out << slant.name; }

class SlabOverAGrid : public testing::TestWithParam<Slant> {};

TEST_P(SlabOverAGrid, HidesTheGridSeenObliquelyFromAfar) {
  // A ground of metre squares, and on it a slab whose top stands 2 cm above them, as a lawn lies on the ground. From
  // 50 m a pixel is some 10 cm across.
  GpuViewportApp t({320, 240});
  t.app.ui_state.show_axes = false;
  const double rise = GetParam().rise_deg * kPi / 180;
  const Mat4 ground_frame =
      mat4_from_axes({}, kUnitX, {0, std::cos(rise), std::sin(rise)}, {0, -std::sin(rise), std::cos(rise)}) *
      mat4_translation({-480, -480, 0});
  t.change([&](Model& model) {
    Entities ground;
    add_face_grid(ground, 24, 24, 40);
    add_box(ground, {200, 200, 0.5}, {760, 760, 0.8});
    put_instance(model, Owner::root(), put_definition(model, ground), ground_frame);
  });
  t.run("set_camera", {{"camera",
                        {{"eye", {300, -1732, 1000}},
                         {"target", {0, 0, 0}},
                         {"up", {0, 0, 1}},
                         {"projection", GetParam().projection},
                         {"fov_deg", 35},
                         {"ortho_height", 1200}}}});
  std::vector<Vec2> slab;
  for (const Vec2 corner : {Vec2{230, 230}, Vec2{730, 230}, Vec2{730, 730}, Vec2{230, 730}})
    slab.push_back(t.place_of(mat4_transform_point(ground_frame, {corner.x, corner.y, 0.8})));
  const RgbaImage cpu = t.cpu_picture();
  const RgbaImage gpu = t.gpu_picture();
  keep(gpu, "gpu_slab_" + GetParam().name);
  ASSERT_EQ(dark_pixels(cpu, slab), 0);
  EXPECT_EQ(dark_pixels(gpu, slab), 0);
  // The grid and the slab's edges are all drawn where they are seen.
  EXPECT_GT(dark_pixels(gpu), 0.6 * dark_pixels(cpu));
}

INSTANTIATE_TEST_SUITE_P(, SlabOverAGrid,
                         testing::Values(Slant{"level", 0, "Perspective"}, Slant{"on_a_slope", 6, "Perspective"},
                                         Slant{"steeply", 25, "Perspective"}, Slant{"level_parallel", 0, "Parallel"},
                                         Slant{"on_a_slope_parallel", 6, "Parallel"}),
                         [](const auto& info) { return info.param.name; });

TEST(GpuStrokes, AnEdgeOnAFaceOfAnotherPlacementShowsSeenAtAGlance) {
  // Boxes in a row like the plants of a hedge: the front faces lie in one plane, and the corners of each lie on the
  // front face of the next.
  GpuViewportApp t({320, 240});
  t.app.ui_state.show_axes = false;
  t.change([](Model& model) {
    Entities box;
    add_box(box, {0, 0, 0}, {30, 20, 40});
    const DefinitionId definition = put_definition(model, box);
    for (int i = 0; i < 8; ++i) put_instance(model, Owner::root(), definition, mat4_translation({i * 20.0, 0, 0}));
  });
  t.look({-250, -60, 60}, {80, 0, 20});
  std::vector<Vec2> front;
  for (const Vec3 corner : {Vec3{30, 0, 5}, Vec3{150, 0, 5}, Vec3{150, 0, 35}, Vec3{30, 0, 35}})
    front.push_back(t.place_of(corner));
  const int cpu_lines = dark_pixels(t.cpu_picture(), front);
  ASSERT_GT(cpu_lines, 100);
  EXPECT_GT(dark_pixels(t.gpu_picture(), front), 0.8 * cpu_lines);
}

TEST(GpuStrokes, ALineBesideAFaceSeenEdgeOnStaysBehindAWallInFront) {
  // Small boards 2 m behind a wall, each turned nearly edge on to the eye, as faces of the plants behind a house are
  // here and there: the plane of such a face runs steeply towards the eye just beside its edges.
  GpuViewportApp t({320, 240});
  t.app.ui_state.show_axes = false;
  t.change([](Model& model) {
    add_box(model.root, {-300, 0, -200}, {300, 10, 200});
    for (const double x : {-5.0, 8.0, 20.0}) add_box(model.root, {x - 1, 100, -10}, {x + 1, 120, 10});
  });
  t.look({5, -1000, 150}, {0, 200, 0});
  std::vector<Vec2> wall;
  for (const Vec3 corner : {Vec3{-250, 0, -150}, Vec3{250, 0, -150}, Vec3{250, 0, 150}, Vec3{-250, 0, 150}})
    wall.push_back(t.place_of(corner));
  ASSERT_EQ(dark_pixels(t.cpu_picture(), wall), 0);
  EXPECT_EQ(dark_pixels(t.gpu_picture(), wall), 0);
}

TEST(GpuStrokes, TheAxesAGuideAndALooseLineOnTheGroundAreDrawnInAllTheirWidth) {
  GpuViewportApp t({320, 240});
  t.app.ui_state.show_axes = false;
  t.run("rectangle", {{"corner", {-3000, -3000, 0}}, {"size", {6000, 6000}}});
  t.look({-900, -1400, 500}, {300, 300, 0});
  const auto pixels_that_differ = [](const RgbaImage& a, const RgbaImage& b) {
    int count = 0;
    for (std::uint32_t y = 0; y < a.height; ++y) {
      for (std::uint32_t x = 0; x < a.width; ++x) count += std::abs(a.at(x, y)[1] - b.at(x, y)[1]) > 30;
    }
    return count;
  };
  const auto drawn = [&](const std::function<void()>& deed, const std::function<void()>& undo) {
    std::array<int, 2> counts{};
    for (const bool gpu : {false, true}) {
      const RgbaImage without = gpu ? t.gpu_picture() : t.cpu_picture();
      deed();
      counts[gpu] = pixels_that_differ(gpu ? t.gpu_picture() : t.cpu_picture(), without);
      undo();
    }
    return counts;
  };
  const auto axes = drawn([&] { t.app.ui_state.show_axes = true; }, [&] { t.app.ui_state.show_axes = false; });
  const auto guide = drawn(
      [&] {
        t.run("add_guide", {{"point", {0, 400, 0}}, {"direction", {1, 0.3, 0}}});
      },
      [&] { t.run("delete_guides"); });
  const auto loose = drawn(
      [&] {
        t.run("line", {{"points", {{-600, 300, 0}, {1500, 900, 0}}}});
      },
      [&] { t.run("undo"); });
  for (const auto& [cpu, gpu] : {axes, guide, loose}) {
    ASSERT_GT(cpu, 80);
    EXPECT_GT(gpu, 0.8 * cpu);
  }
}

TEST_F(GpuDrawing, EachChangeCostsWhatItChanges) {
  // Some 300 kB on the GPU.
  t.change([](Model& model) {
    Entities lawn;
    add_face_grid(lawn, 30, 30, 2);
    put_instance(model, Owner::root(), put_definition(model, lawn), mat4_translation({60, 0, 0}));
  });
  t.run("shadows", {{"enabled", true}});
  // The window's own triangles are not counted: no frame is presented.
  const auto is = [](auto bytes, auto meshes, auto shadow_maps) {
    return testing::FieldsAre(bytes, meshes, shadow_maps);
  };
  using testing::Lt;

  EXPECT_THAT(cost_of([&] { t.move_to({160, 120}); }), is(0, 0, 0));
  EXPECT_THAT(cost_of([&] { t.run("orbit", {{"dx", 120}, {"dy", 5}}); }), is(Lt(1500), 0, 0));
  EXPECT_THAT(cost_of([&] { t.run("select_all"); }), is(Lt(100), 0, 0));
  EXPECT_THAT(cost_of([&] { t.run("fog_settings", {{"enabled", true}}); }), is(Lt(1500), 0, 0));
  EXPECT_THAT(cost_of([&] { t.run("shadows", {{"time", "15:00"}}); }), is(Lt(1500), 0, 1));
  EXPECT_THAT(cost_of([&] {
                t.run("move", {{"ids", Json::array({plain})}, {"vector", {0, 5, 0}}});
              }),
              is(Lt(1500), 0, 1));
  EXPECT_THAT(cost_of([&] { t.run("pushpull", {{"face", slab}, {"distance", -1}}); }), is(Lt(10'000), 1, 1));
}

TEST_F(GpuDrawing, PlantsShareOneMeshAndASelectedOneIsTinted) {
  InstanceId fern;
  const auto plant_row = [&](Model& model) {
    const DefinitionId definition = put_definition(model, unit_box());
    definition_mut(model, definition).value()->plant = PlantAttr{"fern"};
    for (int i = 40; i >= 0; --i) {
      fern =
          put_instance(model, Owner::root(), definition, mat4_translation({i * 30.0, 0, 0}) * mat4_scale({20, 20, 20}));
    }
  };
  t.change([](Model& model) { model.root = {}; });
  EXPECT_THAT(cost_of([&] { t.change(plant_row); }), testing::FieldsAre(testing::Lt(8000), 1, 0));

  const auto blueness_at = [&](const Vec3& point) {
    const RgbaImage picture = t.gpu_picture();
    const Vec2 place = t.place_of(point);
    const auto pixel = picture.at(static_cast<std::size_t>(place.x), static_cast<std::size_t>(place.y));
    return pixel[2] - pixel[0];
  };
  t.run("select", {{"ids", Json::array({fern})}});
  EXPECT_GT(blueness_at({6, 0, 8}), 30);
  EXPECT_LT(blueness_at({40, 0, 10}), 0);
}

TEST(SkyJob, TheLastSkyIsDrawnUntilTheNextIsBuilt) {
  const SkyKey grey{.sky = ColorSky{{128, 128, 128}}, .sun_direction = {0, 0, 1}};
  SkyKey brighter = grey;
  brighter.intensity = 2;
  std::promise<void> built;
  const auto wake = [&] { built.set_value(); };
  SkyJob job;
  EXPECT_TRUE(job.light_for(grey, wake)->key == grey);
  EXPECT_TRUE(job.light_for(brighter, wake)->key == grey);
  built.get_future().wait();
  EXPECT_TRUE(job.light_for(brighter, wake)->key == brighter);
}

TEST_F(GpuDrawing, AnEditedSceneLooksLikeOneThatWasSentWhole) {
  t.gpu_picture();
  t.run("edit_group", {{"id", mirrored}});
  t.run("circle", {{"center", {10, 7, 40}}, {"radius", 8}});
  t.run("close_group");
  t.run("delete", {{"ids", Json::array({plain})}});
  t.run("pushpull", {{"face", slab}, {"distance", -2}});
  t.run("undo");
  t.run("material_edit", {{"material", "Glass"}, {"color", "#20c020"}, {"alpha", 1}});
  t.run("select", {{"ids", Json::array()}});
  const RgbaImage edited = t.gpu_picture();

  const Model model = t.app.session.model;
  t.change([](Model& shown) { shown = {}; });
  t.change([&](Model& shown) { shown = model; });
  EXPECT_EQ(differing_share(t.gpu_picture(), edited, 4), 0);
}

TEST_F(GpuDrawing, EditsAmongManyGroupsLookLikeTheSceneSentWhole) {
  std::vector<std::pair<InstanceId, FaceId>> row;
  InstanceId outer, inner;
  FaceId inner_top, shared_top;
  t.change([&](Model& model) {
    for (int i = 0; i < 20; ++i) {
      Entities box;
      const FaceId top = add_box(box, {0, 0, 0}, {6, 6, 6.0 + i % 3}).top;
      row.emplace_back(
          put_instance(model, Owner::root(), put_definition(model, box), mat4_translation({-70 + 7.0 * i, 50, 0})),
          top);
    }
    // The red box's definition is placed a third time, within a group that also holds a group.
    const DefinitionId shared = model.root.instances.get(plain)->definition;
    shared_top = *definition_mut(model, shared).value()->entities.faces.ids().begin();
    Entities nested;
    inner_top = add_box(nested, {0, 0, 0}, {8, 8, 8}).top;
    const DefinitionId group = put_definition(model);
    inner = put_instance(model, Owner{group}, put_definition(model, nested), mat4_translation({0, 0, 0}));
    put_instance(model, Owner{group}, shared, mat4_translation({12, 0, 0}) * mat4_scale({0.5, 0.5, 0.5}));
    outer = put_instance(model, Owner::root(), group, mat4_translation({10, -35, 4}));
  });
  t.run("shadows", {{"enabled", true}});
  t.gpu_picture();

  // After each step the scene is sent whole, to compare, and the next step follows from that.
  int step = 0;
  const auto expect_as_sent_whole = [&] {
    const RgbaImage edited = t.gpu_picture();
    const Model model = t.app.session.model;
    t.change([](Model& shown) { shown = {}; });
    t.change([&](Model& shown) { shown = model; });
    EXPECT_TRUE(t.gpu_picture().pixels == edited.pixels) << "step " << step;
    ++step;
  };
  const auto open = [&](std::vector<InstanceId> path) {
    while (!t.app.session.edit_path.empty()) t.run("close_group");
    for (const InstanceId id : path) t.run("edit_group", {{"id", id}});
  };
  const auto move_in = [&](std::vector<InstanceId> path, FaceId face, double height) {
    open(path);
    t.run("move", {{"ids", Json::array({face})}, {"vector", {0, 0, height}}});
    expect_as_sent_whole();
  };
  move_in({row[3].first}, row[3].second, 4);
  move_in({row[3].first}, row[3].second, 1);
  move_in({row[11].first}, row[11].second, -2);
  // A block raised on a box makes its mesh larger, so that it goes elsewhere on the GPU.
  open({row[7].first});
  const Json block = t.run("rectangle", {{"corner", {-20, 51, 7}}, {"size", {3, 2}}})["face"];
  t.run("pushpull", {{"face", block}, {"distance", 5}});
  expect_as_sent_whole();
  move_in({outer, inner}, inner_top, 3);
  move_in({plain}, shared_top, 1.5);
  // Groups moved whole, one of them holding a group and a component.
  for (const InstanceId moved : {row[5].first, outer}) {
    open({});
    t.run("move", {{"ids", Json::array({moved})}, {"vector", {2, -3, 1}}});
    expect_as_sent_whole();
  }
  // A group that the pointer has left shows no tint.
  const auto hover = [&](Vec2 at) { t.call("tool.pointer", {{"x", at.x}, {"y", at.y}, {"kind", "move"}}); };
  hover(t.place_of({-30, 12, 34}));
  ASSERT_EQ(t.app.tool_snapshot.hover.value().path, InstancePath{plain});
  t.gpu_picture();
  hover({2, 2});
  expect_as_sent_whole();
  for (const char* deed : {"undo", "undo", "redo"}) {
    t.run(deed);
    expect_as_sent_whole();
  }
}

}  // namespace
}  // namespace qm::ui
