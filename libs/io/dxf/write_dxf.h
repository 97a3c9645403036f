#pragma once

#include "base/bytes.h"
#include "io/io_error.h"
#include "model/core/model.h"
#include "model/core/walk.h"
#include "model/view/units.h"

namespace qm {

/// The most lines and triangles that an exported drawing holds.
inline constexpr std::uint64_t kMaxDxfExportEntities = 20'000'000;

/// The model as an R12 drawing in `unit`: each edge a LINE, each face 3DFACE triangles, each tag a layer. Instances
/// are flattened into world coordinates.
IoResult<Bytes> write_dxf(const Model& model, Visibility visibility, LengthUnit unit);

}  // namespace qm
