/*
 * Fuzzes the round trip of a native file through load, save and load.
 */
#include "io/native/model_file.h"

#include <cstddef>
#include <cstdint>

#include "base/check.h"

/// Whatever opens can be saved and opened again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const auto loaded = load_model_file({data, size});
  if (!loaded) return 0;
  // A save may be refused; only one that succeeds must load again.
  if (const auto saved = save_model_file(loaded->model, loaded->assets)) QM_CHECK(load_model_file(*saved).has_value());
  return 0;
}
