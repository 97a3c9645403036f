#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/io_error.h"

namespace qm {

/// Says what kind of file a native model file is, and who wrote it.
struct Manifest {
  std::string format;
  std::uint64_t version = 0;
  /// The name and version of the writing program.
  std::string app;

  bool operator==(const Manifest&) const = default;
};

/// The manifest of the files that this program writes.
std::string write_manifest();

/// Fails unless the manifest is of our format or the former product's, in a version that this program reads.
IoResult<Manifest> read_manifest(std::string_view text);

}  // namespace qm
