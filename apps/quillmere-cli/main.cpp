#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "base/freed_memory.h"
#include "cli/command_line.h"

int main(int count, char** words) {
  // A reader that leaves early is seen as a failed write, and is no reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  qm::keep_freed_memory();
  const std::vector<std::string> arguments(words + std::min(count, 1), words + count);
  return qm::run_command_line(arguments);
}
