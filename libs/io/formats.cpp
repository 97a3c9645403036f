/*
 * Keeps the table of file formats and answers questions about them from it. A path is reduced to
 * its lower-case extension, which is matched against the rows; resolve_format then checks that the
 * row allows the direction asked for. The rows are static, so pointers and references to them stay
 * valid.
 */
#include "io/formats.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/check.h"
#include "base/text.h"

namespace qm {
namespace {

/// The former product's extension.
constexpr std::string_view kLegacyExtension = "hdn";

// The first extension is the one that FileFormat::ext() gives to written files;
// legacy_extensions() returns the rest, so a further one must go behind it.
constexpr std::string_view kNative[]{"qmo", kLegacyExtension};
constexpr std::string_view kDae[]{"dae"};
constexpr std::string_view kObj[]{"obj"};
constexpr std::string_view kStl[]{"stl"};
constexpr std::string_view kGlb[]{"glb"};
constexpr std::string_view kGltf[]{"gltf"};
constexpr std::string_view kThreeDs[]{"3ds"};
constexpr std::string_view kDxf[]{"dxf"};
constexpr std::string_view kKmz[]{"kmz"};
constexpr std::string_view kSkp[]{"skp", "skb"};

constexpr FileFormat kFormats[]{
    {FormatKind::Native, "Quillmere Model", kNative, true, true, {}, true},
    {FormatKind::Dae, "COLLADA", kDae, true, true, {}, true},
    {FormatKind::Obj, "Wavefront OBJ", kObj, true, true, LengthUnit::Meter, false},
    {FormatKind::Stl, "STL", kStl, true, true, LengthUnit::Millimeter, false},
    {FormatKind::Glb, "glTF Binary", kGlb, true, true, {}, true},
    {FormatKind::Gltf, "glTF", kGltf, true, false, {}, true},
    {FormatKind::ThreeDs, "3D Studio", kThreeDs, true, true, LengthUnit::Inch, false},
    {FormatKind::Dxf, "AutoCAD DXF", kDxf, true, true, LengthUnit::Inch, true},
    {FormatKind::Kmz, "Google Earth (KMZ)", kKmz, true, true, {}, true},
    {FormatKind::Skp, "SKP", kSkp, true, false, {}, true},
};

// Without a dot, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken: both
// `a/b.STL` and `stl` give `stl`.
std::string after_last_dot(std::string_view path) { return ascii_lower(path.substr(path.rfind('.') + 1)); }

}  // namespace

std::span<const FileFormat> file_formats() { return kFormats; }

const FileFormat& file_format(FormatKind kind) {
  const auto row = std::ranges::find(kFormats, kind, &FileFormat::kind);
  QM_CHECK(row != std::end(kFormats));
  return *row;
}

LengthUnit unit_of_numbers(FormatKind kind, std::optional<LengthUnit> given) {
  // The native, COLLADA, glTF, KMZ and SKP rows have no default, so for them a call without
  // `given` fails the check.
  const std::optional<LengthUnit> unit = given ? given : file_format(kind).default_unit;
  QM_CHECK(unit.has_value());
  return *unit;
}

std::span<const std::string_view> legacy_extensions(const FileFormat& format) {
  // A second extension in another row is not a legacy one: `skb` is not reported.
  if (format.kind != FormatKind::Native) return {};
  return format.extensions.subspan(1);
}

const FileFormat* format_from_extension(std::string_view path) {
  const std::string extension = after_last_dot(path);
  for (const FileFormat& format : kFormats) {
    if (std::ranges::count(format.extensions, extension) > 0) return &format;
  }
  return nullptr;
}

IoResult<const FileFormat*> resolve_format(std::string_view path, Transfer transfer) {
  const bool importing = transfer == Transfer::Import;
  // Must come before the lookup: the native row lists this extension and can be exported, so the
  // path would be accepted.
  if (!importing && after_last_dot(path) == kLegacyExtension) {
    return fail(IoError::unsupported_format("legacy .hdn files are read only: save as .qmo"));
  }
  const FileFormat* format = format_from_extension(path);
  if (!format) return fail(IoError::unsupported_format(path));
  if (importing ? format->can_import : format->can_export) return format;
  return fail(
      IoError::unsupported_format(fmt::format("{} cannot be {}ed", format->name, importing ? "import" : "export")));
}

}  // namespace qm
