#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "model/core/model_error.h"
#include "model/core/names.h"
#include "model/core/shared_map.h"

namespace qm {

/// A `SharedMap` of records with a `name`, which also finds them by that name without a scan.
template <class Key, class Record>
class NamedMap {
 public:
  using key_type = Key;
  using mapped_type = Record;

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }
  bool contains(Key id) const { return records_.contains(id); }
  const Record* get(Key id) const { return records_.get(id); }
  const Record& at(Key id) const { return records_.at(id); }
  const SharedMap<Key, Record>& records() const { return records_; }

  /// The lowest id whose record has exactly this name.
  std::optional<Key> find(std::string_view name) const {
    return find(name, [](Key) { return true; });
  }

  /// The lowest id whose record has exactly this name, among those for which `wanted(id)` holds.
  template <class Test>
  std::optional<Key> find(std::string_view name, Test wanted) const {
    for (auto entry = names_.lower_bound({std::string(name), Key{}}); entry != names_.end(); ++entry) {
      const auto& [entry_name, id] = (*entry).first;
      if (entry_name != name) break;
      if (wanted(id)) return id;
    }
    return std::nullopt;
  }

  /// Stores `record` under `id`, in place of what was there.
  void insert(Key id, Record record) {
    if (const Record* old = get(id); !old || old->name != record.name) {
      if (old) names_.erase({old->name, id});
      names_.insert({record.name, id}, {});
    }
    records_.insert(id, std::move(record));
  }

  /// The record; fails with "not found".
  ModelResult<const Record*> require(Key id) const {
    const Record* record = get(id);
    if (!record) return fail(ModelError::missing(id));
    return record;
  }

  /// Calls `change(record)` and stores the result if it differs.
  template <class Change>
  ModelResult<> update(Key id, Change change) {
    Record record = *QM_TRY(require(id));
    change(record);
    if (record != at(id)) insert(id, std::move(record));
    return {};
  }

  /// The same with `change(id, record)` for every record, in id order.
  template <class Change>
  void update_all(Change change) {
    for (const auto& [id, old] : SharedMap(records_)) {
      Record record = old;
      change(id, record);
      if (record != old) insert(id, std::move(record));
    }
  }

  /// Takes the record out and returns it.
  ModelResult<Record> remove(Key id) {
    Record record = *QM_TRY(require(id));
    names_.erase({record.name, id});
    records_.erase(id);
    return record;
  }

  bool operator==(const NamedMap& other) const { return records_ == other.records_; }

 private:
  SharedMap<Key, Record> records_;
  SharedMap<std::pair<std::string, Key>, std::monostate> names_;
};

/// Gives a record a valid name that no other has.
template <class Key, class Record>
ModelResult<> rename_uniquely(NamedMap<Key, Record>& records, Key id, std::string_view text) {
  const std::string name = QM_TRY(validate_name(text));
  if (records.find(name).value_or(id) != id) return fail(ModelError::invalid_name(name));
  return records.update(id, [&](Record& record) { record.name = name; });
}

}  // namespace qm
