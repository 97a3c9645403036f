/*
 * Checks how materials and texture images take in values: some bad input is refused with the
 * stored state unchanged, some is replaced by a usable value. Materials refer to images by name,
 * so the tests also cover renaming those references, naming new images and purging the ones that
 * nothing refers to.
 */
#include "model/core/materials.h"

#include <cmath>

#include <gmock/gmock.h>

#include "model/core/texture_images.h"
#include "model/tests/expectations.h"

namespace qm {
namespace {

TEST(Materials, CheckWhatTheyAreGivenBeforeTheyChange) {
  Materials materials;
  const MaterialId glass = add_material(materials, "Glass", {10, 20, 30, 51}).value();
  const Materials before = materials;
  // The fourth channel becomes the alpha, 51 / 255 = 0.2, and the colour keeps the other three.
  EXPECT_EQ(*material_by_id(materials, glass), (Material{.name = "Glass", .color = {10, 20, 30}, .alpha = 0.2f}));
  // Names are compared without the spaces around them, so this one is already taken.
  EXPECT_REFUSED(add_material(materials, " Glass ", {}), "invalid name: Glass");
  // Material 9 does not exist either, but the number is checked before the id is looked up.
  EXPECT_REFUSED(set_material_alpha(materials, MaterialId{9}, NAN), "non-finite number");
  EXPECT_REFUSED(set_material_color(materials, MaterialId{9}, {}), "m9 not found");
  EXPECT_REFUSED(set_material_texture(materials, glass, Texture{"a.png", 0, 1}), "degenerate geometry: texture size");
  EXPECT_REFUSED(set_material_texture_size(materials, glass, 1, 1), "not allowed: the material has no texture");
  EXPECT_TRUE(materials == before);

  // Unusable properties are mended and not refused: the NaN roughness and the blank map fall back
  // to their defaults, and an ior of 5 is held to 3.
  ASSERT_TRUE(
      set_material_pbr(materials, glass, {.roughness = NAN, .ior = 5, .normal_map = "  ", .emission_map = "a"}));
  // Each reference is renamed once. The map "a" becomes "b" and does not go on to "c", although
  // that pair is in the list too.
  remap_texture_images(materials, {{"a", "b"}, {"b", "c"}});
  EXPECT_EQ(material_by_id(materials, glass)->pbr, (Pbr{.ior = 3, .emission_map = "b"}));
}

TEST(Materials, ALowCounterFromAFileNeverReplacesOne) {
  Materials materials;
  // Inserting directly leaves the id counter behind, so without sanitize_materials the next id
  // could be the one Brick holds.
  materials.materials.insert(MaterialId{1}, {.name = "Brick"});
  sanitize_materials(materials);
  EXPECT_EQ(add_material(materials, "Slate", {}).value(), MaterialId{2});
}

TEST(TextureImages, GetASafeNameOfTheirOwn) {
  // The rows share one model and their order matters: "..." has nothing left after its dots, falls
  // back to "texture" and takes "-2" because the row above holds that name.
  const std::pair<const char*, const char*> names[]{
      {"C:\\photos\\My Brick #1.png", "My Brick _1.png"},
      {"dir/sub/", "texture"},
      {"...", "texture-2"},
      {"..hidden.jpg", "hidden.jpg"},
      {"pavé.png", "pavé.png"},
      {"x/pavé.png", "pavé-2.png"},
      {"pavé.png", "pavé-3.png"},
  };
  Model model;
  // Each image gets a different byte, since equal contents share one entry: the {2} added below
  // gives back "texture", the second row's name.
  std::uint8_t byte = 0;
  for (const auto& [hint, name] : names) EXPECT_EQ(add_texture_image(model, hint, {++byte}).value(), name);
  EXPECT_EQ(add_texture_image(model, "again.png", {2}).value(), "texture");
  EXPECT_REFUSED(add_texture_image(model, "empty.png", {}), "degenerate geometry: empty image");
}

TEST(TextureImages, PurgeKeepsThoseOfMaterialsTheSkyAndPhotos) {
  Model model;
  // All five hold the same byte and still stay apart, as insert_texture_image keeps the name it is
  // given.
  for (const char* name : {"brick", "bumps", "sky", "photo", "unused"})
    ASSERT_TRUE(insert_texture_image(model, name, Bytes{1}));
  model.materials.materials.insert(
      MaterialId{1}, {.name = "Brick", .texture = Texture{"brick", 1, 1}, .pbr = {.normal_map = "bumps"}});
  model.rendering.environment.sky = HdriSky{"sky"};
  model.scenes.list.push_back({.match_photo = MatchPhoto{.image = "photo"}});

  purge_unused_images(model);
  EXPECT_EQ(model.texture_images.size(), 4);
  EXPECT_EQ(texture_image_by_name(model, "unused"), nullptr);
  // This is fewer than the four images kept, so the purge cannot go by this list alone.
  EXPECT_EQ(used_texture_images(model).size(), 2);
}

}  // namespace
}  // namespace qm
