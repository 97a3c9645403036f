#include <cmath>

#include <gmock/gmock.h>

#include "base/text.h"
#include "fixtures/running_window.h"
#include "model/view/units.h"

// A photo of a box, matched in the window: chosen in the file dialog, its lines dragged with real input, and kept with
// a scene whose view lines the model up with the photo.
namespace qm {
namespace {

constexpr double kFov = 40;

/// A camera of the test's own, which looks at the middle of the box with +x and +y running away.
struct Pinhole {
  Vec3 eye{-420, -560, 380};
  Vec3 target{200, 160, 120};
  Vec3 forward = vec3_normalize_checked(target - eye).value();
  Vec3 right = vec3_normalize_checked(cross(forward, {0, 0, 1})).value();
  Vec3 up = cross(right, forward);
  double focal = 0.5 / std::tan(kFov / 2 * kPi / 180);
  double aspect = 1;  ///< Of the photo.

  Json photo(const Vec3& p) const {
    const Vec3 d = p - eye;
    const double depth = dot(d, forward);
    return {0.5 + focal * dot(d, right) / depth / aspect, 0.5 - focal * dot(d, up) / depth};
  }
  Json lines(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) const {
    return {{photo(a), photo(b)}, {photo(c), photo(d)}};
  }
  Json camera() const {
    return {{"eye", {eye.x, eye.y, eye.z}},
            {"target", {target.x, target.y, target.z}},
            {"up", {0, 0, 1}},
            {"projection", "Perspective"},
            {"fov_deg", kFov},
            {"ortho_height", 400}};
  }
};

/// The pixels that an edge darkens.
std::vector<Vec2> dark_pixels(const RgbaImage& image, const Json& rect, int threshold) {
  std::vector<Vec2> found;
  const int left = rect[0], top = rect[1], width = rect[2], height = rect[3];
  // Past the status line and the margins, where nothing but the box is dark.
  for (int y = top + 60; y < top + height - 4; ++y) {
    for (int x = left + 4; x < left + width - 4; ++x) {
      const std::uint8_t* p = image.at(x, y);
      if (std::max({p[0], p[1], p[2]}) < threshold) found.push_back({x + 0.5, y + 0.5});
    }
  }
  return found;
}

/// The share of `from` that lies within `reach` of a point of `to`.
double share_near(const std::vector<Vec2>& from, const std::vector<Vec2>& to, double reach) {
  std::size_t near = 0;
  for (const Vec2 p : from) {
    near += std::ranges::any_of(to, [&](Vec2 q) { return distance(p, q) <= reach; });
  }
  return from.empty() ? 0 : static_cast<double>(near) / static_cast<double>(from.size());
}

TEST(MatchPhoto, APhotoOfABoxIsMatchedDraggedAndKeptWithItsView) {
  VirtualDesktop desktop;
  RunningWindow window(desktop);
  window.call("ui.resize", {{"width", 1200}, {"height", 800}});
  window.await("/window/0", 1200);
  window.run("units", {{"length", "in"}});
  const Json base = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {400, 320}}});
  window.run("pushpull", {{"face", base["faces"][0]}, {"distance", 240}});
  // Faces in the background colour, so that only the edges are dark.
  window.run("style_set", {{"style", {{"faces", {{"mode", "hidden_line"}}}}}});
  Pinhole truth;
  window.run("set_camera", {{"camera", truth.camera()}});
  const std::string photo = desktop.home / "box.png";
  window.run("export_image", {{"path", photo}});

  desktop.portal.answer_with(photo);
  window.call("menu.invoke", {{"path", "Camera > Match New Photo"}});
  wait_until("the photo", [&] { return !window.run("match_photo")["editing"].is_null(); });
  const Json size = window.run("match_photo")["editing"]["photo"];
  truth.aspect = size["width_px"].get<double>() / size["height_px"].get<double>();
  const Json lines{
      {"red", truth.lines({0, 0, 0}, {400, 0, 0}, {0, 320, 240}, {400, 320, 240})},
      {"green", truth.lines({0, 0, 0}, {0, 320, 0}, {400, 0, 240}, {400, 320, 240})},
      {"origin", truth.photo({0, 0, 0})},
      {"scale", {{"distance", length(truth.eye)}}},
  };
  const Json solved = window.run("match_photo_set_lines", lines);
  ASSERT_EQ(solved["solved"], true) << solved["error"];
  const Json eye = solved["solution"]["camera"]["eye"];
  EXPECT_NEAR(distance(Vec3{eye[0], eye[1], eye[2]}, truth.eye), 0, 1e-6);

  // A red line end, dragged with the mouse: the view follows, and is one view to go back from.
  window.await("/viewport/renderer", "gpu");
  const Json rect = window.inspect("/viewport/rect");
  const auto on_screen = [&](const Json& point) {
    const double height = rect[3], width = height * truth.aspect;
    return Vec2{std::round(rect[0].get<double>() + rect[2].get<double>() / 2 + (point[0].get<double>() - 0.5) * width),
                std::round(rect[1].get<double>() + height / 2 + (point[1].get<double>() - 0.5) * height)};
  };
  const Json matched = window.call("camera.get");
  const std::size_t steps = window.call("model.inspect")["undo"].size();
  const Vec2 from = on_screen(lines["red"][0][1]);
  window.move_pointer(from);
  desktop.input({"mousedown", "1"});
  window.move_pointer(from + Vec2{10, -6});
  window.move_pointer(from + Vec2{24, -14});
  desktop.input({"mouseup", "1"});
  wait_until("the dragged end", [&] {
    const Json end = window.run("match_photo")["editing"]["photo"]["red"][0][1];
    return std::abs(end[0].get<double>() - lines["red"][0][1][0].get<double>()) > 1e-3;
  });
  window.screenshot("match_photo_dragged");
  EXPECT_NE(window.call("camera.get"), matched);
  EXPECT_EQ(window.call("model.inspect")["undo"].size(), steps);
  window.run("camera_previous");
  EXPECT_EQ(window.call("camera.get"), matched);

  // Back on the box's edges, and kept: the photo alone and the model alone show the same box.
  window.run("match_photo_set_lines", lines);
  const Json done = window.run("match_photo_done");
  EXPECT_EQ(done["name"], "box");
  window.run("match_photo_settings", {{"grid", "none"}, {"show_model", false}});
  const RgbaImage photo_only = window.screenshot("match_photo_photo_only");
  window.run("match_photo_settings", {{"show_model", true}, {"show_photo", false}});
  const RgbaImage model_only = window.screenshot("match_photo_model_only");
  const auto in_photo = dark_pixels(photo_only, rect, 160);
  const auto in_model = dark_pixels(model_only, rect, 60);
  ASSERT_GT(in_model.size(), 500u);
  EXPECT_GT(share_near(in_model, in_photo, 1.5), 0.97);

  // A face across the view, painted from the photo: the OBJ file gives each corner its photo point, t upwards.
  const Vec3 middle = truth.eye + truth.forward * (0.5 * distance(truth.eye, truth.target));
  Json corners = Json::array();
  for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}) {
    const Vec3 p = middle + truth.right * (30.0 * x) + truth.up * (20.0 * y);
    corners.push_back({p.x, p.y, p.z});
  }
  const Json pane = window.run("line", {{"points", corners}});
  const Json painted = window.run("match_photo_project_textures", {{"ids", pane["faces"]}});
  EXPECT_EQ(painted["faces"], 1);
  // The window writes OBJ, which states no unit, in the metres that it is read in.
  window.run("export_model", {{"path", desktop.home / "box.obj"}});
  std::vector<Vec3> points;
  std::vector<Vec2> coordinates;
  int checked = 0;
  const std::string obj = desktop.home.read("box.obj");
  for (const std::string_view line : split_lines(obj)) {
    const auto words = split_words(line);
    const auto number = [&](std::size_t i) { return std::stod(std::string(words.at(i))); };
    if (words.empty()) continue;
    if (words[0] == "v") {
      points.push_back(Vec3{number(1), -number(3), number(2)} * kInchesPerMeter);  // The file's y is up.
    }
    if (words[0] == "vt") coordinates.push_back({number(1), number(2)});
    if (words[0] != "f") continue;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto parts = split(words[i], '/');
      if (parts.size() < 2 || parts[1].empty()) continue;
      const Vec3 corner = points.at(std::stoul(std::string(parts[0])) - 1);
      const Vec2 given = coordinates.at(std::stoul(std::string(parts[1])) - 1);
      const Json seen = truth.photo(corner);
      EXPECT_NEAR(given.x, seen[0].get<double>(), 1e-6);
      EXPECT_NEAR(given.y, 1 - seen[1].get<double>(), 1e-6);
      ++checked;
    }
  }
  EXPECT_GE(checked, 4);
  EXPECT_EQ(window.quit(), 0);
}

}  // namespace
}  // namespace qm
