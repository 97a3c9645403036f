#include <cmath>

#include "skp/record_readers.h"

namespace qm {
namespace {

constexpr std::uint64_t kMaxLoopEdgeUses = 1'048'576;
constexpr std::uint64_t kMaxFaceLoops = 65'536;
constexpr std::uint64_t kMaxKeptPins = 64;
constexpr std::uint64_t kMaxPins = 67'108'864;

SkpResult<std::vector<std::array<double, 4>>> read_pins(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::uint32_t count = QM_TRY(state.reader.u32());
  if (std::uint64_t{count} * 32 > state.reader.remaining()) return skp_limit(at, "texture pins", kMaxPins);
  std::vector<std::array<double, 4>> pins;
  pins.reserve(std::min<std::uint64_t>(count, kMaxKeptPins));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::array<double, 4> pin{};
    for (double& value : pin) value = QM_TRY(state.reader.f64());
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

SkpResult<> read_vertex(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  const Vec3 point = QM_TRY(read_vec3(state.reader));
  state.objects.vertices[slot] = point;
  return {};
}

SkpResult<> read_edge(SkpObjectReader& state, std::uint32_t slot) {
  SkpEdge edge;
  edge.base = QM_TRY(read_drawing_base(state));
  edge.start = QM_TRY(read_ref(state, SkpClass::Vertex));
  edge.end = QM_TRY(read_ref(state, SkpClass::Vertex));
  edge.curve = QM_TRY(read_ref(state, SkpClass::Curve, SkpClass::ArcCurve));
  state.objects.edges[slot] = edge;
  return {};
}

SkpResult<> read_edge_use(SkpObjectReader& state, std::uint32_t slot) {
  SkpEdgeUse use;
  QM_TRY(read_entity_base(state));
  use.edge = QM_TRY(read_ref(state, SkpClass::Edge));
  use.reversed = QM_TRY(state.reader.u8()) != 0;
  use.loop_slot = QM_TRY(read_ref(state, SkpClass::Loop));
  state.objects.edge_uses[slot] = use;
  return {};
}

SkpResult<> read_loop(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(2));
  SkpLoop loop;
  // Most loops are triangles and quads.
  loop.edge_uses.reserve(4);
  while (true) {
    const std::uint64_t at = state.reader.pos();
    const SkpSlot use = QM_TRY(read_ref(state, SkpClass::EdgeUse));
    if (!use) break;
    if (loop.edge_uses.size() >= kMaxLoopEdgeUses) return skp_limit(at, "edges in one loop", kMaxLoopEdgeUses);
    loop.edge_uses.push_back(*use);
    const auto& uses = state.objects.edge_uses;
    if (*use >= uses.size() || uses[*use].loop_slot != slot) ++state.objects.counters.loop_mismatches;
  }
  state.objects.loops[slot] = std::move(loop);
  return {};
}

SkpResult<> read_face(SkpObjectReader& state, std::uint32_t slot) {
  SkpFace face;
  face.base = QM_TRY(read_drawing_base(state));
  for (double& value : face.plane) value = QM_TRY(state.reader.f64());
  const std::uint64_t count = QM_TRY(read_count(state.reader, "face loops", kMaxFaceLoops, 2));
  face.loops.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (const SkpSlot loop = QM_TRY(read_ref(state, SkpClass::Loop))) face.loops.push_back(*loop);
  }
  face.back_material = QM_TRY(read_ref(state, SkpClass::Material));
  state.objects.faces[slot] = std::move(face);
  return {};
}

SkpResult<> read_curve(SkpObjectReader& state, std::uint32_t slot, bool is_arc) {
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

SkpResult<> read_face_texture_coords(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(4));
  SkpFaceTextureCoords coords;
  for (double& value : coords.front.coords) value = QM_TRY(state.reader.f64());
  for (double& value : coords.back.coords) value = QM_TRY(state.reader.f64());
  coords.front.pins = QM_TRY(read_pins(state));
  coords.back.pins = QM_TRY(read_pins(state));
  coords.front.kind = QM_TRY(state.reader.i32());
  coords.back.kind = QM_TRY(state.reader.i32());
  ++state.objects.counters.texture_coords_read;
  if (all_finite(coords.front) && all_finite(coords.back)) state.objects.texture_coords[slot] = std::move(coords);
  return {};
}

}  // namespace qm
