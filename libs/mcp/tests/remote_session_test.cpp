/*
 * Tests the client that `remote_connect` returns against `ScriptedPort`, a real loopback socket
 * served by a thread of its own. A test lists the replies, makes its calls, and then compares the
 * errors or results and the request lines the port received. `requests()` joins the thread before
 * it hands out those lines, so they are read without a lock, and it has to come after the calls
 * that use up the replies.
 */
#include "mcp/remote_session.h"

#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "base/check.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "json/json.h"

namespace qm::mcp {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

constexpr std::nullopt_t kHangUp = std::nullopt;

/// What the port does with a request: answers it with a line, or hangs up without a word, or sends bytes that end
/// no line and then hangs up, or says nothing until the client hangs up.
struct Reply {
  // Not explicit, so `kHangUp` and string literals can stand side by side in a list of replies.
  Reply(std::nullopt_t) {}
  Reply(const char* line) : bytes(std::string(line) + "\n") {}
  static Reply cut_short(std::string bytes) {
    Reply reply(kHangUp);
    // `hang_up` got its value from the empty `bytes` at construction and does not follow this
    // assignment.
    reply.bytes = std::move(bytes);
    reply.hang_up = true;
    return reply;
  }
  // `hang_up` is true here too, but `serve()` looks at `silent` first and so waits for the client
  // to close.
  static Reply silence() {
    Reply reply(kHangUp);
    reply.silent = true;
    return reply;
  }

  std::optional<std::string> bytes;
  // Reads `bytes`, which must therefore stay declared before it. A reply with a line starts as
  // false, one without as true.
  bool hang_up = !bytes;
  bool silent = false;
};

/// A control port that gives these replies, one to each request, and then closes.
class ScriptedPort {
 public:
  /// With `flood`, the first request is answered with that many bytes of "x" and no line end, as long as they are read.
  explicit ScriptedPort(std::vector<Reply> replies, std::size_t flood = 0)
      : replies_(std::move(replies)), flood_(flood) {
    // The port number is left at zero, so the system picks a free one and tests can run side by
    // side; `getsockname` then tells which it was.
    sockaddr_in place{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof place;
    QM_CHECK(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&place), size) == 0);
    // The socket listens before the constructor returns, so a client can connect at once, even if
    // the thread has not yet reached `accept`.
    QM_CHECK(::listen(listener_.get(), 1) == 0);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&place), &size);
    address = fmt::format("127.0.0.1:{}", ntohs(place.sin_port));
    thread_ = std::jthread([this] { serve(); });
  }

  /// Waits for the last reply.
  const std::vector<std::string>& requests() {
    // Works once per port: joining a thread that is already joined throws. After it the listener
    // is closed as well, so a later call finds nobody there.
    thread_.join();
    return requests_;
  }

  std::string address;

 private:
  void serve() {
    if (flood_) return serve_flood();
    // Both loops advance the same iterator. The outer one takes a connection and the inner one
    // answers requests on it, so after a hang-up the next reply waits for a new connection.
    for (auto reply = replies_.begin(); reply != replies_.end();) {
      const FileDescriptor socket = next_connection();
      if (!socket) break;
      for (LineReader lines(socket.get(), 1000); reply != replies_.end();) {
        requests_.push_back(lines.next().value().value());
        const Reply& answer = *reply++;
        // A failed read counts as the end of the connection here, just like an orderly close.
        if (answer.silent) {
          // Holds the connection open until the client gives up on it.
          while (lines.next().value_or(std::nullopt)) {
          }
          break;
        }
        if (answer.bytes) write_all(socket.get(), bytes_of(*answer.bytes)).value();
        if (answer.hang_up) break;
      }
    }
    listener_ = {};
  }

  void serve_flood() {
    const FileDescriptor socket = next_connection();
    if (!socket) return;
    LineReader lines(socket.get(), 1000);
    requests_.push_back(lines.next().value().value());
    // Blocks of 1 MiB, without a line end, so the client's reader never finds a complete line.
    const std::string block(1 << 20, 'x');
    // The reader hangs up once it has had enough, which ends the writes.
    for (std::size_t sent = 0; sent < flood_ && write_all(socket.get(), bytes_of(block)); sent += block.size()) {
    }
    listener_ = {};
  }

  /// The next connection, or none when nobody comes within a minute: a client that gave up leaves no thread behind.
  FileDescriptor next_connection() {
    pollfd waiting{.fd = listener_.get(), .events = POLLIN, .revents = 0};
    // A timeout gives 0 and an error -1; both return an empty descriptor, on which the serving
    // functions stop.
    if (::poll(&waiting, 1, 60'000) != 1) return {};
    return FileDescriptor(::accept(listener_.get(), nullptr, nullptr));
  }

  FileDescriptor listener_{::socket(AF_INET, SOCK_STREAM, 0)};
  std::vector<Reply> replies_;
  std::size_t flood_ = 0;
  std::vector<std::string> requests_;
  // Declared last, so it is destroyed first: its destructor joins while the listener, replies and
  // requests that the thread uses still exist.
  std::jthread thread_;
};

TEST(RemoteSession, RepeatsOnlyWhatCannotBeAppliedTwice) {
  // `camera.get` meets the first hang-up, is sent again and gets 7. `app.save` meets the second
  // and is not repeated, so its next call takes the fourth reply, and the last hang-up is left for
  // `app.quit`.
  ScriptedPort port({kHangUp, R"({"ok": true, "result": 7})", kHangUp, R"({"ok": true})", kHangUp});
  const auto remote = remote_connect(port.address, {}).value();
  const auto call = [&](std::string_view method) { return remote->call(method, nullptr); };

  EXPECT_EQ(call("camera.get").value(), 7);
  EXPECT_EQ(call("app.save").error(), "Quillmere at " + port.address +
                                          ": connection closed; the reply was lost, so `app.save` may or may not have "
                                          "been applied. Inspect the model first");
  // A reply that is ok but has no `result` yields a null value.
  EXPECT_EQ(call("app.save").value(), Json());
  EXPECT_FALSE(call("app.quit"));
  const auto request = [](int id, std::string_view method) {
    return fmt::format(R"({{"id":{},"method":"{}","params":null}})", id, method);
  };
  // The repeated `camera.get` keeps its id 1, while the second `app.save` is a call of its own and
  // gets 3 after 2.
  EXPECT_THAT(port.requests(), ElementsAre(request(1, "camera.get"), request(1, "camera.get"), request(2, "app.save"),
                                           request(3, "app.save"), request(4, "app.quit")));

  // `requests()` has waited for the thread, which closes the listener as it ends, so this
  // connection is refused.
  EXPECT_EQ(call("app.save").error(), "Quillmere at " + port.address + ": Connection refused (os error 111)");
}

TEST(RemoteSession, SendsRelativePathsFromItsOwnWorkingFolderSinceTheWindowHasAnother) {
  ScriptedPort port(std::vector<Reply>(3, R"({"ok": true})"));
  const auto remote = remote_connect(port.address, {}).value();
  const std::string here = std::filesystem::current_path().string();

  EXPECT_TRUE(remote->call("app.save", {{"path", "day/garden.qmo"}}));
  // Holds three cases at once: an absolute path that stays, a relative one nested in a list that
  // gets the folder in front, and a `name` that looks like a file but is left alone.
  const Json export_params{{"path", "/srv/plan.pdf"}, {"maps", {{{"path", "a.png"}}}}, {"name", "b.png"}};
  EXPECT_TRUE(remote->call("engine.execute", {{"command", "plan_sheet"}, {"params", export_params}}));
  // A menu's path names no file.
  EXPECT_TRUE(remote->call("menu.invoke", {{"path", "Camera > Standard Views > Iso"}}));
  const auto sent = [](const std::string& line) { return json::parse(line).value()["params"]; };
  const std::vector<std::string>& requests = port.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(sent(requests[0]), Json({{"path", here + "/day/garden.qmo"}}));
  EXPECT_EQ(sent(requests[1])["params"],
            Json({{"path", "/srv/plan.pdf"}, {"maps", {{{"path", here + "/a.png"}}}}, {"name", "b.png"}}));
  EXPECT_EQ(sent(requests[2]), Json({{"path", "Camera > Standard Views > Iso"}}));
}

TEST(RemoteSession, ExplainsTheWindowsFailures) {
  // `ok` must be true itself, so 1 still counts as a failure. The text comes from `error`, either
  // a string or an object's `message`, and falls back to the word `error`; `state` decides whether
  // the call may be sent again.
  for (const auto& [reply, message] : std::initializer_list<std::pair<const char*, const char*>>{
           {R"({"ok": 1, "error": {"message": "no"}})", "no"},
           {"[]", "error"},
           {"?", "bad reply from Quillmere: expected value at line 1 column 1"},
           {R"({"error": "timeout", "state": "not-run"})",
            "timeout: Quillmere did not start `m` and won't; it is safe to send again"},
           {R"({"error": "timeout", "state": "may-have-run"})",
            "timeout: `m` may or may not have been applied. Inspect the model first"},
       }) {
    ScriptedPort port({reply});
    EXPECT_EQ(remote_connect(port.address, {}).value()->call("m", nullptr).error(), message);
  }
}

TEST(RemoteSession, AReplyCutShortIsABadReplyAndTheNextCallConnectsAnew) {
  ScriptedPort port({Reply::cut_short(R"({"ok": true, "result": [1, 2)"), R"({"ok": true, "result": 3})"});
  const auto remote = remote_connect(port.address, {}).value();
  EXPECT_THAT(remote->call("app.save", nullptr).error(), StartsWith("bad reply from Quillmere: "));
  // The window hung up after it, so the next request goes out on a new connection and is answered.
  EXPECT_EQ(remote->call("app.save", nullptr).value(), 3);
  EXPECT_EQ(port.requests().size(), 2u);
}

TEST(RemoteSession, AReplyAboveTheLimitIsLost) {
  // That is 256 MiB plus 1 MiB, or 257 blocks of the flood, just past what the client accepts. The
  // client's hang-up makes a write fail and ends the thread.
  ScriptedPort port({}, (std::size_t{256} << 20) + (1 << 20));
  const auto remote = remote_connect(port.address, {}).value();
  EXPECT_EQ(remote->call("engine.execute", nullptr).error(),
            "Quillmere at " + port.address +
                ": reply too large; the reply was lost, so `engine.execute` may or may not have been applied. "
                "Inspect the model first");
  EXPECT_EQ(port.requests().size(), 1u);
}

TEST(RemoteSession, AWindowThatSaysNothingIsGivenUpAfterItsWaitAndTheNextCallConnectsAnew) {
  // The wait is fixed at 90 seconds, so this takes as long.
  ScriptedPort port({Reply::silence(), R"({"ok": true, "result": 3})"});
  const auto remote = remote_connect(port.address, {}).value();
  // On Linux a socket read that runs into its time limit fails with error 11, hence this wording.
  // The request was already sent, so the message has to leave open whether it was applied.
  EXPECT_EQ(remote->call("engine.execute", nullptr).error(),
            "Quillmere at " + port.address +
                ": Resource temporarily unavailable (os error 11); the reply was lost, so `engine.execute` may or may "
                "not have been applied. Inspect the model first");
  EXPECT_EQ(remote->call("engine.execute", nullptr).value(), 3);
  EXPECT_EQ(port.requests().size(), 2u);
}

TEST(RemoteSession, ReadsPointerAndKeyRequestsAsASessionWithoutAWindowDoesAndSendsThemInTheWindowsWords) {
  // Five replies serve three accepted calls: the plain click goes out as move, down and up, the
  // double click and the key as one request each.
  ScriptedPort port(std::vector<Reply>(5, R"({"ok": true})"));
  const auto remote = remote_connect(port.address, {}).value();
  // What a session without a window refuses is refused before anything reaches the window.
  const std::pair<const char*, Json> refused[]{
      {"`x` must be a finite number (pixels)", {{"x", "640"}, {"y", 1}}},
      {"`y` must be a finite number (pixels)", {{"x", 1}}},
      {"unknown pointer kind `Tap`", {{"x", 1}, {"y", 1}, {"kind", "Tap"}}},
      {"unknown button `back`", {{"x", 1}, {"y", 1}, {"button", "Back"}}},
  };
  for (const auto& [error, params] : refused) EXPECT_EQ(remote->call("tool.pointer", params).error(), error);
  // The empty name and one of 33 characters lie on either side of the accepted lengths.
  for (const std::string& key : {std::string(), std::string(33, 'k')}) {
    EXPECT_THAT(remote->call("tool.key", {{"key", key}}).error(), StartsWith("`key` must be a key name"));
  }

  EXPECT_TRUE(remote->call("tool.pointer", {{"x", 1}, {"y", 2}}));
  // Coordinates are clamped, 5e9 to 999999 and -5e9 to -999999, and the words are put into the
  // window's spelling.
  EXPECT_TRUE(remote->call("tool.pointer", {{"x", 5e9}, {"y", -5e9}, {"kind", "Double-Click"}, {"button", "Right"}}));
  EXPECT_TRUE(remote->call("tool.key", {{"key", "Escape"}}));
  // The list must match in full, so it also proves that none of the refused calls above was sent.
  EXPECT_THAT(port.requests(),
              ElementsAre(HasSubstr(R"({"button":"left","kind":"move","x":1.0,"y":2.0})"), HasSubstr(R"("down")"),
                          HasSubstr(R"("up")"),
                          HasSubstr(R"({"button":"right","kind":"double_click","x":999999.0,"y":-999999.0})"),
                          HasSubstr(R"({"key":"Escape"})")));
}

}  // namespace
}  // namespace qm::mcp
