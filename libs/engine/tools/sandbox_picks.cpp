/*
 * Turns pointer rays and typed text into what the sandbox tools work with: a terrain frame with
 * its hit point, one length, or a height over an anchor. A pick asks the session's inference index
 * for a face along the ray, then resolves the terrain frame from that hit, and gives nothing if
 * either step fails. The other helpers carry lengths, heights and points between the world, the
 * open context and the terrain's frame. No state is kept here.
 */
#include "engine/tools/sandbox_picks.h"

#include <cmath>
#include <variant>

#include "engine/edit_context.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/typed_entry.h"
#include "infer/inference_index.h"
#include "infer/pick.h"

namespace qm {

std::optional<TerrainPick> pick_terrain_along(const Session& session, const Ray& ray) {
  const std::optional<PickHit> hit = infer_on_line(*inference_index(session), ray);
  if (!hit || !hit->face()) return std::nullopt;
  std::optional<TerrainFrame> frame = resolve_terrain_frame(session, hit->source);
  if (!frame || !is_finite(hit->point)) return std::nullopt;
  return TerrainPick{std::move(*frame), hit->source, hit->point};
}

std::optional<TerrainPick> pick_terrain(const Session& session, const PointerEvent& event) {
  return pick_terrain_along(session, event.ray);
}

EngineResult<double> parse_typed_length(const Session& session, std::string_view text) {
  const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
  const auto* lengths = std::get_if<TypedLengths>(&entry);
  if (!lengths) return failed("type a length");
  // The count is tested first, so front() is never called on an empty list.
  if (lengths->lengths.size() != 1 || !std::isfinite(lengths->lengths.front())) return failed("type one length");
  return lengths->lengths.front();
}

double height_from_ray(const Vec3& anchor, const Ray& ray, double previous) {
  const Vec3 d = ray.direction;
  const Vec3 w = ray.origin - anchor;
  const double a = dot(d, d);
  const double b = d.z;
  // Equals d.x² + d.y², the horizontal part of the direction squared, so it vanishes for a
  // vertical ray.
  const double denominator = a - b * b;
  if (a <= 0 || denominator <= 1e-18 * a || !std::isfinite(denominator)) return previous;
  // With the anchor at the origin and a ray from (10,0,5) along (-1,0,0), a is 1, b is 0 and w.z
  // is 5, so s is 5.
  const double s = (w.z * a - b * dot(d, w)) / denominator;
  const double t = (b * w.z - dot(d, w)) / denominator;
  if (!std::isfinite(s) || !std::isfinite(t) || std::abs(s) >= 1e9) return previous;
  return s;
}

double context_length(const Session& session, double length) {
  return qm::length(mat4_transform_vector(world_to_context_transform(session), {length, 0, 0}));
}

double context_height(const Session& session, double height) {
  // Taking z instead of the vector's length keeps the sign, which tells lowering from raising.
  return mat4_transform_vector(world_to_context_transform(session), {0, 0, height}).z;
}

Vec3 local_point(const TerrainFrame& frame, const Vec3& context_point) {
  return mat4_transform_point(frame.inverse, context_point);
}

double local_height(const TerrainFrame& frame, double height) {
  return mat4_transform_vector(frame.inverse, {0, 0, height}).z;
}

Mat4 terrain_to_world(const Session& session, const TerrainFrame& frame) {
  return edit_context_transform(session) * frame.transform;
}

std::string status_with(std::string_view hint, const std::optional<std::string>& message) {
  return message ? fmt::format("{} ({})", hint, *message) : std::string(hint);
}

}  // namespace qm
