// Bringing a model file into the open model as a component or a group.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/files/companion_files.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "io/formats.h"
#include "io/import_file.h"
#include "model/components/instances.h"

namespace qm {
namespace {

constexpr std::size_t kMaxNameChars = 256;
constexpr double kMaxRotationDeg = 1e6;
// The lower bound keeps a scale of zero out, which would flatten the import and leave a matrix
// that cannot be inverted. It applies to the magnitude, so a negative scale, which mirrors, is
// allowed.
constexpr double kMinScale = 1e-6;
constexpr double kMaxScale = 1e6;

/// Three numbers; a single number stands for itself times `single`.
EngineResult<Vec3> number_or_triple(const Args& args, std::string_view key, const Vec3& single, const Vec3& fallback) {
  const Json* value = args.find(key);
  if (!value) return fallback;
  // For `rotation`, `single` is the z axis, so 90 becomes (0, 0, 90). For `scale` it is (1, 1, 1),
  // so 2 becomes (2, 2, 2).
  if (value->is_number()) return single * value->get<double>();
  // The size is tested before the elements are read below, so the three indexes exist and hold
  // numbers.
  if (!value->is_array() || value->size() != 3 || !std::ranges::all_of(*value, &Json::is_number)) {
    return args.must_be(key, "a number or [x, y, z]");
  }
  return Vec3{(*value)[0].get<double>(), (*value)[1].get<double>(), (*value)[2].get<double>()};
}

bool magnitudes_within(const Vec3& v, double low, double high) {
  // Compares each component by its absolute value. A NaN fails both comparisons and so counts as
  // outside the range.
  return std::ranges::all_of(std::array{v.x, v.y, v.z},
                             [=](double c) { return std::abs(c) >= low && std::abs(c) <= high; });
}

/// Scales, turns about x, then y, then z, and moves.
EngineResult<Mat4> parse_import_transform(const Args& args) {
  const Vec3 position = QM_TRY(args.point_or("position", {}));
  const Vec3 degrees = QM_TRY(number_or_triple(args, "rotation", kUnitZ, {}));
  if (!magnitudes_within(degrees, 0, kMaxRotationDeg)) return args.invalid("`rotation` is out of range");
  const Vec3 scale = QM_TRY(number_or_triple(args, "scale", {1, 1, 1}, {1, 1, 1}));
  if (!magnitudes_within(scale, kMinScale, kMaxScale)) {
    return args.invalid("`scale` must be non-zero and within 1e-6…1e6");
  }
  const auto turn = [](const Vec3& axis, double angle) { return mat4_rotation(axis, to_radians(angle)).value(); };
  // The product applies from right to left: scale first, then x, y and z turns, then the move.
  // Scaling first keeps it along the file's own axes, and moving last keeps `position` from being
  // turned or scaled.
  return mat4_translation(position) * turn(kUnitZ, degrees.z) * turn(kUnitY, degrees.y) * turn(kUnitX, degrees.x) *
         mat4_scale(scale);
}

EngineResult<InsertOptions> parse_insert_options(const Args& args, std::string_view file_name) {
  InsertOptions insert;
  insert.name = trim(QM_TRY(args.text_or("name", "")));
  // A name the caller gives is refused when too long, while one taken from the file name is cut to
  // the limit instead. The name is trimmed first, so one made of blanks counts as not given.
  if (char_count(insert.name) > kMaxNameChars) return args.invalid("`name` is too long");
  if (insert.name.empty()) insert.name = first_chars(file_stem_or_model(file_name), kMaxNameChars);

  const std::string origin = QM_TRY(args.text_or("origin", "file"));
  if (origin == "bottom_center" || origin == "bottom_centre") {
    insert.origin = ImportOrigin::BottomCenter;
  } else if (origin != "file") {
    // Only the first 24 characters of the bad value are quoted, to keep the message short.
    return args.invalid(R"(`origin` must be "file" or "bottom_center", got {})", quoted_text(first_chars(origin, 24)));
  }
  if (!QM_TRY(args.flag_or("as_component", true))) insert.kind = DefinitionKind::Group;
  return insert;
}

struct ImportRequest {
  ImportOptions reading;
  InsertOptions insert;
  std::optional<Mat4> placement;  ///< None leaves the placing to the user.
};

// Checks all the options without touching the model, so import_model can call it before it inserts
// anything.
EngineResult<ImportRequest> parse_import_request(const Args& args, std::string_view file_name) {
  ImportRequest request;
  request.reading.unit = QM_TRY(optional_file_unit(args));
  request.reading.y_up = QM_TRY(args.flag_or("y_up", request.reading.y_up));
  request.insert = QM_TRY(parse_insert_options(args, file_name));
  const bool place = QM_TRY(args.flag_or("place", true));
  // With `place` false the caller gets no instance, only a definition to place later, and
  // import_model offers just components for that. A group would be left with no way to be placed.
  if (!place && request.insert.kind == DefinitionKind::Group) {
    return args.invalid("a group cannot be placed with the cursor; use `as_component`: true or give `place`: true");
  }
  // Parsed even when `place` is false, so a bad position, rotation or scale is still refused; only
  // then is the result left out.
  const Mat4 transform = QM_TRY(parse_import_transform(args));
  if (place) request.placement = transform;
  return request;
}

/// The extents along the box's own axes, as `transform` scales them.
Json scaled_size_json(const Aabb& box, const Mat4& transform) {
  if (box.empty()) return nullptr;
  Vec3 size = box.size();
  // Each axis of the matrix is as long as the scale along it, because turning and moving do not
  // change that length. A 10×20×5 box scaled by (2, 1, -3) gives 20×20×15, however it is turned.
  for (std::size_t axis = 0; axis < 3; ++axis) size[axis] *= length(transform.axis(axis));
  return size;
}

// Adds the instance to the context being edited, then commits with it as the whole selection. The
// instance must exist before its id can be selected.
EngineResult<InstanceId> place_selected(Session& session, DefinitionId definition, const Mat4& transform) {
  const InstanceId instance = QM_TRY(add_instance(model_mut(session), edit_context(session), definition, transform));
  EntitySet selection;
  selection.insert(instance);
  commit_change(session, std::move(selection));
  return instance;
}

CommandResult import_model(Session& session, const Args& args) {
  const std::string path = QM_TRY(required_path(args));
  auto bytes = session.file_reader(path, kMaxFileReadBytes);
  if (!bytes) return args.invalid("{}", bytes.error().message);

  const std::string file_name = path_display_name(replace_all(path, "\\", "/"));
  // The format is picked from the file name, so a name without a dot is refused before
  // resolve_format is asked. Backslashes were turned into slashes above so that Windows paths are
  // split as well.
  if (!file_name.contains('.') || !resolve_format(file_name, Transfer::Import)) {
    return args.invalid("{}: not a model format that can be imported", path_excerpt(path));
  }
  const ImportRequest request = QM_TRY(parse_import_request(args, file_name));
  std::vector<std::string> left_out;
  // The companion reader gets `left_out` to fill while the import runs, so its notes can be added
  // to the warnings only after this call returns.
  auto imported = insert_import_file(model_mut(session), std::move(*bytes), file_name,
                                     companion_reader(session.file_reader, session.file_locator, path, left_out),
                                     request.reading, request.insert);
  if (!imported) return failed("{}: {}", path, imported.error().message());
  std::ranges::move(left_out, std::back_inserter(imported->warnings));

  std::optional<InstanceId> instance;
  if (request.placement) instance = QM_TRY(place_selected(session, imported->definition, *request.placement));
  // Makes the component the one to be placed next, whether or not an instance was added just now.
  if (request.insert.kind == DefinitionKind::Component) session.place_definition = imported->definition;
  // Without a placement the instance is null and the size is the unscaled one, as the identity
  // matrix stands in for the transform.
  return Json{{"definition", imported->definition},
              {"instance", or_null(instance)},
              {"name", session.model.definitions.at(imported->definition).name},
              {"size", scaled_size_json(imported->bounds, request.placement.value_or(Mat4{}))},
              {"materials_added", imported->materials_added},
              {"images_added", imported->images_added},
              {"warnings", imported->warnings}};
}

}  // namespace

CommandList import_commands() {
  return {
      {.id = "import_model",
       .label = "Import Model",
       .menu = {"File", "Import"},
       .doc =
           R"({"path": "chair.gltf" (.gltf + .bin + textures, .glb, .obj, .dae, .stl, .qmo, .skp, .3ds, .dxf, .kmz), "position"?: [x,y,z] )"
           R"((default the origin), "rotation"?: degrees about the blue axis or [rx, ry, rz] degrees, )"
           R"("scale"?: n or [sx, sy, sz], "as_component"?: true (false: a group), "name"?: component name )"
           R"((default the file name), "origin"?: "file" (default) | "bottom_center", "place"?: true (false: add )"
           "the component only and make it the one `place_component` places — File ▸ Import then lets the user "
           R"(click to place it), "unit"?: "mm"|"cm"|"m"|"in"|"ft" (OBJ/STL/3DS, DXF without $INSUNITS), "y_up"?: bool (OBJ)} → )"
           R"({"definition", "instance", "name", "size", "materials_added", "images_added", "warnings"})",
       .run = import_model,
       .changes_model = true},
  };
}

}  // namespace qm
