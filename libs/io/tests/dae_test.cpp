/*
 * Tests COLLADA export and import in memory, without other programs. Two tests send a model
 * through round_trip and compare what comes back, and one looks at the DaeDocument before it
 * becomes text. The import tests write their own XML with collada and triangle_geometry, so that
 * each holds just the elements it is about. Their lengths are in metres, while the imported model
 * is in inches.
 */
#include <cmath>
#include <map>
#include <string>

#include <fmt/format.h>

#include "geom/polygon.h"
#include "io/dae/export_dae.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "model/components/definitions.h"
#include "model/core/materials.h"
#include "model/core/walk_items.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

/// The files of an export, by name, for the import to find.
FileAccess companions_of(const std::vector<ExportFile>& files) {
  // std::less<> permits a lookup by string_view without building a string. The bytes are copied,
  // so the map does not depend on the export's files.
  std::map<std::string, Bytes, std::less<>> companions;
  for (const ExportFile& file : files) companions[file.name] = file.bytes;
  return access_to(companions);
}

ImportResult round_trip(const Model& model) {
  // The first file is the document itself; the others, such as textures, are reached by name
  // through the companions. The import sees nothing but what the export wrote.
  const auto files = export_file(model, "x.dae").value();
  return sound_import(text_of(files[0].bytes), "a.dae", companions_of(files));
}

std::string collada(std::string_view body) {
  // The body goes in as an argument and not as part of the format, so braces in it would stay as
  // they are.
  return fmt::format("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">{}</COLLADA>",
                     body);
}

// One right triangle with corners (1, 2, 3), (2, 2, 3) and (1, 3, 3), so its area is half a square
// unit. The ids of its parts derive from `id`, which lets several geometries share a document.
// `material` is only a symbol: an instance must bind it to a real material, and when it is empty
// the attribute is left out.
std::string triangle_geometry(std::string_view id, std::string_view material = "") {
  return fmt::format(R"(<geometry id="{}"><mesh>
    <source id="{}-p"><float_array id="{}-a" count="9">1 2 3 2 2 3 1 3 3</float_array>
      <technique_common><accessor source="#{}-a" count="3" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="{}-v"><input semantic="POSITION" source="#{}-p"/></vertices>
    <triangles count="1" {}><input semantic="VERTEX" source="#{}-v" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>)",
                     id, id, id, id, id, id, material.empty() ? "" : fmt::format("material=\"{}\"", material), id);
}

TEST(DaeFiles, WhatIsWrittenReadsBackWithComponentsMaterialsAndTextures) {
  const Model model = wall_and_lamps();
  const ImportResult back = round_trip(model);
  EXPECT_NEAR(world_area(back.model), world_area(model), 1e-6);
  EXPECT_THAT(model_bounds(back.model), IsBox({-10, -80, 0}, {210, 10, 50}));
  const Material& brick = material_named(back.model, "Brick");
  // An assertion, since the next line reads through the texture.
  ASSERT_TRUE(brick.texture);
  EXPECT_TRUE(back.model.texture_images.contains(brick.texture->image));
  // A name goes out in the form that the schema holds, a blank as "_", and comes back so.
  EXPECT_NEAR(material_named(back.model, "Blue_glass").alpha, 0.2f, 1e-6);

  // The lamp is one component placed twice; the painted placement keeps its paint on its faces.
  std::map<std::string, std::size_t> placed;
  // Counts placements by the name of their component, as ids need not survive the trip. The map
  // sorts by name, so Lamp comes before Wall below.
  for (const auto& [id, instance] : back.model.root.instances) {
    ++placed[back.model.definitions.at(instance.definition).name];
  }
  EXPECT_THAT(placed, ElementsAre(std::pair<const std::string, std::size_t>{"Lamp", 2},
                                  std::pair<const std::string, std::size_t>{"Wall", 1}));
  std::size_t glass_faces = 0;
  const MaterialId glass = find_material(back.model.materials, "Blue_glass").value();
  for (const FaceItem& face : collect_faces(back.model, TreeScope{}, {})) glass_faces += face.front_material == glass;
  // A lamp is a cube, so the one painted placement gives 6 faces; the plain lamp must not add any,
  // though both share a component.
  EXPECT_EQ(glass_faces, 6);
}

TEST(DaeFiles, AGluedWindowKeepsItsOpeningAndTheWallItsTexture) {
  Model model = wall_and_lamps();
  const MaterialId brick = find_material(model.materials, "Brick").value();
  // A square of 10 by 10 at height 100, well away from the wall and the lamps, so no other face
  // touches it.
  const FaceId wall = add_face_outline(model.root, rectangle_corners({-5, -5}, {5, 5}, 100)).value();
  model.root.faces.at_mut(wall).attrs.front_material = brick;
  const DefinitionId window = put_definition(model, unit_box());
  // Both settings are needed for a hole: the window may glue to a face, and it cuts that face
  // where it is glued. The instance below is then tied to the wall by `glued_to`.
  definition_mut(model, window).value()->behavior = {.glue_to = GlueTo::Any, .cut_opening = true};
  model.root.instances.at_mut(put_instance(model, Owner::root(), window, mat4_translation({0, 0, 100}))).glued_to =
      wall;

  const std::string text = export_dae(model, Visibility::VisibleOnly).value();
  // The opening is not written as a polygon with a hole. The reader has to find it again from the
  // faces around it, which the search for a face with holes below confirms.
  EXPECT_THAT(text, testing::Not(HasSubstr("<ph>")));
  const ImportResult back = round_trip(model);
  EXPECT_NEAR(world_area(back.model), world_area(model), 1e-6);
  const auto faces = collect_faces(back.model, TreeScope{}, {});
  const auto holed = std::ranges::find_if(faces, [](const FaceItem& face) { return !face.holes.empty(); });
  // Stops the test here if the hole was lost, because the lines below read through the iterator.
  ASSERT_NE(holed, faces.end());
  EXPECT_EQ(holed->front_material, find_material(back.model.materials, "Brick"));
  // The unit window takes 1 from the 10 by 10 wall.
  EXPECT_NEAR(polygon_area(holed->outer, holed->holes), 99, 1e-6);
  // The opening's corners carry texture coordinates too, so the wall keeps its own placement of the texture.
  const Entities* holder = entities_at_path(back.model, holed->path);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->faces.at(holed->id).attrs.uv);
}

TEST(DaeExport, LibraryNodesComeByDefinitionAndEachPaintedOnceAfter) {
  // The shelf was made first and the box later put inside it, so the outer definition has the lower id.
  Model model;
  const MaterialId oak = add_material(model.materials, "Oak", {150, 100, 50}).value();
  const DefinitionId shelf = put_component(model, "Shelf");
  const DefinitionId box = put_component(model, "Box");
  put_instance(model, Owner{shelf}, box, mat4_translation({0, 0, 2}));
  put_instance(model, Owner::root(), shelf);
  model.root.instances.at_mut(put_instance(model, Owner::root(), shelf, mat4_translation({5, 0, 0}))).material = oak;

  const DaeDocument document = build_dae_document(model, Visibility::VisibleOnly).value();
  std::vector<std::string> nodes;
  // A node without an id shows up as an empty string and so fails the comparison, where reading
  // the missing value would throw.
  for (const DaeNode& node : document.library_nodes) nodes.push_back(node.id.value_or(""));
  const std::string plain_shelf = fmt::format("component{}", shelf.value);
  const std::string plain_box = fmt::format("component{}", box.value);
  const std::string oak_box = fmt::format("component{}-material{}", box.value, oak.value);
  const std::string oak_shelf = fmt::format("component{}-material{}", shelf.value, oak.value);
  // The plain nodes follow the ids of their definitions, shelf before box. The painted ones come
  // after them with the inner one first, so the painted box stands before the shelf that places
  // it.
  EXPECT_THAT(nodes, ElementsAre(plain_shelf, plain_box, oak_box, oak_shelf));
  std::vector<std::string> geometries;
  for (const DaeGeometry& geometry : document.geometries) geometries.push_back(geometry.id);
  // The geometries keep the shelf before the box in both groups, unlike the painted nodes above.
  EXPECT_THAT(geometries, ElementsAre(fmt::format("geometry{}", shelf.value), fmt::format("geometry{}", box.value),
                                      fmt::format("geometry{}-material{}", shelf.value, oak.value),
                                      fmt::format("geometry{}-material{}", box.value, oak.value)));
  // The plain shelf places the plain box; the painted one the box painted alike.
  EXPECT_EQ(document.library_nodes[0].children.at(0).instance_nodes.at(0).node, plain_box);
  // Indexes 0 and 3 are the plain and the painted shelf in the order checked above. Paint on the
  // outer placement has to reach the box inside, so the painted shelf needs a box node of its own.
  EXPECT_EQ(document.library_nodes[3].children.at(0).instance_nodes.at(0).node, oak_box);
}

TEST(DaeImport, UnitsAxesNamesAndReferences) {
  const std::string body =
      R"(<asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
      <library_effects><effect id="E"><profile_COMMON><technique sid="t"><lambert>
        <transparent opaque="RGB_ZERO"><color>1 1 1 1</color></transparent><transparency><float>0.25</float>
        </transparency></lambert></technique></profile_COMMON></effect></library_effects>
      <library_materials><material id="A" name="Oak"><instance_effect url="#E"/></material>
        <material id="B" name="Oak"/></library_materials>
      <library_geometries>)" +
      triangle_geometry("G", "mat") + R"(</library_geometries>
      <library_nodes><node id="Lamp" name="Lamp"><instance_geometry url="#G"/></node>
      </library_nodes>
      <library_visual_scenes><visual_scene id="S">
        <node name="Lamp"><instance_node url="#Lamp"/></node>
        <node name="Other"><instance_node url="#Lamp"/></node>
        <node name="Shelf"><instance_geometry url="#G"><bind_material><technique_common>
          <instance_material symbol="mat" target="#A"/></technique_common></bind_material></instance_geometry>
          </node>
      </visual_scene></library_visual_scenes>)";
  const ImportResult imported = sound_import(collada(body), "a.dae");
  const Model& model = imported.model;
  EXPECT_TRUE(imported.warnings.empty());
  // With Y up in the file, (x, y, z) becomes (x, -z, y): the corners (1, 2, 3), (2, 2, 3) and (1,
  // 3, 3) land on (1, -3, 2), (2, -3, 2) and (1, -3, 3). The unit is a metre, hence the factor to
  // inches.
  EXPECT_THAT(model_bounds(model), IsBox(Vec3{1, -3, 2} * kInchesPerMeter, Vec3{2, -3, 3} * kInchesPerMeter));
  // Under RGB_ZERO the colour times the transparency says how much shines through: 1 - 1 * 0.25 =
  // 0.75.
  EXPECT_NEAR(material_named(model, "Oak").alpha, 0.75f, 1e-6);
  // Material names are unique in a model, so the second "Oak" gets a number.
  EXPECT_TRUE(find_material(model.materials, "Oak #2"));

  std::vector<std::string> names;
  for (const auto& [id, instance] : model.root.instances) names.push_back(instance.name);
  // A placement keeps a name only where it differs from its component's: "Other" places the Lamp,
  // while the nodes "Lamp" and "Shelf" add nothing to the names of theirs.
  EXPECT_THAT(names, ElementsAre("", "Other", ""));
  // The two placements of the Lamp share one definition, which leaves one for the shelf.
  EXPECT_EQ(model.definitions.size(), 2);
}

TEST(DaeImport, AGeometryComesWithEveryPlacementOfTheNodesThatHoldIt) {
  // A scene node that an instance names, and a library child that one names, are each placed twice.
  const std::string body =
      R"(<library_materials><material id="M1" name="One"/><material id="M2" name="Two"/></library_materials>
      <library_geometries>)" +
      triangle_geometry("G", "mat") + R"(</library_geometries>
      <library_nodes><node id="L"><node id="C"><instance_geometry url="#G"><bind_material><technique_common>
        <instance_material symbol="mat" target="#M1"/></technique_common></bind_material></instance_geometry>
        </node></node></library_nodes>
      <library_visual_scenes><visual_scene id="S">
        <node id="A"><instance_geometry url="#G"><bind_material><technique_common>
          <instance_material symbol="mat" target="#M2"/></technique_common></bind_material></instance_geometry>
          </node>
        <node><instance_node url="#A"/></node>
        <node><instance_node url="#L"/></node>
        <node><instance_node url="#C"/></node>
        <node><instance_node url="#L"/></node>
      </visual_scene></library_visual_scenes>)";
  const Model model = sound_import(collada(body), "a.dae").model;
  std::map<std::string, int> faces;
  for (const FaceItem& face : collect_faces(model, TreeScope{}, {})) {
    // A face without a material counts under the empty name, which would show as an extra entry in
    // the comparison.
    ++faces[face.front_material ? material_by_id(model.materials, *face.front_material)->name : ""];
  }
  // Node C is placed by each of the two instances of L and once directly, which makes three faces
  // in One. Node A stands in the scene itself and is named by one instance, which makes two in
  // Two.
  EXPECT_THAT(faces, ElementsAre(Pair("One", 3), Pair("Two", 2)));
}

TEST(DaeImport, TrianglesOfSeveralPrimitivesKeepTheirOwnMaterials) {
  // The two halves of a 1 m square and a triangle standing 2 m high on its edge, in primitives painted One, Two and
  // One again: the primitives of one material need not follow each other.
  const std::string body =
      R"(<library_materials><material id="M1" name="One"/><material id="M2" name="Two"/></library_materials>
      <library_geometries><geometry id="G"><mesh>
        <source id="P"><float_array id="A" count="18">0 0 0 1 0 0 1 1 0 0 1 0 0 0 2 1 0 2</float_array>
          <technique_common><accessor source="#A" count="6" stride="3"><param name="X" type="float"/>
          <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
        <vertices id="V"><input semantic="POSITION" source="#P"/></vertices>
        <triangles count="1" material="a"><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p></triangles>
        <triangles count="1" material="b"><input semantic="VERTEX" source="#V" offset="0"/><p>0 2 3</p></triangles>
        <triangles count="1" material="a"><input semantic="VERTEX" source="#V" offset="0"/><p>0 5 4</p></triangles>
      </mesh></geometry></library_geometries>
      <library_visual_scenes><visual_scene id="S"><node><instance_geometry url="#G"><bind_material>
        <technique_common><instance_material symbol="a" target="#M1"/><instance_material symbol="b" target="#M2"/>
        </technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>)";
  const Model model = sound_import(collada(body), "a.dae").model;
  std::map<std::string, double> square_metres;
  for (const FaceItem& face : collect_faces(model, TreeScope{}, {})) {
    const std::string name = face.front_material ? material_by_id(model.materials, *face.front_material)->name : "";
    // Adds up areas by material, in square metres, so the result does not depend on how the
    // triangles were merged into faces.
    square_metres[name] += polygon_area(face.outer, face.holes) / (39.37007874015748 * 39.37007874015748);
  }
  ASSERT_EQ(square_metres.size(), 2);
  // One has half of the square, 0.5, and the standing triangle of points 0, 5 and 4, with base 1
  // and height 2, so 1. Two has only the other half. A primitive that took its neighbour's
  // material would shift these sums.
  EXPECT_NEAR(square_metres["One"], 1.5, 1e-9);
  EXPECT_NEAR(square_metres["Two"], 0.5, 1e-9);
}

TEST(DaeImport, FetchesEachUsedImageOnceWhateverNamesIt) {
  std::string images;
  std::string effects;
  std::string materials;
  for (int i = 0; i < 3; ++i) {
    // I0 and I1 are two images with the same file, and I2 names a file of its own. The loop goes
    // on before it makes an effect or a material for I2, so nothing uses it.
    images += fmt::format(R"(<image id="I{}"><init_from>{}</init_from></image>)", i, i < 2 ? "a.png" : "b.png");
    if (i == 2) continue;
    effects += fmt::format(R"(<effect id="E{}"><profile_COMMON><technique sid="t"><lambert><diffuse>
      <texture texture="I{}" texcoord="uv"/></diffuse></lambert></technique></profile_COMMON></effect>)",
                           i, i);
    materials += fmt::format(R"(<material id="M{}" name="Paint {}"><instance_effect url="#E{}"/></material>)", i, i, i);
  }
  const std::string text =
      collada("<library_images>" + images + "</library_images><library_effects>" + effects +
              "</library_effects><library_materials>" + materials + "</library_materials><library_geometries>" +
              triangle_geometry("G") +
              R"(</library_geometries><library_visual_scenes><visual_scene id="S"><node><instance_geometry
              url="#G"/></node></visual_scene></library_visual_scenes>)");
  std::vector<std::string> asked;
  // Notes each name the import asks for, in order and with repeats, which the check below depends
  // on.
  const FileAccess access = [&](std::string_view name) -> std::optional<Bytes> {
    asked.emplace_back(name);
    return Bytes{1, 2, 3};
  };
  const ImportResult imported = sound_import(text, "a.dae", access);
  // One request serves both images of "a.png", and "b.png" is not fetched at all. The two
  // materials count as users of it though no face is painted with them.
  EXPECT_THAT(asked, ElementsAre("a.png"));
  EXPECT_EQ(material_named(imported.model, "Paint 0").texture->image,
            material_named(imported.model, "Paint 1").texture->image);
}

TEST(DaeImport, RefusesWhatIsNoModelInOneLine) {
  // XML names are case-sensitive, so the lower-case root is a different element. The second
  // document is well formed but has an empty scene. In the third, a valid geometry beside the
  // broken reference does not save the import. Its message gives the path to the element, with the
  // id of a parent where it has one and otherwise the position, as in node[0].
  const struct {
    std::string text;
    std::string error;
  } cases[]{
      {"<collada/>", "COLLADA: root element is <collada>, expected <COLLADA>"},
      {collada("<library_visual_scenes><visual_scene id=\"S\"/></library_visual_scenes>"),
       "COLLADA: nothing to import"},
      {collada("<library_geometries>" + triangle_geometry("G") +
               "</library_geometries><library_visual_scenes><visual_scene id=\"S\"><node><instance_geometry "
               "url=\"#G\"/><instance_node url=\"#N\"/></node></visual_scene></library_visual_scenes>"),
       "COLLADA: /COLLADA/library_visual_scenes/visual_scene[@id='S']/node[0]/instance_node: unresolved reference "
       "\"#N\""},
  };
  for (const auto& [text, error] : cases) {
    // The whole message is compared, so a change in its wording or in the path it gives fails
    // here.
    EXPECT_EQ(failure_text(import_file(bytes_of(text), "a.dae")), error);
  }
}

TEST(DaeImport, NodesThatMultiplyAreRefused) {
  // A short file can ask for a huge model: where each level of nodes places the next one twice, 20
  // levels already make 2^20 = 1048576 placements, more than the limit. The import has to count
  // placements as they multiply, not the nodes in the file, and refuse with an error.
  const std::string nodes = doubling_nodes();
  const std::string text =
      collada("<library_geometries>" + triangle_geometry("G") + "</library_geometries>" + "<library_nodes>" + nodes +
              "</library_nodes><library_visual_scenes><visual_scene id=\"S\"><node><instance_node "
              "url=\"#n0\"/></node></visual_scene></library_visual_scenes>");
  EXPECT_EQ(failure_text(import_file(bytes_of(text), "a.dae")), "import: placements exceeds the limit of 1000000");
}

}  // namespace
}  // namespace qm
