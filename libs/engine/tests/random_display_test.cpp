#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/tests/fixtures/random_command_walk.h"
#include "render/display_scene.h"

namespace qm {
namespace {

/// Empty when the two scenes show the same.
std::string first_difference(const DisplayScene& kept, const DisplayScene& fresh) {
  const auto shown = kept.placements();
  const auto wanted = fresh.placements();
  if (shown.size() != wanted.size()) return fmt::format("{} placements, not {}", shown.size(), wanted.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ScenePlacement& a = shown[i];
    const ScenePlacement& b = wanted[i];
    if (a.path != b.path || a.transform != b.transform || a.faded != b.faded || a.plant != b.plant) {
      return fmt::format("placement {} is elsewhere or looks otherwise", i);
    }
    if (!(a.bounds == b.bounds) || !(*a.mesh == *b.mesh)) return fmt::format("the mesh of placement {} is stale", i);
  }
  return kept.bounds() == fresh.bounds() ? "" : "the bounds are stale";
}

class RandomDisplay : public testing::TestWithParam<unsigned> {};

// The window keeps one scene and updates it after every change; it must show what one built anew would.
TEST_P(RandomDisplay, AKeptSceneShowsWhatAFreshOneShows) {
  TestSession s;
  DisplayScene kept;
  run_commands_at_random(s, GetParam(), 3, [&](const CommandSpec&, const RandomCommand& run) {
    const OpenContext context{.path = s.edit_path};
    kept.update(s.model, context);
    DisplayScene fresh;
    fresh.update(s.model, context);
    ASSERT_EQ(first_difference(kept, fresh), "") << run.call;
  });
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomDisplay, testing::Range(1u, 4u));

/// The face of the open container that faces up and lies highest.
FaceId top_face(const TestSession& s) {
  std::optional<std::pair<double, FaceId>> top;
  for (const auto& [id, face] : s.entities().faces) {
    if (face.plane.normal.z > 0.9 && (!top || -face.plane.d > top->first)) top = {{-face.plane.d, id}};
  }
  return top.value().second;
}

// An edit inside a component redraws its container alone, and the scene still shows what one built anew shows: every
// copy moved with it, the copies that a section plane crosses cut again, the rest faded, a hidden copy shown as such.
TEST(KeptDisplayScene, AnEditInsideAComponentShowsWhatAFreshSceneShows) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  s.run("select_all");
  const auto component = TestSession::id<InstanceId>(s.run("make_component")["instance"]);
  const Json copies = s.run("move", {{"ids", Json::array({component})}, {"vector", {20, 0, 0}}, {"array", 2}});
  s.box({0, 30, 0}, {10, 40, 4});

  DisplayScene kept;
  const auto edit_and_compare = [&](const char* step) {
    s.run("pushpull", {{"face", top_face(s)}, {"distance", 3}});
    const OpenContext context{.path = s.edit_path};
    const std::uint64_t built = kept.meshes_built();
    kept.update(s.model, context);
    DisplayScene fresh;
    fresh.update(s.model, context);
    EXPECT_EQ(first_difference(kept, fresh), "") << step;
    return kept.meshes_built() - built;
  };
  kept.update(s.model, {});
  s.run("edit_group", {{"id", component}});
  kept.update(s.model, {.path = s.edit_path});
  EXPECT_EQ(edit_and_compare("in the open component"), 1u);

  s.run("section_plane", {{"point", {5, 5, 11}}, {"normal", {0, 0, 1}}});
  kept.update(s.model, {.path = s.edit_path});
  EXPECT_EQ(edit_and_compare("under a section plane"), 1u + 3u);

  s.run("close_group");
  edit_and_compare("in the root");
  s.run("hide", {{"ids", Json::array({copies["ids"][0]})}});
  s.run("style_set", {{"style", {{"modeling", {{"hidden_geometry", true}}}}}});
  s.run("edit_group", {{"id", component}});
  kept.update(s.model, {.path = s.edit_path});
  edit_and_compare("beside a hidden copy");

  s.run("select_all");
  s.run("delete");
  kept.update(s.model, {.path = s.edit_path});
  DisplayScene fresh;
  fresh.update(s.model, {.path = s.edit_path});
  EXPECT_EQ(first_difference(kept, fresh), "") << "with nothing left in the component";
}

}  // namespace
}  // namespace qm
