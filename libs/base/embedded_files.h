#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

namespace qm {

/// A data file that the build compiled into the program. A NUL byte follows its contents.
struct EmbeddedFile {
  std::string_view path;
  std::string_view contents;
};

using EmbeddedFiles = std::span<const EmbeddedFile>;

/// The contents of the file at `path`, which must be among `files`.
std::string_view embedded_file(EmbeddedFiles files, std::string_view path);

}  // namespace qm
