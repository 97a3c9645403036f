/*
 * Works a terrain group over with random garden commands and checks the model after each one.
 * GardenWork draws a command and its arguments from a seeded generator, and the test runs it
 * through execute_command. A refusal must leave the model unchanged; a success must keep the
 * terrain a height field of the same plan area, keep the garden's solids closed, and survive undo
 * and redo. After twelve steps the model is also saved, opened and compared.
 */
#include <map>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/history.h"
#include "engine/tests/fixtures/test_session.h"
#include "io/native/model_file.h"
#include "json/json.h"
#include "model/core/model.h"
#include "model/core/validate.h"
#include "model/tests/fixtures/shapes.h"
#include "model/tests/fixtures/terrains.h"

namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;
constexpr double kSide = 12 * kMetre;

/// How the terrain group lies: as drawn, or turned about the vertical and scaled, more in height than in plan.
struct Setting {
  std::string_view name;
  Mat4 placement;
};

// Plan scale is the same in x and y, so outlines keep their shape, but lengths given to commands
// are not scaled: the 12 m side becomes 18 m while a radius of 1 m stays 1 m.
const Setting kSettings[]{
    {"as drawn", Mat4{}},
    {"turned and scaled",
     mat4_translation({-100, 50, 3}) * mat4_rotation(kUnitZ, 0.5).value() * mat4_scale({1.5, 1.5, 2})},
};

/// Makes up garden work on a terrain group, with points over it in the open context.
class GardenWork {
 public:
  // The placement is copied here, so the terrain's transform must be set before this object is
  // made.
  GardenWork(TestSession& s, InstanceId terrain, std::mt19937& random)
      : s_(s), terrain_(terrain), random_(random), placement_(s.model.root.instances.at(terrain).transform) {}

  // Sets `command` to a string literal, which outlives the call, and returns the arguments for it.
  // The draw gives 0 to 12: steps and retaining walls hold two numbers each and so come up twice
  // as often as the others, and 12 falls to the stamp.
  Json call(std::string_view& command) {
    switch (pick(13)) {
      case 0: {
        command = "terrain_sculpt";
        static constexpr std::string_view modes[]{"raise", "lower", "level", "smooth", "relief"};
        // Braced initializers are evaluated from left to right, so the draws inside them have a
        // fixed order and a seed repeats its run.
        return {{"mode", modes[pick(5)]}, {"path", points(1 + pick(2))}, {"radius", between(0.4, 1) * kMetre}};
      }
      case 1:
        command = "sandbox_smoove";
        return {{"group", id_text(terrain_)},
                {"center", point()},
                {"radius", between(0.5, 3) * kMetre},
                {"height", between(-0.5, 0.5) * kMetre}};
      case 2:
        command = "sandbox_add_detail";
        return {{"group", id_text(terrain_)}, {"point", point()}, {"dz", between(-0.3, 0.3) * kMetre}};
      case 3: command = "sandbox_flip_edge"; return {{"group", id_text(terrain_)}, {"at", point()}};
      case 4: {
        command = "garden_area";
        static constexpr std::string_view types[]{"path", "paving",  "patio", "planting_bed",
                                                  "lawn", "decking", "water"};
        static constexpr std::string_view edgings[]{"none", "steel", "kerb"};
        return {{"type", types[pick(7)]}, {"outline", outline()}, {"edging", edgings[pick(3)]}};
      }
      case 5:
      case 6:
        command = "garden_steps";
        // True three times in four, so steps without grading are tried too.
        return {{"path", points(2)}, {"width", between(0.6, 1.5) * kMetre}, {"grade", pick(4) != 0}};
      case 10:
        command = "garden_grade";
        return {{"outline", outline()}, {"slope", between(-5, 5)}, {"dz", between(-0.3, 0.3) * kMetre}};
      case 11:
        command = pick(2) == 0 ? "pond" : "pool";
        return {{"outline", outline()}, {"depth", between(0.3, 1) * kMetre}};
      case 7:
        command = "garden_ramp";
        return {{"path", points(2 + pick(2))}, {"max_slope", 100}, {"grade", pick(4) != 0}};
      case 8:
      case 9:
        command = "garden_retaining_wall";
        return {{"path", points(2 + pick(2))}, {"behind", between(0.5, 2) * kMetre}, {"cap", pick(2) == 0}};
      default:
        command = "sandbox_stamp";
        // Drawing this command already changes the model, because shed() adds a group to it. The
        // shed stays even when the stamp itself is refused.
        return {{"terrain", id_text(terrain_)}, {"footprint", id_text(shed())}, {"offset", between(0.2, 1) * kMetre}};
    }
  }

 private:
  // The bound must not be 0, as it is the divisor of a remainder.
  std::uint32_t pick(std::uint32_t bound) { return random_() % bound; }
  double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

  /// A point of the terrain's plan, in the open context.
  Json point() {
    // Drawn in the terrain's own coordinates, from 1 to 11 m, which keeps a metre clear of the
    // edges of the 12 m square; the placement then carries the point into the open context.
    const Vec3 local{between(1, 11) * kMetre, between(1, 11) * kMetre, 0};
    const Vec3 p = mat4_transform_point(placement_, local);
    return {p.x, p.y, 0};
  }

  /// A shed of 1.5 by 1 m above the ground, whose footprint a stamp presses in.
  InstanceId shed() {
    const Vec3 p = mat4_transform_point(placement_, {between(1, 10) * kMetre, between(1, 10) * kMetre, 0});
    // Only the corner follows the placement; the shed's size and its height of 3 m are those of
    // the open context, so it is neither turned nor scaled with the terrain.
    const Vec3 corner{p.x, p.y, 3 * kMetre};
    return s_.box_group(corner, corner + Vec3{1.5, 1, 2} * kMetre);
  }

  Json points(std::uint32_t n) {
    Json list = Json::array();
    for (std::uint32_t i = 0; i < n; ++i) list.push_back(point());
    return list;
  }

  /// A rectangle or a triangle of a few metres.
  Json outline() {
    // The far corner reaches 8 + 3 = 11 m at most, so the outline also stays a metre inside the
    // terrain before it is placed.
    const double x = between(1, 8) * kMetre, y = between(1, 8) * kMetre;
    const double w = between(0.5, 3) * kMetre, h = between(0.5, 3) * kMetre;
    std::vector<Vec3> corners{{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}};
    if (pick(2) == 0) corners.push_back({x, y + h, 0});
    Json list = Json::array();
    for (const Vec3& c : corners) {
      const Vec3 p = mat4_transform_point(placement_, c);
      list.push_back({p.x, p.y, 0});
    }
    return list;
  }

  TestSession& s_;
  InstanceId terrain_;
  std::mt19937& random_;
  Mat4 placement_;
};

// The reference points into the model, so fetch it again after a command, an undo or a redo
// instead of keeping it.
const Entities& terrain_entities(const TestSession& s, InstanceId terrain) {
  return find_definition(s.model, s.model.root.instances.at(terrain).definition)->entities;
}

/// Whether every edge of a container joins exactly two of its faces, and they enclose a volume.
std::string solid_fault(const Model& model, const ComponentDefinition& definition) {
  // An edge on one face borders a hole, and one on three faces is where sheets meet. A closed box
  // passes with 12 edges on two faces each.
  for (const auto& [id, edge] : definition.entities.edges) {
    if (edge.faces.size() != 2)
      return fmt::format("{}: e{} is on {} faces", definition.name, id.value, edge.faces.size());
  }
  // The negated comparison also catches a volume that is not a number, besides zero and the
  // negative volume of faces turned inside out.
  if (!(signed_volume(definition.entities) > 0)) return fmt::format("{} encloses no volume", definition.name);
  for (const auto& [id, part] : definition.entities.instances) {
    if (std::string fault = solid_fault(model, *find_definition(model, part.definition)); !fault.empty()) return fault;
  }
  return "";
}

/// What is wrong with the garden's elements: each is a closed solid, but for the surfaces of a lawn or water area, a
/// pond's water and liner and a pool's floor, whose other parts are solids.
std::string elements_fault(const Model& model) {
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition& element = *find_definition(model, instance.definition);
    // Things that are no garden element, such as the stamp's sheds, are passed over, and so is the
    // terrain, which is an open surface.
    if (!element.garden || std::holds_alternative<TerrainInfo>(*element.garden)) continue;
    const AreaInfo* area = std::get_if<AreaInfo>(&*element.garden);
    const bool water = std::holds_alternative<PondInfo>(*element.garden);
    // An area no thicker than 0.001 inches counts as a surface, so its own faces need not close;
    // its nested parts are still checked below.
    const bool surface = water || (area && area->thickness <= 0.001);
    if (!surface) {
      if (std::string fault = solid_fault(model, element); !fault.empty()) return fault;
      continue;
    }
    for (const auto& [part_id, part] : element.entities.instances) {
      const ComponentDefinition& solid = *find_definition(model, part.definition);
      // The parts are told apart by exact name, and only in ponds: a part called "Floor" in a lawn
      // would still have to be solid.
      if (water && (solid.name == "Liner" || solid.name == "Floor")) continue;
      if (std::string fault = solid_fault(model, solid); !fault.empty()) return fault;
    }
  }
  return "";
}

class RandomEarthworks : public testing::TestWithParam<unsigned> {};

TEST_P(RandomEarthworks, KeepTheGardenSoundAndCanBeUndoneSavedAndOpened) {
  std::map<std::string, int> successes;
  for (const Setting& setting : kSettings) {
    // Seeded anew for each setting. The draws do not depend on what the commands answer, so both
    // settings get the same twelve commands at the same places of the terrain.
    std::mt19937 random(GetParam());
    TestSession s;
    const InstanceId terrain = TestSession::id<InstanceId>(
        s.run("sandbox_from_scratch",
              {{"origin", {0, 0, 0}}, {"size", {kSide, kSide}}, {"spacing", 0.75 * kMetre}})["group"]);
    s.run("garden_raise_lower",
          {{"path", {{6 * kMetre, 6 * kMetre, 0}}}, {"radius", 5 * kMetre}, {"strength", kMetre}});
    // Written straight into the model instead of through a command, and before GardenWork reads
    // it.
    model_mut(s).root.instances.at_mut(terrain).transform = setting.placement;
    s.run("select", {{"ids", Json::array()}});
    // Measured in the terrain's own coordinates, so the placement has no part in it.
    const double plan_area = mesh_plan_area(whole_terrain(terrain_entities(s, terrain)));
    GardenWork work(s, terrain, random);
    for (int step = 0; step < 12; ++step) {
      std::string_view command;
      const Json arguments = work.call(command);
      SCOPED_TRACE(fmt::format("{} {} at step {} {}", command, json::compact(arguments), step, setting.name));
      // Copied after work.call(), which may have added a shed; an earlier copy would differ from
      // the model after a refused stamp.
      const Model before = s.model;
      const CommandResult result = execute_command(s, command, arguments);
      if (!result) {
        // Made-up arguments may well be refused, but an internal error means that a command broke
        // down.
        ASSERT_NE(result.error().kind, CommandError::Kind::Internal) << result.error().message();
        ASSERT_TRUE(s.model == before) << result.error().message();
        continue;
      }
      ++successes[std::string(command)];
      ASSERT_TRUE(validate_model(s.model));
      ASSERT_EQ(height_field_fault(terrain_entities(s, terrain)), "");
      // The allowance is relative: for 12 by 12 m, a millionth is about 1.4 cm².
      ASSERT_NEAR(mesh_plan_area(whole_terrain(terrain_entities(s, terrain))), plan_area, 1e-6 * plan_area);
      ASSERT_EQ(elements_fault(s.model), "");
      const Model after = s.model;
      // One undo must take back the whole command. The redo then restores it, so the next step
      // builds on this one's work.
      ASSERT_TRUE(undo_step(s) && s.model == before);
      ASSERT_TRUE(redo_step(s) && s.model == after);
    }
    const auto saved = save_model_file(s.model);
    ASSERT_TRUE(saved);
    const auto opened = load_model_file(*saved);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->model == s.model) << setting.name;
  }
  // The made-up work must reach the builders, not only their refusals.
  int built = 0;
  for (const auto& [name, count] : successes) built += count;
  // Counted over both settings, so more than 10 of 24 commands must succeed for each seed.
  EXPECT_GT(built, 10);
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomEarthworks, testing::Range(1u, 6u));

}  // namespace
}  // namespace qm
