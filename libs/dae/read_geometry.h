#pragma once

#include <cstdint>
#include <string_view>

#include "dae/document.h"
#include "dae/read_values.h"

namespace qm {

/// How much more the geometries of one document may take of something, of `limit` in all.
struct DaeBudget {
  std::uint64_t limit = 0;
  std::uint64_t left = 0;
};

/// What the geometries of one document may still take: values copied out of their arrays, since a small text can name
/// one large source from any number of geometries; polygons and line segments, since a strip or a fan makes one of
/// each of its indices.
struct DaeGeometryBudgets {
  DaeBudget values;
  DaeBudget primitives;
};

/// Reads one geometry's mesh: every primitive as polygons or line segments whose corners index the geometry's
/// positions, normals and first texture coordinates. Without `keep_normals` the normals are read and checked, but
/// neither they nor the corners' normal indices are kept. More primitives than the budget leaves fail with
/// `DaeLimitExceeded` for `kDaePrimitives`.
DaeResult<DaeGeometry> read_geometry(std::string_view path, const XmlElement& geometry, const DaeIdIndex& ids,
                                     DaeGeometryBudgets& budgets, bool keep_normals);

}  // namespace qm
