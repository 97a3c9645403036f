#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/numeric.h"
#include "geom/mat.h"
#include "io/dxf/groups.h"
#include "io/dxf/layers.h"
#include "io/import/import_mesh.h"
#include "io/import/import_triangles.h"
#include "io/io_error.h"
#include "model/core/arc_data.h"
#include "model/core/model.h"

// The state of one drawing's import, shared by the passes over its entities and blocks.
namespace qm {

/// The most lines, triangles and arc segments that one drawing may make.
inline constexpr std::uint64_t kMaxDxfPrimitives = 20'000'000;
/// Blocks within blocks, as deep as the model nests.
inline constexpr int kMaxDxfBlockDepth = 64;
/// Arcs past this many in one drawing come in as plain edges.
inline constexpr std::uint64_t kMaxDxfCurves = 100'000;

struct DxfBlock {
  std::vector<DxfEntity> entities;
  Vec3 base;
};

struct DxfSegment {
  Vec3 start;
  Vec3 end;
  TagId tag;
};

/// A face's triangle, which carries its layer's tag and nothing more.
struct DxfTriangle {
  std::array<Vec3, 3> corners;
  TagId tag;
};

struct DxfArc {
  ArcData arc;
  TagId tag;
};

/// A block to be placed once the entities of its container are in.
struct PendingInsert {
  std::string_view block;
  Mat4 transform;
  TagId tag;
};

/// What the entities of one container make, in its coordinates.
struct DxfPrimitives {
  std::vector<DxfSegment> segments;
  std::vector<DxfArc> arcs;
  std::vector<DxfTriangle> triangles;
  std::vector<PendingInsert> inserts;
};

struct DxfImport {
  Model model{};
  std::vector<std::string> warnings{};
  DxfLayers layers{};
  std::map<std::string_view, DxfBlock> blocks{};
  /// Inches per drawing unit.
  double unit_scale = 1;
  ImportCounters counters{};
  /// The entities left out, by kind.
  std::map<std::string, std::uint64_t> unsupported{};
  std::uint64_t primitives = 0;
  bool merge_coplanar = true;

  /// Counts primitives against the drawing's limit.
  IoResult<> charge(std::uint64_t count) {
    primitives = saturating_add(primitives, count);
    return primitives > kMaxDxfPrimitives ? too_many_primitives() : IoResult<>{};
  }
  void count_unsupported(std::string_view kind) { ++unsupported[std::string(kind)]; }
  /// The tag of the entity's layer.
  TagId layer_tag(const DxfEntity& entity) {
    // Of a face read from the text only the first code 8 group is kept, if it has one.
    if (entity.face != nullptr) return layers.tag(model.tags, entity.groups.empty() ? "0" : entity.groups[0].value());
    return layers.tag(model.tags, entity.text(8).value_or("0"));
  }

 private:
  static IoResult<> too_many_primitives();
};

/// The object coordinate system of an extrusion direction: x and y in its plane, z along it.
Mat4 ocs_matrix(const Vec3& normal);

/// Reads the entities of one container, which `transform` carries into its inches, into `out`.
IoResult<> collect_dxf_primitives(DxfImport& state, std::span<const DxfEntity> entities, const Mat4& transform,
                                  DxfPrimitives& out);

/// How many straight pieces stand for an arc of this sweep, in radians.
std::uint32_t dxf_arc_segments(double sweep);

}  // namespace qm
