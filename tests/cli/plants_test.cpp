/*
 * Plants a garden by several commands, some of them inside a turned and stretched group, saves it,
 * opens it again and exports the plant list. The test adds up the plants from the answers, and a
 * Python script compares that sum and each species' figures with the CSV. Because the list is made
 * after `new` and `open`, it also shows that the plants survive the file. The order of the
 * commands matters, since face ids and result positions are written out.
 */
#include <fstream>
#include <numeric>

#include "cli/cli_test.h"

namespace qm {
namespace {

// Builds an `execute` call; commands without params get an empty object.
CliTest::ToolCall command(std::string_view id, Json params = Json::object()) {
  return {"execute", {{"command", id}, {"params", std::move(params)}}};
}

struct Plants : CliTest {};

TEST_F(Plants, AGardenIsPlantedSavedOpenedAndListed) {
  // The 2 by 2 m rectangle lies inside the 6 by 4 m one, which leaves 24 − 4 = 20 m² around it for
  // the ground cover.
  const std::vector<ToolCall> planting{
      command("place_plant", {{"species", "acer-campestre"}, {"position", {"1m", "1m", 0}}}),
      command("scatter_plants", {{"species", "lavandula-angustifolia"}, {"line", {{0, "3m", 0}, {"5m", "3m", 0}}}}),
      command("rectangle", {{"corner", {"12m", "1m", 0}}, {"size", {"2m", "2m"}}}),
      command("rectangle", {{"corner", {"10m", 0, 0}}, {"size", {"6m", "4m"}}}),
      command("scatter_plants", {{"species", "vinca-minor"}, {"face", "f32"}, {"spacing", "50cm"}}),
      command("garden_hedge", {{"line", {{0, "6m", 0}, {"4m", "6m", 0}, {"4m", "9m", 0}}}}),
      command("existing_tree", {{"species", "quercus-robur"}, {"position", {"20m", "10m", 0}}, {"height", "12m"}}),
      // The same inside a group that is turned and stretched.
      command("place_plant", {{"species", "betula-pendula"}, {"position", {"30m", 0, 0}}}),
      command("make_group"),
      command("scale", {{"factor", {2, 1.5, 1}}, {"center", {"30m", 0, 0}}}),
      command("rotate", {{"angle", 30}, {"center", {"30m", 0, 0}}}),
      command("edit_group"),
      command("scatter_plants", {{"species", "geranium-rozanne"}, {"line", {{0, "1m", 0}, {"3m", "1m", 0}}}}),
      command("garden_hedge", {{"species", "taxus-hedge"}, {"line", {{0, "2m", 0}, {"2m", "2m", 0}, {"2m", "4m", 0}}}}),
      command("existing_tree", {{"species", "tilia-cordata"}, {"position", {"1m", "-2m", 0}}, {"age", 15}}),
      command("close_group"),
      command("garden_time", {{"years", 5}, {"month", "April"}}),
      command("save", {{"path", "garden.qmo"}}),
      command("new"),
      command("open", {{"path", "garden.qmo"}}),
      command("plant_schedule", {{"path", "plants.csv"}}),
      command("plant_library"),
  };
  const std::vector<Json> results = call_tools("", planting);
  // Stops here if an answer is missing, because the loop pairs results with commands by position.
  ASSERT_EQ(results.size(), planting.size());
  std::uint64_t planted = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Json answer = answer_in(results[i]);
    const std::string& id = planting[i].arguments["command"].get_ref<const std::string&>();
    if (id == "place_plant") planted += 1;
    // Scattered plants and hedges report how many they placed, while a single plant counts as one.
    // Existing trees are left out on purpose of the sum, so the list fails the check if it
    // includes them.
    if (id == "scatter_plants" || id == "garden_hedge") planted += answer["count"].get<std::uint64_t>();
  }
  // Result 4 is the scatter over face f32. At 50 cm a square grid gives 4 plants to the square
  // metre, so about 80 on 20 m², close to the 83 expected.
  EXPECT_EQ(answer_in(results[4])["count"], 83);
  // The face and the two single plants make 85, so the lines and hedges must add at least 16 more.
  EXPECT_GT(planted, 100u);
  {
    // The inner block ends the stream's life, so the library is fully on disk before Python reads
    // it.
    std::ofstream library(folder.path() + "/library.json");
    library << json::compact(answer_in(results.back())["species"]);
  }

  // Another reader of the list: Python's, against the library as the program gives it.
  const std::string check = fmt::format(R"(python3 - <<'END'
import csv, json, sys
library = {{s["botanical"]: s for s in json.load(open("library.json"))}}
rows = list(csv.reader(open("plants.csv", newline="", encoding="utf-8")))
header = "botanical_name,common_name,type,count,spacing_m,planting_height_m,planting_spread_m,mature_height_m,mature_spread_m,years_to_maturity,foliage,flowering_months,planted_years".split(",")
assert rows[0] == header, rows[0]
assert all(len(row) == 13 for row in rows), rows
assert sum(int(row[3]) for row in rows[1:]) == {}, sum(int(row[3]) for row in rows[1:])
for row in rows[1:]:
    species = library[row[0]]
    assert row[1] == species["common"] and row[2] == species["type"], row
    for column, key in zip(row[4:10], ["spacing", "planting_height", "planting_spread", "height", "spread", "years"]):
        assert float(column) == round(species[key], 2), (row, key)
    assert row[10] == species["foliage"] and row[11] == species["flowering"], row
END)",
                                        planted);
  // The script went through fmt::format to receive the sum, so braces meant for Python are doubled
  // in it, and any new ones must be too.
  const Ran ran = shell(check);
  EXPECT_EQ(ran.status, 0) << ran.errors;
}

}  // namespace
}  // namespace qm
