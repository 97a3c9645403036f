#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "base/check.h"
#include "model/core/shared.h"

namespace qm {

/// An ordered map whose copies share everything that neither has written: a B-tree of reference-counted nodes.
/// Copying is constant time, a write copies one path and one value, and comparing two copies visits what differs.
/// A pointer from `get_mut` must not be written through after the map has been copied.
///
///     for (const auto& [id, definition] : model.definitions) ...
template <class Key, class Value>
class SharedMap {
  struct Node;

  /// In a leaf, a key with its value; above, a subtree with the greatest key that may be in it.
  struct Slot {
    Key key;
    std::shared_ptr<Value> value;
    std::shared_ptr<Node> child;
  };

  struct Node {
    int height = 0;           ///< 0 for a leaf.
    std::vector<Slot> slots;  ///< In key order, never empty.
  };

 public:
  using key_type = Key;
  using mapped_type = Value;

  class Iterator {
   public:
    using value_type = std::pair<const Key&, const Value&>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    value_type operator*() const { return {slot().key, *slot().value}; }
    Iterator& operator++() {
      if (index_ + 1 < leaf_->slots.size()) {
        ++index_;
      } else {
        *this = first_where(root_, root_, [&passed = slot().key](const Key& key) { return passed < key; });
      }
      return *this;
    }
    Iterator operator++(int) { return std::exchange(*this, ++Iterator(*this)); }
    bool operator==(const Iterator&) const = default;

   private:
    friend SharedMap;
    Iterator(const Node* root, const Node* leaf, std::size_t index) : root_(root), leaf_(leaf), index_(index) {}
    const Slot& slot() const { return leaf_->slots[index_]; }

    const Node* root_ = nullptr;
    const Node* leaf_ = nullptr;
    std::size_t index_ = 0;
  };

  SharedMap() = default;
  // No moves: they would part the count from the tree, and a copy is as cheap.
  SharedMap(const SharedMap&) = default;
  SharedMap& operator=(const SharedMap&) = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Iterator begin() const {
    return first_where(root_.get(), root_.get(), [](const Key&) { return true; });
  }
  Iterator end() const { return {}; }
  /// The first entry whose key is not below `bound`.
  Iterator lower_bound(const Key& bound) const {
    return first_where(root_.get(), root_.get(), [&](const Key& key) { return !(key < bound); });
  }

  /// The value under `key`, or null. `key` is anything that compares with the keys, such as a view of a text.
  template <class Probe = Key>
  const Value* get(const Probe& key) const {
    const Slot* slot = find(key);
    return slot ? slot->value.get() : nullptr;
  }

  /// The value under a key that is known to be there.
  const Value& at(const Key& key) const {
    const Value* value = get(key);
    QM_CHECK(value != nullptr);
    return *value;
  }

  template <class Probe = Key>
  bool contains(const Probe& key) const {
    return find(key) != nullptr;
  }

  /// A lasting hold on the value under `key`, or null. A held value is never written, so a cache that keeps the hold
  /// knows that the entry is unchanged while `get(key)` still gives the same address.
  std::shared_ptr<const Value> share(const Key& key) const {
    const Slot* slot = find(key);
    return slot ? slot->value : nullptr;
  }

  /// Write access to the value under `key`, or null.
  Value* get_mut(const Key& key) {
    if (!contains(key)) return nullptr;
    Slot* slot = &*slot_for(unshare(root_), key);
    while (slot->child) slot = &*slot_for(unshare(slot->child), key);
    return &unshare(slot->value);
  }

  /// Stores `value` under `key`, in place of what was there.
  Value& insert(const Key& key, Value value) {
    const auto stored = std::make_shared<Value>(std::move(value));
    if (!root_) root_ = std::make_shared<Node>();
    if (auto upper = insert_below(unshare(root_), key, stored)) {
      root_ = std::make_shared<Node>(Node{root_->height + 1, {branch_to(root_), branch_to(upper)}});
    }
    return *stored;
  }

  /// Removes the entry under `key`; false when there is none.
  bool erase(const Key& key) {
    if (!contains(key)) return false;
    erase_below(unshare(root_), Key(key));  // a copy: `key` may live in the entry that goes
    if (--size_ == 0) root_.reset();
    while (root_ && root_->height > 0 && root_->slots.size() == 1) root_ = std::shared_ptr(root_->slots[0].child);
    return true;
  }

  /// Removes the entries for which `doomed(key, value)` holds and returns how many they were.
  template <class Test>
  std::size_t erase_if(Test doomed) {
    const SharedMap before = *this;
    for (const auto& [key, value] : before) {
      if (doomed(key, value)) erase(key);
    }
    return before.size() - size();
  }

  /// True when one map is a copy of the other and neither was written since.
  bool shares_all_with(const SharedMap& other) const { return root_ == other.root_; }

  /// True when `test(key, old_value, new_value)` holds, in key order, for every entry that this map does not share
  /// with `before`. The values are pointers, null where that map lacks the key; unshared values may yet be equal.
  template <class Test>
  bool all_changes_since(const SharedMap& before, Test test) const {
    if (shares_all_with(before)) return true;
    Frontier olds(before.root_.get());
    Frontier news(root_.get());
    while (olds.next() || news.next()) {
      const Slot* was = olds.next();
      const Slot* now = news.next();
      if (was && now && was->child == now->child && was->value == now->value) {
        olds.skip();
        news.skip();
      } else if (level(was) > 0 || level(now) > 0) {
        const int top = std::max(level(was), level(now));
        if (level(was) == top) olds.open();
        if (level(now) == top) news.open();
      } else {
        const bool in_old = was && (!now || !(now->key < was->key));
        const bool in_new = now && (!was || !(was->key < now->key));
        const Value* old_value = in_old ? was->value.get() : nullptr;
        const Value* new_value = in_new ? now->value.get() : nullptr;
        if (!test(in_old ? was->key : now->key, old_value, new_value)) return false;
        if (in_old) olds.skip();
        if (in_new) news.skip();
      }
    }
    return true;
  }

  bool operator==(const SharedMap& other) const {
    return size_ == other.size_ &&
           all_changes_since(other, [](const Key&, const Value* a, const Value* b) { return a && b && *a == *b; });
  }

 private:
  static constexpr std::size_t kMaxSlots = 16;

  /// What is left of a tree in a walk that may skip whole subtrees.
  class Frontier {
   public:
    explicit Frontier(const Node* root) {
      if (root) enter(*root);
    }
    const Slot* next() const { return runs_.empty() ? nullptr : runs_.back().first; }
    void skip() {
      if (++runs_.back().first == runs_.back().second) runs_.pop_back();
    }
    void open() {
      const Node& child = *next()->child;
      skip();
      enter(child);
    }

   private:
    void enter(const Node& node) { runs_.emplace_back(node.slots.data(), node.slots.data() + node.slots.size()); }
    std::vector<std::pair<const Slot*, const Slot*>> runs_;
  };

  static int level(const Slot* slot) { return slot && slot->child ? slot->child->height + 1 : 0; }
  static Slot branch_to(const std::shared_ptr<Node>& node) { return {node->slots.back().key, nullptr, node}; }

  template <class AnyNode, class Probe>
  static auto slot_for(AnyNode& node, const Probe& key) {
    return std::partition_point(node.slots.begin(), node.slots.end(), [&](const Slot& slot) { return slot.key < key; });
  }

  template <class Probe>
  const Slot* find(const Probe& key) const {
    for (const Node* node = root_.get(); node;) {
      const auto slot = slot_for(*node, key);
      if (slot == node->slots.end()) break;
      if (!slot->child) return key < slot->key ? nullptr : &*slot;
      node = slot->child.get();
    }
    return nullptr;
  }

  /// The first entry below `node` whose key is `reached`, which must also hold for all later keys.
  template <class Test>
  static Iterator first_where(const Node* root, const Node* node, Test reached) {
    if (!node) return {};
    const auto& slots = node->slots;
    auto slot = std::partition_point(slots.begin(), slots.end(), [&](const Slot& s) { return !reached(s.key); });
    for (; slot != slots.end(); ++slot) {
      if (!slot->child) return {root, node, static_cast<std::size_t>(slot - slots.begin())};
      if (const Iterator found = first_where(root, slot->child.get(), reached); found.leaf_) return found;
    }
    return {};
  }

  /// Returns the upper half of `node` when it had to be split.
  std::shared_ptr<Node> insert_below(Node& node, const Key& key, const std::shared_ptr<Value>& value) {
    auto slot = slot_for(node, key);
    if (node.height > 0) {
      if (slot == node.slots.end()) (--slot)->key = key;
      if (auto upper = insert_below(unshare(slot->child), key, value)) {
        Slot lower = branch_to(std::exchange(slot->child, upper));
        node.slots.insert(slot, std::move(lower));
      }
    } else if (slot == node.slots.end() || key < slot->key) {
      node.slots.insert(slot, Slot{key, value, nullptr});
      ++size_;
    } else {
      slot->value = value;
    }
    if (node.slots.size() <= kMaxSlots) return nullptr;
    const auto middle = node.slots.begin() + kMaxSlots / 2;
    auto upper = std::make_shared<Node>(Node{node.height, {middle, node.slots.end()}});
    node.slots.erase(middle, node.slots.end());
    return upper;
  }

  /// Thin nodes are left as they are: the tree never gets deeper than it was at its largest.
  static void erase_below(Node& node, const Key& key) {
    const auto slot = slot_for(node, key);
    if (slot->child) erase_below(unshare(slot->child), key);
    if (!slot->child || slot->child->slots.empty()) node.slots.erase(slot);
  }

  std::shared_ptr<Node> root_;
  std::size_t size_ = 0;
};

}  // namespace qm
