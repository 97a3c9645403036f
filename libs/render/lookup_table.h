#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <span>
#include <vector>

#include "base/parallel.h"
#include "geom/easing.h"

namespace qm {

/// A function of two variables, worked out once on a grid and read back by interpolation.
template <class T>
class LookupTable {
 public:
  LookupTable() = default;

  /// Fills the table with `cell(row, column)`, on all cores.
  template <class F>
  LookupTable(std::size_t rows, std::size_t columns, F cell) : rows_(rows), columns_(columns), cells_(rows * columns) {
    parallel_for(cells_.size(), [&](std::size_t i) { cells_[i] = cell(i / columns, i % columns); });
  }

  std::span<T> cells() { return cells_; }
  std::span<const T> cells() const { return cells_; }
  const T& at(std::size_t row, std::size_t column) const { return cells_[row * columns_ + column]; }

  /// The value at a fractional position, which is clamped into the table; `blend(a, b, t)` mixes two values.
  template <std::floating_point Real, class Blend>
  T sample(Real row, Real column, Blend blend) const {
    const auto [top, bottom, down] = between(row, rows_);
    const auto [left, right, across] = between(column, columns_);
    return blend(blend(at(top, left), at(top, right), across), blend(at(bottom, left), at(bottom, right), across),
                 down);
  }

  template <std::floating_point Real>
  T sample(Real row, Real column) const {
    return sample(row, column, [](const T& a, const T& b, Real t) { return mix(a, b, t); });
  }

 private:
  template <class Real>
  struct Between {
    std::size_t low, high;
    Real fraction;
  };

  template <class Real>
  static Between<Real> between(Real position, std::size_t count) {
    const Real inside = position > 0 ? std::min(position, static_cast<Real>(count - 1)) : 0;
    const auto low = static_cast<std::size_t>(inside);
    return {low, std::min(low + 1, count - 1), inside - static_cast<Real>(low)};
  }

  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::vector<T> cells_;
};

}  // namespace qm
