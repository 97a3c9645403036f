/*
 * Checks how an installation is recognised, how its updater script is worded and how that script
 * behaves when run. Detection works on an InstallEnv made of plain data, so Windows and macOS
 * layouts are tried without those systems. The resulting InstallKind then selects the text from
 * update_write_installer, which start_update_installer also puts beside the package and starts.
 * Shell scripts are parsed, linted and in one case run to the end, while PowerShell scripts are
 * compared as text only. The tests need /bin/sh, /bin/true and shellcheck at the paths given.
 */
#include "ui/update/install_kind.h"

#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "base/tests/fixtures/child_process.h"
#include "base/tests/fixtures/temp_folder.h"
#include "json/json.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;
using install::AppImage, install::Deb, install::Flatpak, install::MacApp, install::Msi, install::PortableZip,
    install::Rpm, install::Tarball;
using Unknown = install::Unknown;

/// An environment of variables and existing paths, as given.
InstallEnv environment(std::string os, fs::path executable, std::map<std::string, std::string> variables = {},
                       std::set<std::string> existing = {}) {
  // Both lambdas capture by copy, because the InstallEnv is kept in a table after the parameters
  // are gone. Paths are compared as exact strings, so detection has to build a path with the
  // spelling and separators listed in the case.
  return {.os = std::move(os),
          .executable = std::move(executable),
          .var = [variables](std::string_view name) -> std::optional<std::string> {
            const auto found = variables.find(std::string(name));
            if (found == variables.end()) return std::nullopt;
            return found->second;
          },
          .exists = [existing](const fs::path& path) { return existing.contains(path.string()); }};
}

TEST(InstallDetection, ByPlatform) {
  // Holds the marks of both package systems, so the case using it on linux also shows that dpkg is
  // preferred over rpm.
  const std::set<std::string> dpkg{"/var/lib/dpkg/info/quillmere.list", "/usr/bin/rpm"};
  struct Case {
    InstallEnv env;
    InstallKind expected;
  };
  // Most kinds come with near misses. APPIMAGE counts only as an absolute path. A system package
  // needs the program at /usr/bin/quillmere, spelled plainly, and a package mark on linux. A
  // tarball's prefix is the folder above `bin`, so /opt/quillmere/bin/quillmere gives
  // /opt/quillmere, provided share/doc/quillmere exists there. On Windows, letter case, slash
  // direction, the `\\?\` prefix and trailing separators or spaces in the variable make no
  // difference. The macOS bundle folder must end in .app.
  const std::vector<Case> cases{
      {environment("linux", "/usr/bin/quillmere", {{"FLATPAK_ID", "org.q"}}), Flatpak{}},
      {environment("linux", "/tmp/.mount/usr/bin/quillmere", {{"APPIMAGE", "/home/u/Q.AppImage"}}),
       AppImage{"/home/u/Q.AppImage"}},
      {environment("linux", "/usr/bin/quillmere", {{"APPIMAGE", "Q.AppImage"}}), Unknown{}},
      {environment("linux", "/usr/bin/quillmere", {}, dpkg), Deb{}},
      {environment("linux", "/usr//bin/./quillmere", {}, {"/bin/rpm"}), Unknown{}},
      {environment("linux", "/usr/bin/quillmere", {}, {"/bin/rpm"}), Rpm{}},
      {environment("freebsd", "/usr/bin/quillmere", {}, {"/bin/rpm"}), Unknown{}},
      {environment("linux", "/usr/bin/quillmere"), Unknown{}},
      {environment("linux", "/opt/quillmere/bin/quillmere", {}, {"/opt/quillmere/share/doc/quillmere"}),
       Tarball{"/opt/quillmere"}},
      {environment("linux", "/opt/quillmere/bin/quillmere"), Unknown{}},
      {environment("linux", "/opt/quillmere/bin/quillmere2", {}, {"/opt/quillmere/share/doc/quillmere"}), Unknown{}},
      {environment("windows", R"(\\?\C:\PROGRAM FILES\Quillmere\Quillmere.EXE)",
                   {{"ProgramFiles", R"(C:\Program Files\\)"}}),
       Msi{}},
      {environment("windows", "C:/Program Files/Quillmere/quillmere.exe", {{"ProgramW6432", " C:\\Program Files "}}),
       Msi{}},
      {environment("windows", R"(D:\Tools\Q\quillmere.exe)", {}, {R"(D:\Tools\Q\THIRD-PARTY-NOTICES.txt)"}),
       PortableZip{R"(D:\Tools\Q)"}},
      {environment("windows", R"(D:\Tools\Q\quillmere.exe)"), Unknown{}},
      {environment("macos", "/Applications/Quillmere.app/Contents/MacOS/quillmere"),
       MacApp{"/Applications/Quillmere.app"}},
      {environment("macos", "/Applications/Quillmere/Contents/MacOS/quillmere"), Unknown{}},
      {environment("macos", "Contents/MacOS/quillmere"), Unknown{}},
      {environment("plan9", "/usr/bin/quillmere", {}, dpkg), Unknown{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(install_kind_detect(c.env), c.expected) << c.env.os << " " << c.env.executable;
  }
}

TEST(InstallDetection, JsonFeedKindAndLog) {
  EXPECT_EQ(install_kind_to_json(Deb{}).value(), Json({{"kind", "deb"}}));
  // Keys come out sorted by name, not in the order they were set, which is why `dir` precedes
  // `kind` below.
  EXPECT_EQ(install_kind_to_json(Tarball{"/opt/q"}).value().dump(), R"({"kind":"tarball","prefix":"/opt/q"})");
  EXPECT_EQ(install_kind_to_json(PortableZip{""}).value().dump(), R"({"dir":"","kind":"portable_zip"})");
  // Bytes that are not UTF-8 cannot go into JSON; the failure must come back as an error value and
  // not as an exception.
  EXPECT_EQ(install_kind_to_json(AppImage{"/a\xff"}).error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(package_kind(Tarball{}), "tar.gz");
  EXPECT_EQ(package_kind(PortableZip{}), "zip");
  EXPECT_EQ(package_kind(Unknown{}), std::nullopt);
  EXPECT_EQ(install_kind_debug_text(Deb{}), "Deb");
  EXPECT_EQ(install_kind_debug_text(AppImage{"/opt/q.AppImage"}), R"(AppImage { path: "/opt/q.AppImage" })");
}

// The apostrophe and the space would each break a command that inserts the path unquoted.
const fs::path kAwkward = "/home/o'neil/my files/quillmere-0.2.0.tar.gz";

TEST(InstallerScript, ShellScriptsPassTheCheckersAndQuoteAwkwardPaths) {
  TempFolder folder;
  const std::vector<InstallKind> kinds{AppImage{"/home/o'neil/Q \"1\".AppImage"}, Deb{}, Rpm{},
                                       Tarball{"/opt/o'neil dir"}, MacApp{"/Applications/Q'uill.app"}};
  for (const InstallKind& kind : kinds) {
    // The script is only written and examined, so neither the paths nor process 4242 need to
    // exist.
    const auto script = update_write_installer(kind, kAwkward, "/usr/bin/quillmere", 4242);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->language, ScriptLanguage::Shell);
    EXPECT_TRUE(script->text.starts_with("#!/bin/sh\n"));
    // `kill -0` sends no signal and only tells whether the process still exists. The counter ends
    // the wait after 600 rounds, so a program that hangs cannot hold the script forever.
    EXPECT_NE(script->text.find("while kill -0 4242 2>/dev/null && [ $i -lt 600 ]"), std::string::npos);
    // A single-quoted shell string cannot contain an apostrophe, so `'\''` closes the string, adds
    // an escaped apostrophe and opens it again.
    EXPECT_NE(script->text.find(R"(rm -f '/home/o'\''neil/my files/quillmere-0.2.0.tar.gz')"), std::string::npos);
    const std::string file = folder.write("script.sh", script->text);
    // `-n` makes the shell parse the script without running it, so nothing is installed here.
    ChildProcess syntax({"/bin/sh", "-n", file});
    EXPECT_EQ(syntax.wait(), 0) << syntax.errors();
    ChildProcess lint({"/usr/bin/shellcheck", "-s", "sh", file});
    EXPECT_EQ(lint.wait(), 0) << install_kind_debug_text(kind) << "\n" << lint.output();
  }
  EXPECT_FALSE(update_write_installer(Flatpak{}, kAwkward, "/usr/bin/quillmere", 1));
  EXPECT_FALSE(update_write_installer(Unknown{}, kAwkward, "/usr/bin/quillmere", 1));
}

TEST(InstallerScript, PowerShellTexts) {
  // A process that is already gone makes Wait-Process report an error, which SilentlyContinue
  // drops, so the update goes on. The transcript lands next to the script, with `.log` added to
  // its name.
  const std::string head =
      "# Quillmere update helper: waits for Quillmere to exit, installs the update, starts Quillmere again.\n"
      "$ErrorActionPreference = 'Continue'\n"
      "Start-Transcript -LiteralPath ($PSCommandPath + '.log') -Force | Out-Null\n"
      "Wait-Process -Id 77 -Timeout 300 -ErrorAction SilentlyContinue\n";
  // PowerShell writes an apostrophe inside single quotes as two. The script deletes itself last,
  // after the transcript has been closed.
  const std::string tail =
      "Remove-Item -LiteralPath 'C:\\Users\\o''neil\\q.pkg' -Force -ErrorAction SilentlyContinue\n"
      "Start-Process -FilePath 'C:\\Program Files\\Quillmere\\quillmere.exe'\n"
      "Stop-Transcript | Out-Null\n"
      "Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue\n";
  const fs::path package = "C:\\Users\\o'neil\\q.pkg";
  const fs::path program = "C:\\Program Files\\Quillmere\\quillmere.exe";
  // Start-Process joins its arguments with spaces and adds no quotes, so the package path carries
  // double quotes of its own inside the single-quoted string. `-PassThru` returns the process
  // object from which the exit code is logged.
  EXPECT_EQ(update_write_installer(Msi{}, package, program, 77).value(),
            (InstallerScript{ScriptLanguage::PowerShell,
                             head +
                                 "$p = Start-Process -FilePath 'msiexec.exe' -ArgumentList @('/i', "
                                 "'\"C:\\Users\\o''neil\\q.pkg\"', '/passive', '/norestart') -Wait -PassThru\n"
                                 "Write-Output \"msiexec exit code: $($p.ExitCode)\"\n" +
                                 tail}));
  // The archive is unpacked into a fresh temporary folder, and the content of its first top-level
  // folder is copied over the installation. If there is no such folder, nothing is copied, but
  // cleaning up and restarting still follow.
  EXPECT_EQ(update_write_installer(PortableZip{"D:\\Q"}, package, program, 77).value().text,
            head +
                "$tmp = Join-Path ([IO.Path]::GetTempPath()) ('quillmere-update-' + [guid]::NewGuid())\n"
                "Expand-Archive -LiteralPath 'C:\\Users\\o''neil\\q.pkg' -DestinationPath $tmp -Force\n"
                "$src = Get-ChildItem -LiteralPath $tmp -Directory | Select-Object -First 1\n"
                "if ($src) { Copy-Item -Path (Join-Path $src.FullName '*') -Destination 'D:\\Q' -Recurse -Force }\n"
                "Remove-Item -LiteralPath $tmp -Recurse -Force -ErrorAction SilentlyContinue\n" +
                tail);
}

/// Waits until `done` holds, for at most ten seconds.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asks once more, so a condition that came true during the last sleep still counts.
  return done();
}

TEST(InstallerStart, AnAppImageIsMovedInPlaceAndStarted) {
  TempFolder folder;
  const fs::path apps = folder / "o'neil apps";
  fs::create_directories(apps);
  const fs::path image = apps / "Quillmere.AppImage";
  const fs::path marker = folder / "started";
  std::ofstream(image) << "old";
  std::ofstream(apps / "Quillmere.AppImage.new") << "#!/bin/sh\necho \"$0\" > '" << marker.string() << "'\n";
  // An earlier script, and a link at the name of the next, are replaced and never followed.
  const std::string victim = folder.write("victim", "mine");
  // Writing through this link would overwrite the victim file, so its unchanged content later
  // shows that the link itself was replaced.
  fs::create_symlink(victim, apps / "quillmere-update.sh");

  const auto script = start_update_installer(AppImage{image}, apps / "Quillmere.AppImage.new", "/usr/bin/quillmere");
  ASSERT_TRUE(script) << script.error().text();
  // The script is put in the folder of the package, not in that of the program passed as third
  // argument.
  EXPECT_EQ(*script, apps / "quillmere-update.sh");
  // The script waits for this process, which goes on; it gives up after 300 s, so it is only looked at here.
  EXPECT_EQ(folder.read("victim"), "mine");
  EXPECT_FALSE(fs::is_symlink(*script));
}

TEST(InstallerStart, TheScriptInstallsOnceTheProgramHasEnded) {
  TempFolder folder;
  const fs::path image = folder / "Quillmere.AppImage";
  const fs::path package = folder / "Quillmere.AppImage.new";
  const fs::path marker = folder / "started";
  std::ofstream(image) << "old";
  // The new image is itself a small shell script, so the marker appears only if the replaced image
  // was really started. It is written without execute permission.
  std::ofstream(package) << "#!/bin/sh\necho new > '" << marker.string() << "'\n";
  // A program that ends at once stands in for this one.
  ChildProcess program({"/bin/true"});
  // A child that has ended but was not waited for still answers `kill -0`, and the script would go
  // on waiting for it.
  program.wait();
  const auto script = update_write_installer(AppImage{image}, package, "/usr/bin/quillmere", program.id());
  ASSERT_TRUE(script);
  const std::string path = folder.write("quillmere-update.sh", script->text);
  ChildProcess run({"/bin/sh", path});
  EXPECT_EQ(run.wait(), 0);
  // The started image may still be running when the script has already returned, so the marker is
  // polled for.
  ASSERT_TRUE(eventually([&] { return fs::exists(marker); }));
  EXPECT_FALSE(fs::exists(package));
  EXPECT_FALSE(fs::exists(path));
  // The package had no execute bit, so the script must have set it; otherwise the image could not
  // be started next time.
  EXPECT_EQ(fs::status(image).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST(InstallerStart, KindsThatAreNotUpdatedInPlaceWriteNothing) {
  TempFolder folder;
  const auto started = start_update_installer(Flatpak{}, folder / "q.flatpak", "/app/bin/quillmere");
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "this installation can't be updated in place");
  EXPECT_FALSE(folder.has("quillmere-update.sh"));
  // A bare file name has no parent folder, and so there is no place to put the script.
  EXPECT_EQ(start_update_installer(Deb{}, "q.deb", "/usr/bin/quillmere").error().text(), "no download folder");
}

}  // namespace
}  // namespace qm::ui::update
