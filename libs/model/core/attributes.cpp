/*
 * Reads, writes, copies, purges and checks attribute dictionaries, which live in one map keyed by
 * the text of their owner. fmt_attribute_owner turns an owner into that key, and owner_of_key
 * turns a key back. assign_attribute checks names, value and room before its first write; clearing
 * a value cascades through remove_attribute_dictionary, so emptied dictionaries and owners vanish
 * from the map. purge_orphan_attributes and validate_attributes take an earlier copy to narrow
 * their work to what differs from it.
 */
#include "model/core/attributes.h"

#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "model/core/drawables.h"
#include "model/topology/invalid_record.h"

namespace qm {
namespace {

// Measured in bytes, so a name with multi-byte characters reaches the limit before it has 128
// characters.
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kMaxOwners = 1'000'000;
constexpr std::size_t kMaxDictionaries = 64;
constexpr std::size_t kMaxKeys = 1024;
constexpr std::size_t kMaxTextBytes = 65'536;
constexpr int kMaxListDepth = 8;
constexpr std::size_t kMaxListItems = 4096;
constexpr std::size_t kQuotedChars = 40;

// Passes a null map through as a null result, so lookups can be chained without a test between
// them.
template <class Map>
const typename Map::mapped_type* find_in(const Map* map, std::string_view key) {
  if (!map) return nullptr;
  const auto entry = map->find(key);
  return entry == map->end() ? nullptr : &entry->second;
}

ModelResult<> check_name(std::string_view name, std::string_view role) {
  if (!name.empty() && name.size() <= kMaxNameBytes && !has_controls(name)) return {};
  return invalid_record("attribute {} name must be 1…{} bytes without control characters", role, kMaxNameBytes);
}

/// `items` counts the items of all lists met so far.
Result<void> check_attr_value(const AttrValue& value, int level, std::size_t& items) {
  // The reasons returned here do not name the attribute; the callers put its name in front.
  if (const auto* number = std::get_if<double>(&value.value); number && !std::isfinite(*number)) {
    return fail("numbers must be finite");
  }
  if (const auto* text = std::get_if<std::string>(&value.value); text && text->size() > kMaxTextBytes) {
    return fail(fmt::format("text longer than {} bytes", kMaxTextBytes));
  }
  if (const auto* list = std::get_if<AttrValue::List>(&value.value)) {
    // The outermost value is at level 0, so eight lists inside one another pass and a ninth, met
    // at level 8, is refused. This also bounds the recursion.
    if (level >= kMaxListDepth) return fail(fmt::format("lists nested deeper than {}", kMaxListDepth));
    // Added before descending and shared by the whole value: a list of 3 lists with 10 items each
    // counts 3 + 30 = 33.
    items += list->size();
    if (items > kMaxListItems) return fail(fmt::format("more than {} list items", kMaxListItems));
    for (const AttrValue& item : *list) QM_TRY(check_attr_value(item, level + 1, items));
  }
  return {};
}

Result<void> check_attr_value(const AttrValue& value) {
  std::size_t items = 0;
  return check_attr_value(value, 0, items);
}

// Refuses only what would grow a full container. Overwriting a key that exists passes even in a
// dictionary of 1024 keys. A new owner is tested against the owner limit alone, since its first
// dictionary and key cannot exceed theirs.
ModelResult<> check_room(const Attributes& attributes, const std::string& owner, std::string_view name,
                         std::string_view key) {
  const AttributeDictionaries* dictionaries = attributes.get(owner);
  const AttributeDictionary* dictionary = find_in(dictionaries, name);
  if (!dictionaries) {
    if (attributes.size() >= kMaxOwners) return invalid_record("more than {} entities with attributes", kMaxOwners);
  } else if (!dictionary) {
    if (dictionaries->size() >= kMaxDictionaries) {
      return invalid_record("more than {} attribute dictionaries on {}", kMaxDictionaries, owner);
    }
  } else if (!dictionary->contains(key) && dictionary->size() >= kMaxKeys) {
    return invalid_record("more than {} keys in dictionary `{}`", kMaxKeys, name);
  }
  return {};
}

ModelResult<> check_dictionaries(std::string_view owner, const AttributeDictionaries& dictionaries) {
  // Only the length of the owner key is checked here, not whether it names an owner;
  // purge_orphan_attributes deals with that.
  if (owner.size() > kMaxNameBytes || dictionaries.size() > kMaxDictionaries) {
    return invalid_record("attributes of `{}`: too many dictionaries", first_chars(owner, kQuotedChars));
  }
  for (const auto& [name, dictionary] : dictionaries) {
    QM_TRY(check_name(name, "dictionary"));
    if (dictionary.size() > kMaxKeys) {
      return invalid_record("attribute dictionary `{}`: too many keys", first_chars(name, kQuotedChars));
    }
    for (const auto& [key, value] : dictionary) {
      QM_TRY(check_name(key, "key"));
      if (const auto checked = check_attr_value(value); !checked) {
        return invalid_record("attribute `{}`: {}", first_chars(key, kQuotedChars), checked.error());
      }
    }
  }
  return {};
}

/// The owner whose key is exactly `key`.
std::optional<AttributeOwner> owner_of_key(std::string_view key) {
  const auto parts = split(key, '/');
  // Drops the leading letter without looking at it, and yields 0 for text that is no number. Such
  // results are harmless because the comparison below decides.
  const auto number = [](std::string_view text) { return text.empty() ? 0 : parse_u64(text.substr(1)).value_or(0); };
  const DefinitionId definition{number(parts.front())};
  const Owner container = parts.front() == "root" ? Owner::root() : Owner{definition};
  const std::uint64_t entity = number(parts.back());
  // The key does not say outright which kind of owner it means, so each kind is built from the
  // same numbers. For "d12/e40" the container is definition 12 and the entity number 40, and only
  // the edge candidate formats back to that text.
  const AttributeOwner candidates[]{
      OwnedEntity{container, InstanceId{entity}},
      OwnedEntity{container, FaceId{entity}},
      OwnedEntity{container, EdgeId{entity}},
      OwnedEntity{container, VertexId{entity}},
      definition,
      WholeModel{},
  };
  for (const AttributeOwner& owner : candidates) {
    // Demanding the exact text also rejects near misses: "d12/e040" can never match, because 40 is
    // written "e40".
    if (fmt_attribute_owner(owner) == key) return owner;
  }
  return std::nullopt;
}

std::vector<AttributeOwner> owners_removed_since(const Model& model, const Model& earlier) {
  std::vector<AttributeOwner> removed;
  const auto compare = [&](Owner owner, const Entities& now, const Entities& before) {
    // A null current record means the entity was removed; added and changed ones are passed over.
    const auto note = [&](auto id, const auto*, const auto* record) {
      if (!record) removed.push_back(OwnedEntity{owner, id});
    };
    now.vertices.for_each_change(before.vertices, note);
    for_each_changed_drawable(now, before, note);
  };
  compare(Owner::root(), model.root, earlier.root);
  model.definitions.all_changes_since(earlier.definitions, [&](DefinitionId id, const auto* before, const auto* now) {
    if (!now) removed.push_back(id);
    // A removed definition is compared with an empty container, so everything it held is reported
    // as well. A definition that is new since the earlier copy had nothing to lose and is skipped.
    if (before) compare(Owner{id}, now ? now->entities : Entities{}, before->entities);
    return true;
  });
  return removed;
}

}  // namespace

// Stored keys are found by this exact text, and owner_of_key relies on the slash and the
// one-letter prefixes, so the two must change together.
std::string fmt_attribute_owner(const AttributeOwner& owner) {
  return match(
      owner, [](WholeModel) { return std::string("model"); }, [](DefinitionId id) { return id_text(id); },
      [](const OwnedEntity& entity) {
        return (entity.owner.is_root() ? "root" : id_text(*entity.owner.definition)) + "/" + id_text(entity.id);
      });
}

const AttributeDictionaries* attributes_of(const Attributes& attributes, const AttributeOwner& owner) {
  // With no attributes at all, the key text need not be built.
  return attributes.empty() ? nullptr : attributes.get(fmt_attribute_owner(owner));
}

const AttrValue* lookup_attribute(const Attributes& attributes, const AttributeOwner& owner,
                                  std::string_view dictionary, std::string_view key) {
  return find_in(find_in(attributes_of(attributes, owner), dictionary), key);
}

ModelResult<std::optional<AttrValue>> assign_attribute(Attributes& attributes, const AttributeOwner& owner,
                                                       std::string_view dictionary, std::string_view key,
                                                       std::optional<AttrValue> value) {
  QM_TRY(check_name(dictionary, "dictionary"));
  QM_TRY(check_name(key, "key"));
  const std::string owner_key = fmt_attribute_owner(owner);
  std::optional<AttrValue> previous;
  // Copied, not pointed to, because the write below replaces or erases the stored value.
  if (const AttrValue* stored = lookup_attribute(attributes, owner, dictionary, key)) previous = *stored;

  if (value) {
    // This and the room check come before the first write, so a refused value leaves the map as it
    // was.
    if (const auto checked = check_attr_value(*value); !checked) {
      return invalid_record("attribute `{}.{}`: {}", dictionary, key, checked.error());
    }
    QM_TRY(check_room(attributes, owner_key, dictionary, key));
    // Makes sure that get_mut finds an entry; the dictionary and the key are then created by
    // indexing where they are missing.
    if (!attributes.contains(owner_key)) attributes.insert(owner_key, {});
    (*attributes.get_mut(owner_key))[std::string(dictionary)][std::string(key)] = *std::move(value);
  } else if (previous) {
    // A previous value proves that the owner, the dictionary and the key exist, so these lookups
    // need no null or end checks.
    AttributeDictionary& entries = attributes.get_mut(owner_key)->find(dictionary)->second;
    entries.erase(entries.find(key));
    // Ends the life of `entries`, and drops the owner too if this was its last dictionary.
    if (entries.empty()) remove_attribute_dictionary(attributes, owner, dictionary);
  }
  return previous;
}

bool remove_attribute_dictionary(Attributes& attributes, const AttributeOwner& owner, std::string_view dictionary) {
  const std::string owner_key = fmt_attribute_owner(owner);
  // Looks before asking for write access, so a miss returns without touching the map.
  if (!find_in(attributes.get(owner_key), dictionary)) return false;
  AttributeDictionaries& dictionaries = *attributes.get_mut(owner_key);
  dictionaries.erase(dictionaries.find(dictionary));
  if (dictionaries.empty()) attributes.erase(owner_key);
  return true;
}

void copy_attributes(Attributes& attributes, const AttributeOwner& from, const AttributeOwner& to) {
  // When `from` has nothing, `to` keeps what it already had; it is not cleared.
  if (const auto* dictionaries = attributes_of(attributes, from))
    attributes.insert(fmt_attribute_owner(to), *dictionaries);
}

void move_attributes(Attributes& attributes, const AttributeOwner& from, const AttributeOwner& to) {
  // Without this, moving onto itself would end by erasing the only entry.
  if (from == to) return;
  copy_attributes(attributes, from, to);
  attributes.erase(fmt_attribute_owner(from));
}

bool attribute_owner_exists(const Model& model, const AttributeOwner& owner) {
  return match(
      owner, [](WholeModel) { return true; }, [&](DefinitionId id) { return model.definitions.contains(id); },
      [&](const OwnedEntity& entity) {
        const auto entities = entities_of(model, entity.owner);
        // An entity whose container is gone counts as gone; the first test must hold before the
        // container is dereferenced.
        return entities && entity_exists(**entities, entity.id);
      });
}

std::size_t purge_orphan_attributes(Model& model, const Model& clean) {
  // Keys are gathered first and erased later, so the map is not written while it is being walked.
  std::vector<std::string> suspects;
  model.attributes.all_changes_since(clean.attributes, [&](const std::string& key, const auto*, const auto*) {
    suspects.push_back(key);
    return true;
  });
  // Catches dictionaries that did not change while their owner went away, such as "d12/e40" after
  // edge 40 is deleted. If the clean copy had no attributes, every stored key is already a suspect
  // as a change, and the walk over the entities is spared.
  if (!clean.attributes.empty()) {
    for (const AttributeOwner& gone : owners_removed_since(model, clean)) suspects.push_back(fmt_attribute_owner(gone));
  }

  std::size_t purged = 0;
  for (const std::string& key : suspects) {
    const auto owner = owner_of_key(key);
    // A key that matches no possible owner is purged like one whose owner is gone.
    if (!owner || !attribute_owner_exists(model, *owner)) purged += model.attributes.erase(key);
  }
  return purged;
}

ModelResult<> validate_attributes(const Attributes& attributes, const Attributes& valid) {
  if (attributes.size() > kMaxOwners) return invalid_record("too many entities with attributes");
  ModelResult<> verdict;
  attributes.all_changes_since(valid, [&](const std::string& owner, const auto*, const AttributeDictionaries* now) {
    // Entries removed since `valid` have nothing to check. The walk ends at the first failure, so
    // a later good entry cannot overwrite the verdict.
    if (now) verdict = check_dictionaries(owner, *now);
    return verdict.has_value();
  });
  return verdict;
}

}  // namespace qm
