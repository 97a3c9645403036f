/*
 * Checks the 3DS writer byte by byte and by reading its files back, and the reader with files
 * assembled by hand. Those files are built from the inside out: le and text make payloads, chunk
 * frames them, object and file_of add the outer layers, and read imports the result. A payload
 * must be complete before it is framed, because the frame stores its length. Soft edges,
 * materials, textures and placements are followed through to the finished model.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geom/polygon.h"
#include "io/3ds/chunks.h"
#include "io/3ds/smoothing_groups.h"
#include "io/3ds/write_3ds.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "model/components/definitions.h"
#include "model/core/walk_items.h"
#include "model/edit/import.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;

// Returns the model file alone; texture files exported beside it are left out.
Bytes written(const Model& model, LengthUnit unit = LengthUnit::Inch) {
  return export_file(model, "x.3ds", {.unit = unit}).value().at(0).bytes;
}

// The stored length counts the six bytes of the frame itself, so an empty chunk says 6 and one
// with three bytes of payload says 9.
Bytes chunk(std::uint16_t id, const Bytes& payload) { return chunk_bytes(id, payload).value(); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The type sets the width of each value, so callers name it: plain literals such as {1, 0} would
// otherwise be written as int and not as 16-bit numbers.
template <class T>
Bytes le(std::initializer_list<T> values) {
  Bytes bytes;
  for (const T value : values) append_little_endian(bytes, value);
  return bytes;
}

Bytes text(std::string_view value) {
  Bytes bytes;
  append_chunk_text(bytes, value);
  return bytes;
}

/// A file of one editor chunk holding `contents`.
Bytes file_of(std::initializer_list<Bytes> contents) { return chunk(kMain3ds, chunk(kEditor3ds, concat(contents))); }

/// An object of the triangles given by their corners.
Bytes object(std::string_view name, const std::vector<std::array<float, 3>>& vertices,
             const std::vector<std::array<std::uint16_t, 3>>& faces, std::initializer_list<Bytes> more = {},
             std::initializer_list<Bytes> face_children = {}) {
  // Counts are 16 bits wide, so a list must stay within 65535 entries for its count to be true.
  Bytes vertex_list = le<std::uint16_t>({static_cast<std::uint16_t>(vertices.size())});
  for (const auto& v : vertices) vertex_list = concat({vertex_list, le<float>({v[0], v[1], v[2]})});
  Bytes face_list = le<std::uint16_t>({static_cast<std::uint16_t>(faces.size())});
  // Corner indices are not checked against the vertex list, which lets a test point a face at a
  // corner that does not exist.
  for (const auto& f : faces) face_list = concat({face_list, le<std::uint16_t>({f[0], f[1], f[2], 7})});
  // These go inside the face chunk, after the list, as a material group does; the parts in `more`
  // follow beside it in the mesh, as local axes do.
  for (const Bytes& child : face_children) face_list = concat({face_list, child});
  Bytes mesh = concat({chunk(kVertices3ds, vertex_list), chunk(kFaces3ds, face_list)});
  for (const Bytes& part : more) mesh = concat({mesh, part});
  return chunk(kNamedObject3ds, concat({text(name), chunk(kTriangleMesh3ds, mesh)}));
}

// Hands back the result unopened, so that tests can look at a failure as well as at a model.
IoResult<ImportResult> read(const Bytes& file, const FileAccess& access = no_companion_files,
                            const ImportOptions& options = {}) {
  return import_file(file, "a.3ds", access, options);
}

TEST(ThreeDsChunks, FramingAndTexts) {
  EXPECT_EQ(chunk(0x1234, {}), (Bytes{0x34, 0x12, 6, 0, 0, 0}));
  EXPECT_EQ(chunk(kByteColor3ds, {200, 100, 50}), (Bytes{0x11, 0, 9, 0, 0, 0, 0xC8, 0x64, 0x32}));
  // A zero inside the name is dropped, as it would end the text early for a reader.
  EXPECT_EQ(text(std::string_view("Bri\0ck", 6)), (Bytes{'B', 'r', 'i', 'c', 'k', 0}));
  // Names as we write them, in UTF-8, and as older files write them, a byte a character.
  EXPECT_EQ(chunk_text(to_bytes("\xC3\x89t\xC3\xA9.png")), "Été.png");
  // 0xC9 would open a two-byte UTF-8 sequence, but "t" cannot continue it, so the bytes are read
  // one to a character.
  EXPECT_EQ(chunk_text(to_bytes("\xC9t\xE9.png")), "Été.png");
}

TEST(ThreeDsWriter, AnEmptyModelIsTheBareFrame) {
  // The lengths nest: 0x1A is 26, the editor's own 6 bytes plus two chunks of 10, and 0x2A is 42,
  // the outer 6 plus a chunk of 10 plus those 26.
  EXPECT_EQ(written(Model{}),
            (Bytes{0x4D, 0x4D, 0x2A, 0,    0, 0, 2, 0, 0x0A, 0, 0, 0, 3, 0,    0, 0, 0x3D, 0x3D, 0x1A, 0,    0,
                   0,    0x3E, 0x3D, 0x0A, 0, 0, 0, 3, 0,    0, 0, 0, 1, 0x0A, 0, 0, 0,    0,    0,    0x80, 0x3F}));
  Model triangle;
  IndexedMesh mesh;
  ASSERT_TRUE(add_indexed_polygon(mesh, std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  ASSERT_TRUE(import_indexed_mesh(triangle.root, mesh));
  // One triangle adds 174 bytes to the 42 of the bare frame, so an extra or missing chunk shows up
  // here.
  EXPECT_EQ(written(triangle).size(), 216);
}

TEST(ThreeDsWriter, NamesArePrintableShortAndUnique) {
  // The object remembers the names it has given out, so the order of these calls decides which one
  // gets a number. Characters outside printable ASCII are dropped, and the second argument stands
  // in when nothing is left.
  UniqueExportNames materials(16, "Material");
  EXPECT_EQ(materials.add("Brick"), "Brick");
  EXPECT_EQ(materials.add("Brick"), "Brick2");
  EXPECT_EQ(materials.add("Terracotta tiles, weathered"), "Terracotta tiles");
  EXPECT_EQ(materials.add("Été"), "t");
  EXPECT_EQ(materials.add("Жар"), "Material");
  EXPECT_EQ(materials.add("Жар"), "Material2");
  // The cut to 16 comes before the trim: the three leading spaces use up part of the length, which
  // leaves 13 characters.
  EXPECT_EQ(materials.add("   Very long material name"), "Very long mat");
  UniqueExportNames objects(10, "Object");
  EXPECT_EQ(objects.add("Garden bench"), "Garden ben");
  // The number has to fit within the limit too, so the name gives up its last letter to make room.
  EXPECT_EQ(objects.add("Garden bench"), "Garden be2");
}

TEST(ThreeDsWriter, SmoothSurfacesShareOneBitPerPlacement) {
  Model model;
  Entities prism;
  IndexedMesh mesh;
  constexpr int kSides = 12;
  const std::vector<Vec3> bottom = regular_corners({}, 10, kSides);
  for (const Vec3& p : bottom) mesh.positions.push_back(p);
  // The upper ring repeats the lower one in order, so corner i has its partner at i + 12.
  for (const Vec3& p : bottom) mesh.positions.push_back(p + Vec3{0, 0, 10});
  EdgeAttrs smooth;
  smooth.soft = smooth.smooth = true;
  for (std::uint32_t i = 0; i < kSides; ++i) {
    // The remainder closes the ring: side 11 uses the corners 11, 0, 12 and 23.
    const std::uint32_t j = (i + 1) % kSides;
    mesh.faces.push_back({{}, {i, j, j + kSides, i + kSides}, {}});
    // Only the upright edges are marked smooth, and they link all twelve sides into one surface.
    // The prism has no end faces.
    mesh.edges.push_back({smooth, i, i + kSides});
  }
  ASSERT_TRUE(import_indexed_mesh(prism, mesh));
  const DefinitionId definition = put_definition(model, prism);
  put_instance(model, Owner::root(), definition);
  put_instance(model, Owner::root(), definition, mat4_translation({50, 0, 0}));

  const auto groups = collect_smoothing_groups(model, Visibility::VisibleOnly);
  // Gathers the distinct masks of each placement; a set of one means that all its sides share the
  // same groups.
  std::map<InstancePath, std::set<std::uint32_t>> masks;
  for (const auto& [key, mask] : groups) masks[key.first].insert(mask);
  EXPECT_EQ(groups.size(), 2 * kSides);
  // Must stop the test if it fails, as the next line steps to a second entry.
  ASSERT_EQ(masks.size(), 2);
  const auto& [first, second] = std::pair{masks.begin()->second, std::next(masks.begin())->second};
  // The placements get bits 0 and 1, the masks 1 and 2, so their surfaces share no group.
  EXPECT_THAT(first, ElementsAre(1));
  EXPECT_THAT(second, ElementsAre(2));

  // Read back, the sides are one smooth surface again.
  const Model back = sound_import(text_of(written(model)), "a.3ds").model;
  std::size_t soft = 0;
  for (const auto& [id, definition] : back.definitions) {
    // Each soft and smooth edge adds one. The total is 24 because the two placements come back
    // with geometry of their own, not as one shared definition.
    for (const auto& [edge_id, edge] : definition.entities.edges) soft += edge.attrs.soft && edge.attrs.smooth;
  }
  EXPECT_EQ(soft, 2 * kSides);
}

TEST(ThreeDsWriter, WhatIsWrittenReadsBackWithAreaMaterialsAndTextures) {
  const Model model = wall_and_lamps();
  // The same unit is used for writing and reading; a different one would scale the area and the
  // bounds.
  const auto files = export_file(model, "x.3ds", {.unit = LengthUnit::Centimeter}).value();
  std::map<std::string, Bytes, std::less<>> companions;
  // Stored under the exported names, since these are what the model file asks for.
  for (const ExportFile& file : files) companions[file.name] = file.bytes;
  const ImportResult back =
      sound_import(text_of(files[0].bytes), "a.3ds", access_to(companions), {.unit = LengthUnit::Centimeter});
  EXPECT_NEAR(world_area(back.model), world_area(model), 1e-3);
  EXPECT_THAT(model_bounds(back.model), IsBox({-10, -80, 0}, {210, 10, 50}));
  const Material& brick = material_named(back.model, "Brick");
  EXPECT_EQ(brick.color, (Rgba8{180, 60, 40, 255}));
  ASSERT_TRUE(brick.texture);
  EXPECT_TRUE(back.model.texture_images.contains(brick.texture->image));
  EXPECT_NEAR(material_named(back.model, "Blue glass").alpha, 0.2f, 0.01);
  // GoogleTest evaluates the streamed part only on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
}

TEST(ThreeDsReader, RefusesWhatIsNoFile) {
  // Each chunk claims 65535 faces and holds none. 305 of them claim 19,988,175, still under the
  // limit, and the 306th brings the sum to 20,053,710. The refusal must therefore come from the
  // claimed counts, not from the size of the file.
  const Bytes faces = le<std::uint16_t>({65535});
  Bytes many;
  for (int i = 0; i < 306; ++i) many = concat({many, chunk(kFaces3ds, faces)});
  const Bytes bomb = file_of({chunk(kNamedObject3ds, concat({text("x"), chunk(kTriangleMesh3ds, many)}))});
  // The first three cases fail on the outer frame: five bytes are too few for one, a length of 5
  // is less than the frame itself, and the third has the wrong id. The fourth is well formed but
  // holds a material and no object.
  const struct {
    Bytes file;
    std::string error;
  } cases[]{
      {{0x4D, 0x4D, 5, 0, 0}, "3DS: not a 3DS file (no 4D4D main chunk)"},
      {{0x4D, 0x4D, 5, 0, 0, 0}, "3DS: not a 3DS file (no 4D4D main chunk)"},
      {chunk(kEditor3ds, {}), "3DS: not a 3DS file (no 4D4D main chunk)"},
      {file_of({chunk(kMaterial3ds, chunk(kMaterialName3ds, text("Brick")))}), "3DS: nothing to import"},
      {bomb, "3DS: triangle count exceeds the limit of 20000000"},
  };
  for (const auto& [file, error] : cases) EXPECT_EQ(failure_text(read(file)), error);
}

TEST(ThreeDsReader, MaterialsTexturesAndBrokenFaces) {
  // The byte color wins although the float color comes first.
  const Bytes diffuse = chunk(
      kDiffuse3ds, concat({chunk(kLinearFloatColor3ds, le<float>({0, 0, 1})), chunk(kByteColor3ds, {200, 100, 50})}));
  const Bytes ambient = chunk(kAmbient3ds, chunk(kByteColor3ds, {1, 2, 3}));
  const Bytes brick =
      chunk(kMaterial3ds, concat({chunk(kMaterialName3ds, text("Brick")), ambient, diffuse,
                                  chunk(kTransparency3ds, chunk(kFloatPercent3ds, le<float>({0.25f}))),
                                  chunk(kTextureMap3ds, chunk(kMapFile3ds, text("C:\\maps\\Brick.JPG")))}));
  // Two bytes are too few for a color, so Stone falls back to its ambient color, while Brick,
  // which has both, uses the diffuse one.
  const Bytes short_diffuse = chunk(kDiffuse3ds, chunk(kByteColor3ds, {1, 2}));
  const Bytes stone = chunk(kMaterial3ds, concat({chunk(kMaterialName3ds, text("Stone")), ambient, short_diffuse}));
  // A second material of the same name must not replace the first or add a third entry.
  const Bytes duplicate = chunk(kMaterial3ds, chunk(kMaterialName3ds, text("Brick")));
  // After the name come a count of 1 and the face index 0.
  const Bytes group = chunk(kFaceMaterial3ds, concat({text("Brick"), le<std::uint16_t>({1, 0})}));
  // The second face names corner 7 of a list of four; it is skipped and counted in the warning.
  const Bytes file =
      file_of({brick, stone, duplicate,
               object("Tile", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 7}}, {}, {group})});
  std::vector<std::string> asked;
  const FileAccess access = [&](std::string_view name) -> std::optional<Bytes> {
    asked.emplace_back(name);
    // Only the last spelling tried is answered, so the list of requests shows the whole search:
    // the stored path, the bare file name, then lower and upper case. The image is kept under the
    // name that was found.
    if (name == "BRICK.JPG") return plain_png({200, 100, 50});
    return std::nullopt;
  };
  const ImportResult imported = read(file, access).value();
  EXPECT_THAT(asked, ElementsAre("C:\\maps\\Brick.JPG", "Brick.JPG", "brick.jpg", "BRICK.JPG"));
  const Model& model = imported.model;
  EXPECT_EQ(model.materials.materials.size(), 2);
  const Material& material = material_named(model, "Brick");
  EXPECT_EQ(material.color, (Rgba8{200, 100, 50, 255}));
  EXPECT_FLOAT_EQ(material.alpha, 0.75f);
  EXPECT_EQ(material.texture.value().image, "BRICK.JPG");
  EXPECT_EQ(material_named(model, "Stone").color, (Rgba8{1, 2, 3, 255}));
  EXPECT_EQ(model.root.faces.size(), 1);
  EXPECT_THAT(imported.warnings, ElementsAre("1 degenerate face(s) skipped"));
}

TEST(ThreeDsReader, ObjectsBecomeGroupsPlacedByTheirAxes) {
  const std::vector<std::array<float, 3>> square{{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}};
  const std::vector<std::array<std::uint16_t, 3>> faces{{0, 1, 2}, {0, 2, 3}};
  // Three axes followed by an origin at x = 10. The second version flips the x axis, which makes
  // the axes a mirror image.
  const Bytes moved = chunk(kLocalAxes3ds, le<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}));
  const Bytes mirrored = chunk(kLocalAxes3ds, le<float>({-1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}));
  // The third object holds no triangle mesh and must leave no group behind.
  const Bytes file = file_of({object("A", square, faces, {moved}), object("B", square, faces, {mirrored}),
                              chunk(kNamedObject3ds, concat({text("Light"), chunk(0x4600, {})}))});
  const ImportResult imported = read(file, no_companion_files, {.unit = LengthUnit::Foot}).value();
  const Model& model = imported.model;
  EXPECT_EQ(model.root.instances.size(), 2);
  std::vector<Mat4> placements;
  for (const auto& [id, instance] : model.root.instances) placements.push_back(instance.transform);
  // Ten feet are 120 inches. The mirrored axes are not used as a placement, so that group stays at
  // the identity.
  EXPECT_THAT(placements, ElementsAre(mat4_translation({120, 0, 0}), Mat4{}));
  // Stored corners are already in world position. A placement therefore has to be taken off them
  // again, or the first square would start at 240.
  EXPECT_THAT(model_bounds(model), IsBox({120, 0, 0}, {132, 12, 0}));

  // A single object goes straight into the root, without a group around it.
  const Model one = read(file_of({object("A", square, faces, {moved})})).value().model;
  EXPECT_TRUE(one.definitions.empty());
  EXPECT_EQ(one.root.faces.size(), 1);
}

}  // namespace
}  // namespace qm
