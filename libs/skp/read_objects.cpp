/*
 * Walks the stored object stream once, from the title to the end, and fills one `SkpObjects` as it
 * goes. The header part settles the class versions first, because the later layouts branch on
 * them, and ends with the root's entities. The tail part then reads scenes, axes, styles and
 * fonts. A failed step leaves its error in the shared reader, from which `read_skp_objects` takes
 * it: in the header part it fails the whole read, in the tail it becomes text beside the objects
 * already read.
 */
#include "skp/read_objects.h"

#include <array>

#include <fmt/format.h>

#include "base/text.h"
#include "skp/object_stream.h"
#include "skp/record_readers.h"

namespace qm {
namespace {

constexpr std::string_view kFileTitle = "SketchUp Model";
constexpr std::string_view kModelClass = "CSketchUpModel";
constexpr std::uint32_t kPreambleConstant = 1200;
constexpr std::uint64_t kMaxScenePages = 10'000;
constexpr std::uint64_t kAxesZeroBytes = 64;
constexpr std::uint64_t kTableReserveBytesPerObject = 16;

constexpr std::array<std::uint32_t, 5> kModelVersions{12, 18, 22, 24, 26};
constexpr std::array<std::uint32_t, 4> kRenderingOptionsVersions{28, 32, 35, 36};
constexpr std::array<std::uint32_t, 2> kEntityVersions{3, 5};
constexpr std::array<std::uint32_t, 2> kTextureVersions{4, 6};
constexpr std::array<std::uint32_t, 2> kBehaviorVersions{4, 5};
constexpr std::array<std::uint32_t, 2> kInstanceVersions{4, 5};

/// The model class's own name never shows in messages.
SkpStep<std::uint32_t> require_model_version(SkpReader& reader, const SkpVersionMap& map, std::uint64_t at) {
  SkpStep<std::uint32_t> version = require_class_version(reader, map, kModelClass, kModelVersions, at);
  if (!version) {
    // Only an unsupported version has its message rewritten, at the same position; other errors,
    // such as an early end, pass through as they are.
    if (const auto* e = std::get_if<SkpUnsupported>(&reader.error())) {
      return reader.unsupported(e->at, replace_all(e->message, kModelClass, "the model class"));
    }
  }
  return version;
}

SkpStep<ModelClassVersions> resolve_versions(SkpReader& r, const SkpVersionMap& map, std::uint64_t at) {
  ModelClassVersions v;
  v.model = QM_TRY(require_model_version(r, map, at));
  v.rendering_options = QM_TRY(require_class_version(r, map, "CRenderingOptions", kRenderingOptionsVersions, at));
  v.entity = QM_TRY(require_class_version(r, map, "CEntity", kEntityVersions, at));
  v.texture = QM_TRY(require_class_version(r, map, "CTexture", kTextureVersions, at));
  v.component_behavior = QM_TRY(require_class_version(r, map, "CComponentBehavior", kBehaviorVersions, at));
  v.component_instance = QM_TRY(require_class_version(r, map, "CComponentInstance", kInstanceVersions, at));
  // These two classes may be absent from the map without an error here. A missing text style stops
  // `read_text_styles` later, which costs only the tail; a missing style manager makes the tail
  // leave out that part.
  v.text_style = find_class_version(map, "CTextStyle");
  v.has_style_manager = find_class_version(map, "CSkpStyleManager").has_value();
  return v;
}

SkpStep<> read_model_header(SkpObjectReader& state) {
  SkpObjects& o = state.objects;
  SkpReader& r = state.reader;
  o.version_text = QM_TRY(skp_read_header(r));
  const ByteView header = QM_TRY(r.take(16));
  std::copy(header.begin(), header.end(), o.header_bytes.begin());
  QM_TRY(read_skp_string(r));
  o.header_value = QM_TRY(r.u32());

  // The start of the map is the position given with version errors, since one class's version has
  // no position of its own here.
  const std::uint64_t map_at = r.pos();
  state.version_map = QM_TRY(read_version_map(state));
  state.versions = QM_TRY(resolve_versions(r, state.version_map, map_at));
  const std::uint32_t model = state.versions.model;

  QM_TRY(r.skip(4));
  const std::uint64_t constant_at = r.pos();
  // A wrong constant stops the read, unlike the zero checks of the tail, which only warn.
  if (const std::uint32_t constant = QM_TRY(r.u32()); constant != kPreambleConstant) {
    return state.reader.damaged(constant_at, fmt::format("model preamble constant {} (expected 1200)", constant));
  }
  // The two skips add up: model 12 skips nothing, 18 to 24 skip 4 bytes, and 26 skips 12.
  if (model >= 18) QM_TRY(r.skip(4));
  if (model >= 26) QM_TRY(r.skip(8));
  o.thumbnail = QM_TRY(read_ref(state, SkpClass::Dib));
  // Model 18 skips 10 bytes here, 22 and 24 skip 14, and 26 skips 15.
  QM_TRY(r.skip(model < 22 ? 10 : model < 26 ? 14 : 15));
  QM_TRY(read_skp_string(r));
  // From version 22 on the option sets stand here; older models have them in the tail, where
  // `read_model_tail` reads them under the opposite test. The two conditions must stay
  // complementary.
  if (model >= 22) {
    QM_TRY(r.skip(4));
    QM_TRY(read_option_sets(state));
    QM_TRY(read_ref(state, SkpClass::AttributeContainer));
    QM_TRY(read_ref(state, SkpClass::Dib));
  }
  o.camera = QM_TRY(read_ref(state, SkpClass::Camera));
  QM_TRY(skip_rendering_options(state));
  QM_TRY(r.skip(8));
  QM_TRY(read_drawing_base(state));
  o.root = QM_TRY(read_entities(state));
  return {};
}

// Reads one number that is expected to be 0. Another value only adds a warning, so the step fails
// only when the number can't be read.
SkpStep<> read_tail_value(SkpObjectReader& state, std::string_view name) {
  const std::uint64_t at = state.reader.pos();
  if (const std::int32_t value = QM_TRY(state.reader.i32()); value != 0) {
    push_skp_warning(state, at, fmt::format("{} is {}, expected 0", name, value));
  }
  return {};
}

SkpStep<> read_scene_pages(SkpObjectReader& state) {
  SkpObjects& o = state.objects;
  const std::uint64_t count = QM_TRY(read_count(state.reader, "scene pages", kMaxScenePages, 2));
  // Stored before the pages are read, so that after a stop it can be compared with the length of
  // `scene_list`.
  o.declared_scenes = count;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = state.reader.pos();
    const SkpSlot page = QM_TRY(read_ref(state, SkpClass::ViewPage));
    // Every listed page must exist, whereas the selected page below may be null.
    if (!page) return state.reader.damaged(at, "null scene page in the page list");
    o.scene_list.push_back(*page);
  }
  const std::uint64_t at = state.reader.pos();
  if (const SkpSlot selected = QM_TRY(read_ref(state, SkpClass::ViewPage))) {
    // A selected page outside the list is reported and `selected_scene` is left unset, so a set
    // value is also found in `scene_list`.
    if (std::ranges::count(o.scene_list, *selected) > 0) {
      o.selected_scene = selected;
    } else {
      push_skp_warning(state, at, "the selected scene is not one of the listed scenes");
    }
  }
  // Reached only when the list and the selection were both read to their end.
  o.scenes_read = true;
  return {};
}

// Each result goes into `state.objects` as soon as it is read, so a stop halfway keeps what came
// before it. The order of the calls is the order of the stream and can't be changed.
SkpStep<> read_model_tail(SkpObjectReader& state) {
  SkpObjects& o = state.objects;
  SkpReader& r = state.reader;
  const std::uint32_t model = state.versions.model;
  o.active_section_plane = QM_TRY(read_ref(state, SkpClass::SectionPlane));
  o.shadow = QM_TRY(read_shadow_info(state));
  QM_TRY(read_entity_base(state));
  QM_TRY(read_scene_pages(state));
  o.axes = QM_TRY(read_axes(state));
  const std::uint64_t zeros_at = r.pos();
  const ByteView zeros = QM_TRY(r.take(kAxesZeroBytes));
  if (std::ranges::any_of(zeros, [](std::uint8_t b) { return b != 0; })) {
    push_skp_warning(state, zeros_at, "non-zero bytes in the 64 bytes after the model axes");
  }
  if (model < 22) {
    QM_TRY(r.skip(4));
    QM_TRY(read_option_sets(state));
  }
  QM_TRY(read_text_styles(state));
  QM_TRY(read_entity_base(state));
  const std::uint64_t fonts = QM_TRY(read_count(r, "fonts", kMaxSkpListCount, 2));
  // The references are dropped; the loop is there to move the reader past them.
  for (std::uint64_t i = 0; i < fonts; ++i) QM_TRY(read_ref(state, SkpClass::Font));
  // All that follows depends on the style manager: without it, even a model of version 22 or later
  // goes straight to the end check.
  if (state.versions.has_style_manager) {
    QM_TRY(read_style_manager(state));
    QM_TRY(r.skip(1));
    QM_TRY(read_entity_base(state));
    QM_TRY(read_tail_value(state, "the watermark-manager value"));
    if (model >= 22) {
      QM_TRY(read_tail_value(state, "the value after the watermark manager"));
      QM_TRY(r.skip(1));
      if (model >= 24) {
        const std::uint64_t files = QM_TRY(read_count(r, "schema files", kMaxSkpListCount, 2));
        for (std::uint64_t i = 0; i < files; ++i) QM_TRY(read_ref(state, SkpClass::SchemaZipFile));
      }
    }
  }
  // Leftover bytes are no error, but `tail_complete` is then not set.
  if (!r.at_end()) {
    push_skp_warning(state, r.pos(), fmt::format("{} byte(s) after the end of the model tail", r.remaining()));
  } else {
    o.tail_complete = true;
  }
  return {};
}

template <class List>
void cut_back(List& list, std::size_t length) {
  if (list.size() > length) list.resize(length);
}

}  // namespace

SkpStep<std::string> skp_read_header(SkpReader& reader) {
  // A readable first string with other text means a foreign file; a string that can't be read
  // keeps the reader's own error.
  if (QM_TRY(read_skp_string(reader)) != kFileTitle) return reader.stop(SkpNotSkp{});
  const std::string version = QM_TRY(read_skp_string(reader));
  // A view is trimmed at both ends, so "{1.2}" becomes "1.2". It points into `version`, hence the
  // copy on return.
  std::string_view text = version;
  while (text.starts_with('{')) text.remove_prefix(1);
  while (text.ends_with('}')) text.remove_suffix(1);
  return std::string(text);
}

SkpResult<SkpObjects> read_skp_objects(ByteView bytes, bool with_images) {
  SkpObjectReader state(bytes, with_images);
  // Room for the object table at once, which then grows at most once or twice: each object took more than a dozen
  // bytes of the file in the models met, so a file claims no more room than about half its own size.
  state.table.reserve(std::min<std::uint64_t>(bytes.size() / kTableReserveBytesPerObject, kMaxSkpObjects) + 1);
  if (!read_model_header(state)) return fail(state.reader.error());
  SkpObjects& o = state.objects;
  // One table entry is not counted as an object, here and in `object_count` below.
  o.root_object_count = state.table.size() - 1;
  o.root_end = state.reader.pos();
  // The lengths at the end of the root. Objects that the tail adds to these four lists are cut off
  // again below, whether the tail succeeded or not: with 10 definitions here and 12 after the
  // tail, 10 remain.
  const std::size_t definitions = o.definitions.size();
  const std::size_t instances = o.instances.size();
  const std::size_t layers = o.layers.size();
  const std::size_t materials = o.materials.size();
  // A stream that ends right after the root is accepted: it gets no tail error, and
  // `tail_complete` is not set.
  if (!state.reader.at_end()) {
    if (!read_model_tail(state)) o.tail_error = fmt_skp_error(state.reader.error());
  }
  cut_back(o.definitions, definitions);
  cut_back(o.instances, instances);
  cut_back(o.layers, layers);
  cut_back(o.materials, materials);
  // Counted after the tail, so it includes the table entries the tail added, even those whose
  // records were just cut off.
  o.object_count = state.table.size() - 1;
  o.end_position = state.reader.pos();
  o.version_map = std::move(state.version_map);
  // The move must be spelled out, since a member of a local object is not moved implicitly on
  // return.
  return std::move(state.objects);
}

}  // namespace qm
