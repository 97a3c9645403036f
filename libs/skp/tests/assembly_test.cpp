/*
 * Builds models from fixture data, writes them as .skp bytes and reads them back, to check how the
 * objects read from a file become the placements of an SkpModel. Some tests go through
 * skp_read_model in one call. Others split it into read_skp_objects and assemble_skp_model, either
 * to hold on to a buffer's address before assembly or to pass limits of their own. Assembly takes
 * its objects by move, so each assembly starts from a fresh read. The tests cover the indexes that
 * link one list to another, the notes left for skipped geometry, the placement limits and the
 * lenient reading of the model tail.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skp/model.h"
#include "skp/read_objects.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

using testing::ElementsAre;

// Hands back a failure as it is, so the tests that expect an error start here, and those that need
// a model use read_ok.
SkpResult<SkpModel> read(const SkpFixtureModel& fixture, bool with_images = true) {
  return skp_read_model(write_skp_file(fixture), with_images);
}

// A failed read marks the test as failed but does not stop it: the caller gets an empty model and
// goes on. An ASSERT macro cannot be used here, since it returns without a value and this function
// has one.
SkpModel read_ok(const SkpFixtureModel& fixture, bool with_images = true) {
  SkpResult<SkpModel> model = read(fixture, with_images);
  if (!model) ADD_FAILURE() << fmt_skp_error(model.error());
  return model ? std::move(*model) : SkpModel{};
}

/// A placed face's loops as positions in its container's vertices, the outer one first.
std::vector<std::vector<std::uint32_t>> loops(const SkpContents& contents, const SkpPlacedFace& face) {
  std::vector<std::vector<std::uint32_t>> loops;
  // A face gives ranges, and each range resolves to a span over the container's shared corner
  // list. The spans are copied into vectors because std::span has no == for the expectations to
  // use.
  for (const SkpRange loop : contents.loops_of(face)) {
    const std::span<const std::uint32_t> corners = contents.corners_of(loop);
    loops.emplace_back(corners.begin(), corners.end());
  }
  return loops;
}

// A 10 × 10 square with a 2 × 2 hole. Points 0 to 3 are the outer corners, counterclockwise seen
// from +z, and 4 to 7 are the hole's, clockwise. Tests that append points therefore count on from
// 8.
SkpFixtureModel square_model() {
  SkpFixtureModel m;
  m.root.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};
  m.root.faces = {{.outer = {0, 1, 2, 3}, .holes = {{4, 5, 6, 7}}}};
  return m;
}

TEST(SkpAssembly, SampleContainersHoldTheirOwnCopies) {
  const SkpModel model = read_ok(sample_skp_model());
  const SkpPlacedFace& square = model.root.faces[0];
  // The corners come back as the fixture's own point numbers, with the hole as a second loop after
  // the outer one.
  EXPECT_EQ(loops(model.root, square), (std::vector<std::vector<std::uint32_t>>{{0, 1, 2, 3}, {4, 5, 6, 7}}));
  EXPECT_EQ(square.base.layer, 1u);
  // The face holds only an optional index into the model's texture_coords, so it has to be present
  // before the next line dereferences it.
  ASSERT_TRUE(model.root.faces[1].texture_coords);
  const SkpFaceTextureCoords& coords = model.texture_coords.at(*model.root.faces[1].texture_coords);
  EXPECT_EQ(coords.front.pins.size(), 64u);
  EXPECT_EQ(coords.front.coords[0], 4);
  const SkpPlacedInstance& chair = model.root.instances[0];
  EXPECT_EQ(chair.name, "Chair 1");
  // The 16 numbers keep the translation at 12 to 14 and the homogeneous 1 at 15, so this is the
  // chair's shift along x.
  EXPECT_EQ(chair.transform[12], 300);
  EXPECT_EQ(chair.transform[15], 1);
  EXPECT_EQ(model.root.instances[1].transform[0], -1);
  EXPECT_TRUE(model.root.instances[1].base.hidden);
  const SkpPlacedCurve& arc = model.root.curves[0];
  EXPECT_TRUE(arc.curve.is_arc);
  EXPECT_EQ(arc.edges.size(), 2u);
  // Curve and edge refer to each other: the curve lists positions in the edges of the same
  // container, and the edge found there has its curve set.
  EXPECT_TRUE(model.root.edges[arc.edges[0]].curve);
  const SkpPlacedEdge& soft = model.root.edges[model.root.curves[1].edges[0]];
  EXPECT_TRUE(soft.soft);
  EXPECT_TRUE(soft.smooth);
  EXPECT_EQ(model.root.texts[0].text, "Terrace\nnorth");
  EXPECT_EQ(model.components[0].contents.texts.size(), 1u);
  EXPECT_EQ(model.components[0].id[0], 0xde);
  EXPECT_EQ(model.components[0].behavior_head, 1);
  EXPECT_EQ(model.components[0].behavior_tail, 0x2A29'2827u);
  // A placement is an owner, a position in that owner's list and a kind, so this one is the second
  // section plane and not the first.
  EXPECT_EQ(model.active_section_plane, (SkpPlacement{SkpOwner{}, 1, SkpPlacementKind::SectionPlane}));
  ASSERT_TRUE(model.thumbnail);
  EXPECT_EQ(model.thumbnail->width, 4u);
}

TEST(SkpAssembly, LayersMergeByNameAndImagesByUse) {
  SkpFixtureModel fixture = sample_skp_model();
  // A material without a texture brings no image, so the count of two images below must not
  // change.
  fixture.materials.push_back({.name = "Unused"});
  const SkpModel model = read_ok(fixture);
  ASSERT_EQ(model.layers.size(), 3u);
  EXPECT_EQ(model.layers[1].name, "Walls");
  EXPECT_FALSE(model.layers[1].visible);
  EXPECT_EQ(model.layers[1].color[0], 200);
  ASSERT_EQ(model.images.size(), 2u);
  EXPECT_EQ(model.images[0].kind, ImageKind::Png);
  EXPECT_EQ(model.images[1].kind, ImageKind::Jpeg);
  // The slot is a position in model.images, which makes this the JPEG checked just above.
  EXPECT_EQ(std::get<SkpTextureImage>(model.materials[1].texture).slot, 1u);

  // Without images the same file still reads. A textured material then holds SkpTextureNoImage in
  // place of a slot, so nothing points into the empty image list, and the thumbnail goes too.
  const SkpModel without = read_ok(fixture, false);
  EXPECT_TRUE(without.images.empty());
  EXPECT_TRUE(std::holds_alternative<SkpTextureNoImage>(without.materials[0].texture));
  EXPECT_FALSE(without.thumbnail);
}

TEST(SkpAssembly, AThumbnailThatIsAlsoATextureHoldsTheSameBytes) {
  SkpFixtureModel fixture = sample_skp_model();
  fixture.materials[0].texture->thumbnail = true;
  // Read and assembled in two steps, because the buffer's address must be taken before the objects
  // are moved away.
  SkpObjects objects = read_skp_objects(write_skp_file(fixture), true).value();
  ASSERT_TRUE(objects.thumbnail && objects.images.at(*objects.thumbnail));
  const std::uint8_t* read = objects.images[*objects.thumbnail]->bytes->data();
  const SkpModel model = assemble_skp_model(std::move(objects)).value();
  ASSERT_TRUE(model.thumbnail);
  EXPECT_EQ(model.thumbnail->width, 4u);
  EXPECT_EQ(std::get<SkpTextureImage>(model.materials[0].texture).slot, 0u);
  // Compares addresses and not contents, so a copy of the image made during assembly would fail
  // here even with equal bytes.
  EXPECT_EQ(model.images.at(0).bytes->data(), read);
  EXPECT_EQ(model.thumbnail->bytes, model.images[0].bytes);
}

TEST(SkpAssembly, ScenesMapTheirReferencesToPlacements) {
  const SkpModel model = read_ok(sample_skp_model());
  ASSERT_EQ(model.scenes.size(), 3u);
  EXPECT_EQ(model.scenes[0].name, "Front");
  const SkpModelSceneProperties& front = model.scenes[0].properties.value();
  // Both faces are at position 0 of their lists, and only the owner tells them apart.
  EXPECT_THAT(front.hidden_entities, ElementsAre(SkpPlacement{SkpOwner{}, 0, SkpPlacementKind::Face},
                                                 SkpPlacement{SkpOwner{1}, 0, SkpPlacementKind::Face}));
  EXPECT_THAT(front.hidden_layers, ElementsAre(2u));
  EXPECT_THAT(front.active_section_planes, ElementsAre(SkpPlacement{SkpOwner{}, 0, SkpPlacementKind::SectionPlane}));
  // A scene refers to its style by position in model.styles. value() throws if the scene has none
  // and at() if the position is out of range, so either one fails the test.
  EXPECT_EQ(model.styles.at(front.style.value()).name, "Sketchy");
  EXPECT_EQ(front.unmapped, 0u);
  EXPECT_TRUE(model.scenes[0].image);
  // A scene can lack properties altogether, and its flags are still kept.
  EXPECT_FALSE(model.scenes[1].properties);
  EXPECT_EQ(model.scenes[1].property_flags, 1u);
  EXPECT_EQ(model.scenes[2].transition_time, 3);
  EXPECT_EQ(model.active_scene, 1u);
  // A style is stored where a scene first names it.
  EXPECT_EQ(model.styles.at(model.style_ref_1.value()).name, "Garden Style");
  EXPECT_FALSE(model.style_ref_2);
  EXPECT_THAT(model.style_list, ElementsAre(1u, 0u));
}

// Adds one fault of each kind to a good square and checks that the read succeeds, drops only the
// faulty parts and counts them by kind.
TEST(SkpAssembly, BrokenGeometryIsCountedInNotes) {
  SkpFixtureModel fixture = square_model();
  // This becomes point 8 and the next one point 9. The edge from 8 to 9 is thus skipped for its
  // first end alone.
  fixture.root.points.push_back({std::numeric_limits<double>::quiet_NaN(), 0, 0});
  fixture.root.points.push_back({5, 5, 5});
  // A broken outer loop costs the whole face, while a broken hole, as in the next face, costs only
  // the hole. Together they make the two loops of the first note.
  fixture.root.faces.push_back({.outer = {0, 1, 2}, .broken_outer = true});
  fixture.root.faces.push_back({.outer = {0, 1, 3}, .holes = {{4, 5, 6}}, .broken_holes = true});
  fixture.root.edges = {{.a = 8, .b = 9}};
  fixture.definitions = {{.name = "Empty"}};
  // The last of the 13 numbers divides the others. It is 0 here, which makes the transform
  // invalid, and 2 in the second instance, which is kept.
  fixture.root.instances = {{.definition = 0, .transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
                            {.definition = 0, .transform = {2, 0, 0, 0, 2, 0, 0, 0, 2, 2, 4, 6, 2}}};
  const SkpModel model = read_ok(fixture);
  EXPECT_THAT(model.notes, ElementsAre("2 broken face loop(s) skipped",
                                       "1 edge(s) or face(s) with missing or non-finite vertices skipped",
                                       "1 instance(s) with a missing definition or an invalid transform skipped"));
  // The plain square and the face that lost its hole remain. The latter moves up to position 1,
  // since the face between them is gone.
  ASSERT_EQ(model.root.faces.size(), 2u);
  EXPECT_EQ(loops(model.root, model.root.faces[1]).size(), 1u);
  ASSERT_EQ(model.root.instances.size(), 1u);
  // Every number was divided by the final 2: the diagonal 2, 2, 2 becomes 1, 1, 1 and the shift 2,
  // 4, 6 becomes 1, 2, 3. The nine matrix numbers and the shift are then spread over 16 entries in
  // groups of four.
  EXPECT_EQ(model.root.instances[0].transform,
            (std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
}

TEST(SkpAssembly, ComponentGraphMustBeAFiniteTree) {
  // Makes `length` definitions that each place the next one. With `cycle` the last places the
  // first again, so a chain of one contains itself. The root places none of them, so the error
  // must come from the definitions alone.
  const auto chain = [](std::size_t length, bool cycle) {
    SkpFixtureModel m;
    for (std::size_t i = 0; i < length; ++i) {
      SkpFixtureDefinition d{.name = fmt::format("D{}", i)};
      if (i + 1 < length) d.contents.instances = {{.definition = i + 1}};
      if (cycle && i + 1 == length) d.contents.instances = {{.definition = 0}};
      m.definitions.push_back(d);
    }
    m.tail = false;
    const SkpResult<SkpModel> model = read(m);
    return model ? std::string("read") : fmt_skp_error(model.error());
  };
  // The depth counts definitions along the path, the first one included, so 64 in a row are still
  // allowed and 65 are not.
  EXPECT_EQ(chain(64, false), "read");
  EXPECT_THAT(chain(65, false), testing::EndsWith(": component nesting depth exceeds the limit of 64"));
  EXPECT_THAT(chain(1, true), testing::EndsWith(": cyclic component definitions (a component contains itself)"));
  EXPECT_THAT(chain(2, true), testing::EndsWith(": cyclic component definitions (a component contains itself)"));
}

TEST(SkpAssembly, PlacementsOfAllContainersAreBounded) {
  // A face that lists one loop of a million edge uses a hundred times.
  SkpFixtureModel big;
  big.versions.entity = 3;
  big.tail = false;
  big.root.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  std::vector<std::size_t> ring(1'048'575);
  // Walks round one triangle 349,525 times. The length divides by 3, so the last corner is 2 and
  // the step back to 0 is again a side of the triangle.
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = i % 3;
  big.root.faces = {{.outer = ring, .outer_repeats = 100}};
  const SkpResult<SkpModel> model = read(big);
  ASSERT_FALSE(model);
  // 100 × 1,048,575 makes 104,857,500 corners. The limit would already be passed at the 77th
  // repeat, with 80,740,275.
  EXPECT_THAT(fmt_skp_error(model.error()), testing::EndsWith(": placed loop corners exceeds the limit of 80000000"));
}

TEST(SkpAssembly, EachPlacementBoundCountsAllContainersTogether) {
  // The root and one component each hold a square with a square hole and a diagonal on a curve: 2 faces, 18 edges,
  // 16 vertices, 2 curves, 16 loop corners in all. The root lists its text, guide line and section plane twice, the
  // component its text and guide point once: 8 annotations, 2 × 7 + 6 text bytes. Each places an instance with a 6-byte
  // name.
  SkpFixtureModel m = square_model();
  m.root.curves = {{}};
  m.root.edges = {{.a = 0, .b = 2, .curve = 0}};
  // Copied now, after the curve and the diagonal are set but before the root gets its instance and
  // texts. Moving this line down would give the component the root's annotations too and change
  // every total above.
  SkpFixtureContents part = m.root;
  part.instances = {{.definition = 1, .name = "Leaf 1"}};
  part.texts = {{.text = "inside"}};
  part.guide_points = {{1, 2, 3}};
  m.definitions = {{.name = "Part", .contents = part}, {.name = "Leaf"}};
  m.root.instances = {{.definition = 0, .name = "Part 1"}};
  m.root.texts = {{.text = "Terrace"}};
  m.root.guide_lines = {{.point = {0, 0, 0}, .direction = {1, 0, 0}}};
  m.root.section_planes = {{0, 0, 1, -5}};
  // Doubles the root's three annotations but not its face, edges or instance: 2 × 3 and the
  // component's 2 make the 8 annotations.
  m.root.listings = 2;
  // A page listed twice, hiding one face: its placement in both scenes, and the repeated scene's 4-byte name.
  m.scenes = {{.name = "Plan", .hidden_faces = {{.index = 0}}}};
  m.page_list = std::vector<std::size_t>{0, 0};
  // The hidden face counts in both scenes, but the name only in the repeat, as the first scene
  // does not add its own.
  const std::uint64_t scene_bytes = 2 * sizeof(SkpPlacement) + 4;
  const Bytes file = write_skp_file(m);
  const auto assemble = [&](const SkpPlacementLimits& limits) {
    // Reads the objects anew for every call, since assembly consumes them. Only the written bytes
    // can be shared between the cases.
    SkpResult<SkpObjects> objects = read_skp_objects(file, true);
    if (!objects) return fmt_skp_error(objects.error());
    const SkpResult<SkpModel> model = assemble_skp_model(std::move(*objects), limits);
    return model ? std::string("read") : fmt_skp_error(model.error());
  };
  // Each case sets one limit and leaves the others at their defaults. Passing at the exact count
  // and failing one below it pins down both the count and that a limit is inclusive.
  const struct {
    SkpPlacementLimits at_count;
    SkpPlacementLimits under_count;
    std::string error;
  } cases[] = {
      {{.faces = 2}, {.faces = 1}, ": placed faces exceeds the limit of 1"},
      {{.edges = 18}, {.edges = 17}, ": placed edges exceeds the limit of 17"},
      {{.vertices = 16}, {.vertices = 15}, ": placed vertices exceeds the limit of 15"},
      {{.curves = 2}, {.curves = 1}, ": placed curves exceeds the limit of 1"},
      {{.loop_corners = 16}, {.loop_corners = 15}, ": placed loop corners exceeds the limit of 15"},
      {{.instances = 2}, {.instances = 1}, ": placed instances exceeds the limit of 1"},
      {{.name_bytes = 12}, {.name_bytes = 11}, ": placed instance name bytes exceeds the limit of 11"},
      {{.annotations = 8}, {.annotations = 7}, ": placed texts, guides and section planes exceeds the limit of 7"},
      {{.text_bytes = 20}, {.text_bytes = 19}, ": placed text bytes exceeds the limit of 19"},
      {{.scene_bytes = scene_bytes},
       {.scene_bytes = scene_bytes - 1},
       fmt::format(": placed scene bytes exceeds the limit of {}", scene_bytes - 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assemble(c.at_count), "read") << c.error;
    EXPECT_THAT(assemble(c.under_count), testing::EndsWith(c.error));
  }
  // The placed bytes count what the lists take as they grow, to at most twice what they hold, and the working lists
  // that hold one face's loops: more than all the records take by their sizes alone.
  const std::uint64_t records = 16 * sizeof(Vec3) + 18 * sizeof(SkpPlacedEdge) + 2 * sizeof(SkpPlacedFace) +
                                4 * sizeof(SkpRange) + 16 * sizeof(std::uint32_t) +
                                2 * (sizeof(SkpPlacedCurve) + sizeof(std::uint64_t)) + 2 * sizeof(SkpPlacedInstance) +
                                12 + 3 * sizeof(SkpPlacedText) + 20 + 2 * sizeof(SkpGuideLine) + sizeof(SkpGuidePoint) +
                                2 * sizeof(SkpSectionPlane) + scene_bytes;
  // Lists that grow to twice their contents take at most 2 × records, which leaves a third share
  // for the working lists. One byte less than the records themselves can never be enough, however
  // the lists grow.
  EXPECT_EQ(assemble({.bytes = 3 * records}), "read");
  EXPECT_THAT(assemble({.bytes = records - 1}),
              testing::EndsWith(fmt::format(": placed bytes exceeds the limit of {}", records - 1)));
}

TEST(SkpAssembly, OnlyElementsPlacedAgainMeetTheBoundsThatGrowWithTheirFile) {
  // With the placed vertices, curves and bytes bounded as low as can be, a file still places each of its own elements
  // once; listing them again is what the bounds stop.
  const SkpPlacementLimits lowest{.vertices = 1, .curves = 1, .bytes = 1};
  const auto assemble = [](const SkpFixtureModel& fixture, const SkpPlacementLimits& floors) {
    SkpObjects objects = read_skp_objects(write_skp_file(fixture), true).value();
    // Must come before the move in the next line, as the limits are derived from the objects.
    const SkpPlacementLimits limits = skp_placement_limits(objects, floors);
    const SkpResult<SkpModel> model = assemble_skp_model(std::move(objects), limits);
    return model ? std::string("read") : fmt_skp_error(model.error());
  };
  // A component of four edges, each with ends and a curve of its own, placed once.
  SkpFixtureModel edges;
  edges.definitions = {{.name = "Posts"}};
  for (std::size_t i = 0; i < 4; ++i) {
    edges.definitions[0].contents.points.push_back({static_cast<double>(i), 0, 0});
    edges.definitions[0].contents.points.push_back({static_cast<double>(i), 1, 0});
    edges.definitions[0].contents.curves.push_back({});
    // Edge i joins points 2i and 2i + 1, so edge 3 joins 6 and 7 and no two edges share an end.
    // That gives 8 vertices and 4 curves.
    edges.definitions[0].contents.edges.push_back({.a = 2 * i, .b = 2 * i + 1, .curve = i});
  }
  edges.root.instances = {{.definition = 0}};
  // The second component lists the first one's edges without adding any of its own to the file.
  // The limits stay at 8 vertices and 4 curves while assembly would place 16 and 8.
  SkpFixtureModel edges_again = edges;
  edges_again.definitions.push_back({.name = "Again"});
  for (std::size_t i = 0; i < 4; ++i)
    edges_again.definitions[1].contents.listed_edges.push_back({.definition = 0, .index = i});
  SkpFixtureModel loop_again = square_model();
  loop_again.root.faces[0].outer_repeats = 100;
  EXPECT_EQ(assemble(edges, lowest), "read");
  EXPECT_EQ(assemble(square_model(), lowest), "read");
  EXPECT_THAT(assemble(edges_again, lowest), testing::EndsWith(": placed vertices exceeds the limit of 8"));
  // Leaves the vertices at their default floor, because otherwise their limit would be met first,
  // as in the expectation above, and hide the one for curves.
  EXPECT_THAT(assemble(edges_again, {.curves = 1, .bytes = 1}),
              testing::EndsWith(": placed curves exceeds the limit of 4"));
  // The number is left open, since the byte limit grows with the file and is no round figure to
  // state here.
  EXPECT_THAT(assemble(loop_again, lowest), testing::HasSubstr(": placed bytes exceeds the limit of "));
}

TEST(SkpAssembly, AnEdgeWhoseEndCannotBePlacedCountsAgainstThePlacedEdges) {
  // Its start stays placed in each container that lists it, so it is bounded as an edge is.
  SkpFixtureContents held;
  // The second point is not finite, so an edge that ends there is skipped after its start has been
  // placed.
  held.points = {{1, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
  held.edges = {{.a = 0, .b = 1}};
  SkpFixtureModel m;
  m.root = held;
  m.definitions = {{.name = "Part", .contents = held}};
  m.root.instances = {{.definition = 0, .name = "Part 1"}};
  const Bytes file = write_skp_file(m);
  const auto assemble = [&](std::uint64_t edges) {
    const SkpResult<SkpModel> model = assemble_skp_model(read_skp_objects(file, true).value(), {.edges = edges});
    return model ? std::string("read") : fmt_skp_error(model.error());
  };
  // The root and the component each list the edge once. That makes two counted edges, although
  // neither ends up in the model.
  EXPECT_EQ(assemble(2), "read");
  EXPECT_THAT(assemble(1), testing::EndsWith(": placed edges exceeds the limit of 1"));
}

TEST(SkpAssembly, ScenesTakeTheirPageImagesAndRepeatThemForARepeatedPage) {
  SkpFixtureModel fixture = sample_skp_model();
  // Puts the first page at positions 0 and 2, with another page between them, so the repeat is not
  // simply the neighbour of the first.
  fixture.page_list = std::vector<std::size_t>{0, 1, 0};
  fixture.selected_scene = 0;
  SkpObjects objects = read_skp_objects(write_skp_file(fixture), true).value();
  ASSERT_TRUE(objects.scenes[0].image);
  // Taken before the objects are moved into the assembly, to prove below that the image was handed
  // on and not copied.
  const std::uint8_t* image = objects.scenes[0].image->bytes->data();
  const SkpModel model = assemble_skp_model(std::move(objects)).value();
  ASSERT_EQ(model.scenes.size(), 3u);
  // The active scene is the page's first position, 0, and not its repeat at 2.
  EXPECT_EQ(model.active_scene, 0u);
  // The first scene of the page holds the very bytes that were read, and the repeat shares them.
  const SkpModelScene& first = model.scenes[0];
  const SkpModelScene& repeat = model.scenes[2];
  ASSERT_TRUE(first.image && repeat.image);
  EXPECT_EQ(first.image->bytes->data(), image);
  EXPECT_EQ(repeat.image->bytes, first.image->bytes);
  EXPECT_EQ(repeat.image, first.image);
  // Name, description and properties must be complete in the repeat too, so the first scene may
  // not take them from the page and leave it empty.
  EXPECT_EQ(repeat.name, "Front");
  EXPECT_EQ(repeat.description, "From the street");
  ASSERT_TRUE(repeat.properties);
  EXPECT_EQ(repeat.properties->hidden_entities, first.properties->hidden_entities);
  EXPECT_EQ(repeat.properties->hidden_layers, first.properties->hidden_layers);
  EXPECT_EQ(repeat.properties->active_section_planes, first.properties->active_section_planes);
  EXPECT_EQ(repeat.properties->style, first.properties->style);
}

// Goes through three tails: none at all, one that stops part way and one with bytes left over.
// None of them fails the read, and what came before the trouble is kept.
TEST(SkpAssembly, ModelTailIsReadLeniently) {
  SkpFixtureModel no_tail = sample_skp_model();
  no_tail.tail = false;
  const SkpModel plain = read_ok(no_tail);
  EXPECT_TRUE(plain.scenes.empty());
  EXPECT_FALSE(plain.declared_scenes);
  EXPECT_FALSE(plain.tail_complete);
  // A file that ends without a tail is not reported, so the only sign of it is that tail_complete
  // is false.
  EXPECT_TRUE(plain.notes.empty());

  SkpFixtureModel no_text_styles = sample_skp_model();
  no_text_styles.versions.text_style.reset();
  const SkpModel stopped = read_ok(no_text_styles);
  // The reader stops after the scenes, so these are still there and the note tells where it gave
  // up.
  EXPECT_EQ(stopped.scenes.size(), 3u);
  EXPECT_THAT(
      stopped.notes,
      ElementsAre(testing::StartsWith("model tail after the scenes not read: unsupported .skp content at byte ")));

  Bytes garbage = write_skp_file(sample_skp_model());
  // Taken before the insert, this is the offset of the first extra byte, which the note must name.
  const std::size_t end = garbage.size();
  garbage.insert(garbage.end(), {1, 2, 3});
  const SkpModel extra = skp_read_model(garbage, true).value();
  EXPECT_FALSE(extra.tail_complete);
  EXPECT_THAT(
      extra.notes,
      ElementsAre(fmt::format(
          "unsupported model-tail value at byte {}: 3 byte(s) after the end of the model tail (ignored)", end)));
}

TEST(SkpAssembly, PreambleConstantMustBe1200) {
  Bytes bytes = write_skp_file(square_model());
  // 1200 is 0x04B0, stored low byte first. Raising the first byte to 0xB1 makes it 0x04B1, which
  // is 1201. The search takes the first match, so these four bytes must not occur earlier in the
  // file.
  const std::array<std::uint8_t, 4> constant{0xB0, 0x04, 0, 0};
  const auto at = std::search(bytes.begin(), bytes.end(), constant.begin(), constant.end());
  ASSERT_NE(at, bytes.end());
  *at = 0xB1;
  EXPECT_EQ(
      fmt_skp_error(skp_read_model(bytes, true).error()),
      fmt::format("damaged .skp file at byte {}: model preamble constant 1201 (expected 1200)", at - bytes.begin()));
}

TEST(SkpAssembly, ModelClassVersionsAreChecked) {
  SkpFixtureModel fixture = square_model();
  fixture.versions.model = 18;
  EXPECT_TRUE(read(fixture));
  fixture.versions.model = 20;
  // The refusal names the class and its schema number, so the message alone tells which version
  // was met.
  EXPECT_THAT(fmt_skp_error(read(fixture).error()), testing::EndsWith(": the model class schema 20"));
}

TEST(SkpAssembly, VersionMajorIsTheNumberBeforeTheFirstDot) {
  // Braces are dropped and a leading plus is accepted, and a text without a dot counts as a whole.
  // A negative, missing or non-numeric major gives 0, as does 4294967296, one more than 32 bits
  // hold. The read succeeds in each case.
  for (const auto& [text, major] : std::initializer_list<std::pair<std::string, std::uint32_t>>{
           {"{20.0.363}", 20}, {"5", 5}, {"+8.1", 8}, {"-1.0", 0}, {"x.1", 0}, {"", 0}, {"4294967296", 0}}) {
    SkpFixtureModel fixture = square_model();
    fixture.version_text = text;
    EXPECT_EQ(read_ok(fixture).version_major, major) << text;
  }
}

}  // namespace
}  // namespace qm
