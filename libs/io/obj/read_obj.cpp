/*
 * Builds a model from an OBJ file. `read_obj` parses the text, has the painter make the materials
 * and fetch their images, and passes faces and lines to the shared mesh import through callbacks
 * for corners and attributes. The materials must be made before any face is added, because `attrs`
 * looks up their ids and texture repeats in the result. Materials that no face uses are not made,
 * and their images are not fetched.
 */
#include "io/obj/read_obj.h"

#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/polygon.h"
#include "io/file_frame.h"
#include "io/file_material.h"
#include "io/formats.h"
#include "io/import/byte_budget.h"
#include "io/import/import_mesh.h"
#include "io/import/names.h"
#include "io/obj/parse_obj.h"
#include "model/core/materials.h"
#include "model/edit/import.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "OBJ";

/// Paints the faces of a file: a material comes in when a face first uses it.
class ObjPainter {
 public:
  // Holds on to all three arguments, and `adder_` is set up on the materials inside `result`, so
  // `result` must stay in place until the last face is painted.
  ObjPainter(const ObjFile& file, const FileAccess& access, ImportResult& result)
      : file_(file), access_(access), result_(result), adder_(result.model.materials) {}

  /// Makes the materials in the order in which faces first use them.
  IoResult<> add_materials() {
    // One place for each name, so that the numbers in `face_materials` index it directly. Names
    // that no face uses keep a default id, which `attrs` does not read.
    materials_.resize(file_.material_names.size());
    for (const std::uint32_t number : file_.materials_in_use_order) QM_TRY(add_material(number));
    return {};
  }

  FaceAttrs attrs(std::size_t face) const {
    FaceAttrs attrs;
    const std::uint32_t number = file_.face_materials[face];
    if (number == ObjFile::kNoMaterial) return attrs;
    attrs.front_material = materials_[number];
    if (const auto map = texture_map(face, *attrs.front_material)) attrs.uv = FaceUv{map, std::nullopt};
    return attrs;
  }

 private:
  IoResult<> fetch_images(const Material& material) {
    std::size_t fetched = 0;
    for_each_image_name(material, [&](const std::string& image) {
      // An image that several materials share is fetched and charged once. One that `access_` does
      // not give is passed over.
      std::optional<Bytes> bytes = result_.images.contains(image) ? std::nullopt : access_(image);
      if (!bytes) return;
      fetched += bytes->size();
      result_.images.insert(image, *std::move(bytes));
    });
    // The callback above returns nothing, so the sizes are added up and charged once for each
    // material.
    return image_budget_.spend(fetched);
  }

  IoResult<> add_material(std::uint32_t number) {
    const std::string& name = file_.material_names[number];
    const auto defined = file_.library.find(name);
    // A name that no library defines still becomes a material, with that name and the default
    // look.
    const Material material = defined == file_.library.end() ? Material{name} : defined->second;
    QM_TRY(fetch_images(material));
    materials_[number] = QM_TRY(in_file("OBJ materials", adder_.add(material)));
    return {};
  }

  std::optional<UvMap> texture_map(std::size_t face, MaterialId material) const {
    const std::span<const std::uint32_t> corners = file_.faces[face];
    // `corner_coordinates` runs parallel to the flat list of corners, so the offset of this face's
    // span in that list is also where its coordinates start: after a quad and a triangle, at 7.
    const std::size_t first = corners.data() - file_.faces.values().data();
    // A face has coordinates at all its corners or NaN at all of them, so the first one tells.
    if (file_.corner_coordinates.empty() || std::isnan(file_.corner_coordinates[first].x)) return std::nullopt;
    const std::optional<Vec2> repeat = texture_repeat(result_.model.materials.materials.at(material));
    if (!repeat) return std::nullopt;
    std::vector<Vec2> coordinates(corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
      const Vec2& at = file_.corner_coordinates[first + k];
      // With a repeat of 2 along x, a coordinate of 0.5 becomes 1.
      coordinates[k] = {at.x * repeat->x, at.y * repeat->y};
    }
    const std::vector<Vec3> points = indexed_points(file_.positions, corners);
    return uv_map_from_coords(points, coordinates, polygon_area_vector(points));
  }

  const ObjFile& file_;
  const FileAccess& access_;
  ImportResult& result_;
  MaterialAdder adder_;
  ByteBudget image_budget_{kFormat, "images"};
  /// What each material name of the file has become.
  std::vector<MaterialId> materials_;
};

}  // namespace

IoResult<ImportResult> read_obj(ByteView bytes, const FileAccess& access, const ImportOptions& options) {
  // The frame goes into the parser, so the positions in `file` are in the model's axes and unit
  // already.
  const FileFrame frame{unit_of_numbers(FormatKind::Obj, options.unit), options.y_up};
  ObjFile file = QM_TRY(parse_obj(bytes, access, frame.to_model()));

  ImportResult result{.warnings = std::move(file.warnings)};
  ObjPainter painter(file, access, result);
  QM_TRY(painter.add_materials());
  // Has to come before the check below: for a file with too many faces the parser drops the mesh
  // but keeps counting, so the two numbers differ there.
  QM_TRY(in_file(kFormat, check_import_faces(result.model.root, file.face_count)));
  QM_CHECK(file.face_count == file.faces.size());
  const auto loops = [&](std::size_t face, IndexedFace& into) {
    const std::span<const std::uint32_t> corners = file.faces[face];
    // Overwrites both lists of `into`, so nothing from an earlier face can remain. A face in OBJ
    // is a single loop and has no holes.
    into.outer.assign(corners.begin(), corners.end());
    into.holes.clear();
  };
  const auto attrs = [&](std::size_t face) { return painter.attrs(face); };
  ImportCounters counters;
  const bool as_is = QM_TRY(in_file(kFormat, add_import_faces(result.model.root, file.positions, file.face_count, loops,
                                                              attrs, file.lines, counters)));
  if (as_is) result.built_root = result.model.root;
  return finish_import(std::move(result), counters, options, kFormat, kFormat);
}

}  // namespace qm
