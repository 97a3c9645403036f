/*
 * Renders small models and checks chosen pixels or whole pictures: section cuts and their shadows,
 * textures, odd sizes and cameras, and pictures delivered in strips. The SVG drawings of section
 * cuts are checked as text. Most pictures use a plan view where one unit is one pixel, so a box
 * from 20 to 80 covers those same pixels.
 */
#include "render/render_image.h"

#include <gmock/gmock.h>

#include "image/encode.h"
#include "mesh/build_meshes.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"
#include "model/edit/draw.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/annotations.h"
#include "model/view/sections.h"
#include "render/display_meshes.h"
#include "render/section_svg.h"
#include "render/tests/fixtures/meshes.h"
#include "render/tests/matchers.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::SizeIs;

RgbaImage plan_of(const Model& model) { return render_view_limited(model, plan_view().camera, 100, 100).value(); }

// The material's own colour differs from the picture's, so a pixel tells which of the two was
// drawn. The helper returns a value, which rules out ASSERT macros, hence the EXPECT.
MaterialId add_textured_material(Model& model, Rgba8 colour, Bytes file) {
  const MaterialId material = add_material(model.materials, hex_colour_text(colour), colour).value();
  const std::string image = add_texture_image(model, "image.png", std::move(file)).value();
  EXPECT_TRUE(set_material_texture(model.materials, material, Texture{image, 10, 10}));
  return material;
}

TEST(RenderImage, ASectionCutIsFilledAndOutlined) {
  Model model;
  add_box(model.root, {20, 20, 0}, {80, 80, 40});
  ASSERT_OK(add_section_plane(model.sections, {}, {0, 0, 20}, kUnitZ, ""));
  Style& style = model.rendering.style;
  // Fill and back faces get strong, different colours, so that one pixel in the middle tells
  // whether it shows the filled cut, the inside of the box or its lid.
  style.modeling.section_fill_color = {200, 0, 0};
  style.faces.back_color = {0, 0, 200};
  // Renders again at every call, so each check sees the style as it stands at that moment.
  const auto middle = [&] { return plan_pixel(plan_of(model), 50, 40); };
  EXPECT_GT(middle().r, middle().b + 150);
  EXPECT_EQ(plan_pixel(plan_of(model), 20, 50), style.modeling.section_cut_color);

  // Without a fill the view from above passes through the open cut down to the floor, whose back
  // side faces up.
  style.modeling.section_fill = false;
  EXPECT_GT(middle().b, middle().r + 150) << "the inside of the floor";
  style.modeling.section_cuts = false;
  EXPECT_GT(middle().g, 200) << "the lid";
}

TEST(RenderImage, WhatASectionCutsAwayCastsNoShadow) {
  Model bare;
  add_box(bare.root, {0, 0, -1}, {100, 100, 0});
  // Minute 720 is noon.
  bare.rendering.shadows = {.enabled = true, .month = 6, .day = 21, .minutes = 720};
  const SectionId plane = add_section_plane(bare.sections, {}, {0, 0, 20}, kUnitZ, "").value();
  // Copied after the plane is added, so that the same id names the plane in both models and the
  // roof is their only difference. The roof starts at z = 30, wholly above the cut at 20.
  Model roofed = bare;
  Entities roof;
  add_box(roof, {30, 30, 30}, {60, 60, 40});
  put_instance(roofed, Owner::root(), put_definition(roofed, std::move(roof)));
  EXPECT_TRUE(plan_of(roofed) == plan_of(bare));

  ASSERT_OK(set_section_active(roofed.sections, plane, false));
  ASSERT_OK(set_section_active(bare.sections, plane, false));
  const RgbaImage shaded = plan_of(roofed), lit = plan_of(bare);
  int beside_the_roof = 0;
  for (std::size_t x = 0; x < 100; ++x) {
    for (std::size_t y = 0; y < 100; ++y) {
      // The roof covers pixels 30 to 59; one more on each side allows for its edges. Whatever
      // differs outside that square can only be its shadow.
      const bool under = x >= 29 && x <= 60 && y >= 29 && y <= 60;
      beside_the_roof += !under && plan_pixel(shaded, x, y) != plan_pixel(lit, x, y);
    }
  }
  EXPECT_GT(beside_the_roof, 100) << "its shadow, once the plane is off";
}

TEST(RenderImage, TexturesAreLoadedForEveryStyleThatShowsThem) {
  Model model;
  // A single green pixel on a red material: green in the picture must come from the texture.
  const MaterialId sound =
      add_textured_material(model, {200, 0, 0}, encode_image_png({1, 1, {0, 200, 0, 255}}).value());
  // These bytes are no image, so the material is expected to keep its own blue, and the render to
  // succeed all the same.
  const MaterialId broken = add_textured_material(model, {0, 0, 200}, to_bytes("no picture"));
  ASSERT_OK(set_entity_material(model, {}, add_box(model.root, {0, 0, 0}, {40, 100, 5}).top, FaceSide::Front, sound));
  ASSERT_OK(
      set_entity_material(model, {}, add_box(model.root, {60, 0, 0}, {100, 100, 5}).top, FaceSide::Front, broken));

  for (const Style& style : {Style{}, Style{.edges = {.back_edges = true}}, Style{.faces = {FaceMode::Realistic}}}) {
    model.rendering.style = style;
    const RgbaImage image = plan_of(model);
    EXPECT_GT(plan_pixel(image, 20, 50).g, plan_pixel(image, 20, 50).r + 100);
    EXPECT_GT(plan_pixel(image, 80, 50).b, plan_pixel(image, 80, 50).g + 100);
  }
  // Shaded mode ignores textures and shows the plain red, which has no green at all.
  model.rendering.style.faces.mode = FaceMode::Shaded;
  EXPECT_EQ(plan_pixel(plan_of(model), 20, 50).g, 0);
}

TEST(RenderImage, RefusesASizeButNeverACamera) {
  Model model;
  add_box(model.root, {0, 0, 0}, {50, 50, 50});
  EXPECT_EQ(render_view_limited(model, {}, 16385, 1).error().message(), "invalid image size 16385x1");
  EXPECT_EQ(render_model_image(model, {}, 0, 5, {}).error().message(), "invalid image size 0x5");
  // Unlike the two calls above, render_view_image raises an empty size to one pixel instead of
  // failing.
  EXPECT_EQ(render_view_image(model, {}, {}, 0, 0, {})->pixel_count(), 1);
  // An eye and a target at the same point give no viewing direction; the result is then the
  // picture of the default camera.
  EXPECT_TRUE(render_model_image(model, {.eye = {}, .target = {}}, 40, 30, {}) ==
              render_model_image(model, {}, 40, 30, {}));
}

TEST(RenderImage, StripsPutTogetherAreTheWholePicture) {
  Model model;
  for (int i = 0; i < 6; ++i)
    add_box(model.root, {5.0 + 15 * i, 3.0 + 14 * i, 0}, {15.0 + 15 * i, 30.0 + 12 * i, 8.0 + i});
  // Annotations that cross the edges between strips, painted over them in turn.
  ASSERT_OK(add_annotation(model.annotations, {LinearDimension{.start = {2, 2, 0}, .end = {98, 97, 0}, .text = "A"}}));
  ASSERT_OK(add_annotation(model.annotations,
                           {LinearDimension{.start = {50, 1, 0}, .end = {50, 99, 0}, .arrow = ArrowStyle::Dot}}));
  ASSERT_OK(add_annotation(model.annotations, {Text{.text = "Shed", .point = {40, 47, 0}, .leader = {10, 3, 0}}}));
  const Camera camera = plan_view().camera;
  // The heights give three strips (256, 256 and 188 rows), two with a last strip of a single row,
  // and one that is not full.
  for (const auto& [width, height] : {std::pair{90u, 700u}, {33u, 257u}, {120u, 16u}}) {
    const RgbaImage whole = render_view_limited(model, camera, width, height).value();
    // Starts with no rows, so its height is always the row at which the next strip must begin.
    // Rows are stored one after another, which lets a strip be appended as it comes.
    RgbaImage joined{width, 0, {}};
    std::vector<std::uint32_t> firsts;
    ASSERT_TRUE(render_view_limited_strips(model, camera, width, height,
                                           [&](RgbaImage& rows, std::uint32_t first_row) -> Result<void, PixelsError> {
                                             EXPECT_EQ(first_row, joined.height);
                                             firsts.push_back(first_row);
                                             joined.height += rows.height;
                                             joined.pixels.insert(joined.pixels.end(), rows.pixels.begin(),
                                                                  rows.pixels.end());
                                             return {};
                                           })
                    .has_value());
    EXPECT_EQ(joined, whole) << width << " x " << height;
    // Division rounded up: (257 + 255) / 256 = 2.
    EXPECT_EQ(firsts.size(), (height + 255) / 256) << "strips of 256 rows, drawn from twice as many samples";
  }

  int strips = 0;
  // A height of 900 would take four strips, but the callback's first error ends the run and is
  // passed back to the caller.
  const auto refused = render_view_limited_strips(model, camera, 50, 900, [&](RgbaImage&, std::uint32_t) {
    ++strips;
    return Result<void, PixelsError>(fail(PixelsError{.kind = PixelsError::Kind::Jpeg, .detail = "full"}));
  });
  EXPECT_EQ(refused.error().detail, "full");
  EXPECT_EQ(strips, 1) << "nothing is handed on after a refusal";
}

TEST(SectionSvg, DrawsTheCutFromTheKeptSide) {
  Model model;
  add_box(model.root, {10, 20, 0}, {20, 30, 10});
  const SectionId id = add_section_plane(model.sections, {}, {0, 0, 5}, kUnitZ, "A&B <1>").value();
  // Seen from below, x is mirrored, and y is negated because SVG counts downwards: 10 to 20
  // becomes −20 to −10, and 20 to 30 becomes −30 to −20. A margin of 0.5 on every side then gives
  // the origin −20.5, −30.5 and the size 11.
  const std::string svg = write_svg(model, build_meshes(model, {}), id).value();
  EXPECT_THAT(svg, testing::StartsWith(R"(<svg xmlns="http://www.w3.org/2000/svg" width="11.000in" height="11.000in" )"
                                       R"(viewBox="-20.5000 -30.5000 11.0000 11.0000">
<title>A&amp;B &lt;1&gt;</title>
<g fill="none" stroke="black" stroke-width="0.0138" stroke-linejoin="round">
<path d="M)"));
  EXPECT_THAT(svg, HasSubstr("-10.0000 -30.0000 "));
  EXPECT_THAT(svg, testing::EndsWith(" Z\"/>\n</g>\n</svg>\n"));

  // With no meshes there is nothing to cut, and the drawing falls back to a unit square with the
  // same margin. An unknown plane, by contrast, is an error.
  EXPECT_THAT(write_svg(model, {}, id).value(), HasSubstr(R"(viewBox="-0.5000 -1.5000 2.0000 2.0000")"));
  EXPECT_FALSE(write_svg(model, {}, SectionId(99)));
}

TEST(SectionSvg, ATitleKeepsToWhatADocumentCanHold) {
  Model model;
  const SectionId id = add_section_plane(model.sections, {}, {0, 0, 5}, kUnitZ, "").value();
  // A model file may name a plane so: a control character, U+FFFF or a broken UTF-8 sequence would leave the drawing
  // unreadable, while quotes may stand as they are.
  model.sections.planes[id].name = "Bed\x01 \"1\"\uFFFF \xFF'";
  // The control character and U+FFFF are dropped, while the broken byte is replaced by U+FFFD.
  EXPECT_THAT(write_svg(model, {}, id).value(), HasSubstr("<title>Bed \"1\" \uFFFD'</title>\n"));
}

TEST(SectionSvg, APlaneInAComponentCutsEachInstanceAndNothingElse) {
  Model model;
  // Stands at the height of the plane too, but outside the component, so it must not be cut.
  add_box(model.root, {-50, 0, 0}, {-40, 10, 10});
  const DefinitionId post = add_definition(model, "Post", DefinitionKind::Component).value();
  add_box(definition_mut(model, post).value()->entities, {0, 0, 0}, {2, 2, 10});
  for (const double x : {0, 10, 20}) ASSERT_OK(add_instance(model, {}, post, mat4_translation({x, 0, 0})));
  const SectionId id = add_section_plane(model.sections, {post}, {0, 0, 5}, kUnitZ, "").value();

  const std::string svg = write_svg(model, build_meshes(model, {}), id).value();
  std::size_t paths = 0;
  for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
  EXPECT_EQ(paths, 3);
  // The posts span x from 0 to 22, mirrored to −22 to 0, and with the margin 23 wide. Had the
  // loose box been cut, the view would reach past +50.
  EXPECT_THAT(svg, HasSubstr(R"(viewBox="-22.5000 -2.5000 23.0000 3.0000")"));
}

}  // namespace
}  // namespace qm
