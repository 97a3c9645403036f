#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/function_ref.h"
#include "model/core/entities.h"
#include "model/edit/indexed_mesh.h"

namespace qm {

/// The face that stands for an imported polygon, or why the polygon was skipped. One that is not planar can be cut
/// into triangles and imported again.
using FaceOutcome = ModelResult<FaceId>;

/// For each edge of a mesh, the edges that stand for it: none when it was skipped, several when it was split. Most
/// stand for one, which is kept without a list of its own.
class LineEdges {
 public:
  explicit LineEdges(std::size_t lines = 0) : single_(lines) {}

  std::size_t size() const { return single_.size(); }
  std::span<const EdgeId> operator[](std::size_t line) const;

  void set(std::size_t line, std::span<const EdgeId> edges);

 private:
  /// The edge of each line that has one alone; a null id for the others.
  std::vector<EdgeId> single_;
  std::unordered_map<std::size_t, std::vector<EdgeId>> several_;
};

struct MeshImportResult {
  /// One for each face of the mesh.
  std::vector<FaceOutcome> faces;
  LineEdges edges;
  /// How many faces and edges met the geometry that was there before, and so were drawn one by one.
  std::uint64_t general_count = 0;
  /// Whether importing the container's own faces and edges, in ascending id, into a container of its own would build
  /// them again as they are: the container held nothing, and no face was welded out of its given shape or turned.
  bool rebuilds_as_is = false;
};

/// Where an imported mesh may meet the geometry that is there.
enum class Meeting {
  /// Anywhere: a polygon whose sides cross, touch or run along an edge that was there is drawn as a user would draw
  /// it, split where they meet.
  Anywhere,
  /// Only at the vertices its points weld onto: the mesh fills a hole left in the container, and a side that passes
  /// within the tolerance of an edge beside the hole does not meet it.
  AtWeldedVertices,
};

/// Adds `mesh` to the container, welding its positions onto each other and onto the vertices that are there. The mesh's
/// own polygons are not cut where they cross each other. A polygon that doubles a face only paints it.
ModelResult<MeshImportResult> import_indexed_mesh(Entities& entities, const IndexedMesh& mesh,
                                                  Meeting meeting = Meeting::Anywhere);

/// Whether `count` more positions may come into the container: an import holds at most four times the container's
/// limit of each kind.
ModelResult<> check_import_positions(const Entities& entities, std::size_t count);

/// Whether `count` more faces may come into the container, as an import asks before it welds anything.
ModelResult<> check_import_faces(const Entities& entities, std::size_t count);

/// Faces `first` to `first + count` of a mesh, good until the next call.
using FaceRuns = FunctionRef<std::span<const IndexedFace>(std::size_t first, std::size_t count)>;

/// `import_indexed_mesh` for a mesh whose faces are made a run at a time, so that a large mesh need not be held whole.
/// Whether the positions of a mesh may lie within `kTolerance` of each other, or lie further apart, as a welded mesh's
/// do.
enum class Spacing { MayBeNear, Apart };

/// What became of a face of a mesh imported a run at a time.
enum class FaceFate : std::uint8_t {
  /// Left out: it collapsed in the welding, or was refused for its shape.
  Skipped,
  /// A face of the container stands for it.
  Made,
  /// Left out as not planar; cut into triangles, it may come in.
  NotPlanar,
};

struct FaceRunsResult {
  /// One for each face of the mesh.
  std::vector<FaceFate> faces;
  LineEdges edges;
  /// As `MeshImportResult::rebuilds_as_is`.
  bool rebuilds_as_is = false;
};

/// `used` marks each position that a face or an edge names; all their indices lie in range.
ModelResult<FaceRunsResult> import_face_runs(Entities& entities, std::span<const Vec3> positions,
                                             std::size_t face_count, FaceRuns faces, std::span<const IndexedEdge> edges,
                                             const std::vector<bool>& used, Spacing spacing = Spacing::MayBeNear);

/// Takes over the records of `entities` as those that `import_indexed_mesh` would build of its faces and edges, given
/// in ascending id with every position moved by `offset`, in a container of its own: the same ids, loops, planes and
/// lists, without building anything. `face_attrs` and `edge_attrs` give each record its attributes, from the record as
/// it was. Curves and instances are left out, as that import leaves them. Answers false, and leaves `entities` as it
/// was, where the import would come out otherwise: where it would weld two vertices, refuse, cut or turn a face, or
/// hand out other ids. `as_built` is the container as an import that `rebuilds_as_is` left it: while `entities` still
/// shares its geometry with it, and without an offset, the records are taken over without following the import. It is
/// let go before anything is written, so that the writes need not copy what the two share.
bool settle_as_imported(Entities& entities, const Vec3& offset, FunctionRef<FaceAttrs(const Face&)> face_attrs,
                        FunctionRef<EdgeAttrs(const Edge&)> edge_attrs,
                        std::optional<Entities> as_built = std::nullopt);

/// `settle_as_imported` without an offset, for records that keep their attributes, on the word of the import alone:
/// false, leaving `entities` as it was, where it no longer shares its geometry with `as_built`.
bool settle_as_built(Entities& entities, const Entities& as_built);

/// Paints `target` with the materials and texture maps that `source` has, front on back when `reversed`.
void merge_face_paint(FaceAttrs& target, const FaceAttrs& source, bool reversed);

}  // namespace qm
