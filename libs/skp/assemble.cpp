#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

#include "skp/model.h"

namespace qm {
namespace {

bool is_instance_class(SkpClass kind) {
  return kind == SkpClass::ComponentInstance || kind == SkpClass::Group || kind == SkpClass::Image;
}

// The component graph.

std::vector<std::uint64_t> component_children(const SkpObjects& o, const SkpDefinition& definition) {
  std::vector<std::uint64_t> children;
  for (const auto& [slot, kind] : definition.entities.entities) {
    if (!is_instance_class(kind) || slot >= o.instances.size()) continue;
    if (const SkpSlot child = o.instances[slot].definition) children.push_back(*child);
  }
  return children;
}

SkpResult<> check_component_graph(const SkpObjects& o) {
  enum class State : std::uint8_t { Unvisited, OnPath, Done };
  const std::size_t count = o.definitions.size();
  std::vector<State> states(count, State::Unvisited);
  std::vector<std::uint64_t> depths(count, 0);
  struct Entry {
    std::uint64_t definition;
    std::vector<std::uint64_t> children;
    std::size_t next = 0;
  };
  const auto too_deep = [&] { return skp_limit(o.root_end, "component nesting depth", kMaxSkpComponentNesting); };
  std::vector<Entry> stack;
  for (std::uint64_t start = 0; start < count; ++start) {
    if (states[start] != State::Unvisited) continue;
    states[start] = State::OnPath;
    stack.push_back({start, component_children(o, o.definitions[start])});
    while (!stack.empty()) {
      Entry& top = stack.back();
      if (top.next < top.children.size()) {
        const std::uint64_t child = top.children[top.next++];
        if (child >= count || states[child] == State::Done) continue;
        if (states[child] == State::OnPath) {
          return skp_damaged(o.root_end, "cyclic component definitions (a component contains itself)");
        }
        if (stack.size() > kMaxSkpComponentNesting) return too_deep();
        states[child] = State::OnPath;
        stack.push_back({child, component_children(o, o.definitions[child])});
        continue;
      }
      std::uint64_t depth = 1;
      for (const std::uint64_t child : top.children) {
        if (child < count) depth = std::max(depth, depths[child] + 1);
      }
      if (depth > kMaxSkpComponentNesting) return too_deep();
      depths[top.definition] = depth;
      states[top.definition] = State::Done;
      stack.pop_back();
    }
  }
  return {};
}

// The membership of elements in the container being collected.

/// A vertex that is not in the container, or cannot be placed in it.
constexpr std::uint32_t kNotPlaced = UINT32_MAX;
/// A vertex that would take the placed vertices past their limit.
constexpr std::uint32_t kOverLimit = UINT32_MAX - 1;

class Membership {
 public:
  explicit Membership(std::size_t count) : entries_(count) {}

  /// The element's position in the container of `pass`, if it is in it.
  SkpSlot find(std::size_t slot, std::uint32_t pass) const {
    if (entries_[slot].stamp != pass) return std::nullopt;
    return entries_[slot].position;
  }
  /// The same as a plain number, `kNotPlaced` when it is not in it; no vertex's position reaches that.
  std::uint32_t position(std::size_t slot, std::uint32_t pass) const {
    const Entry entry = entries_[slot];
    return entry.stamp == pass ? entry.position : kNotPlaced;
  }
  bool contains(std::size_t slot, std::uint32_t pass) const { return entries_[slot].stamp == pass; }
  void enter(std::size_t slot, std::uint32_t pass, std::uint64_t at) {
    entries_[slot] = {pass, static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX))};
  }

 private:
  struct Entry {
    std::uint32_t stamp = 0;
    std::uint32_t position = 0;
  };
  std::vector<Entry> entries_;
};

/// A position in a container's list, where the list cannot outgrow 32 bits: each entry is placed at most once per
/// container, or costs bytes of a file of at most 1 GiB.
std::uint32_t narrow_position(std::size_t position) { return static_cast<std::uint32_t>(position); }

/// The first container and position in which each stored element of one kind was placed, eight bytes an element.
class FirstPlacements {
 public:
  explicit FirstPlacements(std::size_t count) : entries_(count) {}

  /// Owners are kept as 0 for none yet, 1 for the root and 2 + the index of a component, which stays far below 2^32.
  static std::uint32_t code_of(const SkpOwner& owner) {
    return owner.component ? static_cast<std::uint32_t>(*owner.component + 2) : 1;
  }

  /// Keeps the first placement only.
  void record(std::size_t slot, std::uint32_t owner_code, std::uint64_t position) {
    Entry& entry = entries_[slot];
    if (entry.owner == 0) entry = {owner_code, narrow_position(position)};
  }

  std::optional<SkpPlacement> find(std::size_t slot, SkpPlacementKind kind) const {
    if (slot >= entries_.size() || entries_[slot].owner == 0) return std::nullopt;
    const Entry entry = entries_[slot];
    const SkpOwner owner = entry.owner == 1 ? SkpOwner{} : SkpOwner{std::uint64_t{entry.owner} - 2};
    return SkpPlacement{owner, entry.position, kind};
  }

 private:
  struct Entry {
    std::uint32_t owner = 0;
    std::uint32_t position = 0;
  };
  std::vector<Entry> entries_;
};

class Assembly {
 public:
  Assembly(const SkpObjects& o, std::vector<std::uint32_t> layer_remap, const SkpPlacementLimits& limits)
      : o_(o),
        stored_vertices_(o.vertices),
        stored_edges_(o.edges),
        stored_uses_(o.edge_uses),
        stored_loops_(o.loops),
        stored_faces_(o.faces),
        limits_(limits),
        layer_remap_(std::move(layer_remap)),
        vertices_(o.vertices.size()),
        edges_(o.edges.size()),
        faces_(o.faces.size()),
        curves_(o.curves.size()),
        instances_(o.instances.size()),
        first_edges_(o.edges.size()),
        first_faces_(o.faces.size()),
        first_instances_(o.instances.size()),
        first_sections_(o.section_planes.size()),
        coords_index_(o.texture_coords.size()),
        unreserved_faces_(o.faces.size()),
        unreserved_edges_(o.edges.size()),
        unreserved_loops_(o.face_loops.size()),
        unreserved_corners_(o.loop_uses.size()),
        unreserved_vertices_(o.vertices.size()) {}

  SkpResult<SkpContents> collect(const SkpEntities& list, SkpOwner owner) {
    ++pass_;
    owner_code_ = FirstPlacements::code_of(owner);
    SkpContents c;
    if (!reserve_for(c, list)) return fail(SkpError{limit_hit_});
    for (const auto& [slot, kind] : list.entities) {
      if (!place(c, kind, slot)) return fail(SkpError{limit_hit_});
    }
    return c;
  }

  /// Counts what a scene holds against the scenes' limit and the assembly's.
  SkpResult<> hold_scene_bytes(std::uint64_t bytes) {
    if (!within(scene_bytes_ += bytes, limits_.scene_bytes, "placed scene bytes") || !hold(bytes)) {
      return fail(SkpError{limit_hit_});
    }
    return {};
  }

  std::optional<SkpPlacement> placement(SkpClass kind, std::uint32_t slot) const {
    switch (kind) {
      case SkpClass::Edge: return first_edges_.find(slot, SkpPlacementKind::Edge);
      case SkpClass::Face: return first_faces_.find(slot, SkpPlacementKind::Face);
      case SkpClass::ComponentInstance:
      case SkpClass::Group:
      case SkpClass::Image: return first_instances_.find(slot, SkpPlacementKind::Instance);
      case SkpClass::SectionPlane: return first_sections_.find(slot, SkpPlacementKind::SectionPlane);
      default: return std::nullopt;
    }
  }

  std::vector<std::string> counter_notes() const {
    std::vector<std::string> notes;
    if (broken_loops_) notes.push_back(fmt::format("{} broken face loop(s) skipped", broken_loops_));
    if (bad_vertices_) {
      notes.push_back(fmt::format("{} edge(s) or face(s) with missing or non-finite vertices skipped", bad_vertices_));
    }
    if (skipped_instances_) {
      notes.push_back(
          fmt::format("{} instance(s) with a missing definition or an invalid transform skipped", skipped_instances_));
    }
    if (const std::uint64_t mismatches = o_.counters.loop_mismatches) {
      notes.push_back(fmt::format("{} edge use(s) refer to the wrong loop", mismatches));
    }
    return notes;
  }

  SkpSlot layer_index(SkpSlot layer) const {
    if (*layer >= layer_remap_.size()) return std::nullopt;
    return layer_remap_[*layer];
  }

  /// The texture coordinates that the placed faces name.
  std::vector<SkpFaceTextureCoords> take_texture_coords() { return std::move(texture_coords_); }

 private:
  /// Room for the faces the list names, and for about as many edges, corners and vertices as they and the list's own
  /// edges have (as in a mesh of triangles). All containers together claim no more room than there are stored faces,
  /// edges, loops, loop corners and vertices, so that lists that name the same elements over and over, or elements
  /// that are left out, cannot make the assembly claim more than the file holds.
  bool reserve_for(SkpContents& c, const SkpEntities& list) {
    std::size_t faces = 0;
    std::size_t edges = 0;
    for (const auto& [slot, kind] : list.entities) {
      faces += kind == SkpClass::Face;
      edges += kind == SkpClass::Edge;
    }
    const auto claim = [](std::size_t wanted, std::size_t& unclaimed) {
      const std::size_t room = std::min(wanted, unclaimed);
      unclaimed -= room;
      return room;
    };
    return make_room(c.faces, claim(faces, unreserved_faces_)) &&
           make_room(c.edges, claim(edges + 2 * faces, unreserved_edges_)) &&
           make_room(c.face_loops, claim(faces, unreserved_loops_)) &&
           make_room(c.corners, claim(3 * faces, unreserved_corners_)) &&
           make_room(c.vertices, claim(2 * edges + faces, unreserved_vertices_));
  }

  /// Room for `more` entries in `list`, which grows as a vector does; false when what it takes then would go past the
  /// assembly's limit. Every list the assembly fills grows through here, so that the bound counts what is allocated.
  template <class T>
  [[gnu::always_inline]] bool make_room(std::vector<T>& list, std::size_t more) {
    return list.capacity() - list.size() >= more || grow(list, list.size() + more);
  }

  template <class T>
  [[gnu::noinline]] bool grow(std::vector<T>& list, std::size_t needed) {
    const std::size_t capacity = std::max(needed, 2 * list.capacity());
    if (!hold((capacity - list.capacity()) * sizeof(T))) return false;
    list.reserve(capacity);
    return true;
  }

  /// False, keeping the error, when what the assembly holds goes past its limit with `bytes` more.
  bool hold(std::uint64_t bytes) { return within(held_bytes_ += bytes, limits_.bytes, "placed bytes"); }

  /// Places one entry of the container's list; false when a placement goes past its limit.
  [[gnu::always_inline]] bool place(SkpContents& c, SkpClass kind, std::uint32_t slot) {
    switch (kind) {
      case SkpClass::Edge: return place_edge(c, slot);
      case SkpClass::Face: return place_face(c, slot);
      case SkpClass::ComponentInstance:
      case SkpClass::Group:
      case SkpClass::Image: return place_instance(c, slot);
      case SkpClass::Text: return place_text(c, slot);
      case SkpClass::ConstructionLine: return place_copy(c.guide_lines, o_.guide_lines, slot);
      case SkpClass::ConstructionPoint: return place_copy(c.guide_points, o_.guide_points, slot);
      case SkpClass::SectionPlane:
        if (slot < o_.section_planes.size()) first_sections_.record(slot, owner_code_, c.section_planes.size());
        return place_copy(c.section_planes, o_.section_planes, slot);
      default: return true;
    }
  }

  [[gnu::always_inline]] SkpPlacedBase place_base(const SkpDrawingBase& base) const {
    const auto byte = [&](int i) { return ((base.display_flags >> (8 * i)) & 0xFF) != 0; };
    return {base.material, layer_index(base.layer), byte(0), byte(1), byte(2)};
  }

  /// False, keeping the error, when `count` goes past `limit`.
  [[gnu::always_inline]] bool within(std::uint64_t count, std::uint64_t limit, std::string_view what) {
    return count <= limit || exceeded(limit, what);
  }

  /// Keeps the error; false. Apart from the checks, which run for every element placed.
  [[gnu::cold, gnu::noinline]] bool exceeded(std::uint64_t limit, std::string_view what) {
    limit_hit_ = {o_.root_end, what, limit};
    return false;
  }

  /// The vertex's position in the container, placing it there if it is not yet; `kNotPlaced` when it cannot be,
  /// `kOverLimit` when the placed vertices or bytes would go past their limits.
  [[gnu::always_inline]] std::uint32_t place_vertex(SkpContents& c, std::uint32_t v) {
    if (v >= stored_vertices_.size()) return kNotPlaced;
    if (const std::uint32_t position = vertices_.position(v, pass_); position != kNotPlaced) return position;
    if (!is_finite(stored_vertices_[v])) return kNotPlaced;
    if (!within(++placed_vertices_, limits_.vertices, "placed vertices") || !make_room(c.vertices, 1)) {
      return kOverLimit;
    }
    const std::uint32_t position = narrow_position(c.vertices.size());
    vertices_.enter(v, pass_, position);
    c.vertices.push_back(stored_vertices_[v]);
    return position;
  }

  /// False when the placed edges, curves, vertices or bytes go past their limits.
  [[gnu::always_inline]] bool place_edge(SkpContents& c, std::uint32_t e) {
    return e >= stored_edges_.size() || edges_.contains(e, pass_) || place_new_edge(c, e);
  }

  /// Inline, since it runs once for each edge of the file.
  [[gnu::always_inline]] bool place_new_edge(SkpContents& c, std::uint32_t e) {
    const SkpEdge& edge = stored_edges_[e];
    if (!edge.start || !edge.end) {
      ++bad_vertices_;
      return true;
    }
    const std::uint32_t start = place_vertex(c, *edge.start);
    const std::uint32_t end = start >= kOverLimit ? start : place_vertex(c, *edge.end);
    if (end == kOverLimit) return false;
    // An edge whose end cannot be placed leaves its start placed, so it counts against the edges as well: listed by
    // many containers, such edges would otherwise place vertices without bound.
    if (start != kNotPlaced && !within(++placed_edges_, limits_.edges, "placed edges")) return false;
    if (end == kNotPlaced) {
      ++bad_vertices_;
      return true;
    }
    if (!make_room(c.edges, 1)) return false;
    SkpSlot curve;
    if (*edge.curve < o_.curves.size()) {
      const std::uint32_t k = *edge.curve;
      curve = curves_.find(k, pass_);
      if (!curve) {
        if (!within(++placed_curves_, limits_.curves, "placed curves") || !make_room(c.curves, 1)) return false;
        curve = narrow_position(c.curves.size());
        curves_.enter(k, pass_, *curve);
        c.curves.push_back({o_.curves[k], {}});
      }
    }
    const std::uint64_t position = c.edges.size();
    if (curve) {
      std::vector<std::uint64_t>& curve_edges = c.curves[*curve].edges;
      if (!make_room(curve_edges, 1)) return false;
      curve_edges.push_back(position);
    }
    c.edges.push_back({curve, place_base(edge.base), start, end, (edge.base.display_flags >> 24) != 0,
                       (edge.base.display_flags2 & 0xFF) != 0});
    edges_.enter(e, pass_, position);
    first_edges_.record(e, owner_code_, position);
    return true;
  }

  /// Appends the vertex slots around loop `l` to `cycle_corners_`, which must have room for them; false when the loop
  /// does not close.
  bool append_cycle(std::uint32_t l) {
    if (l >= stored_loops_.size()) return false;
    const std::span<const std::uint32_t> uses = o_.uses_of(stored_loops_[l]);
    if (uses.size() < 3) return false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < uses.size(); ++i) {
      if (uses[i] >= stored_uses_.size()) return false;
      const SkpEdgeUse& use = stored_uses_[uses[i]];
      if (*use.edge >= stored_edges_.size()) return false;
      const SkpEdge& edge = stored_edges_[*use.edge];
      if (!edge.start || !edge.end) return false;
      const std::uint32_t from = use.reversed ? *edge.end : *edge.start;
      const std::uint32_t to = use.reversed ? *edge.start : *edge.end;
      if (i == 0) {
        first = from;
      } else if (from != last) {
        return false;
      }
      cycle_corners_.push_back(from);
      last = to;
    }
    return last == first;
  }

  SkpSlot face_coords(const SkpFace& face) {
    const SkpSlot attributes = face.base.attributes;
    if (*attributes >= o_.attribute_containers.size()) return std::nullopt;
    const SkpSlot coords = o_.attribute_containers[*attributes];
    if (*coords >= o_.texture_coords.size() || !o_.texture_coords[*coords]) return std::nullopt;
    SkpSlot& index = coords_index_[*coords];
    if (!index) {
      index = narrow_position(texture_coords_.size());
      texture_coords_.push_back(*o_.texture_coords[*coords]);
    }
    return index;
  }

  /// False when the placed faces, edges, curves, loop corners, vertices or bytes go past their limits.
  bool place_face(SkpContents& c, std::uint32_t f) {
    if (f >= stored_faces_.size() || faces_.contains(f, pass_)) return true;
    const SkpFace& face = stored_faces_[f];
    const std::span<const std::uint32_t> loops = o_.loops_of(face);
    if (loops.empty()) return true;
    // The kept loops as runs of vertex slots, in scratch lists kept between faces.
    cycles_.clear();
    cycle_corners_.clear();
    for (std::size_t i = 0; i < loops.size(); ++i) {
      const std::uint32_t l = loops[i];
      if (l < stored_loops_.size()) {
        const std::uint32_t corners = stored_loops_[l].edge_uses.count;
        if (!within(placed_corners_ += corners, limits_.loop_corners, "placed loop corners") ||
            !make_room(cycle_corners_, corners)) {
          return false;
        }
      }
      const std::size_t start = cycle_corners_.size();
      if (!append_cycle(l)) {
        ++broken_loops_;
        if (i == 0) return true;
        cycle_corners_.resize(start);
        continue;
      }
      if (!make_room(cycles_, 1)) return false;
      cycles_.push_back({narrow_position(start), narrow_position(cycle_corners_.size() - start)});
    }
    for (const std::uint32_t v : cycle_corners_) {
      // A vertex placed in this container already is finite.
      if (v >= stored_vertices_.size() || (!vertices_.contains(v, pass_) && !is_finite(stored_vertices_[v]))) {
        ++bad_vertices_;
        return true;
      }
    }
    if (!within(++placed_faces_, limits_.faces, "placed faces") || !make_room(c.faces, 1) ||
        !make_room(c.face_loops, cycles_.size()) || !make_room(c.corners, cycle_corners_.size())) {
      return false;
    }
    SkpPlacedFace placed{face.back_material, place_base(face.base),
                         SkpRange{narrow_position(c.face_loops.size()), narrow_position(cycles_.size())}, face.plane,
                         face_coords(face)};
    for (const SkpRange cycle : cycles_) {
      c.face_loops.push_back({narrow_position(c.corners.size()), cycle.count});
      for (const std::uint32_t v : std::span(cycle_corners_).subspan(cycle.first, cycle.count)) {
        const std::uint32_t position = place_vertex(c, v);
        if (position == kOverLimit) return false;
        c.corners.push_back(position);
      }
    }
    for (const std::uint32_t l : loops) {
      if (l >= stored_loops_.size()) continue;
      for (const std::uint32_t u : o_.uses_of(stored_loops_[l])) {
        // An absent edge is beyond the stored ones, which `place_edge` passes over.
        if (u < stored_uses_.size() && !place_edge(c, *stored_uses_[u].edge)) return false;
      }
    }
    const std::uint64_t position = c.faces.size();
    c.faces.push_back(placed);
    faces_.enter(f, pass_, position);
    first_faces_.record(f, owner_code_, position);
    return true;
  }

  /// False when the placed instances, their names or the placed bytes go past their limits.
  bool place_instance(SkpContents& c, std::uint32_t slot) {
    if (slot >= o_.instances.size() || instances_.contains(slot, pass_)) return true;
    const SkpInstance& instance = o_.instances[slot];
    if (!instance.definition) {
      ++skipped_instances_;
      return true;
    }
    const std::array<double, 13>& f = instance.transform;
    const double w = f[12];
    const bool finite = std::ranges::all_of(f, [](double v) { return std::isfinite(v); }) &&
                        std::all_of(f.begin(), f.begin() + 12, [&](double v) { return std::isfinite(v / w); });
    if (!finite) {
      ++skipped_instances_;
      return true;
    }
    if (!within(++placed_instances_, limits_.instances, "placed instances") ||
        !within(placed_name_bytes_ += instance.name.size(), limits_.name_bytes, "placed instance name bytes") ||
        !make_room(c.instances, 1) || !hold(instance.name.size())) {
      return false;
    }
    std::array<double, 16> m{};
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t col = 0; col < 3; ++col) m[4 * col + r] = f[3 * r + col] / w;
      m[12 + r] = f[9 + r] / w;
    }
    m[15] = 1;
    const std::uint64_t position = c.instances.size();
    c.instances.push_back({place_base(instance.base), instance.name, *instance.definition, m, instance.kind});
    instances_.enter(slot, pass_, position);
    first_instances_.record(slot, owner_code_, position);
    return true;
  }

  /// False when the placed annotations, the texts' strings or the placed bytes go past their limits.
  bool place_text(SkpContents& c, std::uint32_t slot) {
    if (slot >= o_.texts.size()) return true;
    const SkpText& text = o_.texts[slot];
    if (!within(++placed_annotations_, limits_.annotations, kAnnotationsWhat) ||
        !within(placed_text_bytes_ += text.text.size(), limits_.text_bytes, "placed text bytes") ||
        !make_room(c.texts, 1) || !hold(text.text.size())) {
      return false;
    }
    c.texts.push_back({place_base(text.base), text.text, text.point, text.offset});
    return true;
  }

  /// A guide or a section plane, copied as read; false when the placed annotations or bytes go past their limits.
  template <class Annotation>
  bool place_copy(std::vector<Annotation>& placed, const std::vector<Annotation>& stored, std::uint32_t slot) {
    if (slot >= stored.size()) return true;
    if (!within(++placed_annotations_, limits_.annotations, kAnnotationsWhat) || !make_room(placed, 1)) return false;
    placed.push_back(stored[slot]);
    return true;
  }

  static constexpr std::string_view kAnnotationsWhat = "placed texts, guides and section planes";

  const SkpObjects& o_;
  // The stored geometry, as spans that keep their sizes at hand.
  std::span<const Vec3> stored_vertices_;
  std::span<const SkpEdge> stored_edges_;
  std::span<const SkpEdgeUse> stored_uses_;
  std::span<const SkpLoop> stored_loops_;
  std::span<const SkpFace> stored_faces_;
  SkpPlacementLimits limits_;
  std::vector<std::uint32_t> layer_remap_;
  std::uint32_t pass_ = 0;
  std::uint32_t owner_code_ = 1;
  Membership vertices_, edges_, faces_, curves_, instances_;
  FirstPlacements first_edges_, first_faces_, first_instances_, first_sections_;
  /// By stored slot, the index of the texture coordinates in `texture_coords_`.
  std::vector<SkpSlot> coords_index_;
  std::vector<SkpFaceTextureCoords> texture_coords_;
  std::size_t unreserved_faces_;
  std::size_t unreserved_edges_;
  std::size_t unreserved_loops_;
  std::size_t unreserved_corners_;
  std::size_t unreserved_vertices_;
  std::vector<SkpRange> cycles_;
  std::vector<std::uint32_t> cycle_corners_;
  std::uint64_t broken_loops_ = 0;
  std::uint64_t bad_vertices_ = 0;
  std::uint64_t skipped_instances_ = 0;
  std::uint64_t placed_vertices_ = 0;
  std::uint64_t placed_faces_ = 0;
  std::uint64_t placed_edges_ = 0;
  std::uint64_t placed_corners_ = 0;
  std::uint64_t placed_curves_ = 0;
  std::uint64_t placed_instances_ = 0;
  std::uint64_t placed_name_bytes_ = 0;
  std::uint64_t placed_annotations_ = 0;
  std::uint64_t placed_text_bytes_ = 0;
  std::uint64_t scene_bytes_ = 0;
  /// What the lists the assembly fills take, with the placed names and texts and the scenes' bytes.
  std::uint64_t held_bytes_ = 0;
  SkpLimitExceeded limit_hit_;
};

// Layers, materials and images.

std::vector<std::uint32_t> merge_layers(const SkpObjects& o, std::vector<SkpLayer>& layers) {
  std::vector<std::optional<std::uint32_t>> remap(o.layers.size());
  std::unordered_map<std::string, std::uint32_t> by_name;
  const auto visit = [&](std::uint32_t slot) {
    if (slot >= o.layers.size() || remap[slot]) return;
    const SkpLayer& layer = o.layers[slot];
    const auto [it, added] = by_name.try_emplace(layer.name, narrow_position(layers.size()));
    if (added) layers.push_back(layer);
    remap[slot] = it->second;
  };
  for (const std::uint32_t slot : o.model_layers) visit(slot);
  for (std::uint32_t slot = 0; slot < o.layers.size(); ++slot) visit(slot);
  std::vector<std::uint32_t> result;
  result.reserve(remap.size());
  for (const auto& index : remap) result.push_back(index.value_or(0));
  return result;
}

void compact_images(SkpObjects& o, SkpModel& model) {
  std::vector<std::optional<std::uint32_t>> mapped(o.images.size());
  model.materials = std::move(o.materials);
  for (SkpMaterial& material : model.materials) {
    const auto* image = std::get_if<SkpTextureImage>(&material.texture);
    if (!image) continue;
    const std::uint32_t s = image->slot;
    if (s < o.images.size() && mapped[s]) {
      material.texture = SkpTextureImage{*mapped[s]};
    } else if (s < o.images.size() && o.images[s]) {
      mapped[s] = static_cast<std::uint32_t>(model.images.size());
      // The stored image keeps its bytes too, for the thumbnail, which may be this very image.
      model.images.push_back(*o.images[s]);
      material.texture = SkpTextureImage{*mapped[s]};
    } else {
      material.texture = SkpTextureNoImage{};
    }
  }
  if (o.thumbnail && *o.thumbnail < o.images.size() && o.images[*o.thumbnail]) {
    model.thumbnail = std::move(o.images[*o.thumbnail]);
  }
}

// Scenes.

bool page_list_used(const SkpObjects& o) {
  return o.declared_scenes && o.scenes_read && *o.declared_scenes == o.scene_list.size();
}

/// What the lists of a scene's properties hold for this many placements and layers.
std::uint64_t list_bytes(std::uint64_t placements, std::uint64_t layers) {
  return placements * sizeof(SkpPlacement) + layers * sizeof(std::uint64_t);
}

/// What a copy of a scene holds outside its own record: its texts and its lists. Its image is shared.
std::uint64_t copied_bytes(const SkpModelScene& scene) {
  std::uint64_t bytes = scene.name.size() + scene.description.size();
  if (const auto& p = scene.properties) {
    bytes += p->shadow_info.city.size() + p->shadow_info.country.size() +
             list_bytes(p->hidden_entities.size() + p->active_section_planes.size(), p->hidden_layers.size());
  }
  return bytes;
}

/// The scene of a read page, taking over the page's texts and image.
SkpModelScene build_scene(SkpScene& page, const SkpObjects& o, const Assembly& assembly) {
  SkpModelScene scene;
  scene.name = std::move(page.name);
  scene.description = std::move(page.description);
  scene.image = std::move(page.image);
  if (page.camera && *page.camera < o.cameras.size()) scene.camera = o.cameras[*page.camera];
  scene.transition_time = page.transition_time;
  scene.delay = page.delay_time;
  scene.property_flags = page.property_flags;
  scene.complete = page.complete;
  scene.include_in_animation = page.include_in_animation;
  if (!page.properties || !page.complete) return scene;
  SkpSceneProperties& stored = *page.properties;
  SkpModelSceneProperties& p = scene.properties.emplace();
  if (*stored.style < o.styles.size()) p.style = *stored.style;
  // The room that the scene's bytes count.
  p.hidden_entities.reserve(stored.hidden_entities.size());
  p.hidden_layers.reserve(stored.hidden_layers.size());
  p.active_section_planes.reserve(stored.active_section_planes.size());
  p.shadow_info = std::move(stored.shadow);
  p.byte_after_shadow = stored.byte_after_shadow;
  p.flag_after_axes = stored.flag_after_axes;
  p.axes = stored.axes;
  for (const auto& [entity, kind] : stored.hidden_entities) {
    if (const auto placed = assembly.placement(kind, entity)) {
      p.hidden_entities.push_back(*placed);
    } else {
      ++p.unmapped;
    }
  }
  for (const std::uint32_t layer : stored.hidden_layers) {
    if (const auto index = assembly.layer_index(layer)) {
      p.hidden_layers.push_back(*index);
    } else {
      ++p.unmapped;
    }
  }
  for (const std::uint32_t plane : stored.active_section_planes) {
    if (const auto placed = assembly.placement(SkpClass::SectionPlane, plane)) {
      p.active_section_planes.push_back(*placed);
    } else {
      ++p.unmapped;
    }
  }
  return scene;
}

/// The scenes of the page order. A page that the order names again repeats the scene it gave first; what the scenes
/// hold beyond what they take over from the pages counts against the assembly's limits.
SkpResult<> build_scenes(SkpObjects& o, Assembly& assembly, SkpModel& model) {
  const bool listed = page_list_used(o);
  std::vector<SkpSlot> first_scene(o.scenes.size());
  const auto add = [&](std::uint32_t slot) -> SkpResult<> {
    if (slot >= o.scenes.size() || !o.scenes[slot].header_read) return {};
    if (const SkpSlot first = first_scene[slot]) {
      QM_TRY(assembly.hold_scene_bytes(copied_bytes(model.scenes[*first])));
      SkpModelScene repeat = model.scenes[*first];
      model.scenes.push_back(std::move(repeat));
      return {};
    }
    SkpScene& page = o.scenes[slot];
    if (page.properties && page.complete) {
      const SkpSceneProperties& p = *page.properties;
      QM_TRY(assembly.hold_scene_bytes(
          list_bytes(p.hidden_entities.size() + p.active_section_planes.size(), p.hidden_layers.size())));
    }
    first_scene[slot] = narrow_position(model.scenes.size());
    model.scenes.push_back(build_scene(page, o, assembly));
    return {};
  };
  if (listed) {
    for (const std::uint32_t slot : o.scene_list) QM_TRY(add(slot));
    if (o.selected_scene) {
      const auto found = std::ranges::find(o.scene_list, *o.selected_scene);
      model.active_scene = static_cast<std::uint64_t>(found - o.scene_list.begin());
    }
  } else if (o.scenes.size() <= UINT32_MAX) {
    for (std::uint32_t slot = 0; slot < o.scenes.size(); ++slot) QM_TRY(add(slot));
  }
  if (!o.tail_error) return {};
  if (!o.declared_scenes) {
    model.notes.push_back(fmt::format("scenes not read: {}", *o.tail_error));
  } else if (listed) {
    model.notes.push_back(fmt::format("model tail after the scenes not read: {}", *o.tail_error));
  } else {
    const auto complete = std::ranges::count_if(model.scenes, [](const SkpModelScene& s) { return s.complete; });
    model.notes.push_back(fmt::format("scenes: read {} of {} completely; the rest of the model tail was not read: {}",
                                      complete, *o.declared_scenes, *o.tail_error));
  }
  return {};
}

std::uint32_t version_major(std::string_view version) {
  std::string_view head = version.substr(0, version.find('.'));
  if (head.starts_with('+')) head.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), value);
  if (head.empty() || error != std::errc{} || end != head.data() + head.size()) return 0;
  return value;
}

std::optional<std::uint32_t> style_in_list(SkpSlot slot, std::size_t styles) {
  if (*slot >= styles) return std::nullopt;
  return *slot;
}

}  // namespace

SkpPlacementLimits skp_placement_limits(const SkpObjects& o, SkpPlacementLimits limits) {
  // What the lists take when each stored element is placed once: a vertex; an edge, with its entry in its curve's
  // list; a face, with a range for each loop it names and a corner for each edge use of its loops; a curve, of which
  // only an edge places one; an instance; a text, guide or section plane.
  const std::uint64_t once =
      o.vertices.size() * sizeof(Vec3) + o.edges.size() * (sizeof(SkpPlacedEdge) + sizeof(std::uint64_t)) +
      o.faces.size() * sizeof(SkpPlacedFace) + o.face_loops.size() * sizeof(SkpRange) +
      o.loop_uses.size() * sizeof(std::uint32_t) + std::min(o.curves.size(), o.edges.size()) * sizeof(SkpPlacedCurve) +
      o.instances.size() * sizeof(SkpPlacedInstance) + o.texts.size() * sizeof(SkpPlacedText) +
      o.guide_lines.size() * sizeof(SkpGuideLine) + o.guide_points.size() * sizeof(SkpGuidePoint) +
      o.section_planes.size() * sizeof(SkpSectionPlane);
  // A list holds at most the room reserved for it, which all containers together take from the stored elements, and
  // twice what it holds.
  constexpr std::uint64_t kRoomPerPlacedByte = 3;
  limits.vertices = std::max<std::uint64_t>(limits.vertices, o.vertices.size());
  limits.curves = std::max<std::uint64_t>(limits.curves, std::min(o.curves.size(), o.edges.size()));
  limits.bytes = std::max(limits.bytes, kRoomPerPlacedByte * once);
  return limits;
}

SkpResult<SkpModel> assemble_skp_model(SkpObjects o, const SkpPlacementLimits& limits) {
  QM_TRY(check_component_graph(o));
  SkpModel model;
  compact_images(o, model);
  std::vector<std::uint32_t> layer_remap = merge_layers(o, model.layers);

  Assembly assembly(o, std::move(layer_remap), limits);
  model.root = QM_TRY(assembly.collect(o.root, SkpOwner{}));
  model.components.reserve(o.definitions.size());
  for (std::size_t slot = 0; slot < o.definitions.size(); ++slot) {
    SkpDefinition& definition = o.definitions[slot];
    SkpComponent& component = model.components.emplace_back();
    component.name = std::move(definition.name);
    component.description = std::move(definition.description);
    component.id = definition.id;
    component.behavior_head = definition.behavior.empty() ? 0 : definition.behavior.front();
    if (definition.behavior.size() >= 4) {
      const auto* tail = definition.behavior.data() + definition.behavior.size() - 4;
      component.behavior_tail = std::uint32_t{tail[0]} | std::uint32_t{tail[1]} << 8 | std::uint32_t{tail[2]} << 16 |
                                std::uint32_t{tail[3]} << 24;
    }
    component.behavior = std::move(definition.behavior);
    component.contents = QM_TRY(assembly.collect(definition.entities, SkpOwner{slot}));
  }
  std::vector<bool> used_by_instance(model.components.size(), false);
  for (const SkpInstance& instance : o.instances) {
    if (!instance.definition || *instance.definition >= model.components.size()) continue;
    const std::uint32_t d = *instance.definition;
    switch (instance.kind) {
      case SkpInstanceKind::Instance: used_by_instance[d] = true; break;
      case SkpInstanceKind::Group: model.components[d].is_group = true; break;
      case SkpInstanceKind::Image: model.components[d].is_image = true; break;
    }
  }
  for (std::size_t d = 0; d < used_by_instance.size(); ++d) {
    if (used_by_instance[d]) model.components[d].is_group = false;
  }

  model.texture_coords = assembly.take_texture_coords();
  model.notes = std::move(o.warnings);
  for (std::string& note : assembly.counter_notes()) model.notes.push_back(std::move(note));
  QM_TRY(build_scenes(o, assembly, model));
  if (o.active_section_plane)
    model.active_section_plane = assembly.placement(SkpClass::SectionPlane, *o.active_section_plane);

  model.declared_scenes = o.declared_scenes;
  model.axes = o.axes;
  model.style_ref_1 = style_in_list(o.active_style, o.styles.size());
  model.style_ref_2 = style_in_list(o.second_style, o.styles.size());
  for (const std::uint32_t slot : o.style_list) {
    if (slot < o.styles.size()) model.style_list.push_back(slot);
  }
  model.styles = std::move(o.styles);
  model.transition_time = o.options.transition_time;
  model.slide_time = o.options.slide_time;
  model.show_transition = o.options.show_transition;
  model.loop_slideshow = o.options.loop_slideshow;
  model.display_axes = o.options.display_axes;
  model.version_major = version_major(o.version_text);
  model.version = std::move(o.version_text);
  model.version_map = std::move(o.version_map);
  model.shadow_info = std::move(o.shadow);
  if (o.camera && *o.camera < o.cameras.size()) model.camera = o.cameras[*o.camera];
  model.header_bytes = o.header_bytes;
  model.root_object_count = o.root_object_count;
  model.root_end = o.root_end;
  model.counters = o.counters;
  model.end_position = o.end_position;
  model.length_precision = o.options.length_precision;
  model.length_unit = o.options.length_unit;
  model.header_value = o.header_value;
  model.tail_complete = o.tail_complete;
  return model;
}

}  // namespace qm
