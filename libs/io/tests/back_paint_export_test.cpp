#include <gmock/gmock.h>

#include "io/export_file.h"
#include "io/tests/importing.h"
#include "model/core/assign.h"
#include "model/core/walk_items.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/shapes.h"

// A plot drawn on the ground looks down, so its lawn is painted on its back. Every format that keeps one side of a face
// writes the side that shows, with its paint.
namespace qm {
namespace {

TEST(BackPaint, EveryFormatWritesTheFaceAsItShows) {
  Model model;
  std::vector<Vec3> plot = rectangle_corners({0, 0}, {400, 300});
  std::ranges::reverse(plot);
  const FaceId face = add_face_outline(model.root, plot).value();
  const MaterialId lawn = add_material(model.materials, "Lawn", {90, 140, 60}).value();
  ASSERT_OK(set_entity_material(model, {}, face, FaceSide::Back, lawn));

  for (const std::string name : {"plot.glb", "plot.obj", "plot.dae", "plot.3ds", "plot.kmz"}) {
    SCOPED_TRACE(name);
    const auto files = export_file(model, name).value();
    const FileAccess companions = [&](std::string_view wanted) -> std::optional<Bytes> {
      for (const ExportFile& file : files) {
        if (file.name == wanted) return file.bytes;
      }
      return std::nullopt;
    };
    const Model back = sound_import(text_of(files[0].bytes), name, companions).model;
    const auto faces = collect_faces(back, {}, {});
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(faces[0].normal.z, 0.999);
    ASSERT_TRUE(faces[0].front_material);
    EXPECT_THAT(back.materials.materials.at(*faces[0].front_material).name, testing::HasSubstr("Lawn"));
  }
}

}  // namespace
}  // namespace qm
