/*
 * Turns the user's search text and drop-down choices into a library query and shows the plants
 * that pass as clickable rows. The drop-downs write straight into the shared PlantFilters, which
 * plant_query translates into the library's terms. The list keeps the found plants in the UI
 * context's memory, with the filters as key, so frames with unchanged filters can reuse the
 * result. A click is only reported back as an id; choosing the plant is left to the caller.
 */
#include "ui/panels/plants/plant_list.h"

#include <fmt/format.h>

#include "base/text.h"
#include "ui/app/cached.h"
#include "ui/kit/kit.h"
#include "ui/panels/plants/plant_drawing.h"

namespace qm::ui {
namespace {

// The drawing fills this exactly: 3 above it, 34 of drawing and 3 below. visible_rows is given the
// same height that plant_row allocates, so the two must stay equal.
constexpr double kRowHeight = 40;
constexpr double kListHeight = 260;
constexpr double kDrawingSize = 34;
constexpr kit::Font kSummaryFont{10.5, kit::Face::Regular};

// An end without a value leaves that side open, so "Under 0.5 m" has no min.
struct Band {
  std::string_view label;
  std::optional<double> min;
  std::optional<double> max;
};

// Must stay in the order of HeightBand: band_of uses the enumerator's value as an index, and
// height_choice casts an index back to the enumerator.
constexpr Band kBands[]{{"Any height", {}, {}},
                        {"Under 0.5 m", {}, 0.5},
                        {"0.5 – 2 m", 0.5, 2},
                        {"2 – 10 m", 2, 10},
                        {"Over 10 m", 10, {}}};

const Band& band_of(HeightBand band) { return kBands[std::to_underlying(band)]; }

/// In the order of the drop-down.
constexpr PlantType kListedTypes[]{PlantType::Tree,      PlantType::Shrub, PlantType::Hedge,
                                   PlantType::Perennial, PlantType::Grass, PlantType::Groundcover};

// These words are both the labels of the drop-down and the sun text in plant_query, so rewording a
// label also changes what is searched for.
std::string_view sun_word(SunFilter sun) {
  switch (sun) {
    case SunFilter::Full: return "full";
    case SunFilter::Partial: return "partial";
    case SunFilter::Shade: return "shade";
  }
  QM_UNREACHABLE();
}

std::string_view habit_word(PlantHabit habit) { return word_of(habit); }

/// The list for each set of filters; the library does not change while the program runs.
struct PlantListCache {
  // Holds pointers to the library's records, not copies, so they stay good only while the library
  // stays in place.
  Cached<std::vector<const PlantRecord*>, PlantFilters> hits;
};

void type_choice(kit::Ui& row, PlantFilters& filters) {
  const std::string_view shown = filters.type ? plant_type_display_name(*filters.type) : "All types";
  kit::combo(row, "Plant type", shown, [&](kit::Ui& list) {
    if (kit::selectable(list, "All types", !filters.type)) filters.type.reset();
    for (const PlantType type : kListedTypes) {
      if (kit::selectable(list, plant_type_display_name(type), filters.type == type)) filters.type = type;
    }
  });
}

void sun_choice(kit::Ui& row, PlantFilters& filters) {
  const std::string shown = filters.sun ? fmt::format("{} sun", sun_word(*filters.sun)) : "Any light";
  kit::combo(row, "Light", shown, [&](kit::Ui& list) {
    if (kit::selectable(list, "Any light", !filters.sun)) filters.sun.reset();
    for (const SunFilter sun : {SunFilter::Full, SunFilter::Partial, SunFilter::Shade}) {
      if (kit::selectable(list, sun_word(sun), filters.sun == sun)) filters.sun = sun;
    }
  });
}

void height_choice(kit::Ui& row, PlantFilters& filters) {
  kit::combo(row, "Mature height", band_of(filters.height).label, [&](kit::Ui& list) {
    for (std::size_t i = 0; i < std::size(kBands); ++i) {
      const auto band = static_cast<HeightBand>(i);
      if (kit::selectable(list, kBands[i].label, filters.height == band)) filters.height = band;
    }
  });
}

// Draws one row and tells whether it was clicked. The plant's id is also the row's widget id, so
// it must differ between the rows.
bool plant_row(kit::Ui& ui, const PlantRecord& plant, int season_month, bool chosen) {
  const kit::Response row = ui.allocate(plant.id, {ui.available_width(), kRowHeight}, kit::Sense::Click);
  const kit::Painter& painter = ui.painter();
  const kit::Palette& palette = ui.palette();
  if (chosen) {
    painter.rect(row.rect, 3, palette.selection);
  } else if (row.hovered) {
    painter.rect(row.rect, 3, palette.hover);
  }
  const Vec2 at = row.rect.min;
  // The drawing is clipped to the row, so nothing of it can spill over a neighbour.
  paint_plant_elevation(painter.clipped(row.rect), kit::Rect::from_size(at + Vec2{3, 3}, {kDrawingSize, kDrawingSize}),
                        plant, season_month);
  // Text starts 43 from the left: 3 of margin, 34 of drawing and a gap of 6. A row 300 wide leaves
  // 257 for each line.
  const kit::TextFit fit{row.rect.max.x - at.x - 43};
  painter.text(at + Vec2{43, 4}, kit::kTopLeft, plant.common, kit::kBodyFont, palette.text, fit);
  painter.text(at + Vec2{43, 21}, kit::kTopLeft,
               fmt::format("{} · {} · {:.1f} × {:.1f} m", plant.botanical, plant_type_display_name(plant.type),
                           plant.height_m, plant.spread_m),
               kSummaryFont, palette.text_weak, fit);
  row.tooltip(plant_description(plant)).describe(kit::WidgetKind::Button, plant.common, chosen);
  return row.clicked;
}

}  // namespace

// HeightBand::From05To2 gives min 0.5 and max 2, while Any gives neither. A filter that is not set
// goes on as an empty optional.
PlantQuery plant_query(const PlantFilters& filters) {
  const Band& band = band_of(filters.height);
  return {.min_height = band.min,
          .max_height = band.max,
          .text = filters.search,
          .sun = filters.sun ? std::optional<std::string>(sun_word(*filters.sun)) : std::nullopt,
          .type = filters.type};
}

void draw_plant_filters(kit::Ui& ui, PlantFilters& filters) {
  kit::text_field(ui, "Search plants", filters.search, {.hint = "Search plants"});
  ui.wrapping_row([&](kit::Ui& row) {
    type_choice(row, filters);
    sun_choice(row, filters);
    height_choice(row, filters);
  });
}

std::optional<std::string> draw_plant_list(kit::Ui& ui, const PlantFilters& filters, int season_month,
                                           const std::optional<std::string>& chosen) {
  auto& cache = ui.ctx().memory<PlantListCache>("plants_list");
  const auto& hits = cache.hits.get(filters, [&] { return find_plants(plant_query(filters)); });
  std::optional<std::string> clicked;
  // At 40 a row, at most six and a half rows show at once.
  kit::scroll_area(ui, "plants_list", {.max_height = kListHeight}, [&](kit::Ui& list) {
    if (hits.empty()) {
      kit::label(list, kit::Text("No plant matches.").weak());
      return;
    }
    // Without this, gaps between the rows would break the even step of kRowHeight that
    // visible_rows is told to expect.
    list.set_spacing({0, 0});
    kit::visible_rows(list, hits.size(), kRowHeight, [&](kit::Ui& place, std::size_t i) {
      const PlantRecord& plant = *hits[i];
      // With nothing chosen, the empty optional equals no id and no row is marked.
      if (plant_row(place, plant, season_month, plant.id == chosen)) clicked = plant.id;
    });
  });
  return clicked;
}

std::string plant_description(const PlantRecord& plant) {
  std::string text = fmt::format(
      "{} ({})\n{} {}, {}\nMature {:.1f} m high × {:.1f} m wide after {:.0f} years\n"
      "Plant {:.2f} m apart · {} sun · zone {}",
      plant.common, plant.botanical, word_of(plant.foliage), ascii_lower(plant_type_display_name(plant.type)),
      habit_word(plant.habit), plant.height_m, plant.spread_m, plant.years, plant.spacing_m,
      replace_all(sun_exposure_words(plant.sun), "|", "/"), int{plant.zone});
  // Only a plant with flowers gets the fifth line.
  if (plant.flowers) text += fmt::format("\nFlowers in months {}", flower_months_text(plant));
  return text;
}

}  // namespace qm::ui
