/*
 * Checks glTF and GLB import and export from both sides. The reader tests build a small JSON
 * document in memory, damage or extend it, and compare the imported model, its warnings or the
 * exact refusal text. The writer tests export a model to GLB, then either inspect the JSON chunk
 * or import the bytes again and compare geometry and materials. Wherever positions are compared,
 * two conversions apply: the file is in metres with y up, the model in inches with z up, so a file
 * point (x, y, z) is expected at (x, -z, y) times kMetre.
 */
#include <string>
#include <vector>

#include "base/base64.h"
#include "dae/percent_coding.h"
#include "io/export_file.h"
#include "io/file_material.h"
#include "io/gltf/container.h"
#include "io/little_endian.h"
#include "io/tests/importing.h"
#include "json/json.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/walk_items.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;

constexpr double kMetre = kInchesPerMeter;

Json parsed(std::string_view text) { return json::parse(text).value(); }

/// Adds floats in a buffer of their own and returns their accessor.
std::size_t add_floats(Json& document, const char* type, std::size_t components, const std::vector<float>& values) {
  // The values must come in whole elements: the count below is a plain division by `components`,
  // which has to agree with `type`.
  const ByteView bytes = little_endian_bytes(std::span(values));
  // One index serves buffer, view and accessor alike, so the three arrays must have equal lengths
  // before each call. A test that adds to just one of them can't call this afterwards without
  // breaking the match.
  const std::size_t index = document["accessors"].size();
  document["buffers"].push_back({{"uri", "data:;base64," + base64_encode(bytes)}});
  document["bufferViews"].push_back({{"buffer", index}, {"byteLength", bytes.size()}});
  document["accessors"].push_back(
      {{"bufferView", index}, {"componentType", 5126}, {"type", type}, {"count", values.size() / components}});
  return index;
}

/// One node with a square metre as a strip, changed by `patch`.
Json square(std::string_view patch = "{}") {
  Json document = parsed(R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
                             "meshes": [{"name": "Tile", "primitives": [{"attributes": {"POSITION": 0}, "mode": 5}]}]})");
  // Four corners of three floats make a 48-byte buffer, and the damage cases below count on that
  // size. As a strip they give two triangles in one plane, which the reader joins into one face.
  add_floats(document, "VEC3", 3, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
  // The patch goes in last so that it can override the accessor and buffer too. A merge patch
  // replaces arrays whole: a patch with "nodes" has to list all the nodes it wants, while
  // top-level keys it leaves out stay as they are.
  document.merge_patch(parsed(patch));
  return document;
}

ImportResult read(const Json& document) { return sound_import(json::compact(document), "a.gltf"); }
// For documents that must fail to import: gives the message, which begins with "glTF: ".
std::string refusal(const Json& document) {
  return failure_text(import_file(bytes_of(json::compact(document)), "a.gltf"));
}

/// A chain of nodes that each list the next `copies` times; the last has the square.
Json chain(int length, int copies) {
  // The empty array removes the square's own node, so node 0 is the start of the chain. With
  // length 3 and copies 2, node 0 lists [1, 1], node 1 lists [2, 2] and node 2 has the mesh.
  Json document = square(R"({"nodes": []})");
  for (int i = 1; i < length; ++i) document["nodes"].push_back({{"children", std::vector(copies, i)}});
  document["nodes"].push_back({{"mesh", 0}});
  return document;
}

// Looks at the JSON chunk alone; the binary chunk is dropped.
Json document_of(const Bytes& glb) { return parsed(split_glb(glb).value().json); }

TEST(GltfReader, RepeatedContentsBecomeOneComponent) {
  const Model model = read(square(R"({"nodes": [{"mesh": 0, "name": "Left", "translation": [1, 2, 3]},
                                                {"mesh": 0, "rotation": [0, 0, 2, 2], "scale": [3, 1, 1]}, {},
                                                {"mesh": 0, "name": "Pair", "children": [4]}, {"mesh": 0, "scale": [0, 1, 1]}]})"))
                          .model;
  // Nodes 0, 1 and 3 all place mesh 0, yet it becomes one definition. The second is the group for
  // node 3, which has a child besides its mesh. Empty node 2 adds none.
  ASSERT_EQ(model.definitions.size(), 2);
  EXPECT_EQ(model.definitions.at(DefinitionId{1}).name, "Tile");
  EXPECT_FALSE(model.definitions.at(DefinitionId{1}).is_group);
  EXPECT_TRUE(model.definitions.at(DefinitionId{2}).is_group);
  EXPECT_EQ(model.root.instances.at(InstanceId{1}).name, "Left");
  const auto bounds = [&](std::uint64_t id) { return model_bounds(model, SubtreeScope{{InstanceId{id}}}); };
  // The translation (1, 2, 3) puts the square at x 1 to 2, y 2 to 3, z 3 in the file, which is x 1
  // to 2, y -3, z 2 to 3 in the model.
  EXPECT_THAT(bounds(1), IsBox(Vec3{1, -3, 2} * kMetre, Vec3{2, -3, 3} * kMetre));
  // The quaternion (0, 0, 2, 2) is not of unit length and has to be normalised to a quarter turn
  // about z. Scale comes first: the 3 by 1 rectangle then turns to x -1 to 0 and y 0 to 3, and the
  // file's y becomes the model's z.
  EXPECT_THAT(bounds(2), IsBox({-kMetre, 0, 0}, {0, 0, 3 * kMetre}));
}

TEST(GltfReader, NestingAndExpansionAreBounded) {
  // A lone root node becomes the model's root itself, so 65 nodes leave 64 definitions. One more
  // node is too deep.
  EXPECT_EQ(read(chain(65, 1)).model.definitions.size(), 64);
  EXPECT_EQ(refusal(chain(66, 1)), "glTF: component nesting too deep");
  // Doubling at each of 18 steps gives 2 + 4 + ... + 2^18 = 524286 placements, under the million,
  // while the definitions stay shared. The next case has a permitted depth, so it is the placement
  // limit that must stop it, before 2^64 copies are expanded.
  EXPECT_EQ(read(chain(19, 2)).model.definitions.size(), 18);
  EXPECT_EQ(refusal(chain(65, 2)), "glTF: placements exceeds the limit of 1000000");
}

TEST(GltfReader, ImagesCannotCopyOneViewWithoutBound) {
  Json document = square();
  // 2^18 floats are 1 MiB, in view 1 because the square has view 0. A total of 1024 images would
  // equal the limit of 1 GiB; the 1025th goes over it, though the file holds the bytes once.
  add_floats(document, "SCALAR", 1, std::vector<float>(1 << 18));
  document["images"] = std::vector(1025, Json{{"bufferView", 1}, {"name", "same"}});
  EXPECT_EQ(refusal(document), "glTF: images exceeds the limit of 1073741824");
}

TEST(GltfReader, AVertexWhereAnotherMaterialEndsIsKept) {
  // A closed pyramid whose floor and front share a side with a vertex in its middle; the front's halves differ.
  Json document = square(R"({"materials": [{}, {}], "meshes": [{"primitives": []}]})");
  // Point 1 is the middle of the side from 0 to 2, and point 4 is the apex. The other primitives
  // refer to this one accessor, so they share vertices by index.
  const std::size_t points = add_floats(document, "VEC3", 3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 1, 2, 0, 1, 1, 1});
  const auto add_primitive = [&](int material, const std::vector<float>& indices) {
    const std::size_t accessor = add_floats(document, "SCALAR", 1, indices);
    document["meshes"][0]["primitives"].push_back(
        {{"attributes", {{"POSITION", points}}}, {"indices", accessor}, {"material", material}});
  };
  add_primitive(0, {0, 3, 1, 1, 3, 2, 2, 3, 4, 3, 0, 4});
  add_primitive(1, {0, 1, 4});
  // There are just materials 0 and 1. The missing one costs a warning, but its triangle must still
  // stay apart from the one with material 1.
  add_primitive(2, {1, 2, 4});
  const ImportResult result = read(document);
  EXPECT_EQ(result.model.root.faces.size(), 5);
  // The floor's two triangles merge, which would make point 1 a needless vertex on a straight
  // side. If it were dropped there, the floor would have one edge from 0 to 2 against the front's
  // two, and the shell would be open.
  EXPECT_TRUE(is_closed_shell(result.model.root));
  EXPECT_THAT(result.warnings, ElementsAre("material 2 does not exist"));
  EXPECT_TRUE(find_material(result.model.materials, "Material #2"));
}

TEST(GltfReader, ASmoothCreaseIsOneSoftEdgeHoweverItWasDivided) {
  Json document = square();
  // The ridge runs along y through points 0, 1 and 2, with a slope down to each side. Both slopes
  // use the same normals on the ridge, which is what marks it as smooth.
  const std::vector<float> points{0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 1, -1, -1, 1, -1};
  const std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, -1, 0, 1};
  const Json primitive{
      {"attributes",
       {{"POSITION", add_floats(document, "VEC3", 3, points)}, {"NORMAL", add_floats(document, "VEC3", 3, normals)}}},
      {"indices", add_floats(document, "SCALAR", 1, {0, 3, 1, 1, 3, 2, 1, 4, 0, 2, 4, 1})}};
  document["meshes"][0]["primitives"][0] = primitive;
  const Entities roof = read(document).model.root;
  // Four triangles become two faces: four outer edges and one ridge, its two halves joined at
  // point 1.
  EXPECT_EQ(roof.edges.size(), 5);
  // Only the ridge borders two faces, so it alone must be soft and smooth; the outer edges must
  // stay hard.
  for (const auto& [id, edge] : roof.edges) EXPECT_EQ(edge.attrs.soft && edge.attrs.smooth, edge.faces.size() == 2);
}

TEST(GltfReader, ATextureSeamKeepsTrianglesApart) {
  // The triangles share a diagonal, but at one end their u differs by `gap`. The reader's
  // tolerance lies between the two values: the smaller difference still counts as continuous, the
  // larger as a seam.
  for (const auto& [gap, faces] : {std::pair(0.000005f, 1), std::pair(0.00002f, 2)}) {
    Json document = square();
    const Json attributes{
        {"POSITION", add_floats(document, "VEC3", 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0})},
        {"TEXCOORD_0", add_floats(document, "VEC2", 2, {0, 0, 1, 0, 1, 1, gap, 0, 1, 1, 0, 1})}};
    document["meshes"][0]["primitives"][0] = {{"attributes", attributes}};
    EXPECT_EQ(read(document).model.root.faces.size(), faces);
  }
}

TEST(GltfReader, ReadsNormalisedIntegersWithAStrideFromACompanionFile) {
  const Json document = square(
      R"({"buffers": [{"uri": "my%20data.bin"}], "bufferViews": [{"buffer": 0, "byteOffset": 1, "byteLength": 11, "byteStride": 4}],
      "accessors": [{"bufferView": 0, "componentType": 5120, "normalized": true, "type": "VEC3", "count": 3}]})");
  // With offset 1 and stride 4 the vertices start at bytes 1, 5 and 9, and the 9s are padding that
  // must not be read. The view's 11 bytes are exactly 4 + 4 + 3, as the last vertex needs no full
  // stride. Signed bytes are divided by 127 and clamped, so 0x80 (-128) gives -1 and not -1.008.
  const FileAccess access = access_to({{"my data.bin", {9, 0x80, 0, 0, 9, 127, 0, 0, 9, 0, 127, 0}}});
  EXPECT_THAT(model_bounds(sound_import(json::compact(document), "gltf", access).model),
              IsBox({-kMetre, 0, 0}, {kMetre, 0, kMetre}));
}

TEST(GltfReader, WhatCanBeDoneWithoutIsAWarning) {
  // ElementsAre fixes the order of the warnings as well as their text. Mode 6 is a triangle fan
  // and is imported even though its texture coordinates are unusable.
  EXPECT_THAT(read(square(R"({"images": [{"uri": "gone.png"}, {"uri": "data:,"}],
      "nodes": [{"mesh": 0}, {"mesh": 7}, {"mesh": 0, "scale": [0, 0, 0]}],
      "meshes": [{"primitives": [{"mode": 1}, {"mode": 6, "attributes": {"POSITION": 0, "TEXCOORD_0": 5}}]}]})"))
                  .warnings,
              ElementsAre("image 0 is missing", "image 1: glTF: only base64 data URIs are supported",
                          "primitive mode 1 (points/lines) skipped",
                          "TEXCOORD_0 skipped: glTF: accessor 5 does not exist", "mesh 7 does not exist",
                          "node 2 skipped: " + ModelError::degenerate("singular transform").message()));
}

TEST(GltfReader, DamageToTheDocumentIsNamed) {
  // Several values sit at an edge. Offset 2^64 - 1 plus 48 bytes wraps to 47, and count
  // 6148914691236517206 times 3 wraps to 2, so a check on the wrapped result would pass both. A
  // stride of 8 is less than the 12 bytes of a vertex. A strip of 20000003 vertices has two fewer
  // triangles, one over the limit, while its 60000009 components stay below 67108864; it has no
  // buffer view, so the file needs no data for it.
  const std::tuple<std::string, std::string, std::string> cases[]{
      {"/asset/version", R"("1.0")", "glTF version 1.0 is not supported (2.0 is)"},
      {"/scenes", "{}", "`scenes` is not an array"},
      {"/scenes", R"([{"nodes": [3]}])", "node 3 does not exist"},
      {"/nodes", R"([{"children": [1]}, {"children": [1]}])", "the node hierarchy has a cycle"},
      {"/nodes", "[{}]", "nothing to import"},
      {"/nodes/0/matrix", "[1]", "invalid node matrix"},
      {"/buffers/0/uri", R"("data:;base64,?")", "invalid base64 in a data URI"},
      {"/buffers/0/uri", R"("gone.bin")", "buffer 0 is missing"},
      {"/buffers/0/byteLength", "49", "buffer 0 is shorter than its byteLength"},
      {"/bufferViews/0/byteOffset", "18446744073709551615", "buffer view 0 is outside its buffer"},
      {"/bufferViews/0/byteStride", "8", "buffer view 0 has an invalid stride"},
      {"/accessors/0/byteOffset", "1", "accessor 0 reads past its buffer view"},
      {"/accessors/0/count", "4.0", "accessor 0 has no count"},
      {"/accessors/0/count", "6148914691236517206", "accessor size exceeds the limit of 67108864"},
      {"/accessors/0/componentType", "5124", "accessor 0 has an unknown component type 5124"},
      {"/accessors/0/sparse", "{}", "accessor 0 is sparse (not supported)"},
      {"/accessors/0/type", R"("VEC2")", "POSITION is not VEC3"},
      {"/accessors/0", R"({"type": "VEC3", "componentType": 5126, "count": 20000003})",
       "triangles exceeds the limit of 20000000"},
      {"/meshes/0/primitives/0/indices", "0", "indices are not scalars"},
  };
  for (const auto& [where, value, message] : cases) {
    Json document = square();
    // A JSON pointer replaces a value that exists and creates one that doesn't, such as
    // `byteLength` or `sparse`.
    document[Json::json_pointer(where)] = parsed(value);
    EXPECT_EQ(refusal(document), "glTF: " + message);
  }
}

TEST(GltfReader, AMeshThatNeedsAnExtensionForItsDataNamesIt) {
  // The primitive holds its data in the extension, and its accessor has no buffer view.
  const std::string_view in_primitive = R"({"meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 5,
      "extensions": {"KHR_draco_mesh_compression": {"bufferView": 0, "attributes": {"POSITION": 0}}}}]}],
      "extensionsUsed": ["KHR_draco_mesh_compression"]})";
  Json document = square(in_primitive);
  // Without a view an accessor means zeros, so the reader must refuse rather than import a
  // collapsed mesh. The message has to name the extension the mesh depends on, not the first in
  // the required list.
  document["accessors"][0].erase("bufferView");
  document["extensionsRequired"] = {"KHR_materials_ior", "KHR_draco_mesh_compression"};
  EXPECT_EQ(refusal(document), "glTF: meshes compressed with KHR_draco_mesh_compression (not supported)");

  document = square(R"({"extensionsRequired": ["EXT_meshopt_compression"]})");
  // This extension sits on the buffer view instead of the primitive, so it needs a check of its
  // own.
  document["bufferViews"][0]["extensions"]["EXT_meshopt_compression"] = {{"buffer", 0}, {"byteLength", 12}};
  EXPECT_EQ(refusal(document), "glTF: meshes compressed with EXT_meshopt_compression (not supported)");

  // Where the file does not require the extension, it holds the plain data as well.
  EXPECT_EQ(read(square(in_primitive)).model.root.faces.size(), 1);
}

TEST(GltfReader, AContainerCutShortSaysWhere) {
  const Bytes file = export_file(wall_and_lamps(), "glb").value()[0].bytes;
  // A GLB starts with a 12-byte header, then 4 bytes of chunk length and 4 of chunk type. So 7
  // ends in the header, 15 within the chunk length, 19 one byte short of the type, and 100 inside
  // the JSON text.
  const std::pair<std::size_t, std::string> cases[]{{7, "truncated header"},
                                                    {15, "missing JSON chunk"},
                                                    {19, "the first chunk is not JSON"},
                                                    {100, "truncated JSON chunk"},
                                                    {file.size() - 1, "truncated BIN chunk"}};
  for (const auto& [size, message] : cases)
    EXPECT_EQ(failure_text(import_file(ByteView(file).first(size), "glb")), "glTF: " + message);
}

TEST(GltfReader, UrisAreDecoded) {
  // Hex digits count in either case, and a malformed escape stays as it is. Bytes that are not
  // UTF-8 become the replacement character. A file URI loses its scheme and host, and also the
  // slash before a drive letter.
  const std::pair<std::string, std::string> cases[]{{"%41%c3%A9 100% a%2 %zz%-1", "Aé 100% a%2 %zz%-1"},
                                                    {"%FF", "\uFFFD"},
                                                    {"file:///C:/a.png", "C:/a.png"},
                                                    {"file://localhost/srv/a.png", "/srv/a.png"}};
  for (const auto& [uri, path] : cases) EXPECT_EQ(percent_decode(uri), path);
}

TEST(GlbWriter, AnEmptyModelIsOneNodeAndNoBuffer) {
  const Bytes file = export_file({}, "glb").value()[0].bytes;
  EXPECT_FALSE(split_glb(file).value().binary);
  // GLB chunks are padded to a multiple of four bytes.
  EXPECT_EQ(file.size() % 4, 0);
  EXPECT_EQ(document_of(file), parsed(R"({"asset": {"generator": "Quillmere 0.1.2", "version": "2.0"},
                                          "nodes": [{"name": "Quillmere"}], "scene": 0, "scenes": [{"nodes": [0]}]})"));
}

TEST(GlbWriter, InstancesShareAMeshUnlessPaintedOtherwise) {
  Model model = wall_and_lamps();
  // Hidden, so the default export leaves it out and it appears only with Visibility::All.
  model.root.instances.at_mut(put_instance(model, {}, DefinitionId{2}, mat4_translation({100, 0, 0}))).hidden = true;
  EXPECT_EQ(document_of(export_file(model, "glb").value()[0].bytes).at("nodes").size(), 4);

  Json all = document_of(export_file(model, "glb", {.visibility = Visibility::All}).value()[0].bytes);
  EXPECT_EQ(all["meshes"].size(), 3);
  EXPECT_EQ(all["nodes"][1], parsed(R"({"mesh": 0, "name": "Wall"})"));
  // Matrices are stored by column, so the translation is in elements 12 to 14: 100 inches are 2.54
  // metres.
  EXPECT_EQ(all["nodes"][4],
            parsed(R"({"mesh": 1, "name": "Lamp", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 2.54,0,0,1]})"));
  // Compared as text, which also pins the order of keys and the digits of each number.
  EXPECT_EQ(json::compact(all["materials"][1]),
            R"({"doubleSided":true,"name":"Default","pbrMetallicRoughness":{"baseColorFactor":[0.9559733558390612,)"
            R"(0.9386857320451811,0.8713671265592973,1.0],"metallicFactor":0.0,"roughnessFactor":1.0}})");
}

TEST(GlbWriter, AShearedInstanceTakesTwoNodesThatDoNotShear) {
  Model model;
  // An uneven scale applied after a rotation shears, which a glTF node must not do. The -3 adds
  // mirroring, which has to survive as well.
  const Mat4 sheared = mat4_translation({5, 6, 7}) * mat4_scale({-3, 1, 40}) * mat4_rotation({1, 2, 3}, 0.7).value();
  put_instance(model, {}, put_definition(model, unit_box()), sheared);
  const Bytes file = export_file(model, "glb").value()[0].bytes;

  const Json nodes = document_of(file).at("nodes");
  ASSERT_EQ(nodes.size(), 3);
  for (const Json& node : {nodes[1], nodes[2]}) {
    // The columns at 0, 4 and 8 are the node's axes; without shear they are at right angles, so
    // their dot products vanish.
    const std::vector<double> m = node.at("matrix");
    const Vec3 x{m[0], m[1], m[2]}, y{m[4], m[5], m[6]}, z{m[8], m[9], m[10]};
    EXPECT_LT(std::abs(dot(x, y)) + std::abs(dot(y, z)) + std::abs(dot(z, x)), 1e-9);
  }
  // Two shear-free matrices could still be the wrong ones; equal bounds after reading back show
  // that their product places the box as before.
  const Aabb box = model_bounds(model);
  EXPECT_THAT(model_bounds(sound_import(text_of(file), "glb").model), IsBox(box.min, box.max));
}

TEST(GlbWriter, MaterialsAndTextureMappingSurviveTheRoundTrip) {
  const Model model = wall_and_lamps();
  const Model back = sound_import(text_of(export_file(model, "glb").value()[0].bytes), "glb").model;
  EXPECT_EQ(material_named(back, "Blue glass"), material_named(model, "Blue glass"));
  EXPECT_EQ(back.texture_images, model.texture_images);

  const auto faces = collect_faces(model, {}, {});
  const auto faces_back = collect_faces(back, {}, {});
  ASSERT_EQ(faces_back.size(), faces.size());
  // Faces are paired by index, so this also relies on export and import keeping their order.
  for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_GT(dot(faces[i].normal, faces_back[i].normal), 0.999);
  for (std::size_t i = 0; i < 6; ++i) {
    for (const Vec3& p : faces[i].outer) {
      // The file stores texture coordinates in repeats and not the size of a repeat, so the
      // imported material has the default size. The mappings can therefore be compared only by the
      // repeats they give at the same point, each with its own size.
      EXPECT_LT(
          distance(repeats_at(faces[i].uv.front, p, {20, 8}), repeats_at(faces_back[i].uv.front, p, kDefaultRepeat)),
          1e-4);
    }
  }
}

TEST(GlbWriter, AFacePaintedOnlyOnItsBackIsWrittenFacingTheWayItShows) {
  Model model;
  std::vector<Vec3> plot = rectangle_corners({0, 0}, {400, 300});
  std::ranges::reverse(plot);  // drawn on the ground, it looks down
  const FaceId face = add_face_outline(model.root, plot).value();
  const MaterialId lawn = add_material(model.materials, "Lawn", {90, 140, 60}).value();
  ASSERT_OK(set_entity_material(model, {}, face, FaceSide::Back, lawn));

  const Json document = document_of(export_file(model, "glb").value()[0].bytes);
  // The unpainted front shows nowhere in the file, so its default material must not be written.
  ASSERT_EQ(document.at("materials").size(), 1);
  EXPECT_EQ(document["materials"][0]["name"], "Lawn");
  // The file is y up: the plot's normal points up there, as the side that shows does.
  const Model back = sound_import(text_of(export_file(model, "glb").value()[0].bytes), "glb").model;
  const auto faces = collect_faces(back, {}, {});
  ASSERT_EQ(faces.size(), 1);
  EXPECT_GT(faces[0].normal.z, 0.999);
  // The paint was on the back, but the face was turned over on export, so it returns on the front.
  EXPECT_EQ(faces[0].front_material, find_material(back.materials, "Lawn"));
}

}  // namespace
}  // namespace qm
