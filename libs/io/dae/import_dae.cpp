/*
 * Turns COLLADA text into a model in inches with z up. The bytes are read into a document, the
 * images its materials use are fetched, and one importer object then indexes the document by id,
 * counts how often each geometry can be placed, adds the materials and walks the scene. Nodes
 * become groups, instanced nodes become components that are converted once and reused, and
 * geometries become triangles, faces and edges in the container being filled. The importer keeps
 * pointers into the document and empties its geometry lists and image bytes as it goes, so the
 * document has to outlive it and serves for one run. Broken references are skipped with a warning,
 * while breached limits end the import with an error.
 */
#include "io/dae/import_dae.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/text.h"
#include "dae/read_dae.h"
#include "geom/mat.h"
#include "geom/polygon.h"
#include "io/file_material.h"
#include "io/import/byte_budget.h"
#include "io/import/glue_instances.h"
#include "io/import/import_mesh.h"
#include "io/import/import_triangles.h"
#include "io/import/names.h"
#include "model/components/definitions.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/core/materials.h"
#include "model/edit/import.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "COLLADA";
// Depth here counts containers entered, groups and components alike, and going beyond it fails the
// import.
constexpr int kMaxImportDepth = 64;
// Nodes below this depth are left out of the index without an error, so an instance that names one
// is reported as unknown.
constexpr std::size_t kMaxIndexedNodeDepth = 256;
constexpr std::size_t kMaxDescriptionChars = 4096;

// Shared by the reader's breach and the importer's own count, so that both give the same error.
IoError too_many_primitives() { return IoError::limit(kFormat, "primitives", kMaxDaePrimitives); }

// The document's matrix is stored column by column, so element (r, c) sits at 4 * c + r; the
// translation, at 12, 13 and 14, lands in the last column of the first three rows.
Mat4 rows_of(const DaeMatrix& matrix) {
  Mat4 m;
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) m(r, c) = matrix[4 * c + r];
  }
  return m;
}

// Maps 0 to 1 onto 0 to 255, with values outside clamped: 0.5 gives 127.5, which rounds to 128.
// NaN has to be caught first, because clamping lets it through and casting it to an integer is
// undefined.
std::uint8_t color_byte(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::uint8_t>(
      std::clamp(std::round(std::clamp(static_cast<float>(value), 0.0f, 1.0f) * 255.0f), 0.0f, 255.0f));
}

// Opacity from 0 to 1, from the transparency factor and, where there is one, the transparent color
// read by its opaque mode. Without a transparent color the factor itself is the opacity. A
// transparent texture counts as white, since its pixels are not read.
float material_alpha(const DaeMaterial& material) {
  const double t = material.transparency.value_or(1);
  double alpha = t;
  if (material.transparent) {
    DaeColor color{1, 1, 1, 1};
    double o = t;
    if (const auto* given = std::get_if<DaeColor>(&*material.transparent)) {
      color = *given;
      // The weights add up to 1, so white gives o = t. With t = 0.25, RgbZero then yields an alpha
      // of 0.75 and RgbOne yields 0.25.
      o = (0.212671 * color.r + 0.71516 * color.g + 0.072169 * color.b) * t;
    }
    switch (material.opaque) {
      case DaeOpaque::AOne: alpha = t * color.a; break;
      case DaeOpaque::RgbZero: alpha = 1 - o; break;
      case DaeOpaque::AZero: alpha = 1 - t * color.a; break;
      case DaeOpaque::RgbOne: alpha = o; break;
    }
  }
  // A NaN or infinite factor or color makes the material opaque.
  return std::isfinite(alpha) ? static_cast<float>(std::clamp(alpha, 0.0, 1.0)) : 1.0f;
}

/// A geometry in the model's inches, converted once whatever its number of instances and bindings: its polygons of
/// three corners as triangles, the others as faces, and its lines.
struct ConvertedGeometry {
  // Marks a missing texture coordinate. It is stored in all three corners of a triangle or in
  // none, so testing the first corner is enough.
  static constexpr std::uint32_t kNoCoordinate = UINT32_MAX;
  static constexpr std::array kNoCoordinates{kNoCoordinate, kNoCoordinate, kNoCoordinate};

  struct Face {
    std::vector<std::uint32_t> outer;
    std::vector<std::vector<std::uint32_t>> holes;
    /// One for each outer corner, when each corner has one.
    std::vector<Vec2> coordinates;
    // Index into `symbols`, and so into the per-instance lists of materials and repeats, which are
    // built in the same order.
    std::uint32_t primitive = 0;
  };

  /// In the model's inches, in the document's own list: a large geometry's list goes back to the system once welded,
  /// instead of leaving its room in the heap.
  std::vector<Vec3> positions;
  std::vector<Vec2> coordinates;
  /// The corners of each triangle, which go once they are welded.
  std::vector<std::array<std::uint32_t, 3>> triangles;
  // Kept apart from the list because the count is still needed after the corners have been let go.
  std::size_t triangle_count = 0;
  /// The primitive of each triangle where they come from several, else that of them all.
  std::vector<std::uint32_t> triangle_primitives;
  std::uint32_t triangle_primitive = 0;
  /// For each triangle, where the geometry has texture coordinates: indices into them, when each corner has one.
  std::vector<std::array<std::uint32_t, 3>> triangle_coordinates;
  std::vector<Face> faces;
  std::vector<IndexedEdge> edges;
  /// The material symbol of each primitive.
  std::vector<std::optional<std::string>> symbols;

  std::uint32_t primitive_of(std::size_t triangle) const {
    return triangle_primitives.empty() ? triangle_primitive : triangle_primitives[triangle];
  }

  // Keeps one shared primitive number until a second one turns up, and only then spells out a
  // number per triangle. For triangles of primitives 0, 0 and 1, the third call first fills the
  // list with [0, 0] and then appends 1. A geometry with a single primitive thus stores no list.
  void add_triangle(const std::array<std::uint32_t, 3>& corners, std::uint32_t primitive) {
    if (triangle_count == 0) triangle_primitive = primitive;
    if (primitive != triangle_primitive && triangle_primitives.empty()) {
      triangle_primitives.assign(triangle_count, triangle_primitive);
    }
    if (!triangle_primitives.empty()) triangle_primitives.push_back(primitive);
    triangles.push_back(corners);
    ++triangle_count;
  }
};

/// The triangles of a converted geometry, painted as one instance binds them.
class PlacedTriangles final : public TriangleSource {
 public:
  /// A primitive's triangles take their coordinates where its material has a texture to repeat.
  PlacedTriangles(const ConvertedGeometry& geometry, std::span<const std::optional<MaterialId>> materials,
                  std::span<const std::optional<Vec2>> repeats)
      : geometry_(geometry), materials_(materials), repeats_(repeats) {}

  std::size_t size() const override { return geometry_.triangle_count; }
  // Reads the corner and position lists, which the last placement lets go once the triangles are
  // welded, so it cannot be called after that point. The size and the materials stay available.
  std::array<Vec3, 3> corners(std::size_t i) const override {
    const auto& [a, b, c] = geometry_.triangles[i];
    return {point(a), point(b), point(c)};
  }
  // Gives nothing when the primitive's material has no texture to repeat, when the geometry has no
  // coordinates, or when a corner of this triangle lacks one.
  std::optional<std::array<Vec2, 3>> uv(std::size_t i) const override {
    if (!repeats_[geometry_.primitive_of(i)] || geometry_.triangle_coordinates.empty()) return std::nullopt;
    const std::array<std::uint32_t, 3>& coordinates = geometry_.triangle_coordinates[i];
    if (coordinates[0] == ConvertedGeometry::kNoCoordinate) return std::nullopt;
    std::array<Vec2, 3> uv;
    for (std::size_t k = 0; k < 3; ++k) uv[k] = geometry_.coordinates[coordinates[k]];
    return uv;
  }
  std::optional<MaterialId> material(std::size_t i) const override { return materials_[geometry_.primitive_of(i)]; }

 private:
  const Vec3& point(std::uint32_t index) const { return geometry_.positions[index]; }

  // The geometry and both spans are borrowed, so an object of this class must not outlive the call
  // that builds them.
  const ConvertedGeometry& geometry_;
  std::span<const std::optional<MaterialId>> materials_;
  std::span<const std::optional<Vec2>> repeats_;
};

// Holds the state of one import. Maps by id take the first entry of a duplicated id, since they
// are filled with `try_emplace`.
class DocumentImport {
 public:
  DocumentImport(DaeDocument& document, const ImportOptions& options) : document_(document), options_(options) {}

  // Callable on an rvalue, as it moves the result out at the end. The order matters: nodes are
  // indexed before uses are counted, because the count asks which node an id leads to, and images
  // are indexed before the materials that refer to them.
  IoResult<ImportResult> run() && {
    const double m = document_.unit_meter;
    // Inches per document unit: a unit of one meter gives about 39.37, and a unit of 0.0254 gives
    // 1.
    const double s = m / 0.0254;
    // Written as negated conditions so that a NaN unit, for which every comparison is false, is
    // rejected too.
    if (!(std::isfinite(s) && s > 0) || !(m >= 1e-12 && m <= 1e12)) {
      return fail(IoError::parse(kFormat, fmt::format("invalid unit ({} m)", m)));
    }
    Mat4 axes;
    // Turns the document's up axis onto the model's z; a document that already has z up keeps the
    // identity.
    if (document_.up_axis == DaeUpAxis::Y) axes = mat4_from_axes({}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    if (document_.up_axis == DaeUpAxis::X) axes = mat4_from_axes({}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0});
    to_model_ = axes * mat4_scale({s, s, s});
    const std::optional<Mat4> inverse = mat4_inverse(to_model_);
    if (!inverse) return fail(IoError::parse(kFormat, fmt::format("invalid unit ({} m)", m)));
    // Positions are converted to model space up front, so each node transform has to be wrapped as
    // to_model * matrix * from_model. With a unit of one meter, a shift by 1 becomes a shift by
    // about 39.37 inches, while the scale itself cancels out.
    from_model_ = *inverse;
    // Library nodes go first, so they win over a scene node with the same id.
    for (const DaeNode& node : document_.library_nodes) index_nodes(node, 0);
    for (const DaeNode& node : document_.scene_nodes) index_nodes(node, 0);
    for (DaeGeometry& geometry : document_.geometries) geometries_.try_emplace(geometry.id, &geometry);
    count_uses();
    for (DaeImage& image : document_.images) images_.try_emplace(image.id, &image);

    QM_TRY(add_materials());
    const Owner target = Owner::root();
    const auto& scene = document_.scene_nodes;
    // A lone scene node without a transform of its own puts its content straight into the model's
    // root, instead of wrapping the whole model in a group.
    if (scene.size() == 1 && mat4_is_identity(rows_of(scene[0].matrix), 1e-12)) {
      QM_TRY(import_content(target, scene[0], 0));
    } else {
      for (const DaeNode& node : scene) QM_TRY(import_node(target, node, 0));
    }
    // Needs every instance and face in place, and has to come before the result is moved away.
    reglue_imported_instances(result_.model);
    return finish_import(std::move(result_), counters_, options_, kFormat, kFormat);
  }

 private:
  void index_nodes(const DaeNode& node, std::size_t depth) {
    if (depth > kMaxIndexedNodeDepth) return;
    if (node.id) nodes_.try_emplace(*node.id, &node);
    for (const DaeNode& child : node.children) index_nodes(child, depth + 1);
  }

  /// How often at most each geometry is placed, so that its conversion can go after the last: a node's content is
  /// placed once where the node is in the scene, and once for each node that an instance names among the node and
  /// those above it, since each named node becomes one definition.
  void count_uses() {
    // The views point at ids inside the document, which is not changed while the counting runs.
    std::unordered_set<std::string_view> named;
    for (const auto* nodes : {&document_.library_nodes, &document_.scene_nodes}) {
      for (const DaeNode& node : *nodes) collect_named(node, named);
    }
    for (const DaeNode& node : document_.library_nodes) count_uses(node, named, false, 0);
    for (const DaeNode& node : document_.scene_nodes) count_uses(node, named, true, 0);
  }

  static void collect_named(const DaeNode& node, std::unordered_set<std::string_view>& named) {
    for (const DaeInstanceNode& instance : node.instance_nodes) named.insert(instance.node);
    for (const DaeNode& child : node.children) collect_named(child, named);
  }

  // Adds up how many containers can receive this node's geometries. For a geometry in node C,
  // where C and its library parent L are both named by instances, the count is 2: once in L's
  // definition and once in C's own. Naming a node many times adds nothing more, because its
  // definition is reused.
  void count_uses(const DaeNode& node, const std::unordered_set<std::string_view>& named, bool in_scene,
                  std::size_t named_above) {
    if (node.id && named.contains(*node.id)) {
      const auto indexed = nodes_.find(*node.id);
      // With a duplicated id, instances lead to the indexed node alone, so the others must not
      // count as named.
      if (indexed != nodes_.end() && indexed->second == &node) ++named_above;
    }
    const std::size_t visits = (in_scene ? 1 : 0) + named_above;
    // This has to be an upper bound. Too high merely keeps a converted geometry in memory longer;
    // too low would let its lists go while a placement is still to come.
    for (const DaeInstanceGeometry& instance : node.instance_geometries) uses_[instance.geometry] += visits;
    for (const DaeNode& child : node.children) count_uses(child, named, in_scene, named_above);
  }

  // Adds each material to the model and remembers its id for the bindings. A textured material
  // keeps the white base color, and transparency goes into `alpha`, not into the color's fourth
  // byte.
  IoResult<> add_materials() {
    MaterialAdder adder(result_.model.materials);
    for (const DaeMaterial& entry : document_.materials) {
      Material material{entry.name.value_or(entry.id)};
      material.color = {255, 255, 255, 255};
      if (const auto* color = std::get_if<DaeColor>(&entry.diffuse)) {
        material.color = {color_byte(color->r), color_byte(color->g), color_byte(color->b), 255};
      }
      material.alpha = material_alpha(entry);
      if (const auto* texture = std::get_if<DaeTexture>(&entry.diffuse)) {
        const auto image = images_.find(texture->image);
        // A reference to an image that is not listed is used as the file name itself.
        const std::string name = image == images_.end() ? texture->image : image->second->path;
        if (!name.empty()) material.texture = imported_texture(name);
        // The bytes are moved out, so the check for the path has to come first: a second material
        // with the same image would otherwise insert bytes that have already been taken.
        if (image != images_.end() && image->second->data && !result_.images.contains(image->second->path)) {
          result_.images.insert(image->second->path, std::move(*image->second->data));
        }
      }
      materials_.try_emplace(entry.id, QM_TRY(in_file("COLLADA materials", adder.add(material))));
    }
    return {};
  }

  // A node with neither geometry nor children that holds one node instance becomes that
  // component's instance, with the node's own matrix and name, which avoids a group around a
  // single component. A node with geometry or children becomes a group placed once.
  IoResult<> import_node(Owner owner, const DaeNode& node, int depth) {
    if (depth > kMaxImportDepth) return fail(IoError::model(kFormat, ModelError::nesting_too_deep()));
    if (node.instance_geometries.empty() && node.children.empty()) {
      if (node.instance_nodes.size() != 1) return {};
      const DaeInstanceNode& instance = node.instance_nodes.front();
      const std::string name = node.name ? *node.name : instance.name.value_or("");
      return import_library_node(owner, instance.node, rows_of(node.matrix), name, depth);
    }
    const std::string name = clean_import_name(node.name ? *node.name : node.id.value_or(""), "Group");
    const DefinitionId group = QM_TRY(in_file(kFormat, add_definition(result_.model, name, DefinitionKind::Group)));
    QM_TRY(import_content(Owner{group}, node, depth + 1));
    // The name already went to the group's definition, so the instance gets none.
    return place(owner, group, to_model_ * rows_of(node.matrix) * from_model_, "");
  }

  // Places the component made from the named node, converting the node at its first use. An
  // unknown or cyclic reference costs a warning, and the rest of the import goes on.
  IoResult<> import_library_node(Owner owner, const std::string& reference, const Mat4& matrix, std::string name,
                                 int depth) {
    const auto found = nodes_.find(reference);
    if (found == nodes_.end()) {
      result_.warnings.push_back(fmt::format("instance of unknown node {} skipped", quoted_text(reference)));
      return {};
    }
    const DaeNode& node = *found->second;
    DefinitionId definition;
    if (const auto cached = definitions_.find(reference); cached != definitions_.end()) {
      definition = cached->second;
    } else if (converting_.contains(reference)) {
      // The reference is still being converted further up the call chain: A holding an instance of
      // B, which holds an instance of A, stops here at the second A instead of recursing without
      // end.
      result_.warnings.push_back(fmt::format("cyclic instance of {} skipped", quoted_text(reference)));
      return {};
    } else {
      const std::string definition_name = clean_import_name(node.name.value_or(reference), "Component");
      definition = QM_TRY(in_file(kFormat, add_definition(result_.model, definition_name, DefinitionKind::Component)));
      converting_.insert(reference);
      QM_TRY(import_content(Owner{definition}, node, depth + 1));
      converting_.erase(reference);
      QM_TRY(in_file(kFormat, apply_behavior(definition, node.extra_params)));
      // Stored after the content and behavior are complete, so a cached definition is a finished
      // one.
      definitions_.emplace(reference, definition);
    }
    const ComponentDefinition* made = find_definition(result_.model, definition);
    // A name equal to the definition's says nothing of its own, so the instance stays unnamed.
    if (made && name == made->name) name.clear();
    // The definition holds the node's content without the node's own matrix, so that matrix is
    // applied here first, and the instance's matrix after it.
    return place(owner, definition, to_model_ * matrix * rows_of(node.matrix) * from_model_, name);
  }

  // Fills a container in a fixed order: own geometries, then node instances, then children. The
  // depth is passed on unchanged because it grows where a new definition is entered.
  IoResult<> import_content(Owner owner, const DaeNode& node, int depth) {
    if (depth > kMaxImportDepth) return fail(IoError::model(kFormat, ModelError::nesting_too_deep()));
    for (const DaeInstanceGeometry& instance : node.instance_geometries) QM_TRY(add_geometry(owner, instance));
    for (const DaeInstanceNode& instance : node.instance_nodes) {
      QM_TRY(import_library_node(owner, instance.node, Mat4{}, instance.name.value_or(""), depth));
    }
    for (const DaeNode& child : node.children) QM_TRY(import_node(owner, child, depth));
    return {};
  }

  // Adds an instance unless the definition came out empty, for example because all its references
  // were skipped. A breached limit ends the import, while other refusals by the model skip this
  // instance with a warning.
  IoResult<> place(Owner owner, DefinitionId definition, const Mat4& transform, std::string_view name) {
    const ComponentDefinition* made = find_definition(result_.model, definition);
    if (!made || made->entities.empty()) return {};
    const ModelResult<InstanceId> instance = add_instance(result_.model, owner, definition, transform);
    if (!instance) {
      if (instance.error().kind == ModelError::Kind::LimitExceeded)
        return fail(IoError::model(kFormat, instance.error()));
      result_.warnings.push_back(fmt::format("instance skipped: {}", instance.error().message()));
      return {};
    }
    const std::string clean = clean_import_name(name, "");
    if (!clean.empty()) QM_TRY(in_file(kFormat, instance_mut(result_.model, owner, *instance)))->name = clean;
    return {};
  }

  // Starts from the definition's present behavior, so parameters that are absent leave their
  // fields alone. GUID and description are written at once; the flags and gluing are gathered and
  // set together at the end. Unknown names are ignored.
  ModelResult<> apply_behavior(DefinitionId id, const std::vector<DaeExtraParam>& params) {
    if (params.empty()) return {};
    const ComponentDefinition* definition = find_definition(result_.model, id);
    Behavior behavior = definition ? definition->behavior : Behavior{};
    const auto is_true = [](std::string_view value) { return equal_ignoring_ascii_case(trim(value), "true"); };
    for (const auto& [name, value] : params) {
      if (name == "guid") {
        QM_TRY(set_definition_guid(result_.model, id, value));
      } else if (name == "glue_to") {
        // A value that cannot be parsed leaves the gluing as it was.
        if (const auto glue = parse_glue_to(value)) behavior.glue_to = *glue;
      } else if (name == "cut_opening") {
        behavior.cut_opening = is_true(value);
      } else if (name == "description") {
        // A longer description is dropped whole, not cut short.
        if (char_count(value) <= kMaxDescriptionChars) QM_TRY(set_description(result_.model, id, value));
      } else if (name == "shadows_face_sun") {
        behavior.shadows_face_sun = is_true(value);
      } else if (name == "always_face_camera") {
        behavior.always_face_camera = is_true(value);
      }
    }
    return set_behavior(result_.model, id, behavior);
  }

  // Looks the symbol up in the instance's bindings, first match first, and without a match takes
  // the symbol itself as a material id. Symbol "wood" bound to "m1" gives m1; unbound, it gives
  // the material whose id is "wood", or none.
  std::optional<MaterialId> bound_material(const DaeInstanceGeometry& instance,
                                           const std::optional<std::string>& symbol) {
    if (!symbol) return std::nullopt;
    std::string_view material = *symbol;
    for (const DaeMaterialBinding& binding : instance.bindings) {
      if (binding.symbol == *symbol) {
        material = binding.material;
        break;
      }
    }
    const auto found = materials_.find(std::string(material));
    return found == materials_.end() ? std::nullopt : std::optional(found->second);
  }

  /// Converts the geometry and lets go of its lists.
  IoResult<ConvertedGeometry> convert(DaeGeometry& geometry) const {
    // Positions are indexed with 32 bits.
    if (geometry.positions.size() > UINT32_MAX) {
      return fail(IoError::limit(kFormat, "positions per geometry", UINT32_MAX));
    }
    ConvertedGeometry converted;
    converted.positions = std::exchange(geometry.positions, {});
    for (Vec3& position : converted.positions) position = mat4_transform_point(to_model_, position);
    converted.coordinates = std::exchange(geometry.texcoords, {});
    const std::vector<DaePrimitive> primitives = std::exchange(geometry.primitives, {});
    const auto in_range = [&](std::uint32_t index) { return index < converted.positions.size(); };
    // A triangle's coordinates, where each of its corners has one.
    const auto triangle_coordinates = [&](DaePolygons::Loop corners) {
      std::array<std::uint32_t, 3> found{};
      for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<std::uint32_t> texcoord = corners[k].texcoord;
        if (!texcoord || *texcoord >= converted.coordinates.size()) return ConvertedGeometry::kNoCoordinates;
        found[k] = *texcoord;
      }
      return found;
    };
    // Room for every polygon as a triangle, as most are.
    std::size_t triangles = 0;
    for (const DaePrimitive& primitive : primitives) {
      if (const auto* shape = std::get_if<DaePolygons>(&primitive.shape)) triangles += shape->size();
    }
    converted.triangles.reserve(triangles);
    if (!converted.coordinates.empty()) converted.triangle_coordinates.reserve(triangles);
    // Room for one polygon at a time, kept from one to the next.
    std::vector<std::uint32_t> outer;
    std::vector<std::uint32_t> coordinates;
    for (const DaePrimitive& primitive : primitives) {
      // One symbol is pushed for each primitive, lines included, so this number stays equal to the
      // symbol's index.
      const auto number = static_cast<std::uint32_t>(converted.symbols.size());
      converted.symbols.push_back(primitive.material);
      if (const auto* lines = std::get_if<DaeLines>(&primitive.shape)) {
        for (const auto& [a, b] : *lines) {
          if (in_range(a) && in_range(b)) converted.edges.push_back({{}, a, b});
        }
        continue;
      }
      for (const DaePolygons::Polygon polygon : std::get<DaePolygons>(primitive.shape)) {
        const DaePolygons::Loop corners = polygon.outer;
        if (corners.size() == 3 && polygon.holes.empty() && in_range(corners[0].position) &&
            in_range(corners[1].position) && in_range(corners[2].position)) {
          // A triangle whose corners all stand in the geometry, as most do.
          converted.add_triangle({corners[0].position, corners[1].position, corners[2].position}, number);
          // Once a geometry has coordinates, each added triangle needs an entry here, even one
          // marked as missing, or the entries after it would belong to the wrong triangles.
          if (!converted.coordinates.empty()) converted.triangle_coordinates.push_back(triangle_coordinates(corners));
          continue;
        }
        outer.clear();
        coordinates.clear();
        for (const DaeVertex& corner : polygon.outer) {
          if (!in_range(corner.position)) continue;
          outer.push_back(corner.position);
          if (corner.texcoord && *corner.texcoord < converted.coordinates.size())
            coordinates.push_back(*corner.texcoord);
        }
        // Compared with the polygon's full corner count, not with `outer`: a pentagon with one
        // corner out of range keeps four positions and perhaps four coordinates, but 4 is not 5,
        // so it gets none. When the counts agree no position was skipped either, and both lists
        // match corner by corner.
        const bool has_uv = coordinates.size() == polygon.outer.size();
        if (outer.size() == 3 && polygon.holes.empty()) {
          // A polygon cut down to a triangle by corners out of range, which leaves it no coordinates.
          converted.add_triangle({outer[0], outer[1], outer[2]}, number);
          if (!converted.coordinates.empty())
            converted.triangle_coordinates.push_back(ConvertedGeometry::kNoCoordinates);
          continue;
        }
        ConvertedGeometry::Face& face =
            converted.faces.emplace_back(ConvertedGeometry::Face{.outer = outer, .primitive = number});
        for (const DaePolygons::Loop hole : polygon.holes) {
          std::vector<std::uint32_t>& loop = face.holes.emplace_back();
          for (const DaeVertex& corner : hole) {
            if (in_range(corner.position)) loop.push_back(corner.position);
          }
        }
        if (has_uv && outer.size() >= 3) {
          for (const std::uint32_t k : coordinates) face.coordinates.push_back(converted.coordinates[k]);
        }
      }
    }
    return converted;
  }

  /// The faces and lines of a converted geometry, painted as one instance binds them. The last placement takes the
  /// geometry's positions and lines instead of copies.
  IndexedMesh placed_mesh(ConvertedGeometry& geometry, bool last, std::span<const std::optional<MaterialId>> materials,
                          std::span<const std::optional<Vec2>> repeats) const {
    IndexedMesh mesh = last ? IndexedMesh{std::exchange(geometry.positions, {}), {}, std::move(geometry.edges)}
                            : IndexedMesh{geometry.positions, {}, geometry.edges};
    mesh.faces.reserve(geometry.faces.size());
    for (const ConvertedGeometry::Face& from : geometry.faces) {
      IndexedFace& face = mesh.faces.emplace_back(IndexedFace{.outer = from.outer, .holes = from.holes});
      face.attrs.front_material = materials[from.primitive];
      const std::optional<Vec2> repeat = repeats[from.primitive];
      if (!repeat || from.coordinates.empty()) continue;
      // Reads the mesh's positions, because on the last placement the geometry's own list has just
      // been moved away.
      const std::vector<Vec3> points = indexed_points(mesh.positions, face.outer);
      std::vector<Vec2> uvs;
      uvs.reserve(from.coordinates.size());
      // Coordinates count repeats of the texture, so they are scaled by the repeat's size: a u of
      // 0.5 with a repeat of 24 gives 12.
      for (const Vec2& uv : from.coordinates) uvs.push_back({uv.x * repeat->x, uv.y * repeat->y});
      if (const auto map = uv_map_from_coords(points, uvs, polygon_area_vector(points))) {
        face.attrs.uv = FaceUv{map, std::nullopt};
      }
    }
    return mesh;
  }

  // Puts one placement of a geometry into the owner: converts it at first use, counts it against
  // the limit, resolves materials for this instance, then adds triangles first and faces and lines
  // after them.
  IoResult<> add_geometry(Owner owner, const DaeInstanceGeometry& instance) {
    const auto found = geometries_.find(instance.geometry);
    if (found == geometries_.end()) {
      result_.warnings.push_back(fmt::format("unknown geometry {} skipped", quoted_text(instance.geometry)));
      return {};
    }
    auto converted = converted_.find(instance.geometry);
    if (converted == converted_.end()) {
      converted = converted_.emplace(instance.geometry, QM_TRY(convert(*found->second))).first;
    }
    ConvertedGeometry& geometry = converted->second;
    std::size_t& uses = uses_[instance.geometry];
    QM_CHECK(uses > 0);
    // The last expected placement may take the geometry's lists instead of copying them.
    const bool last = --uses == 0;
    // Counted anew at each placement: 1000 triangles placed three times count 3000. The addition
    // saturates, so a huge total cannot wrap round and slip under the limit.
    primitives_ = saturating_add(primitives_, geometry.triangle_count + geometry.faces.size() + geometry.edges.size());
    if (primitives_ > kMaxDaePrimitives) return fail(too_many_primitives());
    std::vector<std::optional<MaterialId>> materials;
    std::vector<std::optional<Vec2>> repeats;
    for (const std::optional<std::string>& symbol : geometry.symbols) {
      const std::optional<MaterialId> material = bound_material(instance, symbol);
      const Material* painted = material ? material_by_id(result_.model.materials, *material) : nullptr;
      materials.push_back(material);
      repeats.push_back(painted ? texture_repeat(*painted) : std::nullopt);
    }
    Entities& entities = *QM_TRY(in_file(kFormat, entities_of_mut(result_.model, owner)));
    // Taken now, because welding may let the positions go before the count is checked below.
    const std::size_t position_count = geometry.positions.size();
    const bool triangles_only = geometry.faces.empty() && geometry.edges.empty();
    // Once the last placement has welded the triangles, their corners go, and so do the positions where no face or
    // line needs them.
    const auto welded = [&] {
      if (!last) return;
      std::exchange(geometry.triangles, {});
      if (triangles_only) std::exchange(geometry.positions, {});
    };
    QM_TRY(add_import_triangles(entities, result_.model.materials, PlacedTriangles(geometry, materials, repeats),
                                options_.merge_coplanar, counters_, welded));
    if (triangles_only) {
      // The mesh of faces and lines would add nothing; only its positions count towards the container's limit.
      if (last) converted_.erase(converted);
      return in_file(kFormat, check_import_positions(entities, position_count));
    }
    IndexedMesh mesh = placed_mesh(geometry, last, materials, repeats);
    // Ends the life of `geometry`, so the mesh has to be built before this line.
    if (last) converted_.erase(converted);
    QM_TRY(in_file(kFormat, add_import_mesh(entities, std::move(mesh), counters_)));
    return {};
  }

  DaeDocument& document_;
  const ImportOptions& options_;
  /// Faces and edges made so far, copies of a placed geometry included.
  std::uint64_t primitives_ = 0;
  ImportResult result_;
  ImportCounters counters_;
  Mat4 to_model_;
  Mat4 from_model_;
  std::unordered_map<std::string, const DaeNode*> nodes_;
  std::unordered_map<std::string, DaeGeometry*> geometries_;
  std::unordered_map<std::string, DaeImage*> images_;
  std::unordered_map<std::string, MaterialId> materials_;
  std::unordered_map<std::string, DefinitionId> definitions_;
  std::set<std::string> converting_;
  /// By geometry id, while `uses_` says that a placement may still come.
  std::unordered_map<std::string, ConvertedGeometry> converted_;
  std::unordered_map<std::string, std::size_t> uses_;
};

/// The paths of the images that materials use, each fetched once.
IoResult<> fetch_images(DaeDocument& document, const FileAccess& access) {
  std::set<std::string> used;
  for (const DaeMaterial& material : document.materials) {
    if (const auto* texture = std::get_if<DaeTexture>(&material.diffuse)) used.insert(texture->image);
  }
  // Only the first image of a path holds its bytes: the import keeps images by path.
  ByteBudget budget(kFormat, "images");
  std::set<std::string_view> fetched;
  for (DaeImage& image : document.images) {
    // Marking the path as fetched comes last, so an unused image does not use up the path for a
    // later one that is needed.
    if (image.path.empty() || !used.contains(image.id) || !fetched.insert(image.path).second) continue;
    image.data = access(image.path);
    if (image.data) QM_TRY(budget.spend(image.data->size()));
  }
  return {};
}

}  // namespace

// Takes the document by value because the import empties it. The local copy lives until the run is
// over, which the importer's pointers rely on.
IoResult<ImportResult> convert_dae_document(DaeDocument document, const ImportOptions& options) {
  return DocumentImport(document, options).run();
}

namespace {

/// The model takes no normals. `file`, where it is given, holds `bytes`, and goes once the document is read.
IoResult<ImportResult> read_dae_of(ByteView bytes, Bytes* file, const FileAccess& access,
                                   const ImportOptions& options) {
  // The reader counts primitives against the import's limit as it makes them, so that a text of strips stops before
  // its document outgrows the memory; its breach is the import's own.
  const auto import_error = [](const DaeError& error) {
    const auto* limit = std::get_if<DaeLimitExceeded>(&error);
    if (limit && limit->what == kDaePrimitives) return too_many_primitives();
    return IoError::collada(error);
  };
  DaeDocument document =
      QM_TRY(map_error(read_dae(bytes, {.keep_normals = false, .max_primitives = kMaxDaePrimitives}), import_error));
  // From here on `bytes` refers to memory that is gone, so nothing below may read it. Letting the
  // text go now keeps it from sitting beside the images and the model.
  if (file) std::exchange(*file, {});
  QM_TRY(fetch_images(document, access));
  return convert_dae_document(std::move(document), options);
}

}  // namespace

// The caller keeps the bytes, which stay in memory throughout the import.
IoResult<ImportResult> read_dae_file(ByteView bytes, const FileAccess& access, const ImportOptions& options) {
  return read_dae_of(bytes, nullptr, access, options);
}

// Takes over the file so that its text can be released as soon as it has been read.
IoResult<ImportResult> read_dae_file(Bytes&& file, const FileAccess& access, const ImportOptions& options) {
  return read_dae_of(file, &file, access, options);
}

}  // namespace qm
