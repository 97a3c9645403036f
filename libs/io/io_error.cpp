/*
 * Builds the errors of the file layer. Each function pairs one kind, which code can test, with a
 * finished sentence for people, so callers pass only the parts that vary. The kind is not written
 * into the text and has to be asked for separately.
 */
#include "io/io_error.h"

#include <fmt/format.h>

#include "base/text.h"

namespace qm {

// A file that is too large gets the same kind as any other exceeded limit, so that callers can
// tell it from a failure to read.
IoError::IoError(const FileError& error) : IoError(error.exceeded_limit ? Kind::Limit : Kind::Io, error.message()) {}

IoError IoError::parse(std::string_view place, std::string_view message) {
  return {Kind::Parse, fmt::format("{}: {}", place, message)};
}

IoError IoError::limit(std::string_view place, std::string_view what, std::uint64_t limit) {
  // The place "import", the subject "placements" and a limit of 500 give "import: placements
  // exceeds the limit of 500".
  return {Kind::Limit, fmt::format("{}: {} exceeds the limit of {}", place, what, limit)};
}

IoError IoError::container(std::string_view message) {
  return {Kind::Container, fmt::format(".qmo container: {}", message)};
}

IoError IoError::suspicious_ratio(std::string_view entry, std::uint64_t ratio) {
  return {Kind::SuspiciousRatio,
          fmt::format(".qmo container: entry {} has a suspicious compression ratio ({}:1)", quoted_text(entry), ratio)};
}

IoError IoError::manifest(std::string_view message) {
  return {Kind::Manifest, fmt::format(".qmo manifest: {}", message)};
}

IoError IoError::newer_version(std::uint64_t found, std::uint64_t supported) {
  return {Kind::NewerVersion,
          fmt::format(".qmo version {} is newer than this Quillmere supports (up to {}); please update Quillmere",
                      found, supported)};
}

IoError IoError::invalid_model(std::string_view place, const ModelError& error) {
  return {Kind::InvalidModel, fmt::format("{}: invalid model: {}", place, error.message())};
}

IoError IoError::model(std::string_view place, const ModelError& error) {
  return {Kind::Model, fmt::format("{}: {}", place, error.message())};
}

IoError IoError::unsupported_format(std::string_view message) {
  return {Kind::UnsupportedFormat, fmt::format("unsupported format: {}", message)};
}

IoError IoError::collada(const DaeError& error) { return {Kind::Collada, "COLLADA: " + fmt_dae_error(error)}; }

// `what` comes first in the text, so it may be a format's name or a whole clause.
IoError IoError::nothing_to_import(std::string_view what) {
  return {Kind::NothingToImport, fmt::format("{}: nothing to import", what)};
}

}  // namespace qm
