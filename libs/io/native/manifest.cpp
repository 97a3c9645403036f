/*
 * Writes the manifest as indented JSON and reads it back, accepting only the format names and
 * versions it knows. Both directions use the one field table, so a key changed there changes what
 * is written and what is accepted.
 */
#include "io/native/manifest.h"

#include <fmt/format.h>

#include "base/version.h"
#include "json/record.h"
#include "json/text.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "quillmere";
constexpr std::string_view kFormerFormat = "hexdune";
constexpr std::uint64_t kVersion = 1;

}  // namespace

template <>
struct json::Record<Manifest> {
  static constexpr std::string_view name = "Manifest";
  static constexpr std::tuple fields{
      required("format", &Manifest::format),
      required("version", &Manifest::version),
      defaulted("app", &Manifest::app),
  };
};

std::string write_manifest() {
  const Manifest manifest{std::string(kFormat), kVersion, fmt::format("Quillmere {}", app_version())};
  return json::to_text(manifest, json::Layout::Pretty);
}

IoResult<Manifest> read_manifest(std::string_view text) {
  const auto manifest = json::from_text<Manifest>(text);
  if (!manifest) return fail(IoError::manifest("not a Quillmere manifest: " + manifest.error().text()));
  // The format is judged before the version, since a version number means nothing in a foreign
  // format. Either name passes, and the caller gets the one that the file holds.
  if (manifest->format != kFormat && manifest->format != kFormerFormat) {
    return fail(IoError::manifest(fmt::format("format is {}, expected {}", manifest->format, kFormat)));
  }
  if (manifest->version == 0) return fail(IoError::manifest("version 0 is not valid"));
  // With `kVersion` at 1, a 2 ends here and the error carries both numbers.
  if (manifest->version > kVersion) return fail(IoError::newer_version(manifest->version, kVersion));
  return *manifest;
}

}  // namespace qm
