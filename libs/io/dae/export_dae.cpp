/*
 * Turns a model into a COLLADA document in memory, then into text. The builder lists materials,
 * picks the definitions that get library nodes, writes those nodes, and last walks the tree from
 * the root. Nodes and meshes are made per pair of container and inherited material, because
 * unpainted faces take their colour from the instances above; one definition can therefore appear
 * in several painted copies. Caches keyed by that pair, or by the id made from it, keep a copy
 * from being written twice. The library must be chosen before any node is filled, since filling a
 * node asks whether a child is referenced or written in place.
 */
#include "io/dae/export_dae.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "base/words.h"
#include "dae/write_dae.h"
#include "geom/triangulate.h"
#include "model/components/openings.h"
#include "model/core/face_uv.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::string_view kContext = "COLLADA export";
// The root is at depth 0 and a library node starts again at 1, so this bounds the nesting written
// in place, not the whole depth of the model.
constexpr int kMaxExportDepth = 64;
constexpr double kUvStep = 1e9;

std::string material_id(MaterialId id) { return fmt::format("material{}", id.value); }
// Primitives name a material by its symbol, and the node that places the geometry binds the symbol
// to the id: material 7 is `m7` in the mesh and `material7` in the library.
std::string material_symbol(MaterialId id) { return fmt::format("m{}", id.value); }

/// A container as it is painted: the material that its unpainted faces take from the instances above.
using Painted = std::pair<Owner, std::optional<MaterialId>>;

// What a node needs to place a mesh: `id` is empty when the container gave nothing to write, and
// `materials` holds those that the node must bind.
struct ExportedGeometry {
  std::optional<std::string> id;
  std::set<MaterialId> materials;
};

// Rounds to nine decimals, so 0.30000000000000004 becomes 0.3. A value that is not finite becomes
// 0.
double rounded_uv(double value) {
  if (!std::isfinite(value)) return 0;
  return std::round(value * kUvStep) / kUvStep;
}

class DocumentBuilder {
 public:
  DocumentBuilder(const Model& model, Visibility visibility) : model_(model), visibility_(visibility) {}

  // Callable on an expiring builder only, as it moves the document out and leaves nothing for a
  // second run.
  IoResult<DaeDocument> run() && {
    // Positions are copied without scaling, so the unit is what gives them their size: a
    // coordinate of 1 is 0.0254 m.
    document_.unit_name = "inch";
    document_.unit_meter = 0.0254;
    document_.up_axis = DaeUpAxis::Z;
    add_materials();
    choose_library();
    for (const DefinitionId id : library_) QM_TRY(library_node(id, std::nullopt));
    DaeNode scene{.name = "Quillmere"};
    QM_TRY(fill_node(scene, Owner::root(), std::nullopt, 0));
    document_.scene_nodes.push_back(std::move(scene));
    return std::move(document_);
  }

 private:
  bool hidden_by_tag(TagId tag) const {
    return visibility_ == Visibility::VisibleOnly && !tag_visible(model_.tags, tag);
  }

  void add_materials() {
    std::map<std::string, std::string> images;
    for (const auto& [id, material] : model_.materials.materials) {
      DaeMaterial record{material_id(id), material.name};
      if (material.texture) {
        // The size is read before the insertion, so new images get image0, image1 and so on, while
        // an image already met keeps its first id and is listed once.
        auto [at, added] = images.try_emplace(material.texture->image, fmt::format("image{}", images.size()));
        record.diffuse = DaeTexture{at->second};
      } else {
        record.diffuse =
            DaeColor{static_cast<float>(material.color.r) / 255.0f, static_cast<float>(material.color.g) / 255.0f,
                     static_cast<float>(material.color.b) / 255.0f, 1};
      }
      // An alpha that is not finite counts as opaque.
      const float alpha = std::isfinite(material.alpha) ? std::clamp(material.alpha, 0.0f, 1.0f) : 1.0f;
      if (alpha < 1) {
        // Under A_ONE opacity is the colour's alpha times the transparency, so with a factor of 1
        // an alpha of 0.25 shows as 25% opaque.
        record.transparent = DaeColor{1, 1, 1, alpha};
        record.opaque = DaeOpaque::AOne;
        record.transparency = 1.0;
      }
      document_.materials.push_back(std::move(record));
    }
    for (const auto& [name, id] : images) document_.images.push_back({id, name});
    // The map gives the images by name; this puts them by id, compared as text, so image10 comes
    // before image2.
    std::ranges::stable_sort(document_.images, {}, &DaeImage::id);
  }

  // Counts instance records, hidden ones included, not how often a shape ends up in the scene: a
  // single instance inside a component that is placed five times counts once.
  void choose_library() {
    std::map<DefinitionId, std::size_t> counts;
    for_each_container(model_, [&](Owner, const Entities& entities) {
      for (const auto& [id, instance] : entities.instances) ++counts[instance.definition];
    });
    for (const auto& [id, definition] : model_.definitions) {
      const std::size_t count = counts[id];
      // A component gets a library node from its first placement, a group from its second. A group
      // placed once is written inside its parent, and a definition never placed is left out.
      if (count >= (definition.is_group ? 2u : 1u)) library_.insert(id);
    }
  }

  // Definition 5 under inherited material 3 is `component5-material3`. References are built from
  // this name without looking at the node, so both sides must go through here.
  std::string library_node_id(DefinitionId id, std::optional<MaterialId> inherited) const {
    if (!inherited) return fmt::format("component{}", id.value);
    return fmt::format("component{}-material{}", id.value, inherited->value);
  }

  // Only settings that differ from none, false or empty are listed, so a plain definition yields
  // no parameters.
  static std::vector<DaeExtraParam> behavior_params(const ComponentDefinition& definition) {
    std::vector<DaeExtraParam> params;
    const Behavior& behavior = definition.behavior;
    if (behavior.glue_to != GlueTo::None) params.push_back({"glue_to", std::string(word_of(behavior.glue_to))});
    if (behavior.cut_opening) params.push_back({"cut_opening", "true"});
    if (behavior.always_face_camera) params.push_back({"always_face_camera", "true"});
    if (behavior.shadows_face_sun) params.push_back({"shadows_face_sun", "true"});
    if (!definition.description.empty()) params.push_back({"description", definition.description});
    if (!definition.guid.empty()) params.push_back({"guid", definition.guid});
    return params;
  }

  /// The library node of a definition painted so, made when first needed.
  IoResult<std::string> library_node(DefinitionId id, std::optional<MaterialId> inherited) {
    std::string node_id = library_node_id(id, inherited);
    // The id is recorded before the node is filled, so a second request returns at once, even one
    // made while the first is still being filled.
    if (!library_nodes_.insert(node_id).second) return node_id;
    const ComponentDefinition* definition = find_definition(model_, id);
    if (!definition) return fail(IoError::model(kContext, ModelError::missing(id)));
    DaeNode node{.id = node_id, .name = definition->name, .extra_params = behavior_params(*definition)};
    QM_TRY(fill_node(node, Owner{id}, inherited, 1));
    // Added after filling, so painted nodes first made on the way stand ahead of this one.
    document_.library_nodes.push_back(std::move(node));
    return node_id;
  }

  bool instance_shown(const ComponentInstance& instance) const {
    if (visibility_ == Visibility::All) return true;
    return !instance.hidden && !hidden_by_tag(instance.tag);
  }

  // Writes the container's own mesh, then a child per shown instance. A child in the library
  // becomes a reference; any other is filled here, one level deeper.
  IoResult<> fill_node(DaeNode& node, Owner owner, std::optional<MaterialId> inherited, int depth) {
    if (depth > kMaxExportDepth) return fail(IoError::model(kContext, ModelError::nesting_too_deep()));
    const ExportedGeometry geometry = QM_TRY(geometry_of({owner, inherited}));
    if (geometry.id) {
      DaeInstanceGeometry instance{*geometry.id};
      for (const MaterialId material : geometry.materials) {
        instance.bindings.push_back({material_symbol(material), material_id(material)});
      }
      node.instance_geometries.push_back(std::move(instance));
    }
    const Entities& entities = *QM_TRY(in_file(kContext, entities_of(model_, owner)));
    for (const auto& [id, instance] : entities.instances) {
      if (!instance_shown(instance)) continue;
      const ComponentDefinition* definition = find_definition(model_, instance.definition);
      if (!definition) continue;
      // The nearest paint wins: inside a container painted 3, an instance painted 7 passes on 7,
      // and an unpainted one passes on 3.
      const std::optional<MaterialId> painted = instance.material ? instance.material : inherited;
      DaeNode child{.matrix = dae_matrix(instance.transform)};
      if (library_.contains(instance.definition)) {
        child.name = instance.name.empty() ? definition->name : instance.name;
        // The unpainted library nodes are written in the order of their definitions; a painted one when first placed.
        const std::string node_id = library_node_id(instance.definition, painted);
        if (painted) QM_TRY(library_node(instance.definition, painted));
        child.instance_nodes.push_back({node_id, instance.name.empty() ? std::nullopt : std::optional(instance.name)});
      } else {
        child.name = definition->name;
        QM_TRY(fill_node(child, Owner{instance.definition}, painted, depth + 1));
      }
      node.children.push_back(std::move(child));
    }
    return {};
  }

  // Element (r, c) goes to index 4 * c + r, which keeps a column together: m(0, 3) lands at 12.
  static DaeMatrix dae_matrix(const Mat4& m) {
    DaeMatrix matrix{};
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t c = 0; c < 4; ++c) matrix[4 * c + r] = m(r, c);
    }
    return matrix;
  }

  // Builds the mesh of a container under one inherited material, or returns the cached result.
  // Empty results are cached too.
  IoResult<ExportedGeometry> geometry_of(const Painted& painted) {
    if (const auto cached = geometries_.find(painted); cached != geometries_.end()) return cached->second;
    const auto& [owner, inherited] = painted;
    const Entities& entities = *QM_TRY(in_file(kContext, entities_of(model_, owner)));
    const std::string base = owner.is_root() ? "geometry-root" : fmt::format("geometry{}", owner.definition->value);
    DaeGeometry geometry{inherited ? fmt::format("{}-material{}", base, inherited->value) : base};
    MeshBuilder builder(model_, entities, geometry);
    const OpeningMap openings = opening_holes(model_, entities, visibility_);
    // One group per material in the order of ids, with the unpainted group first. Asking for a
    // group creates it, even if its face then adds nothing, so empty groups are skipped below.
    std::map<std::optional<MaterialId>, DaePolygons> polygon_groups;
    for (const auto& [id, face] : entities.faces) {
      if (visibility_ == Visibility::VisibleOnly && (face.attrs.hidden || hidden_by_tag(face.attrs.tag))) continue;
      // Inherited paint counts as front paint: with 4 inherited and 9 on the back, the face is
      // written from the front in 4. The back is used when neither exists.
      std::optional<MaterialId> material = face.attrs.front_material ? face.attrs.front_material : inherited;
      // A face whose back carries the only paint is written facing the way it shows.
      const FaceSide side = !material && face.attrs.back_material ? FaceSide::Back : FaceSide::Front;
      if (side == FaceSide::Back) material = face.attrs.back_material;
      const auto cut = openings.find(id);
      builder.add_face(face, side, material, cut == openings.end() ? nullptr : &cut->second, polygon_groups[material]);
    }
    std::map<std::optional<MaterialId>, DaeLines> line_groups;
    for (const auto& [id, edge] : entities.edges) {
      // An edge that bounds a face is not written as a line, even if that face is hidden.
      if (!edge.faces.empty()) continue;
      if (visibility_ == Visibility::VisibleOnly && (edge.attrs.hidden || hidden_by_tag(edge.attrs.tag))) continue;
      const auto a = builder.position(edge.v[0]);
      const auto b = builder.position(edge.v[1]);
      if (a && b) line_groups[edge.attrs.material].push_back({*a, *b});
    }
    ExportedGeometry result;
    // Also records the material, so the node binds just those that a written primitive uses.
    const auto symbol_of = [&](const std::optional<MaterialId>& material) -> std::optional<std::string> {
      if (!material) return std::nullopt;
      result.materials.insert(*material);
      return material_symbol(*material);
    };
    for (auto& [material, polygons] : polygon_groups) {
      if (!polygons.empty()) geometry.primitives.push_back({symbol_of(material), std::move(polygons)});
    }
    for (auto& [material, lines] : line_groups) geometry.primitives.push_back({symbol_of(material), std::move(lines)});
    if (!geometry.primitives.empty() && !builder.overflowed()) {
      result.id = geometry.id;
      document_.geometries.push_back(std::move(geometry));
    } else {
      // Drops the materials gathered above as well, so that no binding is left for a geometry that
      // is not written.
      result = {};
    }
    geometries_.emplace(painted, result);
    return result;
  }

  /// Fills one geometry's lists from a container.
  class MeshBuilder {
   public:
    MeshBuilder(const Model& model, const Entities& entities, DaeGeometry& geometry)
        : model_(model), entities_(entities), geometry_(geometry) {
      positions_.reserve(entities.vertices.size());
      geometry_.positions.reserve(entities.vertices.size());
      geometry_.normals.reserve(entities.faces.size());
    }

    // Adds a vertex at its first use and shares it between faces and loose edges. Gives nothing
    // when the vertex is missing or the list has reached the limit of a 32-bit index.
    std::optional<std::uint32_t> position(VertexId id) {
      if (const auto known = positions_.find(id); known != positions_.end()) return known->second;
      const Vertex* vertex = entities_.vertices.get(id);
      if (!vertex || geometry_.positions.size() >= UINT32_MAX) return std::nullopt;
      const auto index = static_cast<std::uint32_t>(geometry_.positions.size());
      geometry_.positions.push_back({vertex->position.x, vertex->position.y, vertex->position.z});
      positions_.emplace(id, index);
      return index;
    }

    bool overflowed() const { return overflowed_; }

    /// A face with holes becomes the triangles of its outline, which every reader keeps.
    void add_face(const Face& face, FaceSide side, std::optional<MaterialId> material, const OpeningLoops* openings,
                  DaePolygons& out) {
      // The group already holds other faces, so only loops from here on may be turned.
      const std::size_t first = out.size();
      add_face_front(face, side, material, openings, out);
      // The back turns the other way round.
      if (side == FaceSide::Back) out.reverse_loops_from(first);
    }

   private:
    void add_face_front(const Face& face, FaceSide side, std::optional<MaterialId> material,
                        const OpeningLoops* openings, DaePolygons& out) {
      if (geometry_.normals.size() >= UINT32_MAX) {
        overflowed_ = true;
        return;
      }
      // All corners of the face share this one normal.
      const auto normal = static_cast<std::uint32_t>(geometry_.normals.size());
      const Vec3 n = face.plane.normal;
      const Vec3 shown = side == FaceSide::Front ? n : -n;
      geometry_.normals.push_back({shown.x, shown.y, shown.z});
      const Material* painted = material ? material_by_id(model_.materials, *material) : nullptr;
      // The size is a divisor below, so zero, tiny, huge and non-finite sizes leave the face
      // without texture coordinates.
      const bool textured = painted && painted->texture && !painted->texture->image.empty() &&
                            std::isfinite(painted->texture->width) && std::isfinite(painted->texture->height) &&
                            painted->texture->width >= 1e-6 && painted->texture->width <= 1e9 &&
                            painted->texture->height >= 1e-6 && painted->texture->height <= 1e9;
      const UvMap map = textured ? face_uv(face, side) : UvMap{};

      std::vector<DaeVertex> corners;
      corners.reserve(face.outer.size());
      // Tells whether a corner was added, so that the caller keeps its point only then and both
      // lists stay in step.
      const auto corner = [&](std::optional<std::uint32_t> index, const Vec3& p) {
        if (!index) return false;
        DaeVertex vertex{*index, normal};
        if (textured && geometry_.texcoords.size() < UINT32_MAX) {
          vertex.texcoord = static_cast<std::uint32_t>(geometry_.texcoords.size());
          // The offset along the map's axis is divided by the texture's size: 30 along `u` with a
          // width of 12 gives 2.5, two and a half repeats.
          geometry_.texcoords.push_back({rounded_uv(dot(p - map.origin, map.u) / painted->texture->width),
                                         rounded_uv(dot(p - map.origin, map.v) / painted->texture->height)});
        }
        corners.push_back(vertex);
        return true;
      };
      // The points are kept only for the triangles of a face with holes.
      const bool has_holes = !face.inner.empty() || (openings && !openings->empty());
      const auto loop_corners = [&](const Loop& loop) {
        std::vector<Vec3> loop_points;
        if (has_holes) loop_points.reserve(loop.size());
        for (const EdgeUse& use : loop) {
          const Edge* edge = entities_.edges.get(use.edge);
          if (!edge) continue;
          const VertexId start = use.start(*edge);
          const Vertex* vertex = entities_.vertices.get(start);
          if (vertex && corner(position(start), vertex->position) && has_holes) loop_points.push_back(vertex->position);
        }
        return loop_points;
      };
      // Outline first, then inner loops, then openings. The triangles index `corners` in this same
      // order: with four outer corners, index 5 is the second corner of the first hole.
      const std::vector<Vec3> outer = loop_corners(face.outer);
      std::vector<std::vector<Vec3>> holes;
      for (const Loop& hole : face.inner) holes.push_back(loop_corners(hole));
      if (openings) {
        for (const std::vector<Vec3>& opening : *openings) {
          std::vector<Vec3> loop_points;
          for (const Vec3& p : opening) {
            if (geometry_.positions.size() >= UINT32_MAX) {
              overflowed_ = true;
              return;
            }
            // Opening points have no vertex id, so they get new positions and are not shared.
            const auto index = static_cast<std::uint32_t>(geometry_.positions.size());
            geometry_.positions.push_back({p.x, p.y, p.z});
            corner(index, p);
            loop_points.push_back(p);
          }
          holes.push_back(std::move(loop_points));
        }
      }
      if (!has_holes) {
        out.add(corners);
        return;
      }
      // Takes the front normal for either side; `add_face` turns the triangles of a back
      // afterwards.
      const auto triangles = triangulate_polygon(outer, holes, n);
      if (!triangles) return;
      for (const auto& [a, b, c] : *triangles) {
        const std::array triangle{corners[a], corners[b], corners[c]};
        out.add(triangle);
      }
    }

   private:
    const Model& model_;
    const Entities& entities_;
    // Belongs to the caller, which must be done with the builder before it moves the geometry
    // away.
    DaeGeometry& geometry_;
    std::unordered_map<VertexId, std::uint32_t> positions_;
    bool overflowed_ = false;
  };

  const Model& model_;
  Visibility visibility_;
  DaeDocument document_;
  std::set<DefinitionId> library_;
  // Ids of nodes begun, some perhaps not yet in the document.
  std::set<std::string> library_nodes_;
  std::map<Painted, ExportedGeometry> geometries_;
};

}  // namespace

IoResult<DaeDocument> build_dae_document(const Model& model, Visibility visibility) {
  return DocumentBuilder(model, visibility).run();
}

IoResult<std::string> export_dae(const Model& model, Visibility visibility) {
  const DaeDocument document = QM_TRY(build_dae_document(model, visibility));
  return map_error(write_dae(document), [](const DaeError& error) { return IoError::collada(error); });
}

}  // namespace qm
