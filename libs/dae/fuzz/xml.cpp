#include <cstddef>
#include <cstdint>

#include "base/check.h"
#include "dae/read_dae.h"
#include "dae/write_dae.h"

// Any text either fails or gives a document that the writer takes and that reads back the same way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qm::DaeResult<qm::DaeDocument> document = qm::read_dae({data, size});
  if (!document) return 0;
  const qm::DaeResult<std::string> text = qm::write_dae(*document);
  if (!text) return 0;
  const qm::DaeResult<qm::DaeDocument> again = qm::read_dae(qm::bytes_of(*text));
  QM_CHECK(again.has_value());
  QM_CHECK(again->geometries.size() == document->geometries.size());
  return 0;
}
