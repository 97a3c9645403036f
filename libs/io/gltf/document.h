#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "io/gltf/value.h"
#include "io/import/import_mesh.h"
#include "io/import/names.h"
#include "io/import/reader.h"

namespace qm {

/// One glTF import under way: what the file holds, and what has been made of it so far.
struct GltfDocument {
  explicit GltfDocument(GltfValue json) : root(json) {}
  GltfDocument(const GltfDocument&) = delete;

  GltfValue root;
  /// None for a buffer that could not be had.
  std::vector<std::optional<Bytes>> buffers;
  /// For each texture that has an image, the image's name in `result.images`.
  std::map<std::uint64_t, std::string> texture_images;

  ImportResult result;
  MaterialAdder material_adder{result.model.materials};
  std::map<std::uint64_t, MaterialId> materials;
  ImportCounters counters;
  /// Of all meshes so far, the dropped ones too.
  std::uint64_t triangle_count = 0;

  void warn(std::string warning) { result.warnings.push_back(std::move(warning)); }
};

}  // namespace qm
