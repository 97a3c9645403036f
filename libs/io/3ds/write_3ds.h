#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "io/io_error.h"
#include "model/core/model.h"
#include "model/core/walk.h"
#include "model/view/units.h"

namespace qm {

/// The most triangles that an exported 3DS file holds.
inline constexpr std::size_t kMax3dsExportTriangles = 20'000'000;

/// The model as 3DS meshes in `unit`, one or more for each placement of a container, with the materials' colours,
/// opacity and image names. Faces that meet across smooth edges share a smoothing group.
IoResult<Bytes> write_3ds(const Model& model, Visibility visibility, LengthUnit unit);

/// Names of one kind in a file, each different from the others.
class UniqueExportNames {
 public:
  UniqueExportNames(std::size_t max_chars, std::string_view fallback) : max_chars_(max_chars), fallback_(fallback) {}

  /// The printable ASCII of `text`, at most `max_chars` of it, trimmed, and numbered to differ from the names given
  /// so far: "Brick", "Brick2", "Brick3" and so on.
  std::string add(std::string_view text);

 private:
  std::size_t max_chars_;
  std::string fallback_;
  std::set<std::string, std::less<>> used_;
  /// The last number tried for each base.
  std::map<std::string, std::uint32_t, std::less<>> numbers_;
};

}  // namespace qm
