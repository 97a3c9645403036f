#pragma once

#include <array>
#include <string>
#include <string_view>

#include "io/pdf/pdf_writer.h"
#include "model/core/garden_info.h"

// The fixed texts and colours of the plan sheet in each of its languages.
namespace qm {

enum class SheetLanguage { En, Nl, Fr };

struct PlanSheetLabels {
  std::string_view scale;
  std::string_view legend;
  std::string_view areas;
  std::string_view zones_in_all;
  std::string_view plot;
  std::string_view plot_boundary;
  std::string_view sources;
  std::string_view date;
  std::string_view drawn_by;
  std::string_view made_with;
  std::string_view indicative;
  std::string_view hours_of_sun;
  std::string_view hour_unit;
};

/// "nl" and "fr" pick their languages; any other code English.
SheetLanguage sheet_language(std::string_view code);
const PlanSheetLabels& plan_sheet_labels(SheetLanguage language);

/// The kind's name in the sheet's legend.
std::string_view sheet_zone_kind_name(ZoneKind kind, SheetLanguage language);
/// The kind's colour on the sheet; its outline is drawn in `darker` of it.
PdfColor sheet_zone_kind_colour(ZoneKind kind);
PdfColor darker(PdfColor colour);

/// The day of a stored sun-hours result as the sheet names it: "season" is the growing season, a season its 21st;
/// any other text, such as a month and day, as it is.
std::string sheet_day_name(std::string_view stored, SheetLanguage language);

}  // namespace qm
