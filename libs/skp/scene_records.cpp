/*
 * Reads cameras, scene pages, shadow settings and axes, and steps over the rendering options. The
 * model's header and tail use the same shadow, axes and options readers as a scene does, so a
 * change to one of them affects both. A scene page is stored in two stages: its header as soon as
 * it is known, the rest when the whole record has been read.
 */
#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

constexpr std::uint64_t kCameraOnlyZeroBytes = 8;

// Reads a counted list of references to one class. Null references are left out, so the result can
// be shorter than the stored count.
SkpStep<std::vector<std::uint32_t>> read_slots(SkpObjectReader& state, std::string_view what, SkpClass kind) {
  const std::uint64_t count = QM_TRY(read_count(state.reader, what, kMaxSkpListCount, 2));
  std::vector<std::uint32_t> slots;
  slots.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (const SkpSlot slot = QM_TRY(read_ref(state, kind))) slots.push_back(*slot);
  }
  return slots;
}

SkpStep<SkpSceneProperties> read_scene_properties(SkpObjectReader& state) {
  SkpSceneProperties properties;
  QM_TRY(skip_rendering_options(state));
  properties.style = QM_TRY(read_ref(state, SkpClass::Style));
  properties.shadow = QM_TRY(read_shadow_info(state));
  properties.byte_after_shadow = QM_TRY(state.reader.u8());
  properties.axes = QM_TRY(read_axes(state));
  properties.flag_after_axes = QM_TRY(state.reader.u8()) != 0;
  const std::uint64_t hidden = QM_TRY(read_count(state.reader, "hidden entities", kMaxSkpListCount, 2));
  properties.hidden_entities.reserve(hidden);
  for (std::uint64_t i = 0; i < hidden; ++i) {
    // Hidden entities can be of different classes, so the kind is kept beside the slot; a slot
    // alone would not say which list it belongs to. Null references are dropped.
    if (const std::optional<SkpRef> ref = QM_TRY(read_object(state))) {
      properties.hidden_entities.emplace_back(ref->slot, ref->kind);
    }
  }
  properties.hidden_layers = QM_TRY(read_slots(state, "hidden layers", SkpClass::Layer));
  properties.active_section_planes = QM_TRY(read_slots(state, "active section planes", SkpClass::SectionPlane));
  return properties;
}

}  // namespace

// The size comes from the version of the options class, plus one byte from model version 26 on:
// options 28 in model 12 take 150 bytes, options 36 in model 26 take 216 + 1 = 217. A wrong size
// would misalign everything read after it.
SkpStep<> skip_rendering_options(SkpObjectReader& state) {
  std::uint64_t size = 0;
  switch (state.versions.rendering_options) {
    case 28: size = 150; break;
    case 32: size = 189; break;
    case 35: size = 197; break;
    // Stands for version 36, the one other version that `resolve_versions` lists.
    default: size = 216; break;
  }
  if (state.versions.model >= 26) ++size;
  return state.reader.skip(size);
}

SkpStep<> read_camera(SkpObjectReader& state, std::uint32_t slot, std::uint32_t version) {
  SkpCamera camera;
  camera.eye = QM_TRY(read_vec3(state.reader));
  camera.target = QM_TRY(read_vec3(state.reader));
  camera.up = QM_TRY(read_vec3(state.reader));
  QM_TRY(state.reader.skip(16));
  camera.perspective = QM_TRY(state.reader.u8()) != 0;
  camera.fov = QM_TRY(state.reader.f64());
  camera.ortho_height = QM_TRY(state.reader.f64());
  QM_TRY(state.reader.skip(34));
  QM_TRY(read_skp_string(state.reader));
  // Only this version has the extra bytes; the test is for equality, not for a minimum.
  if (version == 5) QM_TRY(state.reader.skip(25));
  state.objects.cameras[slot] = camera;
  return {};
}

SkpStep<> read_view_page(SkpObjectReader& state, std::uint32_t slot, std::uint32_t version) {
  QM_TRY(read_entity_base(state));
  SkpScene header;
  header.name = QM_TRY(read_skp_string(state.reader));
  header.description = QM_TRY(read_skp_string(state.reader));
  const std::uint64_t flags_at = state.reader.pos();
  header.property_flags = QM_TRY(state.reader.u32());
  header.camera = QM_TRY(read_ref(state, SkpClass::Camera));
  header.header_read = true;
  // Stored already, so that a stop further down still leaves the name, description, flags and
  // camera, with `header_read` set and `complete` not.
  state.objects.scenes[slot] = header;

  // The remaining values wait in locals until the record has been read to its end, so a scene
  // never holds half of them.
  std::optional<SkpSceneProperties> properties;
  if (header.property_flags == kSkpCameraOnly) {
    const std::uint64_t at = state.reader.pos();
    const ByteView zeros = QM_TRY(state.reader.take(kCameraOnlyZeroBytes));
    if (std::ranges::any_of(zeros, [](std::uint8_t b) { return b != 0; })) {
      push_skp_warning(state, at, "non-zero bytes in a camera-only scene");
    }
  } else if (header.property_flags == kSkpAllProperties) {
    properties = QM_TRY(read_scene_properties(state));
  } else {
    // The flags decide what follows, so the reader can't find the next field for other values. The
    // error points back at the flags, not at the current position.
    return state.reader.unsupported(
        flags_at, fmt::format("scene property flags 0x{:X} (only 1 and 0xFFFF are specified)", header.property_flags));
  }
  const bool include_in_animation = QM_TRY(state.reader.u8()) != 0;
  // Version 9 alone has this byte, while the trailer below starts with version 11.
  if (version == 9) QM_TRY(state.reader.skip(1));
  const double transition_time = QM_TRY(state.reader.f64());
  const double delay_time = QM_TRY(state.reader.f64());
  if (version >= 11) {
    const std::uint64_t at = state.reader.pos();
    const std::uint16_t trailer = QM_TRY(state.reader.u16());
    if (trailer != 0) push_skp_warning(state, at, fmt::format("scene trailer value {}, expected 0", trailer));
  }
  std::optional<SkpImage> image;
  if (version == 12) {
    QM_TRY(state.reader.skip(1));
    const std::uint64_t at = state.reader.pos();
    const std::uint8_t flag = QM_TRY(state.reader.u8());
    // The flag is 0 for no image and 1 for an image after one more byte; other values stop the
    // read, as what follows them is unknown.
    if (flag == 1) {
      QM_TRY(state.reader.skip(1));
      image = QM_TRY(read_scene_image(state));
    } else if (flag != 0) {
      return state.reader.unsupported(at, fmt::format("scene thumbnail flag {}", flag));
    }
  }
  // Looked up by slot only now: the nested reads above work on the same `state.objects` and can
  // add to its lists, which may invalidate a reference taken earlier.
  SkpScene& scene = state.objects.scenes[slot];
  scene.properties = std::move(properties);
  scene.include_in_animation = include_in_animation;
  scene.transition_time = transition_time;
  scene.delay_time = delay_time;
  scene.image = std::move(image);
  scene.complete = true;
  return {};
}

SkpStep<SkpShadowInfo> read_shadow_info(SkpObjectReader& state) {
  SkpShadowInfo info;
  QM_TRY(read_entity_base(state));
  info.time = QM_TRY(state.reader.u32());
  info.byte_after_time = QM_TRY(state.reader.u8());
  info.city = QM_TRY(read_skp_string(state.reader));
  info.country = QM_TRY(read_skp_string(state.reader));
  info.longitude = QM_TRY(state.reader.f64());
  info.latitude = QM_TRY(state.reader.f64());
  info.time_zone = QM_TRY(state.reader.f64());
  info.north = QM_TRY(read_vec3(state.reader));
  // The first four flags are consecutive bytes; the fifth comes only after the light and dark
  // values.
  for (std::size_t i = 0; i < 4; ++i) info.flags[i] = QM_TRY(state.reader.u8()) != 0;
  info.light = QM_TRY(state.reader.i32());
  info.dark = QM_TRY(state.reader.i32());
  info.flags[4] = QM_TRY(state.reader.u8()) != 0;
  return info;
}

SkpStep<SkpAxes> read_axes(SkpObjectReader& state) {
  QM_TRY(read_drawing_base(state));
  SkpAxes axes;
  axes.origin = QM_TRY(read_vec3(state.reader));
  axes.xaxis = QM_TRY(read_vec3(state.reader));
  axes.yaxis = QM_TRY(read_vec3(state.reader));
  axes.zaxis = QM_TRY(read_vec3(state.reader));
  return axes;
}

}  // namespace qm
