/*
 * Runs the file functions on real files in a temporary folder: size limits, special files, links,
 * permissions and a disk that fills up. Two helpers make the harder conditions by narrowing a
 * process: `on_a_full_disk` lowers this one's file size limit around a single call, and
 * `exit_code_as_plain_user` works in a child that has given up root. Tests of replacing a file
 * look at the target and often also at the name with `.tmp-quillmere` beside it, since a failure
 * must leave the old bytes in the one and nothing at the other.
 */
#include "base/file.h"

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/fixtures/temp_folder.h"

namespace qm {
namespace {
namespace fs = std::filesystem;

/// Runs `write` as if the disk filled after four bytes of any file, and gives back what it returned.
template <class Write>
auto on_a_full_disk(Write&& write) {
  rlimit usual{};
  ::getrlimit(RLIMIT_FSIZE, &usual);
  // Just the soft limit goes down, as a process without privileges could not raise the hard one
  // again.
  const rlimit tiny{4, usual.rlim_max};
  // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error instead. It stays ignored after this call.
  std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  // Held until the usual limit is back, so that the caller's checks, and any output they send to a
  // file, run without it.
  auto result = write();
  ::setrlimit(RLIMIT_FSIZE, &usual);
  return result;
}

TEST(ReadFile, TakesTheLimitAndRefusesOneByteMore) {
  const TempFolder folder;
  const std::string path = folder.write("five", "12345");
  EXPECT_EQ(read_file_limited(path, 5), to_bytes("12345"));
  EXPECT_EQ(read_file_limited(path, 4).error().message(), path + ": file size exceeds the limit of 4");
}

TEST(ReadFile, StopsOnAnEndlessDevice) {
  // The device reports a size of zero, so the limit must hold for the bytes as they are read, not
  // just for the size asked beforehand.
  EXPECT_EQ(read_file_limited("/dev/zero", 100'000).error().exceeded_limit, 100'000);
}

TEST(ReadFile, SaysWhatTheSystemSaid) {
  EXPECT_EQ(read_file_limited("/no/such", 1).error().message(), "/no/such: No such file or directory (os error 2)");
  // The explicit length of 3 keeps the NUL and the `b` in the string, which would otherwise end
  // after `a`.
  EXPECT_EQ(read_file_limited(std::string("a\0b", 3), 1).error().reason, "file name contained an unexpected NUL byte");
}

TEST(ReadRegularFile, RefusesPipesFoldersAndDevicesWithoutWaiting) {
  const TempFolder folder;
  const std::string file = folder.write("five", "12345");
  EXPECT_EQ(read_regular_file_limited(file, 5), to_bytes("12345"));
  EXPECT_EQ(read_regular_file_limited(file, 4).error().exceeded_limit, 4);
  // Nobody ever writes into the pipe: a read that opened it for blocking would wait forever.
  const std::string pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string(folder / ""), std::string("/dev/zero")}) {
    const auto read = read_regular_file_limited(path, 100);
    ASSERT_FALSE(read) << path;
    EXPECT_TRUE(read.error().not_regular_file) << path;
    EXPECT_EQ(read.error().message(), path + ": is not a regular file");
  }
  // A missing file is told by the system's error number, not as something that is no regular file.
  EXPECT_EQ(read_regular_file_limited("/no/such", 1).error().error_number, ENOENT);
}

TEST(WriteFile, ReplacesTheTargetAndKeepsItsPermissions) {
  const TempFolder folder;
  const std::string path = folder.write("model", "the old, longer text");
  // Under a common umask a new file would be readable by others too, so a replacement that lost
  // these permissions would show.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_file_atomic(path, bytes_of("new")));
  EXPECT_EQ(folder.read("model"), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(folder.has("model.tmp-quillmere"));
}

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

/// The exit code of `work` run in a child process as a user whom the system holds to a file's permissions, where this
/// one may write anything.
template <class Work>
int exit_code_as_plain_user(Work work) {
  const pid_t child = ::fork();
  // The child leaves through `_exit`, so it runs no destructors or exit handlers: its copy of the
  // test's `TempFolder` must not clean up what the parent still uses.
  if (child == 0) {
    // Root is not held to permission bits and has to give up its identity first. The 3 for a
    // failure to do so differs from the 1 and 2 that the tests return.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // A child that a signal ended has no exit code and gives -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteFile, LeavesAFileThatWasMadeReadOnly) {
  const TempFolder folder;
  // The child may run as another user and has to be able to create files here, so that a refusal
  // comes from the file's permissions and not from the folder's.
  fs::permissions(folder.path(), fs::perms::all);
  const std::string path = folder.write("model", "kept");
  fs::permissions(path, kReadOnly);
  EXPECT_EQ(exit_code_as_plain_user([&] {
              const auto written = write_file_atomic(path, bytes_of("new"));
              // 0 for the refusal expected, 1 for a write that went through, 2 for another error.
              return written ? 1 : written.error().message() == path + ": Permission denied (os error 13)" ? 0 : 2;
            }),
            0);
  EXPECT_EQ(folder.read("model"), "kept");
  EXPECT_FALSE(folder.has("model.tmp-quillmere"));
}

TEST(LinkedFile, FollowsEveryLinkOnTheWayToAFileAndNoneThatLeadsNowhere) {
  const TempFolder folder;
  const std::string model = folder.write("projects/garden.qmo", "");
  fs::create_symlink("projects/garden.qmo", folder / "current.qmo");
  // A relative link counts from the folder that holds it: this one leads up to `current.qmo`,
  // which leads on to the model, two links in all.
  fs::create_symlink("../current.qmo", folder / "projects/latest.qmo");
  fs::create_symlink("projects/gone.qmo", folder / "dangling.qmo");
  fs::create_symlink("loop.qmo", folder / "loop.qmo");
  // The temporary folder may itself lie behind a link, so the expected path is resolved too.
  const std::string real = fs::canonical(model).string();
  EXPECT_EQ(linked_file(folder / "current.qmo"), real);
  EXPECT_EQ(linked_file(folder / "projects/latest.qmo"), real);
  // Where no file stands at the end, the save replaces the link, as it would any other write.
  for (const std::string& path : {model, folder / "dangling.qmo", folder / "loop.qmo", folder / "absent.qmo"}) {
    EXPECT_EQ(linked_file(path), path);
  }
}

TEST(WriteFile, DoesNotFollowALinkAtTheTemporaryName) {
  const TempFolder folder;
  // A write that opened the temporary name as it stands would follow the link and overwrite
  // `victim`.
  fs::create_symlink(folder.write("victim", "precious"), folder / "model.tmp-quillmere");
  ASSERT_TRUE(write_file_atomic(folder / "model", bytes_of("new")));
  EXPECT_EQ(folder.read("victim"), "precious");
  EXPECT_EQ(folder.read("model"), "new");
}

TEST(WriteFile, AFullDiskLeavesTheOldBytesAndNoLitter) {
  const TempFolder folder;
  const std::string path = folder.write("model", "old");
  // The text has 20 bytes and the limit lets four through, so the write breaks off partway, in the
  // temporary file, which the error then names.
  const auto written = on_a_full_disk([&] { return write_file_atomic(path, bytes_of("more than four bytes")); });
  EXPECT_EQ(written.error().path, path + ".tmp-quillmere");
  EXPECT_EQ(folder.read("model"), "old");
  EXPECT_FALSE(folder.has("model.tmp-quillmere"));
}

TEST(CopyFile, ReplacesTheCopyWholeOrNotAtAllWithTheFilesPermissions) {
  const TempFolder folder;
  const std::string model = folder.write("model", "second version");
  const std::string copy = folder.write("copy", "first");
  const auto cut_short = on_a_full_disk([&] { return copy_file_atomic(model, copy); });
  EXPECT_EQ(cut_short.error().path, copy + ".tmp-quillmere");
  EXPECT_EQ(folder.read("copy"), "first");
  EXPECT_FALSE(folder.has("copy.tmp-quillmere"));

  fs::permissions(model, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(copy_file_atomic(model, copy));
  EXPECT_EQ(folder.read("copy"), "second version");
  EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // When the source is what fails, the error names the source, and the earlier copy stays.
  EXPECT_EQ(copy_file_atomic(folder / "gone", copy).error().path, folder / "gone");
  EXPECT_EQ(folder.read("copy"), "second version");
}

// The backup of a model that was made read-only is read-only too, and must not stop the backups of the next saves.
TEST(CopyFile, ReplacesACopyOfAReadOnlyFile) {
  const TempFolder folder;
  fs::permissions(folder.path(), fs::perms::all);
  const std::string read_only = folder.write("read-only", "first");
  fs::permissions(read_only, kReadOnly);
  const std::string writable = folder.write("writable", "second");
  const std::string copy = folder / "copy";
  EXPECT_EQ(exit_code_as_plain_user([&] {
              // 1 if the first copy fails or does not take over the read-only permissions, without
              // which the second copy would prove nothing; 2 if the second cannot replace it.
              if (!copy_file_atomic(read_only, copy) || fs::status(copy).permissions() != kReadOnly) return 1;
              return copy_file_atomic(writable, copy) ? 0 : 2;
            }),
            0);
  EXPECT_EQ(folder.read("copy"), "second");
}

TEST(WriteFile, RefusesANameWithANulByteBeforeLookingAtTheFileBeforeIt) {
  const TempFolder folder;
  const std::string read_only = folder.write("model", "kept");
  fs::permissions(read_only, kReadOnly);
  EXPECT_EQ(exit_code_as_plain_user([&] {
              // Up to the NUL this is the name of the read-only file, so a check of that file made
              // first would report denied permission instead of the bad name.
              const auto written = write_file_atomic(read_only + std::string("\0x", 2), bytes_of("new"));
              return written ? 1 : written.error().reason == "file name contained an unexpected NUL byte" ? 0 : 2;
            }),
            0);
}

TEST(WriteFile, AFailedRenameNamesTheTarget) {
  const TempFolder folder;
  // A file cannot be renamed over a folder, so the write gets as far as its last step and fails
  // there.
  folder.write("taken/inside", "");
  EXPECT_EQ(write_file_atomic(folder / "taken", bytes_of("x")).error().path, folder / "taken");
  EXPECT_FALSE(folder.has("taken.tmp-quillmere"));
}

}  // namespace
}  // namespace qm
