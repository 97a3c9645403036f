#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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

  /// Calls `change(record)` and stores the result if it differs; false when there is no such record.
  template <class Change>
  bool update(Key id, Change change) {
    const Record* old = get(id);
    if (!old) return false;
    Record record = *old;
    change(record);
    if (record != *old) insert(id, std::move(record));
    return true;
  }

  /// Calls `update` for every record, in id order.
  template <class Change>
  void update_all(Change change) {
    for (const auto& [id, record] : SharedMap(records_)) update(id, change);
  }

  /// Takes the record out and returns it.
  std::optional<Record> remove(Key id) {
    if (!contains(id)) return std::nullopt;
    Record record = *get(id);
    names_.erase({record.name, id});
    records_.erase(id);
    return record;
  }

  bool operator==(const NamedMap& other) const { return records_ == other.records_; }

 private:
  SharedMap<Key, Record> records_;
  SharedMap<std::pair<std::string, Key>, std::monostate> names_;
};

}  // namespace qm
