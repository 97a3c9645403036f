#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/plan_sheet/sheet_words.h"
#include "engine/cmd/sun_hours/sun_hours_result.h"
#include "geom/vec.h"
#include "io/pdf/pdf_writer.h"
#include "model/garden/zones.h"

// The page of the plan sheet: the plan drawn at a scale in the map area on the left, and the side panel with north
// arrow, scale bar, legend, areas, sources and title block on the right. Page positions are millimetres from the
// lower-left corner, y up; plan positions are model inches.
namespace qm {

enum class Paper { A3, A4 };

/// Where the parts of a landscape page of that paper lie.
struct SheetLayout {
  double width = 0;
  double height = 0;
  double panel = 0;  ///< The side panel's width.

  double map_width() const { return width - 20 - panel - 6; }
  double map_height() const { return height - 20; }
  double panel_x() const { return width - 10 - panel; }
};

SheetLayout sheet_layout(Paper paper);
std::string_view paper_name(Paper paper);

/// Model inches in a millimetre of paper at 1:`scale`.
double inches_per_paper_mm(double scale);

/// Puts a plan point of the model on the page, `centre` at the middle of the map area.
struct SheetMapping {
  SheetLayout layout;
  Vec2 centre;
  double inches_per_mm = 1;
};

PdfPoint sheet_point(const SheetMapping& mapping, Vec2 plan);

/// All that goes on the page.
struct PlanSheetContent {
  Paper paper = Paper::A3;
  SheetLanguage language = SheetLanguage::En;
  double scale = 200;  ///< The denominator.
  Vec2 centre;         ///< The plan point at the middle of the map area.
  std::uint64_t image = 0;
  std::vector<ZoneEntry> zones;  ///< Largest first.
  /// The edges of the plot boundary in plan, when the model has one.
  std::optional<std::vector<std::array<Vec2, 2>>> boundary;
  std::optional<double> plot_area_m2;  ///< The registered area of the plot, when known.
  std::optional<SunHoursResult> sun;   ///< The garden's last hours of sun, when its map is shown.
  std::vector<std::string> credits;
  std::string title;
  std::optional<std::string> address;
  std::optional<std::string> author;
  std::optional<std::string> date;
  double north_degrees = 0;  ///< From up the page to true north, clockwise.
};

PdfPage draw_plan_sheet(const PlanSheetContent& sheet);

/// A label on the left of the side panel and an area on its right, on one line.
void draw_total_row(PdfPage& page, const SheetLayout& layout, SheetLanguage language, std::string_view label, bool bold,
                    double y, double square_metres);

}  // namespace qm
