#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/core/model.h"

// The life of component definitions. A group is a definition with `is_group` set.

namespace qm {

/// What a definition is to the user: one of a kind, or something to place many times.
enum class DefinitionKind { Component, Group };

/// Characters.
inline constexpr std::size_t kMaxDescriptionLength = 4096;

/// The definition, never null; fails when there is none.
ModelResult<const ComponentDefinition*> require_definition(const Model& model, DefinitionId id);

/// Makes an empty definition that nothing places yet.
ModelResult<DefinitionId> add_definition(Model& model, std::string_view name, DefinitionKind kind);

/// Stores a finished definition under the next id, checking nothing about it.
ModelResult<DefinitionId> store_definition(Model& model, ComponentDefinition definition);

/// Removes those of the definitions that are groups and that nothing places any more, then the groups that only
/// they placed, and so on down; components stay until a purge.
void remove_unplaced_groups(Model& model, std::vector<DefinitionId> ids);

/// Erases the entities from the container of `owner` as `erase_geometry` does. A group lives only while something
/// places it: one whose last instance went goes too, as `remove_unplaced_groups` removes it. Returns how many went.
ModelResult<std::size_t> erase_with_unplaced_groups(Model& model, Owner owner, std::span<const EntityId> ids);

/// Removes the definitions that nothing places, those that only they placed, and so on. Returns how many went.
std::size_t purge_unused_definitions(Model& model);

/// For each placed definition, the number of its instances in the root and in all definitions.
std::unordered_map<DefinitionId, std::size_t> placement_counts(const Model& model);

/// A random version 4 UUID.
std::string new_guid();

/// The definition's guid, which it is given when first asked.
ModelResult<std::string> definition_guid(Model& model, DefinitionId id);

/// Takes `text`, trimmed, when it is usable as a guid, and otherwise a new one.
ModelResult<> set_definition_guid(Model& model, DefinitionId id, std::string_view text);

ModelResult<> set_behavior(Model& model, DefinitionId id, const Behavior& behavior);
ModelResult<> set_is_group(Model& model, DefinitionId id, bool is_group);
ModelResult<> set_description(Model& model, DefinitionId id, std::string_view text);

/// Gives the definition the origin and axes of `axes`, a right-handed frame in its present coordinates. Nothing moves
/// in the world.
ModelResult<> set_component_axes(Model& model, DefinitionId id, const Mat4& axes);

}  // namespace qm
