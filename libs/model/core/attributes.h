#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/core/attribute.h"
#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/core/model_error.h"
#include "model/core/owner.h"

namespace qm {

/// The model as the owner of attributes.
struct WholeModel {
  bool operator==(const WholeModel&) const = default;
};

/// An entity as the owner of attributes.
struct OwnedEntity {
  Owner owner;
  EntityId id;
  bool operator==(const OwnedEntity&) const = default;
};

/// What a dictionary is attached to.
using AttributeOwner = std::variant<WholeModel, DefinitionId, OwnedEntity>;

/// The key under which the owner's dictionaries are stored: "model", "d12", "root/f12" or "d12/e40".
std::string fmt_attribute_owner(const AttributeOwner& owner);

/// The owner's dictionaries, or null when it has none.
const AttributeDictionaries* attributes_of(const Attributes& attributes, const AttributeOwner& owner);

/// The value, or null.
const AttrValue* lookup_attribute(const Attributes& attributes, const AttributeOwner& owner,
                                  std::string_view dictionary, std::string_view key);

/// Sets a key, or removes it when there is no value, and returns what it held. Nothing empty is left behind.
ModelResult<std::optional<AttrValue>> assign_attribute(Attributes& attributes, const AttributeOwner& owner,
                                                       std::string_view dictionary, std::string_view key,
                                                       std::optional<AttrValue> value);

/// False when there was no such dictionary.
bool remove_attribute_dictionary(Attributes& attributes, const AttributeOwner& owner, std::string_view dictionary);

/// Gives `to` the dictionaries of `from`, if it has any.
void copy_attributes(Attributes& attributes, const AttributeOwner& from, const AttributeOwner& to);

/// Hands the dictionaries of `from`, if any, to `to`, as when an entity changes container.
void move_attributes(Attributes& attributes, const AttributeOwner& from, const AttributeOwner& to);

bool attribute_owner_exists(const Model& model, const AttributeOwner& owner);

/// Removes the dictionaries of owners that are gone and returns the number of those owners. Given `clean`, a copy of
/// the model from when it had no such dictionaries, this costs what has changed since.
std::size_t purge_orphan_attributes(Model& model, const Model& clean = {});

/// Checks names, values and counts against their limits, skipping what is shared with `valid`, an earlier copy.
ModelResult<> validate_attributes(const Attributes& attributes, const Attributes& valid = {});

}  // namespace qm
