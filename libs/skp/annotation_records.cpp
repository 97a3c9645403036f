/*
 * Decodes text, dimension, guide and section plane records by consuming their fields strictly in
 * stored order from the shared reader in `state`. Values that are not kept still have to be read
 * or skipped, since each later field is found only by the position the earlier ones leave. Texts,
 * guides and section planes go into the list entry at `slot`, which must already exist; dimensions
 * are only counted.
 */
#include "skp/record_readers.h"

namespace qm {
namespace {

SkpStep<> read_dimension_end(SkpObjectReader& state) {
  QM_TRY(state.reader.skip(8));
  QM_TRY(read_vec3(state.reader));
  QM_TRY(read_object(state));
  QM_TRY(state.reader.skip(2));
  const std::uint64_t path = QM_TRY(read_count(state.reader, "instance path", kMaxSkpListCount, 2));
  // The path's objects follow the one read before the count, so a count of 3 makes four objects
  // for this end.
  for (std::uint64_t i = 0; i < path; ++i) QM_TRY(read_object(state));
  return state.reader.skip(4);
}

SkpStep<> read_dimension_head(SkpObjectReader& state) {
  QM_TRY(read_drawing_base(state));
  QM_TRY(read_skp_string(state.reader));
  QM_TRY(read_ref(state, SkpClass::Font));
  return state.reader.skip(5);
}

}  // namespace

SkpStep<> read_text(SkpObjectReader& state, std::uint32_t slot) {
  // Built locally and stored last, so a failed read leaves the slot unchanged.
  SkpText text;
  text.base = QM_TRY(read_drawing_base(state));
  QM_TRY(read_ref(state, SkpClass::Font));
  QM_TRY(state.reader.skip(24));
  QM_TRY(read_vec3(state.reader));
  QM_TRY(read_object(state));
  QM_TRY(state.reader.skip(10));
  text.point = QM_TRY(read_vec3(state.reader));
  text.offset = QM_TRY(read_vec3(state.reader));
  QM_TRY(state.reader.skip(15));
  text.text = QM_TRY(read_skp_string(state.reader));
  QM_TRY(state.reader.skip(5));
  state.objects.texts[slot] = std::move(text);
  return {};
}

SkpStep<> read_linear_dimension(SkpObjectReader& state) {
  QM_TRY(read_dimension_head(state));
  QM_TRY(read_dimension_end(state));
  QM_TRY(read_dimension_end(state));
  QM_TRY(state.reader.skip(72));
  ++state.objects.counters.dimensions_read;
  return {};
}

SkpStep<> read_radial_dimension(SkpObjectReader& state) {
  QM_TRY(read_dimension_head(state));
  QM_TRY(read_object(state));
  QM_TRY(state.reader.skip(17));
  ++state.objects.counters.dimensions_read;
  return {};
}

SkpStep<> read_guide_line(SkpObjectReader& state, std::uint32_t slot) {
  // Consumed but dropped, unlike in `read_text`: a stored guide line carries no layer or material.
  QM_TRY(read_drawing_base(state));
  SkpGuideLine line;
  line.point = QM_TRY(read_vec3(state.reader));
  line.direction = QM_TRY(read_vec3(state.reader));
  line.value1 = QM_TRY(state.reader.f64());
  line.value2 = QM_TRY(state.reader.f64());
  QM_TRY(state.reader.skip(4));
  state.objects.guide_lines[slot] = line;
  return {};
}

SkpStep<> read_guide_point(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_drawing_base(state));
  const Vec3 point = QM_TRY(read_vec3(state.reader));
  // The second vector is read only to move past it.
  QM_TRY(read_vec3(state.reader));
  QM_TRY(state.reader.skip(1));
  state.objects.guide_points[slot] = {point};
  return {};
}

SkpStep<> read_section_plane(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_drawing_base(state));
  SkpSectionPlane plane;
  for (double& value : plane.plane) value = QM_TRY(state.reader.f64());
  state.objects.section_planes[slot] = plane;
  return {};
}

}  // namespace qm
