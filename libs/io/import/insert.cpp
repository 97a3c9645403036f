/*
 * Brings one model into another, wholly or not at all. `insert_model` works on a copy of the
 * target and replaces the target only when every step has succeeded. Materials, tags and
 * definitions go first and fill the maps from imported ids to ids of the target; the root's
 * contents are then placed through these maps, and gluing comes last. The contents of a container
 * are taken over as they are where that is possible and rebuilt as a mesh otherwise, while its
 * instances are copied one by one in both cases.
 */
#include "io/import/insert.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "io/import/import_mesh.h"
#include "io/import/names.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/core/materials.h"
#include "model/core/nesting.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/edit/import.h"
#include "model/edit/texture_placement.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// An absolute tolerance: 0.5 and 0.5004 agree, 0.5 and 0.502 do not. NaN agrees with nothing, not
// even itself.
bool nearly_equal(float a, float b) { return std::abs(a - b) < 0.001f; }

// `Key` is deduced from the map alone, so that a plain id and an optional one can both be passed.
// A missing id and an id the map does not know both give none.
template <class Key>
std::optional<Key> mapped(const std::unordered_map<Key, Key>& map, std::type_identity_t<std::optional<Key>> id) {
  const auto entry = id ? map.find(*id) : map.end();
  return entry == map.end() ? std::nullopt : std::optional(entry->second);
}

/// One model on its way into another, with the ids that its records have got there.
class Insertion {
 public:
  Insertion(Model& target, Model imported) : target_(target), imported_(std::move(imported)) {}

  /// Materials, tags and definitions. It comes before all else.
  ModelResult<> import_resources() {
    QM_TRY(import_materials());
    QM_TRY(import_tags());
    // Every definition gets an empty copy before any is filled, because the instances in one may
    // name another that comes later in the walk.
    for (const auto& [id, definition] : imported_.definitions) definitions_[id] = QM_TRY(add_empty_copy(definition));
    // The ids are listed first, so that the map is not being walked while `definition_mut` gives
    // out write access to it.
    std::vector<DefinitionId> ids;
    for (const auto& [id, definition] : imported_.definitions) ids.push_back(id);
    for (const DefinitionId id : ids) {
      QM_TRY(copy_import_entities(QM_TRY(definition_mut(imported_, id))->entities, Owner{definitions_.at(id)}, {}));
    }
    // Depth can be judged only now that all definitions have their contents.
    NestingGauge gauge(target_);
    for (const auto& [id, definition] : imported_.definitions) QM_TRY(gauge.measure(definitions_.at(id)));
    return {};
  }

  ModelResult<> import_root(Owner owner, const Vec3& offset = {}, std::optional<Entities> built_root = std::nullopt) {
    QM_TRY(copy_import_entities(imported_.root, owner, offset, std::move(built_root)));
    // Checked once for all instances: `add_instance` would look at the whole model for each.
    NestingGauge gauge(target_);
    const Nesting below = QM_TRY(owner.definition ? gauge.measure(*owner.definition) : gauge.measure_root());
    // The owner ends one count and begins the other, hence the one taken off: an owner at depth 3
    // whose contents are 2 deep reaches 4.
    if (owner_depth(target_, owner) + below.depth - 1 > kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
    return {};
  }

  // Makes the definition and fills it, but places no instance of it; that is left to the caller.
  // The definition has to exist first, as it is the owner the contents go into.
  ModelResult<DefinitionId> import_root_as(std::string_view name, DefinitionKind kind, const Vec3& offset = {},
                                           std::optional<Entities> built_root = std::nullopt) {
    const std::string_view fallback = kind == DefinitionKind::Group ? "Import" : "Component";
    const DefinitionId id = QM_TRY(add_definition(target_, clean_import_name(name, fallback), kind));
    QM_TRY(import_root(Owner{id}, offset, std::move(built_root)));
    return id;
  }

  /// Comes last: where a component glues depends on its contents.
  ModelResult<> restore_glue() {
    for (const auto& [owner, id] : to_glue_) {
      // Without a face to glue to, the instance stays unglued and the import goes on.
      if (const auto face = find_glue_face(target_, owner, id)) QM_TRY(glue_to_face(target_, owner, id, face));
    }
    return {};
  }

  const ImportCounters& counters() const { return counters_; }

 private:
  // Where both models hold the image, what they hold decides and the names do not matter, since
  // each model names its images on its own. Otherwise the names decide, and two absent names
  // agree.
  bool same_import_image(const std::optional<std::string>& ours, const std::optional<std::string>& theirs) const {
    const ImageBytes* our_bytes = ours ? texture_image_by_name(target_, *ours) : nullptr;
    const ImageBytes* their_bytes = theirs ? texture_image_by_name(imported_, *theirs) : nullptr;
    return our_bytes && their_bytes ? *our_bytes == *their_bytes : ours == theirs;
  }

  /// The default block says nothing about the shading, so it agrees with any other.
  bool same_shading(const Pbr& ours, const Pbr& theirs) const {
    if (ours == Pbr{} || theirs == Pbr{}) return true;
    constexpr std::array kNumbers{&Pbr::metallic, &Pbr::roughness, &Pbr::emission_strength, &Pbr::transmission,
                                  &Pbr::ior};
    // The emission colour must match exactly, the numbers within the tolerance, and the maps as
    // images.
    return ours.emission == theirs.emission &&
           std::ranges::all_of(kNumbers, [&](auto number) { return nearly_equal(ours.*number, theirs.*number); }) &&
           std::ranges::all_of(kPbrMaps, [&](auto map) { return same_import_image(ours.*map, theirs.*map); });
  }

  bool same_look(const Material& ours, const Material& theirs) const {
    // Two textured materials are compared by image and their colours are not looked at. Two plain
    // ones need exactly the same colour, and a textured one never matches a plain one.
    const bool same_paint = ours.texture && theirs.texture
                                ? same_import_image(ours.texture->image, theirs.texture->image)
                                : !ours.texture && !theirs.texture && ours.color == theirs.color;
    return same_paint && nearly_equal(ours.alpha, theirs.alpha) && same_shading(ours.pbr, theirs.pbr);
  }

  Material with_images_stored(Material material) {
    for_each_image_name(material, [&](std::string& name) {
      // The name is rewritten to the one the target stored the image under. It stays as it was if
      // the imported model does not hold the image or the target does not take it.
      const ImageBytes* bytes = texture_image_by_name(imported_, name);
      if (bytes) name = add_texture_image(target_, name, **bytes).value_or(name);
    });
    return material;
  }

  ModelResult<> import_materials() {
    MaterialAdder adder(target_.materials);
    for (const auto& [id, material] : imported_.materials.materials) {
      const std::optional<MaterialId> namesake = find_material(target_.materials, material.name);
      // The name alone is not enough: an imported "Oak" that looks different from the target's
      // "Oak" is added as a material of its own, so that neither model's faces change their look.
      const bool serves = namesake && same_look(target_.materials.materials.at(*namesake), material);
      materials_[id] = serves ? *namesake : QM_TRY(adder.add(with_images_stored(material)));
    }
    return {};
  }

  ModelResult<> import_tags() {
    for (const auto& [id, tag] : imported_.tags.tags) {
      // Tags, unlike materials, are matched by name alone, and a tag the target already has keeps
      // its own colour, visibility and dash.
      std::optional<TagId> ours = id == kUntagged ? kUntagged : find_tag(target_.tags, tag.name);
      if (!ours) {
        ours = QM_TRY(add_tag(target_.tags, tag.name, tag.color));
        // Only for a tag just added. The results are dropped on purpose: a failure here does not
        // stop the import.
        std::ignore = set_tag_visible(target_.tags, *ours, tag.visible);
        std::ignore = set_tag_dash(target_.tags, *ours, tag.dash);
      }
      tags_[id] = *ours;
    }
    return {};
  }

  ModelResult<DefinitionId> add_empty_copy(const ComponentDefinition& source) {
    const DefinitionId id = QM_TRY(store_definition(target_, {.name = clean_import_name(source.name, "Component"),
                                                              .is_group = source.is_group,
                                                              .behavior = source.behavior,
                                                              .plant = source.plant,
                                                              .garden = source.garden}));
    QM_TRY(set_description(target_, id, source.description));
    // An empty guid is not passed on, so the definition keeps what `store_definition` gave it.
    if (!source.guid.empty()) QM_TRY(set_definition_guid(target_, id, source.guid));
    return id;
  }

  /// Whether every material and tag of the imported model has the same id here.
  bool keeps_ids() const {
    // One id that changed, such as tag 3 becoming 4, is enough for false; empty maps give true.
    // Definitions are not asked about, because instances go through their map in any case.
    const auto same = [](const auto& entry) { return entry.first == entry.second; };
    return std::ranges::all_of(materials_, same) && std::ranges::all_of(tags_, same);
  }

  /// Most records are untagged, and the untagged tag maps to itself: asked of every record, the map is left alone.
  TagId our_tag(TagId theirs) const {
    // A tag that the imported model does not list becomes untagged.
    return theirs == kUntagged ? kUntagged : mapped(tags_, theirs).value_or(kUntagged);
  }

  FaceAttrs our_attrs(const Face& face, const Vec3& offset) const {
    FaceAttrs attrs = face.attrs;
    attrs.front_material = mapped(materials_, attrs.front_material);
    attrs.back_material = mapped(materials_, attrs.back_material);
    attrs.tag = our_tag(attrs.tag);
    // A texture map is fixed in space and not to the face, so it has to move along, or the image
    // would slide by the offset.
    if (attrs.uv && offset != Vec3{}) {
      attrs.uv = carry_face_uv_maps(face.plane.normal, attrs.uv, {}, mat4_translation(offset));
    }
    return attrs;
  }

  EdgeAttrs our_attrs(const Edge& edge) const {
    EdgeAttrs attrs = edge.attrs;
    attrs.material = mapped(materials_, attrs.material);
    attrs.tag = our_tag(attrs.tag);
    return attrs;
  }

  // Vertex ids become positions in a list, and the offset is already added to these. Instances are
  // not part of the mesh.
  IndexedMesh mesh_of(const Entities& source, const Vec3& offset) const {
    IndexedMesh mesh;
    std::unordered_map<VertexId, std::uint32_t> indices(source.vertices.size());
    for (const auto& [id, vertex] : source.vertices) {
      // The size before the push is the index of the new position: the third vertex gets 2.
      indices[id] = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back(vertex.position + offset);
    }
    const auto indices_of = [&](std::span<const VertexId> vertices) {
      std::vector<std::uint32_t> found;
      for (const VertexId vertex : vertices) {
        // A vertex the container does not have is left out, so the list can be shorter than the
        // loop. For an edge this shows as fewer than two ends, and the edge is skipped.
        if (const auto entry = indices.find(vertex); entry != indices.end()) found.push_back(entry->second);
      }
      return found;
    };
    for (const auto& [id, face] : source.faces) {
      IndexedFace& copy = mesh.faces.emplace_back();
      copy.attrs = our_attrs(face, offset);
      copy.outer = indices_of(loop_vertices(source, face.outer));
      for (const Loop& hole : face.inner) copy.holes.push_back(indices_of(loop_vertices(source, hole)));
    }
    for (const auto& [id, edge] : source.edges) {
      if (const auto ends = indices_of(edge.v); ends.size() == 2)
        mesh.edges.push_back({our_attrs(edge), ends[0], ends[1]});
    }
    return mesh;
  }

  /// Takes the records of `source` over where that gives what building them anew would, which a container made by the
  /// mesh builder and not changed since gives; builds them anew otherwise. `built` is as `ImportResult::built_root`.
  ModelResult<> copy_import_entities(Entities& source, Owner owner, const Vec3& offset,
                                     std::optional<Entities> built = std::nullopt) {
    Entities& target = *QM_TRY(entities_of_mut(target_, owner));
    // Set aside first, since `source` may be changed or moved from below, and the instances still
    // need their ids mapped.
    const ChunkedStore<InstanceId, ComponentInstance> instances = source.instances;
    // Taking over replaces the whole target, so it must hold nothing and must not have given out
    // any ids.
    const bool fresh = target.empty() && target.curves.empty() && target.next_id == 0;
    // On the builder's word the records name only what the model has: where all of that keeps its id, they keep their
    // attributes and need not be walked for them.
    const bool settled =
        fresh && ((built && offset == Vec3{} && keeps_ids() && settle_as_built(source, *built)) ||
                  settle_as_imported(
                      source, offset, [&](const Face& face) { return our_attrs(face, offset); },
                      [&](const Edge& edge) { return our_attrs(edge); }, std::exchange(built, std::nullopt)));
    // Frees the second container before a rebuild needs room for a third. It is still held here
    // when the target was not fresh or the first way succeeded.
    built.reset();
    if (settled) {
      target = std::move(source);
    } else {
      // The only step that adds to `counters_`, so records taken over as they are bring no
      // warnings.
      QM_TRY(add_import_mesh(target, mesh_of(source, offset), counters_));
    }
    for (const auto& [id, instance] : instances) QM_TRY(copy_instance(instance, owner, offset));
    return {};
  }

  ModelResult<> copy_instance(ComponentInstance instance, Owner owner, const Vec3& offset) {
    const std::optional<DefinitionId> definition = mapped(definitions_, instance.definition);
    // An instance of an unknown definition is left out without an error.
    if (!definition) return {};
    // The old face id means nothing in the target. Only the fact of being glued is kept, for
    // `restore_glue` to find a face anew.
    const bool was_glued = std::exchange(instance.glued_to, std::nullopt).has_value();
    instance.definition = *definition;
    // The offset stands on the left and so applies after the instance's own transform: one at x =
    // 10 with an offset of 5 ends at 15, however it is turned or scaled.
    instance.transform = mat4_translation(offset) * instance.transform;
    instance.tag = our_tag(instance.tag);
    instance.material = mapped(materials_, instance.material);
    QM_TRY(require_placeable(instance.transform));
    // This does not measure nesting, so whoever copies instances has to do that afterwards, as
    // `import_resources` and `import_root` do. The container is looked up afresh for each
    // instance.
    const InstanceId id = QM_TRY(insert_instance(*QM_TRY(entities_of_mut(target_, owner)), std::move(instance)));
    if (was_glued) to_glue_.emplace_back(owner, id);
    return {};
  }

  Model& target_;
  Model imported_;
  std::unordered_map<MaterialId, MaterialId> materials_;
  std::unordered_map<TagId, TagId> tags_;
  std::unordered_map<DefinitionId, DefinitionId> definitions_;
  std::vector<std::pair<Owner, InstanceId>> to_glue_;
  ImportCounters counters_;
};

/// Brings the resources of `imported` into a copy of `target`, lets `place_root(insertion, copy)` bring the rest, and
/// keeps the copy if all went well.
template <class T, class PlaceRoot>
IoResult<T> insert_model(Model& target, Model imported, std::vector<std::string>& warnings, PlaceRoot place_root) {
  Model copy = target;
  Insertion insertion(copy, std::move(imported));
  // The lambda catches the early returns of `QM_TRY`, so that every model error becomes an import
  // error in one place below.
  const ModelResult<T> placed = [&]() -> ModelResult<T> {
    QM_TRY(insertion.import_resources());
    const T result = QM_TRY(place_root(insertion, copy));
    QM_TRY(insertion.restore_glue());
    return result;
  }();
  // Leaves before the warnings and the target are touched, so after a failure the caller has both
  // as they were.
  if (!placed) return fail(IoError::model("import", placed.error()));
  push_import_warnings(insertion.counters(), warnings);
  target = std::move(copy);
  return *placed;
}

}  // namespace

IoResult<DefinitionId> import_as_component(Model& target, Model imported, std::string_view name, DefinitionKind kind,
                                           const Vec3& offset, std::vector<std::string>& warnings,
                                           std::optional<Entities> built_root) {
  return insert_model<DefinitionId>(target, std::move(imported), warnings, [&](Insertion& insertion, Model&) {
    // One component that is not finite discards the whole offset: (3, NaN, 0) places the import at
    // no offset.
    return insertion.import_root_as(name, kind, is_finite(offset) ? offset : Vec3{}, std::move(built_root));
  });
}

IoResult<std::optional<InstanceId>> import_into_model(Model& target, Model imported, Owner owner,
                                                      std::optional<std::string_view> name,
                                                      std::vector<std::string>& warnings) {
  using Placed = std::optional<InstanceId>;
  // An owner that does not exist is refused here, before the model is copied.
  QM_TRY(in_file("import", entities_of(target, owner)));
  return insert_model<Placed>(
      target, std::move(imported), warnings, [&](Insertion& insertion, Model& copy) -> ModelResult<Placed> {
        // With a name, the contents become a group and its instance is the answer. The group is
        // filled before `add_instance` runs, which can then judge the nesting with its contents.
        // Without a name they go loose into the owner, and there is no instance to return.
        if (name) return add_instance(copy, owner, QM_TRY(insertion.import_root_as(*name, DefinitionKind::Group)), {});
        QM_TRY(insertion.import_root(owner));
        return std::nullopt;
      });
}

}  // namespace qm
