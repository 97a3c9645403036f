#pragma once

#include <span>
#include <vector>

#include "model/components/placement_tally.h"
#include "model/core/model.h"

// Placing definitions, so that the tree of instances stays finite and at most `kMaxNestingDepth` deep.

namespace qm {

/// The instance, never null; fails when the owner or the instance does not exist.
ModelResult<const ComponentInstance*> require_instance(const Model& model, Owner owner, InstanceId id);
ModelResult<ComponentInstance*> instance_mut(Model& model, Owner owner, InstanceId id);

/// Whether an instance was there and still is, with nothing changed but its transform.
bool only_moved(const ComponentInstance* before, const ComponentInstance* now);

/// Fails unless an instance may have this transform: it is finite and has an inverse.
ModelResult<> require_placeable(const Mat4& transform);

/// Places a definition. Into anything but the root this looks at the whole model: place many with `add_instances`.
ModelResult<InstanceId> add_instance(Model& model, Owner owner, DefinitionId definition, const Mat4& transform);

/// Places all of `instances` as they are, under the checks of `add_instance`, or none of them.
ModelResult<std::vector<InstanceId>> add_instances(Model& model, Owner owner,
                                                   std::span<const ComponentInstance> instances);

/// Stores an instance without looking at the model, for a caller that knows the nesting to be sound or validates the
/// model afterwards.
ModelResult<InstanceId> insert_instance(Entities& entities, ComponentInstance instance);

/// 0 for the root; for a definition, the deepest level at which it is placed, and at least 1.
int owner_depth(const Model& model, Owner owner);

/// Whether `owner` is `placed` or lies somewhere inside it.
bool would_create_cycle(const Model& model, DefinitionId placed, DefinitionId owner);

/// Gives each instance in turn that shares its definition a copy of its own, named "Door#1" after "Door", with its
/// attribute dictionaries, in one look at the model. Returns the definitions that the instances then have.
ModelResult<std::vector<DefinitionId>> make_instances_unique(Model& model, Owner owner,
                                                             std::span<const InstanceId> ids);

/// The same, for a caller whose `placements` have read `model` as it is now: it counts nothing, and looks at the other
/// definitions' names only when it makes a copy.
ModelResult<std::vector<DefinitionId>> make_instances_unique(Model& model, Owner owner, std::span<const InstanceId> ids,
                                                             const PlacementTally& placements);

/// Takes scale, shear and mirroring out of the instance's transform. Its origin, its x direction and its xy plane stay.
ModelResult<> reset_instance_scale(Model& model, Owner owner, InstanceId id);

/// Moves an instance into `target` at `transform`, and returns its id there. It is unglued, but keeps its attribute
/// dictionaries and stays hidden in the scenes that hid it. Within one container only the transform changes.
ModelResult<InstanceId> move_instance_to_owner(Model& model, Owner source, InstanceId id, Owner target,
                                               const Mat4& transform);

}  // namespace qm
