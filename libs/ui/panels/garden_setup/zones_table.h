#pragma once

#include <optional>
#include <string>
#include <vector>

#include "color/color.h"
#include "json/json.h"
#include "model/core/garden_info.h"
#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/garden/root_tally.h"

// The table of the garden's zones under the zoning step of Garden Setup.
namespace qm::ui {

namespace kit {
class Ui;
}

struct ZoneRow {
  std::string name;
  InstanceId instance;
  ZoneKind kind = ZoneKind::Other;
  double area_m2 = 0;  ///< In plan, as the zone's placement stretches it.

  bool operator==(const ZoneRow&) const = default;
};

/// The zones placed at the model's root, largest first; zones of one area keep the order of their ids. `tally` has read
/// `model`.
std::vector<ZoneRow> zone_rows(const Model& model, const RootTally& tally);

/// What a button of the table asks for, run once the panel is drawn.
struct ZoneCommand {
  std::string id;
  Json params;
};

/// One line for each zone: its swatch and name, its area and "To area" for a kind that becomes an area; then the total.
/// A click leaves its command in `pending`.
void zone_area_table(kit::Ui& ui, const std::vector<ZoneRow>& rows, std::optional<ZoneCommand>& pending);

/// A 10-point square in `colour`, opaque whatever its alpha, and the zone's name.
void zone_swatch(kit::Ui& row, Rgba8 colour, std::string_view name);

}  // namespace qm::ui
