#include "ui/panels/garden_setup/zones_table.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/results.h"
#include "model/core/model.h"
#include "model/garden/zones.h"
#include "ui/kit/kit.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

std::string area_text(double square_metres) { return fmt::format("{:.1f} m²", square_metres); }

/// "planting bed": the area's English name in every language, as the hint puts it.
std::string area_name(AreaType type) { return replace_all(word_of(type), "_", " "); }

}  // namespace

std::vector<ZoneRow> zone_rows(const Model& model) {
  std::vector<ZoneRow> rows;
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition* definition = find_definition(model, instance.definition);
    if (const ZoneInfo* zone = zone_info(definition)) {
      rows.push_back({definition->name, id, zone->zone_kind, zone_area_m2(zone->plan_area, instance.transform)});
    }
  }
  std::ranges::stable_sort(rows, [](const ZoneRow& a, const ZoneRow& b) {
    return std::strong_order(a.area_m2, b.area_m2) == std::strong_ordering::greater;
  });
  return rows;
}

void zone_swatch(kit::Ui& row, Rgba8 colour, std::string_view name) {
  const kit::Rect square = row.allocate({10, 10});
  row.painter().rect(square, 2, {colour.r, colour.g, colour.b, 255});
  kit::label(row, name);
}

void zone_area_table(kit::Ui& grid, const std::vector<ZoneRow>& rows, std::optional<ZoneCommand>& pending) {
  double total = 0;
  for (const ZoneRow& zone : rows) {
    total += zone.area_m2;
    grid.scope(kit::Id("zone").with(zone.instance.value), [&](kit::Ui& cells) {
      cells.row([&](kit::Ui& row) { zone_swatch(row, zone_kind_colour(zone.kind), zone.name); });
      kit::label(cells, kit::Text(area_text(zone.area_m2)).secondary());
      if (const auto type = usual_area_type(zone.kind)) {
        const std::string hint = tr_args("garden_setup.zone_to_area_hint", {{"area", area_name(*type)}});
        if (kit::button(cells, tr("garden_setup.zone_to_area"), {.style = kit::ButtonStyle::Small})
                .tooltip(hint)
                .clicked) {
          pending = ZoneCommand{"zone_to_area", {{"id", zone.instance}}};
        }
      } else {
        kit::label(cells, "");
      }
    });
    grid.end_row();
  }
  kit::label(grid, kit::Text(tr("garden_setup.zones_total")).bold());
  kit::label(grid, kit::Text(area_text(total)).bold());
  kit::label(grid, "");
  grid.end_row();
}

}  // namespace qm::ui
