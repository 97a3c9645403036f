/*
 * Checks the sample model against exact figures: once through the `sample` command in a session,
 * for the house's volume, extent, openings and camera target, and once straight from
 * build_sample_model, for its definitions, materials and images. Lengths are stored in inches, so
 * figures in metres are scaled on the way in or out.
 */
#include "engine/sample_model.h"

#include <gmock/gmock.h>

#include "engine/tests/command_expectations.h"
#include "model/components/openings.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using testing::ElementsAre;

TEST(SampleModel, IsAClosedHouseWithTwoWindowsCutIntoItsFront) {
  TestSession s;
  s.edge({0, 0, 0}, {1, 0, 0});
  s.run("sample");
  EXPECT_TRUE(s.undo.empty() && !s.modified);

  // The end wall is 4 m wide and 2.5 m high under a 1.2 m gable: 10 + 2.4 = 12.4 m². Times the
  // depth of 3 m, less 0.378 m³ of doorway, that leaves 36.822 m³.
  const double gable = 4 * 2.5 + 4 * 1.2 / 2;
  const double doorway = 0.9 * 2.1 * 0.2;
  EXPECT_TRUE(is_closed_shell(s.model.root));
  EXPECT_NEAR(s.volume() / kCubicInchesPerCubicMeter, gable * 3 - doorway, 1e-9);
  EXPECT_TRUE(spans(s, Vec3{-8, -8.5, 0} * kInchesPerMeter, Vec3{12, 11.5, 4.5} * kInchesPerMeter));

  const OpeningMap openings = opening_holes(s.model, s.model.root, Visibility::VisibleOnly);
  ASSERT_EQ(openings.size(), 1);
  ASSERT_EQ(openings.begin()->second.size(), 2);
  for (const auto& loop : openings.begin()->second) {
    EXPECT_LT(distance(aabb_of(loop).size(), Vec3{0.8, 0, 0.8} * kInchesPerMeter), 1e-9);
  }

  // The middle of the house and its path, not of the lawn.
  EXPECT_LT(distance(s.model.camera.target, Vec3{2, 0.7, 2.25} * kInchesPerMeter), 1e-9);
}

TEST(SampleModel, OnlyThePaneOfAWindowTakesTheGlassAndEveryImageIsThere) {
  const Model model = build_sample_model().value();
  std::vector<std::string> names;
  for (const auto& [id, definition] : model.definitions) names.push_back(definition.name);
  EXPECT_THAT(names, ElementsAre("Chimney", "Window", "Path", "Handle", "Door", "Lawn"));

  const Entities& window = model.definitions.at(DefinitionId{2}).entities;
  std::vector<double> unpainted;
  for (const auto& [id, face] : window.faces) {
    if (!face.attrs.front_material) unpainted.push_back(face_area(window, id).value() / kSquareInchesPerSquareMeter);
  }
  EXPECT_THAT(unpainted, ElementsAre(testing::DoubleNear(0.49, 1e-9)));
  // The pane is flat and adds no volume, so only the frame around it counts: 0.15 m² by 0.06 m, or
  // 0.009 m³.
  EXPECT_NEAR(signed_volume(window) / kCubicInchesPerCubicMeter, (0.64 - 0.49) * 0.06, 1e-9);

  EXPECT_EQ(model.texture_images.size(), 6 * 3);
  for (const std::string& key : used_image_keys(model)) EXPECT_TRUE(texture_image_by_name(model, key)) << key;
  const Material& render = model.materials.materials.at(find_material(model.materials, "Warm Render").value());
  EXPECT_EQ(render.pbr.normal_map, "warm-render-normal.png");
}

}  // namespace
}  // namespace qm
