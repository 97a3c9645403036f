#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "io/io_error.h"

// The entries of a KMZ archive, and how the documents inside it name each other.
namespace qm {

/// By normalised name.
using KmzEntries = std::map<std::string, Bytes, std::less<>>;

IoError kmz_archive_error(std::string_view message);
IoError kmz_entry_read_error(std::string_view entry, std::string_view message);

/// Parts joined by "/", without empty parts, "." or ".."; none for a path that leaves the archive or names nothing.
std::optional<std::string> normalize_archive_path(std::string_view path);

/// The entry that `reference`, written in the entry `document`, names.
std::optional<std::string> resolve_kmz_reference(std::string_view document, std::string_view reference);

/// A copy of that entry.
std::optional<Bytes> read_kmz_reference(std::string_view document, const KmzEntries& entries,
                                        std::string_view reference);

/// `text` fit to stand inside a KML element, without control characters or what XML cannot hold.
std::string escape_kml_text(std::string_view text);

}  // namespace qm
