#include "ext/package.h"

#include <cstddef>
#include <cstdint>

#include "base/check.h"
#include "ext/manifest.h"

/// Any bytes give a package within its limits, with only safe names, or a message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto package = qm::ext::read_zip_package({data, size});
  if (!package) return 0;
  QM_CHECK(package->files.size() <= qm::ext::kMaxPackageFiles);
  QM_CHECK(package->total_bytes <= qm::ext::kMaxPackageBytes);
  for (const auto& file : package->files) QM_CHECK(qm::ext::check_relative_path(file.name).has_value());
  return 0;
}
