/*
 * Streams package bodies into a real folder under the test temp directory and checks which files
 * remain after a success, a mismatch, an abandoned download and a failed creation. The fixture
 * builds a body and a Download that matches it, so a test provokes a mismatch by altering the body
 * alone. The usual path is create, append in chunks, then commit, which gives the final path or an
 * error. The last test calls make_private_download_folder on its own.
 */
#include "ui/update/partial_package.h"

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ui/update/sha256.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct PackageFolder : ::testing::Test {
  fs::path folder = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // 200,003 bytes, so `stream` appends three full chunks (196,608 bytes) and a short one of 3,395.
  std::string body = std::string(200'000, 'q') + "end";
  Download download;

  void SetUp() override {
    // A run that died before TearDown may have left files here, and several tests expect an empty
    // folder at the end.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Sha256 hash;
    hash.update(bytes_of(body));
    download = {.file = "quillmere.AppImage", .sha256 = hash.finish_hex(), .size = body.size()};
  }
  void TearDown() override { fs::remove_all(folder); }

  /// Streams `text` in chunks of 65,536 bytes and commits it.
  Result<fs::path, UpdateError> stream(std::string_view text) {
    auto package = QM_TRY(PartialPackage::create(folder, download));
    for (std::size_t at = 0; at < text.size(); at += 65536) QM_TRY(package.append(bytes_of(text.substr(at, 65536))));
    return package.commit();
  }
};

TEST_F(PackageFolder, AVerifiedPackageReplacesAnEarlierOne) {
  std::ofstream(folder / download.file) << "earlier";
  // finish_hex writes lower case; the upper-case digest checks that the comparison ignores case.
  for (char& c : download.sha256) c = static_cast<char>(std::toupper(c));
  const auto path = stream(body);
  ASSERT_TRUE(path) << path.error().text();
  EXPECT_EQ(*path, folder / download.file);
  EXPECT_EQ(read_file(*path), body);
  EXPECT_FALSE(fs::exists(folder / "quillmere.AppImage.part"));
}

TEST_F(PackageFolder, ABodyOfAnotherSizeOrDigestLeavesNothing) {
  std::string changed = body;
  changed[10] = 'x';
  // The sizes are 200,004, 200,002 and 200,003 bytes: the third has the right length, so the
  // digest alone can refuse it.
  for (const std::string& text : {body + "!", body.substr(0, body.size() - 1), changed}) {
    const auto path = stream(text);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().text(), "quillmere.AppImage does not match the release feed (size or SHA-256)");
    EXPECT_TRUE(fs::is_empty(folder));
  }
}

TEST_F(PackageFolder, AnAbandonedDownloadRemovesItsPartialFile) {
  {
    // The inner block ends the package's life without a commit, which is what must remove the
    // partial file.
    auto package = PartialPackage::create(folder, download).value();
    ASSERT_TRUE(package.append(bytes_of(body.substr(0, 1000))));
    EXPECT_EQ(package.received(), 1000u);
    EXPECT_TRUE(fs::exists(folder / "quillmere.AppImage.part"));
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(PackageFolder, ALinkAtThePartialNameIsNotFollowed) {
  const fs::path target = folder / "users-file";
  std::ofstream(target) << "keep";
  // The link is in place before create, which must fail instead of opening the user's file through
  // it.
  fs::create_symlink(target, folder / "quillmere.AppImage.part");
  const auto package = PartialPackage::create(folder, download);
  ASSERT_FALSE(package);
  EXPECT_TRUE(package.error().text().starts_with((folder / "quillmere.AppImage.part").string() + ": "))
      << package.error().text();
  EXPECT_EQ(read_file(target), "keep");
}

TEST_F(PackageFolder, AMissingFolderIsNamed) {
  const auto package = PartialPackage::create(folder / "gone", download);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().text(),
            (folder / "gone" / "quillmere.AppImage.part").string() + ": No such file or directory");
}

TEST_F(PackageFolder, EachDownloadGetsAPrivateFolderOfItsOwn) {
  const fs::path planted = folder / "quillmere-update-1.4.0";
  // A folder with the guessable name and open to everyone stands there first; it must be neither
  // reused nor written to.
  fs::create_directory(planted);
  fs::permissions(planted, fs::perms::all);
  const auto first = make_private_download_folder(folder, "1.4.0+build.7");
  const auto second = make_private_download_folder(folder, "1.4.0+build.7");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const fs::path& made : {*first, *second}) {
    EXPECT_EQ(made.parent_path(), folder);
    EXPECT_TRUE(made.filename().string().starts_with("quillmere-update-1.4.0-")) << made;
    EXPECT_FALSE(made.string().contains('+'));
    // The mask drops the set-id and sticky bits, leaving 0700 to compare.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_TRUE(fs::is_empty(planted));
}

}  // namespace
}  // namespace qm::ui::update
