#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "mesh/build_meshes.h"
#include "model/components/openings.h"

namespace qm {

/// The mesh of a container in its own coordinates, without the instances in it.
struct ContainerMesh {
  RenderMesh mesh;
  Aabb bounds;  ///< Of its faces and its lines.
};

/// Keeps the mesh of each container for as long as all that it was made from stays the same.
class ContainerMeshes {
 public:
  /// The mesh of each placement. Missing ones are built on all cores, and those that are not asked for are dropped.
  std::vector<std::shared_ptr<const ContainerMesh>> of(const Model& model, std::span<const MeshPlacement> placements,
                                                       const MeshOptions& options);

  /// The same for placements whose containers alone may have changed since `of`, while the options, tags and
  /// materials stayed the same. The other meshes are kept.
  std::vector<std::shared_ptr<const ContainerMesh>> refresh(const Model& model,
                                                            std::span<const MeshPlacement> placements,
                                                            const MeshOptions& options);

  /// How many have been built so far.
  std::uint64_t built() const { return built_; }

 private:
  /// A container, and the material, tag and hidden mark that it inherits.
  using Key = std::tuple<Owner, std::optional<MaterialId>, TagId, bool>;

  struct Entry {
    void build(const Model& model, const MeshPlacement& placement, const MeshOptions& options);

    /// Takes over the container's present geometry, and drops the mesh if that differs.
    void follow(const Model& model, const Entities& entities, const MeshOptions& options);

    std::shared_ptr<const ContainerMesh> mesh;
    ChunkedStore<VertexId, Vertex> vertices;
    ChunkedStore<EdgeId, Edge> edges;
    ChunkedStore<FaceId, Face> faces;
    OpeningMap openings;
    std::set<TagId> tags;
    std::set<MaterialId> materials;
    bool wanted = false;
  };

  void drop_restyled(const Model& model, const MeshOptions& options);

  /// Takes over the present geometry of the entries that the placements use and are not yet wanted, and builds
  /// those that have no mesh.
  std::vector<std::shared_ptr<const ContainerMesh>> follow(const Model& model,
                                                           std::span<const MeshPlacement> placements,
                                                           const MeshOptions& options);
  Entry& entry_of(const MeshPlacement& placement);

  std::map<Key, Entry> entries_;
  MeshOptions options_;
  Tags tags_;
  Materials materials_;
  std::uint64_t built_ = 0;
};

/// The box of a mesh's faces and lines once `transform` has carried them.
Aabb carried_bounds(const RenderMesh& mesh, const Mat4& transform);

}  // namespace qm
