// Lets the input choose a run of commands and their arguments. None may fault, or leave the model invalid or beyond
// undo.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <fmt/core.h>

#include "engine/registry.h"
#include "engine/tests/fixtures/random_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::ByteView input(data, size);
  const qm::Choose choose = qm::choose_from_bytes(input);
  const auto commands = qm::registry();
  qm::TestSession session;
  while (!input.empty()) {
    const qm::CommandSpec& spec = commands[choose(static_cast<std::uint32_t>(commands.size()))];
    if (const auto run = qm::run_random_command(session, spec, choose); !run.fault.empty()) {
      fmt::print(stderr, "{}: {}\n", run.call, run.fault);
      std::abort();
    }
  }
  return 0;
}
