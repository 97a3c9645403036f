/*
 * Looks up the plan sheet's fixed wording and colours in constant tables. A language or a zone
 * kind becomes an array index through its enumerator's value, so the tables depend on the order of
 * those enums. Day names are found by comparing their stored text instead, and a text without an
 * entry comes back unchanged.
 */
#include "engine/cmd/plan_sheet/sheet_words.h"

#include <cstddef>

namespace qm {
namespace {

// One entry for each SheetLanguage, in the order En, Nl, Fr. A new language needs an entry here
// and one more name in the rows of `kKinds` and `kDays`, or the lookups would read past their end.
constexpr PlanSheetLabels kLabels[]{
    {.scale = "Scale",
     .legend = "Legend",
     .areas = "Areas",
     .zones_in_all = "Zones in all",
     .plot = "Plot",
     .plot_boundary = "Plot boundary",
     .sources = "Sources",
     .date = "Date",
     .drawn_by = "Drawn by",
     .made_with = "Made with Quillmere",
     .indicative = "indicative, land registry",
     .hours_of_sun = "Hours of sun a day",
     .hour_unit = "h"},
    {.scale = "Schaal",
     .legend = "Legende",
     .areas = "Oppervlakten",
     .zones_in_all = "Totaal zones",
     .plot = "Perceel",
     .plot_boundary = "Perceelsgrens",
     .sources = "Bronnen",
     .date = "Datum",
     .drawn_by = "Getekend door",
     .made_with = "Gemaakt met Quillmere",
     .indicative = "indicatief, kadaster",
     .hours_of_sun = "Uren zon per dag",
     .hour_unit = "u"},
    {.scale = "Échelle",
     .legend = "Légende",
     .areas = "Surfaces",
     .zones_in_all = "Total des zones",
     .plot = "Parcelle",
     .plot_boundary = "Limite de parcelle",
     .sources = "Sources",
     .date = "Date",
     .drawn_by = "Dessiné par",
     .made_with = "Réalisé avec Quillmere",
     .indicative = "indicative, cadastre",
     .hours_of_sun = "Heures de soleil par jour",
     .hour_unit = "h"},
};

// `rgb` holds channels from 0 to 255; `sheet_zone_kind_colour` scales them for the PDF.
struct KindOnSheet {
  std::array<int, 3> rgb;
  std::array<std::string_view, 3> names;  ///< English, Dutch, French.
};

// The row's position is the numeric value of its ZoneKind, and `on_sheet` reads it without a
// bounds check, so rows must be added and reordered together with the enum.
constexpr KindOnSheet kKinds[]{
    {{140, 200, 90}, {"Lawn", "Gazon", "Pelouse"}},
    {{217, 164, 106}, {"Terrace", "Terras", "Terrasse"}},
    {{63, 155, 110}, {"Planting", "Beplanting", "Plantations"}},
    {{224, 200, 60}, {"Kitchen garden", "Moestuin", "Potager"}},
    {{232, 111, 140}, {"Play", "Spelen", "Jeux"}},
    {{74, 154, 216}, {"Water", "Water", "Eau"}},
    {{184, 174, 160}, {"Paths", "Paden", "Allées"}},
    {{138, 128, 184}, {"Utility", "Berging en nut", "Abri et service"}},
    {{168, 184, 80}, {"Wild corner", "Wilde hoek", "Coin sauvage"}},
    {{200, 200, 200}, {"Zone", "Andere", "Autre"}},
};

// `stored` is the key, compared exactly and with case; `names` are in the order of SheetLanguage.
struct DayName {
  std::string_view stored;
  std::array<std::string_view, 3> names;
};

constexpr DayName kDays[]{
    {"season", {"growing season", "groeiseizoen", "saison de croissance"}},
    {"spring", {"21 March", "21 maart", "21 mars"}},
    {"summer", {"21 June", "21 juni", "21 juin"}},
    {"autumn", {"21 September", "21 september", "21 septembre"}},
    {"winter", {"21 December", "21 december", "21 décembre"}},
};

std::size_t index_of(SheetLanguage language) { return static_cast<std::size_t>(language); }
const KindOnSheet& on_sheet(ZoneKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

// The match is exact, so "NL" or "nl-BE" also gives English.
SheetLanguage sheet_language(std::string_view code) {
  if (code == "nl") return SheetLanguage::Nl;
  if (code == "fr") return SheetLanguage::Fr;
  return SheetLanguage::En;
}

const PlanSheetLabels& plan_sheet_labels(SheetLanguage language) { return kLabels[index_of(language)]; }

std::string_view sheet_zone_kind_name(ZoneKind kind, SheetLanguage language) {
  return on_sheet(kind).names[index_of(language)];
}

// Scales each channel to the range 0 to 1: the lawn's {140, 200, 90} becomes about {0.549, 0.784,
// 0.353}.
PdfColor sheet_zone_kind_colour(ZoneKind kind) {
  const auto& [r, g, b] = on_sheet(kind).rgb;
  return {r / 255.0, g / 255.0, b / 255.0};
}

// Scales the three channels alike, which keeps the hue: the lawn's green of 0.784 becomes about
// 0.471.
PdfColor darker(PdfColor colour) { return {colour.r * 0.6, colour.g * 0.6, colour.b * 0.6}; }

std::string sheet_day_name(std::string_view stored, SheetLanguage language) {
  for (const DayName& day : kDays)
    if (day.stored == stored) return std::string(day.names[index_of(language)]);
  return std::string(stored);
}

}  // namespace qm
