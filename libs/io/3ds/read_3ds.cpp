/*
 * Turns the bytes of a 3DS file into a model in two stages. The parser first copies materials and
 * mesh objects into plain lists, tolerating chunks that are cut short; the importer then adds the
 * materials with their textures, and after them the triangles of each object. Faces and materials
 * are tied together by index and by name: a face holds the index of a group name, which is looked
 * up among the materials added before. A lone object goes straight into the root unless a
 * component is asked for; otherwise each object gets its own group and instance.
 */
#include "io/3ds/read_3ds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "io/3ds/chunks.h"
#include "io/file_material.h"
#include "io/formats.h"
#include "io/import/byte_budget.h"
#include "io/import/import_triangles.h"
#include "io/import/names.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "3DS";
constexpr std::size_t kMaxNameBytes = 256;
constexpr std::size_t kMaxMaterials3ds = 100'000;
// Counted over all objects of the file, not for each.
constexpr std::uint64_t kMaxFaces3ds = 20'000'000;
constexpr double kMaxMatrixEntry = 1e9;
constexpr double kMinDeterminant = 1e-9;

struct Material3ds {
  std::string name;
  std::optional<std::string> texture;
  /// Percent.
  double transparency = 0;
  std::optional<Rgba8> color;
};

struct Object3ds {
  std::string name;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<std::uint16_t, 3>> faces;
  // By vertex index, like `vertices`, but the list may be shorter.
  std::vector<std::array<float, 2>> uvs;
  /// The names that material groups give, and for each face the one that names it last, if any.
  std::vector<std::string> material_names;
  std::vector<std::optional<std::uint32_t>> face_materials;
  // One mask for each face, in face order; faces past the end of the list have none.
  std::vector<std::uint32_t> smoothing;
  // Three axis directions of three values each, then the origin in the last three.
  std::optional<std::array<float, 12>> axes;
  bool hidden = false;
};

struct Scene3ds {
  std::vector<Material3ds> materials;
  std::vector<Object3ds> objects;
};

std::uint8_t float_channel(float value) {
  // Clamping lets NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<std::uint8_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

/// The colour that a colour chunk's children give; a child cut short gives none at all.
std::optional<Rgba8> parse_color(ByteView payload) {
  std::optional<Rgba8> color;
  ChunkWalk walk(payload);
  while (const auto chunk = walk.next()) {
    const bool bytes = chunk->id == kByteColor3ds || chunk->id == kLinearByteColor3ds;
    const bool floats = chunk->id == kFloatColor3ds || chunk->id == kLinearFloatColor3ds;
    if (!bytes && !floats) continue;
    // Three bytes or three floats. The reads below rely on this check and dereference their
    // results untested.
    if (chunk->payload.size() < (bytes ? 3u : 12u)) return std::nullopt;
    // The first colour stays, except that a kByteColor3ds chunk replaces whatever came before it.
    // The result is thus the same whether the linear variant stands before or after it.
    if (color && chunk->id != kByteColor3ds) continue;
    if (bytes) {
      color = Rgba8{chunk->payload[0], chunk->payload[1], chunk->payload[2], 255};
    } else {
      PayloadReader reader(chunk->payload);
      const float r = *reader.read<float>();
      const float g = *reader.read<float>();
      const float b = *reader.read<float>();
      color = Rgba8{float_channel(r), float_channel(g), float_channel(b), 255};
    }
  }
  return color;
}

// The first percent chunk decides, even one that is cut short, which gives 0. Only a float that is
// not finite passes the choice on to the next chunk.
double parse_transparency(ByteView payload) {
  ChunkWalk walk(payload);
  while (const auto chunk = walk.next()) {
    PayloadReader reader(chunk->payload);
    if (chunk->id == kPercent3ds) {
      const auto value = reader.read<std::uint16_t>();
      return value ? std::min<double>(*value, 100) : 0;
    }
    if (chunk->id == kFloatPercent3ds) {
      const auto value = reader.read<float>();
      if (!value) return 0;
      if (!std::isfinite(*value)) continue;
      // Values up to 1 are taken as fractions and larger ones as percent: 0.25 gives 25, 1 gives
      // 100 and 40 stays 40. Negative values end up at 0.
      return std::clamp(*value <= 1 ? *value * 100.0 : static_cast<double>(*value), 0.0, 100.0);
    }
  }
  return 0;
}

// Good for one file: `run` can only be called on a temporary and moves the scene out.
class SceneParser {
 public:
  IoResult<Scene3ds> run(ByteView bytes) && {
    if (bytes.size() > kMaxImportFileBytes) return fail(IoError::limit(kFormat, "file size", kMaxImportFileBytes));
    // The size is tested first so that both loads have their 6 bytes. The length must cover the
    // header, or the subtraction for the main chunk's payload would wrap around.
    if (bytes.size() < kChunkHeaderBytes || load_little_endian<std::uint16_t>(bytes, 0) != kMain3ds ||
        load_little_endian<std::uint32_t>(bytes, 2) < kChunkHeaderBytes) {
      return fail(IoError::parse(kFormat, "not a 3DS file (no 4D4D main chunk)"));
    }
    // A length beyond the file is cut to the file, and bytes after the main chunk are ignored.
    const std::size_t end = std::min<std::size_t>(bytes.size(), load_little_endian<std::uint32_t>(bytes, 2));
    ChunkWalk main(bytes.subspan(kChunkHeaderBytes, end - kChunkHeaderBytes));
    while (const auto chunk = main.next()) {
      if (chunk->id != kEditor3ds) continue;
      ChunkWalk editor(chunk->payload);
      while (const auto child = editor.next()) {
        if (child->id == kMaterial3ds) scene_.materials.push_back(material(child->payload));
        if (child->id == kNamedObject3ds) QM_TRY(object(child->payload));
      }
    }
    return std::move(scene_);
  }

 private:
  static Material3ds material(ByteView payload) {
    Material3ds material;
    std::optional<Rgba8> ambient;
    std::optional<Rgba8> diffuse;
    ChunkWalk walk(payload);
    while (const auto chunk = walk.next()) {
      switch (chunk->id) {
        case kMaterialName3ds: material.name = PayloadReader(chunk->payload).text(kMaxNameBytes); break;
        case kAmbient3ds: ambient = parse_color(chunk->payload); break;
        case kDiffuse3ds: diffuse = parse_color(chunk->payload); break;
        case kTransparency3ds: material.transparency = parse_transparency(chunk->payload); break;
        case kTextureMap3ds: {
          ChunkWalk map(chunk->payload);
          while (const auto file = map.next()) {
            if (file->id != kMapFile3ds) continue;
            const std::string name(trim(PayloadReader(file->payload).text(kMaxNameBytes)));
            // A blank file name does not displace one found earlier.
            if (!name.empty()) material.texture = name;
          }
          break;
        }
        default: break;
      }
    }
    // The ambient colour stands in only when no diffuse colour could be read. With neither, the
    // material later becomes white.
    material.color = diffuse ? diffuse : ambient;
    return material;
  }

  IoResult<> object(ByteView payload) {
    PayloadReader reader(payload);
    Object3ds object;
    // The name comes before the sub-chunks and has no header of its own. Reading it moves the
    // reader past its zero byte, which is where the walk over `rest()` has to start.
    object.name = reader.text(kMaxNameBytes);
    bool has_mesh = false;
    ChunkWalk walk(reader.rest());
    while (const auto chunk = walk.next()) {
      if (chunk->id == kHiddenObject3ds) object.hidden = true;
      if (chunk->id != kTriangleMesh3ds) continue;
      has_mesh = true;
      ChunkWalk mesh(chunk->payload);
      while (const auto part = mesh.next()) {
        switch (part->id) {
          case kVertices3ds: object.vertices = list<std::array<float, 3>>(part->payload); break;
          case kMapping3ds: object.uvs = list<std::array<float, 2>>(part->payload); break;
          case kFaces3ds: QM_TRY(faces(part->payload, object)); break;
          case kLocalAxes3ds: {
            PayloadReader axes(part->payload);
            if (const auto values = axes.read<std::array<float, 12>>()) object.axes = values;
            break;
          }
          default: break;
        }
      }
    }
    // Named objects without a mesh, such as lights and cameras, are dropped here.
    if (has_mesh) scene_.objects.push_back(std::move(object));
    return {};
  }

  /// As many elements as the count names and the payload holds.
  template <class T>
  static std::vector<T> list(ByteView payload) {
    PayloadReader reader(payload);
    // The cap keeps a large count in a short payload from reserving memory for elements that are
    // not there. It includes the two bytes of the count, so it can be one too high: 12 bytes of
    // payload allow one 12-byte element, though only 10 bytes follow the count. The loop then
    // stops at the failed read.
    const std::size_t count =
        std::min<std::size_t>(reader.read<std::uint16_t>().value_or(0), payload.size() / sizeof(T));
    std::vector<T> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = reader.read<T>();
      if (!value) break;
      values.push_back(*value);
    }
    return values;
  }

  IoResult<> faces(ByteView payload, Object3ds& object) {
    PayloadReader reader(payload);
    const std::uint16_t count = reader.read<std::uint16_t>().value_or(0);
    // `faces_read_` never passes the limit, so the subtraction cannot wrap. The count that the
    // file states is what gets charged, even if fewer faces follow.
    if (count > kMaxFaces3ds - faces_read_) return fail(IoError::limit(kFormat, "triangle count", kMaxFaces3ds));
    faces_read_ += count;
    object.faces.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const auto corners = reader.read<std::array<std::uint16_t, 3>>();
      if (!corners) break;
      object.faces.push_back(*corners);
      // Each face takes 8 bytes: three corners and a fourth 16-bit value, which is skipped. If
      // only that value is missing, the face is still kept.
      reader.read<std::uint16_t>();
    }
    // Kept as long as `faces`, so that a face's material can be looked up without a range check. A
    // later face chunk replaces the faces and groups of an earlier one.
    object.face_materials.assign(object.faces.size(), std::nullopt);
    object.material_names.clear();
    // Sub-chunks start after the 2-byte count and the stated faces, so 12 faces put them at 12 * 8
    // + 2 = 98. A payload that ends sooner leaves nothing to walk.
    const std::size_t children = std::size_t{count} * 8 + 2;
    ChunkWalk walk(payload.subspan(std::min(children, payload.size())));
    while (const auto chunk = walk.next()) {
      PayloadReader part(chunk->payload);
      if (chunk->id == kFaceMaterial3ds) {
        // The index that the name is about to get. A name that occurs twice gets two entries,
        // which later lead to the same material.
        const auto name = static_cast<std::uint32_t>(object.material_names.size());
        object.material_names.push_back(part.text(kMaxNameBytes));
        const std::uint16_t members = part.read<std::uint16_t>().value_or(0);
        for (std::size_t i = 0; i < members; ++i) {
          const auto face = part.read<std::uint16_t>();
          if (!face) break;
          // Groups may list faces that do not exist; those are passed over.
          if (*face < object.face_materials.size()) object.face_materials[*face] = name;
        }
      } else if (chunk->id == kSmoothing3ds) {
        object.smoothing.clear();
        while (const auto mask = part.read<std::uint32_t>()) object.smoothing.push_back(*mask);
      }
    }
    return {};
  }

  Scene3ds scene_;
  std::uint64_t faces_read_ = 0;
};

/// The names under which a texture is looked for: as written, its file name, and that in lower and upper case.
std::vector<std::string> texture_candidates(const std::string& texture) {
  // Both kinds of slash count, so "maps\Wood.jpg" is also looked for as "Wood.jpg", "wood.jpg" and
  // "WOOD.JPG", in that order.
  const std::size_t slash = texture.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? texture : texture.substr(slash + 1);
  std::vector<std::string> candidates;
  for (const std::string& name : {texture, base, ascii_lower(base), ascii_upper(base)}) {
    // Skips a name equal to the one just before it: "wood.jpg" gives only itself and "WOOD.JPG".
    if (candidates.empty() || candidates.back() != name) candidates.push_back(name);
  }
  return candidates;
}

/// Where an object's own axes place it; none when they are unusable or mirror.
std::optional<Mat4> object_placement(const Object3ds& object, double scale) {
  if (!object.axes) return std::nullopt;
  const std::array<float, 12>& f = *object.axes;
  if (!std::ranges::all_of(f, [](float v) { return std::isfinite(v) && std::abs(v) < kMaxMatrixEntry; })) {
    return std::nullopt;
  }
  // Only the origin is a position in file units and needs the scale; the axes are directions and
  // keep their lengths.
  const Mat4 m = mat4_from_axes({scale * f[9], scale * f[10], scale * f[11]}, {f[0], f[1], f[2]}, {f[3], f[4], f[5]},
                                {f[6], f[7], f[8]});
  // Written as a negated comparison so that a NaN determinant is refused too. A mirroring matrix
  // has a negative determinant and fails the same test. The identity needs no placement, and the
  // inverse must exist because `add_object` dereferences it.
  if (!(mat4_determinant(m) > kMinDeterminant) || m == Mat4{} || !mat4_inverse(m)) return std::nullopt;
  return m;
}

/// The faces of an object that name vertices it has, read from its lists as they are asked for.
class ObjectTriangles final : public TriangleSource {
 public:
  /// `faces` are the object's faces that are taken, in order; `to_object` carries the file's points, scaled to inches,
  /// into the object's own frame.
  ObjectTriangles(const Object3ds& object, std::vector<std::uint16_t> faces,
                  std::span<const std::optional<MaterialId>> group_materials, const Mat4& to_object, double scale)
      : object_(object),
        faces_(std::move(faces)),
        group_materials_(group_materials),
        to_object_(to_object),
        scale_(scale),
        every_vertex_mapped_(object.uvs.size() >= object.vertices.size()) {}

  std::size_t size() const override { return faces_.size(); }
  std::array<Vec3, 3> corners(std::size_t i) const override {
    std::array<Vec3, 3> corners;
    for (std::size_t c = 0; c < 3; ++c) {
      // No range check is needed, since `add_object` passes on only faces whose corners all name
      // existing vertices.
      const auto& [x, y, z] = object_.vertices[face(i)[c]];
      corners[c] = mat4_transform_point(to_object_, Vec3{x, y, z} * scale_);
    }
    return corners;
  }
  std::optional<std::array<Vec2, 3>> uv(std::size_t i) const override {
    if (!is_mapped(i)) return std::nullopt;
    std::array<Vec2, 3> uv;
    for (std::size_t c = 0; c < 3; ++c) uv[c] = coordinates(face(i)[c]);
    return uv;
  }
  std::optional<Vec2> corner_uv(std::size_t i, std::size_t corner) const override {
    // One corner without coordinates leaves the whole face unmapped, even when the corner asked
    // for has them.
    if (!is_mapped(i)) return std::nullopt;
    return coordinates(face(i)[corner]);
  }
  std::optional<MaterialId> material(std::size_t i) const override {
    const std::optional<std::uint32_t> name = object_.face_materials[faces_[i]];
    // Empty both for a face in no group and for a group whose name matches no material of the
    // file.
    return name ? group_materials_[*name] : std::nullopt;
  }
  std::uint32_t smoothing(std::size_t i) const override {
    return faces_[i] < object_.smoothing.size() ? object_.smoothing[faces_[i]] : 0;
  }

 private:
  const std::array<std::uint16_t, 3>& face(std::size_t i) const { return object_.faces[faces_[i]]; }
  /// Whether each corner has coordinates: always, where every vertex has them.
  bool is_mapped(std::size_t i) const {
    return every_vertex_mapped_ ||
           std::ranges::all_of(face(i), [&](std::uint16_t v) { return v < object_.uvs.size(); });
  }
  Vec2 coordinates(std::uint16_t vertex) const { return {object_.uvs[vertex][0], object_.uvs[vertex][1]}; }

  // This reference and the span of group materials are borrowed, so both must outlive the source;
  // the face list is its own.
  const Object3ds& object_;
  // Positions in `object_.faces`. The index `i` of the methods counts only the taken faces, so it
  // must go through this list before it reaches any list of the object.
  std::vector<std::uint16_t> faces_;
  std::span<const std::optional<MaterialId>> group_materials_;
  Mat4 to_object_;
  double scale_;
  bool every_vertex_mapped_;
};

// Builds one result and gives it away, so `run` needs a temporary. The file access and the options
// are held by reference and must last until it returns.
class SceneImport {
 public:
  SceneImport(const FileAccess& access, const ImportOptions& options)
      : access_(access),
        options_(options),
        scale_(inches_per_unit(unit_of_numbers(FormatKind::ThreeDs, options.unit))) {}

  IoResult<ImportResult> run(const Scene3ds& scene) && {
    if (scene.objects.empty()) return fail(IoError::nothing_to_import(kFormat));
    // Must come before the objects, which look their materials up by name.
    QM_TRY(add_materials(scene.materials));
    const bool grouped = scene.objects.size() > 1 || options_.as_component;
    std::optional<DefinitionId> wrapper;
    // Several objects need a common group to form one component; a single one already has its own.
    if (scene.objects.size() > 1 && options_.as_component) {
      wrapper = QM_TRY(in_file(kFormat, add_definition(result_.model, kFormat, DefinitionKind::Group)));
    }
    const Owner holder = wrapper ? Owner{*wrapper} : Owner::root();
    std::size_t made = 0;
    for (const Object3ds& object : scene.objects) made += QM_TRY(add_object(object, grouped, holder));
    // Objects without usable triangles are tolerated as long as one object yields some.
    if (made == 0) return fail(IoError::nothing_to_import(kFormat));
    if (wrapper) QM_TRY(in_file(kFormat, add_instance(result_.model, Owner::root(), *wrapper, {})));
    // Clears away the groups of objects that yielded no triangles, which were never placed. The
    // wrapper is placed before this, so it counts as used.
    purge_unused_definitions(result_.model);
    push_import_warnings(counters_, result_.warnings);
    return std::move(result_);
  }

 private:
  IoResult<> add_materials(std::span<const Material3ds> materials) {
    MaterialAdder adder(result_.model.materials);
    // Materials beyond the limit are left out without an error, and faces that name them get no
    // material.
    for (const Material3ds& entry : materials.first(std::min(materials.size(), kMaxMaterials3ds))) {
      // Where names repeat, the first material keeps the name, and the texture of a later one is
      // not even fetched.
      if (materials_.contains(entry.name)) continue;
      Material material{entry.name};
      material.color = entry.color.value_or(Rgba8{255, 255, 255, 255});
      // Transparency is a percentage and alpha its complement: 25 gives 0.75.
      material.alpha = std::clamp(1.0f - static_cast<float>(entry.transparency) / 100.0f, 0.0f, 1.0f);
      if (entry.texture) material.texture = imported_texture(QM_TRY(fetch_texture(*entry.texture)));
      materials_.emplace(entry.name, QM_TRY(in_file(kFormat, adder.add(material))));
    }
    return {};
  }

  /// The image's name in the import; a file that cannot be had keeps its name and is warned of.
  IoResult<std::string> fetch_texture(const std::string& texture) {
    for (const std::string& candidate : texture_candidates(texture)) {
      // An image that an earlier material brought in is shared, so it is neither read nor charged
      // to the budget again.
      if (result_.images.contains(candidate)) return candidate;
      if (std::optional<Bytes> bytes = access_(candidate)) {
        // Charged before the image is stored; going over the budget fails the whole import rather
        // than dropping the image.
        QM_TRY(image_budget_.spend(bytes->size()));
        result_.images.insert(candidate, *std::move(bytes));
        return candidate;
      }
    }
    result_.warnings.push_back(fmt::format("texture {} not found", first_chars(texture, 80)));
    return texture;
  }

  IoResult<std::size_t> add_object(const Object3ds& object, bool grouped, Owner holder) {
    // Without a group there is no instance to carry a matrix, so the object's axes are ignored and
    // its points stay as the file gives them.
    const std::optional<Mat4> placement = grouped ? object_placement(object, scale_) : std::nullopt;
    std::vector<std::optional<MaterialId>> group_materials;
    for (const std::string& name : object.material_names) {
      const auto found = materials_.find(name);
      // Unknown names keep an empty entry, because faces refer to this list by position.
      group_materials.push_back(found == materials_.end() ? std::nullopt : std::optional(found->second));
    }
    std::vector<std::uint16_t> faces;
    faces.reserve(object.faces.size());
    for (std::size_t i = 0; i < object.faces.size(); ++i) {
      if (std::ranges::any_of(object.faces[i], [&](std::uint16_t v) { return v >= object.vertices.size(); })) {
        ++counters_.degenerate_faces;
      } else {
        // The number fits, since a 16-bit count limits an object to 65535 faces.
        faces.push_back(static_cast<std::uint16_t>(i));
      }
    }
    // The file's points already stand in their final place, so the inverse takes them into the
    // group's frame and the instance brings them back. With the origin at x = 10 and unturned
    // axes, a point at 12 is stored at 2 and shown at 12.
    const ObjectTriangles triangles(object, std::move(faces), group_materials,
                                    placement ? *mat4_inverse(*placement) : Mat4{}, scale_);

    Model& model = result_.model;
    if (!grouped)
      return add_import_triangles(model.root, model.materials, triangles, options_.merge_coplanar, counters_);
    const DefinitionId group = QM_TRY(
        in_file(kFormat, add_definition(model, clean_import_name(object.name, "Object"), DefinitionKind::Group)));
    Entities& entities = *QM_TRY(in_file(kFormat, entities_of_mut(model, Owner{group})));
    const std::size_t made =
        QM_TRY(add_import_triangles(entities, model.materials, triangles, options_.merge_coplanar, counters_));
    // The empty group stays behind without an instance until `run` purges it.
    if (made == 0) return 0;
    const InstanceId instance =
        QM_TRY(in_file(kFormat, add_instance(model, holder, group, placement.value_or(Mat4{}))));
    // Hiding belongs to the instance, so a lone object that goes straight into the root is
    // imported visible.
    if (object.hidden) QM_TRY(in_file(kFormat, instance_mut(model, holder, instance)))->hidden = true;
    return made;
  }

  const FileAccess& access_;
  const ImportOptions& options_;
  double scale_;
  ImportResult result_;
  ImportCounters counters_;
  std::map<std::string, MaterialId, std::less<>> materials_;
  ByteBudget image_budget_{kFormat, "images"};
};

}  // namespace

IoResult<ImportResult> read_3ds(ByteView bytes, const FileAccess& access, const ImportOptions& options) {
  // The scene holds copies instead of views into `bytes`, and it has to outlive the import, which
  // borrows its objects.
  const Scene3ds scene = QM_TRY(SceneParser().run(bytes));
  return SceneImport(access, options).run(scene);
}

}  // namespace qm
