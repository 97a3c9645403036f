#pragma once

namespace qm {

/// Why the geometry kernel refused its input.
enum class GeomError {
  NonFinite,   ///< A coordinate is NaN or infinite.
  OutOfRange,  ///< A value lies outside its allowed range.
  Degenerate,  ///< There is no usable plane or area.
  TooLarge,    ///< The input exceeds a size limit.
};

}  // namespace qm
