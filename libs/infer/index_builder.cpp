#include <algorithm>
#include <atomic>

#include "base/parallel.h"
#include "infer/container_snaps.h"
#include "infer/inference_index.h"
#include "model/components/openings.h"
#include "model/core/tags.h"
#include "model/core/walk.h"
#include "model/view/annotations.h"

namespace qm {

class InferenceIndex::Builder {
 public:
  Builder(InferenceIndex& index, const IndexLimits& limits) : index_(index), model_(index.model_), left_(limits) {}

  /// Gives each container that can be seen its snaps: those of `earlier` if they still hold, or else new ones.
  void prepare_containers(const InferenceIndex* earlier) {
    const std::vector<Container> containers = visible_containers();
    std::atomic<std::size_t> built = 0;
    parallel_for(containers.size(), [&](std::size_t i) {
      const auto& [owner, entities] = containers[i];
      OpeningMap openings = opening_holes(model_, *entities, Visibility::VisibleOnly);
      auto& snaps = index_.containers_.at(owner);
      if (earlier && earlier->containers_.contains(owner)) snaps = earlier->containers_.at(owner);
      if (snaps && snaps->describes(*entities, model_.tags, openings)) return;
      snaps = std::make_shared<const ContainerSnaps>(*entities, model_.tags, std::move(openings), snaps.get());
      ++built;
    });
    index_.containers_built_ = built;
  }

  void place_containers() {
    index_.trails_.emplace_back();
    const ContextClass context = index_.edit_path_.empty() ? ContextClass::Active : ContextClass::Outside;
    place(model_.root, {.snaps = index_.containers_.at(Owner::root()).get(), .context = context});

    std::vector<Aabb> boxes;
    boxes.reserve(index_.placements_.size());
    for (const Placement& placement : index_.placements_) boxes.push_back(placement.in_world(placement.snaps->bounds));
    index_.placement_tree_ = BoxTree(boxes);
  }

  void add_guides() {
    for (const auto& [id, annotation] : model_.annotations.items) {
      const auto* line = std::get_if<GuideLine>(&annotation.kind);
      const auto* point = std::get_if<GuidePoint>(&annotation.kind);
      if (annotation.hidden || !tag_visible(model_.tags, annotation.tag)) continue;
      if ((line || point) && !model_.annotations.show_guides) continue;
      if (afford(1, 1) == 0) return;
      if (const auto ray = line ? ray_new(line->point, line->direction) : std::nullopt) {
        index_.guides_.push_back({ray->origin, ray->direction, id});
      }
      if (point && is_finite(point->point)) index_.guides_.push_back({point->point, std::nullopt, id});
    }
  }

 private:
  static constexpr std::size_t kItemsPerEdge = 3;

  struct Container {
    Owner owner;
    const Entities* entities;
  };

  /// The definition that a visible instance places; otherwise null.
  const ComponentDefinition* shown_definition(const ComponentInstance& instance) const {
    return instance_visible(model_, instance) ? find_definition(model_, instance.definition) : nullptr;
  }

  /// Lists each once, and makes room for its snaps.
  std::vector<Container> visible_containers() {
    std::vector<Container> containers{{Owner::root(), &model_.root}};
    index_.containers_.reserve(model_.definitions.size() + 1);
    index_.containers_.try_emplace(Owner::root());
    for (std::size_t i = 0; i < containers.size(); ++i) {
      for (const auto& [id, instance] : containers[i].entities->instances) {
        const ComponentDefinition* definition = shown_definition(instance);
        const Owner owner{instance.definition};
        if (definition && index_.containers_.try_emplace(owner).second)
          containers.push_back({owner, &definition->entities});
      }
    }
    return containers;
  }

  /// Pays for as many of `count` things as the limit allows, and gives their number.
  std::size_t afford(std::size_t count, std::size_t price) {
    const std::size_t paid = std::min(count, left_.items / price);
    left_.items -= paid * price;
    index_.truncated_ |= paid < count;
    return paid;
  }

  std::size_t afford_faces(std::span<const SnapFace> faces) {
    std::size_t paid = 0;
    for (; paid < faces.size() && faces[paid].triangles.size() < left_.items; ++paid) {
      left_.items -= faces[paid].triangles.size();
    }
    index_.truncated_ |= paid < faces.size();
    return paid;
  }

  /// Sets the counts of `placement`; false when the container does not fit whole.
  bool afford_contents(Placement& placement) {
    const ContainerSnaps& snaps = *placement.snaps;
    for (const auto& block : snaps.blocks) {
      const std::size_t paid = afford(block->edges.size(), kItemsPerEdge);
      placement.edges += paid;
      if (paid < block->edges.size()) return false;
    }
    for (const auto& block : snaps.blocks) {
      const std::size_t paid = afford_faces(block->faces);
      placement.faces += paid;
      if (paid < block->faces.size()) return false;
    }
    placement.centres = afford(snaps.centres.size(), 1);
    return placement.centres == snaps.centres.size();
  }

  void place(const Entities& entities, Placement placement) {
    const bool whole = afford_contents(placement);
    if (path_.empty() || placement.edges + placement.faces + placement.centres > 0)
      index_.placements_.push_back(placement);
    if (!whole || std::ssize(path_) >= kMaxNestingDepth) return;

    for (const auto& [id, instance] : entities.instances) {
      const ComponentDefinition* definition = shown_definition(instance);
      if (!definition) continue;
      if (left_.items == 0 || left_.instances == 0) {
        index_.truncated_ = true;
        return;
      }
      --left_.instances;
      path_.push_back(id);
      index_.trails_.push_back({id, placement.trail});
      place(definition->entities, {.snaps = index_.containers_.at(Owner{instance.definition}).get(),
                                   .to_world = placement.to_world * instance.transform,
                                   .trail = static_cast<std::uint32_t>(index_.trails_.size() - 1),
                                   .context = context_below(placement.context, *definition)});
      path_.pop_back();
    }
  }

  /// The class of the container at the end of the present path, given that of its parent.
  ContextClass context_below(ContextClass parent, const ComponentDefinition& definition) const {
    if (parent == ContextClass::Active) return definition.is_group ? ContextClass::InGroup : ContextClass::InComponent;
    return path_ == index_.edit_path_ ? ContextClass::Active : parent;
  }

  InferenceIndex& index_;
  const Model& model_;
  IndexLimits left_;
  InstancePath path_;
};

InferenceIndex::InferenceIndex(const Model& model, const InstancePath& edit_path, const InferenceIndex* earlier,
                               const IndexLimits& limits)
    : model_(model), edit_path_(edit_path) {
  if (check_drawing_axes(model.annotations.axes)) axes_ = model.annotations.axes;
  Builder builder(*this, limits);
  builder.prepare_containers(earlier);
  builder.place_containers();
  builder.add_guides();
}

}  // namespace qm
