/*
 * Gives every entry one spelling of its name, so that a reference inside a document can be found
 * by a plain lookup. A reference is decoded, joined to the folder of the document that holds it,
 * normalised and then looked up.
 */
#include "io/kmz/kmz_entries.h"

#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "base/xml_text.h"
#include "dae/percent_coding.h"

namespace qm {

IoError kmz_archive_error(std::string_view message) {
  return IoError::parse("KMZ", fmt::format("archive: {}", message));
}

IoError kmz_entry_read_error(std::string_view entry, std::string_view message) {
  return IoError::parse("KMZ", fmt::format("{}: {}", entry, message));
}

std::optional<std::string> normalize_archive_path(std::string_view path) {
  // The parts are views into this string, so it has to live until they are joined.
  const std::string slashed = replace_all(path, "\\", "/");
  std::vector<std::string_view> parts;
  for (const std::string_view part : split(slashed, '/')) {
    if (part.empty() || part == ".") continue;
    // Steps back by one part: "a/./b/../c.dae" becomes "a/c.dae", while "../c.dae" has nothing to
    // step back from and gives none.
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return join(parts, "/");
}

std::optional<std::string> resolve_kmz_reference(std::string_view document, std::string_view reference) {
  const std::string decoded = percent_decode(reference);
  // Such a reference does not start from the document's folder: "/images/a.png" becomes
  // "images/a.png". One with a scheme is likewise only looked up as a name in the archive.
  if (!decoded.empty() && (decoded.starts_with('/') || decoded.find("://") != std::string::npos)) {
    return normalize_archive_path(decoded);
  }
  const std::size_t slash = document.rfind('/');
  // In "models/house.dae", the reference "../images/roof.png" leads to "images/roof.png".
  if (slash != std::string_view::npos)
    return normalize_archive_path(fmt::format("{}/{}", document.substr(0, slash), decoded));
  return normalize_archive_path(decoded);
}

std::optional<Bytes> read_kmz_reference(std::string_view document, const KmzEntries& entries,
                                        std::string_view reference) {
  const std::optional<std::string> name = resolve_kmz_reference(document, reference);
  if (!name) return std::nullopt;
  // The lookup minds upper and lower case.
  const auto found = entries.find(*name);
  if (found == entries.end()) return std::nullopt;
  return found->second;
}

std::string escape_kml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_xml_escaped(out, text, XmlText::QuotedWithoutControls);
  return out;
}

}  // namespace qm
