/*
 * Turns a PlanSheetContent into one finished PDF page. draw_plan_sheet builds a SheetPainter for a
 * single use; it draws the map area first and then the side panel. Legend, sun key and area table
 * flow down from the top, each handing the next the height where it may go on, while sources and
 * title block stand at fixed heights from the bottom. Fill colour and stroke style are state of
 * the page that outlasts each step, so a step sets what it needs or relies on what the one before
 * left. Plan points reach the page through sheet_point, which keeps lines and picture in register.
 */
#include "engine/cmd/plan_sheet/sheet_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/cmd/plan_sheet/sheet_text.h"
#include "engine/cmd/sun_hours/map_image.h"
#include "io/pdf/helvetica_metrics.h"
#include "io/pdf/pdf_syntax.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr PdfColor kDark{0.15, 0.15, 0.15};
constexpr PdfColor kWhite{1, 1, 1};
constexpr PdfColor kGrey{0.42, 0.42, 0.42};
constexpr PdfColor kBoundaryRed{0.82, 0.12, 0.1};
constexpr double kBoundaryDash[]{3, 1.2};
// The same 10 mm is written out as a number in SheetLayout, whose map width takes off 20 for two
// margins and 6 for the gap before the panel. These have to change together.
constexpr double kMargin = 10;
constexpr double kRowStep = 4.5;
// Four cells for each of the ramp's 12 hours; the colour lookup in sun_hours_key divides by that
// same four.
constexpr int kRampCells = 48;
constexpr double kRampHours = 12;
constexpr double kRampHeight = 3;
constexpr double kKeyHeadingPoints = 7.5;
/// How far Helvetica's g, p and y reach below the baseline, in ems.
constexpr double kHelveticaDescentEm = 0.207;
/// Room between the lowest stroke of the key's heading and its colour ramp, in millimetres.
constexpr double kKeyHeadingGap = 0.3;
constexpr std::size_t kMaxCredits = 20;
constexpr std::size_t kMaxCreditLines = 12;

PdfPoint offset(PdfPoint at, double dx, double dy) { return {at.x + dx, at.y + dy}; }

/// The longest bar of 1, 2 or 5 times a power of ten metres that fits `room` metres; a metre when nothing does.
double scale_bar_metres(double room) {
  // Written as a negated test so that NaN is caught along with zero and negative room, before the
  // logarithm.
  if (!(room > 0) || !std::isfinite(room)) return 1;
  // The largest power of ten within the room: 13.2 m gives 10, then 50 and 20 are too long and 10
  // is the answer; 0.7 m gives 0.1 and a bar of 0.5 m.
  const double power = std::pow(10.0, std::floor(std::log10(room)));
  for (const double step : {5.0, 2.0, 1.0})
    if (step * power <= room) return step * power;
  // Reached only when rounding in the logarithm puts the power itself just above the room.
  return power;
}

// Holds the page while it is being drawn, along with the layout and mapping that each step shares.
// It keeps a reference to the content, which must outlive it.
class SheetPainter {
 public:
  explicit SheetPainter(const PlanSheetContent& sheet)
      : sheet_(sheet),
        layout_(sheet_layout(sheet.paper)),
        labels_(plan_sheet_labels(sheet.language)),
        mapping_{layout_, sheet.centre, inches_per_paper_mm(sheet.scale)},
        page_(pdf_page_new(layout_.width, layout_.height)) {}

  // Callable only on an expiring painter, because the page is moved out at the end. The legend,
  // the key and the table must run in this order, as each starts at the height the one before
  // returns.
  PdfPage paint() && {
    map_area();
    north_arrow();
    scale_bar();
    double y = legend();
    y = sun_hours_key(y);
    y = area_table(y);
    sources();
    title_block();
    return std::move(page_);
  }

 private:
  void map_area() {
    const double x = kMargin, y = kMargin, w = layout_.map_width(), h = layout_.map_height();
    // The picture goes down first, since whatever is drawn later covers it.
    pdf_image(page_, sheet_.image, x, y, w, h);
    // Keeps boundary, zones and labels inside the map area when the scale is too large for all of
    // them to fit; otherwise they would run into the side panel.
    pdf_clip_rect(page_, x, y, w, h);
    pdf_stroke_style(page_, kBoundaryRed, kBoundaryDash, 0.5);
    if (sheet_.boundary)
      for (const auto& [a, b] : *sheet_.boundary) pdf_line(page_, sheet_point(mapping_, a), sheet_point(mapping_, b));
    for (const ZoneEntry& zone : sheet_.zones) {
      pdf_stroke_style(page_, darker(sheet_zone_kind_colour(zone.kind)), {}, 0.35);
      std::vector<PdfPoint> points;
      points.reserve(zone.outline.size());
      for (const Vec2 point : zone.outline) points.push_back(sheet_point(mapping_, point));
      pdf_polygon(page_, points, PdfPaint::Stroke);
    }
    // A second pass over the zones, so that no outline is drawn across a label.
    for (const ZoneEntry& zone : sheet_.zones) zone_label(zone);
    // The clip ends before the frame is drawn; with it, the outer half of the frame's line would
    // be cut away.
    pdf_restore(page_);
    pdf_stroke_style(page_, kDark, {}, 0.35);
    pdf_rect(page_, PdfPaint::Stroke, x, y, w, h);
  }

  // Centres the label on the mean of the outline's corners, which is not the centroid of its area:
  // corners at (0,0), (100,0), (100,50) and (0,50) give (50,25), but extra points along one side
  // pull it that way.
  void zone_label(const ZoneEntry& zone) {
    Vec2 sum{0, 0};
    for (const Vec2 point : zone.outline) sum = {sum.x + point.x, sum.y + point.y};
    const double count = static_cast<double>(zone.outline.size());
    // The test for an empty outline avoids dividing zero by zero.
    const Vec2 middle = zone.outline.empty() ? Vec2{0, 0} : Vec2{sum.x / count, sum.y / count};
    const PdfPoint at = sheet_point(mapping_, middle);
    const std::string name = fit_text(zone.name, true, 40, 7.5);
    const std::string area = format_area(zone.area_m2, sheet_.language);
    // The box is as wide as the wider of the two texts, each measured in its own font and size,
    // plus 1.2 mm on either side.
    const double width = std::max(text_width_mm(name, true, 7.5).mm, text_width_mm(area, false, 6.5).mm) + 2.4;
    pdf_fill_color(page_, kWhite);
    pdf_stroke_style(page_, darker(sheet_zone_kind_colour(zone.kind)), {}, 0.2);
    // The box runs from 3.6 mm below the point to 4.2 above it, around the name's baseline at +0.9
    // and the area's at -2.4.
    pdf_rect(page_, PdfPaint::FillAndStroke, at.x - width / 2, at.y - 3.6, width, 7.8);
    pdf_fill_color(page_, kDark);
    pdf_text(page_, true, PdfAlign::Center, name, at.x, at.y + 0.9, 7.5);
    pdf_fill_color(page_, kGrey);
    pdf_text(page_, false, PdfAlign::Center, area, at.x, at.y - 2.4, 6.5);
  }

  void north_arrow() {
    pdf_stroke_style(page_, kDark, {}, 0.3);
    pdf_fill_color(page_, kWhite);
    const PdfPoint c{layout_.panel_x() + 8, layout_.height - 18};
    std::vector<PdfPoint> circle;
    // The circle is drawn as a polygon of 36 corners, one every 10 degrees.
    for (int i = 0; i < 36; ++i) {
      const double angle = 2 * std::numbers::pi * i / 36;
      circle.push_back(offset(c, 7 * std::cos(angle), 7 * std::sin(angle)));
    }
    pdf_polygon(page_, circle, PdfPaint::FillAndStroke);

    // North is measured clockwise from up the page, so its direction is (sin, cos) and not the
    // usual (cos, sin): at 90 degrees the tip lies 5.95 mm to the right of the centre.
    const double theta = sheet_.north_degrees * std::numbers::pi / 180;
    const double s = std::sin(theta), co = std::cos(theta);
    const PdfPoint tip = offset(c, 5.95 * s, 5.95 * co);
    const PdfPoint notch = offset(c, -2.1 * s, -2.1 * co);
    // The arrow's shape turned by theta. At 0 the tip is 5.95 mm above the centre, the notch 2.1
    // below it, and the two tails 4.2 below and 2.66 to either side. The dark and the light half
    // share the edge from tip to notch.
    const PdfPoint left{c.x - 2.66 * co - 4.2 * s, c.y + 2.66 * s - 4.2 * co};
    const PdfPoint right{c.x + 2.66 * co - 4.2 * s, c.y - 2.66 * s - 4.2 * co};
    pdf_fill_color(page_, kDark);
    const PdfPoint dark_half[]{tip, left, notch};
    pdf_polygon(page_, dark_half, PdfPaint::FillAndStroke);
    pdf_fill_color(page_, kWhite);
    const PdfPoint light_half[]{tip, right, notch};
    pdf_polygon(page_, light_half, PdfPaint::FillAndStroke);
    pdf_fill_color(page_, kDark);
    // The letter follows the arrow just outside the circle but stays upright. The 1.2 mm taken off
    // makes up for text being placed by its baseline and not by its middle.
    pdf_text(page_, true, PdfAlign::Center, "N", c.x + 9.2 * s, c.y + 9.2 * co - 1.2, 8);
  }

  void scale_bar() {
    const double x0 = layout_.panel_x() + 22, top = layout_.height;
    // The metres that the panel's free width stands for. On A3 at 1:200 that is 66 mm or 13.2 m,
    // which gives a bar of 10 m, 50 mm long on paper.
    const double metres = scale_bar_metres((layout_.panel - 26) * sheet_.scale / 1000);
    const double length = metres * 1000 / sheet_.scale;
    pdf_stroke_style(page_, kDark, {}, 0.25);
    for (int i = 0; i < 4; ++i) {
      pdf_fill_color(page_, i % 2 == 0 ? kDark : kWhite);
      pdf_rect(page_, PdfPaint::FillAndStroke, x0 + i * length / 4, top - 19, length / 4, 1.6);
    }
    // The bar ends on a white quarter: the texts go back to dark.
    pdf_fill_color(page_, kDark);
    pdf_text(page_, false, PdfAlign::Center, "0", x0, top - 16, 6.5);
    // Bars shorter than a metre are labelled in centimetres, since whole metres would round them
    // away: at 1:1 on A3 the room is 0.066 m and the bar reads 5 cm.
    const std::string end = metres >= 1 ? fmt::format("{:.0f} m", metres) : fmt::format("{:.0f} cm", metres * 100);
    pdf_text(page_, false, PdfAlign::Center, end, x0 + length, top - 16, 6.5);
    pdf_text(page_, true, PdfAlign::Left, scale_text(), x0, top - 23, 8);
  }

  std::string scale_text() const {
    return fmt::format("{} 1:{:.0f} ({})", labels_.scale, sheet_.scale, paper_name(sheet_.paper));
  }

  // Returns the baseline of the first free row under the legend, so each row drawn lowers what
  // follows by 4.5 mm.
  double legend() {
    const double x = layout_.panel_x();
    pdf_fill_color(page_, kDark);
    pdf_text(page_, true, PdfAlign::Left, labels_.legend, x, layout_.height - 33, 9);
    double y = layout_.height - 38;
    if (sheet_.boundary) {
      pdf_stroke_style(page_, kBoundaryRed, kBoundaryDash, 0.5);
      pdf_line(page_, {x, y + 1.2}, {x + 8, y + 1.2});
      pdf_text(page_, false, PdfAlign::Left, labels_.plot_boundary, x + 10, y, 7.5);
      y -= kRowStep;
    }
    // Goes through the table of kinds rather than the zones, which gives each kind present one row
    // and keeps the order the same whatever the sizes of the zones.
    for (const auto& [kind, word] : Words<ZoneKind>::table) {
      if (std::ranges::none_of(sheet_.zones, [&](const ZoneEntry& zone) { return zone.kind == kind; })) continue;
      pdf_fill_color(page_, sheet_zone_kind_colour(kind));
      pdf_stroke_style(page_, darker(sheet_zone_kind_colour(kind)), {}, 0.25);
      pdf_rect(page_, PdfPaint::FillAndStroke, x, y - 0.4, 8, 3.2);
      pdf_fill_color(page_, kDark);
      pdf_text(page_, false, PdfAlign::Left, sheet_zone_kind_name(kind, sheet_.language), x + 10, y, 7.5);
      y -= kRowStep;
    }
    return y;
  }

  // Hands the height back unchanged when there is no sun result, so the area table moves up into
  // the space.
  double sun_hours_key(double y) {
    if (!sheet_.sun) return y;
    // The ramp stops 8 mm short of the panel's edge to leave room for the unit after the last
    // number.
    const double x = layout_.panel_x(), width = layout_.panel - 8;
    const std::string heading =
        fmt::format("{} ({})", labels_.hours_of_sun, sheet_day_name(sheet_.sun->days, sheet_.language));
    // From here y is the lower edge of the ramp, and the heading's baseline comes to lie about
    // 3.85 mm above it.
    y -= kRowStep;
    // The heading stands on the ramp, its descenders clear of the colours drawn after it.
    const double baseline =
        y + kRampHeight + kHelveticaDescentEm * kKeyHeadingPoints / kPdfPointsPerMm + kKeyHeadingGap;
    pdf_text(page_, false, PdfAlign::Left, fit_text(heading, false, layout_.panel, kKeyHeadingPoints), x, baseline,
             kKeyHeadingPoints);
    for (int i = 0; i < kRampCells; ++i) {
      // A quarter of an hour for each cell, from 0 to 11.75, so the hour marks below fall on the
      // edges of cells.
      const Rgb8 colour = sun_hours_colour(i / 4.0);
      pdf_fill_color(page_, {colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0});
      // Each cell is 0.05 mm too wide, so that it overlaps the next and no light seam shows
      // between them.
      pdf_rect(page_, PdfPaint::Fill, x + i * width / kRampCells, y, width / kRampCells + 0.05, kRampHeight);
    }
    pdf_stroke_style(page_, kGrey, {}, 0.2);
    pdf_rect(page_, PdfPaint::Stroke, x, y, width, kRampHeight);
    // After the ramp's colours, the texts go back to dark.
    pdf_fill_color(page_, kDark);
    for (const int hours : {0, 3, 6, 9, 12})
      pdf_text(page_, false, PdfAlign::Center, fmt::format("{}", hours), x + hours / kRampHours * width, y - 3, 6);
    pdf_text(page_, false, PdfAlign::Left, labels_.hour_unit, x + width + 2, y - 3, 6);
    // Leaves 4 mm below the baseline of the hour numbers.
    return y - 7;
  }

  // Zones are matched to the sun result by name, and the first match counts. Without a match the
  // row simply shows no hours.
  std::optional<double> zone_hours(const std::string& name) const {
    if (!sheet_.sun) return std::nullopt;
    for (const ZoneHours& zone : sheet_.sun->zones)
      if (zone.name == name) return zone.hours;
    return std::nullopt;
  }

  double area_table(double y) {
    const double x = layout_.panel_x(), width = layout_.panel;
    // Sets no colour of its own: both the legend and the sun key leave the fill dark.
    pdf_text(page_, true, PdfAlign::Left, labels_.areas, x, y - 3, 9);
    y -= 3;
    // The lowest baseline at which a zone may still be listed, chosen to keep room for the rows
    // after the list. Without credits, a last zone at 64 puts the "+ n" row at 60, the total at
    // 55.8 and the plot at 51.5, above the title block's top at 44. With credits the limit rises
    // by 2.6 mm a line, plus 5 for their heading.
    const double reserved = credit_lines().empty() ? 64 : credit_lines().size() * 2.6 + 69;
    y -= 5;
    std::size_t listed = 0;
    for (const ZoneEntry& zone : sheet_.zones) {
      if (reserved > y) break;
      pdf_fill_color(page_, sheet_zone_kind_colour(zone.kind));
      pdf_rect(page_, PdfPaint::Fill, x, y - 0.3, 1.2, 2.8);
      pdf_fill_color(page_, kDark);
      // The 36 mm taken off the name's width are for the area at the right edge and the hours,
      // which end 20 mm before it.
      pdf_text(page_, false, PdfAlign::Left, fit_text(zone.name, false, width - 36, 7.5), x + 2.4, y, 7.5);
      pdf_text(page_, false, PdfAlign::Right, format_area(zone.area_m2, sheet_.language), x + width, y, 7.5);
      if (const auto hours = zone_hours(zone.name)) {
        pdf_fill_color(page_, kGrey);
        pdf_text(page_, false, PdfAlign::Right,
                 fmt::format("{} {}", format_one_decimal(*hours, sheet_.language), labels_.hour_unit), x + width - 20,
                 y, 7);
      }
      y -= 4;
      ++listed;
    }
    if (listed < sheet_.zones.size()) {
      pdf_fill_color(page_, kGrey);
      pdf_text(page_, false, PdfAlign::Left, fmt::format("+ {}", sheet_.zones.size() - listed), x, y, 7);
      y -= 4;
    }
    if (!sheet_.zones.empty()) {
      pdf_stroke_style(page_, kGrey, {}, 0.2);
      pdf_line(page_, {x, y + 2.8}, {x + width, y + 2.8});
      double total = 0;
      // Sums all zones of the sheet, including those the list has only counted in its "+ n" row.
      for (const ZoneEntry& zone : sheet_.zones) total += zone.area_m2;
      pdf_fill_color(page_, kDark);
      draw_total_row(page_, layout_, sheet_.language, labels_.zones_in_all, true, y - 0.2, total);
      y -= kRowStep;
    }
    // The fill is dark here in either case: set just above when there are zones, or untouched
    // since the heading when there are none.
    if (sheet_.plot_area_m2) {
      draw_total_row(page_, layout_, sheet_.language, fmt::format("{} ({})", labels_.plot, labels_.indicative), false,
                     y, *sheet_.plot_area_m2);
    }
    return y;
  }

  // Wraps the credits on first use and keeps the result, because area_table needs the number of
  // lines before sources draws them, and both must agree on it.
  const std::vector<std::string>& credit_lines() {
    if (!credit_lines_) {
      credit_lines_.emplace();
      const std::size_t credits = std::min(sheet_.credits.size(), kMaxCredits);
      for (std::size_t i = 0; i < credits && credit_lines_->size() < kMaxCreditLines; ++i) {
        for (std::string& line : wrap_text(sheet_.credits[i], false, layout_.panel, 5.5)) {
          // One long credit can fill the remaining lines by itself, so the limit is tested inside
          // an entry as well as between entries.
          if (credit_lines_->size() == kMaxCreditLines) break;
          credit_lines_->push_back(std::move(line));
        }
      }
    }
    return *credit_lines_;
  }

  // Builds upwards from a last line at 50 mm, so the block grows towards the area table and never
  // into the title block. With three lines the heading stands at 57.8 and the lines at 55.2, 52.6
  // and 50.
  void sources() {
    const std::vector<std::string>& lines = credit_lines();
    if (lines.empty()) return;
    const double x = layout_.panel_x(), n = static_cast<double>(lines.size());
    pdf_fill_color(page_, kDark);
    pdf_text(page_, true, PdfAlign::Left, labels_.sources, x, n * 2.6 + 50, 7);
    pdf_fill_color(page_, kGrey);
    for (std::size_t i = 1; i <= lines.size(); ++i)
      pdf_text(page_, false, PdfAlign::Left, lines[i - 1], x, (n - static_cast<double>(i)) * 2.6 + 50, 5.5);
  }

  void title_block() {
    const double x = layout_.panel_x(), width = layout_.panel, text_x = x + 3, room = width - 6;
    pdf_stroke_style(page_, kDark, {}, 0.35);
    pdf_rect(page_, PdfPaint::Stroke, x, 10, width, 34);
    pdf_fill_color(page_, kDark);
    pdf_text(page_, true, PdfAlign::Left, fit_text(sheet_.title, true, room, 12), text_x, 37, 12);
    pdf_fill_color(page_, kGrey);
    double y = 31.5;
    // An address takes the first row and moves the others down by one: scale, date and author then
    // stand at 27.5, 23.5 and 19.5 instead of 31.5, 27.5 and 23.5. All stay above the small line
    // at 12.5.
    if (sheet_.address) {
      pdf_text(page_, false, PdfAlign::Left, fit_text(*sheet_.address, false, room, 7.5), text_x, y, 7.5);
      y = 27.5;
    }
    // Each call uses up a row, so an absent date or author leaves no gap.
    const auto info_line = [&](const std::string& text) {
      pdf_text(page_, false, PdfAlign::Left, fit_text(text, false, room, 7.5), text_x, y, 7.5);
      y -= 4;
    };
    info_line(fmt::format("{} 1:{:.0f} — {}", labels_.scale, sheet_.scale, paper_name(sheet_.paper)));
    if (sheet_.date) info_line(fmt::format("{}: {}", labels_.date, *sheet_.date));
    if (sheet_.author) info_line(fmt::format("{}: {}", labels_.drawn_by, *sheet_.author));
    pdf_text(page_, false, PdfAlign::Right, labels_.made_with, x + width - 3, 12.5, 6);
  }

  const PlanSheetContent& sheet_;
  // Must be declared before the mapping and the page, which are initialised from it; members are
  // initialised in the order of their declaration.
  SheetLayout layout_;
  const PlanSheetLabels& labels_;
  SheetMapping mapping_;
  PdfPage page_;
  std::optional<std::vector<std::string>> credit_lines_;
};

}  // namespace

// With the margins taken off, these leave a map of 302 by 277 mm on A3 and 197 by 190 mm on A4.
SheetLayout sheet_layout(Paper paper) {
  return paper == Paper::A3 ? SheetLayout{420, 297, 92} : SheetLayout{297, 210, 74};
}

std::string_view paper_name(Paper paper) { return paper == Paper::A3 ? "A3" : "A4"; }

// The scale is millimetres of ground per millimetre of paper, turned into metres and then inches:
// at 1:200, 0.2 m or about 7.874 inches.
double inches_per_paper_mm(double scale) { return scale / 1000 * kInchesPerMeter; }

// Both systems have y pointing up, so nothing is flipped. On A3 the plan's centre lands at (161,
// 148.5), and a point 10 m to its right at 1:200 lands 50 mm further, at x = 211. The inches per
// millimetre must not be zero.
PdfPoint sheet_point(const SheetMapping& mapping, Vec2 plan) {
  const SheetLayout& layout = mapping.layout;
  return {kMargin + layout.map_width() / 2 + (plan.x - mapping.centre.x) / mapping.inches_per_mm,
          kMargin + layout.map_height() / 2 + (plan.y - mapping.centre.y) / mapping.inches_per_mm};
}

// Draws in whatever fill colour the page has, so the caller sets it first. The label is shortened
// to leave 22 mm for the area.
void draw_total_row(PdfPage& page, const SheetLayout& layout, SheetLanguage language, std::string_view label, bool bold,
                    double y, double square_metres) {
  const double x = layout.panel_x();
  pdf_text(page, bold, PdfAlign::Left, fit_text(label, bold, layout.panel - 22, 7.5), x, y, 7.5);
  pdf_text(page, bold, PdfAlign::Right, format_area(square_metres, language), x + layout.panel, y, 7.5);
}

PdfPage draw_plan_sheet(const PlanSheetContent& sheet) { return SheetPainter(sheet).paint(); }

}  // namespace qm
