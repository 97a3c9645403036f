/*
 * Checks the settings store and the opening of web addresses against temporary folders, steering
 * both through environment variables.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>

#include "base/scope_exit.h"
#include "base/tests/fixtures/temp_folder.h"
#include "desktop/open_address.h"
#include "desktop/settings_store.h"

namespace qm::desktop {
namespace {

TEST(SettingsStore, KeepsTextsInTheConfigurationFolderAndReportsAFailedWrite) {
  const TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  // A relative path here is ignored, as the XDG rules ask, so the folder falls back to `.config`
  // in the home.
  setenv("XDG_CONFIG_HOME", "relative/so/ignored", 1);
  const SettingsStore store(settings_folder("app.id").value());
  EXPECT_EQ(store.get("prefs"), std::nullopt);
  ASSERT_TRUE(store.set("prefs", "{}"));
  EXPECT_EQ(store.get("prefs"), "{}");
  EXPECT_TRUE(home.has(".config/app.id/prefs"));
  // A plain file stands where the folder should be, so the write has to fail.
  EXPECT_FALSE(SettingsStore(home.write("a-file", "")).set("prefs", "{}"));
}

TEST(OpenAddress, PassesOneArgumentAndNoOptions) {
  const TempFolder bin;
  // Notes the number of arguments and the first one, then makes the `.done` file, so the loop
  // below never leads to a half-written note.
  const auto opener = bin.write("xdg-open", "#!/bin/sh\nprintf '%s|%s' $# \"$1\" >\"$0.args\"; : >\"$0.done\"\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH");
  const ScopeExit restore([&] { setenv("PATH", path.c_str(), 1); });
  // With only this folder on the path, removing the script leaves no opener to start.
  setenv("PATH", bin.path().c_str(), 1);

  for (const char* refused : {"", "--help", "-a:b", "https://a\nb"}) EXPECT_FALSE(open_address(refused)) << refused;
  ASSERT_TRUE(open_address("https://example.org/a b;$(id)"));
  while (!bin.has("xdg-open.done")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(bin.read("xdg-open.args"), "1|https://example.org/a b;$(id)");

  std::filesystem::remove(opener);
  EXPECT_FALSE(open_address("https://example.org"));
}

}  // namespace
}  // namespace qm::desktop
