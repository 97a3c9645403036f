#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "io/import_file.h"
#include "io/tests/fixtures/exchange.h"
#include "model/core/materials.h"
#include "model/core/validate.h"
#include "model/core/walk_items.h"
#include "model/tests/expectations.h"

namespace qm {

/// The message of a failure, or an empty text.
template <class T>
std::string failure_text(const IoResult<T>& result) {
  return result ? "" : result.error().message();
}

/// An import that is expected to succeed with a sound model.
inline ImportResult sound_import(std::string_view file, std::string_view path,
                                 const FileAccess& access = no_companion_files, const ImportOptions& options = {}) {
  const IoResult<ImportResult> imported = import_file(bytes_of(file), path, access, options);
  EXPECT_EQ(failure_text(imported), "");
  EXPECT_EQ(refusal_text(validate_model(imported.value().model)), "");
  return imported.value();
}

inline const Material& material_named(const Model& model, std::string_view name) {
  return model.materials.materials.at(find_material(model.materials, name).value());
}

/// COLLADA nodes n0 to n40, each placing the next twice, the last the geometry "G": 2^40 placements of it.
inline std::string doubling_nodes() {
  std::string nodes;
  for (int i = 0; i < 40; ++i) {
    nodes += fmt::format(R"(<node id="n{}"><instance_node url="#n{}"/><node><translate>1 0 0</translate>
      <instance_node url="#n{}"/></node></node>)",
                         i, i + 1, i + 1);
  }
  return nodes + R"(<node id="n40"><instance_geometry url="#G"/></node>)";
}

/// A box within a thousandth of an inch of the one between these corners.
inline auto IsBox(const Vec3& min, const Vec3& max) {
  return testing::Truly(
      [=](const Aabb& box) { return distance(box.min, min) < 1e-3 && distance(box.max, max) < 1e-3; });
}

/// The area of all the model's faces as they are placed, in square inches.
inline double world_area(const Model& model) {
  double area = 0;
  for (const FaceItem& face : collect_faces(model, TreeScope{}, {})) area += polygon_area(face.outer, face.holes);
  return area;
}

}  // namespace qm
