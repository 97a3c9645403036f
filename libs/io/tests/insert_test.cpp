#include "io/import/insert.h"

#include <string>
#include <vector>

#include "io/export_file.h"
#include "io/formats.h"
#include "io/import_file.h"
#include "io/tests/importing.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/core/face_uv.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/core/walk.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

using testing::ElementsAre;

struct Insert : testing::Test {
  const ComponentDefinition& insert(const Model& imported, const Vec3& offset = {}) {
    const DefinitionId id =
        import_as_component(target, imported, "\t", DefinitionKind::Component, offset, warnings).value();
    EXPECT_EQ(refusal_text(validate_model(target)), "");
    return target.definitions.at(id);
  }

  Model target;
  std::vector<std::string> warnings;
};

TEST(Formats, APathChoosesItsFormatOrIsRefused) {
  EXPECT_EQ(format_from_extension("/a/b.c/model.GlTF")->kind, FormatKind::Gltf);
  EXPECT_EQ(resolve_format("old.HDN", Transfer::Import).value()->ext(), "qmo");
  EXPECT_EQ(failure_text(export_file({}, "old.HDN")),
            "unsupported format: legacy .hdn files are read only: save as .qmo");
  EXPECT_EQ(failure_text(export_file({}, "a.gltf")), "unsupported format: glTF cannot be exported");
  EXPECT_EQ(failure_text(import_file(ByteView{}, "/x.obj/file")), "unsupported format: /x.obj/file");
}

TEST_F(Insert, AFileBecomesAnUnplacedDefinitionAboutItsBottomCentre) {
  const Bytes file = export_file(wall_and_lamps(), "qmo").value()[0].bytes;
  const ImportSummary summary =
      insert_import_file(target, file, "a.qmo", no_companion_files, {}, {.origin = ImportOrigin::BottomCenter}).value();
  EXPECT_TRUE(target.root.empty());
  EXPECT_THAT(summary.bounds, IsBox({-110, -45, 0}, {110, 45, 50}));
  EXPECT_EQ(model_bounds(target, TreeScope{Owner{summary.definition}}), summary.bounds);
  EXPECT_EQ(summary.materials_added, 2);
  EXPECT_EQ(summary.images_added, 1);

  const Bytes empty = export_file({}, "qmo").value()[0].bytes;
  EXPECT_EQ(failure_text(insert_import_file(target, empty, "a.qmo", no_companion_files, {}, {})),
            "the file holds no geometry: nothing to import");
}

TEST_F(Insert, AMeshWhoseIdsRunPastItsCountsGoesInAsItWasRead) {
  // A welded point and a line along existing edges leave the mesh's ids with gaps.
  const std::string obj =
      "v 2 0 0\nv 1 2 0\nv 0 1 0\nv 1 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 1\n"
      "f 1 2 4\nf 1 2 -1 6\nl 4 5 6\n";
  const ImportResult read = sound_import(obj, "a.obj");
  const ImportSummary summary = insert_import_file(target, bytes_of(obj), "a.obj", no_companion_files, {}, {}).value();
  EXPECT_EQ(refusal_text(validate_model(target)), "");
  const Entities& inserted = target.definitions.at(summary.definition).entities;
  EXPECT_FALSE(inserted.faces.empty());
  EXPECT_EQ(inserted.faces.size(), read.model.root.faces.size());
  EXPECT_EQ(inserted.edges.size(), read.model.root.edges.size());
}

TEST_F(Insert, AReadersWordThatItsRootComesInAsItIsGivesWhatCheckingTheRootGives) {
  // Ground of 4 by 4 squares, some of them painted, and a line; the target's own material moves the file's to a new id.
  std::string obj;
  for (int i = 0; i < 25; ++i)
    obj += fmt::format("v {} {} {}\nvt {} {}\n", i % 5, i / 5, (i * 7 % 3) * 0.1, i % 5, i / 5);
  for (int i = 0; i < 16; ++i) {
    const int a = i + i / 4 + 1, b = a + 1, c = a + 6, d = a + 5;
    obj += fmt::format("usemtl {}\nf {}/{} {}/{} {}/{}\nf {} {} {}\n", i % 3 ? "Brick" : "", a, a, b, b, c, c, a, c, d);
  }
  obj += "l 1 25\n";
  const ImportResult read = import_file(bytes_of(obj), "a.obj", no_companion_files).value();
  ASSERT_TRUE(read.built_root);
  for (const bool with_a_material : {false, true}) {
    SCOPED_TRACE(with_a_material);
    Model trusted;
    if (with_a_material) {
      ASSERT_OK(add_material(trusted.materials, "Stone", {9, 9, 9, 255}));
    }
    Model checked = trusted;
    std::vector<std::string> checked_warnings;
    const DefinitionId id =
        import_as_component(trusted, read.model, "a", DefinitionKind::Component, {}, warnings, read.built_root).value();
    EXPECT_EQ(import_as_component(checked, read.model, "a", DefinitionKind::Component, {}, checked_warnings), id);
    EXPECT_EQ(trusted, checked);
    EXPECT_EQ(warnings, checked_warnings);
  }

  // A corner welded onto another leaves no such word.
  const std::string welded = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0.00001 1 0\nf 1 2 3\nf 2 4 5\n";
  EXPECT_FALSE(import_file(bytes_of(welded), "a.obj", no_companion_files).value().built_root);
}

TEST_F(Insert, AMaterialIsUsedAgainOnlyIfItLooksTheSame) {
  Model imported = wall_and_lamps();
  EXPECT_EQ(insert(imported).name, "Component");
  insert(imported);
  EXPECT_EQ(target.materials.materials.size(), 2);

  ASSERT_OK(insert_texture_image(imported, "brick.png", plain_png({1, 2, 3})));
  insert(imported);
  EXPECT_EQ(target.materials.materials.size(), 3);
  EXPECT_EQ(material_named(target, "Brick #2").texture->image, "brick-2.png");
}

TEST_F(Insert, TagsMappingGlueAndGardenRecordsComeAlong) {
  ASSERT_OK(add_tag(target.tags, "Ours", {}));
  Model imported;
  const FaceId top = add_box(imported.root, {-5, -5, -5}, {5, 5, 0}).top;
  imported.root.faces.at_mut(top).attrs.uv = FaceUv{UvMap{}, std::nullopt};
  imported.root.faces.at_mut(top).attrs.tag = add_tag(imported.tags, "Theirs", {}).value();
  const ComponentDefinition tree{.name = "Tree",
                                 .entities = unit_box(),
                                 .behavior = {GlueTo::Any},
                                 .plant = PlantAttr{"oak"},
                                 .garden = WallInfo{7}};
  const InstanceId planted = put_instance(imported, {}, store_definition(imported, tree).value());
  ASSERT_OK(glue_to_face(imported, {}, planted, top));

  const Entities& inserted = insert(imported, {1, 2, 3}).entities;
  const ComponentInstance& instance = (*inserted.instances.begin()).second;
  EXPECT_EQ(target.definitions.at(instance.definition).plant, tree.plant);
  EXPECT_EQ(target.definitions.at(instance.definition).garden, tree.garden);
  const Face& under = inserted.faces.at(instance.glued_to.value());
  EXPECT_EQ(under.attrs.tag, find_tag(target.tags, "Theirs"));
  EXPECT_EQ(face_uv(under, FaceSide::Front).origin, (Vec3{1, 2, 3}));
}

TEST_F(Insert, LossesInsideDefinitionsAreReported) {
  Entities sliver;
  add_face_grid(sliver, 1, 1);
  for (const VertexId id : sliver.vertices.ids()) sliver.vertices.at_mut(id).position.y *= 0.00008;
  Model imported;
  put_instance(imported, {}, put_definition(imported, sliver));
  insert(imported);
  EXPECT_THAT(warnings, ElementsAre("1 degenerate face(s) skipped", "2 degenerate edge(s) skipped"));
}

TEST_F(Insert, WhatWouldNestTooDeepLeavesTheTargetAsItWas) {
  Model imported = wall_and_lamps();
  put_instance(imported, {}, put_definition_chain(imported, kMaxNestingDepth));
  EXPECT_EQ(failure_text(import_into_model(target, imported, {}, "Wrapped", warnings)),
            "import: component nesting too deep");
  EXPECT_EQ(target, Model{});
  EXPECT_EQ(import_into_model(target, imported, {}, std::nullopt, warnings).value(), std::nullopt);
  EXPECT_EQ(target.root.instances.size(), 4);
}

}  // namespace
}  // namespace qm
