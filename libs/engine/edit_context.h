#pragma once

#include <optional>
#include <span>

#include "engine/error.h"
#include "geom/mat.h"
#include "geom/ray.h"
#include "infer/inference_result.h"
#include "model/core/entity_set.h"
#include "model/core/owner.h"

// The open context: the group or component that is open for editing, or the root. Commands and tools work in it and
// in its coordinates. A path that no longer leads anywhere counts as the root.
namespace qm {

struct Entities;
struct Session;

Owner edit_context(const Session& session);

const Entities& open_entities(const Session& session);

/// For writing; the revisions move. Ask again after any nested command or step, which takes a snapshot.
Entities& open_entities_mut(Session& session);

/// From the open context to the world.
Mat4 edit_context_transform(const Session& session);

/// From the world to the open context; the identity when there is no such transform.
Mat4 world_to_context_transform(const Session& session);

Vec3 context_to_world(const Session& session, const Vec3& point);
Vec3 world_to_context(const Session& session, const Vec3& point);

Ray ray_to_context(const Session& session, const Ray& ray);

/// Opens an instance of the open context, with nothing selected.
EngineResult<> open_edit_context(Session& session, InstanceId instance);

/// Gives each open group whose definition its copies share a definition of its own, so that what is changed inside it
/// stays there. Components are left shared, and so are the groups inside an open component, which change with it.
/// True when a definition was given.
EngineResult<bool> part_open_copies(Session& session);

/// Closes the innermost open instance and selects it.
EngineResult<> close_edit_context(Session& session);

/// What stands for a picked entity in the open context: itself, or the instance that it lies in. None when it lies
/// outside.
std::optional<EntityId> pick_in_context(const Session& session, const IndexSource& pick);

/// The refusal to change a locked instance.
CommandFailure locked_refusal();

/// Each fails when one of the entities is a locked instance of the open context.
EngineResult<> ensure_unlocked(const Session& session, std::span<const InstanceId> ids);
EngineResult<> ensure_unlocked(const Session& session, const EntitySet& set);

}  // namespace qm
