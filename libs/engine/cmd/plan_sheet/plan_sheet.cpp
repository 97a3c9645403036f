// The plan sheet: the garden drawn from above at a scale on one landscape page, with its zones, plot boundary,
// legend, areas and title block, as a PDF file.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/cmd/garden_outline.h"
#include "engine/cmd/plan_sheet/sheet_page.h"
#include "engine/command.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geom/aabb.h"
#include "image/encode.h"
#include "model/core/attributes.h"
#include "model/core/walk.h"
#include "model/garden/garden_project.h"
#include "model/view/units.h"
#include "render/render_image.h"

namespace qm {
namespace {

// Names the command in errors raised where no Args is at hand, as in framing.
constexpr std::string_view kCommand = "plan_sheet";
constexpr std::size_t kMaxTitleChars = 120;
constexpr std::size_t kMaxAuthorChars = 80;
constexpr std::size_t kMaxDateChars = 40;
constexpr std::size_t kMaxSheetZones = 200;
constexpr std::size_t kMaxCredits = 20;
constexpr std::uint64_t kMinDpi = 72, kMaxDpi = 300, kDefaultDpi = 150;
// Neither bound is reached by the two papers at the allowed dpi: the shortest side, 190 mm at 72
// dpi, is about 539 pixels, and the longest, 302 mm at 300 dpi, about 3567. The bounds start to
// matter when a paper size or a dpi limit changes.
constexpr std::uint32_t kMinImageSide = 16, kMaxImageSide = 8000;
constexpr double kMaxScale = 100'000;
// Must stay in ascending order, because sheet_scale takes the first entry that is large enough.
constexpr double kStandardScales[]{20, 50, 100, 200, 250, 500, 1000, 2000};
constexpr double kLargestStandardScale = 5000;
/// The room left around the framed plan, as a share of the map area.
constexpr double kFramingSlack = 1.08;
/// How far above the model the plan is seen from: 100 m.
constexpr double kEyeHeight = 3937.0078740157483;
constexpr int kJpegQuality = 88;

/// The path given, or the model file's with "-plan.pdf" for its ".qmo".
EngineResult<std::string> sheet_path(const Session& session, const Args& args) {
  std::string path;
  if (const auto given = QM_TRY(args.optional_text("path"))) {
    path = std::string(trim(*given));
  } else {
    // An unsaved model has no file to stand next to, so there is no default to build and the
    // caller must name the path.
    if (!session.document_path) return args.invalid("`path` is required until the model has been saved");
    path = *session.document_path;
    // The extension is four characters long and matched in lower case only: "garden.qmo" becomes
    // "garden-plan.pdf", while a name without that ending keeps all of its characters before the
    // suffix is added.
    if (path.size() > 3 && path.ends_with(".qmo")) path.resize(path.size() - 4);
    path += "-plan.pdf";
  }
  // Checked for the given and the derived path alike, before any drawing is done.
  if (!is_usable_path(path) || !ends_with_ignoring_ascii_case(path, ".pdf"))
    return args.invalid("`path` must be a .pdf file");
  return path;
}

/// The model's name: a document from a file is named for the file, which the sheet names without its extension, as
/// the window's plan sheet does; another keeps its own name ("Untitled", "Sample House").
std::string model_name(const Session& session) {
  return session.document_path ? file_stem_or_model(session.document_name) : session.document_name;
}

EngineResult<Paper> sheet_paper(const Args& args) {
  const std::string paper = ascii_lower(trim(QM_TRY(args.text_or("paper", "a3"))));
  if (paper == "a3") return Paper::A3;
  if (paper == "a4") return Paper::A4;
  // The message quotes at most ten characters of the value, so a long argument cannot swell the
  // error.
  return args.invalid("`paper`: {} is not a3 or a4", quoted_text(first_chars(paper, 10)));
}

EngineResult<SheetLanguage> sheet_language_arg(const Args& args) {
  const std::string lang = ascii_lower(trim(QM_TRY(args.text_or("lang", "en"))));
  // The test comes before sheet_language, so that only these three codes ever reach it from here.
  if (lang != "en" && lang != "nl" && lang != "fr") return args.invalid("`lang` is en, nl or fr");
  return sheet_language(lang);
}

/// The date line of the sheet: its first 40 characters.
EngineResult<std::optional<std::string>> plan_sheet_date(const Args& args) {
  // The date is free text: it is neither parsed nor filled in from the clock. Without one the
  // title block leaves its date line out.
  const auto date = QM_TRY(args.optional_text("date"));
  if (!date) return std::nullopt;
  return std::string(first_chars(*date, kMaxDateChars));
}

// The address kept with the whole model, used when the command is given none. A value that is not
// text, or is only blanks, counts as no address, so the title block does not reserve an empty line
// for it.
std::optional<std::string> site_address(const Model& model) {
  const AttrValue* value = lookup_attribute(model.attributes, WholeModel{}, kSiteDictionary, "address");
  const auto* text = value ? std::get_if<std::string>(&value->value) : nullptr;
  if (!text || trim(*text).empty()) return std::nullopt;
  return *text;
}

// The credits stored with the whole model, in their stored order. A missing value or one that is
// not a list gives an empty result, which makes the sheet drop its sources heading as well.
std::vector<std::string> site_credits(const Model& model) {
  const AttrValue* value = lookup_attribute(model.attributes, WholeModel{}, kSiteDictionary, "credits");
  const auto* list = value ? std::get_if<AttrValue::List>(&value->value) : nullptr;
  std::vector<std::string> credits;
  if (!list) return credits;
  for (const AttrValue& item : *list) {
    if (credits.size() == kMaxCredits) break;
    // Items that are not text are passed over and do not use up one of the 20 places.
    if (const auto* text = std::get_if<std::string>(&item.value)) credits.push_back(*text);
  }
  return credits;
}

// Reads a number stored either as a real or as a whole one, so that an area recorded as 450 counts
// just like 450.0. Text is not converted, even when it holds digits.
std::optional<double> attribute_number(const AttrValue* value) {
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<double>(&value->value)) return *number;
  if (const auto* whole = std::get_if<std::int64_t>(&value->value)) return static_cast<double>(*whole);
  return std::nullopt;
}

/// The registered area of the plot, when its group records a positive one.
std::optional<double> plot_area(const Model& model, InstanceId boundary) {
  const ComponentInstance* instance = model.root.instances.get(boundary);
  if (!instance) return std::nullopt;
  // The area is read from the definition behind the boundary's instance, not from the instance
  // itself.
  const auto area =
      attribute_number(lookup_attribute(model.attributes, instance->definition, kSiteDictionary, "area_m2"));
  // The finite test is needed besides the sign test: NaN is not <= 0 and would otherwise be
  // printed as an area.
  if (!area || !std::isfinite(*area) || *area <= 0) return std::nullopt;
  return area;
}

/// The zones shown at the top level, at most 200 in the model's order, then largest first.
std::vector<ZoneEntry> plan_zones(const Model& model) {
  std::vector<ZoneEntry> zones;
  for (const auto& [id, instance] : model.root.instances) {
    // The limit counts zones already accepted, so hidden instances and instances that are no zone
    // do not use up places.
    if (zones.size() == kMaxSheetZones) break;
    if (!instance_visible(model, instance)) continue;
    if (auto zone = zone_entry(model, instance)) zones.push_back(std::move(*zone));
  }
  // strong_order gives a total order even if an area is NaN, where a plain > would break the
  // sort's rules. The stable sort keeps zones of equal area in the model's order. The drawing
  // relies on largest first: smaller zones and their labels land on top.
  std::ranges::stable_sort(zones, [](const ZoneEntry& a, const ZoneEntry& b) {
    return std::strong_order(a.area_m2, b.area_m2) == std::strong_ordering::greater;
  });
  return zones;
}

// What the sheet is centred on and must make room for, both in model inches. The centre places the
// camera and the drawn lines; the extent only serves to choose a scale.
struct Framing {
  Vec2 centre;
  Vec2 extent;  ///< In inches.
};

/// The middle and size of what the sheet frames: the plot boundary, else the zones, else the whole model.
EngineResult<Framing> framing(const Model& model, const std::optional<std::vector<std::array<Vec2, 2>>>& boundary,
                              const std::vector<ZoneEntry>& zones) {
  Aabb2 box;
  // One NaN or infinite coordinate would spoil the whole box, so such points are left out and the
  // rest still count.
  const auto grow = [&](Vec2 point) {
    if (std::isfinite(point.x) && std::isfinite(point.y)) box.add(point);
  };
  if (boundary)
    for (const auto& [a, b] : *boundary) grow(a), grow(b);
  // The test is on the box and not on the boundary, so a boundary without a single finite point
  // also falls through to the zones, and the zones in the same way to the model's bounds.
  if (box.empty())
    for (const ZoneEntry& zone : zones)
      for (const Vec2 point : zone.outline) grow(point);
  if (box.empty()) {
    // Only x and y have to be finite here; plan_image makes its own provision for z.
    const Aabb bounds = model_bounds(model);
    if (bounds.empty() || !std::isfinite(bounds.min.x) || !std::isfinite(bounds.min.y) ||
        !std::isfinite(bounds.max.x) || !std::isfinite(bounds.max.y))
      return invalid_params(kCommand, "the model is empty: nothing to put on a plan");
    box = {{bounds.min.x, bounds.min.y}, {bounds.max.x, bounds.max.y}};
  }
  return Framing{box.center(), box.size()};
}

/// The denominator asked for, else the largest standard scale at which the framed plan fits the map area.
EngineResult<double> sheet_scale(const Args& args, const Framing& framed, const SheetLayout& layout) {
  // A scale asked for is used as it stands, without testing whether the plan fits; map_area clips
  // the lines that run past the frame.
  if (const auto scale = QM_TRY(args.optional_number("scale"))) {
    if (!std::isfinite(*scale) || *scale < 1 || *scale > kMaxScale)
      return args.invalid("`scale` is the denominator: 1…100000 (200 for 1:200)");
    return *scale;
  }
  // The smallest denominator that fits both ways: inches become metres, gain 8% of room, and are
  // divided by the millimetres of map. A plot of 40 by 30 m on A3, with a map of 302 by 277 mm,
  // needs max(143.0, 117.0), so the loop below settles on 200.
  const double need = std::max(framed.extent.x / kInchesPerMeter * kFramingSlack / layout.map_width(),
                               framed.extent.y / kInchesPerMeter * kFramingSlack / layout.map_height()) *
                      1000;
  for (const double scale : kStandardScales)
    if (scale >= need) return scale;
  return kLargestStandardScale;
}

// Pixels for a length on paper: 302 mm at 150 dpi gives 1783.46, rounded to 1783. The clamp has to
// come before the cast, as converting a double outside the integer's range is undefined.
std::uint32_t image_side(double mm, std::uint64_t dpi) {
  const double pixels = std::round(mm / 25.4 * static_cast<double>(dpi));
  return static_cast<std::uint32_t>(std::clamp(pixels, double{kMinImageSide}, double{kMaxImageSide}));
}

/// The model seen straight down over the map area, as a JPEG.
EngineResult<PdfImage> plan_image(const Model& model, const Framing& framed, const SheetLayout& layout, double scale,
                                  std::uint64_t dpi) {
  const Aabb bounds = model_bounds(model);
  // Empty or infinite heights fall back to 0, so that the eye and the target are always finite
  // points.
  const double top = bounds.empty() || !std::isfinite(bounds.max.z) ? 0 : bounds.max.z;
  const double bottom = bounds.empty() || !std::isfinite(bounds.min.z) ? 0 : bounds.min.z;
  // The projection is parallel, so the eye's height does not change sizes on paper. Up is the
  // model's y, since the view runs along z. The view height is what the map area spans at this
  // scale, so the picture matches the lines sheet_point places over it: on A3 at 1:200, 277 mm
  // stand for 55.4 m, about 2181 inches.
  const Camera camera{.eye = {framed.centre.x, framed.centre.y, top + kEyeHeight},
                      .target = {framed.centre.x, framed.centre.y, bottom},
                      .up = {0, 1, 0},
                      .projection = Projection::Parallel,
                      .fov_deg = 35,
                      .ortho_height = inches_per_paper_mm(scale) * layout.map_height()};
  const std::uint32_t width = image_side(layout.map_width(), dpi), height = image_side(layout.map_height(), dpi);
  // The picture is encoded strip by strip as it is drawn, so that a large sheet never holds all of its pixels.
  auto encoder = JpegRowEncoder::start(width, height, kJpegQuality);
  if (!encoder) return failed("plan image: {}", encoder.error().message());
  // Keeps the encoder's own error from inside the callback. It is looked at before the renderer's
  // result, so that a failure to encode is reported as one and not as a failure to draw.
  std::optional<PixelsError> encoding;
  const auto drawn = render_view_limited_strips(model, camera, width, height,
                                                [&](RgbaImage& rows, std::uint32_t) -> Result<void, PixelsError> {
                                                  auto added = encoder->add_rows(rows);
                                                  if (!added) encoding = added.error();
                                                  return added;
                                                });
  if (encoding) return failed("plan image: {}", encoding->message());
  if (!drawn) return failed("{}", drawn.error().message());
  // Finishing consumes the encoder, so it may come only after every strip has been added.
  auto jpeg = std::move(*encoder).finish();
  if (!jpeg) return failed("plan image: {}", jpeg.error().message());
  return PdfImage{std::move(*jpeg), width, height};
}

// Runs in stages that depend on each other: arguments are read first, then the model's zones and
// boundary, from which framing gives the centre and the scale. The picture is rendered with both,
// the page is drawn around it, and the file is written. The model is changed last.
CommandResult plan_sheet(Session& session, const Args& args) {
  const std::string path = QM_TRY(sheet_path(session, args));
  // Asked before the picture is rendered, so that a session that may not write files fails early.
  QM_TRY(require_file_output(session));
  const Model& model = session.model;
  PlanSheetContent sheet{.paper = QM_TRY(sheet_paper(args)), .language = QM_TRY(sheet_language_arg(args))};
  const auto dpi = QM_TRY(args.count_or("dpi", kDefaultDpi));
  if (dpi < kMinDpi || dpi > kMaxDpi) return args.invalid("`dpi` is 72…300");
  const std::string title = QM_TRY(args.text_or("title", model_name(session)));
  sheet.title = first_chars(title, kMaxTitleChars);
  // An address given wins over the one stored with the model. Its length is not cut here;
  // title_block shortens it to the width of its line.
  sheet.address = QM_TRY(args.optional_text("address"));
  if (!sheet.address) sheet.address = site_address(model);
  if (const auto author = QM_TRY(args.optional_text("author")))
    sheet.author = std::string(first_chars(*author, kMaxAuthorChars));
  sheet.date = QM_TRY(plan_sheet_date(args));

  sheet.zones = plan_zones(model);
  if (const auto boundary = find_plot_boundary(model)) {
    sheet.boundary = plot_boundary_segments(model, *boundary);
    sheet.plot_area_m2 = plot_area(model, *boundary);
  }
  const SheetLayout layout = sheet_layout(sheet.paper);
  // Needs the boundary and the zones filled in above, and the scale below needs its result.
  const Framing framed = QM_TRY(framing(model, sheet.boundary, sheet.zones));
  sheet.centre = framed.centre;
  sheet.scale = QM_TRY(sheet_scale(args, framed, layout));
  sheet.credits = site_credits(model);
  sheet.sun = find_sun_hours_result(model);
  // Without a location set, north stays at 0 and the arrow points straight up the page.
  if (model.rendering.location.is_set) sheet.north_degrees = model.rendering.location.north_angle;

  PdfImage image = QM_TRY(plan_image(model, framed, layout, sheet.scale, dpi));
  PdfDocument document = pdf_document_new(sheet.title);
  // The picture must be in the document before the page is drawn, because the page refers to it by
  // this index.
  const auto index = pdf_add_image(document, image.width, image.height, std::move(image.jpeg));
  if (!index) return failed("plan image");
  sheet.image = *index;
  PdfPage page = draw_plan_sheet(sheet);
  // A page that could not hold all of its drawing is not a plan to hand anyone.
  if (page.content_dropped || document.pages.size() >= kMaxPdfPages) return failed("page");
  pdf_add_page(document, std::move(page));

  const std::string bytes = pdf_finish(document);
  QM_TRY(write_file_output(session, path, bytes_of(bytes)));
  // Reached only once the file has been written, so an earlier failure leaves the model without a
  // record of a sheet that does not exist.
  Model& changed = model_mut(session);
  QM_TRY(assign_attribute(changed.attributes, WholeModel{}, kGardenDictionary, "plan_sheet", AttrValue{path}));
  return Json{{"path", path},
              {"scale", sheet.scale},
              {"paper", paper_name(sheet.paper)},
              {"zones", sheet.zones.size()},
              {"bytes", bytes.size()}};
}

}  // namespace

// The command's entry. It is marked as changing the model because the path of the sheet is
// recorded in an attribute. The help text spells out the dpi range, the defaults and the result's
// keys by hand, so it has to be changed together with the constants and the code above.
CommandList plan_sheet_commands() {
  return {
      {.id = "plan_sheet",
       .label = "Plan Sheet",
       .doc = R"({"path"?: "garden-plan.pdf" (default: next to the model, <name>-plan.pdf), "paper"?: "a3" | "a4" )"
              R"((landscape, default a3), "scale"?: 200 (1:200; default: the largest standard scale at which the )"
              R"(plot fits), "title"?: text (default: the model's name), "address"?: text (default: Site from Map's )"
              R"(address), "author"?: text, "date"?: text, "lang"?: "en" | "nl" | "fr", "dpi"?: 72…300 (the plan )"
              R"(image, default 150)} — the garden plan on one page as a PDF: the view from above at that scale, )"
              R"(the plot boundary, the zones with their names and areas, north arrow, scale bar, legend, area )"
              R"(table, sources and title block → {"path", "scale", "paper", "zones", "bytes"})",
       .run = plan_sheet,
       .changes_model = true,
       .writes_files = true},
  };
}

}  // namespace qm
