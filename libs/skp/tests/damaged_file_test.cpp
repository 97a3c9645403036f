#include <cstdio>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/fixtures/sanitizers.h"
#include "skp/model.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

/// Whether a message is one of the reader's texts, each of which names the format (the import puts ".skp: " before
/// all but the unsupported-format one).
bool is_reader_message(std::string_view message) {
  if (message == "not a .skp file" || message == ".skp files of the newer ZIP form are not supported yet") return true;
  for (const std::string_view head : {"unexpected end of file at byte ", "damaged .skp file at byte ",
                                      "unsupported .skp content at byte ", ".skp file at byte "}) {
    if (message.starts_with(head) && message.size() > head.size()) return true;
  }
  return false;
}

/// Whether every prefix of the file, and the file with any of its first `changed` bytes changed, reads or fails with
/// one of the reader's messages; a crash ends the test.
bool survives_damage(const Bytes& file, std::size_t changed) {
  bool messages_ok = true;
  const auto check = [&](ByteView bytes) {
    const SkpResult<SkpModel> model = skp_read_model(bytes, true);
    if (model) return;
    const std::string message = fmt_skp_error(model.error());
    if (!is_reader_message(message)) {
      if (messages_ok) std::fprintf(stderr, "not a reader message: %s\n", message.c_str());
      messages_ok = false;
    }
  };
  for (std::size_t length = 0; length < file.size(); ++length) check(ByteView(file).first(length));
  Bytes damaged = file;
  for (std::size_t at = 0; at < std::min(changed, file.size()); ++at) {
    for (const std::uint8_t change : {0x01, 0x80, 0xFF}) {
      damaged[at] ^= change;
      check(damaged);
      damaged[at] = file[at];
    }
  }
  return messages_ok;
}

TEST(SkpDamagedFile, EveryPrefixAndChangedByteFailsCleanlyWithinTwoGibibytes) {
  SkpFixtureModel fixture = sample_skp_model();
  fixture.thumbnail.reset();
  const Bytes file = write_skp_file(fixture);
  if (under_address_sanitizer()) {
    // The sanitizer reserves more address space than the limit allows, and finds overruns itself.
    EXPECT_TRUE(survives_damage(file, 3000));
    return;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
    setrlimit(RLIMIT_AS, &limit);
    _exit(survives_damage(file, 3000) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace qm
