#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "geom/vec.h"
#include "io/gltf/output.h"
#include "model/core/model.h"

namespace qm {

/// The material of some triangles. None, or one that the model lacks, is written as a plain default.
using MaterialKey = std::optional<MaterialId>;

/// Writes materials and their images, each once and when first asked for. Only PNG and JPEG images can go into a glTF
/// file: the others are left out.
class GltfMaterials {
 public:
  GltfMaterials(const Model& model, GltfOutput& output) : model_(model), output_(output) {}

  std::size_t index_of(MaterialKey key);

  /// The size in inches of one repeat of the material's images; none when it needs no texture coordinates.
  std::optional<Vec2> repeat_of(MaterialKey key) const;

 private:
  const Material* find(MaterialKey key) const;
  std::optional<std::string_view> media_type_of(const std::string& image) const;
  /// Gives `holder` a reference to the image under `key`, if the image can be written.
  bool refer_to_image(Json& holder, const char* key, const std::optional<std::string>& image);
  Json base_record(const Material& material, const Pbr& pbr, double alpha);
  void add_extension(Json& record, const std::string& name, const char* key, float value);
  Json material_record(const Material& material);

  const Model& model_;
  GltfOutput& output_;
  std::map<MaterialKey, std::size_t> materials_;
  std::map<std::string, std::size_t> textures_;
};

}  // namespace qm
