#pragma once

#include <string_view>

#include "base/function_ref.h"
#include "ui/kit/texture.h"
#include "ui/kit/ui.h"

namespace qm::ui {

struct Swatch {
  std::string_view name;
  Rgba8 fill = kit::kTransparent;
  kit::Texture picture = {};  ///< Lies over the fill.
  bool selected = false;
};

/// A square that shows a material, with its name as the tooltip.
kit::Response material_swatch(kit::Ui& ui, kit::Id key, const Swatch& swatch);

/// Lays out `count` swatches in lines across the available width, and calls `draw` for those that can be seen.
void swatch_grid(kit::Ui& ui, std::size_t count, FunctionRef<void(kit::Ui&, std::size_t)> draw);

}  // namespace qm::ui
