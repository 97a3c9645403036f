#include <filesystem>
#include <fstream>
#include <regex>

#include <fmt/format.h>

#include "base/file.h"
#include "base/tests/fixtures/sanitizers.h"
#include "base/text.h"
#include "cli/cli_test.h"
#include "cli/site_scene.h"
#include "fixtures/running_window.h"
#include "geo/tests/fixtures/geo_services.h"
#include "geom/vec.h"
#include "io/native/model_file.h"
#include "model/components/definitions.h"
#include "model/core/attributes.h"

// The day's work of examples/garden-day.txt, through the MCP server on its own and in the window.
namespace qm {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;

/// The steps that only the window has: the render window and the extensions.
bool needs_window(std::string_view command) {
  const bool render_window = command.starts_with("render_") && command != "render_photo";
  return render_window || command.starts_with("extensions.") || command.starts_with("ext.");
}

struct GardenDay : CliTest {
  GardenDay() {
    scene::serve_site(services.server, scene::kFlanders);
    std::filesystem::copy("../examples/stair_generator", folder / "stair_generator",
                          std::filesystem::copy_options::recursive);
    const Ran zipped = shell("cd stair_generator && zip -qr ../stair_generator.zip .");
    EXPECT_EQ(zipped.status, 0) << zipped.errors;
    std::ifstream file("../examples/garden-day.txt");
    calls = command_calls(std::string(std::istreambuf_iterator<char>(file), {}));
  }

  /// The answers to every call of `command`, in the example's order.
  std::vector<Json> answers(std::string_view command) const {
    std::vector<Json> found;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].arguments["command"] == command) found.push_back(answer_in(results.at(i)));
    }
    return found;
  }
  Json answer(std::string_view command) const { return answers(command).at(0); }
  const ToolCall& call_of(std::string_view command) const {
    return *std::ranges::find(calls, command, [](const ToolCall& c) { return c.arguments["command"]; });
  }

  Ran run_python(std::string_view program) const {
    return shell(std::string("/usr/bin/python3 - <<'END'\n").append(program).append("\nEND"));
  }

  /// What each step made, as its answer and its files tell; the same with and without the window.
  void check_the_day(bool window) const {
    ASSERT_EQ(results.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::string command = calls[i].arguments["command"];
      if (needs_window(command) && !window) {
        EXPECT_EQ(error_in(results[i]), fmt::format("unknown command `{}`", command));
      } else {
        EXPECT_EQ(error_in(results[i]), "") << command;
      }
    }

    // The site: the address found, the plot of two parcels, the house and the shed on it, the tree found there.
    EXPECT_EQ(answer("geocode")["places"][0]["x"], scene::kFlanders.origin.x + 30);
    const Json site = answer("map_capture");
    EXPECT_EQ(site["parcel"]["ids"], Json({"WEST-1", "EAST-2"}));
    EXPECT_NEAR(site["parcel"]["area"].get<double>(), 34 * 60 + 10 * 35, 1e-6);
    EXPECT_EQ(site["existing"], Json({{"buildings", 2}, {"trees", 1}}));
    EXPECT_EQ(site["terrain"]["group"], "i1");

    // The ground: the bank is all fill; the terrace is levelled where the ground falls both ways under it.
    const Json bank = answer("garden_raise_lower");
    EXPECT_GT(bank["fill_m3"].get<double>(), 10);
    EXPECT_NEAR(bank["cut_m3"].get<double>(), 0, 1e-9);
    const Json terrace = answer("garden_grade");
    EXPECT_NEAR(terrace["pad_area_m2"].get<double>(), 10 * 4, 1e-9);
    EXPECT_GT(terrace["cut_m3"].get<double>(), 0.5);
    EXPECT_GT(terrace["fill_m3"].get<double>(), 0.5);
    EXPECT_NEAR(terrace["net_m3"].get<double>(), terrace["fill_m3"].get<double>() - terrace["cut_m3"].get<double>(),
                1e-9);

    const Json pond = answer("pond");
    EXPECT_EQ(pond["kind"], "natural");
    EXPECT_GT(pond["water_volume_m3"].get<double>(), 1);
    EXPECT_LT(pond["water_area_m2"].get<double>(), 6 * 5);
    EXPECT_NEAR(answer("garden_path")["plan_area_m2"].get<double>(), 1.2 * 16.2, 1e-9);
    // The steps climb the bank at a comfortable pitch, so their answer warns of nothing; the wall beside them holds it.
    const Json steps = answer("garden_steps");
    EXPECT_GE(steps["count"].get<int>(), 3);
    EXPECT_LE(steps["riser_m"].get<double>(), 0.19);
    EXPECT_NEAR(steps["tread_m"].get<double>() * steps["count"].get<int>(), 1.4, 1e-9);
    EXPECT_EQ(steps["warnings"], Json::array());
    const Json wall = answer("garden_retaining_wall");
    EXPECT_NEAR(wall["length_m"].get<double>(), 7, 1e-9);
    EXPECT_GT(wall["max_height_m"].get<double>(), 0.3);

    // Planting: a beech plant every 40 cm along the 28 m hedge, a lime kept, two beds filled.
    EXPECT_EQ(answer("garden_hedge")["count"], 28 / 0.4 + 1);
    const Json lime = answer("existing_tree");
    EXPECT_EQ(lime["existing"], true);
    EXPECT_NEAR(lime["height_now"].get<double>(), 8, 1e-9);
    const std::vector<Json> beds = answers("scatter_plants");
    ASSERT_EQ(beds.size(), 2u);
    for (const Json& bed : beds) EXPECT_GT(bed["count"].get<int>(), 20);
    const std::vector<Json> lavender = answers("plant_info");
    ASSERT_EQ(lavender.size(), 2u);
    EXPECT_EQ(lavender[0]["species"], "lavandula-angustifolia");
    EXPECT_LT(lavender[0]["height_now"].get<double>(), lavender[1]["height_now"].get<double>());
    EXPECT_NEAR(lavender[1]["height_now"].get<double>(), lavender[1]["height_mature"].get<double>(), 1e-9);
    EXPECT_NE(folder.read("garden-day-planted.png"), folder.read("garden-day-ten-years.png"));

    std::vector<double> zone_areas;
    for (const Json& zone : answers("garden_zone")) zone_areas.push_back(zone["area_m2"]);
    EXPECT_THAT(zone_areas, testing::Pointwise(testing::DoubleNear(1e-9), std::vector<double>{8 * 9, 10 * 4, 6 * 4}));

    // At 50.85° N the sun is up for some 16.4 hours at midsummer and 7.9 at midwinter.
    const std::vector<Json> sun = answers("sun_hours");
    ASSERT_EQ(sun.size(), 2u);
    EXPECT_EQ(sun[0]["cells"], 8 * 9);
    EXPECT_EQ(sun[0]["zones"][0]["name"], "Lawn");
    const double june = sun[0]["mean_hours"], december = sun[1]["mean_hours"];
    EXPECT_GT(june, 8);
    EXPECT_LT(june, 16.5);
    EXPECT_GT(december, 0);
    EXPECT_LT(december, 8);

    const std::vector<Json> designs = answers("garden_design");
    ASSERT_EQ(designs.size(), 2u);
    EXPECT_EQ(designs[0]["style"], "modern");
    EXPECT_EQ(designs[1]["style"], "cottage");
    EXPECT_EQ(call_of("design_use").arguments["params"]["id"], designs[1]["group"]);
    EXPECT_EQ(answer("design_use")["used"], "Design: Cottage");
    // Taken back, the proposals are there again as they were before; taken over again, the saved garden below shows.
    const std::vector<Json> proposals = answers("design_list");
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[0]["proposals"].size(), 2u);
    EXPECT_EQ(proposals[1], proposals[0]);
    EXPECT_EQ(answer("redo")["redone"], answer("undo")["undone"]);

    // The drawings and the lists, as other programs read them.
    const Json sheet = answer("plan_sheet");
    EXPECT_EQ(sheet["zones"], 3);
    const Ran text = shell("pdftotext garden-day-plan.pdf -");
    EXPECT_THAT(text.output,
                AllOf(HasSubstr("Legend"), HasSubstr(fmt::format("Scale 1:{} (A3)", sheet["scale"].get<int>())),
                      HasSubstr("Lawn"), HasSubstr("Rue Neuve 1")));
    const Ran lists = run_python(fmt::format(R"py(
import csv
plants = {{row["botanical_name"]: row for row in csv.DictReader(open("garden-day-plants.csv", encoding="utf-8"))}}
assert int(plants["Fagus sylvatica (hedge)"]["count"]) >= 71, plants.keys()
assert int(plants["Geranium 'Rozanne'"]["count"]) >= {}, plants.keys()
assert "Tilia cordata" not in plants, "a kept tree is not planted"
rows = list(csv.DictReader(open("garden-day-quantities.csv", encoding="utf-8")))
quantity = {{(row["category"], row["measure"]): float(row["quantity"]) for row in rows}}
assert quantity[("retaining wall", "length")] == 7, quantity
assert quantity[("earthworks", "cut")] > 0 and quantity[("earthworks", "fill")] > 0, quantity
assert quantity[("steps", "steps")] >= {}, quantity
)py",
                                             beds[1]["count"].get<int>(), steps["count"].get<int>()));
    EXPECT_EQ(lists.status, 0) << lists.errors;

    const Json photo = answer("render_photo");
    EXPECT_EQ(photo["stopped"], false);
    EXPECT_GT(photo["triangles"].get<int>(), 10'000);
    EXPECT_EQ(picture("garden-day-photo.png").width, 160u);
    const Json matched = answer("match_photo_new");
    ASSERT_EQ(matched["solved"], true);
    const Json& eye = matched["solution"]["camera"]["eye"];
    EXPECT_NEAR(distance(Vec3{eye[0], eye[1], eye[2]}, Vec3{-40, -25, 25} * scene::kM), 0, 1e-4 * scene::kM)
        << eye.dump();

    // Saved, opened again, and written for other programs.
    EXPECT_EQ(answer("open")["instances"], answer("model_info")["counts"]["instances"]);
    const Model saved = load_model_file(read_file_limited(folder / "garden-day.qmo", 1 << 30).value()).value().model;
    EXPECT_TRUE(design_proposals_in(saved).empty());
    // The proposals that were removed or taken over leave no group of theirs in the file.
    const auto placed = placement_counts(saved);
    for (const auto& [id, definition] : saved.definitions) {
      EXPECT_TRUE(placed.contains(id) || !definition.is_group) << definition.name;
    }
    EXPECT_EQ(
        std::get<std::string>(lookup_attribute(saved.attributes, WholeModel{}, "quillmere.design", "used")->value),
        "cottage");
    EXPECT_THAT(terrain_gradings_in(saved), AllOf(Contains("Pond"), Contains("Steps")));
    const Ran dxf = run_python(R"(
import ezdxf
drawing = ezdxf.readfile("garden-day.dxf")
assert len(drawing.modelspace()) > 1000, len(drawing.modelspace()))");
    EXPECT_EQ(dxf.status, 0) << dxf.errors;
    const Ran dae = shell("assimp info garden-day.dae");
    EXPECT_EQ(dae.status, 0) << dae.errors;
    EXPECT_THAT(dae.output, HasSubstr("Meshes:"));
    const Ran kmz = shell("unzip -l garden-day.kmz");
    EXPECT_THAT(kmz.output, AllOf(HasSubstr("doc.kml"), HasSubstr(".dae")));
    // The model's origin, 30 m west and 30 m south of the address, is where the model stands on the map.
    const std::string kml = shell("unzip -p garden-day.kmz doc.kml").output;
    std::smatch place;
    ASSERT_TRUE(std::regex_search(kml, place, std::regex("<longitude>([-0-9.e]+)</longitude><latitude>([-0-9.e]+)<")))
        << kml;
    EXPECT_NEAR(std::stod(place[2]), 50.85 - 30.0 / 111'250, 1e-5);
    EXPECT_NEAR(std::stod(place[1]), 4.35 - 30.0 / (111'320 * std::cos(50.85 * scene::kPi / 180)), 1e-5);
    // North on the Flemish grid turns from true north by the cone constant of its projection times the longitude
    // east of its central meridian, 4°22'02.952" E; the placemark turns the model back by as much.
    ASSERT_TRUE(std::regex_search(kml, place, std::regex("<heading>([-0-9.e]+)</heading>"))) << kml;
    EXPECT_NEAR(std::stod(place[1]), 0.7716421928 * (4.35 - (4 + 22 / 60.0 + 2.952 / 3600)), 1e-9);

    // Each export, read on its own and read back by the program, against the model as the answers describe it.
    const Json day{{"model_info", answer("model_info")},
                   {"wall", wall},
                   {"steps", steps},
                   {"path", answer("garden_path")},
                   {"scale", sheet["scale"]}};
    folder.write("day.json", day.dump());
    const Ran exports = shell(
        fmt::format(R"(/usr/bin/python3 "{}" "$0")", std::filesystem::absolute("cli/garden_day_exports.py").string()));
    EXPECT_EQ(exports.status, 0) << exports.output << exports.errors;
  }

  GeoServices services;
  std::vector<ToolCall> calls;
  std::vector<Json> results;
};

TEST_F(GardenDay, OnItsOwnEveryStepButTheWindowsMakesWhatItSays) {
  results = call_tools("--root .", calls);
  check_the_day(false);
}

TEST_F(GardenDay, InTheWindowTheSameAndARenderOnTheGraphicsCard) {
  if (under_a_sanitizer()) GTEST_SKIP() << "under a sanitizer the biggest steps take longer than the port waits";
  const VirtualDesktop desktop;
  RunningWindow window(desktop, {}, services.environment());
  const std::string connect = fmt::format("--root . --connect 127.0.0.1:{}", window.port);
  const auto at = [&](std::string_view command) { return calls.begin() + (&call_of(command) - calls.data()); };
  const auto more = [&](std::vector<ToolCall>::const_iterator from, std::vector<ToolCall>::const_iterator to) {
    for (Json& result : call_tools(connect, {from, to})) results.push_back(std::move(result));
  };
  // The agent's step is the newest step of the window's history: the user takes it back, and forward again, with
  // the keys.
  const auto extension_step = at("ext.stair_generator.make_stairs");
  more(calls.begin(), extension_step);
  const Json before = window.call("model.inspect");
  more(extension_step, extension_step + 1);
  const Json made = window.call("model.inspect");
  EXPECT_EQ(made["undo"].size(), before["undo"].size() + 1);
  EXPECT_NE(made["counts"], before["counts"]);
  const auto model_of = [](const Json& inspected) {
    Json model;
    for (const char* part : {"counts", "bounds", "definitions", "materials", "tags"}) model[part] = inspected[part];
    return model.dump();
  };
  window.press_keys({"ctrl+z"});
  window.settle();
  EXPECT_EQ(model_of(window.call("model.inspect")), model_of(before));
  window.press_keys({"ctrl+y"});
  window.settle();
  EXPECT_EQ(model_of(window.call("model.inspect")), model_of(made));
  // The picture is kept once the render window has finished it.
  const auto save = at("render_save");
  more(extension_step + 1, save);
  wait_until("the end of the render", [&] { return !window.run("render_status")["running"].get<bool>(); });
  more(save, calls.end());
  check_the_day(true);

  // The render on the graphics card is of the garden with the proposal taken over.
  EXPECT_GT(&call_of("render_start"), &call_of("design_use"));
  const Json render = window.run("render_status");
  EXPECT_EQ(render["error"], nullptr);
  EXPECT_EQ(render["device"], "gpu");
  EXPECT_EQ(render["done"], true);
  EXPECT_EQ(picture("garden-day-render.png").width, 160u);
  const Json stairs = answer("ext.stair_generator.make_stairs");
  EXPECT_EQ(stairs["steps"], 3);
  EXPECT_THAT(answer("extensions.install")["error"], nullptr);
  // A second run of the day in the same window installs the generator again over the first.
  EXPECT_EQ(error_in(call_tools(connect, {call_of("extensions.install")}).at(0)), "");
  EXPECT_EQ(window.inspect("/file/name"), "garden-day.qmo");
}

}  // namespace
}  // namespace qm
