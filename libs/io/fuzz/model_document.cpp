#include "io/native/model_document.h"

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/check.h"
#include "mesh/build_meshes.h"

/// A document that is accepted reads back the same once it is written, and can be drawn.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  auto model = read_model_document(text_of({data, size}));
  if (!model || !repair_and_check_document(*model)) return 0;
  QM_CHECK(read_model_document(write_model_document(*model).value()) == *model);
  build_meshes(*model);
  return 0;
}
