#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skp/byte_reader.h"
#include "skp/objects.h"

// The machinery of the object stream: class and object tags, the object table, references and the two base parts that
// most records begin with.
namespace qm {

inline constexpr std::uint64_t kMaxSkpObjectDepth = 160;
inline constexpr std::uint64_t kMaxSkpClasses = 512;
inline constexpr std::uint64_t kMaxSkpObjects = 134'217'728;
inline constexpr std::uint64_t kMaxSkpVersionMapEntries = 1'024;

/// The name a class is stored under.
std::string_view skp_class_name(SkpClass kind);
std::optional<SkpClass> class_from_name(std::string_view name);
bool class_version_supported(SkpClass kind, std::uint32_t version);

using SkpVersionMap = std::vector<std::pair<std::string, std::uint32_t>>;

std::optional<std::uint32_t> find_class_version(const SkpVersionMap& map, std::string_view name);
/// The class's version when the map has it and it is one of `allowed`; else `Unsupported` at `at`.
SkpResult<std::uint32_t> require_class_version(const SkpVersionMap& map, std::string_view name,
                                               std::span<const std::uint32_t> allowed, std::uint64_t at);

/// The versions of the model-level classes that records depend on.
struct ModelClassVersions {
  std::uint32_t model = 0;
  std::uint32_t rendering_options = 0;
  std::uint32_t entity = 0;
  std::uint32_t texture = 0;
  std::uint32_t component_behavior = 0;
  std::uint32_t component_instance = 0;
  std::optional<std::uint32_t> text_style;
  bool has_style_manager = false;
};

struct SkpTableEntry {
  enum class Type : std::uint8_t { Null, Class, Object };
  Type type = Type::Null;
  SkpClass kind{};
  /// The class's resolved version, or the object's slot.
  std::uint32_t value = 0;
};

struct SkpTagNull {};
struct SkpTagExisting {
  SkpRef ref;
};
struct SkpTagNew {
  SkpClass kind{};
  std::uint32_t version = 0;
  std::size_t entry = 0;
  std::uint64_t at = 0;
};
using SkpTag = std::variant<SkpTagNull, SkpTagExisting, SkpTagNew>;

/// The state of one read of the object stream.
struct SkpObjectReader {
  explicit SkpObjectReader(ByteView bytes, bool with_images) : reader(bytes), with_images(with_images) {}

  SkpReader reader;
  std::vector<SkpTableEntry> table{SkpTableEntry{}};
  std::uint64_t classes = 0;
  std::uint64_t depth = 0;
  SkpVersionMap version_map;
  ModelClassVersions versions;
  bool with_images = false;
  SkpObjects objects;
};

SkpResult<SkpVersionMap> read_version_map(SkpObjectReader& state);
SkpResult<SkpTag> read_object_tag(SkpObjectReader& state);
/// One object, read in full when it is new; none for a null tag.
SkpResult<std::optional<SkpRef>> read_object(SkpObjectReader& state);
/// An object of `expected` (or `also`), as its slot.
SkpResult<SkpSlot> read_ref(SkpObjectReader& state, SkpClass expected, std::optional<SkpClass> also = std::nullopt);
/// The attribute container of an entity.
SkpResult<std::optional<SkpRef>> read_entity_base(SkpObjectReader& state);
SkpResult<SkpDrawingBase> read_drawing_base(SkpObjectReader& state);
void push_skp_warning(SkpObjectReader& state, std::uint64_t at, std::string_view message);

}  // namespace qm
