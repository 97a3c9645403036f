#pragma once

#include "model/core/ids.h"
#include "ui/kit/texture.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// A small picture of a component; empty while there is none. A frame renders only a few and asks for another for the
/// rest, which meanwhile keep their old picture.
kit::Texture component_thumbnail(const GuiApp& app, kit::Context& context, DefinitionId definition);

}  // namespace qm::ui
