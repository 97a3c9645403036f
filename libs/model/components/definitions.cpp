/*
 * Creates, edits and removes component definitions, keeping them in step with the instances that
 * refer to them by id. Removal works from a count of placements over the root and all definitions:
 * taking one definition away releases the instances inside it, which may leave further definitions
 * unplaced. Both removal walks settle the full list first and erase afterwards, so the contents of
 * a doomed definition can still be read.
 */
#include "model/components/definitions.h"

#include <algorithm>
#include <random>

#include <fmt/format.h>

#include "base/text.h"
#include "model/core/entity_set.h"
#include "model/core/id_counter.h"
#include "model/core/names.h"
#include "model/edit/erase.h"
#include "model/edit/transform.h"

namespace qm {
namespace {

constexpr std::size_t kMaxGuidLength = 64;
constexpr double kMinAxesVolume = 1e-12;

bool is_usable_guid(std::string_view text) {
  const auto allowed = [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || std::string_view("_{}-").contains(c);
  };
  return !text.empty() && text.size() <= kMaxGuidLength && std::ranges::all_of(text, allowed);
}

/// Changes the frame of every instance of the definition by `change`, applied first.
ModelResult<> reframe_instances(Model& model, DefinitionId id, const Mat4& change) {
  // The instances are listed first, so that no container is changed while `for_each_container` is
  // walking through them.
  std::vector<std::pair<Owner, InstanceId>> placed;
  for_each_container(model, [&](Owner owner, const Entities& entities) {
    for (const auto& [instance, record] : entities.instances) {
      if (record.definition == id) placed.emplace_back(owner, instance);
    }
  });
  for (const auto& [owner, instance] : placed) {
    Mat4& transform = QM_TRY(entities_of_mut(model, owner))->instances.at_mut(instance).transform;
    // Multiplying on the right makes `change` act on a point before the old transform does, which
    // cancels the inverse already applied to the geometry.
    transform = transform * change;
  }
  return {};
}

/// Its section planes are kept outside it, and go with it.
void erase_definition(Model& model, DefinitionId id) {
  model.definitions.erase(id);
  std::erase_if(model.sections.planes, [&](const auto& entry) { return entry.second.container == Owner{id}; });
}

}  // namespace

ModelResult<const ComponentDefinition*> require_definition(const Model& model, DefinitionId id) {
  if (const ComponentDefinition* definition = find_definition(model, id)) return definition;
  return fail(ModelError::missing(id));
}

ModelResult<DefinitionId> add_definition(Model& model, std::string_view name, DefinitionKind kind) {
  std::string clean = QM_TRY(validate_name(name));
  return store_definition(model, {.name = std::move(clean), .is_group = kind == DefinitionKind::Group});
}

ModelResult<DefinitionId> store_definition(Model& model, ComponentDefinition definition) {
  const auto id = QM_TRY(take_next_id<DefinitionId>(model.next_definition, "definition ids"));
  model.definitions.insert(id, std::move(definition));
  return id;
}

std::unordered_map<DefinitionId, std::size_t> placement_counts(const Model& model) {
  std::unordered_map<DefinitionId, std::size_t> counts;
  for_each_container(model, [&](Owner, const Entities& entities) {
    // A definition with no instance gets no entry at all, so callers can test for an unplaced one
    // with `contains`.
    for (const auto& [id, instance] : entities.instances) ++counts[instance.definition];
  });
  return counts;
}

void remove_unplaced_groups(Model& model, std::vector<DefinitionId> ids) {
  auto counts = placement_counts(model);
  std::vector<DefinitionId> unplaced;
  // The list grows as the loop runs, so it is walked by index and the id is copied out; a
  // reference could dangle after `push_back`.
  for (std::size_t next = 0; next < ids.size(); ++next) {
    const DefinitionId id = ids[next];
    const ComponentDefinition* definition = find_definition(model, id);
    if (!definition || !definition->is_group || counts.contains(id) ||
        std::ranges::find(unplaced, id) != unplaced.end())
      continue;
    unplaced.push_back(id);
    for (const auto& [instance_id, instance] : definition->entities.instances) {
      const auto placed = counts.find(instance.definition);
      // If group A is going and holds the only two instances of group B, B falls from 2 to 0,
      // loses its entry and joins the list. A component can join too, but is passed over on its
      // turn.
      if (placed != counts.end() && --placed->second == 0) {
        counts.erase(placed);
        ids.push_back(instance.definition);
      }
    }
  }
  for (const DefinitionId id : unplaced) erase_definition(model, id);
}

ModelResult<std::size_t> erase_with_unplaced_groups(Model& model, Owner owner, std::span<const EntityId> ids) {
  Entities& entities = *QM_TRY(entities_of_mut(model, owner));
  // The definitions are noted before the erasure, since afterwards the instance records that name
  // them are gone.
  std::vector<DefinitionId> released;
  for (const EntityId& id : ids) {
    const InstanceId* instance_id = std::get_if<InstanceId>(&id);
    if (const ComponentInstance* instance = instance_id ? entities.instances.get(*instance_id) : nullptr) {
      released.push_back(instance->definition);
    }
  }
  const std::size_t count = QM_TRY(erase_geometry(entities, ids));
  if (!released.empty()) remove_unplaced_groups(model, std::move(released));
  return count;
}

std::size_t purge_unused_definitions(Model& model) {
  auto counts = placement_counts(model);
  std::vector<DefinitionId> unused;
  for (const auto& [id, definition] : model.definitions) {
    if (!counts.contains(id)) unused.push_back(id);
  }
  for (std::size_t next = 0; next < unused.size(); ++next) {
    for (const auto& [id, instance] : model.definitions.at(unused[next]).entities.instances) {
      const DefinitionId placed = instance.definition;
      // A count falls to zero only once, so no definition is listed twice. The `contains` test
      // keeps out ids without a definition, which the loop could not look up.
      if (--counts[placed] == 0 && model.definitions.contains(placed)) unused.push_back(placed);
    }
  }
  for (const DefinitionId id : unused) erase_definition(model, id);
  return unused.size();
}

std::string new_guid() {
  thread_local std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  const std::uint64_t high = random();
  const std::uint64_t low = random();
  // The literal 4 is the version digit, and 0x8000 over 14 random bits fixes the variant, so the
  // fourth group runs from 8000 to bfff. That leaves 122 random bits; bits 12 to 15 of `high` are
  // not used.
  return fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", high >> 32, high >> 16 & 0xffff, high & 0xfff,
                     0x8000 | (low >> 48 & 0x3fff), low & 0xffff'ffff'ffff);
}

ModelResult<std::string> definition_guid(Model& model, DefinitionId id) {
  // Mutable access is requested only while the guid is empty, so asking again changes nothing and
  // returns the same text.
  if (QM_TRY(require_definition(model, id))->guid.empty()) QM_TRY(definition_mut(model, id))->guid = new_guid();
  return model.definitions.at(id).guid;
}

ModelResult<> set_definition_guid(Model& model, DefinitionId id, std::string_view text) {
  text = trim(text);
  QM_TRY(definition_mut(model, id))->guid = is_usable_guid(text) ? std::string(text) : new_guid();
  return {};
}

ModelResult<> set_behavior(Model& model, DefinitionId id, const Behavior& behavior) {
  QM_TRY(definition_mut(model, id))->behavior = behavior;
  return {};
}

ModelResult<> set_is_group(Model& model, DefinitionId id, bool is_group) {
  QM_TRY(definition_mut(model, id))->is_group = is_group;
  return {};
}

ModelResult<> set_description(Model& model, DefinitionId id, std::string_view text) {
  if (char_count(text) > kMaxDescriptionLength) return fail(ModelError::invalid_name("description too long"));
  QM_TRY(definition_mut(model, id))->description = text;
  return {};
}

ModelResult<> set_component_axes(Model& model, DefinitionId id, const Mat4& axes) {
  if (!mat4_is_finite(axes)) return fail(ModelError::non_finite());
  const auto into_axes = mat4_inverse(axes);
  // The determinant must be positive, which also refuses mirrored axes, and above 1e-12, which
  // refuses nearly flat ones.
  if (mat4_determinant(axes) <= kMinAxesVolume || !into_axes) return fail(ModelError::degenerate("component axes"));
  if (mat4_is_identity(axes, 0)) return {};

  Entities& entities = QM_TRY(definition_mut(model, id))->entities;
  // With the new origin at x = 10, a vertex at 12 becomes 2, and an instance shifted by 5 becomes
  // one shifted by 15; before and after, the vertex stands at 17.
  if (const EntitySet all = select_all(entities); !all.empty()) QM_TRY(transform_geometry(entities, all, *into_axes));
  return reframe_instances(model, id, axes);
}

}  // namespace qm
