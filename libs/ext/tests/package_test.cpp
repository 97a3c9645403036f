/*
 * Checks how extension packages are read from archives and folders, installed, replaced, scanned
 * and deleted, and how paths inside an installed extension are confined. Archives come from two
 * sources: the real zip program, for what authors produce and for symbolic links, and `zip_of`,
 * for entry names given directly. `install_error` stops after reading an archive, while the tests
 * that install go on to look at the resulting folders. Each test works in its own `TempFolder`,
 * with `extensions` inside it as the install root.
 */
#include "ext/package.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive/zip_writer.h"
#include "base/file.h"
#include "base/tests/fixtures/temp_folder.h"
#include "ext/folder_access.h"

namespace qm::ext {
namespace {

namespace fs = std::filesystem;

// The entry is fixed to `main.rhai`, so a package that is meant to install needs a file of that
// name beside the manifest.
std::string manifest_text(std::string_view id = "stairs", std::string_view version = "1.0.0") {
  return fmt::format(
      "id = \"{}\"\nname = \"Stairs\"\nversion = \"{}\"\nauthor = \"A\"\nlicense = \"MIT\"\n"
      "min_app_version = \"0.1.0\"\nentry = \"main.rhai\"\n",
      id, version);
}

// Packs `folder`'s contents with the everyday zip program, as an author would.
std::string zip_with_the_zip_program(const TempFolder& temp, std::string_view folder, std::string_view options = "") {
  // The archive lies next to the packed folder, not in it, so it does not pack itself. Changing
  // directory first makes the entry names start with the folder, as in `stairs/main.rhai`.
  const std::string archive = temp / "package.zip";
  const std::string command =
      fmt::format("cd '{}' && zip -q -r {} '{}' '{}'", temp.path(), options, archive, std::string(folder));
  // An `EXPECT` is used because the fatal `ASSERT` macros cannot be used in a function that
  // returns a value.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return archive;
}

// Takes the names as given, so entries such as `../evil.rhai` can be made. A failed write makes
// `value()` fail here and not in the check of the reader.
Bytes zip_of(std::initializer_list<std::pair<std::string, std::string>> files) {
  std::vector<NewZipEntry> entries;
  for (const auto& [name, text] : files) entries.push_back({name, bytes_of(text), std::nullopt});
  return write_zip(entries).value();
}

// Only reads the archive, so "ok" does not mean that it could be installed: an archive without a
// manifest also gives "ok", since the manifest is looked for by `install_package`.
std::string install_error(const Bytes& archive) {
  const auto package = read_zip_package(archive);
  return package ? "ok" : package.error();
}

TEST(Package, AnArchiveOfTheZipProgramInstallsWithoutItsTopFolder) {
  TempFolder temp;
  temp.write("stairs/extension.toml", manifest_text());
  temp.write("stairs/main.rhai", "print(1);");
  temp.write("stairs/.git/config", "hidden");
  const std::string archive = zip_with_the_zip_program(temp, "stairs");
  // The last argument is false, so a copy that is already there would be refused, not replaced.
  const auto manifest = install_from_path(temp / "extensions", archive, false);
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  EXPECT_EQ(manifest->id, "stairs");
  EXPECT_TRUE(temp.has("extensions/stairs/main.rhai"));
  // Hidden content is left out without an error, so an author may pack a working copy as it is.
  EXPECT_FALSE(temp.has("extensions/stairs/.git"));
  EXPECT_FALSE(temp.has("extensions/.staging-stairs"));
}

TEST(Package, LinksAndNamesThatLeaveTheFolderAreRefused) {
  TempFolder temp;
  temp.write("stairs/extension.toml", manifest_text());
  temp.write("stairs/main.rhai", "1");
  fs::create_symlink("/etc/passwd", temp / "stairs/passwd");
  // With `--symlinks` the program stores the link itself; by default it would follow the link and
  // store the target's content as an ordinary file, and there would be nothing to refuse.
  const auto linked = read_file_limited(zip_with_the_zip_program(temp, "stairs", "--symlinks"), kMaxPackageBytes);
  EXPECT_EQ(install_error(*linked), "refused archive entry `stairs/passwd` (symbolic link)");
  EXPECT_EQ(install_error(zip_of({{"extension.toml", manifest_text()}, {"../evil.rhai", "1"}})),
            "refused archive entry `../evil.rhai` (it points outside the extension folder)");
  EXPECT_EQ(install_error(zip_of({{"/etc/evil.rhai", "1"}})),
            "refused archive entry `/etc/evil.rhai` (it points outside the extension folder)");
  // Hidden folders, version control folders below another folder and the macOS `__MACOSX` folder
  // are skipped quietly, unlike names that leave the folder, which fail the whole archive. Of the
  // four files only `b` remains.
  const auto quiet = read_zip_package(zip_of({{"__MACOSX/x", "1"}, {".hidden/y", "2"}, {"a/.svn/z", "3"}, {"b", "4"}}));
  ASSERT_TRUE(quiet.has_value());
  ASSERT_EQ(quiet->files.size(), 1u);
  EXPECT_EQ(quiet->files[0].name, "b");
}

TEST(Package, TheManifestIsLookedForAtTheTopOrOneFolderDown) {
  TempFolder temp;
  // All cases share one `extensions` folder and never replace. The last one can therefore succeed
  // only if the failed ones before it left no installed `stairs` behind.
  auto install = [&](std::initializer_list<std::pair<std::string, std::string>> files) {
    const auto result = install_package(temp / "extensions", read_zip_package(zip_of(files)).value(), false);
    return result ? "ok" : result.error();
  };
  // The files have no single top folder in common, so `a/` is not stripped and its manifest does
  // not count. In the next case `a/` is common to both files, but the manifest is still one folder
  // too deep.
  EXPECT_EQ(install({{"a/extension.toml", manifest_text()}, {"b/main.rhai", "1"}}),
            "no extension.toml at the top of the extension");
  EXPECT_EQ(install({{"a/b/extension.toml", manifest_text()}, {"a/main.rhai", "1"}}), "no extension.toml found");
  EXPECT_EQ(install({{"extension.toml", manifest_text()}}), "the entry script `main.rhai` is missing");
  EXPECT_EQ(install({{"extension.toml", manifest_text()}, {"main.rhai", "1"}}), "ok");
}

TEST(Package, ReplacingPutsTheOldCopyAsideUntilTheNewOneIsIn) {
  TempFolder temp;
  // Builds the package file by file, without an archive, so that two versions of the same id
  // differ only in their manifest.
  auto package = [](std::string_view version) {
    PackageFiles files;
    const std::string text = manifest_text("stairs", version);
    EXPECT_TRUE(add_package_file(files, "extension.toml", Bytes(text.begin(), text.end())));
    EXPECT_TRUE(add_package_file(files, "main.rhai", Bytes{'1'}));
    return files;
  };
  ASSERT_TRUE(install_package(temp / "extensions", package("1.0.0"), false));
  EXPECT_EQ(install_package(temp / "extensions", package("2.0.0"), false).error(),
            "`stairs` is already installed (uninstall it first, or replace it)");
  // The refused install must leave the first version as it was.
  EXPECT_EQ(read_extension_folder(temp / "extensions/stairs")->version, "1.0.0");
  ASSERT_TRUE(install_package(temp / "extensions", package("2.0.0"), true));
  EXPECT_EQ(read_extension_folder(temp / "extensions/stairs")->version, "2.0.0");
  // The iterator also returns names that start with a dot, so a count of 1 proves that neither the
  // staging folder nor the old copy set aside remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp / "extensions"), fs::directory_iterator()), 1);
}

TEST(Package, FolderPackagesRefuseLinksAndDeepNesting) {
  TempFolder temp;
  temp.write("linked/extension.toml", manifest_text());
  temp.write("linked/main.rhai", "1");
  // The link stays inside the folder and is refused all the same: a package may hold no links,
  // whereas `resolve_in_extension_folder` follows those that stay inside.
  fs::create_symlink(temp / "linked/main.rhai", temp / "linked/other.rhai");
  EXPECT_EQ(install_from_path(temp / "extensions", temp / "linked", false).error(),
            "`other.rhai` is a symbolic link (not allowed in extensions)");
  // There is no manifest in this folder, so the message also shows that the depth is checked
  // before the manifest is looked for.
  temp.write("deep/a/b/c/d/e/f/g/h/i/x.txt", "1");
  EXPECT_EQ(install_from_path(temp / "extensions", temp / "deep", false).error(), "folders nested too deeply");
}

TEST(Package, LimitsOnFiles) {
  PackageFiles files;
  // One file may have 32 MiB, so this one and the three below add up to 4 x 32 = 128 MiB, exactly
  // the limit for the package. The next single byte is then too much.
  EXPECT_TRUE(add_package_file(files, "big", Bytes(kMaxPackageFileBytes)));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(add_package_file(files, fmt::format("big{}", i), Bytes(kMaxPackageFileBytes)));
  EXPECT_EQ(add_package_file(files, "one_more", Bytes(1)).error(), "larger than 128 MiB");
  // The package is full by now, so the last two files are empty: they add nothing to the total,
  // and only their names can be the reason for the refusal.
  EXPECT_EQ(add_package_file(files, "big", Bytes()).error(), "`big` appears twice");
  EXPECT_EQ(add_package_file(files, "../x", Bytes()).error(),
            "refused file name: `../x` is not allowed (no empty, hidden or `..` parts)");
}

TEST(Package, ArchiveAndFileLimits) {
  std::vector<NewZipEntry> many;
  // A name that ends in a slash is a folder entry. The archive holds no file at all and is still
  // refused, so folder entries cannot be added without limit.
  for (int i = 0; i < 4'001; ++i) many.push_back({fmt::format("d{}/", i), Bytes(), std::nullopt});
  EXPECT_EQ(install_error(write_zip(many).value()), "more than 2000 files");
  // Now 2,001 real files, one over the limit; the loop below overwrites each folder entry that
  // remains.
  many.resize(2'001);
  for (int i = 0; i < 2'001; ++i) many[i] = {fmt::format("f{}", i), Bytes(), std::nullopt};
  EXPECT_EQ(install_error(write_zip(many).value()), "more than 2000 files");

  // Exactly the limit of one file, while `over` is one byte longer, so the pair fixes the limit as
  // inclusive.
  const Bytes exact(kMaxPackageFileBytes, 'x');
  Bytes over = exact;
  over.push_back('x');
  const NewZipEntry exact_entry{"exact.bin", exact, std::nullopt};
  const NewZipEntry over_entry{"over.bin", over, std::nullopt};
  EXPECT_EQ(install_error(write_zip({&exact_entry, 1}).value()), "ok");
  EXPECT_EQ(install_error(write_zip({&over_entry, 1}).value()), "over.bin: larger than 32 MiB");
  TempFolder temp;
  temp.write("big/extension.toml", manifest_text());
  temp.write("big/main.rhai", "1");
  // The same limit holds when a folder is installed, and the message gives the path relative to
  // that folder.
  temp.write("big/assets/over.bin", std::string(over.begin(), over.end()));
  EXPECT_EQ(install_from_path(temp / "extensions", temp / "big", false).error(), "assets/over.bin: larger than 32 MiB");
}

TEST(Package, AStagingFolderLeftBehindIsClearedByTheNextInstall) {
  TempFolder temp;
  // The staging folder is named after the extension id, so only an install of `stairs` meets this
  // one. The stale file must neither block the install nor end up in the installed extension.
  temp.write("extensions/.staging-stairs/stale.txt", "old");
  temp.write("source/extension.toml", manifest_text());
  temp.write("source/main.rhai", "1");
  ASSERT_TRUE(install_from_path(temp / "extensions", temp / "source", false));
  EXPECT_FALSE(temp.has("extensions/.staging-stairs"));
  EXPECT_FALSE(temp.has("extensions/stairs/stale.txt"));
}

TEST(Package, TheScanStopsAt200Extensions) {
  TempFolder temp;
  for (int i = 0; i < 250; ++i) {
    // The number is padded to three digits, as in `ext007`, and the folder bears the same name as
    // the id, so that each folder is a valid extension.
    const std::string id = fmt::format("ext{:03}", i);
    temp.write(fmt::format("extensions/{}/extension.toml", id), manifest_text(id));
    temp.write(fmt::format("extensions/{}/main.rhai", id), "1");
  }
  EXPECT_EQ(scan_extensions_folder(temp / "extensions").size(), 200u);
}

TEST(Package, TheScanListsInstalledFoldersOnly) {
  TempFolder temp;
  temp.write("extensions/stairs/extension.toml", manifest_text());
  temp.write("extensions/stairs/main.rhai", "1");
  // The id in this manifest differs from the folder's name. The scan still lists the folder, with
  // a message in place of the manifest, while the staging folder and the loose file are left out.
  temp.write("extensions/wrong/extension.toml", manifest_text("stairs"));
  temp.write("extensions/wrong/main.rhai", "1");
  temp.write("extensions/.staging-x/extension.toml", manifest_text("x"));
  temp.write("extensions/loose.txt", "1");
  const auto entries = scan_extensions_folder(temp / "extensions");
  ASSERT_EQ(entries.size(), 2u);
  // The indexes depend on the scan returning `stairs` before `wrong`.
  EXPECT_EQ(entries[0].name, "stairs");
  EXPECT_TRUE(std::holds_alternative<ExtensionManifest>(entries[0].manifest));
  EXPECT_EQ(std::get<std::string>(entries[1].manifest), "the folder must be named after the extension id `stairs`");
  EXPECT_TRUE(delete_installed_extension(temp / "extensions", "stairs"));
  EXPECT_FALSE(temp.has("extensions/stairs"));
  // The id is checked as an id, so it cannot be used as a path to a folder elsewhere.
  EXPECT_EQ(delete_installed_extension(temp / "extensions", "../x").error(), "`../x` is not an extension id");
}

TEST(FolderAccess, PathsStayInsideTheFolder) {
  TempFolder temp;
  temp.write("ext/inside.txt", "in");
  temp.write("secret.txt", "out");
  fs::create_symlink(temp / "secret.txt", temp / "ext/escape.txt");
  // Both links lie in the extension folder; what decides is where they lead, so `alias.txt`
  // resolves and `escape.txt` does not.
  fs::create_symlink(temp / "ext/inside.txt", temp / "ext/alias.txt");
  EXPECT_TRUE(resolve_in_extension_folder(temp / "ext", "alias.txt").has_value());
  EXPECT_EQ(resolve_in_extension_folder(temp / "ext", "escape.txt").error(),
            "escape.txt: outside the extension folder");
  EXPECT_EQ(resolve_in_extension_folder(temp / "ext", "../secret.txt").error(),
            "path `../secret.txt` is not allowed (no empty, hidden or `..` parts)");
  // The file has two bytes, so a limit equal to the size is accepted.
  EXPECT_EQ(read_file_at_most(temp / "ext/inside.txt", 2).value().size(), 2u);
  EXPECT_EQ(read_file_at_most(temp / "ext/inside.txt", 1).error().message, "larger than 1 bytes");

  // Neither `data` nor the folders below it exist yet; the write has to make them.
  const auto written = write_in_data_folder(temp / "ext/data", "reports/2024/summary.csv", bytes_of("a,b"));
  ASSERT_TRUE(written);
  // The returned path has its links resolved, so it is compared with the canonical one; the two
  // could otherwise differ where the temporary folder itself lies behind a link.
  EXPECT_EQ(fs::path(*written), fs::canonical(fs::path(temp / "ext/data/reports/2024/summary.csv")));
  EXPECT_EQ(temp.read("ext/data/reports/2024/summary.csv"), "a,b");
  fs::create_symlink(temp / "secret.txt", temp / "ext/data/link.txt");
  EXPECT_EQ(write_in_data_folder(temp / "ext/data", "link.txt", bytes_of("x")).error(), "link.txt: is a symbolic link");
  // The refused write must not have reached the target of the link.
  EXPECT_EQ(temp.read("secret.txt"), "out");
  EXPECT_EQ(write_in_data_folder(temp / "ext/data", "huge", Bytes(kMaxDataFileBytes + 1)).error(), "huge: too large");
}

TEST(FolderAccess, AWriteThroughALinkOutOfTheDataFolderMakesNothingThere) {
  TempFolder temp;
  fs::create_directories(temp / "ext/data");
  fs::create_directories(temp / "elsewhere");
  fs::create_symlink(temp / "elsewhere", temp / "ext/data/link_dir");
  // The three paths differ in how many folders are missing below the link: none, one and two.
  // Making folders before checking where the link leads would leave some in `elsewhere`, which the
  // emptiness check below would notice.
  for (const std::string_view relative : {"link_dir/x", "link_dir/sub/x", "link_dir/sub/deeper/x"}) {
    EXPECT_EQ(write_in_data_folder(temp / "ext/data", relative, bytes_of("x")).error(),
              fmt::format("{}: outside the extension's data folder", relative));
  }
  EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));

  // A link that stays inside is followed, and the folders below it are made.
  fs::create_directories(temp / "ext/data/real");
  fs::create_symlink(temp / "ext/data/real", temp / "ext/data/alias");
  ASSERT_TRUE(write_in_data_folder(temp / "ext/data", "alias/sub/x", bytes_of("in")));
  // Reading by the real folder's path proves that the write went through the alias.
  EXPECT_EQ(temp.read("ext/data/real/sub/x"), "in");
}

}  // namespace
}  // namespace qm::ext
