/*
 * One script draws a box, then sets a camera, exports a picture and matches it for 16 random
 * views. The points given to the match come from `Pinhole::photo`, a projection worked out here,
 * and not from the rendered pixels. `drawn` ties the two together by checking that the rendered
 * edges lie where that projection puts them. The solved focal length, eye and line of sight must
 * then agree with the camera that made the points.
 */
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "cli_test.h"
#include "geom/vec.h"

// Renders of a box by `quillmere-cli`, matched as photos: the camera that drew each comes back.
namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;
constexpr int kWidth = 1600, kHeight = 1200;

/// A pinhole camera of the test's own, looking at the middle of a 10 × 8 × 6 m box with +x and +y running away.
struct Pinhole {
  Vec3 eye, target, right, up, forward;
  double fov_deg, focal;

  static Pinhole random(std::mt19937_64& random) {
    std::uniform_real_distribution<double> fov(30, 70), reach(18, 40), pitch(5, 25), heading(20, 70);
    Pinhole c;
    c.fov_deg = fov(random);
    // The focal length is in picture heights and the angle is the vertical one: 53.13 degrees
    // gives 0.5 / tan(26.57°) = 1.
    c.focal = 0.5 / std::tan(c.fov_deg / 2 * kPi / 180);
    const double d = reach(random) * kMetre, p = pitch(random) * kPi / 180, h = heading(random) * kPi / 180;
    c.target = Vec3{5, 4, 3} * kMetre;
    c.forward = {std::cos(p) * std::cos(h), std::cos(p) * std::sin(h), -std::sin(p)};
    c.eye = c.target - c.forward * d;
    // The pitch stays within 25 degrees of level, so `forward` is never parallel to z and the
    // cross product cannot vanish.
    c.right = vec3_normalize_checked(cross(c.forward, kUnitZ)).value();
    c.up = cross(c.right, c.forward);
    return c;
  }

  // Takes metres and returns fractions of the picture from its top left corner, y down; the target
  // {5, 4, 3} lands on (0.5, 0.5). The box reaches 7.1 m from its middle and the eye stands at
  // least 18 m off, so `depth` stays positive.
  Vec2 photo(const Vec3& m) const {
    const Vec3 p = m * kMetre, d = p - eye;
    const double depth = dot(d, forward);
    return {0.5 + focal * dot(d, right) / depth / (double(kWidth) / kHeight), 0.5 - focal * dot(d, up) / depth};
  }
  Json camera() const {
    return {{"eye", {eye.x, eye.y, eye.z}},
            {"target", {target.x, target.y, target.z}},
            {"up", {0, 0, 1}},
            {"projection", "Perspective"},
            {"fov_deg", fov_deg},
            {"ortho_height", 400}};
  }
};

/// Per axis, the near bottom edge and the far top edge, in metres.
const std::array<std::array<Vec3, 4>, 2> kEdges{{
    {{{0, 0, 0}, {10, 0, 0}, {0, 8, 6}, {10, 8, 6}}},
    {{{0, 0, 0}, {0, 8, 0}, {10, 0, 6}, {10, 8, 6}}},
}};

Json point_json(Vec2 p) { return {p.x, p.y}; }

/// Whether every tenth of the segment in the picture lies within a pixel of one that an edge darkens: the faces and the
/// ground are lighter.
bool drawn(const RgbaImage& image, Vec2 a, Vec2 b) {
  for (int i = 1; i < 10; ++i) {
    const Vec2 at = lerp(a, b, i / 10.0);
    // Points off the picture are passed over, so a segment wholly outside counts as drawn. The
    // margin is 1.6 pixels across and 1.2 down, which keeps the neighbours below from a negative
    // index before the unsigned cast.
    if (!(at.x >= 0.001 && at.x < 0.999 && at.y >= 0.001 && at.y < 0.999)) continue;
    bool dark = false;
    for (int dy = -1; dy <= 1 && !dark; ++dy) {
      for (int dx = -1; dx <= 1 && !dark; ++dx) {
        const auto x = static_cast<std::size_t>(std::floor(at.x * kWidth) + dx);
        const auto y = static_cast<std::size_t>(std::floor(at.y * kHeight) + dy);
        if (x >= image.width || y >= image.height) continue;
        const std::uint8_t* p = image.at(x, y);
        // The brightest of the three channels decides, so a saturated colour such as (200, 0, 0)
        // is not dark.
        dark = std::max({p[0], p[1], p[2]}) < 140;
      }
    }
    if (!dark) return false;
  }
  return true;
}

struct MatchPhoto : CliTest {};

TEST_F(MatchPhoto, TheCameraOfARenderComesBack) {
  constexpr int kCameras = 16;
  std::mt19937_64 random(28);
  std::vector<Pinhole> cameras;
  std::vector<ToolCall> calls{
      {"execute", {{"command", "rectangle"}, {"params", {{"corner", {0, 0, 0}}, {"size", {"10m", "8m"}}}}}},
      {"execute", {{"command", "pushpull"}, {"params", {{"face", "f9"}, {"distance", "-6m"}}}}}};
  for (int i = 0; i < kCameras; ++i) {
    // The reference holds only for this pass, since the next `emplace_back` may move the vector's
    // elements.
    const Pinhole& c = cameras.emplace_back(Pinhole::random(random));
    const std::string name = fmt::format("view{}.png", i);
    calls.push_back({"execute", {{"command", "set_camera"}, {"params", {{"camera", c.camera()}}}}});
    calls.push_back(
        {"execute",
         {{"command", "export_image"}, {"params", {{"path", name}, {"width", kWidth}, {"height", kHeight}}}}});
    Json lines = Json::object();
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const auto& e = kEdges[axis];
      lines[axis == 0 ? "red" : "green"] = {{point_json(c.photo(e[0])), point_json(c.photo(e[1]))},
                                            {point_json(c.photo(e[2])), point_json(c.photo(e[3]))}};
    }
    lines["path"] = name;
    lines["origin"] = point_json(c.photo({0, 0, 0}));
    // The box's corner is the world origin, so the eye's length is its distance from `origin`, in
    // inches; the picture's lines alone leave the size open.
    lines["scale"] = {{"distance", length(c.eye)}};
    calls.push_back({"execute", {{"command", "match_photo_new"}, {"params", lines}}});
  }
  const std::vector<Json> results = call_tools("", calls);
  for (const Json& result : results) ASSERT_EQ(error_in(result), "");

  for (int i = 0; i < kCameras; ++i) {
    const Pinhole& c = cameras[i];
    const RgbaImage image = picture(fmt::format("view{}.png", i));
    for (const auto& e : kEdges) {
      EXPECT_TRUE(drawn(image, c.photo(e[0]), c.photo(e[1]))) << i;
      // From below the top, or just above it, the top's far edges are hidden behind the box.
      if (c.eye.z > 8 * kMetre) {
        EXPECT_TRUE(drawn(image, c.photo(e[2]), c.photo(e[3]))) << i;
      }
    }
    // Two calls draw the box and three follow per camera, the match last: camera 0 is answered at
    // 4, camera 15 at 49.
    const Json state = answer_in(results.at(2 + 3 * i + 2));
    ASSERT_EQ(state["solved"], true) << state["error"];
    const Json& solved = state["solution"];
    EXPECT_NEAR(solved["focal"].get<double>(), c.focal, 1e-9 * c.focal) << i;
    const Json& eye = solved["camera"]["eye"];
    EXPECT_NEAR(distance(Vec3{eye[0], eye[1], eye[2]}, c.eye), 0, 1e-9 * length(c.eye)) << i;
    const Json& target = solved["camera"]["target"];
    // Only the direction is compared, as a target at another distance along the same line gives
    // the same view.
    const Vec3 forward =
        vec3_normalize_checked(Vec3{target[0], target[1], target[2]} - Vec3{eye[0], eye[1], eye[2]}).value();
    EXPECT_NEAR(distance(forward, c.forward), 0, 1e-9) << i;
  }
}

}  // namespace
}  // namespace qm
