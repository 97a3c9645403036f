// A KMZ file keeps its entries behind checksums that almost no changed byte gets past, so the first byte also chooses
// to have the archive made here: even, the input is a KMZ file as it stands; odd, the rest is the document `doc.kml`
// and, after the first zero byte, the model `models/model.dae` of a KMZ packed around them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/zip_writer.h"
#include "io/tests/fixtures/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qm::ByteView input(data, size);
  if (input.empty() || input[0] % 2 == 0) {
    qm::check_any_import(input, "kmz", {});
    return 0;
  }
  const qm::ByteView rest = input.subspan(1);
  const auto split = std::ranges::find(rest, std::uint8_t{0});
  const qm::ByteView document(rest.begin(), split);
  const qm::ByteView model = split == rest.end() ? qm::ByteView{} : qm::ByteView(split + 1, rest.end());
  const std::array entries{qm::NewZipEntry{.name = "doc.kml", .content = document},
                           qm::NewZipEntry{.name = "models/model.dae", .content = model}};
  if (const auto archive = qm::write_zip(entries)) qm::check_any_import(*archive, "kmz", {});
  return 0;
}
