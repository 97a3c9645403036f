/*
 * Talks to the desktop portal over the session bus, for two purposes. A file choice is one call
 * whose answer comes later as a signal: `portal_choose_file` sends it through a `ChooserRequest`
 * and polls that from `block_until` until there is an outcome. The colour scheme is asked for once
 * and then followed through change signals, on the thread of `SystemTheme`, which leaves it in an
 * atomic for its readers. Both open a connection of their own and subscribe before they send, so
 * that no signal is lost in between.
 */
#include "desktop/portal.h"

#include <charconv>
#include <chrono>
#include <stop_token>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>

#include "base/fault.h"
#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "desktop/bus.h"

namespace qm::desktop {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr std::string_view kAppearance = "org.freedesktop.appearance";
constexpr std::string_view kColourSchemeKey = "color-scheme";
constexpr std::string_view kLogTarget = "quillmere_desktop";
/// How long a portal may take to start and accept a request.
constexpr std::chrono::seconds kAcceptTimeout{10};

using Choice = Result<std::optional<std::filesystem::path>, std::string>;

BusMessage portal_call(const char* interface, const char* method) {
  return {dbus_message_new_method_call(kPortal, "/org/freedesktop/portal/desktop", interface, method),
          dbus_message_unref};
}

std::string signal_rule(std::string_view interface, std::string_view member) {
  return fmt::format("type='signal',sender='{}',interface='{}',member='{}'", kPortal, interface, member);
}

/// "*.[qQ][mM][oO]": the portal's patterns heed case.
std::string pattern_for(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const std::string_view one(&c, 1);
    // Only letters have two cases to offer: "7z" becomes "*.7[zZ]".
    pattern += is_ascii_letter(c) ? "[" + ascii_lower(one) + ascii_upper(one) + "]" : std::string(one);
  }
  return pattern;
}

void write_filter(BusWriter& list, const FileFilter& filter) {
  // libdbus wants the signature of the contents for an array or a variant, and null for a struct.
  list.container(DBUS_TYPE_STRUCT, nullptr, [&](BusWriter& fields) {
    fields.text(filter.label);
    fields.container(DBUS_TYPE_ARRAY, "(us)", [&](BusWriter& patterns) {
      for (const std::string& extension : filter.extensions) {
        patterns.container(DBUS_TYPE_STRUCT, nullptr, [&](BusWriter& pattern) {
          pattern.number(0);  // A glob, not a MIME type.
          pattern.text(pattern_for(extension));
        });
      }
    });
  });
}

BusMessage chooser_call(std::string_view parent, const FileRequest& request) {
  const bool saving = request.purpose == FilePurpose::Save;
  BusMessage call = portal_call("org.freedesktop.portal.FileChooser", saving ? "SaveFile" : "OpenFile");
  BusWriter arguments(call);
  arguments.text(parent);
  arguments.text(request.title);
  arguments.container(DBUS_TYPE_ARRAY, "{sv}", [&](BusWriter& options) {
    options.entry("filters", "a(sa(us))", [&](BusWriter& value) {
      value.container(DBUS_TYPE_ARRAY, "(sa(us))", [&](BusWriter& list) {
        for (const FileFilter& filter : request.filters) write_filter(list, filter);
      });
    });
    if (saving) options.entry("current_name", "s", [&](BusWriter& value) { value.text(request.name); });
    if (!request.folder.empty()) {
      // Sent as bytes because a file name need not be valid UTF-8, which a D-Bus string must be.
      options.entry("current_folder", "ay", [&](BusWriter& value) { value.path_bytes(request.folder.native()); });
    }
  });
  return call;
}

std::optional<std::filesystem::path> path_of_uri(std::string_view uri) {
  if (!uri.starts_with("file:///")) return std::nullopt;
  std::string path;
  for (std::size_t i = std::string_view("file://").size(); i < uri.size(); ++i) {
    std::uint8_t byte = uri[i];
    if (byte == '%') {
      const std::string_view digits = uri.substr(i + 1, 2);
      const auto [end, error] = std::from_chars(digits.begin(), digits.end(), byte, 16);
      // Both digits must have been read: "%4" and "%zz" stop short of two. A zero byte cannot be
      // part of a path.
      if (end - digits.begin() != 2 || byte == 0) return std::nullopt;
      i += 2;
    }
    path.push_back(static_cast<char>(byte));
  }
  return path;
}

Choice choice_in(const std::vector<BusValue>& response) {
  // The portal answers 0 for success. Cancelling gives another code and, like a response without
  // files, counts as no choice and not as an error.
  if (response.size() != 2 || response[0].number() != 0) return std::nullopt;
  const auto uris = response[1].find("uris");
  const auto chosen = uris ? uris->items() : std::vector<BusValue>{};
  if (chosen.empty()) return std::nullopt;
  const auto path = path_of_uri(chosen.front().text().value_or(""));
  if (!path) return fail(std::string("the chosen file is not on this computer"));
  return path;
}

/// Follows one request from the call to the user's answer.
class ChooserRequest {
 public:
  ChooserRequest(const Bus& bus, const BusMessage& call) : bus_(bus) {
    bus.subscribe(signal_rule(kRequestInterface, "Response"));
    bus.subscribe(
        fmt::format("type='signal',sender='{}',member='NameOwnerChanged',arg0='{}'", DBUS_SERVICE_DBUS, kPortal));
    serial_ = bus.send(call);
  }

  /// The outcome, once there is one.
  std::optional<Choice> poll() {
    // Waiting messages are read before the checks below, so an answer still counts if the bus went
    // away right after it.
    while (const BusMessage message = bus_.receive(0)) {
      if (auto outcome = read(message)) return outcome;
    }
    if (!bus_.connected()) return fail(std::string("the session bus went away"));
    // The deadline covers the wait for the handle alone. Once the portal has accepted the request,
    // the user may take any time.
    if (!handle_ && std::chrono::steady_clock::now() > deadline_)
      return fail(std::string("the portal does not answer"));
    return std::nullopt;
  }

 private:
  // An empty result means that the wait goes on; a `Choice` without a path is an outcome, namely
  // that nothing was chosen.
  std::optional<Choice> read(const BusMessage& message) {
    const auto arguments = BusValue::arguments_of(message);
    if (dbus_message_get_reply_serial(message.get()) == serial_) {
      const std::string first = arguments.empty() ? "" : arguments.front().text().value_or("");
      if (dbus_message_get_type(message.get()) == DBUS_MESSAGE_TYPE_ERROR) return fail(first);
      handle_ = first;
    } else if (dbus_message_is_signal(message.get(), kRequestInterface, "Response")) {
      // The signal may overtake the reply. Until the reply has given the handle any Response is
      // taken, and after that only one from the handle's path.
      if (!handle_ || dbus_message_has_path(message.get(), handle_->c_str())) return choice_in(arguments);
    } else if (dbus_message_is_signal(message.get(), DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      // The arguments are the name, its old owner and its new one; a name that was given up has no
      // new owner.
      if (arguments.size() == 3 && arguments[2].text() == "") return fail(std::string("the portal stopped"));
    }
    return std::nullopt;
  }

  // Borrowed, so the bus must outlive the request.
  const Bus& bus_;
  std::uint32_t serial_ = 0;
  std::optional<std::string> handle_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + kAcceptTimeout;
};

/// The scheme that `message` announces, as the answer to `question` or as a change.
std::optional<ColourScheme> scheme_in(const BusMessage& message, std::uint32_t question) {
  const auto arguments = BusValue::arguments_of(message);
  const bool answer = dbus_message_get_reply_serial(message.get()) == question && !arguments.empty();
  const bool change = dbus_message_is_signal(message.get(), kSettingsInterface, "SettingChanged") &&
                      arguments.size() == 3 && arguments[0].text() == kAppearance &&
                      arguments[1].text() == kColourSchemeKey;
  if (!answer && !change) return std::nullopt;
  // The value comes last in both messages: alone in the answer, after namespace and key in the
  // change. 1 is dark, 2 is light, and anything else is no preference.
  const auto code = arguments.back().number();
  return code == 1 ? ColourScheme::Dark : code == 2 ? ColourScheme::Light : ColourScheme::NoPreference;
}

void watch_scheme(const std::stop_token& stop, FunctionRef<void(ColourScheme)> report) {
  set_thread_name("quillmere-theme");
  const auto bus = Bus::connect();
  if (!bus) return;
  bus->subscribe(signal_rule(kSettingsInterface, "SettingChanged"));
  const BusMessage call = portal_call(kSettingsInterface, "Read");
  BusWriter arguments(call);
  arguments.text(kAppearance);
  arguments.text(kColourSchemeKey);
  const std::uint32_t question = bus->send(call);

  // Hanging up ends the wait below. The copy stays ours even if the library closes its own first.
  const FileDescriptor socket(fcntl(bus->descriptor(), F_DUPFD_CLOEXEC, 0));
  // Runs on the thread that asks for the stop, or at once if that has already happened. It is
  // declared after `socket` and so destroyed first, and its destructor waits for a running
  // callback: the descriptor cannot be closed while `shutdown` uses it.
  const std::stop_callback hang_up(stop, [&] { shutdown(socket.get(), SHUT_RDWR); });
  while (bus->connected()) {
    const BusMessage message = bus->receive(-1);
    if (const auto scheme = message ? scheme_in(message, question) : std::nullopt) report(*scheme);
  }
}

}  // namespace

Choice portal_choose_file(Window& window, const FileRequest& request, const std::function<void()>& meanwhile) {
  const Bus bus = QM_TRY(Bus::connect());
  ChooserRequest pending(bus, chooser_call(window.portal_handle(), request));
  std::optional<Choice> outcome;
  window.block_until([&] {
    if (meanwhile) meanwhile();
    return (outcome = pending.poll()).has_value();
  });
  // Relies on `block_until` returning only after the callback has answered true.
  return *outcome;
}

// The thread uses `scheme_`, so `watcher_` must stay the last member: it then starts once
// `scheme_` is set, and its destructor stops and joins the thread while `scheme_` still exists.
SystemTheme::SystemTheme(Waker on_change)
    : watcher_([this, on_change = std::move(on_change)](const std::stop_token& stop) {
        // A fault here costs the following of the theme, and not the program with the user's work.
        try {
          watch_scheme(stop, [&](ColourScheme scheme) {
            // Stored before the call, so `on_change` can already read the new scheme. A repeated
            // value wakes nobody, nor does a first answer of `NoPreference`.
            if (scheme_.exchange(scheme) != scheme) on_change();
          });
        } catch (...) {
          log_error(kLogTarget, "panic: {}; the desktop's light or dark choice is no longer followed",
                    current_fault_message());
        }
      }) {}

}  // namespace qm::desktop
