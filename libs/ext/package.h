#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "ext/manifest.h"

/// Extension packages (a folder or a ZIP archive) and the installed extensions: one folder for each, named after its
/// id, in the extensions folder. Folders whose names start with "." are never extensions.
namespace qm::ext {

inline constexpr std::size_t kMaxPackageFiles = 2'000;
inline constexpr std::uint64_t kMaxPackageBytes = 134'217'728;
inline constexpr std::uint64_t kMaxPackageFileBytes = 33'554'432;
inline constexpr std::size_t kMaxArchiveEntries = 4'000;

struct PackageFile {
  std::string name;  // relative, with / separators
  Bytes bytes;
};

struct PackageFiles {
  std::vector<PackageFile> files;
  std::uint64_t total_bytes = 0;
};

/// Adds a file, holding the package to its limits on names, count and size.
Result<void> add_package_file(PackageFiles& package, std::string name, Bytes bytes);

/// The files of a ZIP archive; links and entries that lead out of the folder are refused.
Result<PackageFiles> read_zip_package(ByteView archive);

/// Installs the folder or ZIP archive at `path`.
Result<ExtensionManifest> install_from_path(const std::string& extensions_folder, const std::string& path,
                                            bool replace);

/// Writes the package through a staging folder and renames it into place. A replaced copy is put aside first and
/// comes back when the new one cannot take its place.
Result<ExtensionManifest> install_package(const std::string& extensions_folder, PackageFiles package, bool replace);

Result<void> write_package_files(const std::string& folder, const PackageFiles& package);

Result<void> delete_installed_extension(const std::string& extensions_folder, std::string_view id);

struct ScanEntry {
  std::string name;
  std::string path;
  std::variant<ExtensionManifest, std::string> manifest;  // or why it cannot be read
};

/// The installed extensions, at most 200, by folder name.
std::vector<ScanEntry> scan_extensions_folder(const std::string& extensions_folder);

/// The text of an installed extension's entry script.
Result<std::string> read_entry_script(const std::string& folder, const ExtensionManifest& manifest);

}  // namespace qm::ext
