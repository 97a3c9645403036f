/*
 * Draws small meshes with `draw_view` and checks single pixels, pixel counts or the ink along a
 * line against colours worked out by hand. The `Drawing` fixture holds a mesh, a view and options,
 * which a test changes before it asks for a picture; its helpers draw afresh from their current
 * state on each call. In the fixture's plan view one unit covers one pixel of a 100 by 100
 * picture, so areas in the mesh can be read as pixel counts.
 */
#include "render/raster/draw_view.h"

#include <cmath>
#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "model/core/model.h"
#include "render/camera/fitting.h"
#include "render/pixel.h"
#include "render/realistic_scene.h"
#include "render/tests/fixtures/meshes.h"
#include "render/tests/matchers.h"
#include "render/texture/color_pattern.h"
#include "render/texture/decoded_texture.h"

namespace qm {
namespace {

constexpr Rgba8 kRed{200, 0, 0};
constexpr Rgba8 kGreen{0, 200, 0};
constexpr Rgba8 kBlue{0, 0, 200};
constexpr Rgba8 kGrey{200, 200, 200};
constexpr Rgba8 kInk = kOpaqueBlack;
constexpr Rgba8 kPaper = kOpaqueWhite;
constexpr Rgba8 kHighlight{36, 110, 255};

/// A plan on white paper, under a light that leaves level faces exactly their own colour.
class Drawing : public testing::Test {
 protected:
  RenderMesh mesh;
  ViewParams view = plan_view();
  DrawOptions options{.sun = SunDraw{.light = 1, .dark = 1.0f / 11}, .background = PlainBackground{kPaper}};

  RgbaImage draw() const { return draw_view(mesh, view, options).value(); }
  Rgba8 colour_at(std::size_t x, std::size_t y) const { return plan_pixel(draw(), x, y); }

  MeshFace& add_floor(Rgba8 colour, double z = 0) { return add_mesh_slab(mesh, {0, 0}, {100, 100}, z, colour); }
  // Runs from pixel centre to pixel centre, so it inks pixels 10 to 89 of row 50, 80 in all.
  MeshLine& add_rule(double z = 0) { return add_mesh_line(mesh, {10.5, 50.5, z}, {89.5, 50.5, z}); }

  /// The ink in the first 24 pixels of the rule.
  std::string rule_ink() const {
    const RgbaImage image = draw();
    std::string ink;
    for (std::size_t x = 10; x < 34; ++x) ink += plan_pixel(image, x, 50) == kInk ? '#' : '.';
    return ink;
  }

  /// How many pixels' worth of black cross the middle of the picture, on white.
  double rule_width() const {
    const RgbaImage image = draw();
    double width = 0;
    for (std::size_t y = 0; y < 100; ++y) width += 1 - plan_pixel(image, 50, y).r / 255.0;
    return std::round(width * 10) / 10;
  }

  void paint_with(MeshFace& face, RgbaImage image) {
    // The index 0 points at the one material set below, whose name must equal the key in the
    // texture set. Materials the mesh had before are replaced, and just the front side is painted.
    face.front.material = 0;
    mesh.materials = {{MaterialId(1), "image"}};
    options.texture_set = std::make_shared<TextureSet>(
        TextureSet{{"image", std::make_shared<DecodedTexture>(decoded_texture_new(std::move(image)).value())}});
  }

  /// The realistic look under an even white sky, in which a matt face shows its own colour.
  RealisticScene& light_evenly() {
    // The sky is built once and shared by the tests, while each call makes a new scene. The
    // options own that scene, so the returned reference stays valid until
    // `options.realistic_scene` is replaced, and edits through it show in the next picture.
    static const auto sky = std::make_shared<const SkyLight>(build_sky_light({.sky = ColorSky{kPaper}}));
    const auto scene = std::make_shared<RealisticScene>(RealisticScene{{.sky = sky, .tone_map = ToneMap::Linear}});
    options.mode = DrawMode::Realistic;
    options.realistic_scene = scene;
    return *scene;
  }
};

TEST_F(Drawing, TheNearerFaceShowsWithTheSideThatFacesTheCamera) {
  add_mesh_slab(mesh, {10, 10}, {40, 40}, 5, kRed);
  add_mesh_slab(mesh, {30, 30}, {60, 60}, 0, kGreen);
  // Its corners run backwards in x, which turns the slab over, so the blue back shows.
  add_mesh_slab(mesh, {80, 50}, {50, 80}, 5, kRed).back.color = kBlue;
  const RgbaImage image = draw();
  EXPECT_EQ(count_pixels(image, kRed), 900);
  // Of the 30 * 30 = 900 green pixels, the red and the blue slab above each hide 10 * 10.
  EXPECT_EQ(count_pixels(image, kGreen), 700);
  EXPECT_EQ(count_pixels(image, kBlue), 900);
  EXPECT_EQ(plan_pixel(image, 10, 10), kRed);
}

TEST_F(Drawing, TranslucentFacesBlendFromFarToNearAndNotBehindOpaqueOnes) {
  // The nearer slab is added first, so blending in the order of adding would give the wrong
  // colour. Blue over white makes (127, 127, 227), and red over that makes (164, 63, 113).
  add_floor(kRed.with_alpha(128), 20);
  add_floor(kBlue.with_alpha(128), 10);
  add_mesh_slab(mesh, {0, 0}, {10, 100}, 15, kGreen);
  EXPECT_THAT(colour_at(70, 20), IsColour(Rgba8{164, 63, 113}));
  EXPECT_THAT(colour_at(5, 20), IsColour(Rgba8{100, 100, 0}));
}

TEST_F(Drawing, EachModeTreatsFacesAndHiddenEdgesItsOwnWay) {
  add_floor(kRed, 10);
  add_rule();
  // Hidden-line faces take this colour instead of their own, so it has to differ from the paper
  // that wireframe leaves bare. X-ray faces are half see-through: (200 + 255) / 2 rounds to 228.
  options.background_colour = kGrey;
  const struct {
    DrawMode mode;
    Rgba8 face;
    const char* hidden_edge;
  } cases[]{{DrawMode::Shaded, kRed, "........................"},
            {DrawMode::Realistic, kRed, "........................"},
            {DrawMode::Wireframe, kPaper, "########################"},
            {DrawMode::HiddenLine, kGrey, "........................"},
            {DrawMode::XRay, {228, 128, 128}, "########################"},
            {DrawMode::BackEdges, kRed, "####....####....####...."}};
  for (const auto& [mode, face, hidden_edge] : cases) {
    options.mode = mode;
    EXPECT_EQ(colour_at(70, 20), face);
    EXPECT_EQ(rule_ink(), hidden_edge);
  }
}

TEST_F(Drawing, MonochromeSparesTheFillOfACut) {
  add_floor(kRed);
  add_mesh_slab(mesh, {0, 0}, {10, 10}, 5, kGreen).source.reset();
  options.monochrome = MonochromeColours{kGrey, kBlue};
  EXPECT_EQ(colour_at(50, 50), kGrey);
  EXPECT_EQ(colour_at(5, 5), kGreen);
}

TEST_F(Drawing, AnEdgeOnASlantedFaceIsUnbrokenInAllItsWidth) {
  add_floor(kRed);
  MeshLine& line = add_mesh_line(mesh, {30, 20, 0}, {70, 90, 0});
  line.kind = LineKind::Border;
  for (const int width : {1, 4}) {
    options.profile_width = width;
    for (const Projection projection : {Projection::Perspective, Projection::Parallel}) {
      view.camera = {.eye = {40, -150, 45}, .target = {50, 50, 0}, .projection = projection, .ortho_height = 100};
      options.mode = DrawMode::Wireframe;
      // Wireframe has no face to hide the line, so this is the count of the full line; an equal
      // count in shaded mode shows that the face takes no pixels from it.
      const std::size_t whole = count_pixels(draw(), kInk);
      options.mode = DrawMode::Shaded;
      EXPECT_EQ(count_pixels(draw(), kInk), whole) << width;
    }
  }
}

// A pixel here is an inch across, as on a plan of a garden, where a lawn lies a centimetre above the ground's lines.
TEST_F(Drawing, AFaceACentimetreAboveALineHidesItHoweverLargeThePixels) {
  add_floor(kRed);
  add_rule();
  // 0.4 inches is about a centimetre. The slab ends at x = 22, so it hides the rule's pixels 10 to
  // 21, the first twelve.
  add_mesh_slab(mesh, {0, 0}, {22, 100}, 0.4, kGreen);
  EXPECT_EQ(rule_ink(), "............############");

  // Seen at a slant, where the faces' slopes push them back.
  RenderMesh uncovered;
  // Holds just the part of the rule beyond the slab, so its wireframe gives the count to expect,
  // with two pixels of slack.
  add_mesh_line(uncovered, {22, 50.5, 0}, {89.5, 50.5, 0});
  for (const Projection projection : {Projection::Perspective, Projection::Parallel}) {
    view.camera = {.eye = {-100, -20, 60}, .target = {50, 50, 0}, .projection = projection, .ortho_height = 100};
    options.mode = DrawMode::Wireframe;
    const auto expected = static_cast<double>(count_pixels(draw_view(uncovered, view, options).value(), kInk));
    options.mode = DrawMode::Shaded;
    EXPECT_NEAR(static_cast<double>(count_pixels(draw(), kInk)), expected, 2);
  }
}

// The faces of the open group are drawn nearer, by a share of their depth that from afar outgrows the lines' lift.
TEST_F(Drawing, AnEdgeOnAFaceShowsFromAfarInTheOpenGroupAndOutsideIt) {
  add_floor(kRed);
  add_rule();
  view.camera.eye = {50, 50, 1e5};
  for (const InstancePath& open : {InstancePath{}, InstancePath{InstanceId(4)}}) {
    options.selection.path = open;
    EXPECT_EQ(rule_ink(), "########################");
  }
}

TEST_F(Drawing, LinesKeepTheirWidthWhenAntialiased) {
  MeshLine& line = add_rule();
  for (const bool antialias : {false, true}) {
    options.antialias = antialias;
    options.profile_width = 12;
    line.kind = LineKind::Free;
    EXPECT_EQ(rule_width(), 1);
    line.kind = LineKind::Border;
    EXPECT_EQ(rule_width(), 12);
    options.profile_width = 100;
    EXPECT_EQ(rule_width(), 16);
  }
}

TEST_F(Drawing, OnlyASilhouetteIsAProfile) {
  MeshLine& line = add_rule();
  line.kind = LineKind::Crease;
  options.profile_width = 3;
  // Both normals point up towards the camera, so the line lies inside the visible surface. Turning
  // one of them down makes it the outline between a seen and an unseen face.
  line.normals = {{{0, 0.6f, 0.8f}, {0, -0.6f, 0.8f}}};
  EXPECT_EQ(rule_width(), 1);
  line.normals[1].z = -0.8f;
  EXPECT_EQ(rule_width(), 3);
}

TEST_F(Drawing, DepthCueThinsLinesTowardsTheBack) {
  mesh.bounds = {{0, 0, 0}, {100, 100, 90}};
  options.depth_cue_width = 4;
  // The width grows evenly from 1 at the back to 4 at the front: at z = 30, a third of the way up,
  // it is 1 + 3 / 3 = 2.
  for (const auto& [z, width] : {std::pair{90, 4}, {30, 2}, {0, 1}}) {
    mesh.lines.clear();
    add_rule(z);
    EXPECT_EQ(rule_width(), width);
  }
}

TEST_F(Drawing, LinesAreDashedExtendedAndColoured) {
  MeshLine& line = add_rule();
  line.dash = DashStyle::DashDot;
  // Eight on, three off, two on, three off, then again from the start. A hidden line swaps this
  // for four on and three off, and a soft one leaves no ink even when hidden.
  EXPECT_EQ(rule_ink(), "########...##...########");
  line.hidden = true;
  EXPECT_EQ(rule_ink(), "####...####...####...###");
  line.soft = true;
  EXPECT_EQ(count_pixels(draw(), kInk), 0);

  mesh.lines.clear();
  add_rule();
  add_mesh_line(mesh, {20, 10, 0}, {30, 20, 0});
  options.extension_length = 5;
  // The rule runs along x and gets that axis's colour over its 80 pixels and 5 more at each end.
  // The slanted line follows no axis and falls back to grey.
  options.edge_colour = {EdgeColour::Rule::ByAxis, kGrey};
  EXPECT_EQ(count_pixels(draw(), kAxisColours[0]), 80 + 2 * 5);
  EXPECT_GT(count_pixels(draw(), kGrey), 10);
}

TEST_F(Drawing, CutLinesStayWhenEdgesAreOff) {
  MeshLine& line = add_rule();
  options.edges = false;
  options.section_cut_width = 3;
  EXPECT_EQ(rule_width(), 0);
  line.kind = LineKind::SectionCut;
  EXPECT_EQ(rule_width(), 3);
}

TEST_F(Drawing, AxesAreSolidOnTheirPositiveSide) {
  // The quarter offset puts the axes well inside row and column 49 instead of on the border
  // between two pixels.
  view.camera.eye = {0.25, 0.25, 200};
  view.camera.target = {0.25, 0.25, 0};
  options.axes = true;
  // 50 solid pixels on the positive side and two in five of the 50 on the negative side make 70.
  EXPECT_NEAR(count_pixels(draw(), kAxisColours[0]), 50 + 50 * 2 / 5, 3);
  EXPECT_EQ(colour_at(90, 49), kAxisColours[0]);
  EXPECT_EQ(colour_at(49, 90), kAxisColours[1]);
}

TEST_F(Drawing, SelectionIsMarkedOnlyInTheOpenGroup) {
  add_mesh_slab(mesh, {0, 70}, {30, 100}, 0, kRed);
  add_rule();
  options.selection = {.selected_faces = {FaceId(0)}, .selected_edges = {EdgeId(0)}};
  // One pixel in nine of the 30 by 30 slab is marked at full strength, which makes 100, and the
  // edge is marked two pixels wide over its 80. The face's other pixels are 30% highlight: 0.7 *
  // 200 + 0.3 * 36 = 151 in red.
  EXPECT_EQ(count_pixels(draw(), kHighlight), 10 * 10 + 2 * 80);
  EXPECT_THAT(colour_at(1, 98), IsColour(Rgba8{151, 33, 77}));
  options.selection.path = {InstanceId(4)};
  EXPECT_EQ(count_pixels(draw(), kHighlight), 0);
}

TEST_F(Drawing, AHiddenFaceIsADottedGhost) {
  add_floor(kRed).hidden = true;
  // The ghost covers the paper at 30%: 0.7 * 255 + 0.3 * 200 = 239 in red. In the dots the face's
  // red is halved, which gives 209.
  EXPECT_THAT(colour_at(71, 21), IsColour(Rgba8{239, 179, 179}));
  EXPECT_THAT(colour_at(70, 21), IsColour(Rgba8{209, 179, 179}));
}

TEST_F(Drawing, AShadowFallsAwayFromTheSun) {
  // A roof 30 inches up and a sun 45 degrees high in the west: the shadow lies 30 inches east.
  add_mesh_slab(mesh, {10, 10}, {30, 90}, 30, kRed);
  add_mesh_slab(mesh, {0, 50}, {100, 100}, 0, kGrey);
  options.sun = SunDraw{.direction = Vec3{-1, 0, 1} / std::sqrt(2.0), .light = 1, .dark = 0, .cast_shadows = true};
  const RgbaImage image = draw();
  // The shadow spans x = 40 to 60: these columns lie just outside it, and the next pair just
  // inside. Row 30 is bare ground and row 70 lies on the grey slab.
  for (const std::size_t x : {38, 61}) {
    EXPECT_EQ(plan_pixel(image, x, 30), kPaper);
    EXPECT_EQ(plan_pixel(image, x, 70), (Rgba8{146, 146, 146}));
  }
  for (const std::size_t x : {41, 58}) {
    EXPECT_EQ(plan_pixel(image, x, 30), (Rgba8{70, 70, 70}));
    EXPECT_EQ(plan_pixel(image, x, 70), (Rgba8{40, 40, 40}));
  }
  EXPECT_EQ(count_pixels(image, {146, 0, 0}), 20 * 80) << "the roof does not shadow itself";

  options.sun->shadows_on_ground = false;
  EXPECT_EQ(colour_at(50, 30), kPaper);
  mesh.faces[0].back.color.a = 150;
  EXPECT_EQ(colour_at(50, 70), (Rgba8{146, 146, 146})) << "glass casts no shadow";
}

TEST_F(Drawing, EdgesCastShadowsWhenAsked) {
  // A height of 30 under a sun at 45 degrees moves the shadow from x = 20.5 to 50.5, the middle of
  // pixel 50.
  add_mesh_line(mesh, {20.5, 10, 30}, {20.5, 90, 30});
  options.sun = SunDraw{.direction = Vec3{-1, 0, 1} / std::sqrt(2.0), .cast_shadows = true};
  EXPECT_EQ(colour_at(50, 50), kPaper);
  options.sun->shadows_from_edges = true;
  EXPECT_LT(colour_at(50, 50).r, 220);
}

TEST_F(Drawing, FogThickensWithDistance) {
  add_mesh_slab(mesh, {49, 49}, {51, 51}, 100, kRed);
  // Stretches the bounds down to z = 0, which puts the slab at half the fog's range. Fog from 0.25
  // to 0.75 then covers it by (0.5 - 0.25) / 0.5, or half, and equal limits act as a sudden wall.
  mesh.bounds.add(Vec3{50, 50, 0});
  for (const auto& [start, end, colour] :
       {std::tuple{0.6, 1.0, kRed}, {0.25, 0.75, Rgba8{100, 0, 100}}, {0.2, 0.2, kBlue}}) {
    options.fog = FogDraw{start, end, kBlue};
    EXPECT_THAT(colour_at(50, 50), IsColour(colour));
  }
}

TEST_F(Drawing, ATextureLiesInPerspectiveAndBlursWithDistance) {
  paint_with(add_floor(kGrey), pattern_color_image(ColorPattern::Checker, 256, kRed, kBlue));
  EXPECT_EQ(colour_at(5, 95), kGrey);
  options.mode = DrawMode::ShadedWithTextures;
  EXPECT_EQ(colour_at(5, 95), kRed);

  view = {{}, {.eye = {30, -60, 70}, .target = {50, 40, 0}, .fov_deg = 70}, 400, 400};
  const RgbaImage image = draw();
  for (int square = 0; square < 64; ++square) {
    // The middles of the 8 by 8 squares, 12.5 units each, are sent through the camera, so the
    // texture must land where perspective puts it and not be spread evenly over the screen.
    const Vec2 pixel = world_to_screen(view, Vec3{square % 8 + 0.5, square / 8 + 0.5, 0} * 12.5)->pixel;
    EXPECT_EQ(pixel_at(image, pixel.x, pixel.y), (square % 8 + square / 8) % 2 == 1 ? kRed : kBlue) << square;
  }

  view = plan_view();
  view.camera.ortho_height = 4000;
  EXPECT_EQ(colour_at(50, 50), (Rgba8{100, 0, 100}));
}

TEST_F(Drawing, TransparentTexelsShowWhatIsBehind) {
  // Two opaque red texels, then two clear black ones. Each sampled column lies between two texels
  // that are alike, so filtering cannot mix red with clear.
  paint_with(add_floor(kGrey, 5), {4, 1, {200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}});
  add_floor(kGreen);
  options.textures = true;
  EXPECT_EQ(colour_at(25, 10), kRed);
  EXPECT_EQ(colour_at(75, 10), kGreen);
}

TEST_F(Drawing, AFloorUnderTheCameraIsCutAtTheNearPlane) {
  add_mesh_slab(mesh, {-1e4, -1e4}, {1e4, 1e4}, 0, kRed);
  // The camera looks level from 10 units up, so the horizon halves the picture and the floor fills
  // the lower 50 rows. The floor also runs behind the eye, where corners cannot be projected
  // without cutting.
  view.camera = {.eye = {0, 0, 10}, .target = {0, 100, 10}};
  EXPECT_EQ(count_pixels(draw(), kRed), 50 * 100);
  EXPECT_EQ(colour_at(50, 0), kRed);
}

TEST_F(Drawing, AnEdgeWithoutAFaceIsDrawnHoweverNearItLies) {
  add_rule(90);
  for (const Projection projection : {Projection::Perspective, Projection::Parallel}) {
    // The parallel eye at 50 lies below the rule at 90, which must show even from behind the eye.
    const double height = projection == Projection::Parallel ? 50 : 120;
    view.camera = {.eye = {50, 50, height}, .target = {50, 50, 0}, .up = kUnitY, .projection = projection};
    EXPECT_GT(count_pixels(draw(), kInk), 10);
  }
}

TEST_F(Drawing, SkyAndGroundMeetAtTheHorizon) {
  options.background = GradientBackground{.sky = kBlue, .ground = kGreen, .ground_from_below = false, .colour = kGrey};
  view.camera = {.eye = {0, 0, 10}, .target = {0, 100, 10}, .fov_deg = 90};
  EXPECT_EQ(colour_at(0, 99), (Rgba8{0, 0, 190}));
  EXPECT_EQ(colour_at(0, 0), (Rgba8{0, 180, 0}));
  view.camera.eye.z = view.camera.target.z = -10;
  EXPECT_EQ(colour_at(0, 0), kGrey);

  // An elevation has no horizon, but shows the ground below z = 0.
  view.camera = {.eye = {0, 0, 20}, .target = {0, 100, 20}, .projection = Projection::Parallel, .ortho_height = 100};
  // The picture spans z = -30 to 70, so 30 rows lie below zero.
  EXPECT_EQ(count_pixels(draw(), colour_at(0, 0)), 30 * 100);
}

TEST_F(Drawing, OnlyAPlainBackgroundCanBeSeenThrough) {
  add_mesh_slab(mesh, {0, 0}, {10.5, 100}, 0, kRed);
  add_mesh_slab(mesh, {80, 0}, {100, 100}, 0, kBlue.with_alpha(100));
  options.background = PlainBackground{{0, 0, 0, 0}};
  options.antialias = true;
  EXPECT_EQ(colour_at(5, 20), kRed);
  EXPECT_EQ(colour_at(10, 20), kRed.with_alpha(128));
  EXPECT_EQ(colour_at(50, 20).a, 0);
  EXPECT_EQ(colour_at(95, 20), kBlue.with_alpha(100));

  options.background = GradientBackground{.sky = {}, .ground = {}, .colour = {0, 0, 0, 0}};
  EXPECT_EQ(colour_at(50, 20), kOpaqueBlack);
}

TEST_F(Drawing, RealisticMaterialsBlendGlowAndFilterInLinearLight) {
  RealisticScene& scene = light_evenly();
  mesh.materials = {{MaterialId(1)}};
  Pbr& pbr = scene.materials[MaterialId(1)].pbr;
  // An index of 1, the same as air, leaves no mirror reflection to tint the colours.
  pbr.ior = 1;
  MeshSide& side = add_floor(kGreen).front;
  side.material = 0;
  EXPECT_THAT(colour_at(70, 20), IsColour(kGreen));

  side.color = kInk.with_alpha(128);
  // Half of white in linear light encodes to 188; blending the encoded values would give about
  // 127.
  EXPECT_THAT(colour_at(70, 20), IsColour(Rgba8{188, 188, 188}));

  side.color = kBlue;
  pbr.transmission = 1;
  EXPECT_THAT(colour_at(70, 20), IsColour(kBlue));
  // What glass lets through is its transmission's to say; the alpha that the styled looks show leaves no gaps in it.
  side.color = kBlue.with_alpha(90);
  EXPECT_THAT(colour_at(70, 20), IsColour(kBlue));

  side.color = kInk;
  pbr = {.emission = kRed, .emission_strength = 1, .ior = 1};
  EXPECT_THAT(colour_at(70, 20), IsColour(kRed));

  scene.materials[MaterialId(1)].emission_map =
      std::make_shared<DecodedTexture>(decoded_texture_new({1, 1, {0, 255, 255, 255}}).value());
  EXPECT_THAT(colour_at(70, 20), IsColour(kInk));
}

TEST_F(Drawing, RealisticShadowsFallOnFacesAndOnTheGround) {
  const Model model;
  const RealisticScene scene = prepare_realistic_scene(model, {});
  options.mode = DrawMode::Realistic;
  options.realistic_scene = std::make_shared<RealisticScene>(scene);
  const Vec3 sun = to_vec3(scene.environment.sun_direction);
  // The roof hangs 200 units towards the sun from the middle of the plan, so its shadow falls back
  // on the middle. Column 40 is bare ground there and column 60 a face, and each is compared with
  // row 90, outside the shadow.
  const Vec3 roof = Vec3{50, 50, 0} + sun * 200;
  add_mesh_slab(mesh, roof.xy() - Vec2{20, 20}, roof.xy() + Vec2{20, 20}, roof.z, kGrey);
  add_mesh_slab(mesh, {50, 0}, {100, 100}, 0, kGrey);
  const RgbaImage image = draw();
  for (const std::size_t x : {40, 60}) EXPECT_LT(plan_pixel(image, x, 50).r + 20, plan_pixel(image, x, 90).r) << x;
}

TEST_F(Drawing, PixelsDoNotDependOnTheNumberOfThreads) {
  mesh = town_mesh(8);
  view = {mesh.bounds, {}, 200, 150};
  view.camera = fit_camera_to_box(view, mesh.bounds);
  // This replaces all of the fixture's options, so the scene has to be set after it.
  options = {.sun = SunDraw{.direction = {0.6, 0, 0.8}, .cast_shadows = true}, .profile_width = 5, .antialias = true};
  options.realistic_scene = std::make_shared<RealisticScene>(prepare_realistic_scene(Model{}, {}));
  for (const DrawMode mode : {DrawMode::BackEdges, DrawMode::Realistic}) {
    options.mode = mode;
    const RgbaImage shared = draw();
    with_threads(1, [&] { EXPECT_TRUE(draw() == shared); });
  }
}

TEST_F(Drawing, BrokenGeometryIsSkipped) {
  add_floor(kRed);
  options.sun->cast_shadows = options.sun->shadows_from_edges = true;
  options.extension_length = UINT32_MAX;
  options.depth_cue_width = UINT32_MAX;
  const RenderMesh sound = mesh;
  for (const double bad : {double{NAN}, kInfinity, -kInfinity}) {
    add_mesh_quad(mesh, {{{bad, 0, 5}, {50, 0, 5}, {50, 50, 5}, {0, 50, 5}}}, kBlue);
    add_mesh_line(mesh, {10, 10, bad}, {90, 90, 5});
  }
  add_mesh_quad(mesh, {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}}}, kBlue);
  mesh.bounds = sound.bounds;
  EXPECT_EQ(count_pixels(draw(), kRed), 100 * 100);

  // These corners are finite even as floats, but a difference such as 6e38 overflows one. The
  // checks ask just that drawing ends with a picture of the right width.
  add_mesh_quad(mesh, {{{-3e38, 0, 5}, {3e38, 0, 5}, {0, 3e38, 1e30}, {0, 50, -3e38}}}, kBlue);
  add_mesh_line(mesh, {-3e38, -2e38, 5}, {3e38, 2e38, 5});
  for (const Camera& camera : {view.camera, Camera{}}) {
    view.camera = camera;
    EXPECT_EQ(draw().width, 100);
  }
}

TEST_F(Drawing, ASizeOutOfRangeIsAnError) {
  const auto refusal = [&](std::uint32_t width, std::uint32_t height) {
    return draw_view(mesh, {{}, {}, width, height}, options).error().message();
  };
  EXPECT_EQ(refusal(0, 10), "invalid image size 0x10");
  EXPECT_EQ(refusal(UINT32_MAX, 1), "invalid image size 4294967295x1");
  // This is one row over 2^26 pixels and is refused for its area, since a width of 16384 is
  // accepted below.
  EXPECT_EQ(refusal(16384, 4097), "image too large: 16384x4097");

  options.antialias = true;
  EXPECT_EQ(count_pixels(draw_view(mesh, {{}, {}, 16384, 1}, options).value(), kPaper), 16384);
}

}  // namespace
}  // namespace qm
