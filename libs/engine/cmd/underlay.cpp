// The base drawing: a plan or photo laid flat under the garden at true scale, to trace over.

#include <cmath>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "engine/cmd/site_geometry.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geom/vec.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/garden/garden_project.h"
#include "model/view/units.h"
#include "render/texture/decoded_texture.h"

namespace qm {
namespace {

// Turns a PNG or JPEG into a flat textured rectangle in the model, sized so that its pixels stand
// for real metres. `underlay_import` gets the bytes from a path or from base64, decodes them, has
// `metres_per_pixel` choose the scale, and checks the size and the placement before it edits
// anything. The edits then build on each other: the stored image feeds a material, the material a
// definition, and the definition an instance tagged Site. Scale and size are worked out in metres
// and turned into inches for the model.
constexpr std::string_view kDefaultImageName = "base-drawing.png";
constexpr std::string_view kBaseDrawing = "Base drawing";
// Used when neither points nor `scale` are given: an image 4000 pixels wide then gets 20 / 4000 =
// 0.005 m per pixel.
constexpr double kDefaultWidthMetres = 20;
// Both limits are inclusive and hold for width and height alike.
constexpr double kSmallestSideMetres = 0.5;
constexpr double kLargestSideMetres = 5000;
// Cuts only the name kept in the `source` attribute; `add_texture_image` is handed the full one.
constexpr std::size_t kMaxSourceChars = 200;

/// The file name of a path, where "/" and "\" both separate; the last piece before a final separator.
std::string underlay_image_name(std::string_view path) {
  // Must come first: on an empty path `path.size() - 1` wraps round to npos, which is also what
  // `find_last_of` gives, and `remove_suffix` would then run on an empty view.
  if (path.empty()) return std::string(kDefaultImageName);
  // Drops one final separator, so "plans/site/" gives "site".
  if (path.find_last_of("/\\") == path.size() - 1) path.remove_suffix(1);
  // Without a separator `find_last_of` gives npos, and npos + 1 wraps to 0, which keeps the whole
  // path.
  return std::string(path.substr(path.find_last_of("/\\") + 1));
}

/// Two pixel positions [[x1, y1], [x2, y2]]; none unless both are pairs of finite numbers.
std::optional<std::array<Vec2, 2>> parse_pixel_pair(const Json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  std::array<Vec2, 2> pair;
  for (std::size_t i = 0; i < 2; ++i) {
    const Json& pixel = value[i];
    // Entries after the second are ignored. The size is tested before the entries are indexed.
    if (!pixel.is_array() || pixel.size() < 2 || !pixel[0].is_number() || !pixel[1].is_number()) return std::nullopt;
    pair[i] = {pixel[0].get<double>(), pixel[1].get<double>()};
    if (!std::isfinite(pair[i].x) || !std::isfinite(pair[i].y)) return std::nullopt;
  }
  return pair;
}

// Tries the sources in order: two points with the distance between them, then `scale`, then the
// default width. When points are given, a `scale` beside them is read but has no effect.
// `pixel_width` must not be zero, which the caller checks.
EngineResult<double> metres_per_pixel(const Args& args, std::uint32_t pixel_width) {
  const bool has_points = args.values().contains("points");
  const bool has_distance = args.values().contains("distance");
  const auto scale = QM_TRY(args.optional_number("scale"));
  // Half a pair is refused, where it could otherwise fall through to `scale` or the default width
  // unnoticed.
  if (has_points != has_distance) return args.invalid("`points` and `distance` go together");
  if (!has_points) {
    if (!scale) return kDefaultWidthMetres / pixel_width;
    if (!std::isfinite(*scale) || *scale <= 0) return args.invalid("`scale` must be positive (metres per pixel)");
    return *scale;
  }
  const auto pixels = parse_pixel_pair(args.values()["points"]);
  if (!pixels) return args.invalid("`points` must be two pixels [[x1, y1], [x2, y2]]");
  const double apart = std::hypot((*pixels)[1].x - (*pixels)[0].x, (*pixels)[1].y - (*pixels)[0].y);
  // Keeps the divisor of the last line away from zero.
  if (apart < 1) return args.invalid("the two points must be at least a pixel apart");
  const auto distance = args.length("distance");
  if (!distance || !std::isfinite(*distance) || *distance <= 0)
    return args.invalid("`distance` must be a positive length");
  // `distance` arrives in inches, so it becomes metres first: 12.5 m between points 500 pixels
  // apart gives 0.025 m per pixel.
  return *distance / kInchesPerMeter / apart;
}

// A row-major matrix that turns about the vertical axis and then moves to `origin`. As the turn
// comes first, the local zero point lands on `origin` at any angle. Positive angles run
// counter-clockwise: at 90° the local x axis points along y.
Mat4 placement(const Vec3& origin, double rotation_degrees) {
  const double a = to_radians(rotation_degrees);
  return {
      {std::cos(a), -std::sin(a), 0, origin.x, std::sin(a), std::cos(a), 0, origin.y, 0, 0, 1, origin.z, 0, 0, 0, 1}};
}

CommandResult underlay_import(Session& session, const Args& args) {
  // The instance is added to the root below, so the command doesn't run inside an open group or
  // component.
  if (!session.edit_path.empty()) return args.invalid("close the open group or component first");
  const auto path = QM_TRY(args.optional_text("path"));
  const auto data = QM_TRY(args.optional_text("data"));

  Bytes bytes;
  std::string name;
  if (path) {
    auto read = session.file_reader(*path, kMaxFileReadBytes);
    if (!read) return args.invalid("`path`: {}", read.error().message);
    bytes = *std::move(read);
    name = underlay_image_name(*path);
  } else if (data) {
    auto decoded = base64_decode(*data);
    if (!decoded) return args.invalid("`data` is not valid base64 (or too large)");
    bytes = *std::move(decoded);
    name = QM_TRY(args.text_or("name", kDefaultImageName));
  } else {
    return args.invalid("`path` or `data` (a PNG or JPEG image) is required");
  }

  // Decoding serves to get the size and the mean colour. What goes into the model is the encoded
  // `bytes`, so they are moved away only after this.
  const auto image = decode_texture_image(bytes);
  if (!image) return args.invalid("the image can't be read: {}", image.error().message());
  const std::uint32_t w = image->file_width, h = image->file_height;
  // Also guards the division by the width in `metres_per_pixel`.
  if (w == 0 || h == 0) return args.invalid("the image is empty");

  const double scale = QM_TRY(metres_per_pixel(args, w));
  const double width = w * scale, height = h * scale;
  // A negated range test, so that NaN counts as out of range too.
  const auto out_of_range = [](double side) { return !(side >= kSmallestSideMetres && side <= kLargestSideMetres); };
  if (out_of_range(width) || out_of_range(height)) {
    return args.invalid("that makes the image {:.1f} × {:.1f} m; check the points and the distance", width, height);
  }
  const Vec3 origin = QM_TRY(args.point_or("origin", {0, 0, 0}));
  const double rotation = QM_TRY(args.number_or("rotation", 0));
  if (!std::isfinite(rotation)) return args.invalid("`rotation` must be a number of degrees");
  const Mat4 transform = placement(origin, rotation);
  // The rotation is known to be finite by now, so a bad matrix is put down to `origin`.
  if (!mat4_is_finite(transform)) return args.invalid("`origin` out of range");

  Model& model = model_mut(session);
  QM_TRY(add_garden_tags(model));
  const std::string stored = QM_TRY(add_texture_image(model, name, std::move(bytes)));
  const double width_in = width * kInchesPerMeter, height_in = height * kInchesPerMeter;
  const MaterialId material = QM_TRY(add_material(model.materials, free_material_name(model.materials, kBaseDrawing),
                                                  image->mean_colour.with_alpha(255)));
  // The texture is given the same size in inches as the rectangle made next, so that one copy of
  // the image covers it.
  QM_TRY(set_material_texture(
      model.materials, material,
      Texture{.image = stored, .width = width_in, .height = height_in, .pixel_width = w, .pixel_height = h}));

  const DefinitionId group = QM_TRY(flat_photo_definition(session, kBaseDrawing, width_in, height_in, material));

  // Fetched again because `flat_photo_definition` has worked on the session in between; `model`
  // isn't used after that call.
  Model& placed = model_mut(session);
  const InstanceId instance = QM_TRY(add_instance(placed, Owner::root(), group, transform));
  const auto site = find_tag(placed.tags, "Site");
  if (!site) return failed("tag Site");
  QM_TRY(set_entity_tag(placed, Owner::root(), instance, *site));
  // The attributes sit on the definition, not on the instance, so instances of the same definition
  // share them.
  QM_TRY(assign_attribute(placed.attributes, group, "quillmere.underlay", "scale_m_per_px", AttrValue{scale}));
  QM_TRY(assign_attribute(placed.attributes, group, "quillmere.underlay", "source",
                          AttrValue{std::string(first_chars(name, kMaxSourceChars))}));
  // `group` is the id of the placed instance, and the sizes are in metres although the model was
  // given inches.
  return Json{{"group", id_text(instance)},
              {"width", width},
              {"height", height},
              {"scale", std::isfinite(scale) ? Json(scale) : Json(nullptr)}};
}

}  // namespace

CommandList underlay_commands() {
  return {
      {.id = "underlay_import",
       .label = "Import Base Drawing",
       .doc = R"({"path": "plan.png" | "data": base64 PNG/JPEG, "name"?: "plan.png", "points"?: [[x1, y1], [x2, y2]] )"
              R"((two pixels of the image, from its top-left corner), "distance"?: length between them ("12.5m"), )"
              R"("scale"?: metres per pixel (instead of points), "origin"?: [x, y, z] (where the image's lower-left )"
              R"(corner goes, default the origin), "rotation"?: degrees counter-clockwise} — the image flat on the )"
              R"(ground at true scale, in a group "Base drawing" on tag Site; without points or scale it is 20 m )"
              R"(wide → {"group", "width", "height" (metres), "scale" (metres per pixel)})",
       .run = underlay_import,
       .changes_model = true},
  };
}

}  // namespace qm
