/*
 * Walks the model from its root and writes a glTF node for each instance it meets, with meshes and
 * materials added on the way. `write_node` and `write_instance` call each other through
 * `write_contents`, one level deeper for each instance. `write_contents` makes a mesh at the first
 * meeting of a container with a given inherited material and looks it up in `meshes_` afterwards.
 * For a mesh, `batches_of` sorts the triangles by material, and each batch becomes one primitive.
 * All parts add to the same `output_`, which `run` finishes at the end.
 */
#include "io/gltf/write_glb.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "geom/triangulate.h"
#include "io/file_material.h"
#include "io/gltf/output.h"
#include "io/gltf/shear.h"
#include "io/gltf/write_materials.h"
#include "model/components/definitions.h"
#include "model/core/walk_items.h"

namespace qm {
namespace {

constexpr std::size_t kMaxNodes = 1'000'000;

// Tested after the narrowing, because a finite double such as 1e300 has no finite float.
float finite_float(double value) { return std::isfinite(static_cast<float>(value)) ? static_cast<float>(value) : 0; }

/// The triangles of one container that have one material, in the file's axes and unit. Faces share no vertices.
struct Batch {
  /// None when the material needs no texture coordinates.
  std::optional<Vec2> repeat;
  std::vector<Vec3f> positions;
  std::vector<Vec3f> normals;
  std::vector<Vec2f> texture_coordinates;
  std::vector<std::uint32_t> indices;

  void add(const FaceItem& face, const std::vector<TriangleIndices>& triangles) {
    static const Mat4 to_file = kGltfFrame.to_file();
    // The triangles count their corners from 0 within the face, so they are shifted by the
    // vertices already here: after a face of 4 corners, triangle 0, 1, 2 becomes 4, 5, 6.
    const auto first = static_cast<std::uint32_t>(positions.size());
    for (const Vec3& point : polygon_points(face.outer, face.holes)) {
      positions.push_back(to_vec3f(mat4_transform_point(to_file, point)));
      if (!repeat) continue;
      const Vec2 at = repeats_at(face.uv.front, point, *repeat);
      // glTF measures the second texture coordinate downwards from the top of the image, hence the
      // flip.
      texture_coordinates.push_back({finite_float(at.x), finite_float(1 - at.y)});
    }
    // `resize` gives this face's normal to the vertices just added and leaves the earlier ones
    // alone.
    normals.resize(positions.size(), to_vec3f(mat4_transform_vector(kGltfFrame.rotation(), face.normal)));
    for (const TriangleIndices& triangle : triangles) {
      for (const std::uint32_t corner : triangle) indices.push_back(first + corner);
    }
  }

  // Texture coordinates need no test here, as `finite_float` has already replaced those that are
  // not finite.
  bool is_finite() const {
    const auto finite = [](Vec3f v) { return qm::is_finite(to_vec3(v)); };
    return std::ranges::all_of(positions, finite) && std::ranges::all_of(normals, finite);
  }
};

/// A container as one of its instances shows it.
struct Painted {
  Owner owner{};
  MaterialKey inherited{};

  // Gives the order that `meshes_` needs for its keys: containers that differ only in the
  // inherited material are separate entries.
  auto operator<=>(const Painted&) const = default;
};

class SceneWriter {
 public:
  SceneWriter(const Model& model, Visibility visibility) : model_(model), visibility_(visibility) {}

  IoResult<Bytes> run() && {
    // The default container is the model's root, with no inherited material.
    QM_TRY(write_node({}, {}, "Quillmere", 0));
    return std::move(output_).finish();
  }

 private:
  /// Nodes are numbered parent first.
  IoResult<std::size_t> write_node(const Painted& container, const Mat4& transform, std::string_view name, int depth) {
    if (depth > kMaxNestingDepth) return fail(IoError::model(kGltfExport, ModelError::nesting_too_deep()));
    // The place is taken with a null before any child is written, which gives the parent the lower
    // number. The record itself is filled in at the end, once the children's numbers are known.
    const std::size_t index = output_.add("nodes", nullptr);
    if (index >= kMaxNodes) return fail(IoError::limit(kGltfExport, "node count", kMaxNodes));

    const std::optional<ShearFactors> shear = factor_shear(transform);
    Json node;
    if (shear) {
      // The inner node carries the contents and the outer one only this child. The depth stays the
      // same because the model is no deeper for it, and the recursion ends there since the inner
      // factor is a rotation and does not shear.
      const std::size_t inner = QM_TRY(write_node(container, shear->inner, name, depth));
      node["children"].push_back(inner);
    } else {
      node = QM_TRY(write_contents(container, depth));
    }
    if (!name.empty()) node["name"] = name;
    const Mat4 matrix = kGltfFrame.transform_to_file(shear ? shear->outer : transform);
    if (!mat4_is_finite(matrix)) return fail(IoError::parse(kGltfExport, "non-finite instance transform"));
    // glTF lists a matrix column by column, so the transpose is written. A matrix close enough to
    // the identity is left out, that being the default.
    if (!mat4_is_identity(matrix, kGltfIdentityTolerance)) node["matrix"] = mat4_transpose(matrix).m;
    output_.record("nodes", index) = std::move(node);
    return index;
  }

  /// A node with the container's mesh and children.
  IoResult<Json> write_contents(const Painted& container, int depth) {
    const Entities& entities = *QM_TRY(in_file(kGltfExport, entities_of(model_, container.owner)));
    Json node = Json::object();
    // A container without triangles is stored as none, so it is not walked again for the next
    // instance.
    if (!meshes_.contains(container)) meshes_[container] = QM_TRY(write_mesh(container, entities));
    if (const std::optional<std::size_t> mesh = meshes_.at(container)) node["mesh"] = *mesh;
    for (const auto& [id, instance] : entities.instances) {
      // A hidden instance is left out together with all that is nested in it.
      if (visibility_ == Visibility::VisibleOnly && !instance_visible(model_, instance)) continue;
      const std::size_t child = QM_TRY(write_instance(instance, container.inherited, depth + 1));
      node["children"].push_back(child);
    }
    return node;
  }

  IoResult<std::size_t> write_instance(const ComponentInstance& instance, MaterialKey inherited, int depth) {
    const ComponentDefinition& definition =
        *QM_TRY(in_file(kGltfExport, require_definition(model_, instance.definition)));
    // The instance's own material wins over the inherited one and is then passed on to what lies
    // inside. A name that is empty gives way to the definition's.
    return write_node({Owner{instance.definition}, instance.material ? instance.material : inherited},
                      instance.transform, instance.name.empty() ? definition.name : instance.name, depth);
  }

  std::map<MaterialKey, Batch> batches_of(const Painted& container, const Entities& entities) const {
    std::map<MaterialKey, Batch> batches;
    const Visit visit{.entities = &entities, .owner = container.owner, .material = container.inherited};
    visit_faces(model_, visit, visibility_, [&](FaceItem& face) {
      face_painted_side(face);
      const auto triangles = triangulate_polygon(face.outer, face.holes, face.normal);
      // Returning before the batch is made means that no batch is ever empty, so `write_mesh` can
      // take an empty list of primitives to mean no triangles.
      if (!triangles || triangles->empty()) return;
      const auto [batch, is_new] = batches.try_emplace(face.front_material);
      // `repeat` must be set before the first `add`, which decides by it whether to write texture
      // coordinates.
      if (is_new) batch->second.repeat = materials_.repeat_of(face.front_material);
      batch->second.add(face, *triangles);
    });
    return batches;
  }

  /// None when the container has no triangles.
  IoResult<std::optional<std::size_t>> write_mesh(const Painted& container, const Entities& entities) {
    Json primitives = Json::array();
    for (const auto& [material, batch] : batches_of(container, entities)) {
      if (!batch.is_finite()) return fail(IoError::parse(kGltfExport, "non-finite vertex data"));
      primitives.push_back(write_primitive(material, batch));
    }
    if (primitives.empty()) return std::nullopt;
    const std::optional<DefinitionId> definition = container.owner.definition;
    return output_.add("meshes", {{"name", definition ? model_.definitions.at(*definition).name : "root"},
                                  {"primitives", std::move(primitives)}});
  }

  Json write_primitive(MaterialKey material, const Batch& batch) {
    Json primitive{{"mode", std::to_underlying(GltfMode::Triangles)}};
    Json& attributes = primitive["attributes"];
    attributes["POSITION"] = output_.add_positions(batch.positions);
    attributes["NORMAL"] = output_.add_normals(batch.normals);
    primitive["indices"] = output_.add_indices(batch.indices);
    primitive["material"] = materials_.index_of(material);
    if (batch.repeat) attributes["TEXCOORD_0"] = output_.add_texture_coordinates(batch.texture_coordinates);
    return primitive;
  }

  const Model& model_;
  Visibility visibility_;
  GltfOutput output_;
  // Declared after `model_` and `output_`, since its initializer takes references to both.
  GltfMaterials materials_{model_, output_};
  std::map<Painted, std::optional<std::size_t>> meshes_;
};

}  // namespace

IoResult<Bytes> export_glb(const Model& model, Visibility visibility) { return SceneWriter(model, visibility).run(); }

}  // namespace qm
