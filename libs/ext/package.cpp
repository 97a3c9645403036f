/*
 * Turns a folder or a ZIP archive into a list of named files in memory, then puts that list on
 * disk as one installed extension. Both sources pass through `add_package_file`, which holds the
 * limits, and end in `install_package`, which finds the manifest, writes a staging folder, reads
 * it back and renames it into place. The working folders lie beside the installed ones under names
 * that start with a dot, which the scan skips. Deleting, scanning and reading the entry script
 * work from the disk and share no state with an install.
 */
#include "ext/package.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <sys/stat.h>

#include "archive/entry_name.h"
#include "archive/zip_reader.h"
#include "base/file.h"
#include "base/text.h"
#include "base/version.h"
#include "ext/folder_access.h"

namespace qm::ext {

namespace {

namespace fs = std::filesystem;

std::string system_text(const std::error_code& error) { return os_error_text(error.value()); }

// Looks at the path itself, so a link whose target is gone still counts as present. A status that
// cannot be read counts as absent.
bool exists_unfollowed(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Shortens a name taken from an archive before it goes into a message.
std::string shown(std::string_view name) { return std::string(first_chars(name, 80)); }

// Whether some part of `name` (trailing "/" removed) is hidden.
bool has_hidden_part(std::string_view name) {
  while (name.ends_with('/')) name.remove_suffix(1);
  // "a/.git/x" splits into "a", ".git" and "x", and the second part makes it hidden. The parts "."
  // and ".." match too.
  return std::ranges::any_of(split(name, '/'), [](std::string_view part) { return part.starts_with('.'); });
}

}  // namespace

// Both sources rely on this for the limits. The checks come before the first change, so a refused
// file leaves the package as it was.
Result<void> add_package_file(PackageFiles& package, std::string name, Bytes bytes) {
  if (auto checked = check_relative_path(name); !checked) return fail("refused file name: " + checked.error());
  if (package.files.size() >= kMaxPackageFiles) return fail(fmt::format("more than {} files", kMaxPackageFiles));
  // The sum is unsigned, so a result smaller than the old total means that it wrapped around.
  // 134,217,728 bytes are the 128 MiB of the message.
  const std::uint64_t total = package.total_bytes + bytes.size();
  if (total < package.total_bytes || total > kMaxPackageBytes) return fail(fmt::format("larger than {} MiB", 128));
  // Names are compared byte for byte, so two that differ in case are two files.
  if (std::ranges::any_of(package.files, [&](const PackageFile& f) { return f.name == name; })) {
    return fail(fmt::format("`{}` appears twice", name));
  }
  package.total_bytes = total;
  package.files.push_back({std::move(name), std::move(bytes)});
  return {};
}

Result<PackageFiles> read_zip_package(ByteView archive) {
  auto opened = ZipReader::open(archive);
  if (!opened) return fail("not a zip archive: " + opened.error());
  ZipReader& reader = *opened;
  // This bound is higher than the one on files because folders, hidden entries and `__MACOSX/`
  // entries are dropped below and do not count as package files.
  if (reader.entries().size() > kMaxArchiveEntries) return fail(fmt::format("more than {} files", kMaxPackageFiles));
  PackageFiles package;
  for (const ZipEntry& entry : reader.entries()) {
    const std::string& name = entry.name;
    std::string_view bare = name;
    while (bare.ends_with('/')) bare.remove_suffix(1);
    // Checked before entries are skipped, so one bad name refuses the whole archive even if that
    // entry would have been dropped. The trailing slash of a folder entry is removed for
    // `is_safe_entry_name`, and a name left empty by that is not passed to it.
    const bool leaves = name.starts_with('/') || name.contains('\\') ||
                        std::ranges::any_of(split(name, '/'), [](std::string_view p) { return p == ".."; }) ||
                        (!bare.empty() && !is_safe_entry_name(bare));
    if (leaves) {
      return fail(fmt::format("refused archive entry `{}` (it points outside the extension folder)", shown(name)));
    }
    // Also ahead of the skipping, so a hidden link is refused as well. An entry without a Unix
    // mode passes this test.
    if (entry.unix_mode && S_ISLNK(*entry.unix_mode)) {
      return fail(fmt::format("refused archive entry `{}` (symbolic link)", shown(name)));
    }
    // Folder entries need no record, as `write_package_files` makes the folders from the file
    // names. An empty folder is therefore not installed.
    if (name.ends_with('/') || has_hidden_part(name) || name.starts_with("__MACOSX/")) continue;
    // The declared size is tested before the entry is unpacked, and the size of the unpacked data
    // again afterwards.
    if (entry.size > kMaxPackageFileBytes) return fail(fmt::format("{}: larger than {} MiB", name, 32));
    auto data = reader.read(entry);
    if (!data) return fail(fmt::format("{}: {}", name, data.error()));
    if (data->size() > kMaxPackageFileBytes) return fail(fmt::format("{}: larger than {} MiB", name, 32));
    QM_TRY(add_package_file(package, std::string(bare), *std::move(data)));
  }
  return package;
}

Result<ExtensionManifest> install_from_path(const std::string& extensions_folder, const std::string& path,
                                            bool replace) {
  std::error_code error;
  // The link itself is examined, so a link to a folder or to an archive ends in the "not a folder
  // or a .zip file" refusal below.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) {
    return fail(fmt::format("{}: {}", path, error ? system_text(error) : os_error_text(ENOENT)));
  }
  if (status.type() == fs::file_type::regular) {
    auto bytes = read_file_limited(path, kMaxPackageBytes);
    if (!bytes) {
      if (bytes.error().exceeded_limit) return fail(std::string("the archive is too large"));
      return fail(fmt::format("{}: {}", path, bytes.error().reason));
    }
    return install_package(extensions_folder, QM_TRY(read_zip_package(*bytes)), replace);
  }
  if (status.type() != fs::file_type::directory) return fail(fmt::format("{}: not a folder or a .zip file", path));

  // A folder still to be read. `prefix` is its path below the starting folder with / separators,
  // and `depth` is the number of parts in it, 0 for the start.
  struct Pending {
    fs::path folder;
    std::string prefix;
    int depth;
  };
  PackageFiles package;
  std::vector<Pending> stack{{path, "", 0}};
  while (!stack.empty()) {
    const Pending here = std::move(stack.back());
    stack.pop_back();
    // A folder at depth 8 is still opened, but a file in it would have 9 parts and
    // `add_package_file` refuses that. Depth 9 ends the walk here, which also bounds chains of
    // empty folders.
    if (here.depth > 8) return fail(std::string("folders nested too deeply"));
    fs::directory_iterator items(here.folder, error);
    if (error) return fail(fmt::format("{}: {}", here.folder.string(), system_text(error)));
    for (const fs::directory_entry& item : items) {
      const std::string name = item.path().filename().string();
      if (!is_valid_utf8(name)) return fail(std::string("a file name is not valid Unicode"));
      // Comes before the link test, so hidden links are passed over here, while in an archive they
      // are refused.
      if (name.starts_with('.')) continue;
      const std::string relative = here.depth == 0 ? name : here.prefix + "/" + name;
      const fs::file_type type = item.symlink_status(error).type();
      if (type == fs::file_type::symlink) {
        return fail(fmt::format("`{}` is a symbolic link (not allowed in extensions)", relative));
      }
      if (type == fs::file_type::directory) {
        stack.push_back({item.path(), relative, here.depth + 1});
      } else if (type == fs::file_type::regular) {
        // The limit applies during the read, so an oversized file is not loaded whole before it is
        // refused.
        auto bytes = read_file_limited(item.path().string(), kMaxPackageFileBytes);
        if (!bytes) {
          if (bytes.error().exceeded_limit) return fail(fmt::format("{}: larger than {} MiB", relative, 32));
          return fail(fmt::format("{}: {}", relative, bytes.error().reason));
        }
        QM_TRY(add_package_file(package, relative, *std::move(bytes)));
      }
    }
  }
  return install_package(extensions_folder, std::move(package), replace);
}

// Stops at the first failure and leaves what it has written; `install_package` then discards the
// staging folder.
Result<void> write_package_files(const std::string& folder, const PackageFiles& package) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(fmt::format("{}: {}", folder, system_text(error)));
  for (const PackageFile& file : package.files) {
    // The names are checked again because `install_package` may have shortened them and a caller
    // can fill `PackageFiles` without `add_package_file`.
    QM_TRY(check_relative_path(file.name));
    const fs::path target = fs::path(folder) / file.name;
    fs::create_directories(target.parent_path(), error);
    if (error) return fail(fmt::format("{}: {}", file.name, system_text(error)));
    if (auto written = write_file_atomic(target.string(), file.bytes); !written) {
      return fail(fmt::format("{}: {}", file.name, written.error().reason));
    }
  }
  return {};
}

Result<ExtensionManifest> install_package(const std::string& extensions_folder, PackageFiles package, bool replace) {
  // Also needed for `front()` below, which must not be called on an empty list.
  if (package.files.empty()) return fail(std::string("the extension is empty"));
  auto is_manifest = [](const PackageFile& f) { return f.name == kManifestName; };
  if (std::ranges::none_of(package.files, is_manifest)) {
    const std::string& first = package.files.front().name;
    // For "demo/extension.toml" this is "demo/", and removing 5 bytes from each name leaves
    // "extension.toml". If the first name has no slash, say "notes", the result is "notes/", which
    // that name does not start with, so the package is refused.
    const std::string top = first.substr(0, first.find('/')) + "/";
    const bool one_folder =
        std::ranges::all_of(package.files, [&](const PackageFile& f) { return f.name.starts_with(top); });
    if (!one_folder) return fail(fmt::format("no {} at the top of the extension", kManifestName));
    for (PackageFile& f : package.files) f.name.erase(0, top.size());
    // One enclosing folder is removed, not several, so the manifest must now be at the top.
    if (std::ranges::none_of(package.files, is_manifest)) return fail(fmt::format("no {} found", kManifestName));
  }
  // The search cannot fail here: the manifest was there from the start or was found after the
  // names were shortened.
  const PackageFile& manifest_file = *std::ranges::find_if(package.files, is_manifest);
  if (!is_valid_utf8(text_of(manifest_file.bytes))) return fail(fmt::format("{} is not UTF-8", kManifestName));
  ExtensionManifest manifest = QM_TRY(parse_manifest(manifest_file.bytes, app_version()));
  if (std::ranges::none_of(package.files, [&](const PackageFile& f) { return f.name == manifest.entry; })) {
    return fail(fmt::format("the entry script `{}` is missing", manifest.entry));
  }
  std::error_code error;
  fs::create_directories(extensions_folder, error);
  if (error) return fail(fmt::format("{}: {}", extensions_folder, system_text(error)));
  const fs::path target = fs::path(extensions_folder) / manifest.id;
  // True for a file or a link of that name too, not just for a folder.
  const bool installed = exists_unfollowed(target);
  if (installed && !replace) {
    return fail(fmt::format("`{}` is already installed (uninstall it first, or replace it)", manifest.id));
  }
  // Within the extensions folder, so that the later rename stays in one directory and need not
  // copy between file systems.
  const fs::path staging = fs::path(extensions_folder) / (".staging-" + manifest.id);
  // An interrupted install can leave this folder behind, and its old files would otherwise mix
  // with the new ones.
  if (exists_unfollowed(staging)) {
    fs::remove_all(staging, error);
    if (error) return fail(fmt::format("{}: {}", staging.string(), system_text(error)));
  }
  auto discard_staging = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  if (auto written = write_package_files(staging.string(), package); !written) {
    discard_staging();
    return fail(written.error());
  }
  // Reads the files back from disk with the function that the scan uses, while the installed copy
  // is still untouched.
  if (auto checked = read_extension_folder(staging.string()); !checked) {
    discard_staging();
    return fail(checked.error());
  }
  // The installed copy goes aside, not away, until the new one is in its place.
  const fs::path aside = fs::path(extensions_folder) / (".replaced-" + manifest.id);
  // A rename cannot replace a folder that has files in it, so the old copy must leave its place
  // first. If this step fails, the old copy stays where it was.
  if (installed) {
    if (exists_unfollowed(aside)) fs::remove_all(aside, error);
    fs::rename(target, aside, error);
    if (error) return fail(fmt::format("{}: {}", target.string(), system_text(error)));
  }
  fs::rename(staging, target, error);
  if (error) {
    const std::string text = fmt::format("{}: {}", target.string(), system_text(error));
    discard_staging();
    // Puts the old copy back. The error reported is the one from the failed install, whatever
    // comes of this rename.
    if (installed) {
      std::error_code ignored;
      fs::rename(aside, target, ignored);
    }
    return fail(text);
  }
  // The new copy is in place by now, so a failed removal does not fail the install. The next
  // replacement of the same extension tries to clear the remains.
  if (installed) {
    std::error_code ignored;
    fs::remove_all(aside, ignored);
  }
  return manifest;
}

Result<void> delete_installed_extension(const std::string& extensions_folder, std::string_view id) {
  // Keeps the path inside the extensions folder: an id has no slash and no dot, so it can name
  // neither a parent folder nor a staging folder.
  if (!is_extension_id(id)) return fail(fmt::format("`{}` is not an extension id", first_chars(id, 40)));
  const fs::path path = fs::path(extensions_folder) / std::string(id);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) {
    return fail(fmt::format("{}: {}", path.string(), error ? system_text(error) : os_error_text(ENOENT)));
  }
  if (status.type() == fs::file_type::directory) {
    fs::remove_all(path, error);
  } else if (status.type() == fs::file_type::symlink) {
    // Removes the link alone and leaves the folder it points to.
    fs::remove(path, error);
  } else {
    return fail(fmt::format("{} is not a folder", path.string()));
  }
  if (error) return fail(fmt::format("{}: {}", path.string(), system_text(error)));
  return {};
}

std::vector<ScanEntry> scan_extensions_folder(const std::string& extensions_folder) {
  std::vector<ScanEntry> entries;
  std::error_code error;
  fs::directory_iterator items(extensions_folder, error);
  // A folder that is missing or cannot be opened gives an empty list, not an error.
  if (error) return entries;
  std::size_t looked_at = 0;
  for (const fs::directory_entry& item : items) {
    // Skipped items count towards the 800, so a folder full of other things ends the scan too. The
    // directory order is unspecified and sorting comes last, so past these bounds it is not
    // settled which extensions are listed.
    if (++looked_at > 800 || entries.size() >= 200) break;
    const std::string name = item.path().filename().string();
    if (!is_valid_utf8(name) || name.starts_with('.')) continue;
    if (item.symlink_status(error).type() != fs::file_type::directory) continue;
    ScanEntry entry{name, item.path().string(), std::string()};
    if (auto manifest = read_extension_folder(entry.path)) {
      // Installing and deleting build the path from the id, so a folder with another name could
      // not be reached by its id. It is still listed, with the reason as text.
      if (manifest->id == name) {
        entry.manifest = *std::move(manifest);
      } else {
        entry.manifest = fmt::format("the folder must be named after the extension id `{}`", manifest->id);
      }
    } else {
      entry.manifest = manifest.error();
    }
    entries.push_back(std::move(entry));
  }
  std::ranges::sort(entries, {}, &ScanEntry::name);
  return entries;
}

Result<std::string> read_entry_script(const std::string& folder, const ExtensionManifest& manifest) {
  // The entry path is resolved anew at each read instead of relying on the check made at install
  // time.
  const std::string path = QM_TRY(resolve_in_extension_folder(folder, manifest.entry));
  auto bytes = read_file_at_most(path, kMaxEntryScriptBytes);
  if (!bytes) {
    if (bytes.error().too_large) return fail(fmt::format("{} is too large", manifest.entry));
    return fail(fmt::format("{}: {}", manifest.entry, bytes.error().message));
  }
  std::string text(text_of(*bytes));
  if (!is_valid_utf8(text)) return fail(fmt::format("{}: stream did not contain valid UTF-8", manifest.entry));
  return text;
}

}  // namespace qm::ext
