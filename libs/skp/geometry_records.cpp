#include <cmath>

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

}  // namespace

SkpStep<std::uint32_t> read_vertex(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  const std::uint32_t slot = reserve_slot(state, state.objects.vertices, Vec3{}, entry);
  std::optional<SkpRef> attributes;
  std::array<double, 3> point;
  if (!take_entity_base(state, attributes) || !state.reader.read_into(point)) return skp_stopped();
  state.objects.vertices[slot] = {point[0], point[1], point[2]};
  return slot;
}

SkpStep<std::uint32_t> read_edge(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  const std::uint32_t slot = reserve_slot(state, state.objects.edges, SkpEdge{}, entry);
  SkpEdge edge;
  if (!take_drawing_base(state, edge.base) || !take_ref(state, SkpClass::Vertex, edge.start) ||
      !take_ref(state, SkpClass::Vertex, edge.end) ||
      !take_ref(state, SkpClass::Curve, SkpClass::ArcCurve, edge.curve)) {
    return skp_stopped();
  }
  state.objects.edges[slot] = edge;
  return slot;
}

SkpStep<std::uint32_t> read_edge_use(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  const std::uint32_t slot = reserve_slot(state, state.objects.edge_uses, SkpEdgeUse{}, entry);
  SkpEdgeUse use;
  std::optional<SkpRef> attributes;
  std::uint8_t reversed = 0;
  if (!take_entity_base(state, attributes) || !take_ref(state, SkpClass::Edge, use.edge) ||
      !state.reader.read_into(reversed) || !take_ref(state, SkpClass::Loop, use.loop_slot)) {
    return skp_stopped();
  }
  use.reversed = reversed != 0;
  state.objects.edge_uses[slot] = use;
  return slot;
}

SkpStep<std::uint32_t> read_loop(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  const std::uint32_t slot = reserve_slot(state, state.objects.loops, SkpLoop{}, entry);
  std::optional<SkpRef> attributes;
  if (!take_entity_base(state, attributes)) return skp_stopped();
  QM_TRY(state.reader.skip(2));
  SkpSlotList list(state.objects.loop_uses, state.open_lists);
  while (true) {
    const std::uint64_t at = state.reader.pos();
    SkpSlot use;
    if (!take_ref(state, SkpClass::EdgeUse, use)) return skp_stopped();
    if (!use) break;
    if (list.size() >= kMaxLoopEdgeUses) return state.reader.over_limit(at, "edges in one loop", kMaxLoopEdgeUses);
    list.push(*use);
    const auto& uses = state.objects.edge_uses;
    if (*use >= uses.size() || uses[*use].loop_slot != slot) ++state.objects.counters.loop_mismatches;
  }
  state.objects.loops[slot].edge_uses = list.close();
  return slot;
}

SkpStep<std::uint32_t> read_face(SkpObjectReader& state, std::uint32_t, std::size_t entry) {
  const std::uint32_t slot = reserve_slot(state, state.objects.faces, SkpFace{}, entry);
  SkpFace face;
  if (!take_drawing_base(state, face.base) || !state.reader.read_into(face.plane)) return skp_stopped();
  const std::uint64_t count = QM_TRY(read_count(state.reader, "face loops", kMaxFaceLoops, 2));
  SkpSlotList list(state.objects.face_loops, state.open_lists);
  for (std::uint64_t i = 0; i < count; ++i) {
    SkpSlot loop;
    if (!take_ref(state, SkpClass::Loop, loop)) return skp_stopped();
    if (loop) list.push(*loop);
  }
  if (!take_ref(state, SkpClass::Material, face.back_material)) return skp_stopped();
  face.loops = list.close();
  state.objects.faces[slot] = face;
  return slot;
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
