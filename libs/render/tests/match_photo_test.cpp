#include "render/camera/match_photo.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "render/camera/view.h"

namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;
constexpr double kWidth = 1600, kHeight = 1200;

/// A pinhole camera of its own, so that the solver is held to an independent formula.
struct Pinhole {
  Vec3 eye, right, up, forward;
  double focal;    // Photo heights.
  Vec2 principal;  // On the photo.
  double aspect;

  Vec2 photo(const Vec3& p) const {
    const Vec3 d = p - eye;
    const double depth = dot(d, forward);
    return {principal.x + focal * dot(d, right) / depth / aspect, principal.y - focal * dot(d, up) / depth};
  }
};

/// A camera looking at the middle of a 10 × 8 × 6 m box from the side of the origin, so that +x and +y run away.
/// `aspect` is the photo's width over its height.
Pinhole random_camera(std::mt19937_64& random, Vec2 principal = {0.5, 0.5}, double aspect = kWidth / kHeight) {
  std::uniform_real_distribution<double> fov(30, 70), reach(18, 40), pitch(5, 25), heading(20, 70);
  const Vec3 centre = Vec3{5, 4, 3} * kMetre;
  const double f = to_radians(fov(random)), d = reach(random) * kMetre, p = to_radians(pitch(random));
  const double h = to_radians(heading(random));
  const Vec3 forward{std::cos(p) * std::cos(h), std::cos(p) * std::sin(h), -std::sin(p)};
  const Vec3 right = *vec3_normalize_checked(cross(forward, kUnitZ));
  return {centre - forward * d, right, cross(right, forward), forward, 0.5 / std::tan(f / 2), principal, aspect};
}

Vec3 corner(double x, double y, double z) { return Vec3{x, y, z} * kMetre; }

VanishingLines lines_of(const Pinhole& camera, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  return {{{camera.photo(a), camera.photo(b)}, {camera.photo(c), camera.photo(d)}}};
}

/// A photo's width and height in pixels.
using PhotoSize = std::pair<std::uint32_t, std::uint32_t>;
constexpr PhotoSize kSize{1600, 1200};
constexpr PhotoSize kWideSize{3041, 441};

double aspect_of(PhotoSize size) { return static_cast<double>(size.first) / size.second; }

/// The photo of the box: per axis its near bottom edge and its far top edge, blue along two front verticals. `size`
/// has the camera's aspect.
MatchPhoto photo_of(const Pinhole& camera, bool with_blue, PhotoSize size = kSize) {
  MatchPhoto photo{.width_px = size.first, .height_px = size.second};
  photo.red = lines_of(camera, corner(0, 0, 0), corner(10, 0, 0), corner(0, 8, 6), corner(10, 8, 6));
  photo.green = lines_of(camera, corner(0, 0, 0), corner(0, 8, 0), corner(10, 0, 6), corner(10, 8, 6));
  if (with_blue) photo.blue = lines_of(camera, corner(0, 0, 0), corner(0, 0, 6), corner(10, 0, 0), corner(10, 0, 6));
  photo.origin = camera.photo({0, 0, 0});
  photo.scale = PhotoDistance{length(camera.eye)};
  return photo;
}

/// The angle between two camera orientations, in degrees.
double turn_between(const CameraFrame& a, const Pinhole& b) {
  const double trace = dot(a.right, b.right) + dot(a.up, b.up) + dot(a.forward, b.forward);
  return to_degrees(std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)));
}

void expect_camera(const PhotoSolve& solve, const Pinhole& truth, double tolerance) {
  const CameraFrame frame = camera_basis(solve.camera);
  EXPECT_NEAR(solve.focal, truth.focal, tolerance * truth.focal);
  EXPECT_NEAR(distance(frame.forward, truth.forward), 0, tolerance);
  EXPECT_NEAR(distance(frame.up, truth.up), 0, tolerance);
  EXPECT_NEAR(distance(solve.principal, truth.principal), 0, tolerance);
  EXPECT_NEAR(distance(frame.eye, truth.eye), 0, tolerance * length(truth.eye));
}

TEST(MatchPhotoSolver, AKnownCameraComesBack) {
  // Also on a photo seven times as wide as high, where the lines of an axis meet hundreds of photo heights off.
  std::mt19937_64 random(28);
  for (int i = 0; i < 400; ++i) {
    const PhotoSize size = i % 2 ? kWideSize : kSize;
    const Pinhole truth = random_camera(random, {0.5, 0.5}, aspect_of(size));
    SCOPED_TRACE(fmt::format("camera {}, {} × {}", i, size.first, size.second));
    const MatchPhoto photo = photo_of(truth, false, size);
    const PhotoSolve solve = solve_match_photo(photo).value();
    EXPECT_TRUE(solve.fov_from_lines);
    expect_camera(solve, truth, 1e-9);

    // The same scale from a known length along red.
    MatchPhoto by_length = photo;
    by_length.scale = PhotoReference{PhotoAxis::Red, truth.photo(corner(10, 0, 0)), 10 * kMetre};
    expect_camera(solve_match_photo(by_length).value(), truth, 1e-9);

    // Three axes find the principal point themselves.
    MatchPhoto three = photo_of(truth, true, size);
    three.principal_point = PrincipalFromVanishingPoints{};
    const PhotoSolve found = solve_match_photo(three).value();
    EXPECT_NEAR(distance(found.principal, truth.principal), 0, 1e-9);

    // The solved cameras see the origin and the box where the photo has them.
    for (const PhotoSolve& solved : {solve, found}) {
      for (const Vec3& p : {Vec3{}, corner(10, 8, 6), corner(0, 8, 0)}) {
        const Vec2 seen = project_to_photo(solved.principal, solved.focal, solved.camera, p, truth.aspect).value();
        EXPECT_NEAR(distance(seen, truth.photo(p)), 0, 1e-9);
      }
    }
  }
}

TEST(MatchPhotoSolver, AnOffCentreCropSolvesWithItsPrincipalPointFixed) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20; ++i) {
    const Pinhole truth = random_camera(random, {0.38, 0.61});
    MatchPhoto photo = photo_of(truth, false);
    photo.principal_point = PrincipalFixed{truth.principal};
    expect_camera(solve_match_photo(photo).value(), truth, 1e-9);
  }
}

TEST(MatchPhotoSolver, AFacadeSeenNearlySquareOnComesBackOnAWidePhotoAsOnANarrowOne) {
  // A lens 60° across, turned a fifth of a degree from square to the red edges, which meet some 250 photo widths off.
  for (const PhotoSize& size : {kSize, kWideSize}) {
    const double aspect = aspect_of(size);
    const double pitch = to_radians(10), heading = to_radians(89.8);
    const Vec3 forward{std::cos(pitch) * std::cos(heading), std::cos(pitch) * std::sin(heading), -std::sin(pitch)};
    const Vec3 right = *vec3_normalize_checked(cross(forward, kUnitZ));
    const Pinhole truth{corner(5, 4, 3) - forward * 25 * kMetre,
                        right,
                        cross(right, forward),
                        forward,
                        0.5 * aspect / std::tan(to_radians(30)),
                        {0.5, 0.5},
                        aspect};
    const PhotoSolve solve = solve_match_photo(photo_of(truth, false, size)).value();
    EXPECT_TRUE(solve.vanishing[0]) << size.first << " × " << size.second;
    expect_camera(solve, truth, 1e-9);
  }
}

double percentile(std::vector<double> values, double fraction) {
  std::ranges::sort(values);
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

TEST(MatchPhotoSolver, HalfAPixelOfNoiseCostsLittle) {
  std::mt19937_64 random(2028);
  std::normal_distribution<double> noise(0, 0.5);
  std::vector<double> focal_errors, turn_errors;
  for (int i = 0; i < 200; ++i) {
    const Pinhole truth = random_camera(random);
    MatchPhoto photo = photo_of(truth, false);
    for (auto* lines : {&photo.red, &photo.green}) {
      for (auto& line : **lines) {
        for (Vec2& end : line) end += Vec2{noise(random) / kWidth, noise(random) / kHeight};
      }
    }
    const auto solve = solve_match_photo(photo);
    ASSERT_TRUE(solve) << match_photo_error_text(solve.error());
    focal_errors.push_back(std::abs(solve->focal / truth.focal - 1));
    turn_errors.push_back(turn_between(camera_basis(solve->camera), truth));
  }
  EXPECT_LE(percentile(focal_errors, 0.5), 0.01);
  EXPECT_LE(percentile(focal_errors, 0.95), 0.04);
  EXPECT_LE(percentile(turn_errors, 0.5), 0.3);
  EXPECT_LE(percentile(turn_errors, 0.95), 1.2);
}

MatchPhoto square_photo() {
  MatchPhoto photo{.width_px = 1000, .height_px = 1000};
  photo.red = VanishingLines{{{{{0.1, 0.6}, {0.4, 0.55}}}, {{{0.1, 0.8}, {0.4, 0.7}}}}};
  photo.green = VanishingLines{{{{{0.9, 0.6}, {0.6, 0.55}}}, {{{0.9, 0.8}, {0.6, 0.7}}}}};
  photo.origin = {0.5, 0.75};
  return photo;
}

TEST(MatchPhotoSolver, SaysWhatToMove) {
  struct Case {
    std::string_view name;
    void (*change)(MatchPhoto&);
    std::string_view text;
  };
  const Case cases[]{
      {"one axis", [](MatchPhoto& p) { p.green.reset(); },
       "place the vanishing lines of two axes (or of one axis and the horizon)"},
      {"blue with a horizon",
       [](MatchPhoto& p) {
         p.blue = p.red;
         p.red.reset();
         p.green.reset();
         p.horizon = 0.4;
       },
       "place the vanishing lines of two axes (or of one axis and the horizon)"},
      {"short line",
       [](MatchPhoto& p) {
         p.red->at(0) = {{{0.1, 0.6}, {0.1005, 0.6}}};
       },
       "a red line is too short"},
      {"coincident", [](MatchPhoto& p) { p.green->at(1) = p.green->at(0); }, "the two green lines coincide"},
      {"same side",
       [](MatchPhoto& p) {
         p.green = VanishingLines{{{{{0.1, 0.3}, {0.4, 0.35}}}, {{{0.1, 0.1}, {0.4, 0.2}}}}};
       },
       "the red and green vanishing points cannot belong to perpendicular directions (they are on the same side of the "
       "principal point); move the lines"},
      {"parallel, no field of view",
       [](MatchPhoto& p) {
         p.red = VanishingLines{{{{{0.1, 0.6}, {0.4, 0.6}}}, {{{0.1, 0.8}, {0.4, 0.8}}}}};
         p.green = VanishingLines{{{{{0.3, 0.1}, {0.3, 0.4}}}, {{{0.7, 0.1}, {0.7, 0.4}}}}};
         p.fov_deg = 0;
       },
       "the field of view would be 0.0° (allowed: 1°–120°); move the lines"},
      {"principal point from two axes", [](MatchPhoto& p) { p.principal_point = PrincipalFromVanishingPoints{}; },
       "the principal point cannot be found from the vanishing points (they are collinear or at infinity)"},
      {"reference on the origin",
       [](MatchPhoto& p) {
         p.scale = PhotoReference{PhotoAxis::Green, p.origin, 100};
       },
       "the scale reference point must lie on the green axis, away from the origin"},
      {"lost origin",
       [](MatchPhoto& p) {
         p.origin = {NAN, 0};
       },
       "invalid input: origin"},
  };
  for (const Case& c : cases) {
    MatchPhoto photo = square_photo();
    c.change(photo);
    const auto solve = solve_match_photo(photo);
    ASSERT_FALSE(solve) << c.name;
    EXPECT_EQ(match_photo_error_text(solve.error()), c.text) << c.name;
  }
}

TEST(MatchPhotoSolver, OneAxisAndAHorizonSolve) {
  MatchPhoto photo = square_photo();
  photo.green.reset();
  photo.horizon = 0.45;
  photo.fov_deg = 50;
  const PhotoSolve solve = solve_match_photo(photo).value();
  EXPECT_FALSE(solve.fov_from_lines);
  EXPECT_NEAR(solve.camera.fov_deg, 50, 1e-9);
  // The model's z stands up in the photo, square to the horizon.
  ASSERT_TRUE(solve.horizon);
  EXPECT_NEAR((*solve.horizon)[0], 0.45, 1e-9);
  EXPECT_NEAR((*solve.horizon)[1], 0.45, 1e-9);
}

TEST(MatchPhotoSolver, QuarterTurnsTurnTheModelAxes) {
  MatchPhoto photo = square_photo();
  const PhotoSolve plain = solve_match_photo(photo).value();
  photo.axes_turns = 5;
  const PhotoSolve turned = solve_match_photo(photo).value();
  EXPECT_NEAR(distance(turned.axes[0], plain.axes[1]), 0, 1e-12);
  EXPECT_NEAR(distance(turned.axes[1], -plain.axes[0]), 0, 1e-12);
}

TEST(MatchPhotoSolver, TheTargetIsAtTheOriginsDepth) {
  // Parallel lines in the photo leave the focal length to the field of view, and put the origin on the view axis.
  MatchPhoto photo{.width_px = 1, .height_px = 1};
  photo.red = VanishingLines{{{{{0.1, 0.6}, {0.4, 0.6}}}, {{{0.1, 0.8}, {0.4, 0.8}}}}};
  photo.green = VanishingLines{{{{{0.6, 0.2}, {0.6, 0.1}}}, {{{0.7, 0.2}, {0.7, 0.1}}}}};
  photo.origin = {0.5, 0.5};
  photo.scale = PhotoDistance{10};
  const PhotoSolve solve = solve_match_photo(photo).value();
  EXPECT_NEAR(distance(solve.camera.eye, solve.camera.target), 10, 1e-9);
  EXPECT_EQ(project_to_photo(solve.principal, solve.focal, solve.camera,
                             solve.camera.eye - (solve.camera.target - solve.camera.eye), 1),
            std::nullopt);
}

TEST(MatchPhotoSolver, OnVeryWidePhotosNearlyParallelAxesStillGiveARotationThatSeesTheOrigin) {
  const auto lines = [](Vec2 a, Vec2 b, Vec2 c, Vec2 d) { return VanishingLines{{{a, b}, {c, d}}}; };
  // Red, green and blue whose directions nearly share a plane; green and blue nearly along one line. The lines of an
  // axis that vanishes at infinity are parallel, as they must be to count so on a photo thousands of photo heights
  // wide.
  MatchPhoto three{.width_px = 5961, .height_px = 1};
  three.red = lines({0.05156633859769588, 0.052549019607843084}, {0.6674509803921569, 0.6674509803921569},
                    {0.6674509803921569, 0.6674509803921569}, {-0.1427908751049058, 0.1283436331731136});
  three.green = lines({-0.2, -0.19991454947737852}, {-200, -0.2}, {1.0041687647821775, -0.2},
                      {1.0041687647821775 - 199.8, -0.2 - (0.2 - 0.19991454947737852)});
  three.blue = lines({0.013092240787365483, -0.2}, {1.007843137254902, -0.2}, {1.007843137254902, -0.19997863736934463},
                     {0.5, -0.19997863736934463});
  three.origin = {-0.09515220874341956, -0.00784313725490196};
  three.fov_deg = 35;
  three.scale = PhotoReference{PhotoAxis::Red, {-0.2, -0.2}, 1};
  MatchPhoto two{.width_px = 10081, .height_px = 1};
  two.green =
      lines({0.05532616159304182, 0.052549019607843084}, {0.6674296177615016, 0.284632639047837}, {-0.2, -200},
            {-0.2 + (0.6674296177615016 - 0.05532616159304182), -200 + (0.284632639047837 - 0.052549019607843084)});
  two.blue =
      lines({0.05532616159304182, 0.052549019607843084}, {0.6674509803921569, 0.284632639047837}, {-0.2, -200},
            {-0.2 + (0.6674509803921569 - 0.05532616159304182), -200 + (0.284632639047837 - 0.052549019607843084)});
  two.origin = {0.6674509803921569, -0.2};
  two.fov_deg = 93;
  two.scale = PhotoReference{PhotoAxis::Green, {0.44730907148851756, 0.7653345540550849}, 771};

  MatchPhoto wide{.width_px = 3041, .height_px = 441};
  wide.red = lines({-0.2, -0.19784237430380713}, {-0.2, 0.274891279468986},
                   {-0.14285496299687192, -0.19997863736934463}, {-0.19784237430380713, -0.2});
  wide.green = lines({0.27215686274509804, -0.2}, {-0.2, -0.2}, {0.05703517204547187, 195.29411764705884},
                     {62.47959105821317, 1.1070511940184633});
  wide.blue = lines({-0.19816281376363776, -0.2}, {-0.2, -0.2}, {1.179150072480354, 195.29411764705884},
                    {-198.98069733730068, 195.29411764705884});
  wide.origin = {-0.2, -0.19978637369344626};
  wide.fov_deg = 0;
  wide.scale = PhotoReference{PhotoAxis::Red, {-0.2, -0.2}, 1};

  for (const MatchPhoto& photo : {three, two, wide}) {
    const PhotoSolve solve = solve_match_photo(photo).value();
    const auto& [x, y, z] = solve.axes;
    EXPECT_NEAR(dot(x, y), 0, 1e-12);
    EXPECT_NEAR(dot(x, z), 0, 1e-12);
    EXPECT_NEAR(dot(y, z), 0, 1e-12);
    EXPECT_NEAR(dot(cross(x, y), z), 1, 1e-12);
    // Across, a photo unit is thousands of photo heights: the origin is compared in photo heights.
    const double aspect = photo_aspect(photo.width_px, photo.height_px);
    const Vec2 seen = project_to_photo(solve.principal, solve.focal, solve.camera, {0, 0, 0}, aspect).value();
    EXPECT_NEAR((seen.x - photo.origin.x) * aspect, 0, 1e-6);
    EXPECT_NEAR(seen.y - photo.origin.y, 0, 1e-6);
  }
}

TEST(MatchPhotoSolver, EachAxisVanishesAtItsVanishingPointFarFromTheCentre) {
  const auto lines = [](Vec2 a, Vec2 b, Vec2 c, Vec2 d) { return VanishingLines{{{a, b}, {c, d}}}; };
  const struct {
    std::string_view name;
    MatchPhoto photo;
  } cases[]{
      // Red and blue vanish near the right edge, almost 1,000 photo heights from the centre, and green far to the
      // left: the principal point lies among them, where a coordinate's rounding is a thousand times that of one near
      // the centre.
      {"a very wide photo",
       {.width_px = 1961,
        .height_px = 1,
        .red = lines({0.9913725490196077, 1.1847043564507516}, {0.9913725490196077, -0.2},
                     {0.64848096437018365, 0.64551155870908672}, {0.25854886701762414, 0.9913725490196077}),
        .green = lines({0.074253452353704119, 0.98754863813229576}, {0.26948653391317606, -0.2},
                       {-0.2, 0.64848096437018365}, {0.65098039215686265, 0.9913725490196077}),
        .blue = lines({0.9913725490196077, -0.15543755245288779}, {0.9913725490196077, 0.98673685816739143},
                      {1.1890196078431372, -140.57526512550544}, {0.9913725490196077, 0.99002670328831921})}},
      // Red's lines are nearly parallel and vanish some 480 photo widths off to the right, while green and blue
      // vanish near the photo: the two focal estimates that hold red carry the rounding of the principal point
      // four hundred times over.
      {"one point far off",
       {.width_px = 6081,
        .height_px = 7921,
        .red = lines({-0.19908140688181888, -0.065500877393759066}, {0.039389639124132125, 0.039389639124132125},
                     {0.62032501716639965, 0.88607614251926448}, {0.039389639124132125, 0.63126268406195152}),
        .green = lines({0.63288624399175997, 0.63450980392156864}, {-0.2, 0.88607614251926448},
                       {0.88374761577782857, -0.2}, {0.63177538719768056, 0.88374761577782857}),
        .blue = lines({-0.2, 0.63450980392156864}, {-0.19128404669260701, 0.88607614251926448},
                      {1.1495628290226596, 0.036078431372549014}, {0.39388113221942472, 1.0359777218280308})}},
  };
  for (auto [name, photo] : cases) {
    photo.principal_point = PrincipalFromVanishingPoints{};
    photo.origin = {0.5, 0.5};
    const PhotoSolve solve = solve_match_photo(photo).value();
    ASSERT_TRUE(solve.fov_from_lines) << name;
    const double aspect = photo_aspect(photo.width_px, photo.height_px);
    for (std::size_t i = 0; i < 3; ++i) {
      const Vec2 vanishing = solve.vanishing[i].value();
      const Vec3 ray{(vanishing.x - solve.principal.x) * aspect, solve.principal.y - vanishing.y, -solve.focal};
      EXPECT_LE(length(cross(solve.axes[i], ray)) / length(ray), 1e-9) << name << ", axis " << i;
    }
  }
}

}  // namespace
}  // namespace qm
