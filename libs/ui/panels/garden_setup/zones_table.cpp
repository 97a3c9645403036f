#include "ui/panels/garden_setup/zones_table.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/results.h"
#include "model/core/model.h"
#include "model/garden/garden_words.h"
#include "model/garden/zones.h"
#include "ui/kit/kit.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

constexpr double kNameShare = 0.45;

Rgba8 opaque(Rgba8 colour) { return {colour.r, colour.g, colour.b, 255}; }

std::string area_text(double square_metres) { return fmt::format("{:.1f} m²", square_metres); }

/// "planting bed": the area's English name in every language, as the hint puts it.
std::string area_name(AreaType type) { return ascii_lower(area_type_label(type)); }

}  // namespace

std::vector<ZoneRow> zone_rows(const Model& model, const RootTally& tally) {
  std::vector<ZoneRow> rows;
  // Only the definitions that are zones are looked into, each for its own instances.
  for (const auto& [definition_id, instances] : tally.instances()) {
    const ComponentDefinition* definition = find_definition(model, definition_id);
    const ZoneInfo* zone = zone_info(definition);
    if (!zone) continue;
    for (const InstanceId id : instances) {
      const ComponentInstance& instance = model.root.instances.at(id);
      rows.push_back({definition->name, id, zone->zone_kind, zone_area_m2(zone->plan_area, instance.transform)});
    }
  }
  std::ranges::sort(rows, [](const ZoneRow& a, const ZoneRow& b) {
    const std::strong_ordering area = std::strong_order(a.area_m2, b.area_m2);
    return area == std::strong_ordering::equal ? a.instance < b.instance : area == std::strong_ordering::greater;
  });
  return rows;
}

void zone_swatch(kit::Ui& row, Rgba8 colour, std::string_view name) {
  const kit::Rect square = row.allocate({10, 10});
  row.painter().rect(square, 2, opaque(colour));
  // The name wraps beside the swatch rather than being cut short.
  row.column(row.available_width(), [&](kit::Ui& text) { kit::label(text, name); });
}

void zone_area_table(kit::Ui& ui, const std::vector<ZoneRow>& rows, std::optional<ZoneCommand>& pending) {
  // Two columns at a fixed share of the width, so that they line up and a long name wraps rather than being cut.
  const double name_width = std::floor(ui.available_width() * kNameShare);
  const auto line = [&](kit::Id key, kit::Body name, kit::Body rest) {
    ui.scope(key, [&](kit::Ui& scope) {
      scope.row([&](kit::Ui& row) {
        row.column(name_width, name);
        row.column(row.available_width(), [&](kit::Ui& column) { column.wrapping_row(rest); });
      });
    });
  };
  double total = 0;
  for (const ZoneRow& zone : rows) {
    total += zone.area_m2;
    const auto name = [&](kit::Ui& column) {
      column.row([&](kit::Ui& row) { zone_swatch(row, zone_kind_colour(zone.kind), zone.name); });
    };
    const auto rest = [&](kit::Ui& row) {
      kit::label(row, kit::Text(area_text(zone.area_m2)).secondary());
      const auto type = usual_area_type(zone.kind);
      if (!type) return;
      const std::string hint = tr_args("garden_setup.zone_to_area_hint", {{"area", area_name(*type)}});
      if (kit::button(row, tr("garden_setup.zone_to_area"), {.style = kit::ButtonStyle::Small}).tooltip(hint).clicked) {
        pending = ZoneCommand{"zone_to_area", {{"id", zone.instance}}};
      }
    };
    line(kit::Id("zone").with(zone.instance.value), name, rest);
  }
  line(
      "total", [&](kit::Ui& column) { kit::label(column, kit::Text(tr("garden_setup.zones_total")).bold()); },
      [&](kit::Ui& row) { kit::label(row, kit::Text(area_text(total)).bold()); });
}

}  // namespace qm::ui
