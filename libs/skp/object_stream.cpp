#include "skp/object_stream.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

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

/// Reserves a new object's slot in the list of its class, with the placeholder that its record keeps until the body is
/// read (so that references from inside the body resolve to it), then reads the body. Classes without a list take
/// slot 0.
[[gnu::always_inline]] inline SkpStep<std::uint32_t> read_body(SkpObjectReader& state, SkpClass kind,
                                                               std::uint32_t version, std::size_t entry) {
  SkpObjects& o = state.objects;
  std::uint32_t slot = 0;
  const auto reserve = [&] [[gnu::always_inline]] (auto& list, auto placeholder) {
    list.push_back(std::move(placeholder));
    slot = static_cast<std::uint32_t>(list.size() - 1);
    state.table[entry].value = slot;
    return slot;
  };
  using enum SkpClass;
  SkpStep<> read;
  switch (kind) {
    case VersionMap: break;
    case Dib: read = read_dib(state, reserve(o.images, std::optional<SkpImage>{})); break;
    case Camera: read = read_camera(state, reserve(o.cameras, SkpCamera{}), version); break;
    case Thumbnail: read = read_thumbnail(state); break;
    case AttributeContainer: read = read_attribute_container(state, reserve(o.attribute_containers, SkpSlot{})); break;
    case AttributeNamed: read = read_attribute_named(state, version); break;
    case FaceTextureCoords:
      read = read_face_texture_coords(state, reserve(o.texture_coords, std::optional<SkpFaceTextureCoords>{}));
      break;
    case Material: read = read_material(state, reserve(o.materials, SkpMaterial{})); break;
    case Layer: read = read_layer(state, reserve(o.layers, SkpLayer{})); break;
    case Vertex: read = read_vertex(state, reserve(o.vertices, Vec3{})); break;
    case Edge: read = read_edge(state, reserve(o.edges, SkpEdge{})); break;
    case EdgeUse: read = read_edge_use(state, reserve(o.edge_uses, SkpEdgeUse{})); break;
    case Loop: read = read_loop(state, reserve(o.loops, SkpLoop{})); break;
    case Face: read = read_face(state, reserve(o.faces, SkpFace{})); break;
    case Curve:
    case ArcCurve: read = read_curve(state, reserve(o.curves, SkpCurve{}), kind == ArcCurve); break;
    case ComponentDefinition: read = read_definition(state, reserve(o.definitions, SkpDefinition{})); break;
    case ComponentInstance:
      read = read_instance(state, reserve(o.instances, SkpInstance{.kind = SkpInstanceKind::Instance}));
      break;
    case Group: read = read_instance(state, reserve(o.instances, SkpInstance{.kind = SkpInstanceKind::Group})); break;
    case Image: read = read_instance(state, reserve(o.instances, SkpInstance{.kind = SkpInstanceKind::Image})); break;
    case Relationship: read = read_relationship(state); break;
    case Text: read = read_text(state, reserve(o.texts, SkpText{})); break;
    case DimensionLinear: read = read_linear_dimension(state); break;
    case DimensionRadial: read = read_radial_dimension(state); break;
    case ConstructionLine: read = read_guide_line(state, reserve(o.guide_lines, SkpGuideLine{})); break;
    case ConstructionPoint: read = read_guide_point(state, reserve(o.guide_points, SkpGuidePoint{})); break;
    case SectionPlane: read = read_section_plane(state, reserve(o.section_planes, SkpSectionPlane{})); break;
    case Font: read = read_font(state, version); break;
    case ViewPage: read = read_view_page(state, reserve(o.scenes, SkpScene{}), version); break;
    case Style: read = read_style(state, reserve(o.styles, SkpStyle{})); break;
    case Watermark: read = read_watermark(state); break;
    case SchemaZipFile: read = read_schema_file(state); break;
  }
  QM_TRY(read);
  return slot;
}

[[gnu::cold, gnu::noinline]] std::unexpected<SkpStopped> too_many_objects(SkpObjectReader& state, std::uint64_t at) {
  return state.reader.over_limit(at, "objects", kMaxSkpObjects);
}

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
  const SkpTableEntry entry = state.table[index];
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Object, entry.kind, 0}, at));
  return SkpTagNew{entry.kind, entry.value, state.table.size() - 1, at};
}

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

SkpStep<SkpTagNew> new_class_tag(SkpObjectReader& state, std::uint64_t at) {
  const std::uint16_t schema = QM_TRY(state.reader.u16());
  const std::uint16_t length = QM_TRY(state.reader.u16());
  const ByteView stored = QM_TRY(state.reader.take(length));
  const std::optional<SkpClass> kind = class_from_name(text_of(stored));
  if (!kind) return state.reader.unsupported(at, fmt::format("unknown class {}", shown_class_name(stored)));
  const std::string_view name = skp_class_name(*kind);
  std::uint32_t version = schema;
  if (const auto mapped = find_class_version(state.version_map, name); mapped && *mapped < 65'536) version = *mapped;
  if (!class_version_supported(*kind, version)) {
    return state.reader.unsupported(at, fmt::format("{} schema {}", name, version));
  }
  if (++state.classes > kMaxSkpClasses) return state.reader.over_limit(at, "classes", kMaxSkpClasses);
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Class, *kind, version}, at));
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Object, *kind, 0}, at));
  return SkpTagNew{*kind, version, state.table.size() - 1, at};
}

/// The body of a new object, once its tag is read.
[[gnu::always_inline]] inline SkpStep<SkpRef> read_new_object(SkpObjectReader& state, const SkpTagNew& fresh) {
  if (state.depth >= kMaxSkpObjectDepth) {
    return state.reader.over_limit(fresh.at, "object nesting depth", kMaxSkpObjectDepth);
  }
  if (fresh.kind == SkpClass::VersionMap) return state.reader.damaged(state.reader.pos(), "a second version map");
  ++state.depth;
  const SkpStep<std::uint32_t> slot = read_body(state, fresh.kind, fresh.version, fresh.entry);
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

std::optional<std::uint32_t> find_class_version(const SkpVersionMap& map, std::string_view name) {
  for (const auto& [entry, version] : map) {
    if (entry == name) return version;
  }
  return std::nullopt;
}

SkpStep<std::uint32_t> require_class_version(SkpReader& reader, const SkpVersionMap& map, std::string_view name,
                                             std::span<const std::uint32_t> allowed, std::uint64_t at) {
  const std::optional<std::uint32_t> version = find_class_version(map, name);
  if (!version) return reader.unsupported(at, fmt::format("version map lacks {}", name));
  if (std::ranges::count(allowed, *version) == 0) {
    return reader.unsupported(at, fmt::format("{} schema {}", name, *version));
  }
  return *version;
}

SkpStep<SkpVersionMap> read_version_map(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const SkpTag tag = QM_TRY(read_object_tag(state));
  const auto* fresh = std::get_if<SkpTagNew>(&tag);
  if (!fresh || fresh->kind != SkpClass::VersionMap) return state.reader.damaged(at, "missing version map");
  SkpVersionMap map;
  while (true) {
    std::string name = QM_TRY(read_skp_string(state.reader));
    const std::uint32_t version = QM_TRY(state.reader.u32());
    if (name == kVersionMapEnd) break;
    map.emplace_back(std::move(name), version);
    if (map.size() >= kMaxSkpVersionMapEntries) {
      return state.reader.over_limit(state.reader.pos(), "version map entries", kMaxSkpVersionMapEntries);
    }
  }
  return map;
}

SkpStep<SkpTag> read_object_tag(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::uint16_t tag = QM_TRY(state.reader.u16());
  if (tag == 0) return SkpTag{SkpTagNull{}};
  if (tag == 0x7FFF) {
    const std::uint32_t value = QM_TRY(state.reader.u32());
    if (value & 0x8000'0000u) return SkpTag{QM_TRY(class_tag(state, value & 0x7FFF'FFFFu, at))};
    return object_tag(state, value, at);
  }
  if (tag == 0xFFFF) return SkpTag{QM_TRY(new_class_tag(state, at))};
  if (tag & 0x8000u) return SkpTag{QM_TRY(class_tag(state, tag & 0x7FFFu, at))};
  return object_tag(state, tag, at);
}

namespace {

[[gnu::noinline]] SkpStep<SkpRef> read_new_object_outline(SkpObjectReader& state, const SkpTagNew& fresh) {
  return read_new_object(state, fresh);
}

/// `read_tagged_object`, for its two callers.
[[gnu::always_inline]] inline SkpStep<std::optional<SkpRef>> read_tagged_object_inline(SkpObjectReader& state) {
  // Most of the tags that come here open a new object of a class met before.
  const std::uint64_t at = state.reader.pos();
  if (state.reader.remaining() >= 2) {
    if (const auto tag = state.reader.peek<std::uint16_t>(); tag >= 0x8000u && tag < 0xFFFFu) {
      state.reader.advance(2);
      return std::optional(QM_TRY(read_new_object(state, QM_TRY(class_tag(state, tag & 0x7FFFu, at)))));
    }
  }
  const SkpTag read = QM_TRY(read_object_tag(state));
  if (const auto* fresh = std::get_if<SkpTagNew>(&read)) {
    return std::optional(QM_TRY(read_new_object_outline(state, *fresh)));
  }
  if (const auto* existing = std::get_if<SkpTagExisting>(&read)) return std::optional(existing->ref);
  return std::optional<SkpRef>{};
}

}  // namespace

SkpStep<std::optional<SkpRef>> read_tagged_object(SkpObjectReader& state) { return read_tagged_object_inline(state); }

SkpStep<SkpSlot> read_tagged_ref(SkpObjectReader& state, SkpClass expected, std::optional<SkpClass> also) {
  const std::uint64_t at = state.reader.pos();
  const std::optional<SkpRef> ref = QM_TRY(read_tagged_object_inline(state));
  if (!ref) return SkpSlot{};
  if (ref->kind == expected || (also && ref->kind == *also)) return SkpSlot{ref->slot};
  return state.reader.damaged(
      at, fmt::format("expected {}, found {}", skp_class_name(expected), skp_class_name(ref->kind)));
}

std::unexpected<SkpStopped> wrong_class(SkpObjectReader& state, std::uint64_t at, SkpClass expected, SkpClass found) {
  return state.reader.damaged(at,
                              fmt::format("expected {}, found {}", skp_class_name(expected), skp_class_name(found)));
}

void push_skp_warning(SkpObjectReader& state, std::uint64_t at, std::string_view message) {
  if (state.objects.warnings.size() >= kMaxSkpWarnings) return;
  state.objects.warnings.push_back(fmt::format("unsupported model-tail value at byte {}: {} (ignored)", at, message));
}

}  // namespace qm
