#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace qm {

/// What a program took from its start to its end.
struct ProgramCost {
  double seconds = 0;       ///< Wall time.
  double peak_bytes = 0;    ///< The most memory that it held at once.
  double user_seconds = 0;  ///< Processor time in the program itself, on all its threads.
};

/// Runs a program found on the path, or at a path, with its output thrown away. Throws when it cannot start or fails.
inline ProgramCost run_program(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t id = 0;
  const int spawned = posix_spawnp(&id, arguments[0], &streams, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&streams);
  if (spawned != 0) throw std::runtime_error(command.front() + " cannot be started");
  int status = 0;
  rusage usage{};
  if (wait4(id, &status, 0, &usage) != id || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command.front() + " failed");
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  return {taken.count(), static_cast<double>(usage.ru_maxrss) * 1024,
          static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6};
}

}  // namespace qm
