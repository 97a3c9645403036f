/*
 * Downloads packages from a test server into a temporary folder and checks both the result and
 * what is left on disk. The fixture ties together a server, a folder, a Download describing the
 * served body and the progress object through which a test reads counts and cancels. Data is
 * collected in a `.part` file and takes its final name only once size and digest agree with the
 * feed. Most tests therefore replace the server's answer, call download() and then compare the
 * folder listing. The last tests cover the choice of folder for each kind of installation.
 */
#include "ui/update/package_download.h"

#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "base/tests/fixtures/child_process.h"
#include "base/text.h"
#include "ui/tests/fixtures/release_server.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Members are initialised in the order of declaration, and `package` is made from `server` and
// `body`, so it has to stay below both.
struct PackageDownload : ::testing::Test {
  ReleaseServer server;
  TempFolder folder;
  std::string body = std::string(300'000, 'p') + "end";
  Download package = server.package("quillmere-0.2.0.tar.gz", body, "tar.gz");
  DownloadProgress progress;

  // The progress object is shared by all downloads of one test, so a cancel flag set for one call
  // is still set for the next.
  Result<fs::path, UpdateError> download(const DownloadPlace& place) {
    return download_update_package(package, place, "0.1.2", progress);
  }
  Result<fs::path, UpdateError> download() { return download({.folder = folder.path()}); }
  // Lists folders and links as well as files, so a leftover empty folder shows up too. The names
  // are sorted because directory iteration has no defined order.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      names.push_back(fs::relative(entry.path(), folder.path()).string());
    }
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(PackageDownload, AVerifiedPackageTakesItsNameAndDigest) {
  folder.write(package.file, "an earlier download");
  // A digest in upper-case letters must match the same as one in lower case.
  for (char& c : package.sha256) c = static_cast<char>(std::toupper(c));
  const auto path = download();
  ASSERT_TRUE(path) << path.error().text();
  EXPECT_EQ(*path, fs::path(folder / package.file));
  EXPECT_EQ(read_file(*path), body);
  EXPECT_EQ(progress.total, body.size());
  EXPECT_EQ(progress.received, body.size());
  // The earlier file was replaced under the same name, and no `.part` file remains.
  EXPECT_EQ(files(), std::vector<std::string>{package.file});
  // Another program agrees on the digest.
  ChildProcess sum({"/usr/bin/sha256sum", path->string()});
  EXPECT_EQ(sum.wait(), 0);
  // sha256sum prints the 64 hex digits first and in lower case, while the digest of the package
  // was raised to upper case above.
  EXPECT_EQ(sum.output().substr(0, 64), ascii_lower(package.sha256));
}

TEST_F(PackageDownload, AnyOtherBodyLeavesNothingBehind) {
  const std::string mismatch = "quillmere-0.2.0.tar.gz does not match the release feed (size or SHA-256)";
  struct Case {
    std::string name;
    json answer;
    std::string expected;
  };
  // "longer" and "shorter" miss the size by one byte. "changed" keeps the length of 300,003 bytes
  // and differs in its first byte, so only the digest can tell it apart.
  server.https.add_file("longer", body + "!");
  server.https.add_file("shorter", body.substr(1));
  server.https.add_file("much longer", body + std::string(200'000, '!'));
  server.https.add_file("changed", "P" + body.substr(1));
  const std::string address = server.base() + "/packages/" + package.file;
  // A chunked answer announces no length, so the excess can be noticed only while the bytes
  // arrive. A body that arrives whole but wrong is a mismatch; one that is cut short, refused or
  // redirected to http is a network error naming the requested address.
  for (const Case& c :
       std::vector<Case>{{"one byte too many", {{"file", "longer"}}, mismatch},
                         {"one byte too few", {{"file", "shorter"}}, mismatch},
                         {"far too many", {{"file", "much longer"}}, mismatch},
                         {"far too many, in chunks", {{"file", "much longer"}, {"do", "chunked"}}, mismatch},
                         {"another digest", {{"file", "changed"}}, mismatch},
                         {"cut short", {{"file", package.file}, {"do", "half"}}, "network: " + address},
                         {"not found", {{"status", 404}, {"text", "gone"}}, "network: " + address},
                         {"garbage", {{"do", "garbage"}}, "network: " + address},
                         {"a hang", {{"do", "hang"}}, "network: " + address},
                         {"a redirect to http",
                          {{"do", "redirect"}, {"location", "{http}/packages/" + package.file}},
                          "network: " + address}}) {
    // An earlier download under the final name stays as it was.
    folder.write(package.file, "an earlier download");
    server.https.route("/packages/" + package.file, c.answer);
    // The shorter timeout is set for the hanging server alone and ends with this round of the
    // loop, so the other cases run with the usual one.
    std::optional<ScopedVariable> quick;
    if (c.answer.value("do", "") == "hang") quick.emplace("QUILLMERE_HTTP_TIMEOUT", "2");
    const auto path = download();
    ASSERT_FALSE(path) << c.name;
    // Only the start is compared, because the text after the address depends on how the transfer
    // failed.
    EXPECT_TRUE(path.error().text().starts_with(c.expected)) << c.name << ": " << path.error().text();
    EXPECT_EQ(files(), std::vector<std::string>{package.file}) << c.name;
    EXPECT_EQ(read_file(folder / package.file), "an earlier download") << c.name;
  }
  // The redirect points at plain http, so a request that does not begin with "https " would mean
  // it had been followed.
  for (const std::string& line : server.https.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
}

TEST_F(PackageDownload, ACancelStopsAtOnceEvenWhileTheServerSaysNothing) {
  // A cancel made before the start is honoured: the download does not clear the flag, which is why
  // the test resets it below.
  progress.cancel = true;
  const auto first = download();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "cancelled");

  // Half-way through a body that the server then never finishes.
  progress.cancel = false;
  server.https.route("/packages/" + package.file, {{"file", package.file}, {"do", "stall"}});
  // Waits for a quarter of the body, about 75,000 bytes, and then 300 ms more, so that the cancel
  // falls into the silence after the data has stopped. A jthread joins when it goes out of scope,
  // also when an ASSERT leaves the test early.
  std::jthread canceller([&] {
    while (progress.received < body.size() / 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    progress.cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const auto stalled = download();
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().text(), "cancelled");
  // The server never finishes the body, so returning within this bound has to come from the
  // cancel.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(files().empty());
}

TEST_F(PackageDownload, AWriteThatFailsIsTheDownloadsError) {
  // Files of this process may not grow past 100 kB while it lasts, and a write past that fails rather than ending us.
  struct FileSizeLimit {
    rlimit earlier{};
    // Member initialisers run before the constructor body, so the signal is already ignored when
    // the limit takes effect. By default SIGXFSZ ends the process; ignored, the write fails with
    // "File too large" instead.
    void (*earlier_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    FileSizeLimit() {
      ::getrlimit(RLIMIT_FSIZE, &earlier);
      // Only the soft limit is lowered. The hard limit stays as it was, since an unprivileged
      // process could not raise it again.
      const rlimit limit{.rlim_cur = 100'000, .rlim_max = earlier.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse: the limit goes first, so the default signal action is not
    // restored while the low limit still holds.
    ~FileSizeLimit() {
      ::setrlimit(RLIMIT_FSIZE, &earlier);
      std::signal(SIGXFSZ, earlier_handler);
    }
  };
  // Also where the body is longer than the feed says, or the transfer is cut short after the failed write.
  server.https.add_file("longer", body + std::string(200'000, '!'));
  // The second and third answers would by themselves give a mismatch and a network error. The
  // failed write at 100,000 bytes comes first and must be the one reported.
  for (const json& answer :
       {json{{"file", package.file}}, json{{"file", "longer"}}, json{{"file", package.file}, {"do", "half"}}}) {
    server.https.route("/packages/" + package.file, answer);
    const FileSizeLimit limit;
    const auto path = download();
    ASSERT_FALSE(path) << answer;
    EXPECT_EQ(path.error().text(), folder / package.file + ".part: File too large") << answer;
    EXPECT_TRUE(files().empty()) << answer;
  }
}

TEST_F(PackageDownload, ASharedFolderGetsAPrivateFolderPerDownload) {
  // Another user made the release's folder first, open to all, with links at the names a download would use.
  const fs::path shared = folder / "quillmere-update-0.2.0";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);
  const std::string victim = folder.write("victim", "mine");
  for (const std::string& name : {package.file, package.file + ".part", std::string("quillmere-update.sh")}) {
    fs::create_symlink(victim, shared / name);
  }
  // Asks for a private folder for this version. The build part after the plus sign does not appear
  // in the folder name, which starts with `quillmere-update-0.2.0-` and goes on with a further
  // part that keeps it apart from the existing shared folder.
  const DownloadPlace place{.folder = folder.path(), .private_for = "0.2.0+build.7"};
  const auto path = download(place);
  ASSERT_TRUE(path) << path.error().text();
  EXPECT_NE(path->parent_path(), shared);
  EXPECT_TRUE(path->parent_path().filename().string().starts_with("quillmere-update-0.2.0-"));
  struct stat info {};
  ASSERT_EQ(::stat(path->parent_path().c_str(), &info), 0);
  // The mask drops the file type bits. Mode 0700 leaves the folder to its owner, so other users
  // cannot plant links in it as was done in the shared one.
  EXPECT_EQ(info.st_mode & 0777, 0700);
  EXPECT_EQ(read_file(victim), "mine");

  // A failed download takes its folder away with it.
  server.https.route("/packages/" + package.file, {{"status", 500}});
  // The count includes folders, so a private folder left behind by the failed download would raise
  // it by one.
  const std::size_t before = files().size();
  ASSERT_FALSE(download(place));
  EXPECT_EQ(files().size(), before);
}

TEST_F(PackageDownload, AnAppImageNeverOverwritesTheRunningProgram) {
  const std::string program = folder.write(package.file, "the running program");
  // The running program already has the name of the package. A plain folder would let the download
  // replace it, as in the first test; the place made for an AppImage leads to the name with `.new`
  // added.
  const auto place = update_download_folder(InstallKind{install::AppImage{program}}, "0.2.0");
  EXPECT_EQ(place.folder, fs::path(folder.path()));
  const auto path = download(place);
  ASSERT_TRUE(path) << path.error().text();
  EXPECT_EQ(*path, fs::path(program + ".new"));
  EXPECT_EQ(read_file(program), "the running program");
  EXPECT_EQ(read_file(*path), body);
}

TEST(DownloadFolder, ByInstallation) {
  const auto temporary = fs::temp_directory_path();
  EXPECT_EQ(update_download_folder(InstallKind{install::AppImage{"/opt/apps/quillmere.AppImage"}}, "0.2.0").folder,
            "/opt/apps");
  // The temporary folder is open to other users, so the place also carries the version in
  // `private_for`, which makes the download create a folder of its own.
  for (const auto& kind : {InstallKind{install::Deb{}}, InstallKind{install::Flatpak{}}}) {
    ScopedVariable cache("XDG_CACHE_HOME", "");
    EXPECT_EQ(update_download_folder(kind, "0.2.0"), (DownloadPlace{.folder = temporary, .private_for = "0.2.0"}));
  }
  // The variable in the loop is gone by now. With a cache folder set, a Flatpak uses a subfolder
  // of it instead of the temporary folder.
  ScopedVariable cache("XDG_CACHE_HOME", "/home/u/.cache");
  EXPECT_EQ(update_download_folder(InstallKind{install::Flatpak{}}, "0.2.0").folder,
            "/home/u/.cache/quillmere-updates");
}

TEST(DownloadFolder, AnUnwritableFolderDownloadsNothing) {
  DownloadProgress progress;
  // Nothing can be created under /proc. The error names the folder and not the address, so the
  // folder is prepared before a failed connection could be reported.
  const auto path = download_update_package({.file = "q", .url = "https://127.0.0.1:1/q", .size = 1},
                                            {.folder = "/proc/no/such"}, "0.1.2", progress);
  ASSERT_FALSE(path);
  EXPECT_TRUE(path.error().text().starts_with("/proc/no/such: ")) << path.error().text();
}

}  // namespace
}  // namespace qm::ui::update
