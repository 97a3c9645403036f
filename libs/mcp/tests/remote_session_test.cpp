#include "mcp/remote_session.h"

#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/check.h"
#include "base/file.h"
#include "base/line_reader.h"
#include "json/json.h"

namespace qm::mcp {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr std::nullopt_t kHangUp = std::nullopt;

/// A control port that gives these replies, one to each request, and then closes.
class ScriptedPort {
 public:
  explicit ScriptedPort(std::vector<std::optional<std::string>> replies) : replies_(std::move(replies)) {
    sockaddr_in place{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof place;
    QM_CHECK(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&place), size) == 0);
    QM_CHECK(::listen(listener_.get(), 1) == 0);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&place), &size);
    address = fmt::format("127.0.0.1:{}", ntohs(place.sin_port));
    thread_ = std::jthread([this] { serve(); });
  }

  /// Waits for the last reply.
  const std::vector<std::string>& requests() {
    thread_.join();
    return requests_;
  }

  std::string address;

 private:
  void serve() {
    for (auto reply = replies_.begin(); reply != replies_.end();) {
      const FileDescriptor socket(::accept(listener_.get(), nullptr, nullptr));
      for (LineReader lines(socket.get(), 1000); reply != replies_.end();) {
        requests_.push_back(lines.next().value().value());
        const std::optional<std::string>& text = *reply++;
        if (!text) break;
        write_all(socket.get(), bytes_of(*text + "\n")).value();
      }
    }
    listener_ = {};
  }

  FileDescriptor listener_{::socket(AF_INET, SOCK_STREAM, 0)};
  std::vector<std::optional<std::string>> replies_;
  std::vector<std::string> requests_;
  std::jthread thread_;
};

TEST(RemoteSession, RepeatsOnlyWhatCannotBeAppliedTwice) {
  ScriptedPort port({kHangUp, R"({"ok": true, "result": 7})", kHangUp, R"({"ok": true})", kHangUp});
  const auto remote = remote_connect(port.address, {}).value();
  const auto call = [&](std::string_view method) { return remote->call(method, nullptr); };

  EXPECT_EQ(call("camera.get").value(), 7);
  EXPECT_EQ(call("app.save").error(), "Quillmere at " + port.address +
                                          ": connection closed; the reply was lost, so `app.save` may or may not have "
                                          "been applied. Inspect the model first");
  EXPECT_EQ(call("app.save").value(), Json());
  EXPECT_FALSE(call("app.quit"));
  const auto request = [](int id, std::string_view method) {
    return fmt::format(R"({{"id":{},"method":"{}","params":null}})", id, method);
  };
  EXPECT_THAT(port.requests(), ElementsAre(request(1, "camera.get"), request(1, "camera.get"), request(2, "app.save"),
                                           request(3, "app.save"), request(4, "app.quit")));

  EXPECT_EQ(call("app.save").error(), "Quillmere at " + port.address + ": Connection refused (os error 111)");
}

TEST(RemoteSession, ExplainsTheWindowsFailures) {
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

TEST(RemoteSession, SendsPointerEventsInTheWindowsWords) {
  ScriptedPort port(std::vector<std::optional<std::string>>(4, R"({"ok": true})"));
  const auto remote = remote_connect(port.address, {}).value();
  EXPECT_TRUE(remote->call("tool.pointer", {{"x", 1}}));
  EXPECT_TRUE(remote->call("tool.pointer", {{"kind", "Double-Click"}}));
  EXPECT_THAT(port.requests(), ElementsAre(HasSubstr(R"({"kind":"move","x":1})"), HasSubstr(R"("down")"),
                                           HasSubstr(R"("up")"), HasSubstr(R"("double_click")")));
}

}  // namespace
}  // namespace qm::mcp
