/*
 * Builds the whole file in memory in two stages. The first walks the visible faces, names their
 * materials and collects their triangles in objects kept by placement, with the smoothing masks
 * worked out beforehand. The second packs materials and objects into nested chunks from the inside
 * out, each payload being finished before it is wrapped. A writer serves one run, since its names,
 * objects and triangle count only grow. The first error ends the export without a file.
 */
#include "io/3ds/write_3ds.h"

#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "geom/triangulate.h"
#include "io/3ds/chunks.h"
#include "io/3ds/smoothing_groups.h"
#include "model/core/materials.h"
#include "model/core/walk_items.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::size_t kMaxMaterialNameChars = 16;
constexpr std::size_t kMaxObjectNameChars = 10;
/// An object takes a triangle while its 16-bit counts have room for it.
constexpr std::size_t kMaxObjectVertices = 65'532;
constexpr std::size_t kMaxObjectFaces = 65'534;
constexpr std::uint16_t kFaceFlags = 7;

// Compares position and mapping by their bits, not as numbers. Corners merge only when all five
// floats are identical; 0.0 and -0.0 stay apart.
struct VertexKey {
  std::array<std::uint32_t, 5> bits;
  bool operator==(const VertexKey&) const = default;
};

struct VertexKeyHash {
  std::size_t operator()(const VertexKey& key) const {
    std::size_t hash = 0;
    for (const std::uint32_t bits : key.bits) hash = hash * 0x9E3779B97F4A7C15ull + bits;
    return hash;
  }
};

/// One named object as it fills up.
struct MeshObject {
  std::string name;
  // Parallel to `mapping`: one entry for each vertex, in index order.
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 2>> mapping;
  // Parallel to `materials` and `smoothing`: entry i of all three describes triangle i.
  std::vector<std::array<std::uint16_t, 3>> faces;
  std::vector<std::optional<MaterialId>> materials;
  std::vector<std::uint32_t> smoothing;
  std::unordered_map<VertexKey, std::uint16_t, VertexKeyHash> index;

  // Returns the index of an equal vertex, or appends one. The caller must first make sure that
  // there is room, because the index is cut to 16 bits.
  std::uint16_t vertex(std::array<float, 3> position, std::array<float, 2> uv) {
    const VertexKey key{{std::bit_cast<std::uint32_t>(position[0]), std::bit_cast<std::uint32_t>(position[1]),
                         std::bit_cast<std::uint32_t>(position[2]), std::bit_cast<std::uint32_t>(uv[0]),
                         std::bit_cast<std::uint32_t>(uv[1])}};
    const auto [at, added] = index.try_emplace(key, static_cast<std::uint16_t>(positions.size()));
    if (added) {
      positions.push_back(position);
      mapping.push_back(uv);
    }
    return at->second;
  }
};

class Writer3ds {
 public:
  // Model lengths are in inches, so the scale is units per inch: about 25.4 for millimetres.
  Writer3ds(const Model& model, Visibility visibility, LengthUnit unit)
      : model_(model), visibility_(visibility), scale_(1.0 / inches_per_unit(unit)) {}

  IoResult<Bytes> run() && {
    const std::map<FaceKey, std::uint32_t> smoothing = collect_smoothing_groups(model_, visibility_);
    IoResult<> added;
    walk_entities(model_, TreeScope{}, {visibility_, {}}, [&](const Visit& visit) {
      visit_faces(model_, visit, visibility_, [&](FaceItem& face) {
        // The walk goes on after a failure, so the remaining faces are passed over to keep the
        // first error.
        if (!added) return;
        // Comes before the front material is read, both for naming and in `add_face`.
        face_painted_side(face);
        name_material(face.front_material);
        // The key must match the path and id that `collect_smoothing_groups` stored. A face
        // without an entry gets mask 0, which is no group.
        const auto found = smoothing.find({face.path, face.id});
        added = add_face(face, found == smoothing.end() ? 0 : found->second);
      });
    });
    QM_TRY(std::move(added));

    Bytes editor;
    append_little_endian(editor, std::uint32_t{3});
    editor = QM_TRY(chunk_bytes(kMeshVersion3ds, editor));
    Bytes scale;
    append_little_endian(scale, 1.0f);
    append(editor, QM_TRY(chunk_bytes(kMasterScale3ds, scale)));
    for (const auto& [id, name] : material_names_) append(editor, QM_TRY(material_chunk(id, name)));
    // Objects come out in path order, although their names were numbered in the order of the walk.
    for (const auto& [path, objects] : objects_) {
      for (const MeshObject& object : objects) append(editor, QM_TRY(object_chunk(object)));
    }

    Bytes version;
    append_little_endian(version, std::uint32_t{3});
    Bytes main = QM_TRY(chunk_bytes(kVersion3ds, version));
    append(main, QM_TRY(chunk_bytes(kEditor3ds, editor)));
    return chunk_bytes(kMain3ds, main);
  }

 private:
  static void append(Bytes& out, const Bytes& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); }

  // Gives a material its name at the first face that uses it, so unused materials are not written.
  // An id that the model lacks gets no name, and its faces later join no material group.
  void name_material(std::optional<MaterialId> id) {
    if (!id || material_names_.contains(*id)) return;
    if (const Material* material = material_by_id(model_.materials, *id)) {
      material_names_.emplace(*id, material_export_names_.add(material->name));
    }
  }

  IoResult<Bytes> material_chunk(MaterialId id, const std::string& name) const {
    // Never null here: `name_material` records only ids that it found in the same model.
    const Material& material = *material_by_id(model_.materials, id);
    Bytes payload;
    Bytes text;
    append_chunk_text(text, name);
    append(payload, QM_TRY(chunk_bytes(kMaterialName3ds, text)));
    const std::array<std::uint8_t, 3> rgb{material.color.r, material.color.g, material.color.b};
    const Bytes color = QM_TRY(chunk_bytes(kByteColor3ds, rgb));
    append(payload, QM_TRY(chunk_bytes(kAmbient3ds, color)));
    append(payload, QM_TRY(chunk_bytes(kDiffuse3ds, color)));
    // A NaN would pass through the clamp and make the integer cast undefined, so a non-finite
    // alpha counts as opaque. The file stores transparency: alpha 0.25 becomes 75 percent.
    const float alpha = std::isfinite(material.alpha) ? std::clamp(material.alpha, 0.0f, 1.0f) : 1.0f;
    append(payload, QM_TRY(chunk_bytes(kTransparency3ds, QM_TRY(percent(std::round((1.0f - alpha) * 100.0f))))));
    if (material.texture) {
      Bytes map = QM_TRY(percent(100));
      Bytes file;
      append_chunk_text(file, material.texture->image);
      append(map, QM_TRY(chunk_bytes(kMapFile3ds, file)));
      append(payload, QM_TRY(chunk_bytes(kTextureMap3ds, map)));
    }
    return chunk_bytes(kMaterial3ds, payload);
  }

  // The cast drops fractions, so callers round first.
  static IoResult<Bytes> percent(float value) {
    Bytes payload;
    append_little_endian(payload, static_cast<std::uint16_t>(value));
    return chunk_bytes(kPercent3ds, payload);
  }

  /// The name of the definition that the path's last instance places.
  std::string object_base(const InstancePath& path) const {
    if (path.empty()) return "Model";
    // Each instance is looked up among the entities of the definition placed before it, starting
    // at the root.
    const Entities* holder = &model_.root;
    const ComponentDefinition* definition = nullptr;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const ComponentInstance* instance = holder->instances.get(path[i]);
      if (!instance) return "Model";
      definition = find_definition(model_, instance->definition);
      if (!definition) return i + 1 == path.size() ? "" : "Model";
      holder = &definition->entities;
    }
    return definition->name;
  }

  // Appends the face's triangles to the last object of its placement. A face that cannot be
  // triangulated is left out without failing the export.
  IoResult<> add_face(const FaceItem& face, std::uint32_t smoothing) {
    const auto triangles = triangulate_polygon(face.outer, face.holes, face.normal);
    if (!triangles) return {};
    // The triangle indices count through this list, outer loop and holes together, so both calls
    // must get the same loops.
    const std::vector<Vec3> points = polygon_points(face.outer, face.holes);
    const Material* material = face.front_material ? material_by_id(model_.materials, *face.front_material) : nullptr;
    // The sizes are divisors below; without a usable texture the mapping stays at zero.
    const bool textured =
        material && material->texture && material->texture->width > 0 && material->texture->height > 0;
    std::vector<MeshObject>& objects = objects_[face.path];
    for (const TriangleIndices& triangle : *triangles) {
      // Counts across all objects: the triangle that reaches the limit is still accepted, the next
      // one fails.
      if (++triangles_ > kMax3dsExportTriangles) {
        return fail(IoError::limit("3DS export", "triangle count", kMax3dsExportTriangles));
      }
      // Tested before each triangle, which may add three vertices: 65,532 + 3 = 65,535, the
      // largest 16-bit count. Likewise 65,534 faces leave room for one more. A full object is
      // followed by another of the same base name, such as "Post" and then "Post2".
      if (objects.empty() || objects.back().positions.size() > kMaxObjectVertices ||
          objects.back().faces.size() > kMaxObjectFaces) {
        objects.emplace_back().name = object_names_.add(object_base(face.path));
      }
      MeshObject& object = objects.back();
      std::array<std::uint16_t, 3> corners{};
      for (std::size_t c = 0; c < 3; ++c) {
        const Vec3& p = points[triangle[c]];
        const std::array<float, 3> position{static_cast<float>(scale_ * p.x), static_cast<float>(scale_ * p.y),
                                            static_cast<float>(scale_ * p.z)};
        std::array<float, 2> uv{};
        if (textured) {
          const UvMap& map = face.uv.front;
          // Uses the unscaled point, so the export unit does not change the mapping. A distance of
          // 24 along a texture 48 wide gives 0.5.
          uv = {static_cast<float>(dot(p - map.origin, map.u) / material->texture->width),
                static_cast<float>(dot(p - map.origin, map.v) / material->texture->height)};
        }
        corners[c] = object.vertex(position, uv);
      }
      object.faces.push_back(corners);
      object.materials.push_back(face.front_material);
      object.smoothing.push_back(smoothing);
    }
    return {};
  }

  IoResult<Bytes> object_chunk(const MeshObject& object) const {
    // Fits 16 bits because `add_face` starts a new object in time; it serves for the mapping too,
    // which has one entry per vertex.
    const auto count = static_cast<std::uint16_t>(object.positions.size());
    Bytes vertices;
    append_little_endian(vertices, count);
    for (const auto& p : object.positions) append_little_endian(vertices, p);
    Bytes mapping;
    append_little_endian(mapping, count);
    for (const auto& uv : object.mapping) append_little_endian(mapping, uv);
    Bytes axes;
    append_little_endian(axes, std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});

    Bytes faces;
    append_little_endian(faces, static_cast<std::uint16_t>(object.faces.size()));
    for (const auto& face : object.faces) {
      append_little_endian(faces, face);
      append_little_endian(faces, kFaceFlags);
    }
    // Lists face indices by material name: if faces 0 and 2 use "Brick", its group holds the count
    // 2, then 0 and 2. The keys are views into `material_names_`, which must not change meanwhile.
    std::map<std::string_view, std::vector<std::uint16_t>> groups;
    for (std::size_t i = 0; i < object.materials.size(); ++i) {
      if (!object.materials[i]) continue;
      const auto name = material_names_.find(*object.materials[i]);
      if (name != material_names_.end()) groups[name->second].push_back(static_cast<std::uint16_t>(i));
    }
    for (const auto& [name, members] : groups) {
      Bytes group;
      append_chunk_text(group, name);
      append_little_endian(group, static_cast<std::uint16_t>(members.size()));
      for (const std::uint16_t member : members) append_little_endian(group, member);
      append(faces, QM_TRY(chunk_bytes(kFaceMaterial3ds, group)));
    }
    // One mask per face in face order, with no count of its own. Like the material groups, this
    // chunk sits inside the face chunk, after the face list.
    Bytes smoothing;
    for (const std::uint32_t mask : object.smoothing) append_little_endian(smoothing, mask);
    append(faces, QM_TRY(chunk_bytes(kSmoothing3ds, smoothing)));

    Bytes mesh = QM_TRY(chunk_bytes(kVertices3ds, vertices));
    append(mesh, QM_TRY(chunk_bytes(kMapping3ds, mapping)));
    append(mesh, QM_TRY(chunk_bytes(kLocalAxes3ds, axes)));
    append(mesh, QM_TRY(chunk_bytes(kFaces3ds, faces)));
    Bytes named;
    append_chunk_text(named, object.name);
    append(named, QM_TRY(chunk_bytes(kTriangleMesh3ds, mesh)));
    return chunk_bytes(kNamedObject3ds, named);
  }

  // Held by reference, so the model must outlive the writer.
  const Model& model_;
  Visibility visibility_;
  double scale_;
  std::map<MaterialId, std::string> material_names_;
  UniqueExportNames material_export_names_{kMaxMaterialNameChars, "Material"};
  UniqueExportNames object_names_{kMaxObjectNameChars, "Object"};
  // A placement has more than one object only when its triangles overflow the first.
  std::map<InstancePath, std::vector<MeshObject>> objects_;
  std::size_t triangles_ = 0;
};

}  // namespace

IoResult<Bytes> write_3ds(const Model& model, Visibility visibility, LengthUnit unit) {
  return Writer3ds(model, visibility, unit).run();
}

std::string UniqueExportNames::add(std::string_view text) {
  std::string base;
  for (const char c : text) {
    // Only kept characters count towards the limit. Bytes outside printable ASCII are dropped,
    // including every byte of a multi-byte UTF-8 character.
    if (c >= 0x20 && c <= 0x7E && base.size() < max_chars_) base += c;
  }
  const std::size_t first = base.find_first_not_of(' ');
  base = first == std::string::npos ? "" : base.substr(first, base.find_last_not_of(' ') - first + 1);
  if (base.empty()) base = fallback_;
  std::string name = base;
  // Numbering resumes where this base last stopped, so many equal names do not search from 2 each
  // time.
  std::uint32_t& n = numbers_.try_emplace(base, 1).first->second;
  // A numbered name may itself have been given before: after "Brick2" and "Brick", another "Brick"
  // skips 2 and becomes "Brick3".
  while (used_.contains(name) && n != UINT32_MAX) {
    const std::string digits = fmt::format("{}", ++n);
    // The base gives up characters for the digits, so a 16-character name keeps 15 and ends in
    // "2".
    name = base.substr(0, max_chars_ - std::min(max_chars_, digits.size())) + digits;
  }
  used_.insert(name);
  return name;
}

}  // namespace qm
