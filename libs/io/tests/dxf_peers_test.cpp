/*
 * Exchanges drawings with other DXF programs in both directions and compares names, counts, areas
 * and visibility. Drawings pass through a temporary folder in which Python or a command line
 * program is run, and the checks look at the text it prints or at the model that the import makes
 * of its files. The machine must provide ezdxf, ogrinfo and the folder of sample drawings.
 */
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "base/file.h"
#include "base/tests/fixtures/temp_folder.h"
#include "geom/polygon.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "io/tests/peer_programs.h"
#include "model/core/tags.h"
#include "model/core/walk_items.h"

// Other programs read the drawings we write, and we read theirs.
namespace qm {
namespace {

using testing::HasSubstr;

/// Two tagged boxes, one of them in a mirrored instance.
Model tagged_boxes() {
  Model model = wall_and_lamps();
  const TagId accented = add_tag(model.tags, "Été", {200, 0, 0, 255}).value();
  const TagId cyrillic = add_tag(model.tags, "Жар", {0, 0, 200, 255}).value();
  // Only the root's own faces and edges are retagged, not those inside definitions. Faces take a
  // name that the Western code page can hold and edges one that it cannot, so both ways of writing
  // a layer name occur in one drawing.
  for (const FaceId id : model.root.faces.ids()) model.root.faces.get_mut(id)->attrs.tag = accented;
  for (const EdgeId id : model.root.edges.ids()) model.root.edges.get_mut(id)->attrs.tag = cyrillic;
  return model;
}

TEST(DxfPeers, EzdxfAndGdalReadOurDrawingWithItsNamesAndCounts) {
  TempFolder folder;
  const Bytes drawing = export_file(tagged_boxes(), "x.dxf").value().at(0).bytes;
  folder.write("ours.dxf", text_of(drawing));
  EXPECT_THAT(run_in(folder, "ezdxf audit ours.dxf"), HasSubstr("No errors found."));
  folder.write("count.py", R"(import ezdxf, collections
doc = ezdxf.readfile("ours.dxf")
print(sorted(layer.dxf.name for layer in doc.layers))
print(sorted(collections.Counter(e.dxftype() for e in doc.modelspace()).items()))
)");
  // The script prints sorted lists, so the order is by code point: the backslash of the escaped
  // name comes after the U of Untagged and before É. Python's list output doubles that backslash,
  // which the expected raw string repeats.
  const std::string report = run_in(folder, "/usr/bin/python3 count.py");
  // As ezdxf writes them itself in R12: in the Western code page, with what it lacks escaped.
  EXPECT_THAT(report, HasSubstr(R"(['0', 'Defpoints', 'Untagged', '\\U+0416\\U+0430\\U+0440', 'Été'])"));
  // Three boxes of six faces in two triangles each, and their twelve edges each.
  EXPECT_THAT(report, HasSubstr("[('3DFACE', 36), ('LINE', 36)]"));
  // ogrinfo prints one such line for each feature, so the count is the 36 faces and 36 lines
  // together.
  EXPECT_THAT(run_in(folder, "ogrinfo -q -al ours.dxf 2>/dev/null | grep -c 'Layer (String) = '"), HasSubstr("72"));
}

TEST(DxfPeers, WeReadWhatEzdxfWritesInEveryRelease) {
  TempFolder folder;
  folder.write("write.py", R"(import sys, ezdxf
for version in ["R12", "R2000", "R2004", "R2007", "R2013", "R2018"]:
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = 6
    doc.layers.add("Été", color=1)
    doc.layers.add("Жар", color=3).freeze()
    doc.layers.add("Off", color=5).off()
    msp = doc.modelspace()
    tile = doc.blocks.new("Tile")
    tile.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], dxfattribs={"layer": "Été"})
    msp.add_blockref("Tile", (10, 0, 0))
    msp.add_blockref("Tile", (20, 0, 0), dxfattribs={"xscale": -1, "rotation": 90})
    msp.add_line((0, 0, 0), (1, 0, 0), dxfattribs={"layer": "Жар"})
    msp.add_circle((0, 5, 0), 1, dxfattribs={"layer": "Off"})
    msp.add_arc((0, 10, 0), 1, 0, 90)
    if version != "R12":
        msp.add_ellipse((0, 15, 0), major_axis=(2, 0, 0), ratio=0.5)
        msp.add_lwpolyline([(0, 20), (1, 20, 0, 0, 1), (2, 20)])
    msp.add_polyline3d([(0, 25, 0), (1, 25, 1), (2, 25, 0)])
    msp.add_solid([(0, 30), (1, 30), (0, 31), (1, 31)])
    mesh = msp.add_polymesh((3, 4))
    for m in range(3):
        for n in range(4):
            mesh.set_mesh_vertex((m, n), (m, 40 + n, 0))
    face = msp.add_polyface()
    face.append_face([(0, 50, 0), (1, 50, 0), (1, 51, 0)])
    msp.add_text("Note")
    doc.saveas(version + ".dxf")
)");
  run_in(folder, "/usr/bin/python3 write.py");
  for (const std::string version : {"R12", "R2000", "R2004", "R2007", "R2013", "R2018"}) {
    SCOPED_TRACE(version);
    // The file is read under a size limit and handed over without companion files, so the drawing
    // has to import from its own text.
    const ImportResult imported =
        sound_import(text_of(read_file_limited(folder / (version + ".dxf"), kMaxImportFileBytes).value()), "a.dxf",
                     no_companion_files, {});
    const Model& model = imported.model;
    // R12 has no $INSUNITS: the drawing is in the default inches.
    const bool r12 = version == "R12";
    EXPECT_EQ(model.units.length, r12 ? LengthUnit::Inch : LengthUnit::Meter);
    // The model holds inches whatever its display unit. Lengths from a drawing in metres grow by
    // this factor, and areas and their tolerance by its square.
    const double scale = r12 ? 1 : kInchesPerMeter;
    const auto tag = [&](std::string_view name) { return model.tags.tags.at(find_tag(model.tags, name).value()); };
    EXPECT_TRUE(tag("Été").visible);
    EXPECT_FALSE(tag("Жар").visible);
    EXPECT_FALSE(tag("Off").visible);
    // Two tiles, a solid, six mesh quads and a triangle, in metres.
    EXPECT_NEAR(world_area(model), (2 + 1 + 6 + 0.5) * scale * scale, 1e-6 * scale * scale);
    // The plain and the mirrored, turned reference both stay instances of the block instead of
    // being dissolved into faces.
    EXPECT_EQ(model.root.instances.size(), 2);
    EXPECT_THAT(imported.warnings, testing::Contains(HasSubstr("1 TEXT")));
  }
}

TEST(DxfPeers, EveryDrawingOfTheTestModelsOpens) {
  const std::filesystem::path folder = "/usr/share/assimp/models/DXF";
  // The iterator below throws when the folder does not exist, so this stops the test with a
  // readable failure first.
  ASSERT_TRUE(std::filesystem::exists(folder));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    const ImportResult imported =
        sound_import(text_of(read_file_limited(entry.path().string(), kMaxImportFileBytes).value()), "a.dxf");
    // Instances count as well, because a drawing may hold all its geometry in blocks and leave no
    // edge in the root.
    EXPECT_GT(imported.model.root.edges.size() + imported.model.root.instances.size(), 0);
  }
}

}  // namespace
}  // namespace qm
