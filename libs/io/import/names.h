#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/core/material.h"
#include "model/core/model_error.h"

namespace qm {

/// A name from a file made fit for the model: without control characters, trimmed, and short enough to take a number.
/// `fallback` when nothing is left.
std::string clean_import_name(std::string_view text, std::string_view fallback);

/// Adds the materials of one import to a model, each under a name of its own.
class MaterialAdder {
 public:
  explicit MaterialAdder(Materials& materials) : materials_(materials) {}

  /// Only the material limit refuses it: a texture or a shading value that the model does not take is left out.
  ModelResult<MaterialId> add(const Material& material);

 private:
  /// "Brick", else "Brick #2", "Brick #3" and so on.
  std::string free_material_name(std::string_view raw_name);

  Materials& materials_;
  std::unordered_map<std::string, std::uint64_t> last_numbers_;
};

}  // namespace qm
