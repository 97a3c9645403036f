/*
 * Builds garden plans for random and hand-sized sites and checks properties that must hold
 * whatever layout comes out, instead of comparing with stored plans. Small helpers gather shapes
 * by element kind and search the plan's texts; the two expect_ functions use them to check that
 * wishes are answered and that areas keep out of one another. Both report through EXPECT, so one
 * failure does not stop the loop, and their `where` text names the site or style. The later tests
 * call the palette, geometry and grid routines directly, with results worked out by hand or by a
 * plainer routine.
 */
#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

#include "engine/args.h"
#include "engine/cmd/design/palette.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_grid.h"
#include "engine/cmd/design/plan_maker.h"
#include "engine/tests/fixtures/design_sites.h"
#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"
#include "json/json.h"

namespace qm::design {
namespace {

using Shapes = std::vector<Shape>;
// The random-site test indexes this with `i % 4`, so that divisor has to change along with the
// list.
constexpr DesignStyle kStyles[]{DesignStyle::Modern, DesignStyle::Cottage, DesignStyle::Natural, DesignStyle::Family};

/// The shapes of these kinds, as a list that boolean operations take as their union.
Shapes of_kinds(const Plan& plan, std::initializer_list<ElementKind> kinds) {
  // Shapes come out in plan order, not in the order of `kinds`, and a plan without these kinds
  // gives an empty list, so area checks on it pass trivially.
  Shapes shapes;
  for (const Element& element : plan.elements)
    if (std::ranges::find(kinds, element.kind) != kinds.end())
      shapes.insert(shapes.end(), element.shapes.begin(), element.shapes.end());
  return shapes;
}

// Appends without merging, so overlapping shapes stay separate entries. `a` is taken by value,
// which leaves the caller's list as it was.
Shapes joined(Shapes a, const Shapes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool has_kind(const Plan& plan, ElementKind kind) {
  return std::ranges::any_of(plan.elements, [&](const Element& e) { return e.kind == kind; });
}

// A case-sensitive substring search: callers can pass the fixed part of a text whose remainder
// varies.
bool mentions(const std::vector<std::string>& texts, std::string_view part) {
  return std::ranges::any_of(texts, [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

/// Each wish of the brief is placed, said to have found no room, or served otherwise in a note.
void expect_wishes_accounted(const Plan& plan, const Brief& brief, const std::string& where) {
  using enum ElementKind;
  // The text must match the element's label exactly, including its capitals, so changing a label
  // or the "(no room)" wording affects this check.
  const auto accounted = [&](ElementKind kind) {
    return has_kind(plan, kind) || mentions(plan.dropped, std::string(element_label(kind)) + " (no room)");
  };
  // The closing bracket is left out on purpose of the match: a terrace entry that goes on after
  // "no room" with more detail is accepted too.
  EXPECT_TRUE(has_kind(plan, Terrace) || mentions(plan.dropped, "terrace (no room")) << where;
  if (brief.lawn != Lawn::None) {
    EXPECT_TRUE(has_kind(plan, Lawn) || mentions(plan.dropped, "lawn (no room)")) << where;
  }
  // `using enum` makes bare names such as Pond or Kitchen mean element kinds. Before `::` the
  // compiler looks up only types and namespaces, so `Kitchen::Ground` still means the brief's own
  // enum. In each pair the condition comes from the brief and the second name is the kind that
  // should appear in the plan.
  const std::pair<bool, ElementKind> wishes[]{{brief.water == Water::Pond, Pond},
                                              {brief.water == Water::Pool, Pool},
                                              {brief.water == Water::SwimmingPond, SwimmingPond},
                                              {brief.kitchen == Kitchen::Ground, Kitchen},
                                              {brief.kitchen == Kitchen::Raised, RaisedBed},
                                              {brief.greenhouse, Greenhouse},
                                              {brief.play != Play::None, Play},
                                              {brief.outdoor_kitchen, Barbecue},
                                              {brief.fire_pit, FirePit},
                                              {brief.evening_seat, Seat},
                                              {brief.compost, Compost}};
  for (const auto& [wished, kind] : wishes) {
    if (wished) {
      EXPECT_TRUE(accounted(kind)) << where << " " << element_label(kind);
    }
  }
  // A shed wish has a third valid outcome: another element may take over its job, which is
  // reported in the notes and not in `dropped`.
  if (brief.shed) {
    EXPECT_TRUE(accounted(Shed) || mentions(plan.notes, "serves as the shed")) << where;
  }
}

void expect_sound_layout(const DesignSite& site, const Plan& plan, const std::string& where) {
  using enum ElementKind;
  // Boolean operations on outlines that share an edge can leave thin slivers, so areas are
  // compared with a small allowance instead of zero.
  constexpr double kSlack = 0.01;  // m²
  const Shapes plot = plot_shapes(site);
  for (const Element& element : plan.elements) {
    const std::string what = where + " " + std::string(element_label(element.kind));
    // What remains of an element after the plot is subtracted is the part lying outside the plot.
    EXPECT_LT(outline_area(outline_boolean(element.shapes, plot, OutlineRule::Difference)), kSlack) << what;
    EXPECT_LT(outline_area(outline_boolean(element.shapes, site.built, OutlineRule::Intersection)), kSlack) << what;
  }
  // The network's paths and the paths between raised beds keep off water, buildings and beds.
  const Shapes paths = of_kinds(plan, {Path});
  // A path crossing a lawn, terrace or drive is no error, so those kinds are absent from this
  // list.
  const Shapes kept_off = joined(
      of_kinds(plan, {Pond, Pool, SwimmingPond, Shed, Greenhouse, Compost, Kitchen, RaisedBed, Bed}), site.built);
  EXPECT_LT(outline_area(outline_boolean(paths, kept_off, OutlineRule::Intersection)), kSlack) << where;
  // Planting covers beds, gravel and meadow, never the lawn, paving or buildings; a drift's wobble may reach a little
  // over the edge of its meadow.
  const Shapes bare = joined(of_kinds(plan, {Lawn, Terrace, Drive, Shed}), site.built);
  for (const Planting& planting : plan.planting) {
    // Single plants and hedges are skipped, since they hold no area to intersect.
    if (const auto* fill = std::get_if<PlantFill>(&planting)) {
      // The limit is 0.3 m² here instead of kSlack, to leave room for the drift wobble. The
      // planted ring is wrapped as a shape with one outer ring and no holes.
      EXPECT_LT(outline_area(outline_boolean(Shapes{Shape{fill->area}}, bare, OutlineRule::Intersection)), 0.3)
          << where << " " << fill->species;
      EXPECT_GT(fill->spacing, 0) << where;
    }
  }
}

// Each of the four styles gets 75 of the 300 sites. Everything derives from `i`, so the site
// number in a failure message is enough to build the same case again.
TEST(DesignPlanMaker, RandomSitesGiveRepeatableSoundPlans) {
  for (std::uint64_t i = 0; i < 300; ++i) {
    const DesignSite site = random_site(i);
    const Brief brief = random_brief(i);
    const DesignStyle style = kStyles[i % 4];
    const std::uint64_t seed = i * 31 + 1;
    const Plan plan = make_design_plan(site, brief, style, seed, std::nullopt);
    const std::string where = "site " + std::to_string(i);
    // Planning twice from equal input and comparing the complete JSON text catches any difference
    // in order or in the last digit of a number, which a comparison with tolerance would let
    // through.
    EXPECT_EQ(json::compact(plan_to_json(plan)),
              json::compact(plan_to_json(make_design_plan(site, brief, style, seed, std::nullopt))))
        << where;
    expect_sound_layout(site, plan, where);
    expect_wishes_accounted(plan, brief, where);
  }
}

TEST(DesignPlanMaker, AGardenByTheHouseHasItsParts) {
  const DesignSite site = rectangular_site({.width = 20, .depth = 40});
  for (const DesignStyle style : kStyles) {
    const Plan plan = make_design_plan(site, full_brief(), style, 1, std::nullopt);
    const std::string where(style_label(style));
    for (const ElementKind kind : {ElementKind::Terrace, ElementKind::Path, ElementKind::Bed})
      EXPECT_TRUE(has_kind(plan, kind)) << where << " " << element_label(kind);
    // Position matters here: the drive has to be the first element, not merely present.
    EXPECT_EQ(plan.elements.front().kind, ElementKind::Drive) << where;
    // Counts individually placed trees; the same species in a fill or hedge would not be counted.
    const auto fruit = std::ranges::count_if(plan.planting, [](const Planting& p) {
      const auto* one = std::get_if<PlantOne>(&p);
      return one && one->species == "malus-domestica";
    });
    EXPECT_EQ(fruit, 3) << where;
    EXPECT_TRUE(mentions(plan.notes, "washing line: place a rotary dryer")) << where;
    expect_sound_layout(site, plan, where);
    expect_wishes_accounted(plan, full_brief(), where);
  }
}

TEST(DesignPlanMaker, TheTerraceStandsOnTheGardenWallAtItsStyleSize) {
  // A 10 m wall facing away from the street: modern A = 31.5 × 1.3, width 10, depth 5; natural 22.05 m² as 6 × 3.675.
  const DesignSite site = rectangular_site({.width = 24, .depth = 40});
  const Brief brief{.terrace = Size::Large};
  // The second number is the expected area after the 5 cm gap is taken off: 50 − 0.45 = 49.55 m²
  // for modern and 22.05 − 0.30 = 21.75 m² for natural. The tolerance of 0.06 is smaller than
  // either gap, so a terrace built right up to the wall would fail.
  for (const auto& [style, area] :
       {std::pair{DesignStyle::Modern, 50.0 - 0.05 * 9}, std::pair{DesignStyle::Natural, 22.05 - 0.05 * 6}}) {
    const Plan plan = make_design_plan(site, brief, style, 1, std::nullopt);
    const Shapes terrace = of_kinds(plan, {ElementKind::Terrace});
    // The garden keeps 5 cm off the house wall.
    EXPECT_NEAR(outline_area(terrace), area, 0.06) << style_label(style);
    const auto box = outline_bounds(terrace).value();
    // It stands against the wall, 5 cm off it where it runs along the wall.
    EXPECT_GE(box.min.y, 14 - 1e-6);
    // The garden side of the wall is at y = 14. The range admits both 14 and 14.05 because a part
    // of the terrace beyond the wall's end need not keep the gap.
    EXPECT_LE(box.min.y, 14.05 + 1e-6);
  }
}

TEST(DesignPlanMaker, TuningChangesHedgesPathsAndTheTunedFlag) {
  const DesignSite site = rectangular_site({.width = 20, .depth = 40});
  const Brief brief{.privacy = Level::High};
  // Lists one entry per hedge, in planting order and with repeats.
  const auto hedge_species = [](const Plan& plan) {
    std::vector<std::string> species;
    for (const Planting& p : plan.planting)
      if (const auto* hedge = std::get_if<PlantHedge>(&p)) species.push_back(hedge->species);
    return species;
  };
  const Plan modern = make_design_plan(site, brief, DesignStyle::Modern, 1, std::nullopt);
  // `testing::Each` also succeeds on an empty list, so there must be a hedge before the species
  // check means anything.
  ASSERT_FALSE(hedge_species(modern).empty());
  EXPECT_THAT(hedge_species(modern), testing::Each(std::string("taxus-hedge")));
  EXPECT_FALSE(modern.tuned);
  EXPECT_FALSE(modern.tuning);

  // Passing a default Tuning is different from passing none: the plan keeps the value, yet does
  // not count as tuned because nothing was changed.
  const Plan defaulted = make_design_plan(site, brief, DesignStyle::Modern, 1, Tuning{});
  EXPECT_EQ(defaulted.tuning, Tuning{});
  EXPECT_FALSE(defaulted.tuned);

  const Plan tuned =
      make_design_plan(site, brief, DesignStyle::Cottage, 1, Tuning{.path_width = 1.0, .hedge = "fagus-hedge"});
  EXPECT_TRUE(tuned.tuned);
  EXPECT_THAT(hedge_species(tuned), testing::Each(std::string("fagus-hedge")));
}

TEST(DesignPlanMaker, SeedsChooseVariants) {
  const DesignSite site = random_site(7);
  const Brief brief = full_brief();
  const std::string one = json::compact(plan_to_json(make_design_plan(site, brief, DesignStyle::Natural, 1, {})));
  const std::string two = json::compact(plan_to_json(make_design_plan(site, brief, DesignStyle::Natural, 2, {})));
  EXPECT_NE(one, two);
}

TEST(DesignPlanMaker, AVeryLargePlantingIsShownWiderApartAndSaysSo) {
  const DesignSite site = rectangular_site({.width = 100, .depth = 110, .house = false});
  const Plan plan = make_design_plan(site, Brief{.lawn = Lawn::None}, DesignStyle::Cottage, 1, std::nullopt);
  // 1.0 means plants are shown at their real spacing; anything above it spreads them out, which
  // the notes must then admit.
  EXPECT_GT(plan.widen, 1.0);
  EXPECT_TRUE(mentions(plan.notes, "wider apart than planted (a large garden; the cost counts the real number)"));
  EXPECT_TRUE(mentions(plan.notes, "no house on the plot"));
}

TEST(DesignPlanMaker, ALargeNaturalGardenKeepsEveryRingWithinWhatItsCommandsTake) {
  // The mown path's band carries its ring's points into the meadow and the lawn around it; a ring longer than a
  // command takes leaves that element unbuilt when the proposal is used.
  const DesignSite site = rectangular_site({.width = 120, .depth = 120, .slope = 0.08});
  const Plan plan = make_design_plan(site, full_brief(), DesignStyle::Natural, 1, std::nullopt);
  // Without a meadow the loop below could pass while missing the long rings this test is about.
  ASSERT_TRUE(has_kind(plan, ElementKind::Meadow));
  for (const Element& element : plan.elements)
    for (const Shape& shape : element.shapes)
      for (const Ring& ring : shape) EXPECT_LE(ring.size(), kMaxListArgument) << element_label(element.kind);
}

TEST(DesignPlanMaker, SlopesAreLevelledWithPadsWallsAndSteps) {
  const DesignSite site = rectangular_site({.width = 24, .depth = 40, .slope = 0.12});
  const Plan plan = make_design_plan(site, full_brief(), DesignStyle::Family, 1, std::nullopt);
  ASSERT_FALSE(plan.earthworks.pads.empty());
  EXPECT_FALSE(plan.earthworks.walls.empty());
  EXPECT_TRUE(mentions(plan.notes, "fitting the ground (done when this proposal is used): "));
  // A pad that neither cuts nor fills would be pointless, so one must not be listed.
  for (const Pad& pad : plan.earthworks.pads) EXPECT_GT(pad.cut + pad.fill, 0);
  // The same plot, brief, style and seed without the slope serves as the control: the pads and the
  // note must come from the slope alone.
  const Plan flat = make_design_plan(rectangular_site({.width = 24, .depth = 40}), full_brief(), DesignStyle::Family, 1,
                                     std::nullopt);
  EXPECT_TRUE(flat.earthworks.pads.empty());
  EXPECT_FALSE(mentions(flat.notes, "fitting the ground"));
}

TEST(DesignPalette, StylesAndPlantsAreReadAsTheUserMeansThem) {
  // Surrounding blanks and letter case are ignored, and longer names joined with an underscore are
  // accepted. A hyphen in its place is not, nor is a word that merely starts with a style name,
  // such as "modernist".
  EXPECT_EQ(parse_design_style(" Cottage "), DesignStyle::Cottage);
  EXPECT_EQ(parse_design_style("FAMILY_PRODUCTIVE"), DesignStyle::Family);
  EXPECT_EQ(parse_design_style("natural_wildlife"), DesignStyle::Natural);
  for (const std::string_view bad : {"natural-wildlife", "", "modernist", "baroque"})
    EXPECT_FALSE(parse_design_style(bad)) << bad;

  // Both limits belong to the sunnier class: 6.0 is already full sun and 3.0 already partial. NaN
  // fails every comparison, and it has to end up in shade.
  EXPECT_EQ(sun_class(6.0), SunClass::Full);
  EXPECT_EQ(sun_class(3.0), SunClass::Partial);
  EXPECT_EQ(sun_class(2.999), SunClass::Shade);
  EXPECT_EQ(sun_class(std::nan("")), SunClass::Shade);

  // With 8 as the last argument the flag makes a difference of one perennial, three against two;
  // with 4 both settings give the same palette.
  EXPECT_EQ(planting_palette({}, DesignStyle::Modern, true, 8).perennials.size(), 3u);
  EXPECT_EQ(planting_palette({}, DesignStyle::Modern, false, 8).perennials.size(), 2u);
  EXPECT_EQ(planting_palette({}, DesignStyle::Modern, false, 4), planting_palette({}, DesignStyle::Modern, true, 4));
  // Plants that are not known are dropped from a tuned list without an error, and what is left
  // replaces the style's own shrubs.
  const Tuning tuning{.shrubs = {"no-such-plant", "buxus-sempervirens"}};
  EXPECT_EQ(planting_palette(tuning, DesignStyle::Cottage, true, 8).shrubs,
            std::vector<std::string>{"buxus-sempervirens"});

  EXPECT_EQ(pick_species({"only-this"}, 8, 1, 2, 31), "only-this");
  // An empty list has nothing to pick from, which is answered with no value.
  EXPECT_FALSE(pick_species({}, 8, 1, 2, 31));
  const std::vector<std::string> list{"rosa-rugosa", "buddleja-davidii", "lavandula-angustifolia"};
  EXPECT_EQ(pick_species(list, 8, 5, 3, 37), pick_species(list, 8, 5, 3, 37));
}

TEST(DesignPlanGeometry, RectanglesStripsAndPieces) {
  // The rectangle starts 1 m before the edge's first point, so a width of 4 spans x = −1 to 3. On
  // the 2 m edge below, a width of 6 is cut to 4, as it may reach just 1 m past either end.
  EXPECT_EQ(rect_along_edge({0, 0}, {10, 0}, {0, 1}, 4, 3, 0), (Ring{{-1, 0}, {3, 0}, {3, 3}, {-1, 3}}));
  EXPECT_EQ(rect_along_edge({0, 0}, {2, 0}, {0, 1}, 6, 1, 0), (Ring{{-1, 0}, {3, 0}, {3, 1}, {-1, 1}}));
  const auto strips = [](double length) {
    return split_into_strips(std::vector<Shape>{Shape{{{0, 0}, {length, 0}, {length, 3}, {0, 3}}}}).size();
  };
  EXPECT_EQ(strips(20), 3u);
  EXPECT_EQ(strips(100), 12u);
  EXPECT_EQ(strips(11.9), 1u);

  const Line line{{0, 0}, {10, 0}};
  // Intervals are distances along the line and mark what is kept. A stretch of 0.4 m is too short
  // to be returned.
  EXPECT_TRUE(interval_pieces(line, std::vector<std::pair<double, double>>{{2, 2.4}}).empty());
  EXPECT_EQ(interval_pieces(line, std::vector<std::pair<double, double>>{{0, 10}}), std::vector<Line>{line});

  // A bed round a lawn is cut into pieces whose outer rings cover only the bed.
  const Shape ring_bed{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
  const std::vector<Shape> pieces = hole_free_pieces(std::vector<Shape>{ring_bed});
  // No single piece without a hole can go round the lawn, so at least two are needed.
  ASSERT_GE(pieces.size(), 2u);
  double total = 0;
  for (const Shape& piece : pieces) {
    EXPECT_EQ(piece.size(), 1u);
    total += outline_area(piece);
  }
  // The 10 × 10 bed less its 4 × 4 hole leaves 84 m². A larger sum would mean overlapping pieces
  // or a covered lawn, a smaller one a lost part of the bed.
  EXPECT_NEAR(total, 100 - 16, 1e-6);
}

TEST(DesignPlanGrid, SearchesKeepToFreeCells) {
  const DesignSite site = rectangular_site({.width = 10, .depth = 5, .house = false});
  // 10 × 5 m in cells of 0.5 m gives 20 columns and 10 rows, numbered row by row: cell 19 ends the
  // bottom row and cell 21 lies diagonally above cell 0.
  WorkGrid grid{.site = &site, .cols = site.grid.cols, .rows = site.grid.rows, .cell = 0.5};
  grid.free.assign(grid.size(), 1);
  grid.front.assign(grid.size(), 0);
  grid.relative_height.assign(grid.size(), 0);

  // A corridor along the bottom row gives a straight line from centre to centre.
  std::vector<std::uint8_t> goals(grid.size(), 0);
  goals[19] = 1;
  std::vector<std::uint8_t> excluded(grid.size(), 1);
  for (std::size_t k = 0; k < 20; ++k) excluded[k] = 0;
  const std::vector<std::size_t> start{0};
  const auto line = grid_path(grid, start, goals, 1.0, {.excluded = excluded});
  // The centres between the two ends lie on the same straight line and are left out of the result.
  EXPECT_EQ(line, (Line{{0.25, 0.25}, {9.75, 0.25}}));
  goals.assign(grid.size(), 0);
  EXPECT_FALSE(grid_path(grid, start, goals, 1.0, {}));

  const std::vector<std::uint8_t> all(grid.size(), 1);
  const std::vector<double> d = distance_field(grid.cols, grid.rows, all, start, 0.5);
  // Cell 21 is one step across and one step up from the start, 0.5 + 0.5 = 1.0. A diagonal step
  // would have given about 0.71.
  EXPECT_EQ(d[21], 1.0);

  // A taken cell keeps every rectangle over it from being chosen, however good its score.
  grid.free[0] = 0;
  // The high score covers cells 0 to 39, the two bottom rows, so the taken cell lies in the most
  // attractive part of the grid.
  const auto spot = find_spot(
      grid, [](std::size_t k) { return k < 40 ? 10.0 : 0.0; }, true, 1, 1, 1, 0, 5);
  ASSERT_TRUE(spot);
  EXPECT_FALSE(outline_contains(spot->shapes, {0.25, 0.25}));
  const auto lawn = choose_lawn(grid, plot_shapes(site), 1, 10, 0);
  EXPECT_NEAR(outline_area(lawn), 9, 1e-9);  // 6 x 6 cells: the squarest rectangle of at most 10.5 m²
  // Choosing a lawn leaves these marks as they were: cell 0 is still taken and cell 1 still free.
  EXPECT_EQ(grid.free[0], 0);
  EXPECT_EQ(grid.free[1], 1);
}

TEST(DesignPlanGrid, FastCellAndDistanceQueriesAgreeWithTheOutlineTests) {
  const DesignSite site = random_site(3);
  WorkGrid grid{.site = &site, .cols = site.grid.cols, .rows = site.grid.rows, .cell = 0.5};
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    const auto box = outline_bounds(plot_shapes(site)).value();
    // Over the 20 seeds the centre moves along the box's diagonal from 0.20 to 0.77 of its length,
    // while the radius grows from 3 to 12.5 m, so small and large outlines are tried in different
    // places.
    const Vec2 centre = box.min + (box.max - box.min) * (0.2 + 0.03 * static_cast<double>(seed));
    const Ring outer = organic_ring(circle_ring(centre, 40, 3 + 0.5 * static_cast<double>(seed)), seed, 0.8, 0.4);
    const Shapes shapes{Shape{outer, ring_ccw(circle_ring(centre, 12, 1.0))}, Shape{{{0, 0}, {2, 0}, {0, 2}}}};
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; k < grid.size(); ++k)
      if (outline_contains(shapes, grid.centre(k))) expected.push_back(k);
    // The expected cells were gathered in rising order, so the fast query must return them in that
    // order as well.
    EXPECT_EQ(cells_in_shapes(grid, shapes), expected) << seed;
    const EdgeDistance to_edge(shapes);
    for (std::size_t k = 0; k < grid.size(); k += 7) {
      // The shift moves sample points well to the left of the grid, so distances from far away are
      // tried too.
      const Vec2 point = grid.centre(k) + Vec2{-30, 5};
      const double distance = outline_distance(shapes, point);
      // Exact equality is intended: the fast query must give the very same double as the plain
      // one, not a close value.
      ASSERT_EQ(to_edge(point), distance);
      // Limits below, at and above the distance, and some a bucket or more away.
      for (const double limit : {0.0, 0.5 * distance, distance, std::nextafter(distance, 0.0), 1.5, 2.0, 4.0, 9.0})
        ASSERT_EQ(to_edge.beyond(point, limit), distance > limit) << k << " " << limit;
    }
  }
}

}  // namespace
}  // namespace qm::design
