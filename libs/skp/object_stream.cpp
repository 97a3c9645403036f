/*
 * Turns the tagged object stream into typed slots. A tag is null, refers to an object met before,
 * or opens a new object of a class that is already in the table or defined on the spot. Classes
 * and objects share one table in `SkpObjectReader`, numbered in the order they appear, so one
 * entry too many or too few would misdirect later tags. A new object gets its entry first, then
 * `kBodyReaders` picks the reader of its body by class. The version map comes before other
 * objects, because it can override the schema a class definition states.
 */
#include "skp/object_stream.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

// A class name as stored in the stream, with the schema versions accepted for it. A row's position
// is the numeric value of its `SkpClass`, which the casts between index and class below depend on.
struct ClassRow {
  std::string_view name;
  std::initializer_list<std::uint32_t> versions;
};

// In the order of `SkpClass`.
const std::array<ClassRow, kSkpClassCount> kClasses{{
    {"CVersionMap", {0}},
    {"CDib", {2, 3}},
    {"CCamera", {4, 5}},
    {"CThumbnail", {1}},
    {"CAttributeContainer", {0}},
    {"CAttributeNamed", {0, 1}},
    {"CFaceTextureCoords", {4}},
    {"CMaterial", {12}},
    {"CLayer", {2}},
    {"CVertex", {0}},
    {"CEdge", {2}},
    {"CEdgeUse", {1}},
    {"CLoop", {1}},
    {"CFace", {3}},
    {"CCurve", {4}},
    {"CArcCurve", {1, 2, 3}},
    {"CComponentDefinition", {10}},
    {"CComponentInstance", {4, 5}},
    {"CGroup", {1}},
    {"CImage", {1}},
    {"CRelationship", {0}},
    {"CText", {9}},
    {"CDimensionLinear", {4, 5, 6}},
    {"CDimensionRadial", {2}},
    {"CConstructionLine", {1}},
    {"CConstructionPoint", {0}},
    {"CSectionPlane", {2}},
    {"CSkFont", {0, 1}},
    {"CViewPage", {9, 11, 12}},
    {"CSkpStyle", {1}},
    {"CWatermark", {1}},
    {"CSchemaZipFile", {1}},
}};

constexpr std::string_view kVersionMapEnd = "End-Of-Version-Map";

/// At most 64 bytes of a stored class name, with anything but printable ASCII as "?".
std::string shown_class_name(ByteView name) {
  std::string shown;
  for (const std::uint8_t byte : name.first(std::min<std::size_t>(name.size(), 64))) {
    shown.push_back(byte >= 0x21 && byte <= 0x7E ? static_cast<char>(byte) : '?');
  }
  return shown;
}

/// Reserves the slot of a new object of class `K` and reads its body; the slot. Classes without a list take slot 0.
template <SkpClass K>
SkpStep<std::uint32_t> read_body(SkpObjectReader& state, std::uint32_t version, std::size_t entry) {
  SkpObjects& o = state.objects;
  // The slot is taken before the body is read, so an object nested in that body gets a later slot
  // in the same list than the one enclosing it.
  const auto reserve = [&] [[gnu::always_inline]] (auto& list, auto placeholder) {
    return reserve_slot(state, list, std::move(placeholder), entry);
  };
  using enum SkpClass;
  std::uint32_t slot = 0;
  // Starts out as success and stays so for a class without a branch below. `VersionMap` has none,
  // but `read_new_object` refuses it before the dispatch; the geometry classes have none because
  // `body_reader` sends them to their own functions.
  SkpStep<> read;
  if constexpr (K == Dib) {
    read = read_dib(state, slot = reserve(o.images, std::optional<SkpImage>{}));
  } else if constexpr (K == Camera) {
    read = read_camera(state, slot = reserve(o.cameras, SkpCamera{}), version);
  } else if constexpr (K == Thumbnail) {
    read = read_thumbnail(state);
  } else if constexpr (K == AttributeContainer) {
    read = read_attribute_container(state, slot = reserve(o.attribute_containers, SkpSlot{}));
  } else if constexpr (K == AttributeNamed) {
    read = read_attribute_named(state, version);
  } else if constexpr (K == FaceTextureCoords) {
    read = read_face_texture_coords(state, slot = reserve(o.texture_coords, std::optional<SkpFaceTextureCoords>{}));
  } else if constexpr (K == Material) {
    read = read_material(state, slot = reserve(o.materials, SkpMaterial{}));
  } else if constexpr (K == Layer) {
    read = read_layer(state, slot = reserve(o.layers, SkpLayer{}));
  } else if constexpr (K == Curve || K == ArcCurve) {
    // Both curve classes share one list, and the flag tells the reader which of the two bodies
    // follows.
    read = read_curve(state, slot = reserve(o.curves, SkpCurve{}), K == ArcCurve);
  } else if constexpr (K == ComponentDefinition) {
    read = read_definition(state, slot = reserve(o.definitions, SkpDefinition{}));
  } else if constexpr (K == ComponentInstance) {
    // Instances, groups and images share `instances` and one reader; here only the kind set in the
    // placeholder tells them apart.
    read = read_instance(state, slot = reserve(o.instances, SkpInstance{.kind = SkpInstanceKind::Instance}));
  } else if constexpr (K == Group) {
    read = read_instance(state, slot = reserve(o.instances, SkpInstance{.kind = SkpInstanceKind::Group}));
  } else if constexpr (K == Image) {
    read = read_instance(state, slot = reserve(o.instances, SkpInstance{.kind = SkpInstanceKind::Image}));
  } else if constexpr (K == Relationship) {
    read = read_relationship(state);
  } else if constexpr (K == Text) {
    read = read_text(state, slot = reserve(o.texts, SkpText{}));
  } else if constexpr (K == DimensionLinear) {
    read = read_linear_dimension(state);
  } else if constexpr (K == DimensionRadial) {
    read = read_radial_dimension(state);
  } else if constexpr (K == ConstructionLine) {
    read = read_guide_line(state, slot = reserve(o.guide_lines, SkpGuideLine{}));
  } else if constexpr (K == ConstructionPoint) {
    read = read_guide_point(state, slot = reserve(o.guide_points, SkpGuidePoint{}));
  } else if constexpr (K == SectionPlane) {
    read = read_section_plane(state, slot = reserve(o.section_planes, SkpSectionPlane{}));
  } else if constexpr (K == Font) {
    read = read_font(state, version);
  } else if constexpr (K == ViewPage) {
    read = read_view_page(state, slot = reserve(o.scenes, SkpScene{}), version);
  } else if constexpr (K == Style) {
    read = read_style(state, slot = reserve(o.styles, SkpStyle{}));
  } else if constexpr (K == Watermark) {
    read = read_watermark(state);
  } else if constexpr (K == SchemaZipFile) {
    read = read_schema_file(state);
  }
  QM_TRY(read);
  return slot;
}

using BodyReader = SkpStep<std::uint32_t> (*)(SkpObjectReader&, std::uint32_t version, std::size_t entry);

/// The geometry records, which a file holds by the hundred thousand, reserve their own slots: one call less for each.
template <SkpClass K>
constexpr BodyReader body_reader() {
  using enum SkpClass;
  if constexpr (K == Vertex) return &read_vertex;
  if constexpr (K == Edge) return &read_edge;
  if constexpr (K == EdgeUse) return &read_edge_use;
  if constexpr (K == Loop) return &read_loop;
  if constexpr (K == Face) return &read_face;
  return &read_body<K>;
}

template <std::size_t... I>
constexpr std::array<BodyReader, kSkpClassCount> body_readers(std::index_sequence<I...>) {
  return {body_reader<static_cast<SkpClass>(I)>()...};
}

/// By class, in the order of `SkpClass`.
constexpr auto kBodyReaders = body_readers(std::make_index_sequence<kSkpClassCount>{});

// Returns a bare `std::unexpected`, which converts to a `SkpStep` of whatever value type the
// caller has. Being out of line keeps the formatting of errors away from the inlined fast path.
[[gnu::cold, gnu::noinline]] std::unexpected<SkpStopped> too_many_objects(SkpObjectReader& state, std::uint64_t at) {
  return state.reader.over_limit(at, "objects", kMaxSkpObjects);
}

// The size is tested before the push, so the table never grows past `kMaxSkpObjects` entries
// through here. Class entries count towards that limit as well as objects.
[[gnu::always_inline]] inline SkpStep<> append_entry(SkpObjectReader& state, SkpTableEntry entry, std::uint64_t at) {
  if (state.table.size() > kMaxSkpObjects - 1) return too_many_objects(state, at);
  state.table.push_back(entry);
  return {};
}

[[gnu::cold, gnu::noinline]] std::unexpected<SkpStopped> not_a_class(SkpObjectReader& state, std::uint64_t index,
                                                                     std::uint64_t at) {
  if (index >= state.table.size()) {
    return state.reader.damaged(at, fmt::format("object tag names class {} beyond the object table", index));
  }
  return state.reader.damaged(at, fmt::format("object tag names entry {}, which is not a class", index));
}

/// A new object of the class defined by table entry `index`.
[[gnu::always_inline]] inline SkpStep<SkpTagNew> class_tag(SkpObjectReader& state, std::uint64_t index,
                                                           std::uint64_t at) {
  if (index >= state.table.size() || state.table[index].type != SkpTableEntry::Type::Class) {
    return not_a_class(state, index, at);
  }
  // A copy, not a reference: the append below can reallocate the table and would leave a reference
  // dangling.
  const SkpTableEntry entry = state.table[index];
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Object, entry.kind, 0}, at));
  // For a class entry `value` is its schema version. The last index is that of the object entry
  // just appended, which the body reader needs to tie its slot to the table.
  return SkpTagNew{entry.kind, entry.value, state.table.size() - 1, at};
}

// Resolves a reference to an earlier entry. An object is in the table before its body is read, so
// a nested object may also refer to one that is still being read.
SkpStep<SkpTag> object_tag(SkpObjectReader& state, std::uint64_t index, std::uint64_t at) {
  if (index >= state.table.size()) {
    return state.reader.damaged(
        at, fmt::format("reference to object {} beyond the object table ({})", index, state.table.size()));
  }
  const SkpTableEntry entry = state.table[index];
  switch (entry.type) {
    case SkpTableEntry::Type::Null: return SkpTag{SkpTagNull{}};
    case SkpTableEntry::Type::Class: return state.reader.damaged(at, fmt::format("reference to class entry {}", index));
    case SkpTableEntry::Type::Object: return SkpTag{SkpTagExisting{{entry.kind, entry.value}}};
  }
  return SkpTag{SkpTagNull{}};
}

// Reads a class definition and opens its first object, which adds two entries. With 10 entries in
// the table, the class becomes entry 10 and the object entry 11, and later objects of the class
// can be opened with the tag 0x800A.
SkpStep<SkpTagNew> new_class_tag(SkpObjectReader& state, std::uint64_t at) {
  const std::uint16_t schema = QM_TRY(state.reader.u16());
  const std::uint16_t length = QM_TRY(state.reader.u16());
  const ByteView stored = QM_TRY(state.reader.take(length));
  const std::optional<SkpClass> kind = class_from_name(text_of(stored));
  if (!kind) return state.reader.unsupported(at, fmt::format("unknown class {}", shown_class_name(stored)));
  const std::string_view name = skp_class_name(*kind);
  std::uint32_t version = schema;
  // The version map wins over the schema in the tag. A mapped version that does not fit in 16 bits
  // is ignored, and the schema stands.
  if (const auto mapped = find_class_version(state.version_map, name); mapped && *mapped < 65'536) version = *mapped;
  if (!class_version_supported(*kind, version)) {
    return state.reader.unsupported(at, fmt::format("{} schema {}", name, version));
  }
  if (++state.classes > kMaxSkpClasses) return state.reader.over_limit(at, "classes", kMaxSkpClasses);
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Class, *kind, version}, at));
  // Index 0x7FFF has no short form, since 0x8000 | 0x7FFF is 0xFFFF, the tag of a new class.
  // Classes from there on can only be named by the long form.
  if (const std::size_t index = state.table.size() - 1; index < 0x7FFF) {
    std::uint16_t& tag = state.short_class_tags[static_cast<std::size_t>(*kind)];
    // When a class is defined more than once, the tag of its first definition is kept.
    if (tag == 0) tag = static_cast<std::uint16_t>(0x8000u | index);
  }
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Object, *kind, 0}, at));
  return SkpTagNew{*kind, version, state.table.size() - 1, at};
}

/// The body of a new object, once its tag is read.
[[gnu::always_inline]] inline SkpStep<SkpRef> read_new_object(SkpObjectReader& state, const SkpTagNew& fresh) {
  // Bodies read nested objects by recursion, so this bounds the use of the call stack by the
  // file's data.
  if (state.depth >= kMaxSkpObjectDepth) {
    return state.reader.over_limit(fresh.at, "object nesting depth", kMaxSkpObjectDepth);
  }
  // `read_version_map` handles the one map itself and does not come through here, so a map that
  // does is out of place.
  if (fresh.kind == SkpClass::VersionMap) return state.reader.damaged(state.reader.pos(), "a second version map");
  ++state.depth;
  // The result is held back and unwrapped only after the decrement. With `QM_TRY` on this call, a
  // failed body would return early and leave `depth` one too high.
  const SkpStep<std::uint32_t> slot =
      kBodyReaders[static_cast<std::size_t>(fresh.kind)](state, fresh.version, fresh.entry);
  --state.depth;
  return SkpRef{fresh.kind, QM_TRY(slot)};
}

}  // namespace

std::string_view skp_class_name(SkpClass kind) { return kClasses[static_cast<std::size_t>(kind)].name; }

std::optional<SkpClass> class_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kClasses.size(); ++i) {
    if (kClasses[i].name == name) return static_cast<SkpClass>(i);
  }
  return std::nullopt;
}

bool class_version_supported(SkpClass kind, std::uint32_t version) {
  return std::ranges::count(kClasses[static_cast<std::size_t>(kind)].versions, version) > 0;
}

// A linear search in stored order: of duplicate names the first counts.
std::optional<std::uint32_t> find_class_version(const SkpVersionMap& map, std::string_view name) {
  for (const auto& [entry, version] : map) {
    if (entry == name) return version;
  }
  return std::nullopt;
}

// Stricter than the lookup in `new_class_tag`: there is no schema to fall back on, so a name the
// map lacks is an error. `at` is only the position the error reports.
SkpStep<std::uint32_t> require_class_version(SkpReader& reader, const SkpVersionMap& map, std::string_view name,
                                             std::span<const std::uint32_t> allowed, std::uint64_t at) {
  const std::optional<std::uint32_t> version = find_class_version(map, name);
  if (!version) return reader.unsupported(at, fmt::format("version map lacks {}", name));
  if (std::ranges::count(allowed, *version) == 0) {
    return reader.unsupported(at, fmt::format("{} schema {}", name, *version));
  }
  return *version;
}

// Must run at the very place the map is stored. Its tag goes through `read_object_tag` like others
// and so leaves a class and an object entry in the table, which the indices in later tags count.
SkpStep<SkpVersionMap> read_version_map(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const SkpTag tag = QM_TRY(read_object_tag(state));
  const auto* fresh = std::get_if<SkpTagNew>(&tag);
  if (!fresh || fresh->kind != SkpClass::VersionMap) return state.reader.damaged(at, "missing version map");
  SkpVersionMap map;
  while (true) {
    std::string name = QM_TRY(read_skp_string(state.reader));
    const std::uint32_t version = QM_TRY(state.reader.u32());
    // The end marker has a version field too. It is read before this test, so that the stream
    // stands behind it when the loop ends.
    if (name == kVersionMapEnd) break;
    map.emplace_back(std::move(name), version);
    if (map.size() >= kMaxSkpVersionMapEntries) {
      return state.reader.over_limit(state.reader.pos(), "version map entries", kMaxSkpVersionMapEntries);
    }
  }
  return map;
}

// Decodes the 16-bit tag, and the 32-bit value behind it in the long form. 0x0005 refers to object
// entry 5, and 0x8005 opens an object of class entry 5. 0x7FFF followed by 0x80008000 opens an
// object of class entry 32768, which the short form cannot express.
SkpStep<SkpTag> read_object_tag(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::uint16_t tag = QM_TRY(state.reader.u16());
  if (tag == 0) return SkpTag{SkpTagNull{}};
  if (tag == 0x7FFF) {
    const std::uint32_t value = QM_TRY(state.reader.u32());
    if (value & 0x8000'0000u) return SkpTag{QM_TRY(class_tag(state, value & 0x7FFF'FFFFu, at))};
    return object_tag(state, value, at);
  }
  // Must precede the next test, because 0xFFFF also has the top bit set and would be taken for
  // class entry 0x7FFF.
  if (tag == 0xFFFF) return SkpTag{QM_TRY(new_class_tag(state, at))};
  if (tag & 0x8000u) return SkpTag{QM_TRY(class_tag(state, tag & 0x7FFFu, at))};
  return object_tag(state, tag, at);
}

namespace {

/// `read_object` for every tag but a null one, a reference to an object already read and a class tag in the short form.
[[gnu::noinline]] SkpStep<std::optional<SkpRef>> read_other_tagged_object(SkpObjectReader& state) {
  const SkpTag read = QM_TRY(read_object_tag(state));
  if (const auto* fresh = std::get_if<SkpTagNew>(&read)) return std::optional(QM_TRY(read_new_object(state, *fresh)));
  if (const auto* existing = std::get_if<SkpTagExisting>(&read)) return std::optional(existing->ref);
  return std::optional<SkpRef>{};
}

/// The entry of the class that the next tag opens a new object of, when it is a class tag in the short form; most of
/// the tags that come here are.
[[gnu::always_inline]] inline std::optional<std::uint64_t> peek_short_class_tag(const SkpReader& reader) {
  // With fewer than two bytes left, nothing may be peeked at. The slow path then reads the tag
  // with `u16`, whose failure becomes the error.
  if (reader.remaining() < 2) return std::nullopt;
  const auto tag = reader.peek<std::uint16_t>();
  if (tag < 0x8000u || tag == 0xFFFFu) return std::nullopt;
  return tag & 0x7FFFu;
}

// Requires that `peek_short_class_tag` has just returned `index` at this position: that is what
// guarantees the two bytes skipped here. `at` is taken first, so that errors point at the tag.
[[gnu::always_inline]] inline SkpStep<SkpRef> read_short_class_tagged(SkpObjectReader& state, std::uint64_t index) {
  const std::uint64_t at = state.reader.pos();
  state.reader.advance(2);
  return read_new_object(state, QM_TRY(class_tag(state, index, at)));
}

}  // namespace

SkpStep<std::optional<SkpRef>> read_tagged_object(SkpObjectReader& state) {
  if (const auto index = peek_short_class_tag(state.reader)) {
    return std::optional(QM_TRY(read_short_class_tagged(state, *index)));
  }
  return read_other_tagged_object(state);
}

// Reads a tagged object where the format expects a given class, or one of two. The class is
// checked only after a new object's body has been read, hence the position saved at the start. A
// null tag passes as an empty slot, so callers that need an object must test for it.
SkpStep<SkpSlot> read_tagged_ref(SkpObjectReader& state, SkpClass expected, std::optional<SkpClass> also) {
  const std::uint64_t at = state.reader.pos();
  std::optional<SkpRef> ref;
  if (const auto index = peek_short_class_tag(state.reader)) {
    ref = QM_TRY(read_short_class_tagged(state, *index));
  } else {
    ref = QM_TRY(read_other_tagged_object(state));
  }
  if (!ref) return SkpSlot{};
  if (ref->kind == expected || (also && ref->kind == *also)) return SkpSlot{ref->slot};
  return state.reader.damaged(
      at, fmt::format("expected {}, found {}", skp_class_name(expected), skp_class_name(ref->kind)));
}

// Records an oddity without stopping the read. Once the list is full, further warnings are dropped
// silently, before any text is formatted, so a file cannot grow the list without bound.
void push_skp_warning(SkpObjectReader& state, std::uint64_t at, std::string_view message) {
  if (state.objects.warnings.size() >= kMaxSkpWarnings) return;
  state.objects.warnings.push_back(fmt::format("unsupported model-tail value at byte {}: {} (ignored)", at, message));
}

}  // namespace qm
