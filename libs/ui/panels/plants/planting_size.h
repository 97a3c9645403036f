#pragma once

#include <optional>
#include <string>

#include "model/garden/plant_growth.h"
#include "ui/kit/id.h"

// The size at which a plant comes into the garden, as the Plants panel and the plant card edit it. Metres.
namespace qm::ui {

namespace kit {
class Ui;
}

enum class SizeField : std::uint8_t { Height, Spread };

struct SizeEdit {
  SizeField field = SizeField::Height;
  double value = 0;
};

/// Two drag values, " m high" and " m wide", under ids made from `key`. Reports the field whose edit ended in this
/// frame, when its value moved from the one shown; a drag reports once, when it is released.
std::optional<SizeEdit> planting_size_editor(kit::Ui& ui, kit::Id key, PlantSize size);

/// "height" or "spread", as the plant commands take them.
std::string_view size_field_key(SizeField field);

/// A length as the commands read it: the shortest decimal that reads back the same, and "m".
std::string metres_text(double metres);

}  // namespace qm::ui
