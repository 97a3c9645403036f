#include "io/obj/read_obj.h"

#include <optional>
#include <utility>
#include <vector>

#include "geom/polygon.h"
#include "io/file_frame.h"
#include "io/file_material.h"
#include "io/import/byte_budget.h"
#include "io/import/import_mesh.h"
#include "io/import/names.h"
#include "io/obj/parse_obj.h"
#include "model/core/materials.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "OBJ";

/// Turns the elements of a file into one mesh. A vertex or a material comes in when an element first uses it.
class ObjMeshBuilder {
 public:
  ObjMeshBuilder(const ObjFile& file, const FileAccess& access, ImportResult& result)
      : file_(file),
        access_(access),
        result_(result),
        adder_(result.model.materials),
        positions_(file.vertices.size()),
        materials_(file.material_names.size()) {}

  IoResult<> add(ObjElement element) {
    for (std::uint32_t& corner : element.corners) corner = position_of(corner);
    if (element.kind == ObjElement::Kind::Line) {
      const auto& corners = element.corners;
      for (std::size_t i = 1; i < corners.size(); ++i) mesh_.edges.push_back({{}, corners[i - 1], corners[i]});
      return {};
    }
    FaceAttrs attrs;
    if (element.material) {
      attrs.front_material = QM_TRY(material_of(*element.material));
      if (const auto map = texture_map(element, *attrs.front_material)) attrs.uv = FaceUv{map, std::nullopt};
    }
    mesh_.faces.push_back({std::move(attrs), std::move(element.corners), {}});
    return {};
  }

  IndexedMesh mesh() && { return std::move(mesh_); }

 private:
  std::uint32_t position_of(std::uint32_t vertex) {
    if (!positions_[vertex]) {
      positions_[vertex] = mesh_.positions.size();
      mesh_.positions.push_back(file_.vertices[vertex]);
    }
    return *positions_[vertex];
  }

  IoResult<> fetch_images(const Material& material) {
    std::size_t fetched = 0;
    for_each_image_name(material, [&](const std::string& image) {
      std::optional<Bytes> bytes = result_.images.contains(image) ? std::nullopt : access_(image);
      if (!bytes) return;
      fetched += bytes->size();
      result_.images.insert(image, *std::move(bytes));
    });
    return image_budget_.spend(fetched);
  }

  IoResult<MaterialId> material_of(std::uint32_t number) {
    if (materials_[number]) return *materials_[number];
    const std::string& name = file_.material_names[number];
    const auto defined = file_.library.find(name);
    const Material material = defined == file_.library.end() ? Material{name} : defined->second;
    QM_TRY(fetch_images(material));
    return materials_[number].emplace(QM_TRY(in_file("OBJ materials", adder_.add(material))));
  }

  std::optional<UvMap> texture_map(const ObjElement& face, MaterialId material) const {
    if (face.texture_coordinates.empty()) return std::nullopt;
    const std::optional<Vec2> repeat = texture_repeat(result_.model.materials.materials.at(material));
    if (!repeat) return std::nullopt;
    std::vector<Vec2> coordinates = face.texture_coordinates;
    for (Vec2& at : coordinates) at = {at.x * repeat->x, at.y * repeat->y};
    const std::vector<Vec3> points = indexed_points(mesh_.positions, face.corners);
    return uv_map_from_coords(points, coordinates, polygon_area_vector(points));
  }

  const ObjFile& file_;
  const FileAccess& access_;
  ImportResult& result_;
  MaterialAdder adder_;
  ByteBudget image_budget_{kFormat, "images"};
  IndexedMesh mesh_;
  /// What each vertex and each material name of the file has become.
  std::vector<std::optional<std::uint32_t>> positions_;
  std::vector<std::optional<MaterialId>> materials_;
};

}  // namespace

IoResult<ImportResult> read_obj(ByteView bytes, const FileAccess& access, const ImportOptions& options) {
  const FileFrame frame{options.unit.value_or(LengthUnit::Meter), options.y_up};
  ObjFile file = QM_TRY(parse_obj(bytes, access, frame.to_model()));

  ImportResult result{.warnings = std::move(file.warnings)};
  ObjMeshBuilder builder(file, access, result);
  for (ObjElement& element : std::exchange(file.elements, {})) QM_TRY(builder.add(std::move(element)));
  ImportCounters counters;
  QM_TRY(in_file(kFormat, add_import_mesh(result.model.root, std::move(builder).mesh(), counters)));
  return finish_import(std::move(result), counters, options, kFormat, kFormat);
}

}  // namespace qm
