/*
 * Searches the files in order, so the first of equal paths wins; an absent path throws
 * `InternalFault`.
 */
#include "base/embedded_files.h"

#include <algorithm>

#include "base/check.h"

namespace qm {

std::string_view embedded_file(EmbeddedFiles files, std::string_view path) {
  const auto file = std::ranges::find(files, path, &EmbeddedFile::path);
  QM_CHECK(file != files.end());
  return file->contents;
}

}  // namespace qm
