/*
 * Checks the plan_sheet command, which draws a garden's zones, plot boundary and a rendered image
 * on one PDF page, from its text and layout helpers up to the written file. Builders put zones, a
 * plot and a sun map straight into a Model, a TestSession runs the command and keeps the file in
 * memory, and the tests search the PDF's text. That works because the page's content stands
 * uncompressed in the file. Many runs ask for 72 dpi, the lowest allowed, which keeps the image
 * small.
 */
#include <charconv>
#include <cmath>
#include <numbers>
#include <ranges>
#include <sstream>

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "engine/cmd/plan_sheet/sheet_page.h"
#include "engine/cmd/plan_sheet/sheet_text.h"
#include "engine/tests/command_expectations.h"
#include "io/pdf/helvetica_metrics.h"
#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr double kM = kInchesPerMeter;

/// A zone group laid straight on the model's plan, whose corners are given in metres.
InstanceId put_zone(Model& model, const std::string& name, ZoneKind kind, std::vector<Vec2> corners_m,
                    const Mat4& transform = {}) {
  ZoneInfo zone{.zone_kind = kind};
  double twice_area = 0;
  for (std::size_t i = 0; i < corners_m.size(); ++i) {
    const Vec2 a = corners_m[i], b = corners_m[(i + 1) % corners_m.size()];
    // Shoelace formula: the sum is twice the signed area, so abs() below accepts corners in either
    // direction. The terrace of 5 by 2.5 m sums to 25 and gives 12.5 m².
    twice_area += a.x * b.y - b.x * a.y;
    zone.outline.push_back({a.x * kM, a.y * kM});
  }
  // The area is that of the untransformed outline; `transform` goes on the instance alone and does
  // not enter here.
  zone.plan_area = std::abs(twice_area) / 2 * kSquareInchesPerSquareMeter;
  const DefinitionId definition = put_definition(model);
  model.definitions.get_mut(definition)->name = name;
  model.definitions.get_mut(definition)->garden = std::move(zone);
  return put_instance(model, Owner::root(), definition, transform);
}

std::vector<Vec2> square_m(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

/// A group named "Plot boundary" whose edges run round a rectangle, in metres.
InstanceId put_plot_boundary(Model& model, Vec2 min_m, Vec2 max_m, std::optional<AttrValue> area = {}) {
  Entities edges;
  const std::vector<Vec3> ring = rectangle_corners({min_m.x * kM, min_m.y * kM}, {max_m.x * kM, max_m.y * kM});
  std::vector<Vec3> closed = ring;
  // Repeating the first corner makes the last side a pair like the others: five points, four
  // segments.
  closed.push_back(ring.front());
  for (std::size_t i = 0; i + 1 < closed.size(); ++i) {
    const Vec3 segment[] = {closed[i], closed[i + 1]};
    EXPECT_TRUE(draw_polyline(edges, segment));
  }
  const DefinitionId definition = put_definition(model, std::move(edges));
  model.definitions.get_mut(definition)->name = "Plot boundary";
  if (area) {
    EXPECT_TRUE(assign_attribute(model.attributes, definition, "quillmere.site", "area_m2", *area));
  }
  return put_instance(model, Owner::root(), definition);
}

/// A garden of a lawn and a terrace inside a plot of 40 by 30 metres.
Model small_garden() {
  // A lawn of 100 m² and a terrace of 12.5 m², 112.5 m² in all: the figures that later tests look
  // for.
  Model model;
  put_plot_boundary(model, {0, 0}, {40, 30});
  put_zone(model, "Front lawn", ZoneKind::Lawn, square_m(2, 2, 10));
  put_zone(model, "Terrace", ZoneKind::Terrace, {{20, 5}, {25, 5}, {25, 7.5}, {20, 7.5}});
  return model;
}

std::string sheet_text(const TestSession& s, const std::string& path) { return std::string(text_of(s.files.at(path))); }

/// The fill colour in force where `text` is drawn: the last "rg" before it.
std::string fill_before(const std::string& pdf, std::string_view text) {
  // The first occurrence counts. A text that comes more than once, such as the "(0) Tj" of both
  // scale bar and sun ramp, needs the page cut to start nearer to it.
  const std::size_t at = pdf.find(text);
  if (at == std::string::npos) return "(no such text)";
  // Searching back from the text finds the operator, and the newline before it starts the line, so
  // the whole line comes back without its newline, such as "0.15 0.15 0.15 rg".
  const std::size_t colour = pdf.rfind(" rg\n", at);
  return pdf.substr(pdf.rfind('\n', colour - 1) + 1, colour + 3 - pdf.rfind('\n', colour - 1) - 1);
}

TEST(PlanSheetText, LongTextsAreCutWithAnEllipsis) {
  const double room = text_width_mm("aaaa…", false, 10).mm + 0.01;
  EXPECT_EQ(fit_text("aaaa", false, room, 10), "aaaa");
  // The blank before the cut goes.
  EXPECT_EQ(fit_text("aaaa bbbb", false, room, 10), "aaaa…");
  // An é is two bytes in UTF-8; the cut must fall between characters, not inside one.
  EXPECT_EQ(fit_text("aaaaéééé", false, text_width_mm("aaaaé…", false, 10).mm, 10), "aaaaé…");
  EXPECT_EQ(fit_text("aaaa", false, 0.1, 10), "…");
  // Only the first 200 characters are looked at.
  EXPECT_EQ(fit_text(std::string(300, 'i'), false, 200, 10), std::string(200, 'i') + "…");

  const double line = text_width_mm("one two", false, 8).mm;
  // The line is exactly as wide as "one two", which must still fit; the double blank counts as one
  // break.
  EXPECT_EQ(wrap_text("one two  three", false, line, 8), (std::vector<std::string>{"one two", "three"}));
  // A word wider than the line gets a line of its own and is not cut.
  EXPECT_EQ(wrap_text("a unbreakable b", false, text_width_mm("a", false, 8).mm, 8),
            (std::vector<std::string>{"a", "unbreakable", "b"}));
  EXPECT_TRUE(wrap_text("  ", false, 10, 8).empty());
}

TEST(PlanSheetText, AreasHaveADecimalCommaOutsideEnglish) {
  EXPECT_EQ(format_area(1234.56, SheetLanguage::En), "1234.6 m²");
  EXPECT_EQ(format_area(1234.56, SheetLanguage::Nl), "1234,6 m²");
  EXPECT_EQ(format_area(12.5, SheetLanguage::Fr), "12,5 m²");
  EXPECT_EQ(format_area(0, SheetLanguage::En), "0.0 m²");
}

TEST(PlanSheetLayout, PlanPointsLandAtTheirScaleAroundTheMapsMiddle) {
  const SheetLayout a3 = sheet_layout(Paper::A3), a4 = sheet_layout(Paper::A4);
  // A3 lies 420 mm wide and 297 high: 277 is the height less two margins of 10, and 318 is 10 +
  // 302 and a gap of 6. For A4 it is 210 - 20 = 190 and 10 + 197 + 6 = 213.
  EXPECT_EQ((std::array{a3.map_width(), a3.map_height(), a3.panel_x()}), (std::array{302.0, 277.0, 318.0}));
  EXPECT_EQ((std::array{a4.map_width(), a4.map_height(), a4.panel_x()}), (std::array{197.0, 190.0, 213.0}));

  // At 1:200 a millimetre of paper is 0.2 m, so the 20 m steps below become 100 mm. The given plan
  // point lands on the map's middle, 10 + 302 / 2 across and 10 + 277 / 2 up.
  const SheetMapping at_200{a3, {100 * kM, 50 * kM}, inches_per_paper_mm(200)};
  const PdfPoint middle = sheet_point(at_200, {100 * kM, 50 * kM});
  EXPECT_NEAR(middle.x, 10 + 151, 1e-12);
  EXPECT_NEAR(middle.y, 10 + 138.5, 1e-12);
  const PdfPoint east = sheet_point(at_200, {120 * kM, 50 * kM}), north = sheet_point(at_200, {100 * kM, 70 * kM});
  EXPECT_NEAR(east.x - middle.x, 100, 1e-9);
  EXPECT_NEAR(north.y - middle.y, 100, 1e-9);
}

TEST(PlanSheetLayout, TotalRowsKeepTheirLabelClearOfTheArea) {
  const SheetLayout a4 = sheet_layout(Paper::A4);
  PdfPage page = pdf_page_new(297, 210);
  const std::string label(60, 'W');
  draw_total_row(page, a4, SheetLanguage::Nl, label, true, 50, 1234.56);
  const std::string fitted = fit_text(label, true, a4.panel - 22, 7.5);
  EXPECT_TRUE(fitted.ends_with("…"));
  EXPECT_LE(text_width_mm(fitted, true, 7.5).mm, a4.panel - 22);
  // The ellipsis is three bytes in UTF-8, hence size() - 3 letters, and one byte, octal 205, in
  // the font's WinAnsi encoding.
  EXPECT_THAT(page.content, HasSubstr("(" + std::string(fitted.size() - 3, 'W') + "\\205) Tj"));
  EXPECT_THAT(page.content, HasSubstr("/F2 7.5 Tf"));
  EXPECT_THAT(page.content, HasSubstr("(1234,6 m\\262) Tj"));
}

TEST(PlanSheetCommand, ArgumentsAreCheckedInTheirOrder) {
  TestSession s(small_garden());
  // The model has content, so these refusals come from the arguments. "Letter-size" shows that a
  // value is lowered and cut to ten characters before it is quoted, and 71, 301 and 100001 lie one
  // past the limits.
  expect_refusals(
      s,
      {
          {"plan_sheet", "{}", "`path` is required until the model has been saved"},
          {"plan_sheet", R"({"path": "plan.png"})", "`path` must be a .pdf file"},
          {"plan_sheet", R"({"path": "   "})", "`path` must be a .pdf file"},
          {"plan_sheet", R"({"path": ".pdf\u0000.pdf"})", "`path` must be a .pdf file"},
          {"plan_sheet", R"({"path": 3})", "`path` must be a string, got 3"},
          {"plan_sheet", R"({"path": "p.pdf", "paper": "Letter-size"})", R"(`paper`: "letter-siz" is not a3 or a4)"},
          {"plan_sheet", R"({"path": "p.pdf", "lang": "de"})", "`lang` is en, nl or fr"},
          {"plan_sheet", R"({"path": "p.pdf", "dpi": 71})", "`dpi` is 72…300"},
          {"plan_sheet", R"({"path": "p.pdf", "dpi": 301})", "`dpi` is 72…300"},
          {"plan_sheet", R"({"path": "p.pdf", "scale": 0.5})", "`scale` is the denominator: 1…100000 (200 for 1:200)"},
          {"plan_sheet", R"({"path": "p.pdf", "scale": 100001})",
           "`scale` is the denominator: 1…100000 (200 for 1:200)"},
      });
  EXPECT_THAT(TestSession().error("plan_sheet", {{"path", "p.pdf"}}),
              HasSubstr("the model is empty: nothing to put on a plan"));
  s.file_output = {};
  EXPECT_EQ(s.error("plan_sheet", {{"path", "p.pdf"}}), "this session cannot write files (no file output installed)");
  EXPECT_TRUE(s.files.empty());
}

TEST(PlanSheetCommand, TheSheetGoesBesideTheModelAndIsRecordedInIt) {
  TestSession s(small_garden());
  s.document_path = "/x/garden.qmo";
  // Without `path` the sheet is named after the document, its extension replaced by "-plan.pdf";
  // the paper is trimmed and its case ignored.
  const Json answer = s.run("plan_sheet", {{"paper", " A4 "}, {"dpi", 72}});
  EXPECT_EQ(answer["path"], "/x/garden-plan.pdf");
  EXPECT_EQ(answer["paper"], "A4");
  EXPECT_EQ(answer["zones"], 2);
  EXPECT_EQ(answer["bytes"], s.files.at("/x/garden-plan.pdf").size());
  // The path is kept as an attribute of the whole model, and the garden_setup step below reads as
  // done after it.
  EXPECT_EQ(*lookup_attribute(s.model.attributes, WholeModel{}, "quillmere.garden", "plan_sheet"),
            AttrValue{std::string("/x/garden-plan.pdf")});
  EXPECT_EQ(s.run("garden_setup")["steps"][8]["done"], true);

  EXPECT_EQ(s.run("plan_sheet", {{"path", " PLAN.PDF "}})["path"], "PLAN.PDF");
  // Undo brings back the former path, and a second undo removes the attribute, as each sheet is a
  // step of its own.
  s.run("undo");
  EXPECT_EQ(*lookup_attribute(s.model.attributes, WholeModel{}, "quillmere.garden", "plan_sheet"),
            AttrValue{std::string("/x/garden-plan.pdf")});
  s.run("undo");
  EXPECT_EQ(lookup_attribute(s.model.attributes, WholeModel{}, "quillmere.garden", "plan_sheet"), nullptr);
}

TEST(PlanSheetCommand, TheTitleIsTheModelsNameWithoutTheExtensionOfItsFile) {
  TestSession s(small_garden());
  s.document_name = "Sample House";
  s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}});
  EXPECT_THAT(sheet_text(s, "p.pdf"), HasSubstr("/Title (Sample House)"));
  // As opening a file names the document.
  s.document_path = "/x/v1.2 garden.qmo";
  // Just the last ending goes: the dot in "v1.2" must not cut the title.
  s.document_name = "v1.2 garden.qmo";
  s.run("plan_sheet", {{"dpi", 72}});
  const std::string pdf = sheet_text(s, "/x/v1.2 garden-plan.pdf");
  EXPECT_THAT(pdf, HasSubstr("/Title (v1.2 garden)"));
  EXPECT_THAT(pdf, HasSubstr("(v1.2 garden) Tj"));
}

TEST(PlanSheetCommand, TheScaleIsTheLargestStandardOneAtWhichThePlotFits) {
  struct Plot {
    Vec2 size_m;
    double scale;
  };
  // 40 m by 30 m needs 1:143 on A3; a plot past 1:2000 is drawn at 1:5000 all the same.
  for (const auto& [size, scale] : {Plot{{40, 30}, 200}, Plot{{2, 2}, 20}, Plot{{600, 100}, 5000}}) {
    Model model;
    put_plot_boundary(model, {0, 0}, size);
    TestSession s(std::move(model));
    // At 1:2000, 600 m would take 300 of the map's 302 mm, which leaves too little clearance, so
    // the scale becomes 1:5000. The 2 m plot would take 200 mm at 1:10, yet gets 1:20.
    EXPECT_EQ(s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}})["scale"], scale) << size.x;
  }
  TestSession s(small_garden());
  EXPECT_EQ(s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}, {"scale", 333}})["scale"], 333);
  EXPECT_THAT(sheet_text(s, "p.pdf"), HasSubstr("(Scale 1:333 \\(A3\\)) Tj"));
}

TEST(PlanSheetCommand, ThePageShowsTheZonesTheBoundaryAndTheImage) {
  Model model = small_garden();
  EXPECT_TRUE(assign_attribute(model.attributes, WholeModel{}, "quillmere.site", "address",
                               AttrValue{std::string("Dorpstraat 1, Gent")}));
  TestSession s(std::move(model));
  // No `dpi` is given, so the image comes at the default of 150: 302 / 25.4 × 150 = 1783.46 and
  // 277 / 25.4 × 150 = 1635.8, both rounded.
  s.run("plan_sheet", {{"path", "p.pdf"},
                       {"lang", "NL"},
                       {"title", "Tuin “Noord” – 2027"},
                       {"author", "An"},
                       {"date", std::string(50, '9')}});
  const std::string pdf = sheet_text(s, "p.pdf");
  // One JPEG of the map area at 150 dpi: 302 × 277 mm.
  EXPECT_THAT(pdf, HasSubstr("/Width 1783 /Height 1636 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"));
  // The title is in PDFDocEncoding, where octal 215 and 216 are the curly quotes and 205 is the en
  // dash; in the page's own text 205 is the ellipsis.
  EXPECT_THAT(pdf, HasSubstr("/Title (Tuin \\215Noord\\216 \\205 2027)"));
  for (const std::string text :
       {"(Front lawn) Tj", "(100,0 m\\262) Tj", "(12,5 m\\262) Tj", "(Legende) Tj", "(Perceelsgrens) Tj", "(Gazon) Tj",
        "(Terras) Tj", "(Oppervlakten) Tj", "(Totaal zones) Tj", "(112,5 m\\262) Tj", "(Schaal 1:200 \\(A3\\)) Tj",
        "(Dorpstraat 1, Gent) Tj", "(Getekend door: An) Tj", "(Gemaakt met Quillmere) Tj"})
    EXPECT_THAT(pdf, HasSubstr(text));
  EXPECT_THAT(pdf, HasSubstr("(Datum: " + std::string(40, '9') + ") Tj"));
  // The boundary in red dashes, the lawn's outline in its darker colour.
  EXPECT_THAT(pdf, HasSubstr("0.82 0.12 0.1 RG 1.417 w [8.504 3.402] 0 d"));
  // Lengths are in points, 72 to 25.4 mm: 1.417 is 0.5 mm, 0.992 is 0.35 mm, and the dashes of
  // 8.504 and 3.402 are 3 mm and 1.2 mm.
  EXPECT_THAT(pdf, HasSubstr("0.329 0.471 0.212 RG 0.992 w [] 0 d"));
  // Every text is dark or grey, the scale bar's after its white quarters too.
  for (const std::string text :
       {"(0) Tj", "(10 m) Tj", "(Schaal 1:200 \\(A3\\)) Tj", "(Legende) Tj", "(Totaal zones) Tj"})
    EXPECT_EQ(fill_before(pdf, text), "0.15 0.15 0.15 rg") << text;
  EXPECT_EQ(fill_before(pdf, "(Dorpstraat 1, Gent) Tj"), "0.42 0.42 0.42 rg");
  // No plot row without a registered area, no key without sun hours.
  EXPECT_THAT(pdf, Not(HasSubstr("Perceel (")));
  EXPECT_THAT(pdf, Not(HasSubstr("Uren zon")));
}

TEST(PlanSheetCommand, AZoneScaledAlongOneAxisCountsItsPlanArea) {
  Model model;
  // Both outlines are 100 m² in their definitions; the placing's scale makes them 2 × 100 and 3 ×
  // 100, whichever axis it is on.
  put_zone(model, "Wide", ZoneKind::Lawn, square_m(0, 0, 10), mat4_scale({2, 1, 1}));
  put_zone(model, "Tall", ZoneKind::Lawn, square_m(30, 0, 10), mat4_scale({1, 3, 1}));
  TestSession s(std::move(model));
  s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}});
  const std::string pdf = sheet_text(s, "p.pdf");
  EXPECT_THAT(pdf, HasSubstr("(200.0 m\\262) Tj"));
  EXPECT_THAT(pdf, HasSubstr("(300.0 m\\262) Tj"));
  EXPECT_THAT(pdf, HasSubstr("(500.0 m\\262) Tj"));
}

TEST(PlanSheetCommand, ThePlotRowNeedsAPositiveRegisteredArea) {
  struct Case {
    std::optional<AttrValue> area;
    bool shown;
  };
  // A real or a whole number above zero shows the row; a missing area, zero, a negative and a text
  // do not.
  const Case cases[] = {
      {AttrValue{412.25}, true}, {AttrValue{std::int64_t{400}}, true},  {{}, false}, {AttrValue{0.0}, false},
      {AttrValue{-3.0}, false},  {AttrValue{std::string("412")}, false}};
  for (const auto& [area, shown] : cases) {
    Model model;
    put_plot_boundary(model, {0, 0}, {20, 20}, area);
    TestSession s(std::move(model));
    s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}, {"lang", "fr"}});
    EXPECT_EQ(sheet_text(s, "p.pdf").find("(Parcelle \\(indicative, cadastre\\)) Tj") != std::string::npos, shown);
  }
}

TEST(PlanSheetCommand, OfManyZonesTheSheetTakesTwoHundred) {
  Model model;
  // Zone i covers i square metres; those made first are taken.
  for (int i = 1; i <= 300; ++i)
    put_zone(model, i == 1 ? "(a\\b)🌿" : fmt::format("Bed {}", i), ZoneKind::Planting,
             {{i * 20.0, 0}, {i * 20.0 + i, 0}, {i * 20.0 + i, 1}, {i * 20.0, 1}});
  TestSession s(std::move(model));
  EXPECT_EQ(s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}})["zones"], 200);
  const std::string pdf = sheet_text(s, "p.pdf");
  // Zone 1's name has characters that PDF strings escape with a backslash, and an emoji the font
  // lacks, which becomes "?".
  EXPECT_THAT(pdf, HasSubstr("(\\(a\\\\b\\)?) Tj"));
  EXPECT_THAT(pdf, HasSubstr("(Bed 200) Tj"));
  EXPECT_THAT(pdf, Not(HasSubstr("(Bed 201) Tj")));
  EXPECT_THAT(pdf, HasSubstr("(Zones in all) Tj"));
  // 1 + 2 + … + 200 = 200 × 201 / 2 = 20100, so the total covers the zones that found no row as
  // well.
  EXPECT_THAT(pdf, HasSubstr("(20100.0 m\\262) Tj"));
  // The largest come first in the table, and the rest are counted under it.
  const std::size_t more = pdf.find("(+ ");
  ASSERT_NE(more, std::string::npos);
  // The number after "(+ " is how many rows were left out. With 30 listed they would run from Bed
  // 200 down to 200 - 30 + 1 = Bed 171.
  const int listed = 200 - std::stoi(pdf.substr(more + 3));
  EXPECT_GT(listed, 20);
  EXPECT_THAT(pdf, HasSubstr(fmt::format("(Bed {}) Tj", 200 - listed + 1)));
}

TEST(PlanSheetCommand, NothingIsWrittenWhenThePageOrTheFileFails) {
  Model model;
  // An outline of four million points draws more than a page holds.
  std::vector<Vec2> ring;
  for (int i = 0; i < 4'000'000; ++i) {
    const double angle = 2 * std::numbers::pi * i / 4'000'000;
    ring.push_back({20 + 15 * std::cos(angle), 20 + 15 * std::sin(angle)});
  }
  put_zone(model, "Round", ZoneKind::Lawn, std::move(ring));
  TestSession s(std::move(model));
  EXPECT_EQ(s.error("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}}), "page");
  EXPECT_TRUE(s.files.empty());

  TestSession failing(small_garden());
  // A path in the model stands for a file that was written, so a failed write must record none.
  failing.file_output = [](const std::string&, ByteView) -> Result<std::string> { return fail("the disk is full"); };
  EXPECT_EQ(failing.error("plan_sheet", {{"path", "p.pdf"}}), "the disk is full");
  EXPECT_EQ(lookup_attribute(failing.model.attributes, WholeModel{}, "quillmere.garden", "plan_sheet"), nullptr);
}

TEST(PlanSheetCommand, TheSheetIsTheSameOnAnyNumberOfThreads) {
  const auto sheet_on = [](int threads) {
    TestSession s(small_garden());
    // A solid box gives the image something to render; the two files are then compared byte for
    // byte.
    s.box_group({8 * kM, 14 * kM, 0}, {18 * kM, 22 * kM, 6 * kM});
    with_threads(threads, [&] { s.run("plan_sheet", {{"path", "p.pdf"}}); });
    return s.files.at("p.pdf");
  };
  EXPECT_EQ(sheet_on(1), sheet_on(8));
}

/// A map of hours of sun as a measurement leaves it: a group on the tag "Sun hours" whose definition keeps the day and
/// each zone's mean hours.
void put_sun_hours_map(Model& model, std::string_view days, std::initializer_list<std::string_view> zones) {
  const DefinitionId map = put_definition(model);
  model.definitions.get_mut(map)->name = "Sun hours";
  // An entry is the hours, a tab and the zone's name; it is matched to a zone by that name.
  AttrValue::List entries;
  for (const std::string_view zone : zones) entries.push_back(AttrValue{std::string(zone)});
  EXPECT_TRUE(assign_attribute(model.attributes, map, "quillmere.sun_hours", "days", AttrValue{std::string(days)}));
  EXPECT_TRUE(assign_attribute(model.attributes, map, "quillmere.sun_hours", "zones", AttrValue{std::move(entries)}));
  const InstanceId placed = put_instance(model, Owner::root(), map);
  // The tag is what a test switches off to hide the map, so the placed group must carry it.
  model.root.instances.at_mut(placed).tag = add_tag(model.tags, "Sun hours", {255, 200, 0, 255}).value();
}

TEST(PlanSheetCommand, TheShownSunHoursMapGivesAKeyAndEachZonesHours) {
  Model model = small_garden();
  // "Elsewhere" names no zone of the garden, so a single " h) Tj" may appear, which splits the
  // page in two; the ramp's own "(h) Tj" has no blank and does not count.
  put_sun_hours_map(model, "summer", {"6.50\tFront lawn", "2.25\tElsewhere"});
  TestSession s(std::move(model));
  s.run("plan_sheet", {{"path", "en.pdf"}, {"dpi", 72}});
  const std::string en = sheet_text(s, "en.pdf");
  EXPECT_THAT(en, HasSubstr("(Hours of sun a day \\(21 June\\)) Tj"));
  EXPECT_THAT(en, HasSubstr("(6.5 h) Tj"));
  // Only a zone of the sheet has its hours shown.
  EXPECT_EQ(std::ranges::distance(std::views::split(en, std::string_view(" h) Tj"))), 2);
  for (const std::string tick : {"(0) Tj", "(3) Tj", "(6) Tj", "(9) Tj", "(12) Tj", "(h) Tj"})
    EXPECT_THAT(en, HasSubstr(tick));

  // The ramp's ticks, the table's heading and its total stay dark after the ramp's colours and the hours' grey.
  for (const std::string text : {"(0) Tj", "(12) Tj", "(h) Tj", "(Areas) Tj", "(Zones in all) Tj"})
    EXPECT_EQ(fill_before(en.substr(en.find("(Hours of sun")), text), "0.15 0.15 0.15 rg") << text;

  s.run("plan_sheet", {{"path", "nl.pdf"}, {"dpi", 72}, {"lang", "nl"}});
  EXPECT_THAT(sheet_text(s, "nl.pdf"), HasSubstr("(Uren zon per dag \\(21 juni\\)) Tj"));
  EXPECT_THAT(sheet_text(s, "nl.pdf"), HasSubstr("(6,5 u) Tj"));

  // Hiding the map's tag takes the key and the hours off the sheet.
  s.run("tag_visibility", {{"tag", "Sun hours"}, {"visible", false}});
  s.run("plan_sheet", {{"path", "hidden.pdf"}, {"dpi", 72}});
  EXPECT_THAT(sheet_text(s, "hidden.pdf"), Not(HasSubstr("Hours of sun")));
  EXPECT_THAT(sheet_text(s, "hidden.pdf"), Not(HasSubstr("(6.5 h) Tj")));
}

/// The numbers of the content line that holds `at`, in their order.
std::vector<double> numbers_of_line(const std::string& pdf, std::size_t at) {
  // `at` lies within the line wanted. Were it the first line, npos + 1 would give 0, which is its
  // start too.
  const std::size_t start = pdf.rfind('\n', at) + 1;
  std::istringstream line(pdf.substr(start, pdf.find('\n', at) - start));
  std::vector<double> numbers;
  for (std::string word; line >> word;) {
    double value = 0;
    // A word counts when the whole of it is a number: "7.5" does, "/F1" and "(21" do not. A bare
    // number within the drawn text would count as well.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc() && end == word.data() + word.size()) numbers.push_back(value);
  }
  return numbers;
}

TEST(PlanSheetCommand, TheSunKeysHeadingStandsClearOfItsRamp) {
  Model model = small_garden();
  // The days "season" give the heading "(growing season)", whose g hangs below the baseline.
  put_sun_hours_map(model, "season", {"6.50\tFront lawn"});
  TestSession s(std::move(model));
  s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}});
  const std::string pdf = sheet_text(s, "p.pdf");
  const std::size_t heading = pdf.find("(Hours of sun a day");
  ASSERT_NE(heading, std::string::npos);
  // "BT /F1 7.5 Tf x y Td (…) Tj ET": the baseline is its last number, in points.
  const double baseline = numbers_of_line(pdf, heading).back();
  // The ramp's outline is the first closed path stroked after the heading; its corners' largest y is its top.
  const std::size_t outline = pdf.find(" h\nS\n", heading);
  ASSERT_NE(outline, std::string::npos);
  // The match begins on the blank before "h", so it is still on the line with the corners: four
  // points, eight numbers.
  const std::vector<double> corners = numbers_of_line(pdf, outline);
  ASSERT_EQ(corners.size(), 8u);
  const double top = std::max({corners[1], corners[3], corners[5], corners[7]});
  // Helvetica's descenders reach 0.207 em below the baseline: "day (growing season)" must not dip into the colours.
  EXPECT_GT(baseline - 0.207 * 7.5, top);
  // And the heading stays near its ramp, under the legend's rows above it.
  EXPECT_LT(baseline - top, 7.5);
}

TEST(PlanSheetCommand, ThePanelsHeadingsStandEvenOverNothing) {
  TestSession s;
  // A plain box keeps the model from being refused as empty, though it has no zones.
  s.box_group({0, 0, 0}, {3 * kM, 2 * kM, 2 * kM});
  s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}});
  const std::string pdf = sheet_text(s, "p.pdf");
  EXPECT_NE(pdf.find("(Legend) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(Areas) Tj"), std::string::npos);
}

TEST(PlanSheetCommand, HiddenZonesStayOffTheSheet) {
  Model model = small_garden();
  // There are two ways to be hidden: the instance's own flag here, and a tag switched off below.
  // The two zones of the garden remain.
  const InstanceId hidden = put_zone(model, "Hidden bed", ZoneKind::Planting, square_m(30, 20, 5));
  model.root.instances.at_mut(hidden).hidden = true;
  const InstanceId tagged = put_zone(model, "Tagged bed", ZoneKind::Planting, square_m(30, 10, 5));
  const TagId tag = add_tag(model.tags, "Later", {0, 0, 0, 255}).value();
  EXPECT_TRUE(set_tag_visible(model.tags, tag, false));
  model.root.instances.at_mut(tagged).tag = tag;
  TestSession s(std::move(model));
  EXPECT_EQ(s.run("plan_sheet", {{"path", "p.pdf"}, {"dpi", 72}})["zones"], 2);
  EXPECT_THAT(sheet_text(s, "p.pdf"), Not(HasSubstr("bed)")));
}

}  // namespace
}  // namespace qm
