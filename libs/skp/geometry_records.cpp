#include <bit>
#include <cmath>
#include <cstring>

#include "skp/record_readers.h"

namespace qm {
namespace {

constexpr std::uint64_t kMaxLoopEdgeUses = 1'048'576;
constexpr std::uint64_t kMaxFaceLoops = 65'536;
constexpr std::uint64_t kMaxKeptPins = 64;
constexpr std::uint64_t kMaxPins = 67'108'864;

SkpStep<std::vector<std::array<double, 4>>> read_pins(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::uint32_t count = QM_TRY(state.reader.u32());
  if (std::uint64_t{count} * 32 > state.reader.remaining()) {
    return state.reader.over_limit(at, "texture pins", kMaxPins);
  }
  std::vector<std::array<double, 4>> pins;
  pins.reserve(std::min<std::uint64_t>(count, kMaxKeptPins));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::array<double, 4> pin = QM_TRY(state.reader.f64s<4>());
    if (pins.size() < kMaxKeptPins) pins.push_back(pin);
  }
  return pins;
}

bool all_finite(const SkpTextureSide& side) {
  for (const double value : side.coords) {
    if (!std::isfinite(value)) return false;
  }
  for (const auto& pin : side.pins) {
    for (const double value : pin) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

// The vertex, edge, edge-use, loop and face records, which a file holds by the hundred thousand, are read from a
// pointer of their own that stays in a register. Whatever they do not expect (a short file, a tag of another form, a
// new object of another class, a full object table) they hand to the general reader at the same position, which reads
// it as it reads everything else and keeps the error and the position where it stopped; a null pointer then says that
// the read stopped. The general reader comes back here for the bodies of these classes.

using At = const std::uint8_t*;

template <class T>
[[gnu::always_inline]] inline T load_le(At p) {
  static_assert(std::endian::native == std::endian::little);
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

std::ptrdiff_t left(const SkpObjectReader& state, At p) { return state.reader.end() - p; }

/// What the general reader read for these records, and where it left them: a null pointer when it stopped. The value
/// comes back by value, so that the records' own fields never have their address taken and stay in registers.
template <class T>
struct ReadAt {
  At p = nullptr;
  T value{};
};

/// Keeps what `read` brought when the read went through.
template <class T>
[[gnu::always_inline]] inline At keep(const ReadAt<T>& read, T& value) {
  if (read.p) value = read.value;
  return read.p;
}

template <class T>
[[gnu::cold, gnu::noinline]] ReadAt<T> read_value_at(SkpObjectReader& state, At p) {
  state.reader.move_to(p);
  ReadAt<T> read;
  if (state.reader.read_into(read.value)) read.p = state.reader.here();
  return read;
}

/// A plain value, or `N` doubles one after the other.
template <class T>
[[gnu::always_inline]] inline At take(SkpObjectReader& state, At p, T& value) {
  if (left(state, p) < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
    return keep(read_value_at<T>(state, p), value);
  std::memcpy(&value, p, sizeof(T));
  return p + sizeof(T);
}

[[gnu::cold, gnu::noinline]] At skip_at(SkpObjectReader& state, At p, std::uint64_t count) {
  state.reader.move_to(p);
  return state.reader.skip(count) ? state.reader.here() : nullptr;
}

[[gnu::always_inline]] inline At skip(SkpObjectReader& state, At p, std::uint64_t count) {
  if (static_cast<std::uint64_t>(left(state, p)) < count) [[unlikely]]
    return skip_at(state, p, count);
  return p + count;
}

[[gnu::noinline]] ReadAt<std::uint64_t> count_at(SkpObjectReader& state, At p, std::string_view what,
                                                 std::uint64_t max) {
  state.reader.move_to(p);
  const SkpStep<std::uint64_t> read = read_any_count(state.reader, what, max, 2);
  if (!read) return {};
  return {state.reader.here(), *read};
}

/// `read_count` of elements of at least two bytes.
[[gnu::always_inline]] inline At take_count(SkpObjectReader& state, At p, std::string_view what, std::uint64_t max,
                                            std::uint64_t& count) {
  if (left(state, p) >= 4) {
    const std::int32_t n = load_le<std::int32_t>(p);
    const auto claimed = static_cast<std::uint64_t>(n);
    if (n >= 0 && claimed <= max && claimed <= static_cast<std::uint64_t>(left(state, p) - 4) / 2) {
      count = claimed;
      return p + 4;
    }
  }
  return keep(count_at(state, p, what, max), count);
}

[[gnu::noinline]] ReadAt<SkpSlot> ref_at(SkpObjectReader& state, At p, SkpClass expected,
                                         std::optional<SkpClass> also) {
  state.reader.move_to(p);
  const SkpStep<SkpSlot> read = read_tagged_ref(state, expected, also);
  if (!read) return {};
  return {state.reader.here(), *read};
}

// The geometry lists grow by the hundred thousand. Once one has a few thousand entries, it takes room at once for as
// many as the rest of the file would bring at the rate read so far, so that it is written once instead of being copied
// at each doubling. Such room, for all lists together, is at most a few times the file's size: a file that begins with
// one kind only cannot make them claim more.
constexpr std::size_t kGrowByRateFrom = 4'096;

template <class T>
[[gnu::cold, gnu::noinline]] void grow_by_rate(SkpObjectReader& state, At p, std::vector<T>& list) {
  const std::uint64_t size = list.size();
  std::uint64_t room = std::max<std::uint64_t>(2 * size, 16);
  if (size >= kGrowByRateFrom) {
    // At most 2^27 objects in a file of at most 2^30 bytes: the product fits.
    const std::uint64_t read = std::max<std::uint64_t>(state.reader.offset_of(p), 1);
    const std::uint64_t expected = size * state.reader.offset_of(state.reader.end()) / read + size / 8;
    const std::uint64_t allowed = size + state.geometry_room / sizeof(T);
    if (const std::uint64_t rate_room = std::min(expected, allowed); rate_room > room) {
      room = rate_room;
      state.geometry_room -= (room - size) * sizeof(T);
    }
  }
  list.reserve(room);
}

template <class T>
[[gnu::always_inline]] inline void make_room(SkpObjectReader& state, At p, std::vector<T>& list) {
  if (list.size() == list.capacity()) [[unlikely]]
    grow_by_rate(state, p, list);
}

template <class T>
[[gnu::always_inline]] inline std::uint32_t reserve_geometry_slot(SkpObjectReader& state, At p, std::vector<T>& list,
                                                                  std::size_t entry) {
  make_room(state, p, list);
  // The placeholder goes in as a value: inside the loop's body, which takes in the edge uses and edges, the compiler
  // calls out for an empty emplace_back but keeps this inline.
  const auto slot = static_cast<std::uint32_t>(list.size());
  list.push_back(T{});
  state.table[entry].value = slot;
  return slot;
}

// Edge uses, and the new edges inside them, open by the hundred thousand inside the loops, whose body takes them in
// rather than calling them, saving the registers each call would save and restore. A vertex stays a call: taken in
// as well, it makes the loop's body keep more registers than it saves.
At vertex_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot);
[[gnu::always_inline]] inline At edge_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot);
[[gnu::always_inline]] inline At edge_use_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot);
At loop_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot);
At face_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot);

/// The classes whose new objects these records open inside their own bodies; faces open in entity lists.
constexpr bool opened_here(SkpClass kind) {
  using enum SkpClass;
  return kind == Vertex || kind == Edge || kind == EdgeUse || kind == Loop;
}

template <SkpClass K>
At body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot) {
  using enum SkpClass;
  if constexpr (K == Vertex) return vertex_body(state, p, entry, slot);
  if constexpr (K == Edge) return edge_body(state, p, entry, slot);
  if constexpr (K == EdgeUse) return edge_use_body(state, p, entry, slot);
  if constexpr (K == Loop) return loop_body(state, p, entry, slot);
  if constexpr (K == Face) return face_body(state, p, entry, slot);
}

/// Whether `tag` opens a new object of `K` through the short tag of its first class entry, which can be read here:
/// anything else (another class entry of `K` among them), a full object table and the deepest nesting are the general
/// reader's, with its errors. Table entries never change, so the tag keeps naming that class entry.
template <SkpClass K>
[[gnu::always_inline]] inline bool opens_here(const SkpObjectReader& state, std::uint16_t tag) {
  return tag == state.short_class_tags[static_cast<std::size_t>(K)] && tag != 0 &&
         state.table.size() <= kMaxSkpObjects - 1 && state.depth < kMaxSkpObjectDepth;
}

/// Opens the new object at `p` whose tag `opens_here`, as the general reader does: its table entry, the nesting
/// depth, its body.
template <SkpClass K>
[[gnu::always_inline]] inline At open_object(SkpObjectReader& state, At p, std::uint32_t& slot) {
  state.table.push_back({SkpTableEntry::Type::Object, K, 0});
  ++state.depth;
  p = body<K>(state, p + 2, state.table.size() - 1, slot);
  --state.depth;
  return p;
}

/// `read_ref` for `K` (or `Also`): a null tag, an object already read, or a new object of `K` that opens here.
template <SkpClass K, SkpClass Also = K>
[[gnu::always_inline]] inline At take_slot(SkpObjectReader& state, At p, SkpSlot& slot) {
  if (left(state, p) >= 2) [[likely]] {
    const SkpObjectTable& table = state.table;
    const auto tag = load_le<std::uint16_t>(p);
    const auto known = [&](std::uint64_t index) {
      return index < table.size() && table[index].type == SkpTableEntry::Type::Object &&
             (table[index].kind == K || table[index].kind == Also);
    };
    if (tag == 0) {
      slot.reset();
      return p + 2;
    }
    if (tag < 0x7FFF) {
      if (known(tag)) {
        slot = table[tag].value;
        return p + 2;
      }
    } else if (tag == 0x7FFF) {
      if (left(state, p) >= 6) {
        const auto index = load_le<std::uint32_t>(p + 2);
        if (known(index)) {
          slot = table[index].value;
          return p + 6;
        }
      }
    } else if constexpr (opened_here(K)) {
      if (opens_here<K>(state, tag)) {
        std::uint32_t opened = 0;
        p = open_object<K>(state, p, opened);
        if (p) slot = opened;
        return p;
      }
    }
  }
  return keep(ref_at(state, p, K, K == Also ? std::nullopt : std::optional(Also)), slot);
}

[[gnu::always_inline]] inline At entity_base(SkpObjectReader& state, At p, SkpSlot& attributes) {
  p = take_slot<SkpClass::AttributeContainer>(state, p, attributes);
  if (!p || state.versions.entity < 5) return p;
  // One byte follows for each flag that is set; most entities set none.
  std::uint8_t flags = 0;
  p = take(state, p, flags);
  return p && flags != 0 ? skip(state, p, set_bits(flags)) : p;
}

[[gnu::always_inline]] inline At drawing_base(SkpObjectReader& state, At p, SkpDrawingBase& base) {
  p = entity_base(state, p, base.attributes);
  if (p) p = take_slot<SkpClass::Material>(state, p, base.material);
  if (p) p = take(state, p, base.display_flags);
  if (p) p = take(state, p, base.display_flags2);
  if (p) p = take_slot<SkpClass::Layer>(state, p, base.layer);
  return p;
}

At vertex_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot) {
  slot = reserve_geometry_slot(state, p, state.objects.vertices, entry);
  SkpSlot attributes;
  std::array<double, 3> point;
  p = entity_base(state, p, attributes);
  if (p) p = take(state, p, point);
  if (p) state.objects.vertices[slot] = {point[0], point[1], point[2]};
  return p;
}

inline At edge_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot) {
  slot = reserve_geometry_slot(state, p, state.objects.edges, entry);
  SkpEdge edge;
  p = drawing_base(state, p, edge.base);
  if (p) p = take_slot<SkpClass::Vertex>(state, p, edge.start);
  if (p) p = take_slot<SkpClass::Vertex>(state, p, edge.end);
  if (p) p = take_slot<SkpClass::Curve, SkpClass::ArcCurve>(state, p, edge.curve);
  if (p) state.objects.edges[slot] = edge;
  return p;
}

inline At edge_use_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot) {
  slot = reserve_geometry_slot(state, p, state.objects.edge_uses, entry);
  SkpEdgeUse use;
  SkpSlot attributes;
  std::uint8_t reversed = 0;
  p = entity_base(state, p, attributes);
  if (p) p = take_slot<SkpClass::Edge>(state, p, use.edge);
  if (p) p = take(state, p, reversed);
  if (p) p = take_slot<SkpClass::Loop>(state, p, use.loop_slot);
  if (!p) return nullptr;
  use.reversed = reversed != 0;
  state.objects.edge_uses[slot] = use;
  return p;
}

At loop_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot) {
  slot = reserve_geometry_slot(state, p, state.objects.loops, entry);
  SkpSlot attributes;
  p = entity_base(state, p, attributes);
  if (p) p = skip(state, p, 2);
  if (!p) return nullptr;
  SkpSlotList list(state.objects.loop_uses, state.open_lists);
  while (true) {
    const At at = p;
    SkpSlot use;
    p = take_slot<SkpClass::EdgeUse>(state, p, use);
    if (!p) return nullptr;
    if (!use) break;
    if (list.size() >= kMaxLoopEdgeUses) {
      // The read stops behind the reference, as a read that goes through does.
      state.reader.move_to(p);
      (void)state.reader.over_limit(state.reader.offset_of(at), "edges in one loop", kMaxLoopEdgeUses);
      return nullptr;
    }
    make_room(state, p, state.objects.loop_uses);
    list.push(*use);
    const auto& uses = state.objects.edge_uses;
    if (*use >= uses.size() || uses[*use].loop_slot != slot) ++state.objects.counters.loop_mismatches;
  }
  state.objects.loops[slot].edge_uses = list.close();
  return p;
}

At face_body(SkpObjectReader& state, At p, std::size_t entry, std::uint32_t& slot) {
  slot = reserve_geometry_slot(state, p, state.objects.faces, entry);
  // The parts are read apart and the record written once at the end, over its placeholder.
  SkpDrawingBase base;
  std::array<double, 4> plane{};
  SkpSlot back_material;
  std::uint64_t count = 0;
  p = drawing_base(state, p, base);
  if (p) p = take(state, p, plane);
  if (p) p = take_count(state, p, "face loops", kMaxFaceLoops, count);
  if (!p) return nullptr;
  SkpSlotList list(state.objects.face_loops, state.open_lists);
  for (std::uint64_t i = 0; i < count; ++i) {
    SkpSlot loop;
    p = take_slot<SkpClass::Loop>(state, p, loop);
    if (!p) return nullptr;
    if (!loop) continue;
    make_room(state, p, state.objects.face_loops);
    list.push(*loop);
  }
  p = take_slot<SkpClass::Material>(state, p, back_material);
  if (!p) return nullptr;
  SkpFace& face = state.objects.faces[slot];
  face.loops = list.close();
  face.back_material = back_material;
  face.plane = plane;
  face.base = base;
  return p;
}

/// A body that the general reader met, read from its position.
template <At (*Body)(SkpObjectReader&, At, std::size_t, std::uint32_t&)>
SkpStep<std::uint32_t> read_from_reader(SkpObjectReader& state, std::size_t entry) {
  std::uint32_t slot = 0;
  const At p = Body(state, state.reader.here(), entry, slot);
  if (!p) return skp_stopped();
  state.reader.move_to(p);
  return slot;
}

}  // namespace

SkpStep<std::uint32_t> read_vertex(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  return read_from_reader<vertex_body>(state, entry);
}

SkpStep<std::uint32_t> read_edge(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  return read_from_reader<edge_body>(state, entry);
}

SkpStep<std::uint32_t> read_edge_use(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  return read_from_reader<edge_use_body>(state, entry);
}

SkpStep<std::uint32_t> read_loop(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  return read_from_reader<loop_body>(state, entry);
}

SkpStep<std::uint32_t> read_face(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  return read_from_reader<face_body>(state, entry);
}

bool read_listed_object(SkpObjectReader& state, std::optional<SkpRef>& ref) {
  const At p = state.reader.here();
  if (left(state, p) >= 2 && opens_here<SkpClass::Face>(state, load_le<std::uint16_t>(p))) {
    std::uint32_t slot = 0;
    const At next = open_object<SkpClass::Face>(state, p, slot);
    if (!next) return false;
    state.reader.move_to(next);
    ref = SkpRef{SkpClass::Face, slot};
    return true;
  }
  const SkpStep<std::optional<SkpRef>> read = read_object(state);
  if (!read) return false;
  ref = *read;
  return true;
}

SkpStep<> read_curve(SkpObjectReader& state, std::uint32_t slot, bool is_arc) {
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(5));
  if (!is_arc) return {};
  SkpCurve curve{.is_arc = true};
  curve.center = QM_TRY(read_vec3(state.reader));
  curve.normal = QM_TRY(read_vec3(state.reader));
  curve.xaxis = QM_TRY(read_vec3(state.reader));
  curve.start_angle = QM_TRY(state.reader.f64());
  curve.end_angle = QM_TRY(state.reader.f64());
  curve.vector4 = QM_TRY(read_vec3(state.reader));
  state.objects.curves[slot] = curve;
  return {};
}

SkpStep<> read_face_texture_coords(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(4));
  SkpFaceTextureCoords coords;
  coords.front.coords = QM_TRY(state.reader.f64s<12>());
  coords.back.coords = QM_TRY(state.reader.f64s<12>());
  coords.front.pins = QM_TRY(read_pins(state));
  coords.back.pins = QM_TRY(read_pins(state));
  coords.front.kind = QM_TRY(state.reader.i32());
  coords.back.kind = QM_TRY(state.reader.i32());
  ++state.objects.counters.texture_coords_read;
  if (all_finite(coords.front) && all_finite(coords.back)) state.objects.texture_coords[slot] = std::move(coords);
  return {};
}

}  // namespace qm
