#pragma once

#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/tests/fixtures/temp_folder.h"

// The other programs that read what we write, and write what we read.
namespace qm {

/// Runs a shell command in the folder, expects it to succeed, and gives what it printed.
inline std::string run_in(const TempFolder& folder, const std::string& command) {
  const int status = std::system(fmt::format("cd '{}' && {} > output.txt 2>&1", folder.path(), command).c_str());
  EXPECT_EQ(status, 0) << folder.read("output.txt");
  return folder.read("output.txt");
}

}  // namespace qm
