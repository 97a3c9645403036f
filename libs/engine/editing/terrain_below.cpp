#include "engine/editing/terrain_below.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/session.h"
#include "engine/tools/picking.h"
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

}  // namespace

std::optional<TerrainFrame> terrain_group_below(const Session& session, const Vec3& point) {
  const Vec3 world = mat4_transform_point(edit_context_transform(session), point);
  const std::shared_ptr<const InferenceIndex> index = inference_index(session);
  const Aabb bounds = index->bounds();
  double z = std::max(world.z, bounds.empty() ? world.z : bounds.max.z) + kStartAbove;
  if (!is_finite(world) || !std::isfinite(z)) return std::nullopt;
  // Each group holding a face that is not the answer is seen through from then on, from just above where it was met,
  // so that a terrain lying level with it is found whichever was drawn first, however many groups share that level.
  // A loose face is stepped past.
  std::vector<InstancePath> passed;
  std::optional<TerrainFrame> plain;
  for (int ray = 0; ray < kMaxRays; ++ray) {
    const std::optional<PickHit> hit = infer_on_line(*index, Ray{{world.x, world.y, z}, {0, 0, -1}}, passed);
    if (!hit) break;
    std::optional<TerrainFrame> frame = resolve_terrain_frame(session, hit->source);
    const GroundRole role = frame && frame->instance ? ground_role(session, *frame) : GroundRole::PassThrough;
    if (role == GroundRole::Terrain) return frame;
    if (role == GroundRole::Plain && !plain) plain = std::move(frame);
    if (hit->source.path.size() > session.edit_path.size()) {
      z = hit->point.z + kStep;
      passed.push_back(hit->source.path);
    } else {
      z = hit->point.z - kStep;
    }
  }
  return plain;
}

EngineResult<> record_terrain_grading(Session& session, const TerrainFrame& frame, std::string_view label, double cut,
                                      double fill) {
  if (!frame.owner.definition) return {};
  QM_TRY(add_grading_record(model_mut(session), *frame.owner.definition, {std::string(label), cut, fill}));
  return {};
}

}  // namespace qm
