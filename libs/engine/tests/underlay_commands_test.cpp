/*
 * Imports PNG images as a base drawing through the `underlay_import` command and checks the scale,
 * the group it places, undo and the refusals. The fixture puts a 1000 by 500 pixel image in the
 * session's file table, and its helpers run the command and follow the answer's group id to the
 * placed instance. From there the tests reach the definition, its face, the material and the
 * texture. Answers are in metres, while the model holds inches.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "engine/tests/command_expectations.h"
#include "image/encode.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::HasSubstr;

// Fills all four channels with 255, then lowers the first byte of each pixel, so the image stays
// opaque. The cast makes the size product run in std::size_t rather than 32 bits.
Bytes plan_png(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{.width = width, .height = height, .pixels = Bytes(std::size_t{width} * height * 4, 255)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = 100;  // a pale cyan
  return encode_image_png(image).value();
}

struct Underlay : testing::Test {
  Underlay() { s.files["plans/site.png/"] = plan_png(1000, 500); }
  // Takes the arguments by value, so adding the path leaves the caller's object alone.
  Json import(Json args) {
    args["path"] = "plans/site.png/";
    return s.run("underlay_import", args);
  }
  const ComponentInstance& instance(const Json& answer) const {
    return s.model.root.instances.at(s.id<InstanceId>(answer["group"]));
  }
  TestSession s;
};

TEST_F(Underlay, AnImageIsTwentyMetresWideUnlessScaled) {
  // With no points, distance or scale the width is set to 20 m: 20 / 1000 pixels gives 0.02 m per
  // pixel, and 500 pixels give a height of 10 m.
  const Json answer = import(Json::object());
  EXPECT_NEAR(answer["width"], 20, 1e-12);
  EXPECT_NEAR(answer["height"], 10, 1e-12);
  EXPECT_NEAR(answer["scale"], 0.02, 1e-15);

  const ComponentInstance& placed = instance(answer);
  EXPECT_EQ(placed.tag, *find_tag(s.model.tags, "Site"));
  const ComponentDefinition& group = *s.model.definitions.get(placed.definition);
  EXPECT_EQ(group.name, "Base drawing");
  EXPECT_TRUE(group.is_group);
  ASSERT_EQ(group.entities.faces.size(), 1u);
  const auto& [face_id, face] = *group.entities.faces.begin();
  // The face must look up, since the drawing is checked on its front material.
  EXPECT_GT(face.plane.normal.z, 0.99);
  const MaterialId material = *find_material(s.model.materials, "Base drawing");
  EXPECT_EQ(face.attrs.front_material, material);
  const Texture& texture = *material_by_id(s.model.materials, material)->texture;
  EXPECT_EQ(texture.image, "site.png");
  EXPECT_NEAR(texture.width, 20 * kInchesPerMeter, 1e-9);
  EXPECT_EQ(texture.pixel_height, 500u);
  EXPECT_EQ(*lookup_attribute(s.model.attributes, placed.definition, "quillmere.underlay", "source"),
            AttrValue{std::string("site.png")});
  EXPECT_EQ(s.run("garden_setup")["steps"][1]["done"], true);
}

TEST_F(Underlay, TwoPixelsAndTheirDistanceSetTheScaleOverAGivenOne) {
  // The offsets are 150 and 200, hence 250 pixels; 10 m / 250 = 0.04 m per pixel, and the given
  // scale of 5 has no effect. The bare distance further down is in inches, again 10 m, so the
  // width is 1000 * 0.04 = 40 m.
  const Json points = {{100, 40}, {250, 240}};  // 250 pixels apart
  EXPECT_NEAR(import({{"points", points}, {"distance", "10m"}, {"scale", 5}})["scale"], 0.04, 1e-15);
  const Json inches = import({{"points", points}, {"distance", 393.7007874015748}});
  EXPECT_NEAR(inches["width"], 40, 1e-9);
  EXPECT_NEAR(inches["height"], 20, 1e-9);
  EXPECT_TRUE(find_material(s.model.materials, "Base drawing 2"));
  EXPECT_EQ(s.run("tags")["tags"].size(), 9u);

  const Json turned = import({{"rotation", 90}, {"origin", {10, 20, 30}}});
  const Mat4& transform = instance(turned).transform;
  EXPECT_NEAR(transform.axis(0).y, 1, 1e-12);
  EXPECT_EQ(transform.translation(), (Vec3{10, 20, 30}));

  // Each import is one undo step. The "Site" tag came with the first, so it goes only when the
  // last of the three is undone.
  s.run("undo");
  EXPECT_FALSE(find_material(s.model.materials, "Base drawing 3"));
  s.run("undo");
  s.run("undo");
  EXPECT_TRUE(s.model.root.instances.size() == 0 && !find_tag(s.model.tags, "Site"));
}

TEST_F(Underlay, BadArgumentsAreRefusedBeforeAnythingChanges) {
  s.files["cut.png"] = plan_png(10, 10);
  // A PNG signature and header chunk take 33 bytes, so 40 keep the image's size readable but cut
  // off its pixels.
  s.files["cut.png"].resize(40);
  const std::string png = base64_encode(plan_png(10, 10));
  // Compared as a whole after the refusals, so a tag, material or definition added before an
  // argument is checked would show.
  const Model before = s.model;
  // The size limit is on the finished image, not the scale: 10 pixels at 0.04 make 0.4 m, too
  // small, though the same scale suits 1000 pixels. A null `points` counts as given, so it is
  // refused for its shape and not for being absent.
  expect_refusals(
      s,
      {{"underlay_import", "{}", "`path` or `data` (a PNG or JPEG image) is required"},
       {"underlay_import", R"({"path": "none.png"})", "`path`: none.png: no such file"},
       {"underlay_import", R"({"data": "%%%"})", "`data` is not valid base64 (or too large)"},
       {"underlay_import", R"({"path": "cut.png"})", "the image can't be read: unreadable image: PNG: end of stream"},
       {"underlay_import", R"({"data": ")" + png + R"(", "distance": "2m"})", "`points` and `distance` go together"},
       {"underlay_import", R"({"data": ")" + png + R"(", "points": [[0, 0], [5, 0]]})",
        "`points` and `distance` go together"},
       {"underlay_import", R"({"data": ")" + png + R"(", "points": null, "distance": 5})",
        "`points` must be two pixels [[x1, y1], [x2, y2]]"},
       {"underlay_import", R"({"data": ")" + png + R"(", "points": [[0, 0], [0.5, 0.5]], "distance": 5})",
        "the two points must be at least a pixel apart"},
       {"underlay_import", R"({"data": ")" + png + R"(", "points": [[0, 0], [5, 0]], "distance": "-2m"})",
        "`distance` must be a positive length"},
       {"underlay_import", R"({"data": ")" + png + R"(", "scale": 0})", "`scale` must be positive (metres per pixel)"},
       {"underlay_import", R"({"data": ")" + png + R"(", "scale": 0.04})",
        "that makes the image 0.4 × 0.4 m; check the points and the distance"},
       {"underlay_import", R"({"data": ")" + png + R"(", "scale": 600})",
        "that makes the image 6000.0 × 6000.0 m; check the points and the distance"}});
  EXPECT_EQ(s.model, before) << "nothing was added";
  EXPECT_THAT(s.error("underlay_import", {{"path", "cut.png"}}), HasSubstr("invalid parameters for `underlay_import`"));
}

}  // namespace
}  // namespace qm
