/*
 * Makes names from a file fit for a model, and adds imported materials under names that are still
 * free, with a running number for each cleaned name.
 */
#include "io/import/names.h"

#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "base/text.h"
#include "model/core/materials.h"
#include "model/core/names.h"

namespace qm {

std::string clean_import_name(std::string_view text, std::string_view fallback) {
  constexpr std::size_t kMaxChars = 248;
  const std::string printable = keep_printable(text, text.size());
  // Trimmed again after the cut, which may leave a blank at the end.
  const std::string_view name = trim_end(first_chars(trim(printable), kMaxChars));
  return std::string(name.empty() ? fallback : name);
}

ModelResult<MaterialId> MaterialAdder::add(const Material& material) {
  const MaterialId id = QM_TRY(add_material(materials_, free_material_name(material.name), material.color));
  std::ignore = set_material_alpha(materials_, id, std::isfinite(material.alpha) ? material.alpha : 1);
  std::ignore = set_material_texture(materials_, id, material.texture);
  std::ignore = set_material_pbr(materials_, id, material.pbr);
  return id;
}

std::string MaterialAdder::free_material_name(std::string_view raw_name) {
  const std::string base = clean_import_name(raw_name, "Material");
  // Kept between calls, so numbers are not tried again from 2: if "Brick" and "Brick #2" exist,
  // this gives "Brick #3", and the next search starts at 4.
  std::uint64_t& number = last_numbers_.try_emplace(base, 1).first->second;
  std::string name = base;
  while (find_material(materials_, name)) name = fmt::format("{} #{}", base, ++number);
  return name;
}

}  // namespace qm
