/*
 * Writes whole fixture models to file bytes, reads them with skp_read_model, and checks the
 * assembled model. One test sends the same sample through several layout versions and expects the
 * same content each time, apart from the size of the component behavior record. The other writes
 * long triangle strips and compares each face's corners with the points that went in.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skp/model.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

// Reports a failed read without ending the test and returns an empty model, because the ASSERT
// macros of GoogleTest cannot be used in a function that returns a value. Callers should therefore
// assert list sizes before they index.
SkpModel read_ok(const Bytes& bytes, bool with_images = true) {
  SkpResult<SkpModel> model = skp_read_model(bytes, with_images);
  if (!model) ADD_FAILURE() << fmt_skp_error(model.error());
  return model ? std::move(*model) : SkpModel{};
}

TEST(SkpModel, SampleAssemblesInEveryLayoutVersion) {
  // The rows below are filled by position: the seventh number is the scene page version and the
  // eighth the camera version, the reverse of their order in the fixture's versions.
  struct Layout {
    std::uint32_t model, rendering, entity, texture, behavior, instance;
    std::uint16_t view_page, camera;
  };
  const Layout layouts[]{
      {12, 28, 3, 4, 4, 4, 9, 4},  {18, 32, 5, 4, 5, 5, 11, 5}, {22, 35, 5, 6, 5, 4, 12, 4},
      {24, 36, 3, 6, 4, 5, 11, 5}, {26, 36, 5, 6, 5, 5, 12, 5},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.model);
    SkpFixtureModel fixture = sample_skp_model();
    fixture.versions = {.model = layout.model,
                        .rendering_options = layout.rendering,
                        .entity = layout.entity,
                        .texture = layout.texture,
                        .component_behavior = layout.behavior,
                        .component_instance = layout.instance,
                        .camera = layout.camera,
                        .view_page = layout.view_page};
    // Only scene pages of version 12 have a place for a thumbnail. The image count expected below
    // is 2 in every layout, so the thumbnail is not among the model's images.
    if (layout.view_page != 12) fixture.scenes[0].image.reset();
    const SkpModel model = read_ok(write_skp_file(fixture));
    EXPECT_EQ(model.version, "20.0.363");
    EXPECT_EQ(model.version_major, 20u);
    EXPECT_TRUE(model.tail_complete);
    EXPECT_THAT(model.notes, testing::IsEmpty());
    ASSERT_EQ(model.components.size(), 3u);
    EXPECT_EQ(model.components[0].name, "Chair");
    // Version 4 takes 38 bytes; version 5 takes 42, or 43 from model version 26 on. The rows for
    // models 18, 24 and 26 thus give 42, 38 and 43.
    EXPECT_EQ(model.components[0].behavior.size(), layout.behavior == 4 ? 38u : layout.model >= 26 ? 43u : 42u);
    EXPECT_FALSE(model.components[0].is_group);
    EXPECT_TRUE(model.components[1].is_group);
    EXPECT_TRUE(model.components[2].is_image);
    EXPECT_EQ(model.root.faces.size(), 3u);
    EXPECT_EQ(model.root.loops_of(model.root.faces[0]).size(), 2u);
    EXPECT_EQ(model.root.vertices.size(), 22u);
    EXPECT_EQ(model.root.edges.size(), 8u + 4 + 4 + 4);
    EXPECT_EQ(model.root.curves.size(), 2u);
    EXPECT_EQ(model.root.instances.size(), 3u);
    EXPECT_EQ(model.root.section_planes.size(), 2u);
    EXPECT_EQ(model.counters.dimensions_read, 2u);
    EXPECT_EQ(model.layers.size(), 3u);
    EXPECT_EQ(model.materials.size(), 3u);
    EXPECT_EQ(model.images.size(), 2u);
    ASSERT_EQ(model.scenes.size(), 3u);
    EXPECT_EQ(model.active_scene, 1u);
    EXPECT_EQ(model.styles.size(), 2u);
    EXPECT_EQ(model.length_unit, 2);
    ASSERT_TRUE(model.camera);
    EXPECT_EQ(model.camera->fov, 40);
  }
}

// Long geometry lists take room ahead at the rate their first part brings: a component's strip, written first, sets
// a rate that the root's longer strip outruns, so the lists grow again. Every face keeps its corners.
TEST(SkpModel, LongStripsOfFacesReadWhole) {
  // Two rows of points, where each triangle takes three points in a row and shares two with the
  // next. The count must be even: 6,000 triangles give 3,001 columns or 6,002 points, and the last
  // triangle ends at index 6,001.
  const auto strip = [](std::size_t triangles, double z) {
    SkpFixtureContents contents;
    for (std::size_t i = 0; i < triangles / 2 + 1; ++i) {
      contents.points.push_back({static_cast<double>(i), 0, z});
      contents.points.push_back({static_cast<double>(i), 1, z});
    }
    for (std::size_t i = 0; i < triangles; ++i) contents.faces.push_back({.outer = {i, i + 1, i + 2}});
    return contents;
  };
  SkpFixtureModel fixture;
  // Lies at height 5 while the root lies at 0, so a corner taken from the wrong strip would show.
  fixture.definitions.push_back({.name = "Strip", .contents = strip(6'000, 5)});
  fixture.root = strip(20'000, 0);
  const SkpModel model = read_ok(write_skp_file(fixture));
  ASSERT_EQ(model.components.size(), 1u);
  const auto expect_strip = [](const SkpContents& read, const SkpFixtureContents& written) {
    ASSERT_EQ(read.faces.size(), written.faces.size());
    for (std::size_t f = 0; f < read.faces.size(); ++f) {
      const std::span<const SkpRange> loops = read.loops_of(read.faces[f]);
      ASSERT_EQ(loops.size(), 1u);
      const std::span<const std::uint32_t> corners = read.corners_of(loops[0]);
      ASSERT_EQ(corners.size(), 3u);
      // Triangle f was written with points f, f + 1 and f + 2, so its corner k must be point f +
      // k. Positions are compared rather than indices, which leaves the reader free to number
      // vertices in its own way.
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(read.vertices.at(corners[k]), written.points[f + k]) << f;
    }
  };
  expect_strip(model.components[0].contents, fixture.definitions[0].contents);
  expect_strip(model.root, fixture.root);
}

}  // namespace
}  // namespace qm
