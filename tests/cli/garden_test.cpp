#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>

#include "base/file.h"
#include "cli_test.h"
#include "geom/aabb.h"
#include "io/native/model_file.h"
#include "io/stl/write_stl.h"
#include "model/components/instances.h"
#include "model/core/model.h"
#include "model/solids/volume.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kMetre = kInchesPerMeter;
constexpr double kCubicMetre = kMetre * kMetre * kMetre;
constexpr double kRise = 0.4;  // of the example's ground, per metre up the plot

/// What admesh makes of an STL file: whether it is closed as it stands, and the volume it measures.
struct Verdict {
  bool closed = false;
  double volume = 0;
  std::string report;
};

struct GardenExample : CliTest {
  Verdict admesh(const std::string& file) const {
    const Ran ran = shell(fmt::format("admesh '{}'", file));
    const auto number = [&](const char* label) {
      std::smatch match;
      const std::regex pattern(std::string(label) + R"(\s*:\s*(-?[0-9.]+))");
      return std::regex_search(ran.output, match, pattern) ? std::stod(match[1]) : -1;
    };
    Verdict verdict{.volume = number("Volume"), .report = ran.output};
    verdict.closed = ran.status == 0 && ran.output.find("All facets connected") != std::string::npos &&
                     number("Number of parts") == 1;
    for (const char* label : {"Edges fixed", "Facets removed", "Facets added", "Facets reversed", "Backwards edges"}) {
      if (number(label) != 0) verdict.closed = false;
    }
    return verdict;
  }

  /// The definition's own faces, placed by `transform` in a model of their own, as an STL file in millimetres.
  std::string export_alone(const Model& garden, DefinitionId id, const Mat4& transform) const {
    Model alone = garden;
    for (const InstanceId instance : alone.root.instances.ids()) alone.root.instances.remove(instance);
    Entities& entities = definition_mut(alone, id).value()->entities;
    for (const InstanceId part : entities.instances.ids()) entities.instances.remove(part);
    add_instance(alone, Owner{}, id, transform).value();
    const Bytes stl = write_stl(alone, {.name = "part", .unit = LengthUnit::Millimeter}).value();
    return folder.write(fmt::format("d{}.stl", id.value),
                        std::string_view(reinterpret_cast<const char*>(stl.data()), stl.size()));
  }
};

std::vector<CliTest::ToolCall> example_calls() {
  std::ifstream file("../examples/garden.txt");
  return command_calls(std::string(std::istreambuf_iterator<char>(file), {}));
}

TEST_F(GardenExample, EverySolidIsClosedWithTheVolumeOfItsGeometry) {
  std::filesystem::copy("../examples/garden.txt", folder.path());
  const Json report = json::parse(cli("run --script garden.txt --out garden.qmo")).value();
  EXPECT_EQ(report["errors"], Json::array());
  EXPECT_EQ(report["ok"], example_calls().size());
  const Bytes bytes = read_file_limited(folder / "garden.qmo", 1 << 30).value();
  const Model garden = load_model_file(bytes).value().model;

  // Each element, and each part of it, exported alone.
  std::map<std::string, double> volumes;
  for (const auto& [id, instance] : garden.root.instances) {
    const ComponentDefinition& element = *find_definition(garden, instance.definition);
    if (!element.garden || std::holds_alternative<TerrainInfo>(*element.garden)) continue;
    // A pond's water, its liner and a pool's floor are surfaces; all else is a solid.
    const bool water = std::holds_alternative<PondInfo>(*element.garden);
    std::vector<DefinitionId> solids;
    if (!water) solids.push_back(instance.definition);
    for (const auto& [part_id, part] : element.entities.instances) {
      const std::string& name = find_definition(garden, part.definition)->name;
      if (!water || (name != "Liner" && name != "Floor")) solids.push_back(part.definition);
    }
    for (const DefinitionId id : solids) {
      const ComponentDefinition* solid = find_definition(garden, id);
      const Verdict verdict = admesh(export_alone(garden, id, instance.transform));
      EXPECT_TRUE(verdict.closed) << solid->name << " of " << element.name << "\n" << verdict.report;
      const double volume = entities_volume(solid->entities) / kCubicMetre;
      EXPECT_NEAR(verdict.volume / 1e9, volume, 1e-5 * volume + 1e-9) << solid->name;
      volumes[solid->name] = volume;
    }
  }
  // 11 steps of 1.6 m / 11 over a soffit one riser below their pitch: 1.5 risers deep on average.
  EXPECT_NEAR(volumes["Steps"], 1.5 * 1.2 * 4 * 1.6 / 11, 1e-9);
  EXPECT_NEAR(volumes["Ramp"], 1.2 * 0.15 * std::hypot(6, 1), 1e-9);
  EXPECT_NEAR(volumes["Cap"], (0.2 + 2 * 0.03) * 0.05 * 8, 1e-9);
  EXPECT_NEAR(volumes["Path"], 10 * 0.9 * 0.05, 1e-9);
  // The wall runs from 300 mm below the ground in front to 100 mm above the levelled ground behind.
  EXPECT_GT(volumes["Retaining Wall"], 0.2 * 8 * 0.4);
  EXPECT_GT(volumes["Edging"], 0);
  EXPECT_GT(volumes["Walls"], 0);
  EXPECT_GT(volumes["Coping"], 0);
}

/// The faces of `definition`, placed by `transform`, as one mesh in the model.
TerrainMesh placed_mesh(const Model& model, DefinitionId definition, const Mat4& transform) {
  const Entities& entities = find_definition(model, definition)->entities;
  TerrainMesh mesh = terrain_mesh_from_faces(entities, entities.faces.ids()).value();
  for (Vec3& p : mesh.points) p = mat4_transform_point(transform, p);
  return mesh;
}

TEST_F(GardenExample, LaterElementsLeaveTheGroundOfEarlierOnesAlone) {
  // Each pond's liner and pool's floor was laid 5 mm over the dug ground; when the garden is done the ground under
  // them must still be there, neither cut away by a later grading nor standing through them.
  std::filesystem::copy("../examples/garden.txt", folder.path());
  cli("run --script garden.txt --out garden.qmo");
  const Model garden = load_model_file(read_file_limited(folder / "garden.qmo", 1 << 30).value()).value().model;
  std::optional<TerrainMesh> terrain;
  std::vector<TerrainMesh> linings;
  for (const auto& [id, instance] : garden.root.instances) {
    const ComponentDefinition& element = *find_definition(garden, instance.definition);
    if (element.garden && std::holds_alternative<TerrainInfo>(*element.garden)) {
      terrain = placed_mesh(garden, instance.definition, instance.transform);
    }
    if (!element.garden || !std::holds_alternative<PondInfo>(*element.garden)) continue;
    for (const auto& [part_id, part] : element.entities.instances) {
      const std::string& name = find_definition(garden, part.definition)->name;
      if (name == "Liner" || name == "Floor") {
        linings.push_back(placed_mesh(garden, part.definition, instance.transform * part.transform));
      }
    }
  }
  ASSERT_TRUE(terrain);
  const TerrainIndex ground(*terrain);
  ASSERT_EQ(linings.size(), 2u);
  for (const TerrainMesh& lining : linings) {
    const TerrainIndex over(lining);
    Aabb2 box;
    for (const Vec3& p : lining.points) box.add({p.x, p.y});
    int sampled = 0;
    for (double x = box.min.x + 0.013; x < box.max.x; x += 0.05 * kMetre) {
      for (double y = box.min.y + 0.017; y < box.max.y; y += 0.05 * kMetre) {
        const auto top = over.height({x, y});
        const auto below = ground.height({x, y});
        if (!top || !below) continue;
        ++sampled;
        ASSERT_NEAR(top->second - below->second, 0.005 * kMetre, 1e-6) << x / kMetre << ", " << y / kMetre;
      }
    }
    EXPECT_GT(sampled, 500);
  }
}

TEST_F(GardenExample, EachResultAgreesWithTheGeometry) {
  const std::vector<ToolCall> calls = example_calls();
  const std::vector<Json> results = call_tools("", calls);
  ASSERT_EQ(results.size(), calls.size());
  const auto result = [&](std::string_view command) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].arguments["command"] == command) return answer_in(results[i]);
    }
    return Json{};
  };
  const Json steps = result("garden_steps");
  EXPECT_EQ(steps["count"], 11);
  EXPECT_NEAR(steps["riser_m"].get<double>() * 11, 4 * kRise, 1e-9);
  EXPECT_NEAR(steps["tread_m"].get<double>() * 11, 4, 1e-9);
  EXPECT_EQ(steps["warnings"], Json::array());
  // The corridor is graded to the pitch, which is the slope's own: no soil moves but for rounding.
  EXPECT_NEAR(steps["cut_m3"].get<double>(), 0, 1e-6);
  EXPECT_NEAR(steps["fill_m3"].get<double>(), 0, 1e-6);

  const Json terrace = result("garden_grade");
  EXPECT_NEAR(terrace["pad_area_m2"].get<double>(), 9.5 * 3, 1e-9);
  // Levelled at the mean height of the even slope under it, it cuts as much as it fills.
  EXPECT_NEAR(terrace["cut_m3"].get<double>(), terrace["fill_m3"].get<double>(),
              0.01 * terrace["cut_m3"].get<double>());

  // The pool's water stands 50 mm below its rim, inside walls of 150 mm, 1.2 m deep.
  const Json pool = result("pool");
  EXPECT_NEAR(pool["water_area_m2"].get<double>(), 2.7 * 1.3, 1e-9);
  EXPECT_NEAR(pool["water_volume_m3"].get<double>(), 2.7 * 1.3 * 1.15, 1e-9);
  EXPECT_NEAR(pool["coping_m"].get<double>(), 2 * (3 + 1.6), 1e-9);
  // The pond's water is a frustum 250 mm deep under banks of 1:3, from 4.1 by 1.9 m at the water line.
  const Json pond = result("pond");
  EXPECT_NEAR(pond["water_area_m2"].get<double>(), 4.1 * 1.9, 1e-9);
  const double frustum = 0.25 / 6 * (4.1 * 1.9 + 4 * 3.35 * 1.15 + 2.6 * 0.4);
  EXPECT_NEAR(pond["water_volume_m3"].get<double>(), frustum, 0.02 * frustum);

  const Json ramp = result("garden_ramp");
  EXPECT_NEAR(ramp["slope_percent"].get<double>(), 100 * kRise / std::hypot(6, 1), 1e-9);
  EXPECT_NEAR(ramp["length_m"].get<double>(), std::hypot(6, 1), 1e-9);
  // Cut to the slab's underside, 150 mm under the ground: 1.2 m wide, and its batters.
  EXPECT_GT(ramp["cut_m3"].get<double>(), 1.2 * 0.15 * std::hypot(6, 1));

  const Json wall = result("garden_retaining_wall");
  EXPECT_EQ(wall["side"], "left");
  EXPECT_NEAR(wall["length_m"].get<double>(), 8, 1e-9);
  // Levelled at the band's far edge, 1.6 m up the slope from the wall's line, and standing 100 mm above that over
  // the ground at its front face, 0.1 m down the slope.
  EXPECT_NEAR(wall["max_height_m"].get<double>(), 1.7 * kRise + 0.1, 0.02);
  EXPECT_LE(wall["face_area_m2"].get<double>(), 8 * wall["max_height_m"].get<double>() + 1e-9);
  EXPECT_GT(wall["face_area_m2"].get<double>(), 8 * 0.8 * wall["max_height_m"].get<double>());
  EXPECT_GT(wall["fill_m3"].get<double>(), 0);

  const Json path = result("garden_path");
  EXPECT_NEAR(path["plan_area_m2"].get<double>(), 9, 1e-9);
  EXPECT_NEAR(path["volume_m3"].get<double>(), 9 * 0.05, 1e-9);
  EXPECT_NEAR(path["edging_m"].get<double>(), 2 * 10 + 2 * 0.9 * std::hypot(1, kRise), 1e-6);
}

}  // namespace
}  // namespace qm
