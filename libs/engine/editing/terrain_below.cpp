#include "engine/editing/terrain_below.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "geom/ray.h"
#include "infer/inference_index.h"
#include "infer/pick.h"
#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/garden/gradings.h"

namespace qm {
namespace {

/// How far above everything the search starts, and how far from a hit the next ray starts, in inches.
constexpr double kStartAbove = 100;
constexpr double kStep = 0.01;
constexpr int kMaxRays = 16;
constexpr std::string_view kTerrainName = "Terrain";

enum class GroundRole { Terrain, Plain, PassThrough };

struct GroundHit {
  TerrainFrame frame;
  PickHit hit;
};

GroundRole ground_role(const Session& session, const TerrainFrame& frame) {
  const Model& model = session.model;
  const ComponentInstance* instance = open_entities(session).instances.get(*frame.instance);
  const ComponentDefinition* definition =
      frame.owner.definition ? find_definition(model, *frame.owner.definition) : nullptr;
  if (!instance || !definition || definition->plant) return GroundRole::PassThrough;
  if (definition->garden) {
    return std::holds_alternative<TerrainInfo>(*definition->garden) ? GroundRole::Terrain : GroundRole::PassThrough;
  }
  if (definition->name.starts_with(kTerrainName)) return GroundRole::Terrain;
  const std::optional<TagId> tag = find_tag(model.tags, kTerrainName);
  if (tag && instance->tag == tag) return GroundRole::Terrain;
  return GroundRole::Plain;
}

/// Where the ray first meets ground: a terrain group by the garden's rule, or else the first plain group that it
/// met, or, with `loose_is_ground`, a face of the open context itself.
std::optional<GroundHit> ground_along(const Session& session, Ray ray, bool loose_is_ground) {
  const std::shared_ptr<const InferenceIndex> index = inference_index(session);
  // Each group holding a face that is not the answer is seen through from then on, from just before where it was met,
  // so that a terrain lying level with it is found whichever was drawn first, however many groups share that level.
  // A loose face is stepped past.
  const std::optional<Vec3> unit = vec3_normalize_checked(ray.direction);
  if (!unit) return std::nullopt;
  const Vec3 step = *unit * kStep;
  std::vector<InstancePath> passed;
  std::optional<GroundHit> plain;
  for (int count = 0; count < kMaxRays; ++count) {
    const std::optional<PickHit> hit = infer_on_line(*index, ray, passed);
    if (!hit) break;
    const bool loose = hit->source.path.size() <= session.edit_path.size();
    if (loose && loose_is_ground) return GroundHit{open_context_frame(session), *hit};
    std::optional<TerrainFrame> frame = resolve_terrain_frame(session, hit->source);
    const GroundRole role = frame && frame->instance ? ground_role(session, *frame) : GroundRole::PassThrough;
    if (role == GroundRole::Terrain) return GroundHit{std::move(*frame), *hit};
    if (role == GroundRole::Plain && !plain) plain = GroundHit{std::move(*frame), *hit};
    if (loose) {
      ray.origin = hit->point + step;
    } else {
      ray.origin = hit->point - step;
      passed.push_back(hit->source.path);
    }
  }
  return plain;
}

}  // namespace

std::optional<TerrainFrame> terrain_group_below(const Session& session, const Vec3& point) {
  const Vec3 world = mat4_transform_point(edit_context_transform(session), point);
  const Aabb bounds = inference_index(session)->bounds();
  const double z = std::max(world.z, bounds.empty() ? world.z : bounds.max.z) + kStartAbove;
  if (!is_finite(world) || !std::isfinite(z)) return std::nullopt;
  std::optional<GroundHit> ground = ground_along(session, Ray{{world.x, world.y, z}, {0, 0, -1}}, false);
  return ground ? std::optional(std::move(ground->frame)) : std::nullopt;
}

std::optional<PickHit> terrain_along(const Session& session, const Ray& ray) {
  std::optional<GroundHit> ground = ground_along(session, ray, !session.edit_path.empty());
  return ground ? std::optional(ground->hit) : std::nullopt;
}

EngineResult<> record_terrain_grading(Session& session, const TerrainFrame& frame, std::string_view label, double cut,
                                      double fill) {
  if (!frame.owner.definition) return {};
  QM_TRY(add_grading_record(model_mut(session), *frame.owner.definition, {std::string(label), cut, fill}));
  return {};
}

}  // namespace qm
