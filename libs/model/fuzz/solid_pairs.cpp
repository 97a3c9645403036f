// Lets the input choose a run of random solid pairs; every union, intersection and difference of them must leave the
// model sound, must not end in a broken invariant, and must not hand back as closed a result whose volumes do not add
// up. A result that is reported open is no finding: the tools say so.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <fmt/core.h>

#include "model/tests/fixtures/solids.h"

namespace {

/// Beyond this an input takes too long to be worth its place in the corpus.
constexpr std::uint32_t kMaxPairs = 50;

}  // namespace

/// The input is a kind, a first seed and a count: kind 0 poses the pairs freely and on the grid by turns, kind 1 near
/// the grid; seed and count take four bytes and one, least significant first. Missing bytes are 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span input(data, size);
  const auto byte = [&](std::size_t at) { return at < input.size() ? std::uint32_t{input[at]} : 0u; };
  const bool misfit = byte(0) % 2 == 1;
  const std::uint32_t first = byte(1) | byte(2) << 8 | byte(3) << 16 | byte(4) << 24;
  const std::uint32_t count = 1 + byte(5) % kMaxPairs;
  for (std::uint32_t seed = first; seed - first < count; ++seed) {
    const qm::SolidPose pose =
        misfit ? qm::SolidPose::NearGrid : (seed % 2 ? qm::SolidPose::OnGrid : qm::SolidPose::Free);
    const qm::SolidTrial trial = qm::run_solid_trial(seed, pose);
    if (trial.outcome == qm::SolidTrial::Outcome::Wrong) {  // also where the model was left unsound
      fmt::print(stderr, "seed {}: {}\n", seed, trial.details);
      std::abort();
    }
  }
  return 0;
}
