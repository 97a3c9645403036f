#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

/// `extension.toml`: what an extension is called, what it needs and which script it runs.
namespace qm::ext {

enum class Permission : std::uint8_t { ModifyModel = 0, ReadFiles = 1, WriteFiles = 2 };
inline constexpr std::array<std::string_view, 3> kPermissionNames = {"modify_model", "read_files", "write_files"};
inline std::string_view permission_name(Permission p) { return kPermissionNames[static_cast<std::size_t>(p)]; }

inline constexpr std::string_view kManifestName = "extension.toml";
inline constexpr std::uint64_t kMaxManifestBytes = 65'536;
inline constexpr std::uint64_t kMaxEntryScriptBytes = 1'048'576;

struct ExtensionManifest {
  std::string id;
  std::string name;
  std::string version;
  std::string author;
  std::string license;
  std::string min_app_version;
  std::string entry;
  std::string description;
  std::vector<Permission> permissions;  // without repetition, in the order of their numbers
  bool operator==(const ExtensionManifest&) const = default;
  bool has(Permission p) const;
};

/// Validates the bytes of `extension.toml` for the program of version `app_version`.
Result<ExtensionManifest> parse_manifest(ByteView bytes, std::string_view app_version);

/// Reads `extension.toml` of a folder and checks its entry script, following no symbolic link.
Result<ExtensionManifest> read_extension_folder(const std::string& folder);

/// 2 to 40 bytes of a-z, 0-9 and _, starting with a letter.
bool is_extension_id(std::string_view text);
/// The same, from 1 byte.
bool is_command_id(std::string_view text);
/// A path that stays inside the folder it is joined to: 1 to 200 bytes, / separators, at most 8 parts, none of them
/// empty, hidden or "..".
Result<void> check_relative_path(std::string_view text);

struct VersionTriple {
  std::uint32_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};
/// "1.2.3", with an optional "-suffix" that plays no part.
std::optional<VersionTriple> parse_version_triple(std::string_view text);

}  // namespace qm::ext
