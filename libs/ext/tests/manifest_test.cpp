/*
 * Checks manifest parsing and extension-folder reading by comparing the exact error text.
 * `manifest_text` builds a complete, valid manifest in which a test changes one thing, `parse`
 * reads it as app version 0.1.2, and `error_of` turns the result into "ok" or the message. The
 * last test leaves these helpers' in-memory route and reads real folders, because links and file
 * sizes exist only on disk.
 */
#include "ext/manifest.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/tests/fixtures/temp_folder.h"

namespace qm::ext {
namespace {

// `extra` goes after the last key with no table header before it, so whatever it holds is read as
// more top-level fields. The values are inserted as they are, so a test can also pass in text that
// TOML will unescape or refuse.
std::string manifest_text(std::string_view extra = "", std::string_view id = "stairs",
                          std::string_view entry = "main.rhai") {
  return fmt::format(
      "id = \"{}\"\nname = \"Stair generator\"\nversion = \"1.0.0\"\nauthor = \"A. Gardener\"\nlicense = \"MIT\"\n"
      "min_app_version = \"0.1.0\"\nentry = \"{}\"\n{}",
      id, entry, extra);
}

// The version 0.1.2 is above the 0.1.0 that `manifest_text` asks for, so the default manifest
// passes; the version tests below depend on this number.
Result<ExtensionManifest> parse(std::string_view text) { return parse_manifest(bytes_of(text), "0.1.2"); }

std::string error_of(std::string_view text) {
  const auto result = parse(text);
  return result ? "ok" : result.error();
}

TEST(Manifest, AValidManifestIsTrimmedAndItsPermissionsSorted) {
  // The permissions are given in reverse order and one has spaces around it, so the comparison
  // below fails if either trimming or sorting is lost.
  const auto m =
      parse(manifest_text("permissions = [\"write_files\", \" modify_model \"]\ndescription = \"  Steps  \""));
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->id, "stairs");
  EXPECT_EQ(m->description, "Steps");
  EXPECT_EQ(m->permissions, (std::vector{Permission::ModifyModel, Permission::WriteFiles}));
}

TEST(Manifest, EachRuleHasItsMessage) {
  // Several rows sit right at a limit: two characters pass and one fails, and an id of 41 is
  // refused with just its first 40 characters in the message. `consoles` shows that a reserved
  // word must match the whole id. With `zz` before `aa`, the field reported is the first in the
  // text, not the first in the alphabet.
  const std::pair<std::string, std::string> cases[] = {
      {manifest_text("", "s"), "`id` must be 2–40 characters a–z, 0–9 or _ starting with a letter (got `s`)"},
      {manifest_text("", "ab"), "ok"},
      {manifest_text("", "9ab"), "`id` must be 2–40 characters a–z, 0–9 or _ starting with a letter (got `9ab`)"},
      {manifest_text("", "Ab"), "`id` must be 2–40 characters a–z, 0–9 or _ starting with a letter (got `Ab`)"},
      {manifest_text("", std::string(41, 'a')),
       "`id` must be 2–40 characters a–z, 0–9 or _ starting with a letter (got `" + std::string(40, 'a') + "`)"},
      {manifest_text("", "console"), "`id` `console` is reserved"},
      {manifest_text("", "consoles"), "ok"},
      {manifest_text("extra = 1"),
       "extension.toml: unknown field `extra`, expected one of `id`, `name`, `version`, `author`, `license`, "
       "`min_app_version`, `entry`, `description`, `permissions`"},
      {"id = \"ab\"", "extension.toml: missing field `name`"},
      {manifest_text("zz = 1\naa = 2"),
       "extension.toml: unknown field `zz`, expected one of `id`, `name`, `version`, `author`, `license`, "
       "`min_app_version`, `entry`, `description`, `permissions`"},
      {manifest_text("", "stairs", "src/main.rhai"), "ok"},
      {manifest_text("", "stairs", "/main.rhai"), "`entry`: `/main.rhai` must be a relative path with / separators"},
      {manifest_text("", "stairs", "a/../main.rhai"),
       "`entry`: `a/../main.rhai` is not allowed (no empty, hidden or `..` parts)"},
      {manifest_text("", "stairs", "a//main.rhai"),
       "`entry`: `a//main.rhai` is not allowed (no empty, hidden or `..` parts)"},
      {manifest_text("", "stairs", "main.RHAI"), "`entry` must be a .rhai script"},
      {manifest_text("", "stairs", "a/b/c/d/e/f/g/h/main.rhai"), "`entry`: nested too deeply"},
      {manifest_text("permissions = [\"read_files\", \" read_files\"]"), "permission `read_files` listed twice"},
      {manifest_text("permissions = [\"fly\"]"),
       "unknown permission `fly` (known: modify_model, read_files, write_files)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

TEST(Manifest, TextFieldsCountCharactersAndVersionsAreTriples) {
  // Replaces the whole line of `key`, using the first match of `key = `. `version = ` also occurs
  // inside `min_app_version = `, so this works only because `manifest_text` writes `version`
  // earlier. A key that is not in the text makes `replace` throw.
  auto with = [](std::string_view key, std::string_view value) {
    std::string text = manifest_text();
    const auto at = text.find(std::string(key) + " = ");
    const auto end = text.find('\n', at);
    return text.replace(at, end - at, fmt::format("{} = \"{}\"", key, value));
  };
  std::string accented;
  // Each é takes two bytes in UTF-8, so 64 of them are 128 bytes: the name passes only if
  // characters are counted, not bytes.
  for (int i = 0; i < 64; ++i) accented += "é";
  EXPECT_EQ(error_of(with("name", accented)), "ok");
  EXPECT_EQ(error_of(with("name", accented + "é")), "`name` must be 1–64 characters without control characters");
  // The manifest holds a backslash and a `t`, which TOML turns into a tab, so the check has to see
  // the value after unescaping.
  EXPECT_EQ(error_of(with("name", "a\\tb")), "`name` must be 1–64 characters without control characters");
  EXPECT_EQ(error_of(with("license", "MIT OR Apache-2.0")), "ok");
  EXPECT_EQ(error_of(with("license", "GPL-3.0+")), "ok");
  EXPECT_EQ(error_of(with("license", "MIT/X")),
            "`license` must be an SPDX expression such as `MIT` or `MIT OR Apache-2.0`");
  for (const char* good : {"1.2.3-beta.1", "0001.02.3"}) EXPECT_EQ(error_of(with("version", good)), "ok") << good;
  for (const char* bad : {"1.2", "1.2.3.4", "v1.2.3", "1.2.3+build", "1.2.3-"}) {
    EXPECT_EQ(error_of(with("version", bad)), fmt::format("`version` must look like 1.2.3 (got `{}`)", bad));
  }
  // The running version itself is accepted; one patch higher is refused.
  EXPECT_EQ(error_of(with("min_app_version", "0.1.2")), "ok");
  EXPECT_EQ(error_of(with("min_app_version", "0.1.3")), "needs Quillmere 0.1.3 or newer (this is 0.1.2)");
}

TEST(Manifest, SizeIsCappedAt64KiB) {
  const std::string text = manifest_text();
  // The padding is a TOML comment on its own line, and the 2 is the length of "# ", so the text
  // comes to exactly `kMaxManifestBytes` and stays valid.
  const std::string exact = text + "# " + std::string(kMaxManifestBytes - text.size() - 2, 'x');
  EXPECT_EQ(error_of(exact), "ok");
  EXPECT_EQ(error_of(exact + "x"), "extension.toml is larger than 64 KiB");
}

TEST(Manifest, TheFolderReaderFollowsNoLinks) {
  TempFolder folder;
  folder.write("real/extension.toml", manifest_text());
  folder.write("real/main.rhai", "1");
  EXPECT_TRUE(read_extension_folder(folder / "real").has_value());
  std::filesystem::create_directories(folder / "linked");
  // The link leads to a valid manifest, so only its being a link can cause the error.
  std::filesystem::create_symlink(folder / "real/extension.toml", folder / "linked/extension.toml");
  EXPECT_EQ(read_extension_folder(folder / "linked").error(), folder / "linked/extension.toml is not a regular file");
  folder.write("entry/extension.toml", manifest_text());
  // Here the manifest is a regular file and just the script is a link, which shows that the two
  // are checked separately.
  std::filesystem::create_symlink(folder / "real/main.rhai", folder / "entry/main.rhai");
  EXPECT_EQ(read_extension_folder(folder / "entry").error(), "entry script `main.rhai` is not a regular file");
  folder.write("big/extension.toml", manifest_text());
  folder.write("big/main.rhai", std::string(kMaxEntryScriptBytes + 1, ' '));
  EXPECT_EQ(read_extension_folder(folder / "big").error(), "entry script `main.rhai` is larger than 1024 KiB");
  // The byte E9 is é in Latin-1, but in UTF-8 it starts a longer sequence that the closing quote
  // breaks off.
  folder.write("latin1/extension.toml", manifest_text("description = \"caf\xe9\""));
  EXPECT_EQ(read_extension_folder(folder / "latin1").error(),
            folder / "latin1/extension.toml: stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace qm::ext
