/*
 * Counts the plants placed in a model, writes them as CSV and checks the text down to quoting and
 * number format. Plants reach the model through plant, which gets a definition for a species and
 * planting year, and place, which adds instances of it. plant_schedule_rows then groups the
 * instances by species, and planting_csv turns the rows into lines. One test hands quoted fields
 * to Python's csv reader, so it needs python3 on the path.
 */
#include "model/garden/planting_list.h"

#include <cstdio>
#include <fstream>

#include <gmock/gmock.h>

#include "base/text.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/tags.h"
#include "model/garden/plant_counts.h"
#include "model/garden/plant_definitions.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends this
// helper, not the test that called it.
void place(Model& model, DefinitionId definition, int times, Owner owner = {}) {
  for (int i = 0; i < times; ++i) ASSERT_TRUE(add_instance(model, owner, definition, Mat4{}));
}

DefinitionId plant(Model& model, std::string_view species, double planted = 0) {
  return ensure_plant_definition(model, species, {}, planted).value();
}

TEST(PlantingList, CountsPlantsBySpeciesInLibraryOrder) {
  Model model;
  EXPECT_THAT(plant_schedule_rows(model), IsEmpty());
  EXPECT_EQ(planting_csv({}),
            "botanical_name,common_name,type,count,spacing_m,planting_height_m,planting_spread_m,mature_height_m,"
            "mature_spread_m,years_to_maturity,foliage,flowering_months,planted_years\n");

  // The shrub goes in first but is listed after the maple, so rows don't follow the order of
  // placing.
  place(model, plant(model, "viburnum-tinus"), 1);
  place(model, plant(model, "acer-campestre", 3), 2);
  place(model, plant(model, "acer-campestre", 0), 4);
  // A planting year this close to 0 merges with it: the row counts 2 + 4 + 1 = 7 maples but lists
  // only the years 0 and 3.
  place(model, plant(model, "acer-campestre", 1e-10), 1);
  // Planted at -20, the oaks get no row in the schedule, yet count_plant_instances still counts
  // all three.
  place(model, plant(model, "quercus-robur", -20), 3);
  // Three plants in a group placed twice, one of them hidden away on a hidden tag.
  const DefinitionId group = add_definition(model, "Bed", DefinitionKind::Group).value();
  place(model, plant(model, "geranium-rozanne"), 3, Owner{group});
  const TagId hidden = add_tag(model.tags, "Hidden", {}).value();
  ASSERT_TRUE(set_tag_visible(model.tags, hidden, false));
  // Hides just the first instance; the break also ends the walk before the changed container is
  // read again.
  for (const auto& [id, instance] : find_definition(model, group)->entities.instances) {
    definition_mut(model, group).value()->entities.instances.at_mut(id).tag = hidden;
    break;
  }
  place(model, group, 2);

  const auto rows = plant_schedule_rows(model);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].species->id, "acer-campestre");
  EXPECT_EQ(rows[0].count, 7u);
  EXPECT_THAT(rows[0].planted, ElementsAre(0, 3));
  EXPECT_EQ(rows[1].species->id, "viburnum-tinus");
  EXPECT_EQ(rows[2].species->id, "geranium-rozanne");
  // Each of the two placings counts the three plants inside, and the hidden one counts too.
  EXPECT_EQ(rows[2].count, 6u);
  EXPECT_EQ(count_plant_instances(model), 7u + 1u + 3u + 6u);

  // The header is 172 characters long, so the text starts at its line break. The rows are passed
  // in reverse to show that the writer keeps the order it is given.
  EXPECT_EQ(planting_csv({rows[1], rows[0]}).substr(172),
            "\nViburnum tinus,Laurustinus,shrub,1,1.5,0.4,0.35,3,3,10,evergreen,12-4,0\n"
            "Acer campestre,Field maple,tree,7,6,2,0.6,10,8,30,deciduous,,0;3\n");
}

TEST(PlantingList, QuotesOnlyWhatNeedsIt) {
  // Single quotes and spaces need no quoting; a comma, double quote, line feed or carriage return
  // does, and inner double quotes are doubled.
  EXPECT_EQ(csv_field("Geranium 'Rozanne'"), "Geranium 'Rozanne'");
  EXPECT_EQ(csv_field("a, b"), "\"a, b\"");
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(csv_field("cr\r"), "\"cr\r\"");
}

TEST(PlantingList, QuotedFieldsReadBackAsTheyWere) {
  const std::vector<std::string> texts{"a, b", "say \"hi\"", "two\nlines", "\"", "plain", "cr\r\nlf"};
  std::string line;
  for (const std::string& text : texts) line += (line.empty() ? "" : ",") + csv_field(text);
  const std::string path = testing::TempDir() + "fields.csv";
  // Binary mode here and newline='' in the script keep both sides from translating line ends,
  // which would alter the text holding a carriage return and line feed.
  std::ofstream(path, std::ios::binary) << line << "\n";
  // Python's reader gives the texts back, joined by a byte that none of them holds.
  const std::string script = fmt::format(
      "python3 -c \"import csv,sys; sys.stdout.write('\\x01'.join(next(csv.reader(open('{}', newline='')))))\"", path);
  FILE* pipe = popen(script.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string read;
  // The result stays an int until it is compared, so a byte of 255 can't be taken for EOF.
  for (int c; (c = std::fgetc(pipe)) != EOF;) read += static_cast<char>(c);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(read, join(texts, "\x01"));
}

TEST(PlantingList, WritesShortNumbers) {
  // Numbers round to two decimals and lose trailing zeros, and a tiny negative gives "0" without a
  // sign.
  const std::pair<double, std::string_view> cases[]{{0.45, "0.45"}, {0.40, "0.4"},  {6, "6"},     {0.004, "0"},
                                                    {-0.001, "0"},  {-2.5, "-2.5"}, {150, "150"}, {0.06, "0.06"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(format_short_number(value), text) << value;
}

}  // namespace
}  // namespace qm
