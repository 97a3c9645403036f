// Reads the input as the lines that a client sends to `quillmere-cli mcp --root FOLDER`, and serves each through the
// server's loop and tool table to a headless session on a small model, its files confined to a scratch folder. Every
// reply is one JSON-RPC reply or a batch of them, and nothing is written outside that folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "base/bytes.h"
#include "base/check.h"
#include "base/tests/fixtures/scoped_variable.h"
#include "base/tests/fixtures/temp_folder.h"
#include "json/json.h"
#include "mcp/confinement.h"
#include "mcp/headless_session.h"
#include "mcp/server.h"

namespace {

using namespace qm;
namespace fs = std::filesystem;

bool is_reply(const Json& message) {
  if (!message.is_object() || message.value("jsonrpc", Json()) != "2.0" || !message.contains("id")) return false;
  if (message.contains("result")) return message.size() == 3;
  const Json error = message.value("error", Json());
  return message.size() == 3 && error.is_object() && error.value("code", Json()).is_number_integer() &&
         error.value("message", Json()).is_string();
}

/// The folder that the session's files are confined to, alone in a folder of its own, which shows a file that went
/// up out of it.
struct Scratch {
  TempFolder outside;
  mcp::RootFolder root = confined_folder(outside);
  // Pictures for a window are handed over through a temporary folder: that is kept in there too.
  ScopedVariable temporary{"TMPDIR", *root};
  Model model = small_model(root);

  static mcp::RootFolder confined_folder(const TempFolder& outside) {
    const std::string folder = outside / "root";
    fs::create_directory(folder);
    return mcp::canonical_root_folder(folder).value();
  }

  static Model small_model(const mcp::RootFolder& root) {
    mcp::HeadlessSession headless(root);
    for (const std::string_view line : {
             R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "rectangle", )"
             R"("arguments": {"corner": [0, 0, 0], "size": ["2m", "1m"]}}})",
             R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": "pushpull", )"
             R"("arguments": {"face": "f9", "distance": "-1m"}}})",
         }) {
      const std::string reply = mcp::serve_stdio_line(headless, line).value();
      QM_CHECK(!reply.contains("\"isError\":true") && !reply.contains("\"error\""));
    }
    return headless.session().model;
  }

  /// Whether the root is still all there is beside it; then it is left empty for the next input.
  bool clear() const {
    const auto beside = std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator());
    for (const fs::directory_entry& entry : fs::directory_iterator(*root)) fs::remove_all(entry.path());
    return beside == 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  {
    mcp::HeadlessSession headless(scratch.root);
    headless.session().online_services = false;
    headless.open(scratch.model, "");
    std::string_view input = text_of(ByteView(data, size));
    while (!input.empty()) {
      const std::size_t end = input.find('\n');
      const std::string_view line = input.substr(0, end);
      input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
      const auto reply = mcp::serve_stdio_line(headless, line);
      if (!reply) continue;
      const auto message = json::parse(*reply);
      bool sound = message && !reply->contains('\n');
      if (sound && message->is_array()) {
        sound = !message->empty() && std::ranges::all_of(*message, is_reply);
      } else if (sound) {
        sound = is_reply(*message);
      }
      if (!sound) {
        fmt::print(stderr, "the line {}\nwas answered {}\n", line, *reply);
        std::abort();
      }
    }
  }

  if (!scratch.clear()) {
    fmt::print(stderr, "a file was made in {}, outside the folder that the session is confined to\n",
               scratch.outside.path());
    std::abort();
  }
  return 0;
}
