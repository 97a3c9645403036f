#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <sys/types.h>

#include "base/result.h"
#include "json/fwd.h"
#include "ui/update/feed.h"

namespace qm::ui::update {

/// How this copy of the program was installed, which decides the package that replaces it and how.
namespace install {
struct Msi {
  bool operator==(const Msi&) const = default;
};
struct PortableZip {
  std::filesystem::path dir;  ///< The program's folder.
  bool operator==(const PortableZip&) const = default;
};
struct AppImage {
  std::filesystem::path path;  ///< The AppImage file.
  bool operator==(const AppImage&) const = default;
};
struct Deb {
  bool operator==(const Deb&) const = default;
};
struct Rpm {
  bool operator==(const Rpm&) const = default;
};
struct Tarball {
  std::filesystem::path prefix;  ///< Holds bin/quillmere.
  bool operator==(const Tarball&) const = default;
};
struct MacApp {
  std::filesystem::path bundle;  ///< The Name.app folder.
  bool operator==(const MacApp&) const = default;
};
struct Flatpak {
  bool operator==(const Flatpak&) const = default;
};
struct Unknown {
  bool operator==(const Unknown&) const = default;
};
}  // namespace install

using InstallKind = std::variant<install::Msi, install::PortableZip, install::AppImage, install::Deb, install::Rpm,
                                 install::Tarball, install::MacApp, install::Flatpak, install::Unknown>;

/// The `kind` of the feed's packages that installs it; none for an installation that looks for none.
std::optional<std::string_view> package_kind(const InstallKind& kind);

/// For the log: "Deb", "AppImage { path: \"/opt/q.AppImage\" }".
std::string install_kind_debug_text(const InstallKind& kind);

/// {"kind": "app_image", "path": …} and the like. A path that is not UTF-8 fails.
Result<Json, std::string> install_kind_to_json(const InstallKind& kind);

/// What detection looks at.
struct InstallEnv {
  std::string os;  ///< "linux", "freebsd", "windows" or "macos".
  std::filesystem::path executable;
  /// A variable's value; none when it is unset, empty or not UTF-8.
  std::function<std::optional<std::string>(std::string_view name)> var;
  /// Whether the path exists, following links; an error counts as no.
  std::function<bool(const std::filesystem::path&)> exists;
};

InstallKind install_kind_detect(const InstallEnv& env);

/// Detection for the running program in the real environment.
InstallKind detect_install_kind();

enum class ScriptLanguage { Shell, PowerShell };

struct InstallerScript {
  ScriptLanguage language = ScriptLanguage::Shell;
  std::string text;
  bool operator==(const InstallerScript&) const = default;
};

/// The script that waits for process `pid` to end, installs `package`, removes it and itself, and starts the program
/// again. None for the kinds that are not updated in place.
std::optional<InstallerScript> update_write_installer(const InstallKind& kind, const std::filesystem::path& package,
                                                      const std::filesystem::path& executable, pid_t pid);

/// Writes the installer beside `package` and starts it on its own, in a process group of its own. Answers the
/// script's path.
Result<std::filesystem::path, UpdateError> start_update_installer(const InstallKind& kind,
                                                                  const std::filesystem::path& package,
                                                                  const std::filesystem::path& executable);

}  // namespace qm::ui::update
