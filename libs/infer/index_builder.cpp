/*
 * Fills an inference index from a model, in one of two ways. The full way builds the snaps of the
 * visible containers in parallel, then walks the instance tree from the root, placing containers
 * and paying for their contents from a budget. The short way shares the walk of an earlier index
 * and records just the placements that differ from it, sorted by number. It gives up when the walk
 * itself would come out different, and the constructor then takes the full way. Guides come last
 * in both, paid from what the placements left.
 */
#include <algorithm>
#include <atomic>

#include "base/check.h"
#include "base/parallel.h"
#include "infer/container_snaps.h"
#include "infer/inference_index.h"
#include "model/components/instances.h"
#include "model/components/openings.h"
#include "model/core/tags.h"
#include "model/core/walk.h"
#include "model/view/annotations.h"

namespace qm {

namespace {

/// What a container's snaps cost from the budget in each of its placements.
std::size_t items_of(const ContainerSnaps& snaps) {
  // Has to charge what `afford_contents` charges, because `follow` corrects the walk's total by
  // the difference of two such sums. A container with 12 edges, 12 triangles and 2 centres costs 3
  // * 12 + 12 + 2 = 50.
  std::size_t items = snaps.centres.size();
  for (const auto& block : snaps.blocks) {
    items += 3 * block->edges().size();
    for (const SnapFace& face : block->faces()) items += face.triangle_count;
  }
  return items;
}

bool shows_nothing(const ContainerSnaps& snaps) {
  return snaps.centres.empty() && std::ranges::all_of(snaps.blocks, [](const auto& block) {
           return block->edges().empty() && block->faces().empty();
         });
}

bool same_limits(const IndexLimits& a, const IndexLimits& b) {
  return a.items == b.items && a.instances == b.instances;
}

std::uint32_t count_of(const auto& list) { return static_cast<std::uint32_t>(list.size()); }

/// A box that a box tree would hold, or an empty one.
Aabb held(const Aabb& box) { return box.overlaps(box) ? box : Aabb{}; }

/// Past so many, a walk anew costs less than following the changes.
std::size_t most_changed(std::size_t placements) { return std::max<std::size_t>(64, placements / 16); }

}  // namespace

// Serves one index under one set of limits. `prepare_containers` has to run before
// `place_containers`, which looks up the snaps it left in the walk; `add_guides` follows either
// that pair or a successful `follow`.
class InferenceIndex::Builder {
 public:
  Builder(InferenceIndex& index, Walk& walk, const IndexLimits& limits)
      : index_(index), walk_(walk), model_(index.model_), left_(limits) {
    walk_.limits = limits;
  }

  /// Gives each container that can be seen its snaps: those of `earlier` if they still hold, or else new ones.
  void prepare_containers(const InferenceIndex* earlier) {
    const std::vector<Container> containers = visible_containers();
    std::atomic<std::size_t> built = 0;
    // The map already has an entry for each container, so the tasks merely look entries up and
    // each writes its own pointer. Inserting here instead would be a data race.
    parallel_for(containers.size(), [&](std::size_t i) {
      const auto& [owner, entities] = containers[i];
      OpeningMap openings = opening_holes(model_, *entities, Visibility::VisibleOnly);
      auto& snaps = walk_.containers.at(owner);
      if (earlier) snaps = earlier->snaps_pointer(owner);
      if (snaps && snaps->describes(*entities, model_.tags, openings)) return;
      snaps = std::make_shared<const ContainerSnaps>(*entities, model_.tags, std::move(openings), snaps.get());
      ++built;
    });
    index_.containers_built_ = built;
  }

  void place_containers() {
    walk_.trails.emplace_back();
    const ContextClass context = index_.edit_path_.empty() ? ContextClass::Active : ContextClass::Outside;
    place(Owner::root(), model_.root, {.snaps = walk_.containers.at(Owner::root()).get(), .context = context});
    walk_.items = walk_.limits.items - left_.items;
    index_.items_ = walk_.items;
    // Marking uncut placements as whole lets `follow` later put other snaps into them without
    // correcting their counts.
    if (!index_.truncated_) {
      for (Placement& placement : walk_.placements) placement.edges = placement.faces = placement.centres = kWhole;
    }

    std::vector<Aabb> boxes;
    boxes.reserve(walk_.placements.size());
    for (const Placement& placement : walk_.placements)
      boxes.push_back(held(placement.in_world(placement.snaps->bounds)));
    walk_.tree = BoxTree(boxes);
    walk_.bounds = BoundsTree(std::move(boxes));
    index_.bounds_ = walk_.bounds.bounds();
  }

  /// Takes over the walk of `earlier` when this model places the same containers alike, and lists the placements
  /// whose containers have changed. False when that cannot be done.
  bool follow(const InferenceIndex& earlier, const IndexLimits& limits) {
    const Walk& walk = *earlier.walk_;
    const Model& was = earlier.model_;
    // A difference in any of these could change the walk itself: a truncated one holds partial
    // counts, the edit path decides the context classes, the limits decide where it stops, and the
    // tags decide what is visible.
    if (earlier.truncated_ || earlier.edit_path_ != index_.edit_path_ || !same_limits(walk.limits, limits) ||
        !(model_.tags == was.tags)) {
      return false;
    }
    std::vector<Owner> changed;
    if (!model_.root.shares_geometry_with(was.root)) changed.push_back(Owner::root());
    std::vector<InstanceId> moved;
    bool alike = true;
    model_.root.instances.for_each_change(
        was.root.instances, [&](InstanceId id, const ComponentInstance* before, const ComponentInstance* now) {
          alike &= only_moved(before, now);
          if (!alike) return;
          moved.push_back(id);
          // What such an instance cuts into the face it is glued to moves with it.
          const ComponentDefinition* definition = find_definition(model_, now->definition);
          if (definition && definition->behavior.cut_opening && now->glued_to) changed.push_back(Owner::root());
        });
    if (!alike) return false;
    alike = model_.definitions.all_changes_since(
        was.definitions, [&](DefinitionId id, const ComponentDefinition* before, const ComponentDefinition* now) {
          // Different instances would alter the tree, a different `is_group` the context classes
          // below, and a component that cuts openings the holes in faces of other containers. What
          // is left is a change to the definition's own geometry.
          if (!before || !now || !(before->entities.instances == now->entities.instances) ||
              before->is_group != now->is_group || before->behavior.cut_opening || now->behavior.cut_opening) {
            return false;
          }
          changed.push_back(Owner{id});
          return true;
        });
    if (!alike) return false;

    // Changes are kept relative to the shared walk, not to the earlier index, so those already
    // recorded carry over. A third index in a row still needs one walk and one list.
    index_.rebuilt_ = earlier.rebuilt_;
    index_.changed_ = earlier.changed_;
    for (const InstanceId id : moved) {
      const auto below = walk.below_root.find(id);
      if (below != walk.below_root.end()) move(walk, below->second);
    }
    std::ranges::sort(changed);
    changed.erase(std::ranges::unique(changed).begin(), changed.end());
    std::size_t items = earlier.items_;
    for (const Owner owner : changed) {
      const auto placed = walk.placed.find(owner);
      if (placed == walk.placed.end()) continue;
      // An occurrence was left out because it had nothing to show. With new contents it might need
      // a placement, which would shift the numbers of those after it.
      if (placed->second.left_out) return false;
      const Entities& entities = *entities_of(model_, owner).value();
      OpeningMap openings = opening_holes(model_, entities, Visibility::VisibleOnly);
      const std::shared_ptr<const ContainerSnaps> before = earlier.snaps_pointer(owner);
      if (before->describes(entities, model_.tags, openings)) continue;
      auto now = std::make_shared<const ContainerSnaps>(entities, model_.tags, std::move(openings), before.get());
      ++index_.containers_built_;
      if (!owner.is_root() && shows_nothing(*now)) return false;
      items += placed->second.placements.size() * items_of(*now);
      items -= placed->second.placements.size() * items_of(*before);
      for (const std::uint32_t number : placed->second.placements) {
        Placement placement = current(walk, number);
        placement.snaps = now.get();
        change(number, placement);
      }
      // Placements point to their snaps without owning them, so the index has to keep them alive.
      index_.rebuilt_[owner] = std::move(now);
    }
    // The total has to stay strictly below the limit, since `afford_faces` refuses a face that
    // would use up the last item. As for the changes, 3,200 placements allow 200 of them and 320
    // allow 64.
    if (items >= limits.items || index_.changed_.size() > most_changed(walk.placements.size())) return false;

    index_.walk_ = earlier.walk_;
    index_.items_ = items;
    left_.items = limits.items - items;
    Aabb bounds;
    std::size_t begin = 0;
    // With placements 2 and 5 changed among 8, the bounds join those of 0 to 1, 3 to 4 and 6 to 7
    // with the two new boxes. The old box of a changed placement stays out, or the bounds could
    // not shrink.
    for (const Changed& each : index_.changed_) {
      bounds.add(walk.bounds.within(begin, each.number));
      bounds.add(each.box);
      begin = each.number + 1;
    }
    bounds.add(walk.bounds.within(begin, walk.bounds.size()));
    index_.bounds_ = bounds;
    return true;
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
    walk_.containers.reserve(model_.definitions.size() + 1);
    walk_.containers.try_emplace(Owner::root());
    // Goes by index because the list grows while it is read. A definition already in the map is
    // not queued again, so repeated or circular use adds nothing.
    for (std::size_t i = 0; i < containers.size(); ++i) {
      for (const auto& [id, instance] : containers[i].entities->instances) {
        const ComponentDefinition* definition = shown_definition(instance);
        const Owner owner{instance.definition};
        if (definition && walk_.containers.try_emplace(owner).second)
          containers.push_back({owner, &definition->entities});
      }
    }
    return containers;
  }

  /// Pays for as many of `count` things as the limit allows, and gives their number.
  std::size_t afford(std::size_t count, std::size_t price) {
    // With 20 items left, 10 edges at 3 each give min(10, 6) = 6 edges; 2 items remain and the
    // index is marked truncated.
    const std::size_t paid = std::min(count, left_.items / price);
    left_.items -= paid * price;
    index_.truncated_ |= paid < count;
    return paid;
  }

  std::size_t afford_faces(std::span<const SnapFace> faces) {
    std::size_t paid = 0;
    // Stops at the first face that does not fit, because a placement stores a count and can hold
    // just the leading part of the list. The comparison is strict: a face of 2 triangles needs at
    // least 3 items left.
    for (; paid < faces.size() && faces[paid].triangle_count < left_.items; ++paid) {
      left_.items -= faces[paid].triangle_count;
    }
    index_.truncated_ |= paid < faces.size();
    return paid;
  }

  /// Sets the counts of `placement`; false when the container does not fit whole.
  bool afford_contents(Placement& placement) {
    const ContainerSnaps& snaps = *placement.snaps;
    for (const auto& block : snaps.blocks) {
      const std::size_t paid = afford(block->edges().size(), kItemsPerEdge);
      placement.edges += paid;
      if (paid < block->edges().size()) return false;
    }
    for (const auto& block : snaps.blocks) {
      const std::size_t paid = afford_faces(block->faces());
      placement.faces += paid;
      if (paid < block->faces().size()) return false;
    }
    placement.centres = afford(snaps.centres.size(), 1);
    return placement.centres == snaps.centres.size();
  }

  /// The placement as the index now has it.
  Placement current(const Walk& walk, std::uint32_t number) const {
    const std::vector<Changed>& changed = index_.changed_;
    const auto at = std::ranges::lower_bound(changed, number, {}, &Changed::number);
    return at != changed.end() && at->number == number ? at->placement : walk.placements[number];
  }

  /// Carries the placements below a moved instance of the root to where the walk would put them now.
  void move(const Walk& walk, const Subtree& below) {
    // One forward pass is enough, as `place` adds a trail before those below it, so `rest` is the
    // smaller number. Of this range, the first trail alone has its `rest` outside, at the root. If
    // the range begins at 5, trail 6 with `rest` 5 reads `to_world[0]`.
    std::vector<Mat4> to_world(below.trails_end - below.trails_begin);
    const auto world_of = [&](std::uint32_t trail) -> const Mat4& {
      return trail < below.trails_begin ? walk.placements.front().to_world : to_world[trail - below.trails_begin];
    };
    for (std::uint32_t trail = below.trails_begin; trail < below.trails_end; ++trail) {
      const Trail& step = walk.trails[trail];
      // The walk is as it was, so every instance on it is still there.
      const auto holder = entities_of(model_, step.holder);
      const ComponentInstance* instance = holder ? (*holder)->instances.get(step.instance) : nullptr;
      QM_CHECK(instance != nullptr);
      to_world[trail - below.trails_begin] = world_of(step.rest) * instance->transform;
    }
    for (std::uint32_t number = below.placements_begin; number < below.placements_end; ++number) {
      Placement placement = current(walk, number);
      placement.to_world = world_of(placement.trail);
      change(number, placement);
    }
  }

  /// Puts `placement` among the changed ones, in its place.
  void change(std::uint32_t number, const Placement& placement) {
    std::vector<Changed>& changed = index_.changed_;
    // The list stays sorted by number, which the binary searches and the bounds loop in `follow`
    // depend on.
    const auto at = std::ranges::lower_bound(changed, number, {}, &Changed::number);
    const Changed now{number, placement, held(placement.in_world(placement.snaps->bounds))};
    if (at != changed.end() && at->number == number) {
      *at = now;
    } else {
      changed.insert(at, now);
    }
  }

  void place(Owner owner, const Entities& entities, Placement placement) {
    const bool whole = afford_contents(placement);
    Placed& placed = walk_.placed[owner];
    // The root is kept even when empty, so that placement 0 is the root, as `move` assumes. Other
    // empty containers get no number, though their children are still visited.
    if (path_.empty() || placement.edges + placement.faces + placement.centres > 0) {
      placed.placements.push_back(static_cast<std::uint32_t>(walk_.placements.size()));
      walk_.placements.push_back(placement);
    } else {
      placed.left_out = true;
    }
    if (!whole || std::ssize(path_) >= kMaxNestingDepth) return;

    for (const auto& [id, instance] : entities.instances) {
      const ComponentDefinition* definition = shown_definition(instance);
      if (!definition) continue;
      if (left_.items == 0 || left_.instances == 0) {
        index_.truncated_ = true;
        return;
      }
      --left_.instances;
      // `context_below` compares `path_` with the edit path, so the instance has to be on it
      // before the arguments of `place` are worked out.
      path_.push_back(id);
      // Taken before the instance's own trail is added, so that the range includes it. The walk
      // goes depth first, so the trails and placements below one instance are numbered without
      // gaps.
      const Subtree begin{count_of(walk_.trails), 0, count_of(walk_.placements), 0};
      walk_.trails.push_back({id, placement.trail, owner});
      place(Owner{instance.definition}, definition->entities,
            {.snaps = walk_.containers.at(Owner{instance.definition}).get(),
             .to_world = placement.to_world * instance.transform,
             .trail = static_cast<std::uint32_t>(walk_.trails.size() - 1),
             .context = context_below(placement.context, *definition)});
      if (path_.size() == 1) {
        walk_.below_root[id] = {begin.trails_begin, count_of(walk_.trails), begin.placements_begin,
                                count_of(walk_.placements)};
      }
      path_.pop_back();
    }
  }

  /// The class of the container at the end of the present path, given that of its parent.
  ContextClass context_below(ContextClass parent, const ComponentDefinition& definition) const {
    // With the edit path {A, B}, the root and A are Outside, B is Active, and a group in B is
    // InGroup, as is everything further down in that group.
    if (parent == ContextClass::Active) return definition.is_group ? ContextClass::InGroup : ContextClass::InComponent;
    return path_ == index_.edit_path_ ? ContextClass::Active : parent;
  }

  InferenceIndex& index_;
  Walk& walk_;
  const Model& model_;
  IndexLimits left_;
  InstancePath path_;
};

InferenceIndex::InferenceIndex(const Model& model, const InstancePath& edit_path, const InferenceIndex* earlier,
                               const IndexLimits& limits)
    : model_(model), edit_path_(edit_path) {
  if (check_drawing_axes(model.annotations.axes)) axes_ = model.annotations.axes;
  if (earlier && earlier->walk_) {
    Walk unused;
    Builder builder(*this, unused, limits);
    if (builder.follow(*earlier, limits)) {
      builder.add_guides();
      return;
    }
    // `follow` fills these as it goes and may give up halfway. It sets the walk, the items and the
    // bounds only once nothing can fail any more.
    rebuilt_.clear();
    changed_.clear();
    containers_built_ = 0;
  }
  auto walk = std::make_shared<Walk>();
  Builder builder(*this, *walk, limits);
  builder.prepare_containers(earlier);
  builder.place_containers();
  builder.add_guides();
  walk_ = std::move(walk);
}

}  // namespace qm
