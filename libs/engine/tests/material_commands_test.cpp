/*
 * Runs the material, texture, environment and lens commands through a TestSession and checks the
 * JSON answers, the model behind them and the undo steps left. Helpers make a one-colour PNG, wrap
 * it as a command argument, and read back a material or the names of the stored images. Images sit
 * in the model under their names, and a command that ends an image's last use takes it out. The
 * commands within a test build on one another, so their order matters.
 */
#include <gmock/gmock.h>

#include "base/base64.h"
#include "engine/materials/library.h"
#include "engine/tests/command_expectations.h"
#include "image/encode.h"
#include "model/core/assign.h"
#include "model/core/materials.h"
#include "render/pixel.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

/// A PNG file of one colour, twice as wide as it is high.
Bytes plain_png(Rgba8 colour) {
  RgbaImage image = blank_image(4, 2).value();
  // Pixels are counted row by row, so i % 4 is the column and i / 4 the row: i = 5 is column 1 of
  // row 1.
  for (std::size_t i = 0; i < image.pixel_count(); ++i) set_pixel(image, i % 4, i / 4, colour);
  return encode_image_png(image).value();
}

Json image_argument(std::string_view name, Rgba8 colour) {
  return {{"name", name}, {"data", base64_encode(plain_png(colour))}};
}

// The reference points into the session's model, so read it before a command adds or removes
// materials.
const Material& named(const TestSession& s, std::string_view name) {
  return s.model.materials.materials.at(find_material(s.model.materials, name).value());
}

std::vector<std::string> stored_images(const TestSession& s) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : s.model.texture_images) names.push_back(name);
  return names;
}

TEST(MaterialLibrary, AnEntryBringsItsImagesOnceAndTakesAFreeName) {
  TestSession s;
  // Two runs add two materials but store the images once. The entry is found in lower case too,
  // and the third add, named with blanks around, becomes "Corten Steel 3".
  for (int i = 0; i < 2; ++i) s.run("material_add", {{"library", "corten steel"}});
  s.run("material_add", {{"library", "Glass"}, {"name", " Corten Steel "}});
  EXPECT_THAT(stored_images(s), ElementsAre("concrete-normal.png", "concrete-roughness.png", "corten-steel.png"));

  const Material& steel = named(s, "Corten Steel 2");
  EXPECT_EQ(steel.texture, (Texture{"corten-steel.png", 24, 24, 256, 256}));
  EXPECT_EQ(steel.pbr, (Pbr{.metallic = 0.25f,
                            .roughness = 0.75f,
                            .metallic_roughness_map = "concrete-roughness.png",
                            .normal_map = "concrete-normal.png"}));
  EXPECT_EQ(named(s, "Corten Steel 3").alpha, 0.35f);
}

TEST(MaterialLibrary, AFreeNameCountsToNineThousandNineHundredAndNinetyNineAndThenKeepsTheName) {
  Materials materials;
  ASSERT_TRUE(add_material(materials, "Material", {}));
  EXPECT_EQ(unique_material_name(materials, "Material"), "Material 2");
  EXPECT_EQ(unique_material_name(materials, "material"), "material");
  for (int number = 2; number <= 9999; ++number) {
    ASSERT_TRUE(add_material(materials, fmt::format("Material {}", number), {}));
  }
  // With the numbers used up the taken name comes back, so a caller cannot rely on the result
  // being free.
  EXPECT_EQ(unique_material_name(materials, "Material"), "Material");
}

TEST(MaterialLibrary, IsListedWithOnlyThePartsThatAnEntryHas) {
  const Json list = TestSession().run("material_library");
  ASSERT_EQ(list.size(), 39);
  EXPECT_EQ(json::compact(list[0]), R"({"alpha":1.0,"color":"#f5f5f2","name":"White"})");
  EXPECT_EQ(json::compact(list[37]),
            R"({"accent":"#523c2a","alpha":1.0,"color":"#7e6248","height":24.0,"name":"Soil","pattern":"soil","pbr":)"
            R"({"emission":"#000000","emission_strength":0.0,"ior":1.5,"maps":"soil","metallic":0.0,"roughness":1.0,)"
            R"("transmission":0.0},"width":24.0})");
  // Comparing addresses also catches duplicates: of two entries with one name, the lookup could
  // return just one, and the other would fail.
  for (const LibraryMaterial& entry : material_library()) EXPECT_EQ(find_library_material(entry.name), &entry);
}

TEST(MaterialCommands, ColourAndOpacityComeFromWhatIsGivenFirst) {
  TestSession s;
  s.run("material_add", {{"name", "Plain"}});
  // 51 / 255 gives the alpha of 0.2. Hex 33 in the next colour is 51 too, but the separate `alpha`
  // goes first.
  s.run("material_add", {{"name", "Tinted"}, {"color", {255, 0, 0, 51}}});
  s.run("material_add", {{"name", "Solid"}, {"color", "#ff000033"}, {"alpha", 1}});
  // Without a colour the image gives it, but not its opacity: 128 is dropped and alpha stays 1.
  // The tile is one metre wide and half as high, because the image is 4 by 2 pixels.
  s.run("material_add", {{"name", "Moss"}, {"texture", image_argument("moss.png", {10, 120, 30, 128})}});
  EXPECT_EQ(named(s, "Plain"), (Material{"Plain", {200, 200, 200}}));
  EXPECT_EQ(named(s, "Tinted"), (Material{"Tinted", {255, 0, 0}, 0.2f}));
  EXPECT_EQ(named(s, "Solid"), (Material{"Solid", {255, 0, 0}}));
  EXPECT_EQ(named(s, "Moss"),
            (Material{"Moss", {10, 120, 30}, 1, Texture{"moss.png", kInchesPerMeter, kInchesPerMeter / 2, 4, 2}}));
}

TEST(MaterialCommands, ATextureKeepsItsShapeAndItsImageGoesWithIt) {
  TestSession s;
  EXPECT_EQ(s.run("texture_add", image_argument("moss.png", {0, 99, 0})),
            (Json{{"texture", "moss.png"}, {"width_px", 4}, {"height_px", 2}}));
  s.run("material_add", {{"name", "Moss"}, {"texture", {{"key", "moss.png"}, {"height", 2}}}});
  const auto edited = [&](Json change) {
    change["material"] = "Moss";
    return s.run("material_edit", change)["texture"];
  };
  const auto tile = [](double width, double height) {
    return Json{{"key", "moss.png"}, {"width", width}, {"height", height}};
  };
  EXPECT_EQ(edited({}), tile(4, 2));
  EXPECT_EQ(edited({{"width", "1ft"}}), tile(12, 6));
  EXPECT_EQ(edited({{"width", 1}, {"height", 3}}), tile(1, 3));
  // The shape kept is the tile's present one, not the image's: 6 high at 1 to 3 is 2 wide, where
  // the image would give 12.
  EXPECT_EQ(edited({{"height", 6}}), tile(2, 6));

  edited({{"texture", image_argument("bark.png", {90, 60, 30})}});
  EXPECT_EQ(named(s, "Moss").color, (Rgba8{90, 60, 30}));
  EXPECT_THAT(stored_images(s), ElementsAre("bark.png"));
  EXPECT_TRUE(edited({{"texture", nullptr}}).is_null());
  EXPECT_THAT(stored_images(s), IsEmpty());
}

TEST(MaterialCommands, SamplingTakesTheMaterialOfOneSide) {
  TestSession s;
  const FaceId top = s.box({0, 0, 0}, {1, 1, 1}).top;
  const auto sand = s.id<MaterialId>(s.run("material_add", {{"library", "Sand"}})["material"]);
  set_entity_material(s.model, {}, top, FaceSide::Back, sand).value();
  s.run("sample_material", {{"face", top}, {"side", "back"}});
  EXPECT_EQ(s.paint_material, sand);
  // Without `side` the front is sampled; it is bare, so the answer is null and the sand leaves the
  // bucket.
  EXPECT_TRUE(s.run("sample_material", {{"id", top}})["material"].is_null());
  EXPECT_FALSE(s.paint_material);
}

TEST(MaterialPbr, APresetReplacesTheMapsAndArgumentsOverrideIt) {
  TestSession s;
  s.files["maps\\glow.png"] = plain_png({255, 200, 0});
  s.run("material_add", {{"name", "Rail"}});
  const auto pbr = [&](Json change) {
    change["material"] = "m1";
    return s.run("material_pbr", change)["pbr"];
  };
  // The image is stored under the last part of its path, with a backslash as separator, and the
  // emission colour loses its alpha.
  EXPECT_EQ(pbr({{"emission_map", {{"path", "maps\\glow.png"}}}, {"emission", "#ff000080"}})["emission"], "#ff0000");
  EXPECT_THAT(stored_images(s), ElementsAre("glow.png"));

  // The preset has no emission map, so the one set before goes and takes glow.png with it; the
  // given roughness is applied over the preset's.
  const Json steel = pbr({{"preset", "brushed steel"}, {"roughness", 0.25}});
  EXPECT_TRUE(steel["metallic"] == 1 && steel["roughness"] == 0.25 && steel["emission_map"].is_null());
  EXPECT_THAT(stored_images(s), ElementsAre("brushed-normal.png", "brushed-roughness.png"));

  const std::size_t steps = s.undo.size();
  EXPECT_EQ(pbr({}), steel);
  EXPECT_EQ(s.undo.size(), steps);
  // A plain string names an image already in the model. Clearing the normal map drops
  // brushed-normal.png, while the roughness image stays in use.
  EXPECT_EQ(pbr({{"normal_map", nullptr}, {"occlusion_map", "brushed-roughness.png"}})["occlusion_map"],
            "brushed-roughness.png");
  EXPECT_THAT(stored_images(s), ElementsAre("brushed-roughness.png"));
}

TEST(Environment, AnImageOrAColourBringsItsSkyAndOnlyAShownImageIsKept) {
  TestSession s;
  const Environment& environment = s.model.rendering.environment;
  s.run("environment", {{"rotation", 30}});
  // An explicit sky wins over the one an image would bring, so the image is not stored and no undo
  // step is left.
  s.run("environment", {{"sky", "physical"}, {"hdri", image_argument("unused.png", {1, 2, 3})}});
  EXPECT_TRUE(s.undo.empty());

  // Without `sky` the image brings the image sky. 400 degrees wrap to 400 - 360 = 40.
  s.run("environment", {{"hdri", image_argument("dusk.png", {40, 40, 90})}, {"rotation", 400}});
  EXPECT_EQ(environment.sky, Sky(HdriSky{"dusk.png", 40}));
  // The rotation of 40 carries over to the next image, -20 is the lowest exposure accepted, and
  // the tone map is trimmed and its case ignored.
  EXPECT_EQ(json::compact(s.run("environment", {{"hdri", image_argument("noon.png", {200, 220, 255})},
                                                {"exposure", -20},
                                                {"show_background", false},
                                                {"tone_map", " LINEAR (clamp) "}})),
            R"({"exposure":-20.0,"hdri":"noon.png","intensity":1.0,"rotation":40.0,"show_background":false,)"
            R"("sky":"hdri","tone_map":"linear"})");
  EXPECT_THAT(stored_images(s), ElementsAre("noon.png"));

  EXPECT_EQ(s.run("environment", {{"sky", "colour"}})["color"], "#c8cdd7");
  EXPECT_THAT(stored_images(s), IsEmpty());
  // Every digit of the short form is doubled, so #123 is #112233. The next call changes the
  // intensity alone and must keep it.
  s.run("environment", {{"color", "#123"}});
  EXPECT_EQ(s.run("environment", {{"intensity", 2}})["color"], "#112233");
}

TEST(CameraLens, FocusIsMeasuredAlongTheView) {
  TestSession s;
  s.model.camera = {.eye = {0, -100, 0}, .target = {}, .fov_deg = 90};
  const Json sharp = s.run("camera_lens");
  EXPECT_TRUE(sharp["depth_of_field"] == false && sharp["in_focus_at"].is_null() && s.undo.empty());
  // Half of 24 mm over the tangent of half the angle: 12 / tan 45° = 12.
  EXPECT_NEAR(sharp["focal_length_mm"], 12, 1e-9);

  EXPECT_EQ(s.run("dof", {{"f_stop", 2}})["in_focus_at"], 100);
  EXPECT_EQ(s.run("dof", {{"focus_distance", "2ft"}})["focus_distance"], 24);
  // The point wins over the distance. Its depth along the view is -60 - -100 = 40, while the
  // straight line to it is about 81.
  EXPECT_EQ(s.run("dof", {{"focus_distance", 5}, {"focus_point", {70, -60, 9}}})["in_focus_at"], 40);
  s.run("dof", {{"f_stop", " PINHOLE "}, {"focus_distance", "target"}});
  EXPECT_EQ(s.model.rendering.environment.lens, Lens{});
}

TEST(MaterialCommands, ARefusalTakesBackWhatCameBeforeIt) {
  TestSession s;
  s.run("material_add", {{"library", "Wood"}});
  // Without a library entry a taken name is refused instead of being numbered, as it was for Glass
  // above.
  EXPECT_THAT(s.error("material_add", {{"name", "Wood"}, {"texture", image_argument("a.png", {})}}),
              StartsWith("invalid name"));
  // A row is a command, its arguments and a part of the expected message. The rows lean on the
  // material added above, which is m1 and brought wood.png. The ior of 0.9 is refused although the
  // preset beside it is valid.
  expect_refusals(
      s,
      {
          {"material_add", R"({"library": "Bricks"})", R"(no library material "Bricks")"},
          {"material_add", R"({"name": "A", "color": "red"})", R"(`color`: "red" is not "#rrggbb" or [r,g,b])"},
          {"material_add", R"({"name": "A", "texture": {}})", "`texture` needs `data` (base64) or `key`"},
          {"material_add", R"({"name": "A", "texture": {"data": "?"}})", "not valid base64 (or too large)"},
          {"material_add", R"({"name": "A", "texture": {"key": "b"}})", R"(image "b" (add it with texture_add))"},
          {"material_add", R"({"name": "A", "texture": {"key": "wood.png", "width": 1e-9}})",
           "texture size must be a positive length"},
          {"material_edit", R"({"material": "m9"})", R"(no material "m9")"},
          {"material_edit", R"({"material": "m1", "name": "B", "alpha": 1.5})", "`alpha` must be 0…1"},
          {"material_edit", R"({"material": "m1", "texture": null, "width": 2})", "the material has no texture"},
          {"material_edit", R"({"material": "m1", "height": 0})", "`height` must be a positive length"},
          {"texture_add", R"({"data": ""})", "texture: unreadable image: empty"},
          {"material_pbr", R"({"material": "m1", "preset": "navy"})", R"(material "Navy" has no PBR values)"},
          {"material_pbr", R"({"material": "m1", "preset": "Water", "ior": 0.9})", "`ior` must be 1…3, got 0.9"},
          {"material_pbr", R"({"material": "m1", "normal_map": {"data": ""}})",
           "`normal_map`: unreadable image: empty"},
          {"material_pbr", R"({"material": "m1", "normal_map": "b"})", R"(in the model (give {"data"} or {"path"}))"},
          {"environment", R"({"sky": "hdri"})", "needs `hdri` (an image)"},
          {"environment", R"({"hdri": {"path": "a.hdr"}})", "`hdri.path`: a.hdr: no such file"},
          {"environment", R"({"hdri": "wood.png", "tone_map": "filmic"})", R"(or "linear", got "filmic")"},
          {"environment", R"({"exposure": 21})", "`exposure` must be -20…20, got 21"},
          {"camera_lens", R"({"f_stop": "2"})", R"(`f_stop` must be 0.5…256, 0 or "off", got "2")"},
          {"camera_lens", R"({"focus_distance": 2000000})", R"(inches) or "target", got 2000000)"},
          {"camera_lens", R"({"focus_point": [-800, -1200, 700]})", "must be in front of the camera"},
      });
}

}  // namespace
}  // namespace qm
