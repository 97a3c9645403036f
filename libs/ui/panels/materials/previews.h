#pragma once

#include <string_view>

#include "model/core/ids.h"
#include "ui/kit/texture.h"

namespace qm {
struct LibraryMaterial;
}

// The small pictures of materials. Each is drawn when it is first asked for, and again only when its look has changed.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Empty when no material uses an image of that name, or it cannot be decoded.
kit::Texture material_texture_thumbnail(const GuiApp& app, kit::Context& context, std::string_view image);

/// One of the model's materials as a lit sphere.
kit::Texture material_sphere_texture(const GuiApp& app, kit::Context& context, MaterialId id);

/// A sphere for an entry with shading values, else its pattern; empty for a plain colour.
kit::Texture library_preview(kit::Context& context, const LibraryMaterial& entry);

}  // namespace qm::ui
