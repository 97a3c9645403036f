/*
 * Reads styles, the style manager, text styles, watermarks, fonts and schema files. Styles are
 * kept as records; of watermarks, fonts and schema files only counters remain, and text styles are
 * read just to get past them. Even discarded values must be read at their exact size, because the
 * stream offers no way here to find the next record. For the same reason an unknown type or tag
 * ends the read, while an odd value in a known layout only warns.
 */
#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

constexpr std::uint32_t kWatermarkKey = 5001;
constexpr std::uint64_t kMaxWatermarks = 1'024;
constexpr std::size_t kMaxKeptStyleEntries = 4'096;
constexpr std::uint64_t kMaxSchemaFileBytes = 268'435'456;

SkpStep<SkpStyleValue> read_style_value(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::int32_t type = QM_TRY(state.reader.i32());
  switch (type) {
    case 1: return SkpStyleValue{QM_TRY(state.reader.u8()) != 0};
    case 3: return SkpStyleValue{QM_TRY(read_skp_string(state.reader))};
    // Three type codes share one integer layout, so the code is kept with the value to tell them
    // apart.
    case 4:
    case 5:
    case 6: return SkpStyleValue{SkpStyleInt{type, QM_TRY(state.reader.i32())}};
    case 7: return SkpStyleValue{QM_TRY(state.reader.f64())};
    default: return state.reader.unsupported(at, fmt::format("style value type {}", type));
  }
}

SkpStep<SkpStyleValue> read_stroke_value(SkpObjectReader& state) {
  QM_TRY(state.reader.skip(25));
  const std::uint64_t strokes_at = state.reader.pos();
  const std::int32_t strokes = QM_TRY(state.reader.i32());
  // Checked before the cast below, which would turn a negative count into a huge one.
  if (strokes < 0) return state.reader.damaged(strokes_at, fmt::format("negative stroke count {}", strokes));
  const std::uint64_t sizes = QM_TRY(read_count(state.reader, "stroke sizes", kMaxSkpListCount, 4));
  QM_TRY(state.reader.skip(sizes * 4));
  const std::uint64_t at = state.reader.pos();
  const std::uint64_t images = QM_TRY(read_count(state.reader, "stroke images", kMaxSkpListCount, 2));
  // One image is expected for each stroke in each size: 3 strokes in 4 sizes make 12. On a
  // mismatch the stored count still rules the loop, since it tells how many references follow. The
  // cast makes the product 64 bits wide.
  if (images != static_cast<std::uint64_t>(strokes) * sizes) {
    push_skp_warning(state, at, fmt::format("{} stroke images for {} × {} strokes", images, strokes, sizes));
  }
  for (std::uint64_t i = 0; i < images; ++i) QM_TRY(read_ref(state, SkpClass::Dib));
  ++state.objects.counters.stroke_values_read;
  return SkpStyleValue{SkpStyleStrokes{images}};
}

// Reads what follows an entry's key. The first four bytes are normally a tag that selects the
// layout, but under the watermark key the same bytes are a count. `at` is the start of the entry,
// where errors are reported.
SkpStep<SkpStyleValue> read_style_entry(SkpObjectReader& state, std::uint32_t key, std::uint64_t at) {
  const std::uint32_t tag = QM_TRY(state.reader.u32());
  if (key == kWatermarkKey) {
    const auto count = static_cast<std::int32_t>(tag);
    if (count < 0) return state.reader.damaged(at, fmt::format("negative watermark count {}", count));
    const auto n = static_cast<std::uint64_t>(count);
    // Besides the fixed limit, the count must fit the rest of the file at two bytes for each
    // reference: 1,000 watermarks need 2,000 bytes, so they stop here when 1,500 remain.
    if (n > kMaxWatermarks || n * 2 > state.reader.remaining()) {
      return state.reader.over_limit(at, "watermarks in a style", kMaxWatermarks);
    }
    for (std::uint64_t i = 0; i < n; ++i) QM_TRY(read_ref(state, SkpClass::Watermark));
    return SkpStyleValue{SkpStyleWatermarks{n}};
  }
  switch (tag) {
    case 0: return SkpStyleValue{SkpStyleNone{}};
    case 1: return read_style_value(state);
    case 2: return read_stroke_value(state);
    default: return state.reader.unsupported(at, fmt::format("style entry {} with tag {}", key, tag));
  }
}

}  // namespace

SkpStep<> read_style(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  SkpStyle style;
  const ByteView id = QM_TRY(state.reader.take(16));
  std::copy(id.begin(), id.end(), style.id.begin());
  QM_TRY(read_skp_string(state.reader));
  const std::uint64_t value_at = state.reader.pos();
  if (const std::uint32_t value = QM_TRY(state.reader.u32()); value != 3) {
    push_skp_warning(state, value_at, fmt::format("style value {}, expected 3", value));
  }
  style.name = QM_TRY(read_skp_string(state.reader));
  style.description = QM_TRY(read_skp_string(state.reader));
  const std::uint64_t count = QM_TRY(read_count(state.reader, "style entries", kMaxSkpListCount, 8));
  // The room is capped too, so a large count claims no more memory than the entries that can be
  // kept.
  style.entries.reserve(std::min<std::uint64_t>(count, kMaxKeptStyleEntries));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = state.reader.pos();
    const std::uint32_t key = QM_TRY(state.reader.u32());
    SkpStyleValue value = QM_TRY(read_style_entry(state, key, at));
    // Entries past the first 4,096 are still read, to keep the position right, and then dropped.
    if (style.entries.size() < kMaxKeptStyleEntries) style.entries.emplace_back(key, std::move(value));
  }
  ++state.objects.counters.styles_read;
  // Stored last, so a style that stops halfway leaves the slot untouched.
  state.objects.styles[slot] = std::move(style);
  return {};
}

SkpStep<> read_style_manager(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  // Another value here ends the read rather than warning, and so ends the whole tail.
  if (const std::uint16_t first = QM_TRY(state.reader.u16()); first != 0) {
    return state.reader.unsupported(at, fmt::format("style manager starts with {}, expected 0", first));
  }
  QM_TRY(read_entity_base(state));
  const std::uint64_t count = QM_TRY(read_count(state.reader, "styles", kMaxSkpListCount, 2));
  for (std::uint64_t i = 0; i < count; ++i) {
    // Null references are left out of `style_list`. Styles are added one by one, so those before a
    // stop are kept.
    if (const SkpSlot style = QM_TRY(read_ref(state, SkpClass::Style))) state.objects.style_list.push_back(*style);
  }
  // Either reference may be null, and neither is checked against `style_list`.
  state.objects.active_style = QM_TRY(read_ref(state, SkpClass::Style));
  state.objects.second_style = QM_TRY(read_ref(state, SkpClass::Style));
  return {};
}

// Moves past two groups of text settings. The fixed skips come to 4 + 57 + 18 = 79 bytes; class
// version 5 and later adds 1 + 4 bytes and a third font reference.
SkpStep<> read_text_styles(SkpObjectReader& state) {
  // Must come before the version is dereferenced below.
  if (!state.versions.text_style) {
    return state.reader.unsupported(state.reader.pos(), "the version map lacks CTextStyle (annotation styles)");
  }
  const bool newer = *state.versions.text_style >= 5;
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(4));
  QM_TRY(read_ref(state, SkpClass::Font));
  if (newer) QM_TRY(state.reader.skip(1));
  QM_TRY(state.reader.skip(57));
  QM_TRY(read_entity_base(state));
  QM_TRY(read_ref(state, SkpClass::Font));
  QM_TRY(state.reader.skip(18));
  if (newer) {
    QM_TRY(state.reader.skip(4));
    QM_TRY(read_ref(state, SkpClass::Font));
  }
  return {};
}

SkpStep<> read_watermark(SkpObjectReader& state) {
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(1));
  QM_TRY(read_skp_string(state.reader));
  // 29 bytes in all, written as the sizes of the separate fields.
  QM_TRY(state.reader.skip(4 + 4 + 5 + 8 + 8));
  QM_TRY(read_skp_string(state.reader));
  QM_TRY(read_ref(state, SkpClass::Dib));
  ++state.objects.counters.watermarks_read;
  return {};
}

SkpStep<> read_font(SkpObjectReader& state, std::uint32_t version) {
  QM_TRY(read_entity_base(state));
  QM_TRY(read_skp_string(state.reader));
  // Version 1 has 8 bytes more than the others.
  QM_TRY(state.reader.skip(version == 1 ? 15 : 7));
  ++state.objects.counters.fonts_read;
  return {};
}

SkpStep<> read_schema_file(SkpObjectReader& state) {
  QM_TRY(read_skp_string(state.reader));
  QM_TRY(read_skp_string(state.reader));
  const std::uint64_t at = state.reader.pos();
  const std::int32_t size = QM_TRY(state.reader.i32());
  // The sign is tested before the cast to unsigned, where -1 would become a huge size. A size
  // equal to the limit still passes.
  if (size < 0) return state.reader.damaged(at, fmt::format("negative schema file size {}", size));
  if (static_cast<std::uint64_t>(size) > kMaxSchemaFileBytes) {
    return state.reader.over_limit(at, "schema file size", kMaxSchemaFileBytes);
  }
  // The contents are passed over, not kept.
  QM_TRY(state.reader.skip(static_cast<std::uint64_t>(size)));
  ++state.objects.counters.schema_files_read;
  return {};
}

}  // namespace qm
