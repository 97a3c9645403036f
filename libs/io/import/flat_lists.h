#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace qm {

/// Lists of indices, one after the other in one list.
class FlatLists {
 public:
  void reserve(std::size_t lists, std::size_t values) {
    ends_.reserve(lists);
    values_.reserve(values);
  }

  void append(std::span<const std::uint32_t> list) {
    // Most lists hold three values, for which a loop costs less than inserting a range.
    for (const std::uint32_t value : list) values_.push_back(value);
    ends_.push_back(static_cast<std::uint32_t>(values_.size()));
  }

  /// Appends the values of `list` that `keep` accepts, as one list.
  template <class Keep>
  void append_if(std::span<const std::uint32_t> list, Keep keep) {
    std::ranges::copy_if(list, std::back_inserter(values_), keep);
    ends_.push_back(static_cast<std::uint32_t>(values_.size()));
  }

  std::size_t size() const { return ends_.size(); }
  const std::vector<std::uint32_t>& values() const { return values_; }

  std::span<const std::uint32_t> operator[](std::size_t list) const {
    const std::size_t begin = list == 0 ? 0 : ends_[list - 1];
    return std::span(values_).subspan(begin, ends_[list] - begin);
  }

  /// The values of the lists from `first` on, for writing.
  std::span<std::uint32_t> values_from(std::size_t first) {
    return std::span(values_).subspan(first == 0 ? 0 : ends_[first - 1]);
  }

 private:
  std::vector<std::uint32_t> values_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace qm
