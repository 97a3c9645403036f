/*
 * Checks the plant table from its text to its lookups. The parser turns comma-separated lines into
 * records and collects one message for a rejected row, then reads on. The shipped table must parse
 * without messages and keep its order, totals and names, since the lookups, filters and ordering
 * work on the records read from it. Cases on bad input build a valid row and replace a single
 * cell, so the error can come only from that cell.
 */
#include "model/garden/plant_library.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include <gmock/gmock.h>

#include "base/text.h"
#include "model/embedded.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::string_view kHeader =
    "id,botanical,common,type,habit,height_m,spread_m,years,foliage,spring,summer,autumn,winter,flowers,flower_color,"
    "bark,zone,sun,spacing_m\n";

/// A row that parses, with one cell replaced.
std::string row_with(std::size_t column, std::string_view cell) {
  // The cells run from 0 for the id to 18 for the spacing: 5 to 7 are height, spread and years, 9
  // to 12 the foliage colours, 13 the flowering months, 15 the bark, 16 the zone and 17 the sun.
  std::vector<std::string> cells{"x-1", "X one",     "X",       "tree",    "round",   "2", "1",
                                 "3",   "deciduous", "#112233", "#112233", "#112233", "-", "-",
                                 "-",   "#445566",   "5",       "full",    "1"};
  // A column past the end throws. The cell is not quoted, so a comma in it adds a column.
  cells.at(column) = cell;
  return join(cells, ",");
}

/// The error of one row, read after the header.
std::string row_error(std::size_t column, std::string_view cell) {
  const PlantLibraryParse parse = parse_plant_library(std::string(kHeader) + row_with(column, cell));
  // An empty result means that the row was accepted.
  return parse.errors.empty() ? "" : parse.errors.front();
}

TEST(PlantLibrary, HoldsItsSpeciesInTableOrder) {
  // The order counts as well as the content, because plant_library_order sorts by place in the
  // table. A species added to the table has to be added here, and the totals in the cases below
  // change with it.
  const std::vector<std::string> expected{"acer-campestre",
                                          "acer-palmatum",
                                          "betula-pendula",
                                          "carpinus-betulus",
                                          "fagus-sylvatica",
                                          "quercus-robur",
                                          "tilia-cordata",
                                          "prunus-avium",
                                          "malus-domestica",
                                          "sorbus-aucuparia",
                                          "amelanchier-lamarckii",
                                          "magnolia-soulangeana",
                                          "cercis-siliquastrum",
                                          "salix-chrysocoma",
                                          "ginkgo-biloba",
                                          "populus-italica",
                                          "pinus-sylvestris",
                                          "picea-abies",
                                          "taxus-baccata",
                                          "ilex-aquifolium",
                                          "buxus-sempervirens",
                                          "viburnum-opulus",
                                          "viburnum-tinus",
                                          "cornus-sibirica",
                                          "hydrangea-macrophylla",
                                          "rosa-rugosa",
                                          "lavandula-angustifolia",
                                          "rhododendron-catawbiense",
                                          "syringa-vulgaris",
                                          "buddleja-davidii",
                                          "forsythia-intermedia",
                                          "philadelphus-coronarius",
                                          "hamamelis-intermedia",
                                          "pieris-japonica",
                                          "spiraea-japonica",
                                          "sambucus-nigra",
                                          "corylus-avellana",
                                          "fagus-hedge",
                                          "carpinus-hedge",
                                          "taxus-hedge",
                                          "ligustrum-ovalifolium",
                                          "crataegus-hedge",
                                          "prunus-laurocerasus",
                                          "geranium-rozanne",
                                          "alchemilla-mollis",
                                          "nepeta-faassenii",
                                          "echinacea-purpurea",
                                          "rudbeckia-fulgida",
                                          "hosta-sieboldiana",
                                          "digitalis-purpurea",
                                          "salvia-nemorosa",
                                          "helleborus-hybridus",
                                          "hemerocallis",
                                          "anemone-hybrida",
                                          "paeonia-lactiflora",
                                          "achillea-millefolium",
                                          "leucanthemum-vulgare",
                                          "knautia-arvensis",
                                          "iris-pseudacorus",
                                          "miscanthus-sinensis",
                                          "calamagrostis-karl-foerster",
                                          "festuca-glauca",
                                          "pennisetum-alopecuroides",
                                          "stipa-tenuissima",
                                          "hakonechloa-macra",
                                          "vinca-minor",
                                          "hedera-helix",
                                          "thymus-serpyllum",
                                          "pachysandra-terminalis",
                                          "geranium-macrorrhizum",
                                          "ajuga-reptans",
                                          "euonymus-fortunei",
                                          "tree-unknown",
                                          "tree-columnar"};
  std::vector<std::string> ids;
  for (const PlantRecord& record : plant_library()) ids.push_back(record.id);
  EXPECT_EQ(ids, expected);
  // The library's records alone would not tell why a row is missing, so the embedded table is
  // parsed again and must give no message.
  EXPECT_THAT(parse_plant_library(embedded_file(model_embedded_files(), "garden/plants.csv")).errors, IsEmpty());
}

TEST(PlantLibrary, KeepsItsTotalsNamesAndColourCells) {
  std::map<PlantType, int> types;
  std::map<Foliage, int> foliage;
  std::set<std::string> commons;
  // Both start at the far end of the permitted zones, 1 to 13, so the first record replaces them.
  int lowest_zone = 13;
  int highest_zone = 1;
  for (const PlantRecord& record : plant_library()) {
    ++types[record.type];
    ++foliage[record.foliage];
    // find_plant also matches common names, so two species with the same one could not both be
    // found by it.
    EXPECT_TRUE(commons.insert(record.common).second) << record.common;
    lowest_zone = std::min<int>(lowest_zone, record.zone);
    highest_zone = std::max<int>(highest_zone, record.zone);
  }
  // The six types add up to 74 species, and so do the three kinds of foliage below.
  EXPECT_EQ(types, (std::map<PlantType, int>{{PlantType::Tree, 22},
                                             {PlantType::Shrub, 17},
                                             {PlantType::Perennial, 16},
                                             {PlantType::Grass, 6},
                                             {PlantType::Groundcover, 7},
                                             {PlantType::Hedge, 6}}));
  EXPECT_EQ(foliage,
            (std::map<Foliage, int>{{Foliage::Deciduous, 51}, {Foliage::Evergreen, 19}, {Foliage::SemiEvergreen, 4}}));
  EXPECT_EQ(lowest_zone, 2);
  EXPECT_EQ(highest_zone, 7);

  // Reads the raw text, because the parser is more lenient than the style wanted here: it accepts
  // a short colour such as #abc, which this loop rejects.
  for (const std::string_view line : split_lines(embedded_file(model_embedded_files(), "garden/plants.csv"))) {
    if (line.starts_with('#') || line.starts_with("id,") || line.empty()) continue;
    const auto cells = split(line, ',');
    // A plain split at commas knows no quotes, so no cell may contain a comma.
    ASSERT_EQ(cells.size(), 19u) << line;
    // These are the four foliage colours, the flower colour and the bark. Column 13 between them
    // holds months and is skipped.
    for (const std::size_t column : {9, 10, 11, 12, 14, 15}) {
      const std::string_view cell = cells[column];
      // A colour has to be a hash and six lower-case hex digits; a dash stands for none.
      const bool hex = cell.size() == 7 && cell[0] == '#' &&
                       cell.substr(1).find_first_not_of("0123456789abcdef") == std::string_view::npos;
      EXPECT_TRUE(hex || cell == "-") << line;
    }
  }
}

TEST(PlantLibrary, GivesTheRowsThatOthersRelyOn) {
  // As the rows are published; "Magnolia × soulangeana" shows that names go beyond ASCII.
  const PlantLibraryParse given = parse_plant_library(
      "tree-unknown,Unknown tree,Tree (species unknown),tree,round,20,14,50,deciduous,#8db04e,#517a32,#b08a3a,-,-,-,"
      "#6b5d4f,4,full|partial|shade,8\n"
      "tree-columnar,Columnar tree,Columnar tree (species unknown),tree,columnar,25,4,25,deciduous,#8db04e,#517a32,"
      "#b08a3a,-,-,-,#6b5d4f,4,full|partial|shade,6\n"
      "fagus-hedge,Fagus sylvatica (hedge),Beech hedge,hedge,box,2,0.6,6,deciduous,#a9cf5b,#3f6e2a,#b8742e,#a9733a,"
      "-,-,#9a9a94,5,full|partial,0.4\n"
      "viburnum-tinus,Viburnum tinus,Laurustinus,shrub,round,3,3,10,evergreen,#3a5a30,#2f4c2a,#2f4c2a,#2f4c2a,12-4,"
      "#f6e9ee,#5a4a3e,7,full|partial|shade,1.5\n"
      "geranium-rozanne,Geranium 'Rozanne',Cranesbill,perennial,mound,0.5,0.8,2,deciduous,#7fa84a,#5a8a3a,#9a6a3a,-,"
      "6-10,#6a7fd2,#5a6a3a,5,full|partial,0.5\n"
      "vinca-minor,Vinca minor,Lesser periwinkle,groundcover,mat,0.15,1,3,evergreen,#3a5a30,#2f4f2a,#2f4f2a,"
      "#2f4f2a,3-5,#6d7fd0,#3a4a2a,4,partial|shade,0.3\n");
  // Stops here if a row was rejected, since the loop below would pass over a missing record in
  // silence.
  ASSERT_EQ(given.records.size(), 6u);
  // Compares whole records, so a change to any field that equality covers in the shipped row shows
  // up. The six rows are read without a header.
  for (const PlantRecord& record : given.records) EXPECT_EQ(*find_plant(record.id), record) << record.id;

  EXPECT_EQ(find_plant("magnolia-soulangeana")->botanical, "Magnolia × soulangeana");
  EXPECT_EQ(find_plant("acer-campestre")->common, "Field maple");
  EXPECT_EQ(find_plant("betula-pendula")->common, "Silver birch");
  EXPECT_EQ(find_plant("carpinus-hedge")->botanical, "Carpinus betulus (hedge)");
  const PlantRecord& oak = *find_plant("quercus-robur");
  EXPECT_EQ(std::pair(oak.height_m, oak.spread_m), std::pair(25.0, 20.0));
  // The dash in the table's flowering column gives no months at all, rather than an empty range.
  EXPECT_FALSE(find_plant("fagus-sylvatica")->flowers);
}

TEST(PlantLibrary, SuitsTheLightOfEachDesignPalette) {
  const std::map<std::string_view, std::vector<std::string_view>> palettes{
      {"full",
       {"buxus-sempervirens",
        "lavandula-angustifolia",
        "calamagrostis-karl-foerster",
        "salvia-nemorosa",
        "stipa-tenuissima",
        "festuca-glauca",
        "amelanchier-lamarckii",
        "betula-pendula",
        "rosa-rugosa",
        "philadelphus-coronarius",
        "buddleja-davidii",
        "paeonia-lactiflora",
        "nepeta-faassenii",
        "echinacea-purpurea",
        "achillea-millefolium",
        "malus-domestica",
        "magnolia-soulangeana",
        "viburnum-opulus",
        "sambucus-nigra",
        "corylus-avellana",
        "sorbus-aucuparia",
        "prunus-avium",
        "syringa-vulgaris",
        "viburnum-tinus",
        "geranium-rozanne",
        "rudbeckia-fulgida",
        "hemerocallis",
        "geranium-macrorrhizum"}},
      {"partial", {"buxus-sempervirens", "pieris-japonica",       "hakonechloa-macra",     "geranium-rozanne",
                   "anemone-hybrida",    "amelanchier-lamarckii", "acer-palmatum",         "hydrangea-macrophylla",
                   "syringa-vulgaris",   "digitalis-purpurea",    "alchemilla-mollis",     "corylus-avellana",
                   "viburnum-opulus",    "sambucus-nigra",        "geranium-macrorrhizum", "ajuga-reptans",
                   "acer-campestre",     "carpinus-betulus",      "viburnum-tinus",        "cornus-sibirica",
                   "sorbus-aucuparia"}},
      {"shade",
       {"buxus-sempervirens", "hakonechloa-macra", "pachysandra-terminalis", "hosta-sieboldiana", "acer-palmatum",
        "hydrangea-macrophylla", "digitalis-purpurea", "helleborus-hybridus", "corylus-avellana", "ilex-aquifolium",
        "ajuga-reptans", "hedera-helix", "acer-campestre", "viburnum-tinus", "geranium-macrorrhizum", "vinca-minor"}}};
  for (const auto& [light, ids] : palettes) {
    for (const std::string_view id : ids) {
      // Filters by the full id and the light together. One hit means that the species exists,
      // tolerates that light, and that its id is not part of another match; a species unsuited to
      // the light gives 0.
      EXPECT_EQ(find_plants({.text = std::string(id), .sun = std::string(light)}).size(), 1u) << id << " " << light;
    }
  }
}

TEST(PlantLibrary, ReportsEachBadRowAndReadsOn) {
  // The column is the index that row_with replaces, and the error is the full text of the first
  // message.
  struct Case {
    std::size_t column;
    std::string_view cell;
    std::string_view error;
  };
  // Messages quote the cell as written, with its spaces. Numbers fail in two ways: zone 14 can be
  // read but is out of range, while 256 and -3 are not accepted as numbers for a zone at all. For
  // heights, inf is read as a number and then refused by the range. In `5-` the part after the
  // dash is empty, and that empty part is what the message quotes.
  const Case cases[]{
      {0, "Bad_Id", "line 2: id `Bad_Id` must be lower-case ASCII with dashes"},
      {0, " ", "line 2: bad id"},
      {1, "a\x01", "line 2: bad botanical name"},
      {2, std::string_view("", 0), "line 2: bad common name"},
      {3, " bush", "line 2: unknown type ` bush`"},
      {4, "flat", "line 2: unknown habit `flat`"},
      {8, "sometimes", "line 2: unknown foliage `sometimes`"},
      {10, "-", "line 2: a summer foliage colour is required"},
      {9, "#12345", "line 2: `#12345` is not a #rrggbb colour"},
      {16, "0", "line 2: zone 0 is out of range"},
      {16, "14", "line 2: zone 14 is out of range"},
      {16, "256", "line 2: zone `256` is not a number"},
      {16, "-3", "line 2: zone `-3` is not a number"},
      {5, "150.5", "line 2: height: 150.5 is out of range"},
      {5, "0", "line 2: height: 0 is out of range"},
      {5, "inf", "line 2: height: inf is out of range"},
      {6, "wide", "line 2: spread: `wide` is not a number"},
      {7, "600", "line 2: years: 600 is out of range"},
      {18, "51", "line 2: spacing: 51 is out of range"},
      {13, "0", "line 2: month 0 is out of range"},
      {13, "13", "line 2: month 13 is out of range"},
      {13, "300", "line 2: `300` is not a month"},
      {13, "5-", "line 2: `` is not a month"},
      {15, "-", "line 2: a bark colour is required"},
      {17, "full|", "line 2: unknown sun `full|`"},
      {17, "", "line 2: unknown sun ``"},
      {17, "moon", "line 2: unknown sun `moon`"},
  };
  for (const Case& c : cases) EXPECT_EQ(row_error(c.column, c.cell), c.error) << c.cell;

  // The upper limit of 150 is itself permitted, a plus sign before a number is accepted, and so is
  // a colour of three digits.
  EXPECT_EQ(row_error(5, "150"), "");
  EXPECT_EQ(row_error(16, "+5"), "");
  EXPECT_EQ(row_error(9, "#abc"), "");
  // The comma splits the name in two, which makes 20 cells; the row is refused for its count.
  EXPECT_EQ(row_error(1, "Name, with comma"), "line 2: 20 columns, expected 19");

  // Reads a row without a header and takes its only record; a rejected row would throw at the
  // index.
  const auto months = [](std::string_view cell) {
    return parse_plant_library(row_with(13, cell)).records.at(0).flowers;
  };
  // A range that runs over the turn of the year keeps its order, December first. A single month is
  // stored as both start and end, and an empty cell gives none.
  EXPECT_EQ(months("12-4"), FlowerMonths(12, 4));
  EXPECT_EQ(months("5"), FlowerMonths(5, 5));
  EXPECT_EQ(months(""), std::nullopt);
  const auto sun = [](std::string_view cell) { return parse_plant_library(row_with(17, cell)).records.at(0).sun; };
  // The words may have spaces around them and capitals. The flags stand for full, partial and
  // shade in that order, and `any` sets all three.
  EXPECT_EQ(sun(" Full | Shade "), (SunExposure{true, false, true}));
  EXPECT_EQ(sun("any"), (SunExposure{true, true, true}));
  // Each digit of a short colour is doubled, so a becomes aa.
  EXPECT_EQ(parse_plant_library(row_with(9, "#abc")).records.at(0).spring, Rgba8(0xaa, 0xbb, 0xcc));
}

TEST(PlantLibrary, ReadsLinesAsTheyCome) {
  const std::string row = row_with(0, "x-1");
  // A header further down is a row like any other; the first of two equal ids wins.
  const PlantLibraryParse parse = parse_plant_library("# comment\r\n\r\n" + std::string(kHeader) + row + "\r\n" +
                                                      std::string(kHeader) + row_with(1, "Other") + "\n");
  EXPECT_THAT(parse.errors, ElementsAre("line 5: unknown type `type`", "line 6: duplicate id `x-1`"));
  ASSERT_EQ(parse.records.size(), 1u);
  EXPECT_EQ(parse.records[0].botanical, "X one");
  // The header is optional: a first line that is a row is read as one.
  EXPECT_EQ(parse_plant_library(row).records.size(), 1u);  // no header at all

  std::string many;
  // The loop includes 10,000, so it writes 10,001 rows, one more than the limit.
  for (int i = 0; i <= 10'000; ++i) many += row_with(0, fmt::format("p{}", i)) + "\n";
  many += row_with(0, "after");
  const PlantLibraryParse full = parse_plant_library(many);
  EXPECT_EQ(full.records.size(), kMaxPlantSpecies);
  // Reading ends at the first row too many. The last row would otherwise add a second message.
  EXPECT_THAT(full.errors, ElementsAre("line 10001: too many species"));
}

TEST(PlantLibrary, FindsSpeciesByIdBeforeNames) {
  // Spaces and tabs around the text are dropped, and case is ignored for ids, common names and
  // botanical names alike.
  EXPECT_EQ(find_plant("  Fagus-Hedge \t")->id, "fagus-hedge");
  EXPECT_EQ(find_plant("beech HEDGE")->id, "fagus-hedge");
  EXPECT_EQ(find_plant("Fagus sylvatica (hedge)")->id, "fagus-hedge");
  EXPECT_EQ(find_plant(""), nullptr);
  EXPECT_EQ(find_plant("   "), nullptr);
  // A text of 257 characters finds nothing, and neither does an empty or blank one; each gives a
  // null pointer that callers have to check.
  EXPECT_EQ(find_plant(std::string(257, 'a')), nullptr);
  // The multiplication sign is more than one byte in UTF-8 and has to pass through the case
  // folding unharmed.
  EXPECT_EQ(find_plant("MAGNOLIA × SOULANGEANA")->id, "magnolia-soulangeana");
  EXPECT_EQ(find_plant("Magnolia × Soulangeana")->id, "magnolia-soulangeana");
  EXPECT_EQ(find_plant("Hemerocallis")->id, "hemerocallis");
}

TEST(PlantLibrary, FiltersByTextTypeSunAndHeight) {
  // A filter with nothing set lets all 74 species through.
  EXPECT_EQ(find_plants({}).size(), 74u);
  for (const PlantRecord* hit : find_plants({.text = " HEDGE "})) {
    EXPECT_TRUE(to_lower(hit->id + hit->botanical + hit->common).find("hedge") != std::string::npos);
  }
  // Four species have the word in a name or id, fewer than the six of type Hedge: the text filter
  // does not look at the type.
  EXPECT_EQ(find_plants({.text = "hedge"}).size(), 4u);
  // `any` is a word for table cells only; as a filter it matches no species. An empty sun text
  // also matches none, which differs from leaving the filter unset.
  EXPECT_THAT(find_plants({.sun = "any"}), IsEmpty());
  EXPECT_THAT(find_plants({.sun = ""}), IsEmpty());
  // Both height limits are inclusive, as the oak at exactly 25 shows the upper one is needed.
  for (const PlantRecord* hit : find_plants({.min_height = 20, .max_height = 25, .type = PlantType::Tree})) {
    EXPECT_TRUE(hit->height_m >= 20 && hit->height_m <= 25) << hit->id;
  }
  // With equal limits only a height of exactly 30 fits; an empty result would throw at the index.
  EXPECT_EQ(find_plants({.min_height = 30, .max_height = 30}).at(0)->id, "picea-abies");
  EXPECT_EQ(find_plants({.text = "MAGNOLIA ×"}).size(), 1u);
  // `Part` is accepted for partial, with spaces and capitals. It keeps six of the seven
  // groundcovers.
  EXPECT_EQ(find_plants({.sun = " Part ", .type = PlantType::Groundcover}).size(), 6u);
}

TEST(PlantLibrary, WritesItsWordsAndOrdersSpecies) {
  EXPECT_EQ(parse_plant_type(" Hedge "), PlantType::Hedge);
  // The whole word must match, so a plural is refused.
  EXPECT_EQ(parse_plant_type("hedges"), std::nullopt);
  // The words come in the fixed order full, partial, shade, joined by the same bar that the table
  // uses.
  EXPECT_EQ(sun_exposure_words({true, false, true}), "full|shade");
  EXPECT_EQ(sun_exposure_words({false, true, false}), "partial");
  EXPECT_EQ(flower_months_text(*find_plant("viburnum-tinus")), "12-4");
  EXPECT_EQ(flower_months_text(*find_plant("fagus-sylvatica")), "");
  // A single month is written without a dash, the reverse of how the parser reads `5`. A species
  // without flowers gives an empty text.
  EXPECT_EQ(flower_months_text(*find_plant("syringa-vulgaris")), "5");
  EXPECT_TRUE(plant_library_order("acer-campestre", "betula-pendula"));
  EXPECT_FALSE(plant_library_order("betula-pendula", "acer-campestre"));
  // tree-columnar is the last row, yet it still comes before an id that is not in the table,
  // whatever the alphabet says. Two unlisted ids are ordered by their text.
  EXPECT_TRUE(plant_library_order("tree-columnar", "aaa-missing"));
  EXPECT_TRUE(plant_library_order("aaa-missing", "bbb-missing"));
  // An id never comes before itself, which std::sort needs from its comparison.
  EXPECT_FALSE(plant_library_order("acer-campestre", "acer-campestre"));
}

TEST(PlantLibrary, ReadsAsPlainCsvPastItsComments) {
  // An independent reader: every row of the shipped table has the 19 fields of the header.
  const char* script =
      "python3 -c \"import csv,sys; r=[x for x in csv.reader(l for l in open('garden/plants.csv', encoding='utf-8') "
      "if not l.startswith('#'))]; sys.exit(0 if len(r) == 75 and all(len(x) == 19 for x in r) else 1)\"";
  // The 75 rows are the header and the 74 species; lines starting with a hash are dropped before
  // the CSV reader sees them. The path is relative, so this needs python3 and a working directory
  // that contains garden/plants.csv, and any other exit status fails.
  EXPECT_EQ(std::system(script), 0);
}

}  // namespace
}  // namespace qm
