/*
 * Compares the filters that file_filters gives for each dialog kind in the table with a list
 * written out in full, so a changed label, extension or order fails the test.
 */
#include "ui/app/file_dialogs.h"

#include <gmock/gmock.h>

namespace qm::ui {
namespace {

using desktop::FileFilter;
using Filters = std::vector<FileFilter>;

TEST(FileFilters, ModelDialogsOfferEveryFormatThatGoesThatWay) {
  const FileFilter current{"Quillmere Model (*.qmo)", {"qmo"}};
  // Legacy hdn files are offered for opening and importing, but the save and export lists leave
  // them out.
  const FileFilter with_legacy{"Quillmere Model (*.qmo, legacy *.hdn)", {"qmo", "hdn"}};
  const FileFilter dae{"COLLADA (*.dae)", {"dae"}}, obj{"Wavefront OBJ (*.obj)", {"obj"}}, stl{"STL (*.stl)", {"stl"}};
  const FileFilter three_ds{"3D Studio (*.3ds)", {"3ds"}}, dxf{"AutoCAD DXF (*.dxf)", {"dxf"}};
  const FileFilter kmz{"Google Earth (*.kmz)", {"kmz"}};
  // The lists compare element by element, so order counts. In the combined import entry hdn is
  // accepted but not named in the label, and export offers glb without gltf.
  const struct {
    FileDialogKind kind;
    Filters filters;
  } cases[]{
      {FileDialogKind::SaveModel, {current}},
      {FileDialogKind::OpenModel, {with_legacy}},
      {FileDialogKind::Import,
       {{"All supported (*.qmo, *.dae, *.obj, *.stl, *.glb, *.gltf, *.3ds, *.dxf, *.kmz, *.skp, *.skb)",
         {"qmo", "dae", "obj", "stl", "glb", "gltf", "3ds", "dxf", "kmz", "skp", "skb", "hdn"}},
        with_legacy,
        dae,
        obj,
        stl,
        {"glTF (*.glb, *.gltf)", {"glb", "gltf"}},
        three_ds,
        dxf,
        kmz,
        {"SKP (*.skp, *.skb)", {"skp", "skb"}}}},
      {FileDialogKind::ExportModel, {dae, obj, stl, {"glTF Binary (*.glb)", {"glb"}}, three_ds, dxf, kmz, current}},
  };
  for (const auto& [kind, filters] : cases) EXPECT_EQ(file_filters(kind), filters) << static_cast<int>(kind);
}

}  // namespace
}  // namespace qm::ui
