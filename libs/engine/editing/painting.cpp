/*
 * Puts a material on entities, or takes it off, starting from the open context. Every way of
 * painting first gathers a list of coats and only then applies it, so that which sides look alike
 * is judged by the paint as it was before the stroke. When a face is picked, its side is sampled
 * and the mode decides how far the search for similar sides goes.
 */
#include "engine/editing/painting.h"

#include <vector>

#include "engine/edit_context.h"
#include "engine/session.h"
#include "model/core/assign.h"
#include "model/topology/connected.h"

namespace qm {
namespace {

/// One thing to paint. The side counts only for a face.
struct Coat {
  // Kept for each coat because a replacement reaches into other containers than the open one.
  Owner owner;
  EntityId id;
  FaceSide side = FaceSide::Front;
};

using Coats = std::vector<Coat>;

/// The picked side, and what it has on it.
struct Sample {
  FaceSide side;
  std::optional<MaterialId> material;

  /// Bare fronts and bare backs do not look alike.
  void add_lookalikes(Coats& coats, Owner owner, FaceId id, const Face& face) const {
    // A painted sample matches on both sides of a face, a bare one only on its own side. With a
    // bare front as the sample, a face that is bare on both sides gets one coat, on its front.
    for (const FaceSide other : {FaceSide::Front, FaceSide::Back}) {
      if (side_material(face, other) == material && (material || other == side)) coats.push_back({owner, id, other});
    }
  }
};

Coats lookalikes_everywhere(const Model& model, Owner context, const Sample& sample) {
  Coats coats;
  for_each_container(model, [&](Owner owner, const Entities& entities) {
    if (!sample.material && owner != context) return;
    for (const auto& [id, face] : entities.faces) sample.add_lookalikes(coats, owner, id, face);
    // Instances are matched by material only, so a bare sample never paints them.
    if (!sample.material) return;
    for (const auto& [id, instance] : entities.instances) {
      if (instance.material == sample.material) coats.push_back({owner, id});
    }
  });
  return coats;
}

Coats coats_from(const Session& session, FaceId start, const Sample& sample, PaintMode mode) {
  const Owner context = edit_context(session);
  const Entities& entities = open_entities(session);
  const auto alike = [&](const Face& face) { return side_material(face, sample.side) == sample.material; };
  const auto any = [](const Face&) { return true; };

  Coats coats;
  switch (mode) {
    case PaintMode::Single: return {{context, start, sample.side}};
    case PaintMode::Replace: return lookalikes_everywhere(session.model, context, sample);
    case PaintMode::Fill:
      // The search spreads only through faces that look alike on the picked side, so a differently
      // painted face stops it.
      for (const FaceId id : connected_faces(entities, start, alike)) coats.push_back({context, id, sample.side});
      break;
    case PaintMode::ReplaceConnected:
      // Here the search passes through every connected face and the match is made afterwards, so
      // similar sides beyond a differently painted face are still reached.
      for (const FaceId id : connected_faces(entities, start, any)) {
        sample.add_lookalikes(coats, context, id, entities.faces.at(id));
      }
      break;
  }
  return coats;
}

EngineResult<std::size_t> apply_coats(Session& session, const Coats& coats, std::optional<MaterialId> material) {
  for (const auto& [owner, id, side] : coats)
    QM_TRY(set_entity_material(model_mut(session), owner, id, side, material));
  // Counts coats, not entities: a face that is painted on both sides counts twice.
  return coats.size();
}

}  // namespace

std::optional<MaterialId> side_material(const Face& face, FaceSide side) {
  return side == FaceSide::Front ? face.attrs.front_material : face.attrs.back_material;
}

std::optional<MaterialId> current_paint(const Session& session) {
  const std::optional<MaterialId> chosen = session.paint_material;
  return chosen && session.model.materials.materials.contains(*chosen) ? chosen : std::nullopt;
}

EngineResult<std::size_t> paint_entities(Session& session, std::span<const EntityId> ids, FaceSide side,
                                         std::optional<MaterialId> material) {
  const Owner context = edit_context(session);
  Coats coats;
  for (const EntityId id : ids) {
    if (!std::holds_alternative<VertexId>(id)) coats.push_back({context, id, side});
  }
  return apply_coats(session, coats, material);
}

EngineResult<std::size_t> paint_faces(Session& session, FaceId face, FaceSide side, std::optional<MaterialId> material,
                                      PaintMode mode) {
  const Face* picked = open_entities(session).faces.get(face);
  if (!picked) return invalid_params("paint", "no such face");
  // The sampled material is copied before painting starts, as `picked` points into the model that
  // is about to change.
  return apply_coats(session, coats_from(session, face, {side, side_material(*picked, side)}, mode), material);
}

}  // namespace qm
