#pragma once

#include "geom/mat.h"
#include "model/view/length_format.h"
#include "model/view/units.h"

namespace qm {

/// The unit and the axes in which a file gives its points.
struct FileFrame {
  LengthUnit unit = LengthUnit::Inch;
  /// The file's +y is the model's +z, and its +z the model's -y.
  bool y_up = false;

  /// Carries the model's directions to the file's.
  constexpr Mat4 rotation() const { return y_up ? mat4_from_axes({}, kUnitX, {0, 0, -1}, kUnitY) : Mat4{}; }

  Mat4 to_file() const { return rotation() * uniform_scale(1 / inches_per_unit(unit)); }
  Mat4 to_model() const { return mat4_transpose(rotation()) * uniform_scale(inches_per_unit(unit)); }

  /// The transform that does in the file what `transform` does in the model, and the other way round.
  Mat4 transform_to_file(const Mat4& transform) const {
    return carried(transform, rotation(), 1 / inches_per_unit(unit));
  }
  Mat4 transform_to_model(const Mat4& transform) const {
    return carried(transform, mat4_transpose(rotation()), inches_per_unit(unit));
  }

 private:
  static constexpr Mat4 uniform_scale(double factor) { return mat4_scale({factor, factor, factor}); }

  /// The scale cancels in all but the last row and column, so the rest is spared its rounding.
  static Mat4 carried(const Mat4& transform, const Mat4& turn, double scale) {
    Mat4 result = turn * transform * mat4_transpose(turn);
    for (std::size_t i = 0; i < 3; ++i) {
      result(i, 3) *= scale;
      result(3, i) /= scale;
    }
    return result;
  }
};

}  // namespace qm
