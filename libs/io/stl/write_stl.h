#pragma once

#include <string>

#include "base/bytes.h"
#include "io/formats.h"
#include "io/io_error.h"
#include "model/core/model.h"
#include "model/view/units.h"

namespace qm {

struct StlWriteOptions {
  /// Of the solid. Only its printable ASCII characters are written.
  std::string name;
  bool ascii = false;
  /// Of the numbers; by default the unit that an STL file is read in.
  LengthUnit unit = unit_of_numbers(FormatKind::Stl, std::nullopt);
};

/// The triangles of the visible faces, in world coordinates.
IoResult<Bytes> write_stl(const Model& model, const StlWriteOptions& options);

}  // namespace qm
