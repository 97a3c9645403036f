#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "color/color.h"
#include "model/core/material.h"
#include "model/core/model_error.h"
#include "render/texture/color_pattern.h"
#include "render/texture/surface_maps.h"

// The built-in materials. Their images are drawn when one is added to a model, and belong to that model from then on.
namespace qm {

struct Model;

/// A texture that is drawn in the material's colour and an accent.
struct LibraryPattern {
  ColorPattern kind;
  Rgba8 accent;
  double width;  ///< Of one repeat, in inches.
  double height;
};

struct LibraryPbr {
  float metallic = 0;
  float roughness = 0.5f;
  float transmission = 0;
  float ior = 1.5f;
  Rgba8 emission{};
  float emission_strength = 0;
  std::optional<SurfacePreset> relief{};  ///< Gives a normal map and a roughness map.

  /// These values, without any maps.
  Pbr values() const;
};

/// How to make a material.
struct LibraryMaterial {
  std::string_view name;
  Rgba8 color;
  float alpha = 1;
  std::optional<LibraryPattern> pattern{};
  std::optional<LibraryPbr> pbr{};
};

/// In the order in which they are offered.
std::span<const LibraryMaterial> material_library();

/// The one of this name in any case, or null.
const LibraryMaterial* find_library_material(std::string_view name);

/// `name`, or "name 2" and so on up to "name 9999" when a material has it; `name` again when all of those are taken.
std::string unique_material_name(const Materials& materials, std::string_view name);

/// Adds the material under `name`, made unique.
ModelResult<MaterialId> add_library_material(Model& model, const LibraryMaterial& entry, std::string_view name);

/// Adds a material that is not of the library. All its images are named after it: "oak-door-normal.png".
ModelResult<MaterialId> add_drawn_material(Model& model, const LibraryMaterial& recipe);

/// Stores the maps of the relief, as "brick-normal.png" and "brick-roughness.png", and gives the values with them.
ModelResult<Pbr> store_library_pbr(Model& model, const LibraryPbr& pbr);

}  // namespace qm
