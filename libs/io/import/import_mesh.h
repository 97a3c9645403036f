#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.h"
#include "io/import/reader.h"
#include "io/io_error.h"
#include "model/core/entities.h"
#include "model/edit/indexed_mesh.h"

// How polygons from a file become faces: what cannot be kept is counted, and never fails the import.
namespace qm {

/// What an import has lost or changed so far.
struct ImportCounters {
  std::uint64_t degenerate_faces = 0;
  /// Faces that were not planar, and came in as triangles.
  std::uint64_t split_faces = 0;
  std::uint64_t degenerate_edges = 0;
};

/// Appends a sentence for each counter that is not zero.
void push_import_warnings(const ImportCounters& counters, std::vector<std::string>& warnings);

/// What each face and edge of an imported mesh became: none when it was skipped, several faces when it was cut into
/// triangles, several edges when it was split.
struct ImportedMesh {
  std::vector<std::vector<FaceId>> faces;
  std::vector<std::vector<EdgeId>> edges;
};

/// Adds `mesh` to the container, without the faces and edges that touch a position out of range. A face that is not
/// planar is cut into triangles. Fails only at the model's limits, and for an index that names no position.
ModelResult<ImportedMesh> add_import_mesh(Entities& entities, IndexedMesh mesh, ImportCounters& counters);

/// Gives `into` the loops of face `index` of a mesh; its lists keep their room from the face before.
using ImportFaceLoops = FunctionRef<void(std::size_t index, IndexedFace& into)>;
using ImportFaceAttrs = FunctionRef<FaceAttrs(std::size_t index)>;

/// `add_import_mesh` for a mesh whose faces are made up as the import reaches them, so that a large file's polygons
/// need not all be held at once. Its positions are in range and its indices name them, as its reader has checked.
/// Answers whether building the container's records anew would give them back as they are
/// (`MeshImportResult::rebuilds_as_is`).
ModelResult<bool> add_import_faces(Entities& entities, std::span<const Vec3> positions, std::size_t face_count,
                                   ImportFaceLoops loops, ImportFaceAttrs attrs, std::span<const IndexedEdge> edges,
                                   ImportCounters& counters);

/// Why an import cannot take a point, as messages word it: "NonFinite" or "OutOfRange". None when it can.
std::optional<std::string_view> coordinate_problem(const Vec3& point);

/// A reader's last step: refuses an empty model, adds the warnings of `counters` and, if the options ask for it, moves
/// all into one group of this name. `format` stands in errors.
IoResult<ImportResult> finish_import(ImportResult result, const ImportCounters& counters, const ImportOptions& options,
                                     std::string_view format, std::string_view group_name);

}  // namespace qm
