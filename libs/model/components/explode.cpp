/*
 * Replaces an instance by loose geometry in its own container. Explosion does the copying inside
 * one run_edit: edges come first and leave a chain of target edges for each edge of the
 * definition, curves follow, faces are built from those chains, and nested instances go last. The
 * steps share one list of successors, pairs of an original and what stands for it. After the edit,
 * explode_into_owner walks that list to pass on attributes and hidden state and to gather the
 * result.
 */
#include "model/components/explode.h"

#include <unordered_map>

#include "geom/triangulate.h"
#include "model/components/definitions.h"
#include "model/components/heirs.h"
#include "model/components/instances.h"
#include "model/core/id_lists.h"
#include "model/edit/curves.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/edit/texture_placement.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

/// An entity of a definition, and one that stands for it after the explode.
struct Successor {
  EntityId original;
  EntityId copy;
};

/// Copies the contents of a definition into a container as one instance shows them.
class Explosion {
 public:
  Explosion(Entities& target, const Entities& contents, const ComponentInstance& instance)
      : target_(target),
        contents_(contents),
        instance_(instance),
        mirrored_(mat4_determinant(instance.transform) < 0) {}

  // Callable on a temporary only, since it moves the successor list out. The order matters:
  // copy_faces looks up every edge in the chains that copy_edges fills.
  ModelResult<std::vector<Successor>> run() && {
    QM_TRY(copy_edges());
    copy_curves(target_, contents_, contents_.edges.ids(), instance_.transform);
    QM_TRY(copy_faces());
    QM_TRY(copy_instances());
    return std::move(successors_);
  }

 private:
  /// A face that the transform, or snapping to other vertices, has bent out of its plane.
  struct BentFace {
    FaceId original;
    FacePoints points;
    FaceAttrs attrs;
  };

  ModelResult<SegmentEdges> lay(const Segment& ends) {
    return add_segment(target_, mat4_transform_point(instance_.transform, ends.a),
                       mat4_transform_point(instance_.transform, ends.b));
  }

  ModelResult<> copy_edges() {
    for (const auto& [id, edge] : contents_.edges) {
      const SegmentEdges line = QM_TRY(lay(edge_points(contents_, id).value()));
      // Edges that were merely reused along the segment are not in `created` and keep the
      // attributes they have.
      for (const EdgeId created : line.created) target_.edges.at_mut(created).attrs = edge.attrs;
    }
    // Later edges may have split earlier ones, so only a second pass finds the final chains.
    for (const auto& [id, edge] : contents_.edges) {
      // Laying a segment again returns the edges that now cover it. If a later edge crossed this
      // one, the chain has two uses, and both become successors of the one original.
      Loop chain = QM_TRY(lay(edge_points(contents_, id).value())).uses;
      for (const EdgeUse& use : chain) successors_.push_back({id, use.edge});
      note_ends(edge, chain);
      chains_[id] = std::move(chain);
    }
    return {};
  }

  // Pairs the edge's two vertices with the outer ends of its chain. A reversed use is walked from
  // v[1] to v[0], so the chain starts at v[1] of a reversed first edge and ends at v[0] of a
  // reversed last one.
  void note_ends(const Edge& edge, const Loop& chain) {
    if (chain.empty()) return;
    const EdgeUse first = chain.front();
    const EdgeUse last = chain.back();
    successors_.push_back({edge.v[0], target_.edges.at(first.edge).v[first.reversed ? 1 : 0]});
    successors_.push_back({edge.v[1], target_.edges.at(last.edge).v[last.reversed ? 0 : 1]});
  }

  /// The loop over the target's edges. In a mirror it runs the other way, so that its face keeps facing outward.
  Loop placed_loop(const Loop& loop) const {
    Loop placed;
    for (const EdgeUse& use : loop) {
      // Chains are stored from the edge's start to its end, so a loop that walks the edge
      // backwards needs a reversed copy.
      Loop chain = chains_.at(use.edge);
      if (use.reversed) reverse_loop(chain);
      placed.insert(placed.end(), chain.begin(), chain.end());
    }
    if (mirrored_) reverse_loop(placed);
    return placed;
  }

  FaceAttrs placed_attrs(const Face& face) const {
    FaceAttrs attrs = face.attrs;
    // A side without a material of its own takes the instance's, because the instance will no
    // longer be there to supply it. This comes before painted_sides, which reads the completed
    // attributes.
    if (!attrs.front_material) attrs.front_material = instance_.material;
    if (!attrs.back_material) attrs.back_material = instance_.material;
    attrs.uv = carry_face_uv_maps(face.plane.normal, attrs.uv, painted_sides(attrs), instance_.transform);
    return attrs;
  }

  /// Takes note of a new face. One that has no area left is passed over.
  ModelResult<> note_face(FaceId original, const ModelResult<FaceId>& made) {
    if (made) {
      successors_.push_back({original, *made});
    } else if (made.error().kind != ModelError::Kind::Degenerate) {
      return fail(made.error());
    }
    return {};
  }

  ModelResult<> copy_faces() {
    std::vector<BentFace> bent;
    for (const auto& [id, face] : contents_.faces) {
      Face placed{.outer = placed_loop(face.outer), .attrs = placed_attrs(face)};
      for (const Loop& hole : face.inner) placed.inner.push_back(placed_loop(hole));
      const auto made = add_face_from_loops(target_, placed.outer, placed.inner, placed.attrs);
      if (!made && made.error().kind == ModelError::Kind::NotPlanar) {
        // The corners are kept as positions, so they stay valid when diagonals drawn later split
        // the edges of this outline.
        bent.push_back({id, face_points(target_, placed), placed.attrs});
      } else {
        QM_TRY(note_face(id, made));
      }
    }
    // Last, since their diagonals may split the edges of the chains.
    for (const BentFace& face : bent) QM_TRY(copy_as_triangles(face));
    return {};
  }

  // Rebuilds a bent face from triangles over the same corners, with the area vector of the outer
  // loop in place of a plane's normal. Each triangle becomes a successor of the one original face.
  ModelResult<> copy_as_triangles(const BentFace& face) {
    const auto& [outer, holes] = face.points;
    const auto triangles = triangulate_polygon(outer, holes, polygon_area_vector(outer));
    if (!triangles) return fail(ModelError::not_planar());
    const std::vector<Vec3> points = polygon_points(outer, holes);
    for (const auto& [a, b, c] : *triangles) {
      // Tells new diagonals from edges that were there before. With the counter at 40, edge 40 is
      // left alone, while edge 41 is made soft and smooth and takes the face's tag.
      const std::uint64_t last_old_id = target_.next_id;
      const Loop loop = QM_TRY(outline_loop(target_, std::array{points[a], points[b], points[c]}));
      for (const EdgeUse& use : loop) {
        if (use.edge.value <= last_old_id) continue;
        target_.edges.at_mut(use.edge).attrs = {.soft = true, .smooth = true, .tag = face.attrs.tag};
        successors_.push_back({face.original, use.edge});
      }
      QM_TRY(note_face(face.original, add_face_from_loops(target_, loop, {}, face.attrs)));
    }
    return {};
  }

  ModelResult<> copy_instances() {
    for (const auto& [id, original] : contents_.instances) {
      ComponentInstance nested = original;
      // The outer transform is applied last: a nested instance at x = 1 inside one moved by 10
      // along x lands at x = 11.
      nested.transform = instance_.transform * nested.transform;
      // The glue names a face by its id in the definition, which does not identify a face of the
      // target.
      nested.glued_to.reset();
      if (!nested.material) nested.material = instance_.material;
      const InstanceId copy = QM_TRY(insert_instance(target_, std::move(nested)));
      successors_.push_back({id, copy});
    }
    return {};
  }

  Entities& target_;
  const Entities& contents_;
  const ComponentInstance& instance_;
  // Set when the determinant is negative, as for a scale of (-1, 1, 1).
  bool mirrored_;
  /// For each edge of the contents, the target's edges from its start to its end.
  std::unordered_map<EdgeId, Loop> chains_;
  std::vector<Successor> successors_;
};

ModelResult<std::vector<EntityId>> explode_into_owner(Model& model, Owner owner, InstanceId id) {
  // Instance and contents are taken by value: the edit removes the instance from the container
  // while Explosion still refers to both.
  const ComponentInstance instance = *QM_TRY(require_instance(model, owner, id));
  const Entities contents = QM_TRY(require_definition(model, instance.definition))->entities;
  Entities& target = *QM_TRY(entities_of_mut(model, owner));
  const std::uint64_t last_old_id = target.next_id;
  const auto successors = QM_TRY(run_edit(target, [&] {
    target.instances.remove(id);
    return Explosion(target, contents, instance).run();
  }));

  std::vector<EntityId> made;
  for (const auto& [original, copy] : successors) {
    // Vertices are in the list only to pass on their attributes; they are not part of the result.
    if (!std::holds_alternative<VertexId>(copy)) made.push_back(copy);
    if (original.index() != copy.index()) continue;  // a diagonal of a bent face
    const OwnedEntity source{Owner{instance.definition}, original};
    inherit_attributes(model.attributes, source, {owner, copy});
    // Something that was already in the container, such as an edge the contents fell upon, must
    // not vanish from scenes because the contents were hidden there.
    if (id_number(copy) > last_old_id) inherit_hidden_in_scenes(model.scenes, source, {owner, copy});
  }
  // One target edge can stand for several originals, so duplicates are dropped.
  return sorted_unique(std::move(made));
}

}  // namespace

ModelResult<std::vector<std::vector<EntityId>>> explode_instances(Model& model, Owner owner,
                                                                  std::span<const InstanceId> ids) {
  std::vector<std::vector<EntityId>> contents;
  std::vector<DefinitionId> released;
  for (const InstanceId id : ids) {
    // Read before the explode, which removes the instance that names it.
    const DefinitionId definition = QM_TRY(require_instance(model, owner, id))->definition;
    contents.push_back(QM_TRY(explode_into_owner(model, owner, id)));
    released.push_back(definition);
  }
  remove_unplaced_groups(model, std::move(released));
  return contents;
}

ModelResult<std::vector<EntityId>> explode_instance(Model& model, Owner owner, InstanceId id) {
  return QM_TRY(explode_instances(model, owner, {&id, 1})).front();
}

}  // namespace qm
