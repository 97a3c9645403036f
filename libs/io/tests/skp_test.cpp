/*
 * Describes models as SkpFixtureModel values, turns them into .skp bytes with write_skp_file and
 * checks what the importer makes of them. The helpers import_fixture and sound do both steps, and
 * sound also demands a model that passes validate_model. One rich sample covers the full
 * conversion, small changed triangles cover single rules, and other tests cover limits, refusals
 * and damaged bytes. Two tests call the texture mapping functions directly, and one reads and
 * converts in separate steps to look at shared image bytes.
 */
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "io/export_file.h"
#include "io/skp/import_skp.h"
#include "io/skp/side_uv_map.h"
#include "io/tests/importing.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"
#include "skp/tests/fixtures/fixture_images.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The .skp ending of the made-up file name is what selects the reader.
IoResult<ImportResult> import_fixture(const SkpFixtureModel& fixture, const ImportOptions& options = {}) {
  const Bytes bytes = write_skp_file(fixture);
  return import_file(bytes, "garden.skp", no_companion_files, options);
}

// Imports a fixture that has to succeed, and checks the model's own rules as well.
ImportResult sound(const SkpFixtureModel& fixture, const ImportOptions& options = {}) {
  IoResult<ImportResult> imported = import_fixture(fixture, options);
  EXPECT_EQ(failure_text(imported), "");
  // The failure is already recorded above; an empty result lets the calling test go on without
  // reading a missing value.
  if (!imported) return {};
  EXPECT_EQ(refusal_text(validate_model(imported->model)), "");
  return *std::move(imported);
}

// The smallest model with something to import. Tests change one thing in it, so a difference in
// the result comes from that change.
SkpFixtureModel triangle_model() {
  SkpFixtureModel m;
  m.root.points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  m.root.faces = {{.outer = {0, 1, 2}}};
  return m;
}

// Stores yield pairs of id and record; the predicate sees only the record.
template <class Store, class Predicate>
std::size_t count_where(const Store& store, Predicate predicate) {
  std::size_t count = 0;
  for (const auto& [id, record] : store) count += predicate(record) ? 1 : 0;
  return count;
}

// Gives a reference into the model, so the model must outlive it. A missing name fails the test
// and gives an empty definition.
const ComponentDefinition& definition_named(const Model& model, std::string_view name) {
  for (const auto& [id, definition] : model.definitions) {
    if (definition.name == name) return definition;
  }
  ADD_FAILURE() << "no definition " << name;
  // Static, because a reference to it leaves the function.
  static const ComponentDefinition none{};
  return none;
}

// Goes through the converted sample part by part. Counts with count_where stand in for ids, which
// the test does not want to depend on, and the ASSERT lines guard the lookups that follow them.
TEST(SkpImport, SampleModelArrivesWhole) {
  const ImportResult imported = sound(sample_skp_model());
  const Model& model = imported.model;
  EXPECT_THAT(imported.warnings,
              ElementsAre("style settings not imported for 2 style(s): the meaning of the .skp style keys is not "
                          "specified yet (the style names are kept, the settings are Quillmere's defaults)",
                          "1 scene(s) with their own transition time or delay: not supported, the model's animation "
                          "settings apply",
                          "1 text(s) inside components not imported (not supported yet)",
                          "1 guide line(s) inside components not imported (not supported yet)",
                          "1 guide point(s) inside components not imported (not supported yet)",
                          "2 dimension(s) not imported (not supported yet)"));

  ASSERT_EQ(model.definitions.size(), 3u);
  const ComponentDefinition& chair = definition_named(model, "Chair");
  EXPECT_FALSE(chair.is_group);
  EXPECT_EQ(chair.description, "A chair to sit on");
  EXPECT_EQ(chair.guid, "deadbeef-0102-0304-0506-0708090a0b0c");
  EXPECT_EQ(chair.entities.faces.size(), 1u);
  EXPECT_EQ(chair.entities.instances.size(), 1u);
  EXPECT_TRUE(definition_named(model, "Leg").is_group);
  EXPECT_TRUE(definition_named(model, "Picture").is_group);

  const auto walls = find_tag(model.tags, "Walls");
  const auto roof = find_tag(model.tags, "Roof");
  ASSERT_TRUE(walls && roof);
  // Layer0 does not become a tag of that name; ConversionEdgeCases shows it taken up by the
  // untagged entry.
  EXPECT_FALSE(find_tag(model.tags, "Layer0"));
  EXPECT_FALSE(model.tags.tags.at(*walls).visible);
  EXPECT_EQ(model.tags.tags.at(*roof).color, (Rgba8{0, 0, 200, 255}));

  const Material& brick = material_named(model, "Brick");
  ASSERT_TRUE(brick.texture);
  // Images are named by number, with an ending that follows their content.
  EXPECT_EQ(brick.texture->image, "skp-texture-0.png");
  EXPECT_EQ(brick.texture->width, 100);
  EXPECT_EQ(brick.texture->height, 50);
  EXPECT_EQ(brick.texture->pixel_width, 4u);
  const Material& stone = material_named(model, "Brick #2");
  EXPECT_EQ(stone.texture->image, "skp-texture-1.jpg");
  EXPECT_EQ(stone.texture->width, kInchesPerMeter);
  EXPECT_EQ(stone.texture->pixel_width, 8u);
  EXPECT_FLOAT_EQ(material_named(model, "Glass").alpha, 0.5f);
  EXPECT_TRUE(model.texture_images.contains("skp-texture-0.png"));
  EXPECT_TRUE(model.texture_images.contains("skp-texture-1.jpg"));

  EXPECT_EQ(model.root.faces.size(), 3u);
  EXPECT_EQ(count_where(model.root.faces, [](const Face& f) { return f.inner.size() == 1; }), 1u);
  EXPECT_EQ(count_where(model.root.faces, [&](const Face& f) { return f.attrs.tag == *walls; }), 1u);
  EXPECT_EQ(count_where(model.root.edges, [](const Edge& e) { return e.attrs.soft && e.attrs.smooth; }), 1u);
  EXPECT_EQ(count_where(model.root.edges, [](const Edge& e) { return e.attrs.hidden; }), 1u);
  EXPECT_EQ(count_where(model.root.curves,
                        [](const Curve& c) {
                          const auto* arc = std::get_if<ArcData>(&c.kind);
                          return arc && std::abs(arc->radius - 50) < 1e-9;
                        }),
            1u);
  EXPECT_EQ(model.root.curves.size(), 2u);
  EXPECT_EQ(model.root.instances.size(), 3u);
  EXPECT_EQ(count_where(model.root.instances,
                        [&](const ComponentInstance& i) { return i.name == "Chair 1" && i.tag == *roof; }),
            1u);
  // The -1 at the start of the matrix shows that mirroring survives the import.
  EXPECT_EQ(
      count_where(model.root.instances, [](const ComponentInstance& i) { return i.hidden && i.transform(0, 0) == -1; }),
      1u);

  EXPECT_EQ(model.sections.planes.size(), 2u);
  EXPECT_EQ(count_where(model.sections.planes, [](const SectionPlane& p) { return p.active; }), 1u);
  EXPECT_EQ(model.annotations.items.size(), 3u);
  EXPECT_EQ(model.camera.eye, (Vec3{-100, -200, 150}));
  EXPECT_EQ(model.camera.fov_deg, 40);
  EXPECT_EQ(model.units, (Units{LengthUnit::Millimeter, 1}));
  const GeoLocation& location = model.rendering.location;
  EXPECT_EQ(location.name, "Gent, Belgium");
  EXPECT_TRUE(location.is_set);
  EXPECT_EQ(location.latitude, 51.05);
  EXPECT_EQ(location.longitude, 3.72);
  EXPECT_NEAR(location.north_angle, 45, 1e-12);
  const ShadowSettings& shadows = model.rendering.shadows;
  // 810 minutes after midnight is 13:30.
  EXPECT_EQ(std::tuple(shadows.month, shadows.day, shadows.minutes, shadows.light, shadows.dark),
            std::tuple(2, 28, 810, 100, 30));
  EXPECT_TRUE(shadows.enabled && shadows.on_faces && !shadows.on_ground && shadows.from_edges &&
              shadows.use_sun_for_shading);
  EXPECT_EQ(model.annotations.axes.origin, (Vec3{10, 20, 0}));
  EXPECT_EQ(model.annotations.axes.x, (Vec3{0, 1, 0}));
  EXPECT_EQ(model.rendering.style.name, "Garden Style");
  EXPECT_EQ(model.rendering.style.description, "Softlines");
  EXPECT_EQ(model.scenes.animation, (AnimationSettings{true, 4, 2.5}));

  ASSERT_EQ(model.scenes.list.size(), 3u);
  EXPECT_EQ(model.scenes.list[0].name, "Front");
  EXPECT_EQ(model.scenes.list[1].name, "Plan");
  // A scene name used before gets a number, so that names stay distinct.
  EXPECT_EQ(model.scenes.list[2].name, "Front (2)");
  EXPECT_EQ(model.scenes.selected, 1u);
  const Scene& front = model.scenes.list[0];
  EXPECT_EQ(front.description, "From the street");
  EXPECT_EQ(front.style.name, "Sketchy");
  EXPECT_EQ(front.hidden_tags, std::set<TagId>{*roof});
  EXPECT_EQ(front.hidden->size(), 2u);
  EXPECT_EQ(front.active_sections.size(), 1u);
  EXPECT_EQ(front.shadows.month, 2);
  EXPECT_EQ(front.shadows.day, 28);
  const Scene& plan = model.scenes.list[1];
  EXPECT_EQ(plan.properties, (SceneProperties{true, false, false, false, false, false, false}));
  EXPECT_EQ(plan.camera.projection, Projection::Parallel);
  EXPECT_EQ(plan.camera.ortho_height, 250);
}

TEST(SkpImport, TexturesShareTheFilesBytesWithEveryCopyOfItsModel) {
  // The texture is the thumbnail too, so the file's model holds its bytes twice; a copy of it holds them once more.
  SkpFixtureModel fixture = sample_skp_model();
  fixture.materials[0].texture->thumbnail = true;
  SkpModel read = skp_read_model(write_skp_file(fixture), true).value();
  // Copied before read is moved away, so that the shared bytes can still be looked at afterwards.
  const SkpModel copy = read;
  const ImportResult imported = convert_skp_model(std::move(read), {}).value();
  const ImageBytes& texture = imported.images.at("skp-texture-0.png");
  // Compares addresses. Equal content alone would not tell sharing from a second copy.
  EXPECT_EQ(&*texture, copy.images.at(0).bytes.get());
  EXPECT_EQ(*copy.thumbnail->bytes, fixture_png(4, 2));
  EXPECT_EQ(*texture, fixture_png(4, 2));
}

TEST(SkpImport, AffineTextureMapGivesTheFilesCoordinates) {
  const ImportResult imported = sound(sample_skp_model());
  std::size_t checked = 0;
  for (const auto& [id, face] : imported.model.root.faces) {
    if (!face.attrs.uv || !face.attrs.uv->front) continue;
    const UvMap& map = *face.attrs.uv->front;
    for (const Vec3& p : loop_points(imported.model.root, face.outer)) {
      // The file maps (u, v) to (2u + 10, 4v + 20) along x and z on this face.
      EXPECT_NEAR(dot(p - map.origin, map.u), (p.x - 10) / 2, 1e-9);
      EXPECT_NEAR(dot(p - map.origin, map.v), (p.z - 20) / 4, 1e-9);
      ++checked;
    }
  }
  // Four corners of one face. Without this count the loop would also pass if no face had a front
  // map.
  EXPECT_EQ(checked, 4u);
  const std::size_t back_painted = count_where(imported.model.root.faces, [](const Face& f) {
    return f.attrs.uv && !f.attrs.uv->front && f.attrs.uv->back && *f.attrs.uv->back == UvMap{{}, {1, 0, 0}, {0, 1, 0}};
  });
  EXPECT_EQ(back_painted, 1u);
}

// Saves the imported model in the native format and opens it again, so that nothing the importer
// builds is refused there.
TEST(SkpImport, SavedModelOpensAgain) {
  const ImportResult imported = sound(sample_skp_model());
  const Bytes saved = export_file(imported.model, "garden.qmo").value().at(0).bytes;
  const ImportResult opened = sound_import(text_of(saved), "garden.qmo");
  EXPECT_EQ(opened.model.scenes.list.size(), 3u);
  EXPECT_EQ(opened.model.definitions.size(), 3u);
  EXPECT_EQ(opened.model.texture_images.size(), 2u);
}

TEST(SkpImport, ConversionEdgeCases) {
  const auto warnings_of = [](const SkpFixtureModel& fixture) { return sound(fixture).warnings; };
  {
    SkpFixtureModel m = triangle_model();
    // Layer0 goes to the untagged entry, which stays visible although the layer is hidden. The
    // names "Walls" and " Walls" differ only by a space and become one tag.
    m.layers = {{.name = "Layer0", .visible = false}, {.name = "Walls", .visible = false}, {.name = " Walls"}};
    m.root.faces[0].look.layer = 2;
    const Model model = sound(m).model;
    EXPECT_EQ(model.tags.tags.size(), 2u) << "Untagged and one Walls";
    EXPECT_TRUE(model.tags.tags.at(kUntagged).visible);
  }
  {
    SkpFixtureModel m = triangle_model();
    // A group without a name is called Group.
    m.definitions = {{.name = ""}};
    m.root.instances = {{.definition = 0, .kind = SkpFixtureKind::Group}};
    m.definitions[0].contents = triangle_model().root;
    const Model model = sound(m).model;
    const ComponentDefinition& group = (*model.definitions.begin()).second;
    EXPECT_EQ(group.name, "Group");
    EXPECT_TRUE(group.is_group);
    EXPECT_EQ(group.guid.size(), 0u) << "an all-zero id leaves the definition's own";
  }
  {
    SkpFixtureModel m = triangle_model();
    m.definitions = {{.name = "Box", .contents = triangle_model().root}};
    // The first nine numbers are the axes. Here the first two are equal and the third is zero, so
    // the matrix is flat and the instance is skipped; the second placement has the default
    // transform and stays.
    m.root.instances = {{.definition = 0, .transform = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, {.definition = 0}};
    // The first plane has no direction. The second says 2z - 4 = 0, so it lies at z = 2, with its
    // normal brought to length 1.
    m.root.section_planes = {{0, 0, 0, 5}, {0, 0, 2, -4}};
    EXPECT_THAT(warnings_of(m), ElementsAre("1 section plane(s) not imported (invalid plane)",
                                            "1 instance(s) skipped (invalid transform or nesting)"));
    const Model model = sound(m).model;
    const SectionPlane& plane = model.sections.planes.begin()->second;
    EXPECT_EQ(plane.origin, (Vec3{0, 0, 2}));
    EXPECT_EQ(plane.normal, (Vec3{0, 0, 1}));
  }
  {
    SkpFixtureModel m = triangle_model();
    // The bytes are no known image, so the name ends in .bin. The width of 10 is kept, while the
    // height of 1e10 is not usable and becomes one metre.
    m.materials = {{.name = "Odd", .texture = SkpFixtureTexture{Bytes(20, 7), 9, 10, 1e10, "odd"}}};
    m.root.faces[0].look.material = 0;
    const ImportResult imported = sound(m);
    const Material& odd = material_named(imported.model, "Odd");
    EXPECT_EQ(odd.texture->image, "skp-texture-0.bin");
    EXPECT_EQ(odd.texture->width, 10);
    EXPECT_EQ(odd.texture->height, kInchesPerMeter);
  }
}

// With as_component the whole import sits in a definition named SKP, and the root holds a single
// instance and no loose geometry.
TEST(SkpImport, WrappedImportHoldsOneGroup) {
  const Model model = sound(sample_skp_model(), {.as_component = true}).model;
  ASSERT_EQ(model.root.instances.size(), 1u);
  EXPECT_TRUE(model.root.faces.empty());
  EXPECT_TRUE(model.root.edges.empty());
  const ComponentDefinition& wrap = definition_named(model, "SKP");
  EXPECT_TRUE(wrap.is_group);
  EXPECT_EQ(wrap.entities.faces.size(), 3u);
  EXPECT_EQ(wrap.entities.instances.size(), 3u);
}

// Notes, guide points and scenes do not count as content by themselves. A file that starts with
// the ZIP signature gets its own message, and .SKB is read as the same format, whatever its case.
TEST(SkpImport, RefusalsNameTheFormat) {
  SkpFixtureModel notes_only;
  notes_only.root.texts = {{.text = "hello"}};
  notes_only.root.guide_points = {{1, 2, 3}};
  notes_only.scenes = {{.name = "Only"}};
  const Bytes zip{0x50, 0x4B, 0x03, 0x04, 0, 0};
  const Bytes four{1, 2, 3, 4};
  EXPECT_EQ(failure_text(import_file(zip, "new.skp")),
            "unsupported format: .skp files of the newer ZIP form are not supported yet");
  EXPECT_EQ(failure_text(import_file(four, "old.SKB")), ".skp: not a .skp file");
  EXPECT_EQ(failure_text(import_fixture(notes_only)), ".skp: nothing to import");
  EXPECT_EQ(failure_text(export_file({}, "a.skp")), "unsupported format: SKP cannot be exported");
}

// Level 0 is placed once and each level doubles the number, so Level 20 alone stands 1,048,576
// times, over the limit of 1,000,000, though the file itself is small.
TEST(SkpImport, PlacementsOfTheWholeTreeAreLimited) {
  // Twenty-one definitions that each place the next twice place the last one 2^20 times.
  SkpFixtureModel m;
  for (std::size_t i = 0; i < 21; ++i) {
    SkpFixtureDefinition d{.name = fmt::format("Level {}", i)};
    if (i + 1 < 21) {
      d.contents.instances = {{.definition = i + 1},
                              {.definition = i + 1, .transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0, 1}}};
    } else {
      d.contents = triangle_model().root;
    }
    m.definitions.push_back(d);
  }
  m.root.instances = {{.definition = 0}};
  m.tail = false;
  EXPECT_EQ(failure_text(import_fixture(m)), "import: placements exceeds the limit of 1000000");
}

TEST(SkpImport, FaceLimitCountsWhatItLeavesOut) {
  SkpFixtureModel m;
  for (int i = 0; i < 5; ++i) {
    const auto base = m.root.points.size();
    // Triangles 10 wide at steps of 20 do not touch, so no edges are shared and five separate
    // faces remain to be counted.
    const double x = 20.0 * i;
    m.root.points.insert(m.root.points.end(), {{x, 0, 0}, {x + 10, 0, 0}, {x, 10, 0}});
    m.root.faces.push_back({.outer = {base, base + 1, base + 2}});
  }
  const ImportResult limited = import_skp(write_skp_file(m), {.face_limit = 2, .wrap_in_component = false}).value();
  EXPECT_EQ(limited.model.root.faces.size(), 2u);
  EXPECT_THAT(limited.warnings, ElementsAre("3 face(s) not imported (face limit reached)"));
}

// Values out of range are replaced and do not fail the import: precision 9 becomes 6 and -2
// becomes 0, and a camera whose eye is its target gets another view. Time 0 is midnight on 1
// January. North along x is 90 degrees and along y is 0, and a blank country leaves no comma after
// the city.
TEST(SkpImport, SceneEdgeCases) {
  SkpFixtureModel m = triangle_model();
  m.root.guide_lines = {{.point = {0, 0, 0}, .direction = {0, 0, 0}}};
  m.camera = SkpCamera{.eye = {5, 5, 5}, .target = {5, 5, 5}};
  m.length_precision = 9;
  m.shadow = {.time = 0, .city = "Brugge", .country = " ", .north = {1, 0, 0}};
  // The nameless scene becomes Scene 5, one past the highest number in use, not Scene 3 by its
  // position. Names are compared without regard to case, so SAME gets (2) and the last one (3).
  m.scenes = {{.name = "Scene 1"}, {.name = "Scene 4"}, {.name = ""},
              {.name = "same"},    {.name = "SAME"},    {.name = "same"}};
  const ImportResult imported = sound(m);
  const Model& model = imported.model;
  EXPECT_EQ(model.camera.eye, (Vec3{-400, -600, 350}));
  EXPECT_EQ(model.units.precision, 6);
  EXPECT_EQ(std::tuple(model.rendering.shadows.month, model.rendering.shadows.day, model.rendering.shadows.minutes),
            std::tuple(1, 1, 0));
  EXPECT_EQ(model.rendering.location.name, "Brugge");
  EXPECT_NEAR(model.rendering.location.north_angle, 90, 1e-12);
  std::vector<std::string> names;
  for (const Scene& scene : model.scenes.list) names.push_back(scene.name);
  EXPECT_THAT(names, ElementsAre("Scene 1", "Scene 4", "Scene 5", "same", "SAME (2)", "same (3)"));
  EXPECT_THAT(imported.warnings, ElementsAre("1 text(s) or guide(s) not imported (invalid values)"));

  SkpFixtureModel many = triangle_model();
  many.length_precision = -2;
  many.shadow.north = {0, 1, 0};
  // The list is cut at 1000 scenes, and a warning counts the other 200.
  many.scenes.resize(1200, SkpFixtureScene{.name = "View", .all_properties = false});
  const ImportResult crowded = sound(many);
  EXPECT_EQ(crowded.model.scenes.list.size(), 1000u);
  EXPECT_EQ(crowded.model.units.precision, 0);
  EXPECT_EQ(crowded.model.rendering.location.north_angle, 0);
  EXPECT_FALSE(crowded.model.rendering.location.is_set);
  EXPECT_THAT(crowded.warnings, ElementsAre("200 of 1200 scene(s) not imported"));
}

// The imported geometry ends up in one definition, found by the id in the summary. Scenes,
// annotations and the camera belong to the target and stay as they were.
TEST(SkpImport, InsertionCarriesOnlyGeometry) {
  Model target;
  const Bytes bytes = write_skp_file(sample_skp_model());
  const ImportSummary summary =
      insert_import_file(target, bytes, "garden.skp", no_companion_files, {}, {.name = "Garden"}).value();
  EXPECT_TRUE(target.scenes.list.empty());
  EXPECT_EQ(target.annotations.items.size(), 0u);
  const ComponentDefinition& garden = target.definitions.at(summary.definition);
  EXPECT_EQ(garden.entities.faces.size(), 3u);
  EXPECT_EQ(garden.entities.instances.size(), 3u);
  EXPECT_EQ(target.camera, Camera{});
}

// The nine numbers take (u, v, 1) as a row vector to the plane, and the function goes the other
// way. In the third case x = u / (u + 1) and y = v / (u + 1), so (0.5, 3) gives u = 1 and v = 6.
// For x = 1 no such u exists, hence nullopt, as for a singular matrix or a point that is not
// finite. The z of p is ignored, since neither axis has a part along it.
TEST(SkpTextureMap, PlanePointsToTextureCoordinates) {
  const Vec3 a{1, 0, 0};
  const Vec3 b{0, 1, 0};
  const Vec3 p{0.5, 3, 7};
  const struct {
    std::array<double, 9> h;
    Vec3 point;
    std::optional<Vec2> uv;
  } cases[]{
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, p, Vec2{0.5, 3}}, {{2, 0, 0, 0, 2, 0, 0, 0, 1}, p, Vec2{0.25, 1.5}},
      {{1, 0, 1, 0, 1, 0, 0, 0, 1}, p, Vec2{1, 6}},   {{1, 0, 1, 0, 1, 0, 0, 0, 1}, {1, 3, 0}, std::nullopt},
      {{0, 0, 0, 0, 0, 0, 1, 1, 1}, p, std::nullopt}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {NAN, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plane_point_to_uv(c.h, a, b, c.point), c.uv);
}

TEST(SkpTextureMap, ProjectionBasisAndSideMaps) {
  EXPECT_EQ(projection_basis({0, 0, 1}), (std::pair<Vec3, Vec3>{{1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(projection_basis({1, 0, 0}), (std::pair<Vec3, Vec3>{{0, 1, 0}, {0, 0, 1}}));
  EXPECT_FALSE(projection_basis({0, 0, 0}));
  const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Only the last row is filled, so each texture point lands on the same place and there is
  // nothing to invert.
  SkpTextureSide singular{.coords = {0, 0, 0, 0, 0, 0, 3, 4, 2, 0, 0, 0}, .kind = 1};
  EXPECT_FALSE(skp_side_uv_map(singular, {0, 0, 1}, square));
  // The matrix is a plain identity, so it is the kind alone that leads to no map.
  SkpTextureSide other_kind{.coords = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, .kind = 2};
  EXPECT_FALSE(skp_side_uv_map(other_kind, {0, 0, 1}, square));
  // The 0.1 makes the divisor change across the square. UvMap is linear and cannot follow that
  // exactly, so only the presence of a fitted map is expected.
  SkpTextureSide projective{.coords = {1, 0, 0.1, 0, 1, 0, 0, 0, 1, 0, 0, 0}, .kind = 3};
  const std::optional<UvMap> fitted = skp_side_uv_map(projective, {0, 0, 1}, square);
  ASSERT_TRUE(fitted);
}

// Damage may still leave a readable file, so check accepts success and looks only at the wording
// of failures: each has to name the format.
TEST(SkpImport, DamagedFilesFailWithTheFormatsName) {
  SkpFixtureModel fixture = sample_skp_model();
  fixture.thumbnail.reset();
  const Bytes file = write_skp_file(fixture);
  const auto check = [](ByteView bytes) {
    const IoResult<ImportResult> imported = import_file(bytes, "a.skp");
    if (imported) return;
    const std::string& message = imported.error().message();
    EXPECT_TRUE(message.starts_with(".skp: ") || message.starts_with("unsupported format: ")) << message;
  };
  // Cuts the file short at every seventh length, starting with an empty file.
  for (std::size_t length = 0; length < file.size(); length += 7) check(ByteView(file).first(length));
  Bytes damaged = file;
  // Flips the top bit of one byte at a time and puts it back, so faults do not pile up. The sample
  // file has to stay at least 1500 bytes long for these positions.
  for (std::size_t at = 0; at < 1500; ++at) {
    damaged[at] ^= 0x80;
    check(damaged);
    damaged[at] = file[at];
  }
}

}  // namespace
}  // namespace qm
