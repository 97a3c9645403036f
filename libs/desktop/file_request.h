#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::desktop {

/// One entry of a chooser's list of file types.
struct FileFilter {
  std::string label;
  /// Lower case, without the dot.
  std::vector<std::string> extensions;

  bool operator==(const FileFilter&) const = default;
};

enum class FilePurpose : std::uint8_t { Open, Save };

/// What a file chooser is asked for.
struct FileRequest {
  FilePurpose purpose = FilePurpose::Open;
  /// Empty for a plain "Open" or "Save".
  std::string title = {};
  /// Empty shows every file.
  std::vector<FileFilter> filters = {};
  /// Where to start; empty leaves it to the chooser.
  std::filesystem::path folder = {};
  /// The name to suggest when saving.
  std::string name = {};
};

}  // namespace qm::desktop
