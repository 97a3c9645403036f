/*
 * Reads the arguments of terrain commands and carries lengths into the frame of the terrain they
 * apply to. A command first gets its frame from a named group, the open context or a search, then
 * hands it to the length readers, which check a value before converting it. Slope ratios are read
 * without a frame.
 */
#include "engine/cmd/terrain_args.h"

#include <cmath>

#include "engine/editing/terrain_below.h"
#include "engine/lengths.h"
#include "engine/session.h"
#include "geom/polygon.h"
#include "json/json.h"

namespace qm {

EngineResult<TerrainFrame> resolve_terrain_arg(const Session& session, const Args& args, std::string_view key) {
  if (const Json* value = args.find(key)) {
    // A value that is not a string ends in the same error as a malformed id. It does not fall
    // through to the open or selected group.
    const std::optional<InstanceId> id =
        value->is_string() ? parse_id<InstanceId>(value->get<std::string>()) : std::nullopt;
    if (!id) return args.invalid(R"(`{}`: {} is not a group id like "i3")", key, value_preview(*value));
    return terrain_frame(session, *id);
  }
  // The open context comes before the selection, so a group selected inside it is not taken for
  // the terrain.
  if (!session.edit_path.empty()) return open_context_frame(session);
  if (session.selection.instances.size() == 1) return terrain_frame(session, *session.selection.instances.begin());
  return args.invalid(R"(`{}` (the terrain group, like "i3") is required unless a terrain group is open or selected)",
                      key);
}

Vec3 middle_of(std::span<const Vec3> points) { return points.empty() ? Vec3{} : mean_point(points); }

EngineResult<TerrainFrame> find_terrain_below(const Session& session, const Args& args, const Vec3& point) {
  if (args.has("terrain")) return resolve_terrain_arg(session, args, "terrain");
  if (!session.edit_path.empty()) return open_context_frame(session);
  // With no `terrain` and nothing open, the point decides, not the selection.
  if (std::optional<TerrainFrame> frame = terrain_group_below(session, point)) return std::move(*frame);
  return args.invalid(R"(no terrain below: pass `terrain` (the terrain group, like "i3") or open the terrain group)");
}

EngineResult<double> arg_slope_ratio(const Args& args, std::string_view key, double fallback,
                                     std::string_view example) {
  const Json* value = args.find(key);
  if (!value) return fallback;
  std::optional<double> ratio;
  if (value->is_number()) {
    const double number = value->get<double>();
    // A number out of range leaves `ratio` empty and so shares the error below with unreadable
    // text. `fallback` is returned without this check.
    if (std::isfinite(number) && is_batter_ratio(number)) ratio = number;
  } else if (value->is_string()) {
    ratio = parse_batter(value->get<std::string>());
  }
  if (!ratio) return args.invalid("`{}` must be like {}, got {}", key, example, value_preview(*value));
  return *ratio;
}

EngineResult<double> arg_positive(const Args& args, std::string_view key, double length) {
  constexpr double kMinLength = 0.001;
  // The bound is exclusive, so 0.001 itself is refused.
  if (!std::isfinite(length) || !(length > kMinLength)) return args.invalid("`{}` must be positive", key);
  return length;
}

EngineResult<double> arg_local_positive(const Args& args, const TerrainFrame& frame, std::string_view key,
                                        double fallback, Lying lying) {
  const double given = QM_TRY(args.length_or(key, fallback));
  // The check comes before the conversion, so the limit applies to the length as given, whatever
  // the terrain's scale. `fallback` is checked and converted too.
  return transform_length(frame, QM_TRY(arg_positive(args, key, given)), lying);
}

EngineResult<std::optional<double>> grade_spacing(const Args& args, const TerrainFrame& frame) {
  const std::optional<double> given = QM_TRY(args.optional_length("spacing"));
  if (!given) return std::nullopt;
  // A spacing has no single direction, so it is converted without a `Lying`.
  return transform_axis_scale(frame, QM_TRY(arg_positive(args, "spacing", *given)));
}

EngineResult<double> arg_batter(const Args& args) {
  return arg_slope_ratio(args, "batter", 2, R"(2 or "1:2" (between 1:0.05 and 1:1000))");
}

}  // namespace qm
