#include <cmath>
#include <map>
#include <random>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "model/edit/draw.h"
#include "model/edit/push_pull.h"
#include "model/tests/fixtures/random_edits.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/enclosure.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr unsigned kSeeds = 60;
constexpr int kEditsPerSeed = 30;

void edit_at_random(Scatter scatter) {
  std::map<std::string, int> successes;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    std::mt19937 random(seed);
    const Choose choose = [&](std::uint32_t bound) { return random() % bound; };
    Entities entities;
    for (int step = 0; step < kEditsPerSeed; ++step) {
      const RandomEdit edit = apply_random_edit(entities, choose, scatter);
      ASSERT_EQ(edit.fault, "") << edit.name << " at step " << step << " of seed " << seed;
      successes[edit.name] += edit.succeeded;
    }
  }
  for (const auto& [name, count] : successes) EXPECT_GT(count, 0) << name << " was never put to the test";
}

TEST(RandomEdits, LeaveTheContainerSoundOnAGrid) { edit_at_random(Scatter::OnGrid); }
TEST(RandomEdits, LeaveTheContainerSoundOffTheGrid) { edit_at_random(Scatter::OffGrid); }
TEST(RandomEdits, LeaveTheContainerSoundAtToleranceScale) { edit_at_random(Scatter::NearGrid); }

/// Draws one square of a grid of 10 on a face that is square to an axis; none if that square is not on the face.
std::optional<FaceId> draw_tile(Entities& entities, FaceId id, std::mt19937& random) {
  const Aabb bounds = face_bounds(entities, id);
  Vec3 corner = bounds.min;
  std::vector<Vec3> sides;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const long tiles = std::lround((bounds.max[axis] - bounds.min[axis]) / 10);
    if (tiles == 0) continue;
    corner[axis] += 10.0 * (random() % tiles);
    sides.emplace_back()[axis] = 10;
  }
  if (!face_contains_point(entities, entities.faces.at(id), corner + (sides[0] + sides[1]) / 2)) return std::nullopt;
  return draw_rectangle(entities, corner, sides[0], sides[1]).value().face;
}

TEST(RandomEdits, CarvingABlockChangesItsVolumeByWhatEachFaceSweeps) {
  for (unsigned seed = 0; seed < 150; ++seed) {
    std::mt19937 random(seed);
    Entities entities;
    add_box(entities, {0, 0, 0}, {40, 40, 20});
    // Where two parts come to touch along an edge only, the solid is no shell any more.
    for (int step = 0; step < 4 && is_closed_shell(entities); ++step) {
      FaceId face = entities.faces.ids()[random() % entities.faces.size()];
      if (random() % 3 > 0) face = draw_tile(entities, face, random).value_or(face);
      const double distance = random() % 3 > 0 ? -10 : 10;
      const double expected = signed_volume(entities) + face_area(entities, face).value() * distance;
      if (!push_pull_face(entities, face, distance)) continue;
      ASSERT_NEAR(signed_volume(entities), expected, 1e-6) << "step " << step << " of seed " << seed;
    }
  }
}

TEST(RandomEdits, TilesOfPavingRiseAndSinkFacingOutward) {
  for (unsigned seed = 0; seed < 200; ++seed) {
    std::mt19937 random(seed);
    Entities entities;
    // Paving on the ground faces down; a sheet in the air faces up. Each tile pushed either way makes a block, or in
    // a sheet that looks up a pocket when it sinks, which faces outward from the block or into the pocket: the
    // volume changes by what the tile sweeps, unless it would pass the far end of a wall beside it.
    const double height = random() % 2 > 0 ? 0 : 50;
    const double up = height > 0 ? 1 : -1;
    const int columns = 2 + static_cast<int>(random() % 3), rows = 1 + static_cast<int>(random() % 4);
    for (int x = 0; x < columns; ++x) {
      for (int y = 0; y < rows; ++y)
        ASSERT_TRUE(draw_rectangle(entities, {10.0 * x, 10.0 * y, height}, kUnitX * 10, kUnitY * 10));
    }
    double expected = signed_volume(entities);
    struct Pushed {
      int x, y;
      double distance;
    };
    std::vector<Pushed> pushed;
    for (int step = 0; step < 3; ++step) {
      const std::pair tile{static_cast<int>(random() % columns), static_cast<int>(random() % rows)};
      const double distance = (random() % 2 > 0 ? -1.0 : 1.0) * static_cast<double>(1 + random() % 20);
      const auto is_tile = [&](const Pushed& p) { return p.x == tile.first && p.y == tile.second; };
      if (std::ranges::any_of(pushed, is_tile)) continue;
      // A wall that ends short of where the tile goes: a neighbour, at an edge or a corner, pushed less far that way.
      const bool passes_a_wall = std::ranges::any_of(pushed, [&](const Pushed& p) {
        return std::abs(p.x - tile.first) <= 1 && std::abs(p.y - tile.second) <= 1 && p.distance * distance > 0 &&
               std::abs(p.distance) < std::abs(distance);
      });
      const std::string where = fmt::format("tile {} {} at {} by {} at step {} of seed {}", tile.first, tile.second,
                                            height, distance, step, seed);
      const Vec3 middle{10.0 * tile.first + 5, 10.0 * tile.second + 5, height};
      const auto cap = push_pull_face(entities, face_at_point(entities, middle).value(), distance);
      if (cap) {
        pushed.push_back({tile.first, tile.second, distance});
        ASSERT_NE(*cap, std::nullopt) << where;
        EXPECT_EQ(entities.faces.at(**cap).plane.normal.z, up > 0 || distance < 0 ? 1 : -1) << where;
        expected += 100 * (up > 0 ? distance : std::abs(distance));
      } else {
        // Paving on the ground rises as blocks of their own, which are never refused.
        EXPECT_TRUE(passes_a_wall && (up > 0 || distance > 0)) << where;
      }
      ASSERT_EQ(first_fault(entities), "") << where;
      ASSERT_NEAR(signed_volume(entities), expected, 1e-6) << where;
    }
  }
}

}  // namespace
}  // namespace qm
