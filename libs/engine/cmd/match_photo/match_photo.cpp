// Matching the view to a photo: loading it, laying lines along the model's axes in it, and keeping it with a scene.

#include "engine/cmd/match_photo/match_photo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "engine/command.h"
#include "engine/lengths.h"
#include "engine/results.h"
#include "engine/session.h"
#include "engine/view/transition.h"
#include "io/records/match_photo.h"
#include "io/records/values.h"
#include "json/convert.h"
#include "json/member.h"
#include "model/core/names.h"
#include "model/core/texture_images.h"
#include "model/view/scenes.h"
#include "render/camera/view.h"
#include "render/texture/decoded_texture.h"

namespace qm {
namespace {

// 64 × 1,048,576 = 67,108,864 bytes. photo_too_large shifts it back by 20 bits to print 64 MiB, so
// the limit should stay a whole number of MiB.
constexpr std::size_t kMaxPhotoBytes = std::size_t{64} << 20;
constexpr std::uint32_t kMaxPhotoSide = 32'768;
// Photo points run from 0 to 1 inside the picture, but marks may lie well outside it, up to 100
// times its width or height from the corner.
constexpr double kMaxPhotoCoordinate = 100;
constexpr double kMaxLengthInches = 1e9;
constexpr double kMinGridSpacing = 0.001;      // Inches.
constexpr double kMaxGridSpacing = 1'000'000;  // Inches.
constexpr std::size_t kMaxSceneNumber = 9999;
constexpr std::string_view kNotEditing = "not matching a photo (Camera > Match New Photo)";
constexpr std::string_view kNoPhotos = "the model has no matched photos";
constexpr SceneProperties kWholeView{true, true, true, true, true, true, true};

// Availability.

bool has_photo_scene(const Session& session) {
  return std::ranges::any_of(session.model.scenes.list,
                             [](const Scene& scene) { return scene.match_photo.has_value(); });
}

// An empty Refusal lets the command run; one with text turns it down and tells the user why.
Refusal editing_check(const Session& session) {
  return session.match_photo_edit ? Refusal() : Refusal(std::string(kNotEditing));
}

Refusal photo_scene_check(const Session& session) {
  return has_photo_scene(session) ? Refusal() : Refusal(std::string(kNoPhotos));
}

// For commands that work on the edit in progress and otherwise on a scene's photo, so either one
// is enough.
Refusal editing_or_photo_check(const Session& session) {
  return session.match_photo_edit || has_photo_scene(session) ? Refusal() : Refusal(std::string(kNoPhotos));
}

// Reading the marks.

bool is_photo_number(const Json& value) {
  // The limit is on the magnitude, so -0.2, a little left of or above the photo, is accepted.
  return value.is_number() && std::isfinite(value.get<double>()) &&
         std::abs(value.get<double>()) <= kMaxPhotoCoordinate;
}

EngineResult<Vec2> parse_photo_point(std::string_view command, std::string_view name, const Json& value) {
  if (value.is_array() && value.size() == 2 && is_photo_number(value[0]) && is_photo_number(value[1])) {
    return Vec2{value[0].get<double>(), value[1].get<double>()};
  }
  return invalid_params(command, fmt::format("`{}` must be a photo point [u, v] (0…1 from the top-left corner), got {}",
                                             name, value_preview(value)));
}

EngineResult<VanishingLines> parse_lines(std::string_view command, std::string_view name, const Json& value) {
  // The outer shape is checked in full before anything is indexed, so value[l][e] below always
  // exists. The points themselves are left to parse_photo_point.
  const auto is_line = [](const Json& line) { return line.is_array() && line.size() == 2; };
  if (!value.is_array() || value.size() != 2 || !is_line(value[0]) || !is_line(value[1])) {
    return two_lines_error(command, name, value);
  }
  VanishingLines lines;
  for (std::size_t l = 0; l < 2; ++l) {
    // The first index is the line and the second its end: in [[[0.1,0.4],[0.9,0.3]], …] the point
    // (0.9, 0.3) lands in lines[0][1].
    for (std::size_t e = 0; e < 2; ++e) lines[l][e] = QM_TRY(parse_photo_point(command, name, value[l][e]));
  }
  return lines;
}

// Gives one of three kinds of answer: the centre, a point worked out from the vanishing points, or
// a fixed point. Words are trimmed and lowercased first. Anything that is not text is read as a
// point, so a wrong type is reported as a bad photo point.
EngineResult<PrincipalPoint> parse_principal_point(std::string_view command, const Json& value) {
  if (value.is_string()) {
    const std::string word = ascii_lower(trim(text_or_empty(value)));
    if (word == "center" || word == "centre") return PrincipalAtCenter{};
    if (word == "vanishing_points" || word == "auto" || word == "orthocenter") return PrincipalFromVanishingPoints{};
    return invalid_params(command, R"(`principal_point` must be "center", "vanishing_points" or [u, v])");
  }
  return PrincipalFixed{QM_TRY(parse_photo_point(command, "principal_point", value))};
}

/// A positive length of at most 1e9 inches, from a number of inches or a length text.
std::optional<double> positive_length(const Json& value, LengthUnit unit) {
  // Stays empty until a readable length is found, so a wrong type, an unreadable text and a length
  // of zero or less all end in the same empty answer. A plain number is taken as inches; `unit` is
  // passed only to the parser for texts.
  std::optional<double> inches;
  if (value.is_number()) {
    const double number = value.get<double>();
    if (std::isfinite(number) && std::abs(number) <= kMaxLengthInches) inches = number;
  } else if (value.is_string()) {
    if (const auto parsed = parse_length(text_or_empty(value), unit)) inches = *parsed;
  }
  if (inches && *inches > 0) return inches;
  return std::nullopt;
}

EngineResult<PhotoScale> parse_scale(std::string_view command, const Json& scale, LengthUnit unit) {
  // A distance settles the scale by itself, so when it is present any axis, point or length beside
  // it is not read.
  if (json::member(scale, "distance"))
    return PhotoDistance{QM_TRY(read_scale_length(scale, "distance", command, unit))};
  const Json* axis_word = json::member(scale, "axis");
  const auto axis = axis_word && axis_word->is_string() ? parse_axis_word(text_or_empty(*axis_word)) : std::nullopt;
  if (!axis) {
    return invalid_params(
        command,
        R"(`scale` needs {"distance": length} or {"axis": "red"|"green"|"blue", "point": [u, v], "length": length})");
  }
  const Json* point = json::member(scale, "point");
  // A missing point is passed on as null, which parse_photo_point refuses with a message that
  // names `scale.point`.
  const Vec2 at = QM_TRY(parse_photo_point(command, "scale.point", point ? *point : Json()));
  const double length = QM_TRY(read_scale_length(scale, "length", command, unit));
  return PhotoReference{*axis, at, length};
}

/// The photo with the marks and settings that the arguments give; every argument is checked before any is kept.
EngineResult<MatchPhoto> apply_photo_arguments(std::string_view command, MatchPhoto photo, const Json& arguments,
                                               LengthUnit unit) {
  // Null counts as no arguments at all and leaves the photo unchanged. The photo is the function's
  // own copy, so a failure further down cannot leave the caller with half of the new marks.
  if (!arguments.is_object() && !arguments.is_null()) return invalid_params(command, "parameters must be an object");
  // Pairs each axis word with the member it sets, so the three axes share one loop and follow the
  // same rules.
  constexpr std::array<std::pair<std::string_view, std::optional<VanishingLines> MatchPhoto::*>, 3> kAxes{
      {{"red", &MatchPhoto::red}, {"green", &MatchPhoto::green}, {"blue", &MatchPhoto::blue}}};
  for (const auto& [name, lines] : kAxes) {
    if (const Json* value = json::member(arguments, name)) {
      // A missing axis keeps its lines, while an explicit null removes them.
      photo.*lines = value->is_null() ? std::nullopt : std::optional(QM_TRY(parse_lines(command, name, *value)));
    }
  }
  // Null means the same as missing here, because a photo always has an origin. The horizon below
  // is optional, so there null clears it.
  if (const Json* origin = json::member(arguments, "origin"); origin && !origin->is_null()) {
    photo.origin = QM_TRY(parse_photo_point(command, "origin", *origin));
  }
  if (const Json* horizon = json::member(arguments, "horizon")) {
    if (horizon->is_null()) {
      photo.horizon.reset();
    } else if (is_photo_number(*horizon)) {
      photo.horizon = horizon->get<double>();
    } else {
      return invalid_params(command,
                            fmt::format("`horizon` must be a photo height v, got {}", value_preview(*horizon)));
    }
  }
  if (const Json* principal = json::member(arguments, "principal_point"); principal && !principal->is_null()) {
    photo.principal_point = QM_TRY(parse_principal_point(command, *principal));
  }
  const Args args(command, arguments, unit);
  if (const auto fov = QM_TRY(args.optional_number("fov"))) {
    // The negated test also turns away NaN, which would pass a plain check for being too small or
    // too large.
    if (!(*fov >= kMinFovDeg && *fov <= kMaxFovDeg)) return args.invalid("`fov` must be 1…120 degrees");
    photo.fov_deg = *fov;
  }
  if (const Json* turns = json::member(arguments, "axes_turns"); turns && !turns->is_null()) {
    const auto count = parse_count_value(*turns);
    if (!count || *count > 3) return axes_turns_error(command, *turns);
    // The count is 0 to 3 by now, so the narrowing cast loses nothing.
    photo.axes_turns = static_cast<std::uint8_t>(*count);
  }
  if (const Json* scale = json::member(arguments, "scale"); scale && !scale->is_null()) {
    photo.scale = QM_TRY(parse_scale(command, *scale, unit));
  }
  return photo;
}

// The edit.

/// The marks of a new photo: red and green lines along a box seen from a usual height.
MatchPhoto default_match_photo(std::uint32_t width, std::uint32_t height) {
  const Camera camera{.eye = {-380, -460, 170}, .target = {60, 60, 50}, .up = kUnitZ, .fov_deg = 40};
  // Sizes of zero are raised to 1 because photo_point divides by the view's width and height.
  const Projector view({.camera = camera, .width = std::max(width, 1u), .height = std::max(height, 1u)});
  const auto photo_point = [&](const Vec3& p) {
    const auto seen = world_to_screen(view, p);
    // Pixels are divided by the view's size to get photo points: x = 480 in a view 1920 wide
    // becomes 0.25. A point the view cannot show falls back to the middle of the photo.
    return seen ? Vec2{seen->pixel.x / view.width, seen->pixel.y / view.height} : Vec2{0.5, 0.5};
  };
  const auto lines = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    return VanishingLines{{{photo_point(a), photo_point(b)}, {photo_point(c), photo_point(d)}}};
  };
  // The view angle equals that of the camera above, so the starting marks and the starting angle
  // describe the same view.
  MatchPhoto photo{.width_px = width, .height_px = height, .fov_deg = 40};
  // Both lines run from x = 15 to x = 150, one on the ground and one 150 inches up. They are
  // parallel in the model, so where they meet in the photo is the red vanishing point. The green
  // pair does the same along y.
  photo.red = lines({15, 0, 0}, {150, 0, 0}, {15, 0, 150}, {150, 0, 150});
  photo.green = lines({0, 15, 0}, {0, 150, 0}, {0, 15, 150}, {0, 150, 150});
  photo.origin = photo_point({0, 0, 0});
  return photo;
}

/// Solves the edit again. Only the view follows: the edit is not the model, so nothing derived from geometry is redone.
void solve_photo_edit(Session& session) {
  // There must be an edit, as the pointer is followed unchecked; callers test it or have just
  // created one.
  MatchPhotoEdit& edit = *session.match_photo_edit;
  if (auto solve = solve_match_photo(edit.photo)) {
    edit.photo.solution = PhotoSolution{solve->camera, solve->focal, solve->principal};
    set_view_camera(session, solve->camera);
    // Moved out last, because the stored solution and the camera are read from it in the lines
    // before.
    edit.solve = *std::move(solve);
  } else {
    edit.solve = std::unexpected(match_photo_error_text(solve.error()));
    // A failed solve leaves the camera where it is but drops the old solution, which belonged to
    // marks that have since changed.
    edit.photo.solution.reset();
  }
  ++session.revision;
}

/// The last path component, when it is a plain file name.
std::optional<std::string> plain_file_name(std::string_view path) {
  // When there is no separator, find_last_of gives npos, and adding 1 wraps it to 0, so the whole
  // text is the name. "pics/house.jpg" gives "house.jpg", while "pics/" gives an empty name and so
  // nothing.
  const std::string_view name = path.substr(path.find_last_of("/\\") + 1);
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name) || has_controls(name)) return std::nullopt;
  return std::string(name);
}

std::string stem_of(std::string_view name, std::string_view fallback) {
  const auto file = plain_file_name(name);
  if (!file) return std::string(fallback);
  const std::size_t dot = file->find_last_of('.');
  // Only the last extension goes: "house.front.jpg" becomes "house.front". A name whose only dot
  // comes first, such as ".jpg", is kept whole, since cutting it would leave nothing.
  return dot == std::string::npos || dot == 0 ? *file : file->substr(0, dot);
}

CommandFailure photo_too_large(const Args& args) {
  return args.invalid("the photo is larger than {} MiB", kMaxPhotoBytes >> 20);
}

// Reads from `path` when both sources are given and puts a name for the photo into `name`. The
// name is set only on success, so callers must not use it after an error.
EngineResult<Bytes> photo_bytes(const Session& session, const Args& args, std::string& name) {
  const auto path = QM_TRY(args.optional_text("path"));
  const auto data = QM_TRY(args.optional_text("data"));
  if (path) {
    auto bytes = session.file_reader(*path, kMaxPhotoBytes);
    if (!bytes && bytes.error().too_large) return photo_too_large(args);
    if (!bytes) return args.invalid("{}", bytes.error().message);
    // A path with no usable file name still gives a photo, simply called "photo".
    name = plain_file_name(*path).value_or("photo");
    return *std::move(bytes);
  }
  if (!data) return args.invalid("`path` (an image file) or `data` (base64) is required");
  // A text too long for 64 MiB of bytes is refused for its size, whatever it holds.
  auto bytes = base64_decode(*data, 2 * kMaxBase64Length);
  if (!bytes && data->size() > 2 * kMaxBase64Length) return photo_too_large(args);
  if (!bytes) return args.invalid("`data` is not valid base64");
  name = QM_TRY(args.text_or("name", "photo.png"));
  return *std::move(bytes);
}

// Shared by the commands that start or change an edit. A photo that does not solve is not a
// failure of the command: the answer then carries `solved` false and the reason in `error`, and
// the user can go on moving lines.
CommandResult answer_edit(Session& session) {
  solve_photo_edit(session);
  return edit_state_to_json(*session.match_photo_edit);
}

CommandResult match_photo_new(Session& session, const Args& args) {
  std::string name;
  Bytes bytes = QM_TRY(photo_bytes(session, args, name));
  // Base64 text is let through up to twice kMaxBase64Length, so what it decodes to has to be
  // measured here as well.
  if (bytes.size() > kMaxPhotoBytes) return photo_too_large(args);
  const auto decoded = decode_texture_image(bytes);
  if (!decoded) return args.invalid("the photo can't be read: {}", decoded.error().message());
  // At least 1 on each side, so later divisions by the photo's size have no zero to meet.
  const std::uint32_t width = std::max(decoded->file_width, 1u), height = std::max(decoded->file_height, 1u);
  if (width > kMaxPhotoSide || height > kMaxPhotoSide) {
    return args.invalid("the photo is {}×{} pixels (at most {} per side)", width, height, kMaxPhotoSide);
  }
  // The caller's marks are laid over the default ones. This is the last step that can refuse the
  // photo, and the session is changed only after it.
  const MatchPhoto photo =
      QM_TRY(apply_photo_arguments(args.command(), default_match_photo(width, height), args.values(), args.unit()));

  // A scene transition still running would go on moving the camera away from the solved view.
  session.scene_transition.reset();
  // Starting a new photo while another is being edited keeps the camera from before the first one,
  // so cancelling returns to the user's own view and not to an earlier matched one.
  const Camera before = session.match_photo_edit ? session.match_photo_edit->camera_before : session.model.camera;
  const ImageBytes image(std::move(bytes));
  session.match_photo_edit = std::make_shared<MatchPhotoEdit>(MatchPhotoEdit{
      .photo = photo, .name = name, .camera_before = before, .image = image, .texture_key = photo_texture_key(image)});
  return answer_edit(session);
}

CommandResult match_photo_edit(Session& session, const Args& args) {
  const std::size_t index = QM_TRY(resolve_photo_scene(args.command(), session, args.values()));
  // Taken before the scene is activated, since that moves the camera and cancelling must bring
  // this view back.
  const Camera before = session.model.camera;
  QM_TRY(begin_scene_activation(session, index, SceneChange::Jump));
  // Looked up only after the activation, and copied into the edit, so the scene's own photo stays
  // as it is until match_photo_done.
  const MatchPhoto& photo = *session.model.scenes.list.at(index).match_photo;
  auto edit = std::make_shared<MatchPhotoEdit>(
      MatchPhotoEdit{.scene = index, .photo = photo, .name = photo.image, .camera_before = before});
  // If the model has no image of that name, the edit goes on without one: the lines can still be
  // moved and solved.
  if (const ImageBytes* bytes = texture_image_by_name(session.model, photo.image)) {
    edit->image = *bytes;
    edit->texture_key = photo_texture_key(*bytes);
  }
  session.match_photo_edit = std::move(edit);
  return answer_edit(session);
}

CommandResult match_photo_set_lines(Session& session, const Args& args) {
  if (!session.match_photo_edit) return failed("not matching a photo");
  MatchPhotoEdit& edit = *session.match_photo_edit;
  // Assigned only when all arguments are good; on an error QM_TRY returns first and the marks stay
  // as they were.
  edit.photo = QM_TRY(apply_photo_arguments(args.command(), edit.photo, args.values(), args.unit()));
  return answer_edit(session);
}

// Unlike the commands that answer with the edit state, this one reports an unsolvable photo as a
// failure. An edit in progress is used unless a scene is named.
CommandResult match_photo_solve(Session& session, const Args& args) {
  if (session.match_photo_edit && !args.has("scene")) {
    solve_photo_edit(session);
    const auto& solve = session.match_photo_edit->solve;
    if (!solve) return failed("Match Photo: {}", solve.error());
    return photo_solve_to_json(*solve);
  }
  const std::size_t index = QM_TRY(resolve_photo_scene(args.command(), session, args.values()));
  // Solved from the scene's stored marks. The camera moves to the result, but the solution saved
  // with the scene is not rewritten.
  const auto solve = solve_match_photo(*session.model.scenes.list[index].match_photo);
  if (!solve) return failed("Match Photo: {}", match_photo_error_text(solve.error()));
  set_view_camera(session, solve->camera);
  return photo_solve_to_json(*solve);
}

// Works on a copy and answers with it, so settings that are not given keep their values and one
// bad setting stops them all from being applied.
EngineResult<PhotoDisplay> read_display(const Args& args, PhotoDisplay display) {
  if (const auto opacity = QM_TRY(args.optional_number("opacity"))) {
    if (!(*opacity >= 0 && *opacity <= 1)) return args.invalid("`opacity` must be 0…1");
    display.opacity = static_cast<float>(*opacity);
  }
  if (const Json* word = args.find("grid")) {
    const auto grid = word->is_string() ? parse_photo_grid_word(text_or_empty(*word)) : std::nullopt;
    if (!grid) return args.invalid(R"(`grid` must be "none", "ground", "walls" or "all")");
    display.grid = *grid;
  }
  if (const Json* spacing = args.find("grid_spacing")) {
    const auto inches = parse_length_value(*spacing, args.unit());
    // The lower limit itself is refused: a spacing of 0.001 inches fails, while 0.002 passes. The
    // test is negated so that NaN fails as well.
    if (!inches || !(*inches > kMinGridSpacing && *inches <= kMaxGridSpacing)) {
      return grid_spacing_error(args.command(), *spacing);
    }
    display.grid_spacing = *inches;
  }
  display.show_model = QM_TRY(args.flag_or("show_model", display.show_model));
  display.show_photo = QM_TRY(args.flag_or("show_photo", display.show_photo));
  return display;
}

CommandResult match_photo_settings(Session& session, const Args& args) {
  if (session.match_photo_edit && !args.has("scene")) {
    MatchPhotoEdit& edit = *session.match_photo_edit;
    // These settings belong to the edit and reach the scene only when match_photo_done stores the
    // photo.
    edit.photo.display = QM_TRY(read_display(args, edit.photo.display));
    bump_revisions(session);
    return photo_display_to_json(edit.photo.display);
  }
  const std::size_t index = QM_TRY(resolve_photo_scene(args.command(), session, args.values()));
  const PhotoDisplay display = QM_TRY(read_display(args, session.model.scenes.list[index].match_photo->display));
  bump_revisions(session);
  // model_mut is called only for a real change, so setting the values already in force does not
  // ask for a writable model.
  if (display != session.model.scenes.list[index].match_photo->display) {
    model_mut(session).scenes.list[index].match_photo->display = display;
  }
  return photo_display_to_json(display);
}

/// The first of "name", "name 2", "name 3", … that no scene has.
std::string free_scene_name(std::span<const Scene> scenes, const std::string& name) {
  // With "Beach" and "Beach 2" taken, the answer is "Beach 3". Once the numbers up to 9999 are
  // used up, next_scene_name picks the name instead.
  if (!find_scene(scenes, name)) return name;
  for (std::size_t n = 2; n <= kMaxSceneNumber; ++n) {
    std::string numbered = fmt::format("{} {}", name, n);
    if (!find_scene(scenes, numbered)) return numbered;
  }
  return next_scene_name(scenes);
}

CommandResult match_photo_done(Session& session, const Args& args) {
  const auto name = QM_TRY(args.optional_text("name"));
  if (!session.match_photo_edit) return failed("not matching a photo");
  // A copy, because the session's edit is reset at the end while its parts are still needed until
  // then.
  const MatchPhotoEdit edit = *session.match_photo_edit;
  if (!edit.solve) return failed("Match Photo: the photo is not matched yet: {}", edit.solve.error());

  // Done before the scene is stored: insert_scene below gets no camera from here, so the view has
  // to show the solved one already.
  set_view_camera(session, edit.solve->camera);
  bump_revisions(session);
  Model& model = model_mut(session);
  const auto matches_scene = [&] {
    // Scenes can be removed or reordered during an edit, so the remembered index is trusted only
    // if it is in range and the scene there still has a photo with the same image. Otherwise the
    // photo is stored as a new scene.
    if (!edit.scene || *edit.scene >= model.scenes.list.size() || edit.photo.image.empty()) return false;
    const auto& stored = model.scenes.list[*edit.scene].match_photo;
    return stored && stored->image == edit.photo.image;
  };

  std::size_t index = 0;
  if (matches_scene()) {
    index = *edit.scene;
    Scene& scene = model.scenes.list[index];
    scene.camera = edit.solve->camera;
    scene.match_photo = edit.photo;
    model.scenes.selected = index;
  } else {
    std::string key;
    // An image the model already holds under this name is used again, so storing the photo does
    // not add a second copy. Only otherwise are the edit's own bytes added, under the key that
    // add_texture_image returns.
    if (!edit.photo.image.empty() && texture_image_by_name(model, edit.photo.image)) {
      key = edit.photo.image;
    } else if (edit.image) {
      key = QM_TRY(add_texture_image(model, edit.name, **edit.image));
    } else {
      return args.invalid("the photo has no image");
    }
    // A name given by the caller comes first, then the photo's file name without its extension,
    // and "Photo" when neither leaves anything usable.
    const std::string base = tidy_name(name ? *name : stem_of(edit.name, "Photo")).value_or("Photo");
    const std::string scene_name = free_scene_name(model.scenes.list, base.empty() ? "Photo" : base);
    index = QM_TRY(insert_scene(model, scene_name, kWholeView, std::nullopt));
    MatchPhoto stored = edit.photo;
    // The edit of a new photo may carry no image name yet, so the key is what ties the stored
    // scene to its picture.
    stored.image = key;
    model.scenes.list[index].match_photo = std::move(stored);
  }
  session.match_photo_edit.reset();
  return Json{{"scene", index}, {"name", session.model.scenes.list[index].name}};
}

CommandResult match_photo_cancel(Session& session, const Args&) {
  // The exchange ends the edit first and keeps it alive locally, so its saved camera can still be
  // read. With no edit there is nothing to restore.
  if (const auto edit = std::exchange(session.match_photo_edit, nullptr)) set_view_camera(session, edit->camera_before);
  bump_revisions(session);
  return Json::object();
}

// Goes to a solved view without solving again. An edit in progress is used unless a scene is
// named; going to a scene also makes it the selected one.
CommandResult zoom_to_photo(Session& session, const Args& args) {
  Camera camera;
  if (session.match_photo_edit && !args.has("scene")) {
    const auto& solve = session.match_photo_edit->solve;
    if (!solve) return failed("Match Photo: the photo is not matched yet");
    camera = solve->camera;
  } else {
    const std::size_t index = QM_TRY(resolve_photo_scene(args.command(), session, args.values()));
    const Scene& scene = session.model.scenes.list[index];
    // A photo saved without a solution falls back to the scene's own camera, so the command still
    // has a view to show.
    camera = scene.match_photo->solution ? scene.match_photo->solution->camera : scene.camera;
    session.model.scenes.selected = index;
    bump_revisions(session);
  }
  set_view_camera(session, camera);
  return camera_to_json(camera);
}

CommandResult match_photo_listing(Session& session, const Args&) {
  Json photos = Json::array();
  const auto& scenes = session.model.scenes.list;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    // Scenes without a photo give no entry, but the index counts all scenes, so it can be passed
    // back as `scene`.
    if (auto entry = match_photo_entry_json(i, scenes[i])) photos.push_back(*std::move(entry));
  }
  return Json{{"editing", session.match_photo_edit ? edit_state_to_json(*session.match_photo_edit) : Json()},
              {"photos", photos}};
}

/// A 64-bit digest of bytes, eight at a time.
std::uint64_t digest64(ByteView bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const auto mix = [](std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
  };
  // The length seeds the digest, because the tail is padded with zeros: the bytes {1} and {1, 0}
  // both give a tail of 1 and differ only through their sizes.
  std::uint64_t h = bytes.size() * kMultiplier;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    // Copied with memcpy because the bytes need not be aligned for a 64-bit read. The word takes
    // the machine's byte order, so the digest can differ between platforms of different
    // endianness.
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // Each step multiplies the running value and adds the offset, so the same words in another
    // order lead to another digest.
    h = (h ^ mix(word * kMultiplier)) * kMultiplier + i;
  }
  std::uint64_t tail = 0;
  // Gathers the last 0 to 7 bytes with the first one lowest: 01 02 03 becomes 0x030201.
  for (std::size_t shift = 0; i < bytes.size(); ++i, shift += 8) tail |= std::uint64_t{bytes[i]} << shift;
  return mix(h ^ mix(tail + kMultiplier));
}

}  // namespace

// Compares what two cameras show, with tolerances for rounding. How far away the target lies does
// not matter, only the direction towards it, so moving the target along the sight line keeps the
// view the same.
bool same_view(const Camera& a, const Camera& b) {
  const auto direction = [](const Camera& camera) -> std::optional<Vec3> {
    const Vec3 view = camera.target - camera.eye;
    const double reach = length(view);
    // An eye on its target has no direction. The negated test catches NaN as well, and such a
    // camera matches nothing, not even itself.
    if (!(reach >= 1e-12)) return std::nullopt;
    const Vec3 unit = view / reach;
    return is_finite(unit) ? std::optional(unit) : std::nullopt;
  };
  const auto da = direction(a), db = direction(b);
  // The limit of 1 - 1e-12 on the cosine allows an angle of about 1.4 millionths of a radian.
  if (!da || !db || !(dot(*da, *db) > 0.999999999999)) return false;
  if (a.projection != b.projection || !(std::abs(a.fov_deg - b.fov_deg) < 1e-6)) return false;
  // The allowed shift grows with the viewing distance: 500 inches from the target it is 0.0005
  // inches, and it never falls below 0.000001.
  if (!(distance(a.eye, b.eye) <= std::max(1.0, length(a.target - a.eye)) * 1e-6)) return false;
  const double ua = std::max(length(a.up), 1e-300), ub = std::max(length(b.up), 1e-300);
  // The cross product of parallel vectors is zero, so this compares the directions of the two up
  // vectors and not their lengths.
  return length(cross(a.up, b.up)) <= ua * ub * 1e-9 + 1e-12;
}

// Joins the size in decimal and the digest in 16 hex digits, so two photos share a key only if
// both agree. The image must hold bytes, as it is dereferenced unchecked.
std::string photo_texture_key(const ImageBytes& bytes) {
  return fmt::format("{}:{:016x}", bytes->size(), digest64(*bytes));
}

MatchPhotoPanelState saved_match_photo_state(const MatchPhoto& photo) {
  return {.photo = photo, .image_name = photo.image};
}

// The edit in progress comes first, solved or not. Without one, a saved photo is shown only while
// its scene is selected and the camera still stands in the matched view.
std::optional<MatchPhotoPanelState> match_photo_panel_state(const Session& session) {
  if (const auto& edit = session.match_photo_edit) {
    MatchPhotoPanelState state{.photo = edit->photo,
                               .image_name = edit->photo.image,
                               .texture_key = edit->texture_key,
                               .image = edit->image,
                               .from_draft = true};
    if (edit->solve) {
      state.solve = *edit->solve;
    } else {
      state.error = edit->solve.error();
    }
    return state;
  }
  const Scenes& scenes = session.model.scenes;
  // No photo is shown during a transition, when the camera is between views. The index is checked
  // because the selection may point past the end of the list.
  if (!scenes.selected || *scenes.selected >= scenes.list.size() || session.scene_transition) return std::nullopt;
  const auto& photo = scenes.list[*scenes.selected].match_photo;
  // Once the user orbits away the photo no longer fits the model, so the state is empty; coming
  // back to the same view brings it back.
  if (!photo || !photo->solution || !same_view(photo->solution->camera, session.model.camera)) return std::nullopt;
  MatchPhotoPanelState state = saved_match_photo_state(*photo);
  if (const ImageBytes* bytes = texture_image_by_name(session.model, photo->image)) {
    // The digest of a stored photo is worked out once, for as long as the same bytes are shown.
    thread_local std::optional<std::pair<ImageBytes, std::string>> last;
    // Only the latest photo is remembered, so switching between two photos works the digest out
    // each time.
    if (!last || !last->first.shares_all_with(*bytes)) last.emplace(*bytes, photo_texture_key(*bytes));
    state.image = *bytes;
    state.texture_key = last->second;
  }
  return state;
}

Json match_photo_to_json(const MatchPhoto& photo) { return json::to_value(photo); }
Json photo_display_to_json(const PhotoDisplay& display) { return json::to_value(display); }

Json photo_solve_to_json(const PhotoSolve& solve) {
  Json vanishing = Json::array();
  // Null marks an axis without a vanishing point, which keeps the others at their places in the
  // list.
  for (const auto& point : solve.vanishing) vanishing.push_back(or_null(point));
  Json horizon;
  if (solve.horizon)
    horizon = Json{Json{0, number_to_json((*solve.horizon)[0])}, Json{1, number_to_json((*solve.horizon)[1])}};
  return Json{{"camera", camera_to_json(solve.camera)}, {"fov", number_to_json(solve.camera.fov_deg)},
              {"focal", number_to_json(solve.focal)},   {"principal_point", solve.principal},
              {"vanishing_points", vanishing},          {"horizon", horizon},
              {"fov_from_lines", solve.fov_from_lines}};
}

Json edit_state_to_json(const MatchPhotoEdit& edit) {
  Json photo = match_photo_to_json(edit.photo);
  // The solution is answered beside the photo in fuller form, so the stored one is taken out to
  // avoid giving it twice.
  photo.erase("solution");
  return Json{{"scene", or_null(edit.scene)},
              {"name", edit.name},
              {"photo", photo},
              {"solved", edit.solve.has_value()},
              {"error", edit.solve ? Json() : Json(edit.solve.error())},
              {"solution", edit.solve ? photo_solve_to_json(*edit.solve) : Json()}};
}

std::optional<Json> match_photo_entry_json(std::size_t index, const Scene& scene) {
  // The empty result lets match_photo_listing skip the scene without testing for a photo itself.
  if (!scene.match_photo) return std::nullopt;
  const MatchPhoto& photo = *scene.match_photo;
  return Json{{"scene", index},
              {"name", scene.name},
              {"image", photo.image},
              {"width", photo.width_px},
              {"height", photo.height_px},
              {"solved", photo.solution.has_value()},
              {"display", photo_display_to_json(photo.display)}};
}

CommandFailure two_lines_error(std::string_view command, std::string_view name, const Json& value) {
  return invalid_params(command, fmt::format("`{}` must be two lines [[[u,v],[u,v]], [[u,v],[u,v]]], got {}", name,
                                             value_preview(value)));
}

CommandFailure axes_turns_error(std::string_view command, const Json& value) {
  return invalid_params(command, fmt::format("`axes_turns` must be 0, 1, 2 or 3, got {}", value_preview(value)));
}

CommandFailure grid_spacing_error(std::string_view command, const Json& value) {
  return invalid_params(command, fmt::format("`grid_spacing` must be a positive length, got {}", value_preview(value)));
}

EngineResult<double> read_scale_length(const Json& scale, std::string_view key, std::string_view command,
                                       LengthUnit unit) {
  const Json* value = json::member(scale, key);
  // Null is treated as missing, so the message says that the length is required and not that its
  // value is bad.
  if (!value || value->is_null()) return invalid_params(command, fmt::format("`scale.{}` (length) is required", key));
  if (const auto inches = positive_length(*value, unit)) return *inches;
  return invalid_params(command,
                        fmt::format("`scale.{}` must be a positive length, got {}", key, value_preview(*value)));
}

// Finds the scene a command is about: the one named, else the selected one if it has a photo, else
// the first that has one. On success the index is in range and the scene has a photo, which is why
// callers dereference match_photo without a test.
EngineResult<std::size_t> resolve_photo_scene(std::string_view command, const Session& session, const Json& arguments) {
  const auto& scenes = session.model.scenes;
  const auto has_photo = [&](std::size_t i) { return scenes.list[i].match_photo.has_value(); };
  const auto chosen = [&](std::optional<std::size_t> index) -> EngineResult<std::size_t> {
    // A name that is not found and a number past the end both arrive here, and has_photo may index
    // the list only after this test.
    if (!index || *index >= scenes.list.size()) return invalid_params(command, "no such scene with a matched photo");
    if (!has_photo(*index)) return invalid_params(command, "that scene has no matched photo");
    return *index;
  };
  const Json* value = json::member(arguments, "scene");
  if (!value || value->is_null()) {
    if (scenes.selected && *scenes.selected < scenes.list.size() && has_photo(*scenes.selected)) {
      return *scenes.selected;
    }
    for (std::size_t i = 0; i < scenes.list.size(); ++i) {
      if (has_photo(i)) return i;
    }
    return invalid_params(command, "no such scene with a matched photo");
  }
  if (value->is_string()) return chosen(find_scene(scenes.list, text_or_empty(*value)));
  // Only whole numbers are indexes: 2 is looked up, while 2.0 is refused as no such scene.
  if (value->is_number()) return chosen(value->is_number_float() ? std::nullopt : parse_count_value(*value));
  return invalid_params(command, fmt::format("`scene` must be an index or a name, got {}", value_preview(*value)));
}

// Each `enabled` check follows what its command needs: setting lines, finishing and cancelling
// need an edit, while solving, settings and zooming also accept a scene's photo. Setting lines is
// not marked as changing the model, because the marks stay in the session until match_photo_done
// stores them.
CommandList match_photo_commands() {
  return {
      {.id = "match_photo_new",
       .label = "Match New Photo",
       .menu = {"Camera", "Match New Photo"},
       .doc =
           R"({"path": image file (PNG/JPEG) | "data": base64, "name"?: "house.jpg", lines…? (as match_photo_set_lines)} — starts matching a photo: default red/green lines are placed and solved; drag them with match_photo_set_lines, finish with match_photo_done → the edit state)",
       .run = match_photo_new},
      {.id = "match_photo_edit",
       .label = "Edit Matched Photo",
       .menu = {"Camera", "Edit Matched Photo"},
       .doc =
           R"({"scene"?: index or name (default: the selected scene if it has a photo, else the first photo scene)} — goes to the scene and edits its photo → the edit state)",
       .enabled = photo_scene_check,
       .run = match_photo_edit},
      {.id = "match_photo_set_lines",
       .label = "Match Photo: Set Lines",
       .aliases = {"match_photo_set"},
       .doc =
           R"({"red"?|"green"?|"blue"?: [[[u,v],[u,v]],[[u,v],[u,v]]] (two lines per axis; null removes blue), "origin"?: [u,v], "horizon"?: v | null (level horizon height, used with one axis), "principal_point"?: "center"|"vanishing_points"|[u,v], "fov"?: degrees (when the lines can't tell), "axes_turns"?: 0–3, "scale"?: {"distance": length} | {"axis": "red"|"green"|"blue", "point": [u,v], "length": length}} — photo points are 0…1 from the top-left corner; re-solves and moves the camera → the edit state)",
       .enabled = editing_check,
       .run = match_photo_set_lines},
      {.id = "match_photo_solve",
       .label = "Match Photo: Solve",
       .doc =
           R"({"scene"?} — solves the photo being edited (or a scene's photo) and moves the camera to it → {"camera", "fov", "focal", "principal_point", "vanishing_points", "horizon", "fov_from_lines"} (an error says why it does not solve))",
       .enabled = editing_or_photo_check,
       .run = match_photo_solve},
      {.id = "match_photo_settings",
       .label = "Match Photo Settings",
       .doc =
           R"({"scene"?, "opacity"?: 0…1, "grid"?: "none"|"ground"|"walls"|"all", "grid_spacing"?: length, "show_model"?: bool, "show_photo"?: bool} — the Match Photo panel's display settings of the photo being edited (or the selected/given scene's photo) → the settings)",
       .enabled = editing_or_photo_check,
       .run = match_photo_settings,
       .changes_model = true},
      {.id = "match_photo_done",
       .label = "Done",
       .doc =
           R"({"name"?: scene name (new photos)} — stores the matched photo with a new scene (or updates the edited scene) and ends editing → {"scene", "name"})",
       .enabled = editing_check,
       .run = match_photo_done,
       .changes_model = true},
      {.id = "match_photo_cancel",
       .label = "Cancel Match Photo",
       .doc = R"({} — ends editing without storing it and restores the view)",
       .enabled = editing_check,
       .run = match_photo_cancel},
      {.id = "zoom_to_photo",
       .label = "Zoom to Photo",
       .menu = {"Camera", "Zoom to Photo"},
       .doc =
           R"({"scene"?} — the matched view of the photo being edited (or the selected/given scene's photo), so the photo fills the view → the camera)",
       .enabled = editing_or_photo_check,
       .run = zoom_to_photo},
      {.id = "match_photo",
       .label = "Match Photo",
       .doc =
           R"({} → {"editing": edit state | null, "photos": [{"scene", "name", "image", "width", "height", "solved", "display"}]})",
       .run = match_photo_listing},
      {.id = "match_photo_project_textures",
       .label = "Project Textures from Photo",
       .doc =
           R"({"scene"?, "ids"?: faces (default: the selection)} — paints the faces with the photo, projected from the matched camera (an affine fit per face) → {"material", "faces"})",
       .enabled = editing_or_photo_check,
       .run = match_photo_project_textures,
       .changes_model = true},
  };
}

}  // namespace qm
