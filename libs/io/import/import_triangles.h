#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/function_ref.h"
#include "geom/vec.h"
#include "io/import/import_mesh.h"
#include "io/io_error.h"
#include "model/core/entities.h"
#include "model/core/material.h"

// Loose triangles of a drawing or a mesh object, already in the inches of the container they go into.
namespace qm {

struct ImportTriangle {
  std::array<Vec3, 3> corners{};
  /// In repeats of the material's image, v up from its foot, one pair for each corner.
  std::optional<std::array<Vec2, 3>> uv{};
  std::optional<MaterialId> material{};
  TagId tag = kUntagged;
  /// Triangles that share a bit are shaded as one smooth surface.
  std::uint32_t smoothing = 0;
};

/// Triangles as a reader holds them, asked for one at a time, so that a reader need not copy them all into
/// `ImportTriangle`s first. The answers mean what the fields of `ImportTriangle` mean.
class TriangleSource {
 public:
  virtual std::size_t size() const = 0;
  virtual std::array<Vec3, 3> corners(std::size_t triangle) const = 0;
  virtual std::optional<std::array<Vec2, 3>> uv(std::size_t triangle) const = 0;
  /// The coordinates at one corner, where the triangle has them.
  virtual std::optional<Vec2> corner_uv(std::size_t triangle, std::size_t corner) const {
    const std::optional<std::array<Vec2, 3>> all = uv(triangle);
    return all ? std::optional((*all)[corner]) : std::nullopt;
  }
  virtual std::optional<MaterialId> material(std::size_t triangle) const = 0;
  virtual TagId tag(std::size_t) const { return kUntagged; }
  virtual std::uint32_t smoothing(std::size_t) const { return 0; }
  /// Whether any triangle has coordinates, a material or a smoothing bit; a source that holds none says so at once.
  virtual bool any_coordinates() const;
  virtual bool any_material() const;
  virtual bool any_smoothing() const;

 protected:
  ~TriangleSource() = default;
};

/// Adds the triangles as faces of `entities` and returns how many faces it made. Corners are welded; with
/// `merge_coplanar` neighbours in one plane with the same material, tag and texture coordinates become one face. An
/// edge between two triangles of one smoothing group that bends is soft and smooth. At most `kMaxFileTriangles`.
IoResult<std::size_t> add_import_triangles(Entities& entities, const Materials& materials,
                                           std::span<const ImportTriangle> triangles, bool merge_coplanar,
                                           ImportCounters& counters);
/// `welded` is called once the corners are asked for no more: after the weld, unless a triangle has coordinates.
IoResult<std::size_t> add_import_triangles(
    Entities& entities, const Materials& materials, const TriangleSource& triangles, bool merge_coplanar,
    ImportCounters& counters, FunctionRef<void()> welded = [] {});

}  // namespace qm
