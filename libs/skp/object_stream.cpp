#include "skp/object_stream.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

// The set bits of a byte, counted inline: without the instruction in the target, std::popcount is a library call.
constexpr std::uint64_t set_bits(std::uint8_t x) {
  unsigned n = x - ((x >> 1) & 0x55u);
  n = (n & 0x33u) + ((n >> 2) & 0x33u);
  return (n + (n >> 4)) & 0x0Fu;
}
static_assert(set_bits(0) == 0 && set_bits(0x80) == 1 && set_bits(0xA5) == 4 && set_bits(0xFF) == 8);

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

template <class List, class Record>
std::uint32_t push_placeholder(List& list, Record record) {
  list.push_back(std::move(record));
  return static_cast<std::uint32_t>(list.size() - 1);
}

/// Appends the placeholder of an object's record to the list of its class; 0 for classes without a list.
std::uint32_t reserve_slot(SkpObjects& o, SkpClass kind) {
  using enum SkpClass;
  switch (kind) {
    case Dib: return push_placeholder(o.images, std::nullopt);
    case Camera: return push_placeholder(o.cameras, SkpCamera{});
    case AttributeContainer: return push_placeholder(o.attribute_containers, std::nullopt);
    case FaceTextureCoords: return push_placeholder(o.texture_coords, std::nullopt);
    case Material: return push_placeholder(o.materials, SkpMaterial{});
    case Layer: return push_placeholder(o.layers, SkpLayer{});
    case Vertex: return push_placeholder(o.vertices, Vec3{});
    case Edge: return push_placeholder(o.edges, SkpEdge{});
    case EdgeUse: return push_placeholder(o.edge_uses, SkpEdgeUse{});
    case Loop: return push_placeholder(o.loops, SkpLoop{});
    case Face: return push_placeholder(o.faces, SkpFace{});
    case Curve:
    case ArcCurve: return push_placeholder(o.curves, SkpCurve{});
    case ComponentDefinition: return push_placeholder(o.definitions, SkpDefinition{});
    case ComponentInstance: return push_placeholder(o.instances, SkpInstance{.kind = SkpInstanceKind::Instance});
    case Group: return push_placeholder(o.instances, SkpInstance{.kind = SkpInstanceKind::Group});
    case Image: return push_placeholder(o.instances, SkpInstance{.kind = SkpInstanceKind::Image});
    case Text: return push_placeholder(o.texts, SkpText{});
    case ConstructionLine: return push_placeholder(o.guide_lines, SkpGuideLine{});
    case ConstructionPoint: return push_placeholder(o.guide_points, SkpGuidePoint{});
    case SectionPlane: return push_placeholder(o.section_planes, SkpSectionPlane{});
    case ViewPage: return push_placeholder(o.scenes, SkpScene{});
    case Style: return push_placeholder(o.styles, SkpStyle{});
    case VersionMap:
    case Thumbnail:
    case AttributeNamed:
    case Relationship:
    case DimensionLinear:
    case DimensionRadial:
    case Font:
    case Watermark:
    case SchemaZipFile: return 0;
  }
  return 0;
}

SkpResult<> read_body(SkpObjectReader& state, SkpClass kind, std::uint32_t slot, std::uint32_t version) {
  using enum SkpClass;
  switch (kind) {
    case VersionMap: return {};
    case Dib: return read_dib(state, slot);
    case Camera: return read_camera(state, slot, version);
    case Thumbnail: return read_thumbnail(state);
    case AttributeContainer: return read_attribute_container(state, slot);
    case AttributeNamed: return read_attribute_named(state, version);
    case FaceTextureCoords: return read_face_texture_coords(state, slot);
    case Material: return read_material(state, slot);
    case Layer: return read_layer(state, slot);
    case Vertex: return read_vertex(state, slot);
    case Edge: return read_edge(state, slot);
    case EdgeUse: return read_edge_use(state, slot);
    case Loop: return read_loop(state, slot);
    case Face: return read_face(state, slot);
    case Curve:
    case ArcCurve: return read_curve(state, slot, kind == ArcCurve);
    case ComponentDefinition: return read_definition(state, slot);
    case ComponentInstance:
    case Group:
    case Image: return read_instance(state, slot);
    case Relationship: return read_relationship(state);
    case Text: return read_text(state, slot);
    case DimensionLinear: return read_linear_dimension(state);
    case DimensionRadial: return read_radial_dimension(state);
    case ConstructionLine: return read_guide_line(state, slot);
    case ConstructionPoint: return read_guide_point(state, slot);
    case SectionPlane: return read_section_plane(state, slot);
    case Font: return read_font(state, version);
    case ViewPage: return read_view_page(state, slot, version);
    case Style: return read_style(state, slot);
    case Watermark: return read_watermark(state);
    case SchemaZipFile: return read_schema_file(state);
  }
  return {};
}

SkpResult<> append_entry(SkpObjectReader& state, SkpTableEntry entry, std::uint64_t at) {
  if (state.table.size() > kMaxSkpObjects - 1) return skp_limit(at, "objects", kMaxSkpObjects);
  state.table.push_back(entry);
  return {};
}

SkpResult<SkpTag> class_tag(SkpObjectReader& state, std::uint64_t index, std::uint64_t at) {
  if (index >= state.table.size()) {
    return skp_damaged(at, fmt::format("object tag names class {} beyond the object table", index));
  }
  const SkpTableEntry entry = state.table[index];
  if (entry.type != SkpTableEntry::Type::Class) {
    return skp_damaged(at, fmt::format("object tag names entry {}, which is not a class", index));
  }
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Object, entry.kind, 0}, at));
  return SkpTag{SkpTagNew{entry.kind, entry.value, state.table.size() - 1, at}};
}

SkpResult<SkpTag> object_tag(SkpObjectReader& state, std::uint64_t index, std::uint64_t at) {
  if (index >= state.table.size()) {
    return skp_damaged(at,
                       fmt::format("reference to object {} beyond the object table ({})", index, state.table.size()));
  }
  const SkpTableEntry entry = state.table[index];
  switch (entry.type) {
    case SkpTableEntry::Type::Null: return SkpTag{SkpTagNull{}};
    case SkpTableEntry::Type::Class: return skp_damaged(at, fmt::format("reference to class entry {}", index));
    case SkpTableEntry::Type::Object: return SkpTag{SkpTagExisting{{entry.kind, entry.value}}};
  }
  return SkpTag{SkpTagNull{}};
}

SkpResult<SkpTag> new_class_tag(SkpObjectReader& state, std::uint64_t at) {
  const std::uint16_t schema = QM_TRY(state.reader.u16());
  const std::uint16_t length = QM_TRY(state.reader.u16());
  const ByteView stored = QM_TRY(state.reader.take(length));
  const std::optional<SkpClass> kind = class_from_name(text_of(stored));
  if (!kind) return skp_unsupported(at, fmt::format("unknown class {}", shown_class_name(stored)));
  const std::string_view name = skp_class_name(*kind);
  std::uint32_t version = schema;
  if (const auto mapped = find_class_version(state.version_map, name); mapped && *mapped < 65'536) version = *mapped;
  if (!class_version_supported(*kind, version)) return skp_unsupported(at, fmt::format("{} schema {}", name, version));
  if (++state.classes > kMaxSkpClasses) return skp_limit(at, "classes", kMaxSkpClasses);
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Class, *kind, version}, at));
  QM_TRY(append_entry(state, {SkpTableEntry::Type::Object, *kind, 0}, at));
  return SkpTag{SkpTagNew{*kind, version, state.table.size() - 1, at}};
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

SkpResult<std::uint32_t> require_class_version(const SkpVersionMap& map, std::string_view name,
                                               std::span<const std::uint32_t> allowed, std::uint64_t at) {
  const std::optional<std::uint32_t> version = find_class_version(map, name);
  if (!version) return skp_unsupported(at, fmt::format("version map lacks {}", name));
  if (std::ranges::count(allowed, *version) == 0)
    return skp_unsupported(at, fmt::format("{} schema {}", name, *version));
  return *version;
}

SkpResult<SkpVersionMap> read_version_map(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const SkpTag tag = QM_TRY(read_object_tag(state));
  const auto* fresh = std::get_if<SkpTagNew>(&tag);
  if (!fresh || fresh->kind != SkpClass::VersionMap) return skp_damaged(at, "missing version map");
  SkpVersionMap map;
  while (true) {
    std::string name = QM_TRY(read_skp_string(state.reader));
    const std::uint32_t version = QM_TRY(state.reader.u32());
    if (name == kVersionMapEnd) break;
    map.emplace_back(std::move(name), version);
    if (map.size() >= kMaxSkpVersionMapEntries) {
      return skp_limit(state.reader.pos(), "version map entries", kMaxSkpVersionMapEntries);
    }
  }
  return map;
}

SkpResult<SkpTag> read_object_tag(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::uint16_t tag = QM_TRY(state.reader.u16());
  if (tag == 0) return SkpTag{SkpTagNull{}};
  if (tag == 0x7FFF) {
    const std::uint32_t value = QM_TRY(state.reader.u32());
    if (value & 0x8000'0000u) return class_tag(state, value & 0x7FFF'FFFFu, at);
    return object_tag(state, value, at);
  }
  if (tag == 0xFFFF) return new_class_tag(state, at);
  if (tag & 0x8000u) return class_tag(state, tag & 0x7FFFu, at);
  return object_tag(state, tag, at);
}

SkpResult<std::optional<SkpRef>> read_object(SkpObjectReader& state) {
  // Most tags are nulls or references to objects already read: those take no detour through `SkpTag`.
  if (const std::optional<std::uint16_t> next = state.reader.peek_u16(); next && *next <= 0x7FFF) {
    const auto existing = [&](std::uint64_t index, std::uint64_t size) -> std::optional<SkpRef> {
      if (index >= state.table.size() || state.table[index].type != SkpTableEntry::Type::Object) return std::nullopt;
      if (!state.reader.skip(size)) return std::nullopt;
      return SkpRef{state.table[index].kind, state.table[index].value};
    };
    if (*next == 0) {
      QM_TRY(state.reader.skip(2));
      return std::optional<SkpRef>{};
    }
    if (*next < 0x7FFF) {
      if (const auto ref = existing(*next, 2)) return ref;
    } else if (const std::optional<std::uint32_t> index = state.reader.peek_u32_after_tag();
               index && *index < 0x8000'0000u) {
      if (const auto ref = existing(*index, 6)) return ref;
    }
  }
  const SkpTag tag = QM_TRY(read_object_tag(state));
  if (std::holds_alternative<SkpTagNull>(tag)) return std::optional<SkpRef>{};
  if (const auto* existing = std::get_if<SkpTagExisting>(&tag)) return std::optional(existing->ref);
  const SkpTagNew fresh = std::get<SkpTagNew>(tag);
  if (state.depth >= kMaxSkpObjectDepth) return skp_limit(fresh.at, "object nesting depth", kMaxSkpObjectDepth);
  if (fresh.kind == SkpClass::VersionMap) return skp_damaged(state.reader.pos(), "a second version map");
  const std::uint32_t slot = reserve_slot(state.objects, fresh.kind);
  state.table[fresh.entry].value = slot;
  ++state.depth;
  const SkpResult<> body = read_body(state, fresh.kind, slot, fresh.version);
  --state.depth;
  if (!body) return fail(body.error());
  return std::optional(SkpRef{fresh.kind, slot});
}

SkpResult<SkpSlot> read_ref(SkpObjectReader& state, SkpClass expected, std::optional<SkpClass> also) {
  const std::uint64_t at = state.reader.pos();
  const std::optional<SkpRef> ref = QM_TRY(read_object(state));
  if (!ref) return SkpSlot{};
  if (ref->kind == expected || (also && ref->kind == *also)) return SkpSlot{ref->slot};
  return skp_damaged(at, fmt::format("expected {}, found {}", skp_class_name(expected), skp_class_name(ref->kind)));
}

SkpResult<std::optional<SkpRef>> read_entity_base(SkpObjectReader& state) {
  const SkpSlot attributes = QM_TRY(read_ref(state, SkpClass::AttributeContainer));
  if (state.versions.entity >= 5) {
    const std::uint8_t flags = QM_TRY(state.reader.u8());
    QM_TRY(state.reader.skip(set_bits(flags)));
  }
  if (!attributes) return std::optional<SkpRef>{};
  return std::optional(SkpRef{SkpClass::AttributeContainer, *attributes});
}

SkpResult<SkpDrawingBase> read_drawing_base(SkpObjectReader& state) {
  SkpDrawingBase base;
  base.attributes = QM_TRY(read_entity_base(state));
  base.material = QM_TRY(read_ref(state, SkpClass::Material));
  base.display_flags = QM_TRY(state.reader.u32());
  base.display_flags2 = QM_TRY(state.reader.u16());
  base.layer = QM_TRY(read_ref(state, SkpClass::Layer));
  return base;
}

void push_skp_warning(SkpObjectReader& state, std::uint64_t at, std::string_view message) {
  if (state.objects.warnings.size() >= kMaxSkpWarnings) return;
  state.objects.warnings.push_back(fmt::format("unsupported model-tail value at byte {}: {} (ignored)", at, message));
}

}  // namespace qm
