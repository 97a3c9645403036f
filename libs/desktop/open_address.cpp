#include "desktop/open_address.h"

#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file.h"
#include "base/scope_exit.h"
#include "base/text.h"

namespace qm::desktop {
namespace {

/// Anything else could be taken for an option by the opener.
bool is_address(std::string_view text) {
  if (text.empty() || has_controls(text)) return false;
  return text.front() == '/' || (is_ascii_letter(text.front()) && text.find(':') != std::string_view::npos);
}

}  // namespace

Result<void, std::string> open_address(std::string_view address) {
  if (!is_address(address)) return fail(quoted_text(address) + " is not an address");

  // The browser outlives us, and must not keep the control port open.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const ScopeExit release([&] { posix_spawn_file_actions_destroy(&actions); });
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  std::string program = "xdg-open";
  std::string argument(address);
  char* const arguments[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ); error != 0) {
    return fail(program + ": " + os_error_text(error));
  }
  // Only reaps the child, so it may outlive the program's end: it touches nothing that goes with it.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return {};
}

}  // namespace qm::desktop
