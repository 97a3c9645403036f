/*
 * Works out how the running program was installed, and writes and launches a helper script that
 * installs a downloaded package over it. Detection judges the executable's path, a few environment
 * variables and some marker files, which reach it through InstallEnv, so the rules for one system
 * can run on another. The kind found then selects the commands: shell_steps and powershell_steps
 * answer for separate kinds, and update_write_installer wraps the answer in waiting, clean-up and
 * restart. start_update_installer saves that text beside the package and spawns it without
 * waiting. The program should then exit, because the helper waits for its process id.
 */
#include "ui/update/install_kind.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <unistd.h>

#include "base/file.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "json/json.h"

// POSIX leaves this declaration to the program. The spawn below passes it on, so the helper
// inherits this process's environment.
extern char** environ;

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;
using namespace install;

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

// Nothing is expanded inside single quotes, so only the quote itself needs care: it closes the
// string, adds an escaped quote and reopens it. The path it's becomes 'it'\''s'.
std::string shell_quoted(const fs::path& path) {
  return fmt::format("'{}'", replace_all(path_text(path), "'", "'\\''"));
}

// PowerShell writes a quote inside a single-quoted string as two, so it's becomes 'it''s'.
std::string powershell_quoted(std::string_view text) { return fmt::format("'{}'", replace_all(text, "'", "''")); }

InstallKind detect_on_mac(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  // For /Applications/Quillmere.app/Contents/MacOS/quillmere, `folder` ends in MacOS and two more
  // steps up give Quillmere.app. The name of the folder between them is not checked.
  const fs::path bundle = folder.parent_path().parent_path();
  if (bundle.filename().string().ends_with(".app") && folder.filename() == "MacOS") return MacApp{bundle};
  return install::Unknown{};
}

InstallKind detect_on_windows(const InstallEnv& env) {
  std::string text = path_text(env.executable);
  // Verbatim prefixes are removed so that the path compares with ordinary ones:
  // \\?\UNC\server\share becomes \\server\share, and \\?\C:\Apps becomes C:\Apps. The UNC form
  // must be tested first, as it also begins with the shorter prefix.
  if (text.starts_with(R"(\\?\UNC\)")) {
    text = R"(\\)" + text.substr(8);
  } else if (text.starts_with(R"(\\?\)")) {
    text.erase(0, 4);
  }
  // Split as text, because std::filesystem on a POSIX system does not treat a backslash as a
  // separator.
  const std::size_t separator = text.find_last_of("/\\");
  if (separator == std::string::npos || !equal_ignoring_ascii_case(text.substr(separator + 1), "quillmere.exe")) {
    return install::Unknown{};
  }
  const std::string folder = text.substr(0, separator);
  const std::string normalised = replace_all(ascii_lower(folder), "/", "\\") + "\\";
  for (const std::string_view name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    const auto value = env.var(name);
    if (!value) continue;
    std::string_view root = trim(*value);
    // A blank root would leave a lone backslash as the prefix, which any network path begins with.
    if (root.empty()) continue;
    while (root.ends_with('\\')) root.remove_suffix(1);
    if (normalised.starts_with(ascii_lower(root) + "\\")) return Msi{};
  }
  // Reached only outside the program folders, so an installation there counts as Msi even with
  // this file present.
  if (env.exists(fmt::format("{}\\THIRD-PARTY-NOTICES.txt", folder))) return PortableZip{folder};
  return install::Unknown{};
}

InstallKind detect_on_unix(const InstallEnv& env) {
  // These two formats are recognised by their variables before the executable's path is
  // considered. A relative APPIMAGE value is ignored and the later tests decide.
  if (env.var("FLATPAK_ID")) return Flatpak{};
  if (const auto image = env.var("APPIMAGE"); image && image->starts_with('/')) return AppImage{*image};
  if (env.executable.filename() != "quillmere") return install::Unknown{};
  // This path is settled within the block and never falls through to the tarball test, which would
  // otherwise take /usr as its prefix. Rpm is inferred from the presence of the rpm tool on Linux,
  // without asking its database.
  if (env.executable == "/usr/bin/quillmere") {
    if (env.exists("/var/lib/dpkg/info/quillmere.list")) return Deb{};
    if (env.os == "linux" && (env.exists("/usr/bin/rpm") || env.exists("/bin/rpm"))) return Rpm{};
    return install::Unknown{};
  }
  const fs::path folder = env.executable.parent_path();
  // A relative bin/quillmere has no folder above bin and so no prefix to install into.
  if (folder.filename() != "bin" || !folder.has_parent_path() || folder.parent_path() == folder)
    return install::Unknown{};
  // /opt/quillmere/bin/quillmere gives /opt/quillmere, accepted only if the documentation folder
  // exists under it.
  const fs::path prefix = folder.parent_path();
  if (env.exists(prefix / "share/doc/quillmere")) return Tarball{prefix};
  return install::Unknown{};
}

std::string shell_restart(const fs::path& program) {
  // Runs in the background so that the script can go on to delete itself, while nohup keeps the
  // program alive after the script ends. The redirection keeps the program's output out of the
  // helper's log.
  return fmt::format("nohup {} >/dev/null 2>&1 &\n", shell_quoted(program));
}

/// The commands that install the package, and the one that starts the new version.
std::optional<std::pair<std::string, std::string>> shell_steps(const InstallKind& kind, const fs::path& package,
                                                               const fs::path& executable) {
  const std::string quoted = shell_quoted(package);
  using Steps = std::optional<std::pair<std::string, std::string>>;
  // std::visit needs the same return type from each branch, hence the explicit Steps. The
  // catch-all takes Msi, PortableZip, Flatpak and Unknown. Each command text must end in a
  // newline, because the script's next command is appended directly to it.
  return std::visit(
      Overloaded{
          [&](const AppImage& image) -> Steps {
            // The mode is set before the move, and a failed chmod leaves the old image in place.
            // The move also takes the package away, which the later rm -f accepts silently.
            return std::pair{fmt::format("chmod 755 {0} && mv -f {0} {1}\n", quoted, shell_quoted(image.path)),
                             shell_restart(image.path)};
          },
          [&](const Deb&) -> Steps {
            // The tool is chosen when the script runs, not when it is written. pkexec asks for the
            // administrator's rights, since the helper runs as the user.
            return std::pair{fmt::format("if command -v apt-get >/dev/null 2>&1; then pkexec apt-get install -y "
                                         "--allow-downgrades {0}; else pkexec dpkg -i {0}; fi\n",
                                         quoted),
                             shell_restart(executable)};
          },
          [&](const Rpm&) -> Steps {
            return std::pair{
                fmt::format("if command -v dnf >/dev/null 2>&1; then pkexec dnf install -y {0}\n"
                            "elif command -v zypper >/dev/null 2>&1; then pkexec zypper --non-interactive install "
                            "--allow-unsigned-rpm {0}\n"
                            "else pkexec rpm -U {0}; fi\n",
                            quoted),
                shell_restart(executable)};
          },
          [&](const Tarball& tarball) -> Steps {
            // The trailing "$d". copies the contents of each top-level folder, hidden files
            // included, so the folder's own name drops out: quillmere-2/bin/x lands at bin/x under
            // the prefix. Files that the new package lacks remain there.
            return std::pair{fmt::format("tmp=$(mktemp -d) && tar -xzf {0} -C \"$tmp\" && for d in \"$tmp\"/*/; do "
                                         "cp -Rf \"$d\". {1}/; done\n"
                                         "rm -rf \"$tmp\"\n",
                                         quoted, shell_quoted(tarball.prefix)),
                             shell_restart(executable)};
          },
          [&](const MacApp& app) -> Steps {
            const std::string bundle = path_text(app.bundle);
            // The new bundle is first copied beside the installed one, which is renamed to .old
            // only once the copy is complete. The && chain therefore leaves the installed bundle
            // untouched when the copy fails. Detaching stands on its own line, so it runs
            // whichever way the chain ends.
            return std::pair{
                fmt::format("mnt=$(mktemp -d)\n"
                            "if hdiutil attach -nobrowse -readonly -mountpoint \"$mnt\" {0}; then\n"
                            "  rm -rf {1} && ditto \"$mnt/Quillmere.app\" {1} && rm -rf {2} && mv {3} {2} && mv {1} "
                            "{3} && rm -rf {2}\n"
                            "  hdiutil detach \"$mnt\" -quiet\n"
                            "fi\n"
                            "rmdir \"$mnt\" 2>/dev/null\n",
                            quoted, shell_quoted(bundle + ".new"), shell_quoted(bundle + ".old"),
                            shell_quoted(app.bundle)),
                fmt::format("open {}\n", shell_quoted(app.bundle))};
          },
          [](const auto&) -> Steps { return std::nullopt; },
      },
      kind);
}

std::optional<std::string> powershell_steps(const InstallKind& kind, const fs::path& package) {
  if (std::holds_alternative<Msi>(kind)) {
    // Start-Process joins its arguments with spaces and adds no quotes, so the path carries double
    // quotes of its own inside the PowerShell string. Without them a path with a space would reach
    // msiexec in pieces.
    return fmt::format(
        "$p = Start-Process -FilePath 'msiexec.exe' -ArgumentList @('/i', {}, '/passive', '/norestart') -Wait "
        "-PassThru\n"
        "Write-Output \"msiexec exit code: $($p.ExitCode)\"\n",
        powershell_quoted(fmt::format("\"{}\"", path_text(package))));
  }
  if (const auto* zip = std::get_if<PortableZip>(&kind)) {
    // Only the contents of the first folder in the archive are copied, and an archive without a
    // folder changes nothing. Doubled braces are how fmt writes a literal one.
    return fmt::format(
        "$tmp = Join-Path ([IO.Path]::GetTempPath()) ('quillmere-update-' + [guid]::NewGuid())\n"
        "Expand-Archive -LiteralPath {0} -DestinationPath $tmp -Force\n"
        "$src = Get-ChildItem -LiteralPath $tmp -Directory | Select-Object -First 1\n"
        "if ($src) {{ Copy-Item -Path (Join-Path $src.FullName '*') -Destination {1} -Recurse -Force }}\n"
        "Remove-Item -LiteralPath $tmp -Recurse -Force -ErrorAction SilentlyContinue\n",
        powershell_quoted(path_text(package)), powershell_quoted(path_text(zip->dir)));
  }
  return std::nullopt;
}

UpdateError io_failure(std::string text) { return {UpdateError::Io{std::move(text)}}; }

}  // namespace

std::optional<std::string_view> package_kind(const InstallKind& kind) {
  // Indexed by the alternative's position in InstallKind, so reordering or adding alternatives
  // needs the same change here. Unknown has no entry and must be turned away before the lookup.
  constexpr std::string_view kKinds[] = {"msi", "zip", "appimage", "deb", "rpm", "tar.gz", "dmg", "flatpak"};
  if (std::holds_alternative<install::Unknown>(kind)) return std::nullopt;
  return kKinds[kind.index()];
}

std::string install_kind_debug_text(const InstallKind& kind) {
  const auto with_path = [](std::string_view name, std::string_view field, const fs::path& path) {
    // Double quotes are escaped but backslashes are left alone, as in PortableZip { dir: "C:\Apps"
    // }.
    return fmt::format("{} {{ {}: \"{}\" }}", name, field, replace_all(path_text(path), "\"", "\\\""));
  };
  return std::visit(Overloaded{
                        [](const Msi&) { return std::string("Msi"); },
                        [&](const PortableZip& zip) { return with_path("PortableZip", "dir", zip.dir); },
                        [&](const AppImage& image) { return with_path("AppImage", "path", image.path); },
                        [](const Deb&) { return std::string("Deb"); },
                        [](const Rpm&) { return std::string("Rpm"); },
                        [&](const Tarball& tarball) { return with_path("Tarball", "prefix", tarball.prefix); },
                        [&](const MacApp& app) { return with_path("MacApp", "bundle", app.bundle); },
                        [](const Flatpak&) { return std::string("Flatpak"); },
                        [](const install::Unknown&) { return std::string("Unknown"); },
                    },
                    kind);
}

Result<Json, std::string> install_kind_to_json(const InstallKind& kind) {
  // Follows the order of InstallKind's alternatives too, here with a name for Unknown.
  constexpr std::string_view kNames[] = {"msi",     "portable_zip", "app_image", "deb",    "rpm",
                                         "tarball", "mac_app",      "flatpak",   "unknown"};
  Json object{{"kind", kNames[kind.index()]}};
  const auto add = [&](std::string_view field, const fs::path& path) -> Result<Json, std::string> {
    // JSON text must be UTF-8, so such a path is an error here, where path_text would substitute
    // characters and name another path. A good one gives {"kind": "tarball", "prefix":
    // "/opt/quillmere"}.
    if (!is_valid_utf8(path.native())) return fail(std::string("path contains invalid UTF-8 characters"));
    object[std::string(field)] = path.native();
    return object;
  };
  return std::visit(Overloaded{
                        [&](const PortableZip& zip) { return add("dir", zip.dir); },
                        [&](const AppImage& image) { return add("path", image.path); },
                        [&](const Tarball& tarball) { return add("prefix", tarball.prefix); },
                        [&](const MacApp& app) { return add("bundle", app.bundle); },
                        [&](const auto&) -> Result<Json, std::string> { return object; },
                    },
                    kind);
}

InstallKind install_kind_detect(const InstallEnv& env) {
  if (env.os == "macos") return detect_on_mac(env.executable);
  if (env.os == "windows") return detect_on_windows(env);
  if (env.os == "linux" || env.os == "freebsd") return detect_on_unix(env);
  return install::Unknown{};
}

InstallKind detect_install_kind() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return install::Unknown{};
  // When the path cannot be resolved, for instance because the file was deleted while running, the
  // link's own text is kept.
  if (fs::path canonical = fs::canonical(executable, error); !error) executable = std::move(canonical);
  return install_kind_detect({
      .os = "linux",
      .executable = std::move(executable),
      .var = [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise.
        const char* value = std::getenv(std::string(name).c_str());
        // Empty or malformed values count as unset, so an empty FLATPAK_ID does not make this a
        // Flatpak.
        if (!value || !*value || !is_valid_utf8(value)) return std::nullopt;
        return std::string(value);
      },
      .exists =
          [](const fs::path& path) {
            // With an error code, a path that cannot be examined counts as absent instead of
            // throwing.
            std::error_code ignored;
            return fs::exists(path, ignored);
          },
  });
}

std::optional<InstallerScript> update_write_installer(const InstallKind& kind, const fs::path& package,
                                                      const fs::path& executable, pid_t pid) {
  if (const auto steps = shell_steps(kind, package, executable)) {
    // kill -0 sends no signal and only asks whether the process exists. At most 600 rounds of 0.5
    // s make 300 s, after which the script carries on regardless. The package is deleted and the
    // program started even when the installation failed; the log beside the script stays behind.
    return InstallerScript{
        ScriptLanguage::Shell,
        fmt::format("#!/bin/sh\n"
                    "# Quillmere update helper: waits for Quillmere to exit, installs the update, starts Quillmere "
                    "again.\n"
                    "exec >>\"$0.log\" 2>&1\n"
                    "i=0\n"
                    "while kill -0 {0} 2>/dev/null && [ $i -lt 600 ]; do sleep 0.5; i=$((i+1)); done\n"
                    "{1}rm -f {2}\n"
                    "{3}rm -f \"$0\"\n",
                    pid, steps->first, shell_quoted(package), steps->second)};
  }
  if (const auto steps = powershell_steps(kind, package)) {
    // Same sequence and the same 300 s limit as the shell script. 'Continue' lets the script reach
    // the restart after an ordinary error in the installation commands.
    return InstallerScript{
        ScriptLanguage::PowerShell,
        fmt::format("# Quillmere update helper: waits for Quillmere to exit, installs the update, starts Quillmere "
                    "again.\n"
                    "$ErrorActionPreference = 'Continue'\n"
                    "Start-Transcript -LiteralPath ($PSCommandPath + '.log') -Force | Out-Null\n"
                    "Wait-Process -Id {0} -Timeout 300 -ErrorAction SilentlyContinue\n"
                    "{1}Remove-Item -LiteralPath {2} -Force -ErrorAction SilentlyContinue\n"
                    "Start-Process -FilePath {3}\n"
                    "Stop-Transcript | Out-Null\n"
                    "Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue\n",
                    pid, *steps, powershell_quoted(path_text(package)), powershell_quoted(path_text(executable)))};
  }
  // Flatpak and Unknown end here, having no commands in either language.
  return std::nullopt;
}

Result<fs::path, UpdateError> start_update_installer(const InstallKind& kind, const fs::path& package,
                                                     const fs::path& executable) {
  // The helper waits for the calling process, so this must run inside the program being updated.
  const auto script = update_write_installer(kind, package, executable, ::getpid());
  if (!script) return fail(UpdateError{UpdateError::NotInPlace{"this installation"}});
  if (!package.has_parent_path()) return fail(io_failure("no download folder"));
  const bool shell = script->language == ScriptLanguage::Shell;
  // The name is fixed, so a later attempt replaces the earlier script.
  const fs::path path = package.parent_path() / (shell ? "quillmere-update.sh" : "quillmere-update.ps1");
  // Written beside and renamed into place, so that a link planted at the script's name is replaced, never followed.
  if (const auto written = write_file_atomic(path.string(), bytes_of(script->text)); !written) {
    return fail(io_failure(written.error().message()));
  }

  std::vector<std::string> arguments;
  if (shell) {
    // Passing the script to sh as an argument means that it needs no execute permission.
    arguments = {"/bin/sh", path.string()};
  } else {
    // -File must stay last, because PowerShell hands whatever follows the script's path to the
    // script.
    arguments = {"powershell.exe", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                 "-WindowStyle",   "Hidden",     "-File",           path.string()};
  }
  std::vector<char*> argv;
  // The pointers refer to the strings in `arguments`, which must not change or go away before the
  // spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t streams;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&streams);
  posix_spawnattr_init(&attributes);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // The helper outlives the program, so it must not hold on to the program's terminal or pipes.
    posix_spawn_file_actions_addopen(&streams, stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  // Group 0 puts the child in a new process group of its own, so a signal sent to the program's
  // group, such as Ctrl+C in a terminal, does not stop the helper.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  // The error number is the return value; errno is not the place to look.
  const int error = ::posix_spawnp(&child, argv[0], &streams, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&streams);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return fail(io_failure(fmt::format("starting the update helper: {}", os_error_text(error))));
  // Success means only that the helper was started. How the installation went is recorded in the
  // helper's log.
  return path;
}

}  // namespace qm::ui::update
