/*
 * Checks the file chooser and the light or dark choice against a portal that the test plays itself
 * on a private message bus. The setup starts the bus and points the process at it before the
 * window opens. Once `start_portal` has claimed the portal's name, calls have to be answered in
 * the order in which they are made, as messages that do not match are dropped. The chooser blocks
 * its caller, so its answers come from a second thread.
 */
#include "desktop/portal.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <semaphore>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/log.h"
#include "base/tests/fixtures/temp_folder.h"
#include "desktop/bus.h"

namespace qm::desktop {
namespace {

BusMessage own(DBusMessage* message) { return {message, dbus_message_unref}; }

/// The error records of the process, from whichever thread.
class ErrorRecords final : public LogSink {
 public:
  static ErrorRecords& installed() {
    // Static, as the log may write to the sink until the process ends; the second static installs
    // it once, however often this is called.
    static ErrorRecords records;
    static const bool once = install_log_sink(records);
    EXPECT_TRUE(once);
    return records;
  }

  bool enabled(LogLevel level, std::string_view) const override { return level == LogLevel::Error; }
  void write(LogLevel, std::string_view target, std::string_view message) override {
    const std::scoped_lock hold(lock_);
    lines_.push_back(fmt::format("{}: {}", target, message));
    written_.notify_all();
  }

  /// The first record, once there is one.
  std::string first() {
    // Waits without a limit, so a record that never comes shows as a hang.
    std::unique_lock hold(lock_);
    written_.wait(hold, [&] { return !lines_.empty(); });
    return lines_.front();
  }

 private:
  std::mutex lock_;
  std::condition_variable written_;
  std::vector<std::string> lines_;
};

/// A session bus of its own, on which the test plays the portal.
class Portal : public testing::Test {
 protected:
  void SetUp() override {
    const std::string address = "unix:path=" + folder / "bus";
    const std::string config = folder.write("bus.conf", "<busconfig><listen>" + address + R"(</listen>
        <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
        </busconfig>)");
    // The daemon prints its process number and goes to the background, so `pclose` waits only for
    // the launcher.
    FILE* started = popen(("dbus-daemon --fork --print-pid --config-file=" + config).c_str(), "r");
    ASSERT_EQ(std::fscanf(started, "%d", &daemon), 1);
    pclose(started);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window = Window::open({}).value();
  }

  void TearDown() override {
    // A number of 0 would signal the whole process group, so a daemon that did not start is left
    // alone.
    if (daemon > 0) kill(daemon, SIGTERM);
  }

  void start_portal() {
    portal = Bus::connect().value();
    const auto claim =
        own(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName"));
    BusWriter arguments(claim);
    arguments.text("org.freedesktop.portal.Desktop");
    arguments.number(0);
    const std::uint32_t serial = portal->send(claim);
    // Until the reply is in, a test's call could reach the bus before the name is owned.
    receive([&](DBusMessage* message) { return dbus_message_get_reply_serial(message) == serial; });
  }

  BusMessage receive(FunctionRef<bool(DBusMessage*)> wanted) const {
    for (;;) {
      if (BusMessage message = portal->receive(100); message && wanted(message.get())) return message;
    }
  }

  /// Waits for a call of `method`, replies, and returns the call.
  BusMessage reply_to(const char* method, FunctionRef<void(BusWriter&)> fill) const {
    BusMessage call = receive([&](DBusMessage* message) { return dbus_message_has_member(message, method); });
    send(own(dbus_message_new_method_return(call.get())), fill);
    return call;
  }

  void send(const BusMessage& message, FunctionRef<void(BusWriter&)> fill) const {
    BusWriter writer(message);
    fill(writer);
    portal->send(message);
  }

  // A choice takes two messages: the reply names a request, and a signal from that request's path
  // then brings the code and the chosen addresses. Code 0 stands for a choice and 1 for none.
  BusMessage answer_chooser(const char* method, std::uint32_t code, std::string_view uri) const {
    BusMessage call = reply_to(method, [](BusWriter& reply) { reply.text("/request/1"); });
    send(own(dbus_message_new_signal("/request/1", "org.freedesktop.portal.Request", "Response")), [&](BusWriter& out) {
      out.number(code);
      out.container(DBUS_TYPE_ARRAY, "{sv}", [&](BusWriter& results) {
        results.entry("uris", "as", [&](BusWriter& value) {
          value.container(DBUS_TYPE_ARRAY, "s", [&](BusWriter& uris) { uris.text(uri); });
        });
      });
    });
    return call;
  }

  TempFolder folder;
  int daemon = 0;
  std::unique_ptr<Window> window;
  std::optional<Bus> portal;
};

TEST_F(Portal, TheChooserGivesAPathOrNothing) {
  start_portal();
  const std::jthread user([&] {
    const BusMessage call = answer_chooser("SaveFile", 0, "file:///home/me/c%C3%B4t%C3%A9%20jardin.qmo");
    EXPECT_STREQ(dbus_message_get_signature(call.get()), "ssa{sv}");
    const BusValue options = BusValue::arguments_of(call).at(2);
    EXPECT_EQ(options.find("current_name")->text(), "Untitled.qmo");
    // The first filter's first pattern: `qmo` becomes one that matches either case of each letter.
    EXPECT_EQ(options.find("filters")->items().at(0).items().at(1).items().at(0).items().at(1).text(),
              "*.[qQ][mM][oO]");
    answer_chooser("OpenFile", 1, "");
  });
  const FileRequest save{FilePurpose::Save, "Save", {{"Model", {"qmo"}}}, "/home/me", "Untitled.qmo"};
  // %C3%B4 and %C3%A9 are UTF-8 bytes, decoded into ô and é, and %20 into a space.
  EXPECT_EQ(portal_choose_file(*window, save).value(), "/home/me/côté jardin.qmo");
  EXPECT_EQ(portal_choose_file(*window, {}).value(), std::nullopt);
}

TEST_F(Portal, OneThatIsMissingOrStopsIsAnErrorAndNoHang) {
  // Nobody owns the portal's name yet.
  EXPECT_FALSE(portal_choose_file(*window, {}));
  start_portal();
  const std::jthread crash([&] {
    // The request is accepted but its signal never follows; the portal's disappearance has to end
    // the wait.
    reply_to("OpenFile", [](BusWriter& reply) { reply.text("/request/1"); });
    portal.reset();
  });
  EXPECT_FALSE(portal_choose_file(*window, {}));
}

TEST_F(Portal, TheThemeIsReadAndThenFollowed) {
  start_portal();
  // Declared before the theme, so it outlives the callback that releases it.
  std::binary_semaphore changed(0);
  const SystemTheme theme([&] { changed.release(); });
  const auto scheme = [](BusWriter& out, std::uint32_t code) {
    out.container(DBUS_TYPE_VARIANT, "u", [&](BusWriter& value) { value.number(code); });
  };
  // The reply wraps the number in two variants, the signal below in one.
  reply_to("Read",
           [&](BusWriter& reply) { reply.container(DBUS_TYPE_VARIANT, "v", [&](BusWriter& v) { scheme(v, 1); }); });
  changed.acquire();
  EXPECT_EQ(theme.scheme(), ColourScheme::Dark);

  send(own(dbus_message_new_signal("/settings", "org.freedesktop.portal.Settings", "SettingChanged")),
       [&](BusWriter& out) {
         out.text("org.freedesktop.appearance");
         out.text("color-scheme");
         scheme(out, 2);
       });
  changed.acquire();
  EXPECT_EQ(theme.scheme(), ColourScheme::Light);
}

TEST_F(Portal, AFaultWhileFollowingTheThemeEndsTheFollowingAndNotTheProgram) {
  ErrorRecords& errors = ErrorRecords::installed();
  start_portal();
  // Thrown out of the callback, this has to end as an error record and not take the process down.
  const SystemTheme theme([] { throw std::bad_alloc(); });
  reply_to("Read", [&](BusWriter& reply) {
    reply.container(DBUS_TYPE_VARIANT, "v", [&](BusWriter& v) {
      v.container(DBUS_TYPE_VARIANT, "u", [&](BusWriter& value) { value.number(1); });
    });
  });
  EXPECT_EQ(errors.first(),
            "quillmere_desktop: panic: std::bad_alloc; the desktop's light or dark choice is no longer followed");
  // The choice was stored before the callback threw, so it stays readable.
  EXPECT_EQ(theme.scheme(), ColourScheme::Dark);
}

}  // namespace
}  // namespace qm::desktop
