// Lets the input choose a run of edits; each must leave the container sound or, if it fails, as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <fmt/core.h>

#include "model/tests/fixtures/random_edits.h"

namespace {

/// Beyond this a run gets slow without getting more interesting.
constexpr std::size_t kMaxEdges = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span input(data, size);
  const qm::Choose choose = qm::choose_from_bytes(input);
  const auto scatter = static_cast<qm::Scatter>(choose(3));
  qm::Entities entities;
  while (!input.empty() && entities.edges.size() < kMaxEdges) {
    const qm::RandomEdit edit = qm::apply_random_edit(entities, choose, scatter);
    if (!edit.fault.empty()) {
      fmt::print(stderr, "{}: {}\n", edit.name, edit.fault);
      std::abort();
    }
  }
  return 0;
}
