/*
 * Drives the materials panel through its swatches, fields and sliders, then reads back the model,
 * the status line and the widgets. The fixture opens the panel and lets it settle before a test
 * body starts. A file chooser is answered from `file_answers`, so a path has to be queued before
 * the click that asks for it. `steps_of` counts the steps that a callback adds, which tells one
 * edit from several.
 */
#include <gmock/gmock.h>

#include "engine/tool_input.h"
#include "image/encode.h"
#include "ui/panels/materials/previews.h"
#include "ui/tests/fixtures/panel_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::IsEmpty;

struct MaterialsPanelTest : testing::Test, PanelApp {
  MaterialsPanelTest() : PanelApp("materials") { settle(); }

  const Material& current() const { return model().materials.materials.at(app.session.paint_material.value()); }

  // Writes a real PNG, since the panel takes the pixel size from it, and queues its path as the
  // next chooser's answer. A second call with the same name replaces the file.
  void offer_image(const std::string& name, std::uint32_t width, std::uint32_t height) {
    folder.write(name, text_of(encode_image_png(blank_image(width, height).value()).value()));
    file_answers.push_back(folder / name);
  }

  void choose_in_menu_of(const char* swatch, const char* entry) {
    click(swatch, kit::Button::Secondary);
    click({WidgetKind::MenuItem, entry});
  }
};

TEST_F(MaterialsPanelTest, SwatchesChooseWhatIsPaintedAndEdited) {
  EXPECT_FALSE(has("Opacity"));
  click("+");
  click("+");
  EXPECT_TRUE(has("Current: Material 2 — click a face with the Paint Bucket"));

  // Editing and painting are separate choices: Edit on the first swatch shows its name while
  // `Material 2` stays selected.
  choose_in_menu_of("Material", "Edit");
  EXPECT_EQ(widget("Name").value, "Material");
  EXPECT_EQ(widget("Material 2").selected, true);
  click("Material 2");
  EXPECT_EQ(widget("Name").value, "Material 2");
  EXPECT_EQ(active_tool_id(app.session), "paint");

  choose_in_menu_of("Material 2", "Delete material");
  EXPECT_FALSE(has("Opacity"));
  EXPECT_EQ(widget("Default").selected, true);

  click("Library");
  EXPECT_FALSE(has("Default"));
  EXPECT_THAT(overflowing_widgets("materials-library"), IsEmpty());
  EXPECT_EQ(steps_of([&] { click("Glass (35% opaque)"); }), 1u);
  EXPECT_EQ(current().name, "Glass");
}

TEST_F(MaterialsPanelTest, SamplesTheOneSelectedFace) {
  run("material_add", {{"name", "Oak"}});
  click("Sample");
  EXPECT_EQ(status(), "Alt-click a face to sample its material");

  const Json face = run("rectangle", {{"corner", {0, 0, 0}}, {"size", {10, 10}}})["faces"][0];
  run("paint", {{"ids", {face}}, {"material", "Oak"}});
  run("select", {{"ids", {face}}});
  // Choosing Default first takes Oak away, so the last check can pass by way of Sample alone.
  click("Default");
  click("Sample");
  EXPECT_EQ(current().name, "Oak");
}

TEST_F(MaterialsPanelTest, EachEditIsOneStep) {
  click("+");
  fill("Name", " Oak ");
  // The typed name is still uncommitted here, so moving the slider records two steps: the trimmed
  // name and the opacity.
  EXPECT_EQ(steps_of([&] { slide("Opacity", 0.5); }), 2u);
  EXPECT_EQ(current().name, "Oak");
  EXPECT_EQ(current().alpha, 0.5f);

  click({WidgetKind::ColourButton, "Colour"});
  const kit::Rect shades = widget("Saturation and brightness").rect;
  EXPECT_EQ(steps_of([&] { drag_between(shades.centre(), shades.at(kit::kTopRight)); }), 1u);
  EXPECT_EQ(current().color, (Rgba8{255, 0, 0}));
  key(kit::Key::Escape);

  offer_image("bark.png", 8, 4);
  click("Load image…");
  EXPECT_EQ(status(), "Texture bark.png loaded");
  fill("Tile width", "20");
  key(kit::Key::Enter);
  const Vec2 field = widget("Tile height").rect.centre();
  // The 8 by 4 image holds the tile to 2:1, so dragging the height takes the width along: 30 high
  // gives 60 wide.
  EXPECT_EQ(steps_of([&] { drag_between(field, field + Vec2{40, 0}); }), 1u);
  EXPECT_EQ(current().texture, (Texture{"bark.png", 60, 30, 8, 4}));

  folder.write("broken.png", "nothing");
  file_answers.push_back(folder / "broken.png");
  EXPECT_EQ(steps_of([&] { click("Replace…"); }), 0u);
  EXPECT_THAT(status(), testing::StartsWith("Texture: "));
  click("Remove");
  EXPECT_FALSE(has("Tile width"));
}

TEST_F(MaterialsPanelTest, ANameBeingTypedNeverReachesAnotherMaterial) {
  click("+");
  click("+");
  fill("Name", "Oak");
  // The material changes behind the panel while `Oak` is still being typed; Enter must then drop
  // that text and not rename material 1.
  app.session.paint_material = MaterialId{1};
  settle();
  EXPECT_EQ(steps_of([&] { key(kit::Key::Enter); }), 0u);
  EXPECT_EQ(widget("Name").value, "Material");
}

TEST_F(MaterialsPanelTest, ResetTakesBackEveryPhysicalValue) {
  click("+");
  click("Physically based");
  EXPECT_FALSE(has("Reset"));
  choose("Preset", "Gold");
  // `slide` takes a place along the track, not a value: 1 puts IOR at 3, and 0.5 below puts the
  // normal strength at 2.
  EXPECT_EQ(steps_of([&] { slide("IOR", 1); }), 1u);
  pick_colour("Emission", "#ff8000");
  EXPECT_FALSE(has("Normal strength"));
  offer_image("bumps.png", 4, 4);
  click({WidgetKind::Button, "Load…", 1});
  slide("Normal strength", 0.5);
  const Pbr expected{.metallic = 1,
                     .roughness = 0.2f,
                     .emission = {255, 128, 0},
                     .emission_strength = 1,
                     .ior = 3,
                     .normal_map = "bumps.png",
                     .normal_scale = 2};
  EXPECT_EQ(current().pbr, expected);

  offer_image("bark.png", 8, 4);
  click("Load image…");
  fill("Name", "Weathered oak sleepers from the yard behind the old station");
  key(kit::Key::Enter);
  EXPECT_THAT(overflowing_widgets("materials"), IsEmpty());

  EXPECT_EQ(steps_of([&] { click("Reset"); }), 1u);
  EXPECT_EQ(current().pbr, Pbr{});
}

TEST_F(MaterialsPanelTest, PreviewsAreDrawnAgainOnlyWhenTheirLookChanges) {
  // What `data()` returns identifies the cached picture: a rename keeps it, a new roughness
  // replaces it.
  const auto sphere = [&](std::uint64_t id) { return material_sphere_texture(app, context(), MaterialId{id}).data(); };
  run("material_add", {{"library", "Gold"}});
  run("material_add", {{"library", "Chrome"}});
  const auto gold = sphere(1);
  EXPECT_NE(sphere(2), gold);
  run("material_edit", {{"material", "m1"}, {"name", "Brass"}});
  EXPECT_EQ(sphere(1), gold);
  run("material_pbr", {{"material", "m1"}, {"roughness", 0.9}});
  EXPECT_NE(sphere(1), gold);

  click("Brass");
  offer_image("bark.png", 256, 128);
  click("Load image…");
  // The large image is scaled down by 4 to 64 by 32; the 10 by 20 one that replaces it under the
  // same name keeps its size.
  EXPECT_EQ(material_texture_thumbnail(app, context(), "bark.png").size(), (Vec2{64, 32}));
  click("Remove");
  offer_image("bark.png", 10, 20);
  click("Load image…");
  EXPECT_EQ(material_texture_thumbnail(app, context(), "bark.png").size(), (Vec2{10, 20}));
}

}  // namespace
}  // namespace qm::ui
