#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "cli_test.h"
#include "model/core/model.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

using testing::HasSubstr;

constexpr double kMetre = 39.37007874015748;

struct TerrainExample : CliTest {
  /// The terrain group's container and its transform.
  static const Entities& terrain_of(const Model& model) {
    return find_definition(model, model.root.instances.at(InstanceId{1}).definition)->entities;
  }
};

/// The height that the two Smoove calls of the example give a point of the grid, in metres.
double smooved(double x, double y) {
  const auto bell = [](double d, double radius) { return d < radius ? (std::cos(kPi * d / radius) + 1) / 2 : 0; };
  return 2 * bell(std::hypot(x - 20, y - 15), 12) - 0.6 * bell(std::hypot(x - 32, y - 8), 5);
}

TEST_F(TerrainExample, BuildsAGardenOnAShapedTerrainAndItsFlatPlan) {
  std::filesystem::copy("../examples/terrain.txt", folder.path());
  const Json report = json::parse(cli("run --script terrain.txt --out terrain.qmo")).value();
  EXPECT_EQ(report["ok"], 16);
  const Model garden = open("terrain.qmo");
  EXPECT_FALSE(garden.ground);
  const Entities& terrain = terrain_of(garden);

  // Away from the shed, the path and the mound, each grid point stands where the two hills put it.
  int checked = 0;
  for (int i = 0; i <= 80; i += 7) {
    for (int j = 0; j <= 60; j += 7) {
      const double x = i * 0.5, y = j * 0.5;
      if ((x > 8 && x < 16 && y > 4 && y < 10) || y > 19 || (x > 26 && x < 30 && y > 18)) continue;
      const Vec3 at{x * kMetre, y * kMetre, smooved(x, y) * kMetre};
      EXPECT_TRUE(find_vertex_at(terrain, at, 1e-9)) << x << ", " << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
  // The mound: the corner at (28, 20) raised by 0.4 m.
  EXPECT_TRUE(find_vertex_at(terrain, Vec3{28, 20, smooved(28, 20) + 0.4} * kMetre, 1e-9));

  // Saved while flat, the garden opens flat: the ground-shaping commands are refused there.
  cli("run terrain.qmo --script - --out flat.qmo", "command toggle_relief {\"on\": false}\n");
  EXPECT_TRUE(open("flat.qmo").ground);
  const Ran refused = shell("cli run flat.qmo --script -",
                            "command sandbox_smoove {\"group\": \"i1\", \"center\": [0, 0, 0], "
                            "\"radius\": \"1m\", \"height\": \"1m\"}\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.errors, HasSubstr("this shapes the real ground: turn on View ▸ Terrain Relief first"));
}

TEST_F(TerrainExample, EachResultAgreesWithTheGeometry) {
  std::vector<ToolCall> calls;
  const std::string text = [] {
    std::ifstream file("../examples/terrain.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("command ")) continue;
    const std::size_t space = line.find(' ', 8);
    calls.push_back(
        {"execute", {{"command", line.substr(8, space - 8)}, {"params", json::parse(line.substr(space + 1)).value()}}});
  }
  const std::vector<Json> results = call_tools("", calls);
  ASSERT_EQ(results.size(), calls.size());
  const auto result = [&](std::string_view command, int nth = 0) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].arguments["command"] == command && nth-- == 0) return answer_in(results[i]);
    }
    return Json{};
  };
  EXPECT_EQ(result("sandbox_from_scratch")["faces"], 80 * 60 * 2);
  int within = 0;
  for (int i = 0; i <= 80; ++i) {
    for (int j = 0; j <= 60; ++j) within += std::hypot(i * 0.5 - 20, j * 0.5 - 15) < 12;
  }
  EXPECT_EQ(result("sandbox_smoove")["moved"], within);
  EXPECT_GT(result("sandbox_stamp")["moved"].get<int>(), 0);
  EXPECT_GE(result("sandbox_drape")["edges"].size(), 2);
  EXPECT_TRUE(result("sandbox_add_detail").contains("vertex"));
  EXPECT_TRUE(result("sandbox_flip_edge").contains("edge"));
  // The shed moves as a whole, and so do the path's lines.
  EXPECT_EQ(result("toggle_relief"),
            (Json{{"on", false}, {"changed", true}, {"terrains", 1}, {"followed", 1}, {"moved", 2}}));
  EXPECT_EQ(result("toggle_relief", 1)["on"], true);
}

}  // namespace
}  // namespace qm
